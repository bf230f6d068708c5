// What the benchmarks that run modules share: objects by path and a uniform 3-D volume field.
#pragma once

#include <string>

#include "fld.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace kz_bench {

// A fresh kit with the program's named functions and types, as studio starts.
inline void start_program() {
    KZapp_add_named_funcs(nullptr, nullptr);
    kz::kit::reset();
    kz::studio::load_program_types();
}

inline OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD); }

// A uniform volume `name` of nx x ny x nz nodes with one component of node data (DTYPE_SHORT or DTYPE_BYTE).
inline void volume(const char* name, int nx, int ny, int nz, int dtype, const void* values) {
    kz::kit::load_v_text(std::string("Field_Unif ") + name + " { nspace = 3; ndim = 3; };", "bench");
    OMobj_id f = find(name);
    int dims[3] = {nx, ny, nz};
    FLDset_dims(f, dims);
    float pts[6] = {0, 0, 0, nx - 1.0f, ny - 1.0f, nz - 1.0f};
    FLDset_points(f, pts, 2, OM_SET_ARRAY_COPY);
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 1, "", "");
    FLDset_node_data(f, 0, static_cast<char*>(const_cast<void*>(values)), dtype,
                     static_cast<xp_long>(nx) * ny * nz, OM_SET_ARRAY_COPY);
}

}  // namespace kz_bench
