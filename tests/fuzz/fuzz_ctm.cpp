// CT volume file ".ctm": the header, the whole volume, single slices and the projections.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "fuzz_common.h"

// Each input is written to one file, which is then read by every CT reader in turn, all through
// the same record. The record is freed after each read and before the next one fills it.
void kz_fuzz::write_seeds(const std::string& dir) {
    for (const int sign : {0, 1}) write_ctm_seed(in(dir, sign ? "signed.ctm" : "unsigned.ctm"), sign);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    PRJform_ctm c{};
    int32_t len = 0;
    KZforms_read_ctm_head(path, &c, &len);
    KZforms_free_ctm(&c);
    KZforms_read_ctm(path, &c);
    KZforms_free_ctm(&c);
    for (const int mode : {0, 1}) {
        // Set to null on every pass, so that a read that stores nothing leaves a harmless free and
        // not a second free of the last slice.
        int16_t* img = nullptr;
        KZforms_read_ctm_zslice(path, mode, 1, &c, &img);
        std::free(img);
        KZforms_free_ctm(&c);
        unsigned char* b = nullptr;
        KZforms_read_ctm_zslicechar(path, mode, 100, &c, &b);
        std::free(b);
        KZforms_free_ctm(&c);
    }
    unsigned char *mx = nullptr, *my = nullptr, *mz = nullptr;
    KZforms_read_ctm_mipchar(path, &c, &mx, &my, &mz);
    std::free(mx), std::free(my), std::free(mz);
    KZforms_free_ctm(&c);
    return 0;
}
