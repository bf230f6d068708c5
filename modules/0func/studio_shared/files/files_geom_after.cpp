// The analysis part of a geometry file into a kit field, the geometry-after group and the count record.
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "KZfiles.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

bool read_ints(BinReader& r, std::vector<int32_t>& v, int64_t n) {
    if (!r.fits(n, 4)) return false;
    v.resize(static_cast<size_t>(n));
    return r.i32s(v.data(), v.size());
}

// Copies n values into an array the store handed out, once the item is known to hold them.
template <class T>
bool fill(OMobj_id grp, const char* name, T** p, const std::vector<T>& v) {
    const bool ok = *p && holds(grp, name, static_cast<int64_t>(v.size()));
    if (ok) std::memcpy(*p, v.data(), v.size() * sizeof(T));
    KZvacs_free_array(*p);
    *p = nullptr;
    return ok;
}

// Reads n values from the file into an array the store handed out.
template <class T>
bool read_into(BinReader& r, OMobj_id grp, const char* name, T* p, int64_t n) {
    if (n <= 0) return true;
    if (!p || !holds(grp, name, n)) return false;
    if constexpr (std::is_same_v<T, float>)
        return r.f32s(p, static_cast<size_t>(n));
    else
        return r.i32s(p, static_cast<size_t>(n));
}

bool release_all(bool ok, std::initializer_list<void*> arrays) {
    for (void* p : arrays) KZvacs_free_array(p);
    return ok;
}

// Counts, tables, property numbers and the gap, contact and truss groups into the group; r stands at the
// first gap group.
bool store_after(BinReader& r, OMobj_id grp, const GeomAfter& a, const std::vector<int32_t>& soprop,
                 const std::vector<int32_t>& shprop) {
    if (KZvacs_set_geom_after_param(grp, a.nnodes, a.nsolid, a.nrubb, a.nshell, a.ngaps, a.ntouchs, a.nprop) != 1 ||
        KZvacs_set_geom_after_truss_param(grp, a.ntruss) != 1 ||
        KZvacs_set_geom_after_items(grp, a.tables[0], a.tables[1], a.tables[2], a.tables[3], a.tables[4]) != 1)
        return false;
    int* p = nullptr;
    if (a.nsolid > 0 && (KZvacs_setp_geom_after_soprop(grp, &p) != 1 || !fill(grp, "soprop", &p, soprop)))
        return false;
    if (a.nshell > 0 && (KZvacs_setp_geom_after_shprop(grp, &p) != 1 || !fill(grp, "shprop", &p, shprop)))
        return false;
    int64_t tot_nd = 0, tot_sh = 0;
    for (int32_t i = 0; i < a.ngaps[2]; ++i) {
        int32_t c[2];
        if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
        tot_nd += c[0], tot_sh += c[1];
        if (tot_nd > a.ngaps[0] || tot_sh > a.ngaps[1] || !r.fits(int64_t{c[0]} * 7 + int64_t{c[1]} * 6, 4)) return false;
        int *nd = nullptr, *sh = nullptr;
        float *norm = nullptr, *area = nullptr;
        if (KZvacs_setp_geom_after_gapvalue(grp, i, c[0], c[1], &nd, &norm, &area, &sh) != 1)
            return release_all(false, {nd, norm, area, sh});
        OMobj_id e = kz::vacs::element(grp, "gapgrp", i, true);
        const bool ok = read_into(r, e, "gandlist", nd, 2ll * c[0]) && read_into(r, e, "ganorm", norm, 3ll * c[0]) &&
                        read_into(r, e, "gaarea", area, 2ll * c[0]) && read_into(r, e, "gashlist", sh, 6ll * c[1]);
        if (!release_all(ok, {nd, norm, area, sh})) return false;
    }
    int64_t tot_tri = 0;
    for (int32_t i = 0; i < a.ntouchs[1]; ++i) {
        int32_t c[2];
        if (!r.i32s(c, 2) || c[0] < 0 || c[1] < 0) return false;
        tot_tri += int64_t{c[0]} + c[1];
        if (tot_tri > a.ntouchs[0]) return false;
        int *m = nullptr, *s = nullptr;
        if (KZvacs_setp_geom_after_touchvalue(grp, i, c, &m, &s) != 1) return release_all(false, {m, s});
        OMobj_id e = kz::vacs::element(grp, "touchgrp", i, true);
        const bool ok = read_into(r, e, "touchmlist", m, 3ll * c[0]) && read_into(r, e, "touchslist", s, 3ll * c[1]);
        if (!release_all(ok, {m, s})) return false;
    }
    if (a.ntouchs[2] > 0) {
        int* sp = nullptr;
        if (KZvacs_setp_geom_after_splimit(grp, &sp) != 1) return release_all(false, {sp});
        if (!release_all(read_into(r, grp, "sp_limit", sp, 2ll * a.ntouchs[2]), {sp})) return false;
    }
    int64_t tot_mem = 0;
    for (int32_t i = 0; i < a.ntruss[1]; ++i) {
        int32_t n = 0;
        if (!r.i32(n) || n < 0) return false;
        tot_mem += n;
        if (tot_mem > a.ntruss[0] || !r.fits(n, 8)) return false;
        int* list = nullptr;
        if (KZvacs_setp_geom_after_trussvalue(grp, i, n, &list) != 1) return release_all(false, {list});
        OMobj_id e = kz::vacs::element(grp, "trussgrp", i, true);
        if (!release_all(read_into(r, e, "trusslist", list, 2ll * n), {list})) return false;
    }
    return true;
}

