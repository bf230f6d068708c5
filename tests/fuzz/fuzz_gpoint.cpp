// Point list file ("#VXgroup-points_v60").
#include <cstdlib>

#include "ixforms/KZixforms_gpoint.h"
#include "fuzz_common.h"

// Seeds hold three points and none. The reader hands over an allocated list that the target frees;
// it starts as null, so freeing is harmless if nothing was stored.
void kz_fuzz::write_seeds(const std::string& dir) {
    const float pts[9] = {0.0f, 1.5f, -2.25f, 1e-7f, 3e8f, 4.0f, -0.5f, 0.0f, 7.0f};
    KZixforms_write_gpoint(in(dir, "three.pts").c_str(), 3, pts);
    KZixforms_write_gpoint(in(dir, "none.pts").c_str(), 0, pts);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t n = 0;
    float* pts = nullptr;
    KZixforms_read_gpoint(kz_fuzz::as_file(data, size), &n, &pts);
    std::free(pts);
    return 0;
}
