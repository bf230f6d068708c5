// Imported-part file ("IMP5.2"): the surface and its placement groups.
#include <cstdlib>

#include "fuzz_common.h"
#include "ixport/KZixport.h"

namespace {
// The nine placement groups: 6, 1, 3, 1, 3, 1, 9, 3, 9 values.
struct Groups {
    // The reader and writer are given these arrays as bare pointers, so the lengths are part of
    // the file's layout: a shorter array here would be overrun by a read.
    float axis_coord[6], cent_point[1], cent_base[3], disp_point[1], disp_base[3], basesize[1], local_vec[9],
        cent_base_org[3], local_vec_org[9];
};
}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    const float points[12] = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10};
    // Four triangles over the four corners above, counted from 0, wound so that their normals
    // point out of the solid: 0 2 1 faces down the z axis, away from corner 3.
    const int tris[12] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
    Groups g{{1, 2, 3, 4, 5, 6}, {7}, {8, 9, 10}, {11}, {12, 13, 14}, {15}, {1, 0, 0, 0, 1, 0, 0, 0, 1},
             {-1, -2, -3}, {0, 1, 0, 1, 0, 0, 0, 0, -1}};
    KZixport_write_imp_param(in(dir, "tetra.imp").c_str(), 4, 4, points, tris, g.axis_coord, g.cent_point,
                             g.cent_base, g.disp_point, g.disp_base, g.basesize, g.local_vec, g.cent_base_org,
                             g.local_vec_org);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int m = 0, n = 0;
    float* points = nullptr;
    int* tris = nullptr;
    Groups g;
    KZixport_read_imp_param(kz_fuzz::as_file(data, size, ".imp"), &m, &n, &points, &tris, g.axis_coord,
                            g.cent_point, g.cent_base, g.disp_point, g.disp_base, g.basesize, g.local_vec,
                            g.cent_base_org, g.local_vec_org);
    // Both pointers start as null, so these calls are harmless when the read stored nothing.
    std::free(points);
    std::free(tris);
    return 0;
}
