// STL surface parts (text, binary and byte-swapped binary) and the kind check.
#include <cstdlib>

#include "filter/KZfilter_ixforms.h"
#include "fuzz_common.h"
#include "ixport/KZixport.h"

namespace {
// Four points, x y z each: the origin and one unit along each axis.
const float kCorners[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
// Corners run counter-clockwise seen from outside: 0, 2, 1 gives the normal (0, 0, -1), away from
// point 3.
const int kTris[12] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    KZixforms_write_stl_ascii(in(dir, "tetra-text.stl").c_str(), 4, kCorners, kTris);
    KZixforms_write_stl_binary(in(dir, "tetra-binary.stl").c_str(), 4, kCorners, kTris);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size, ".stl");
    KZixport_check_stl(path);
    using Reader = int (*)(const char*, int*, int*, float**, int**);
    // Every reader gets the same file, whatever its kind, so each also meets the kinds it is not
    // meant for.
    for (Reader read : {KZixport_read_stls_param, KZixport_read_stl_ascii_param, KZixport_read_stl_binary_param}) {
        int m = 0, n = 0;
        // Starting from null keeps the frees below valid when a reader allocates nothing.
        float* points = nullptr;
        int* tris = nullptr;
        read(path, &m, &n, &points, &tris);
        std::free(points);
        std::free(tris);
    }
    int n = 0;
    float* corners = nullptr;
    KZixport_read_stl_corners(path, &n, &corners);
    std::free(corners);
    return 0;
}
