// Bit-volume files ("XYZ5.2"): the reader and the merge reader (the input three times).
#include <cstdlib>
#include <vector>

#include "fuzz_common.h"
#include "vols/KZvols.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    const int32_t dims[3] = {11, 3, 2};
    std::vector<double> x(11, 0.5), y = {0, 1, 2}, z = {-1, 1};
    // A row of 11 voxels takes 2 bytes, so 3 rows in 2 slices need 12 bytes.
    std::vector<unsigned char> bits(2 * 3 * 2, 0);
    // Sets the top three bits of the first row's second byte, as many as 11 voxels leave over
    // after 8.
    bits[1] = 0xE0;
    bits[7] = 0x81;
    KZvols_files_roibit_write(in(dir, "eleven.xyz").c_str(), dims, 3, x.data(), y.data(), z.data(), bits.data());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size, ".xyz");
    int32_t dims[3], bdims[3], nsub = 0;
    // Null from the start, so the frees below are valid even when the reader stops before
    // allocating.
    double *x = nullptr, *y = nullptr, *z = nullptr;
    unsigned char* bits = nullptr;
    KZvols_files_roibit_read(path, dims, bdims, &nsub, &x, &y, &z, &bits);
    std::free(x), std::free(y), std::free(z), std::free(bits);
    // One 64 KiB work buffer, allocated once and reused for later inputs.
    static std::vector<unsigned char> buf(1 << 16);
    const std::string out = std::string(path) + ".merged";
    KZvols_files_roibit_merge_read(path, path, path, 1, out.c_str(), buf.data(), static_cast<int64_t>(buf.size()));
    std::remove(out.c_str());
    return 0;
}
