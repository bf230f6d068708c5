// What the benchmarks that run modules share: objects by path and a uniform 3-D volume field.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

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

// One scalar component of node data on the volume field f of nx x ny x nz nodes (DTYPE_SHORT or DTYPE_BYTE).
inline void volume_data(OMobj_id f, int nx, int ny, int nz, int dtype, const void* values) {
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 1, "", "");
    FLDset_node_data(f, 0, static_cast<char*>(const_cast<void*>(values)), dtype,
                     static_cast<xp_long>(nx) * ny * nz, OM_SET_ARRAY_COPY);
}

// A uniform volume `name` of nx x ny x nz nodes with one component of node data (DTYPE_SHORT or DTYPE_BYTE).
inline void volume(const char* name, int nx, int ny, int nz, int dtype, const void* values) {
    kz::kit::load_v_text(std::string("Field_Unif ") + name + " { nspace = 3; ndim = 3; };", "bench");
    OMobj_id f = find(name);
    int dims[3] = {nx, ny, nz};
    FLDset_dims(f, dims);
    float pts[6] = {0, 0, 0, nx - 1.0f, ny - 1.0f, nz - 1.0f};
    FLDset_points(f, pts, 2, OM_SET_ARRAY_COPY);
    volume_data(f, nx, ny, nz, dtype, values);
}

// The same as a rectilinear volume, as the project readers make CT and ROI volumes: one point per node of each
// axis, spacing dx along x and y and dz along z.
inline void rect_volume(const char* name, int nx, int ny, int nz, float dx, float dz, int dtype, const void* values) {
    kz::kit::load_v_text(std::string("Field_Rect ") + name + " { nspace = 3; ndim = 3; };", "bench");
    OMobj_id f = find(name);
    int dims[3] = {nx, ny, nz};
    FLDset_dims(f, dims);
    FLDset_npoints(f, nx + ny + nz);
    std::vector<float> p;
    p.reserve(3 * static_cast<size_t>(nx + ny + nz));
    for (int i = 0; i < nx; ++i) p.insert(p.end(), {i * dx, 0, 0});
    for (int j = 0; j < ny; ++j) p.insert(p.end(), {0, j * dx, 0});
    for (int k = 0; k < nz; ++k) p.insert(p.end(), {0, 0, k * dz});
    FLDset_points(f, p.data(), static_cast<xp_long>(p.size()), OM_SET_ARRAY_COPY);
    volume_data(f, nx, ny, nz, dtype, values);
}

// Writes bytes to path through a temporary file beside it (nothing is left on failure).
inline void write_raw(const std::string& path, const void* p, size_t bytes) {
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return;
    const bool ok = std::fwrite(p, 1, bytes, f) == bytes;
    if (std::fclose(f) == 0 && ok && std::rename(tmp.c_str(), path.c_str()) == 0) return;
    std::remove(tmp.c_str());
}

// A bone-like tube along z: centre (cx, cy), cortex between the inner and outer radius, marrow inside.
struct Tube {
    float cx, cy, outer, inner;
};

// The synthetic CT volume of the editor benchmarks, nx x ny x nz voxels, x fastest: soft tissue 30, marrow 120,
// cortex 1300, each tube's centre moved by sway * sin(0.02 k) along x. For every voxel, before the Gaussian noise
// of 40 from rng is added, voxel(offset, i, j, value, in_cortex) may change the value and note what the caller
// keeps of it (its ROI groups).
template <class Voxel>
std::vector<int16_t> tube_ct(int nx, int ny, int nz, std::initializer_list<Tube> tubes, float sway, std::mt19937& rng,
                             Voxel voxel) {
    std::vector<int16_t> ct(static_cast<size_t>(nx) * ny * nz);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    for (int k = 0; k < nz; ++k) {
        const float shift = sway * std::sin(static_cast<float>(k) * 0.02f);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                float v = 30.0f;
                bool cortex = false;
                for (const Tube& t : tubes) {
                    const float r = std::hypot(static_cast<float>(i) - t.cx - shift, static_cast<float>(j) - t.cy);
                    if (r < t.inner) v = 120.0f;
                    else if (r < t.outer) v = 1300.0f, cortex = true;
                }
                const size_t o = static_cast<size_t>(i) + static_cast<size_t>(nx) * (j + static_cast<size_t>(ny) * k);
                voxel(o, i, j, v, cortex);
                ct[o] = static_cast<int16_t>(v + noise(rng));
            }
    }
    return ct;
}

// The same with nothing kept of the voxels.
inline std::vector<int16_t> tube_ct(int nx, int ny, int nz, std::initializer_list<Tube> tubes, float sway,
                                    std::mt19937& rng) {
    return tube_ct(nx, ny, nz, tubes, sway, rng, [](size_t, int, int, float&, bool) {});
}

// A Field of nnodes nodes and one "Tetra" cell set (4 node indexes per cell).
inline void tet_field(OMobj_id f, int64_t nnodes, const std::vector<float>& coord, const std::vector<int64_t>& conn) {
    FLDset_nnodes(f, nnodes);
    FLDset_nspace(f, 3);
    std::vector<float> c = coord;
    FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tetra");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, static_cast<xp_long>(conn.size() / 4));
    std::vector<xp_long> v(conn.begin(), conn.end());
    FLDset_node_connect_w(cs, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

// An int array member by path.
inline void set_ints(const char* path, std::vector<int> v) {
    OMset_array(find(path), OM_TYPE_INT, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

}  // namespace kz_bench