bool reset_group(OMobj_id grp) {
    const int z3[3] = {}, z2[2] = {}, z10[10] = {};
    return KZvacs_set_geom_after_param(grp, 0, 0, 0, 0, z3, z3, 0) == 1 &&
           KZvacs_set_geom_after_truss_param(grp, z2) == 1 &&
           KZvacs_set_geom_after_items(grp, z10, z10, z10, z10, z10) == 1;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_geom_after(const char* path, int coordset, OMobj_id field, OMobj_id group, KgeomAfterInfo info) {
    if (!field_reset(field) || !reset_group(group)) return -1;
    if (coordset < 0 || coordset > 2 || !info) return -1;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomBefore b;
    GeomAfter a;
    if (!geom_open_after(r, &b, &a, true)) return -1;
    const uint64_t set_bytes = 12ull * a.nnodes;
    if (!r.skip(set_bytes * coordset) || !field_read_coords(field, r, a.nnodes) || !r.skip(set_bytes * (2 - coordset)))
        return -1;
    std::vector<int32_t> soprop, shprop;
    if (!field_read_cells(field, r, "Tet", "Solid", a.nsolid, 4) || !read_ints(r, soprop, a.nsolid)) return -1;
    if (a.nshell > 0 && (!field_read_cells(field, r, "Tri", "Shell", a.nshell, 3) || !read_ints(r, shprop, a.nshell)))
        return -1;
    if (!store_after(r, group, a, soprop, shprop)) return -1;
    geom_fill_info(a, info);
    return 1;
}

int KZfiles_read_geom_after_param(const char* path, OMobj_id group) {
    if (!reset_group(group)) return -1;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomBefore b;
    GeomAfter a;
    if (!geom_open_after(r, &b, &a, false)) return -1;
    std::vector<int32_t> soprop, shprop;
    if (!r.skip(36ull * a.nnodes)) return -1;
    if (a.nsolid > 0 && (!r.skip(16ull * a.nsolid) || !read_ints(r, soprop, a.nsolid))) return -1;
    if (a.nshell > 0 && (!r.skip(12ull * a.nshell) || !read_ints(r, shprop, a.nshell))) return -1;
    return store_after(r, group, a, soprop, shprop) ? 1 : -1;
}

int KZfiles_read_geom_after_info(const char* path, KgeomAfterInfo info) {
    if (!info) return -1;
    std::memset(info, 0, sizeof(KgeomAfterInfo));
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomBefore b;
    GeomAfter a;
    if (!geom_to_after(r, &b) || b.reconst == 0 || !geom_read_after(r, &a)) return -1;
    info[0] = b.nkind;
    info[1] = b.nnodes;
    info[2] = b.nshell;
    info[3] = b.nsolid;
    geom_fill_info(a, info);
    return 1;
}
