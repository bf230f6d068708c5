// ROI file ".roi": the header, the whole volume, single slices, one region as bits, the check.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "forms/KZforms_roi.h"
#include "fuzz_common.h"

// Builds a small labelled volume, saves it filled and then cleared, and sends each input through
// every way of reading the file in turn. One record serves the header, volume and slice reads, so
// it is freed between them.
void kz_fuzz::write_seeds(const std::string& dir) {
    const int nx = 10, ny = 3, nz = 4;
    PRJform_roi roi{};
    roi.dims[0] = nx, roi.dims[1] = ny, roi.dims[2] = nz;
    roi.dij[0] = roi.dij[1] = 0.5;
    std::vector<double> dk = {1, 2, 3, 4};
    std::vector<unsigned char> vol(static_cast<size_t>(nx) * ny * nz, 0);
    // Runs of seven voxels cross the rows of ten: 0 to 6 get 1, then 7 to 20 get 0 except 11,
    // which gets 6. Voxel 22 stays 1 because the run is tested first.
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<unsigned char>((i / 7) % 3 == 0 ? 1 : (i % 11 == 0 ? 6 : 0));
    roi.dk = dk.data();
    roi.volume = vol.data();
    roi.grpflag[0] = roi.grpflag[1] = roi.grpflag[2] = 1;
    // The ranges end at the last index, not the count: 9, 2 and 3.
    roi.ctm_i[1] = nx - 1, roi.ctm_j[1] = ny - 1, roi.ctm_k[1] = nz - 1;
    KZforms_write_roi(in(dir, "regions.roi").c_str(), &roi);
    // roi.volume still points at this buffer, so clearing it empties the record too.
    std::memset(vol.data(), 0, vol.size());
    KZforms_write_roi(in(dir, "empty.roi").c_str(), &roi);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    PRJform_roi roi{};
    int32_t len = 0;
    KZforms_read_roi_head(path, &roi, &len);
    KZforms_free_roi(&roi);
    KZforms_read_roi(path, &roi);
    KZforms_free_roi(&roi);
    for (const int full : {0, 1}) {
        unsigned char* img = nullptr;
        KZforms_read_roi_zslice(path, full, 2, &roi, &img);
        // The image is separate from the record; when none was made the pointer is still null,
        // which free accepts.
        std::free(img);
        KZforms_free_roi(&roi);
    }
    for (const unsigned char mask : {0, 1, 4}) {
        PRJform_roibit bit{};
        KZforms_read_roibit(path, &mask, &bit);
        KZforms_free_roibit(&bit);
    }
    int32_t used = 0;
    KZforms_read_roi_check(path, &used);
    return 0;
}
