// Reading back what the volume and grid modules wrote: a field's dims, points and byte node data (empty when
// they cannot be read; every kit array released).
#pragma once

#include <vector>

#include "arr.h"
#include "fld.h"
#include "om.h"

namespace kz_test {

inline std::vector<int> grid_dims(OMobj_id f) {
    int* d = nullptr;
    int nd = 0;
    std::vector<int> out;
    if (FLDget_dims(f, &d, &nd) == 1 && d) out.assign(d, d + nd);
    ARRfree(d);
    return out;
}

inline std::vector<float> grid_points(OMobj_id f) {
    float* p = nullptr;
    xp_long n = 0;
    std::vector<float> out;
    if (FLDget_points_n(f, &p, &n, OM_GET_ARRAY_RD) == 1 && p) out.assign(p, p + n);
    ARRfree(p);
    return out;
}

// Component 0 as raw values of type T (byte or short).
template <typename T>
std::vector<T> grid_values(OMobj_id f, int dtype) {
    char* p = nullptr;
    int type = dtype;
    xp_long n = 0;
    std::vector<T> out;
    if (FLDget_node_data_n(f, 0, &type, &p, &n, OM_GET_ARRAY_RD) == 1 && p)
        out.assign(reinterpret_cast<T*>(p), reinterpret_cast<T*>(p) + n);
    ARRfree(p);
    return out;
}

}  // namespace kz_test
