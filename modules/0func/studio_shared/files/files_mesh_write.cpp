// Surface-mesh file written from the mesh-block group and a bone-axis group, value by value in the order of
// the "MES8.0" layout; the raw export of single members.
#include <cstring>
#include <vector>

#include "futil/KZbinio.h"
#include "calc/KZcalc_sort.h"
#include "KZfiles.h"
#include "forms/KZforms_mesh.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace {

// A kit array opened for reading, handed back on every path.
template <class T>
struct KitRead {
    T* p = nullptr;
    ~KitRead() {
        if (p) ARRfree(p);
    }
};

// The key order of the node sort from the extents of a part: the longest extent first.
void key_order(float dx, float dy, float dz, int order[3]) {
    static const int table[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int row;
    if (dx > dy && dx > dz)
        row = dy >= dz ? 0 : 1;
    else if (dy > dx && dy > dz)
        row = dx > dz ? 2 : 3;
    else
        row = dx >= dy ? 4 : 5;
    std::memcpy(order, table[row], sizeof table[row]);
}

// What a part writer checks and reads of a field: n nodes in 3-space with their coordinates and extent, one
// cell set of m triangles whose corners all name a node of the part. 1, or 0 / -1 as the part writers answer.
struct PartField {
    xp_long n = 0, m = 0;
    KitRead<float> xyz;
    std::vector<int32_t> corners;
    float lo[3] = {}, hi[3] = {};

    int take(OMobj_id field) {
        int nspace = 0, nsets = 0;
        if (FLDget_nnodes_n(field, &n) != 1 || n < 1) return 0;
        if (n > INT32_MAX) return -1;
        if (FLDget_nspace(field, &nspace) != 1 || nspace != 3) return 0;
        if (FLDget_ncell_sets(field, &nsets) != 1 || nsets != 1) return -1;
        xp_long size = 0;
        if (FLDget_coord_n(field, &xyz.p, &size, OM_GET_ARRAY_RD) != 1 || !xyz.p || size < 3 * n) return -1;
        if (FLDget_coord_extent(field, lo, hi) != 1) return -1;
        OMobj_id cs = OMnull_obj;
        int ndim = 0, nper = 0;
        if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_ncells_n(cs, &m) != 1) return -1;
        if (m < 1) return 0;
        if (m > INT32_MAX / 3 || FLDget_cell_ndim(cs, &ndim) != 1 || ndim != 2 ||
            FLDget_cell_set_nnodes(cs, &nper) != 1 || nper != 3)
            return -1;
        KitRead<xp_long> conn;
        if (FLDget_node_connect_w(cs, &conn.p, &size, OM_GET_ARRAY_RD) != 1 || !conn.p || size < 3 * m) return -1;
        corners.resize(static_cast<size_t>(3 * m));
        for (xp_long k = 0; k < 3 * m; ++k) {
            // a corner that names no node of the part has no place in the file
            if (conn.p[k] < 0 || conn.p[k] >= n) return -1;
            corners[static_cast<size_t>(k)] = static_cast<int32_t>(conn.p[k]);
        }
        return 1;
    }
};

int part_result(const kz::BinWriter& w) { return w.ok() ? 1 : -1; }

}  // namespace

int KZomtype_to_csize(int type) {
    static const int sizes[8] = {1, 1, 2, 4, 4, 8, 0, 8};
    return type >= 0 && type < 8 ? sizes[type] : 0;
}

int KZfiles_write_mesh_roipart(std::FILE* fp, OMobj_id field, int mstype, double capa) {
    PartField f;
    const int got = f.take(field);
    if (got != 1) return got;
    const int n = static_cast<int>(f.n);
    std::vector<float> sorted(f.xyz.p, f.xyz.p + 3 * f.n);
    std::vector<int> oldno(static_cast<size_t>(n)), newpos(static_cast<size_t>(n));
    int order[3];
    key_order(f.hi[0] - f.lo[0], f.hi[1] - f.lo[1], f.hi[2] - f.lo[2], order);
    for (int i = 0; i < n; ++i) oldno[static_cast<size_t>(i)] = newpos[static_cast<size_t>(i)] = i;
    // after the point sort oldno[p] is the old number of the node now at p; sorting those numbers back with
    // the positions alongside leaves newpos[o] = the new position of old node o
    if (KZcalc_qsortf3(sorted.data(), oldno.data(), n, order) != 1 ||
        KZcalc_qsort(oldno.data(), newpos.data(), n) != 1)
        return -1;
    for (int32_t& c : f.corners) {
        const int at = KZcalc_bsearch(c, oldno.data(), n);
        if (at < 0) return -1;
        c = newpos[static_cast<size_t>(at)];
    }
    kz::BinWriter w(fp);
    w.i32(mstype);
    w.f64(capa);
    w.i32(n);
    w.i32(static_cast<int32_t>(f.m));
    w.f32s(sorted.data(), sorted.size());
    w.i32s(f.corners.data(), f.corners.size());
    return part_result(w);
}

int KZfiles_write_mesh_imppart(std::FILE* fp, OMobj_id field, int ngroup, const char names[20][21],
                               const int* nodearr, const int* shellarr, const float* baseaxis, const float* centre,
                               const float* disppos, const float* dispsiz, const float* localvec,
                               const float* centre_org, const float* localvec_org) {
    if (ngroup < 0 || ngroup > KZ_MESH_NGROUP) return -1;  // the readers index 20 sub-part slots by it
    PartField f;
    const int got = f.take(field);
    if (got != 1) return got;
    kz::BinWriter w(fp);
    w.i32(static_cast<int32_t>(f.n));
    w.i32(static_cast<int32_t>(f.m));
    w.f32s(f.xyz.p, static_cast<size_t>(3 * f.n));
    w.i32s(f.corners.data(), f.corners.size());
    w.i32(ngroup);
    for (int g = 0; g < KZ_MESH_NGROUP; ++g) w.bytes(names[g], KZ_MESH_NAMELEN - 1);
    w.i32s(nodearr, KZ_MESH_NGROUP);
    w.i32s(shellarr, KZ_MESH_NGROUP);
    w.f32s(baseaxis, KZ_MESH_NGROUP * 6);
    w.f32s(centre, KZ_MESH_NGROUP * 3);
    w.f32s(disppos, KZ_MESH_NGROUP * 3);
    w.f32s(dispsiz, KZ_MESH_NGROUP);
    w.f32s(localvec, KZ_MESH_NGROUP * 9);
    w.f32s(centre_org, KZ_MESH_NGROUP * 3);
    w.f32s(localvec_org, KZ_MESH_NGROUP * 9);
    return part_result(w);
}

int KZfiles_export_int(OMobj_id obj, const char* name, std::FILE* fp) {
    OMobj_id sub = OMfind_str_subobj(obj, name, OM_OBJ_RD);
    if (do_K_CHECK(OMis_null_obj(sub), "OMis_null_obj(obj)", __FILE__, __LINE__, "KZfiles_export_int")) return -1;
    int val = 0;
    if (do_K_CHECK(OMget_int_val(sub, &val) != 1, "OMget_int_val(obj, &val) != OM_STAT_SUCCESS", __FILE__, __LINE__,
                   "KZfiles_export_int"))
        return -1;
    kz::BinWriter w(fp);
    if (do_K_CHECK(!w.i32(val), "fwrite(&val, sizeof(val), 1, fp) != 1", __FILE__, __LINE__, "KZfiles_export_int"))
        return -1;
    return 1;
}

namespace {

// The elements of an array member written raw; want >= 0 writes exactly that many and fails when the array
// holds fewer, want < 0 writes them all.
int export_array(OMobj_id obj, const char* name, std::FILE* fp, int64_t want) {
    OMobj_id sub = OMfind_str_subobj(obj, name, OM_OBJ_RD);
    if (do_K_CHECK(OMis_null_obj(sub), "OMis_null_obj(obj)", __FILE__, __LINE__, "KZfiles_export_array")) return -1;
    xp_long size = 0;
    int type = -1;
    KitRead<char> a;
    a.p = static_cast<char*>(OMret_array_ptr_n(sub, OM_GET_ARRAY_RD, &size, &type));
    const xp_long count = want < 0 ? size : want;
    if (count == 0) return 1;
    if (do_K_CHECK(!a.p && size != 0, "ptr == NULL && size != 0", __FILE__, __LINE__, "KZfiles_export_array") ||
        do_K_CHECK(!a.p || size < count, "size < count", __FILE__, __LINE__, "KZfiles_export_array"))
        return -1;
    const int csize = KZomtype_to_csize(type);
    const size_t done = csize > 0 ? std::fwrite(a.p, static_cast<size_t>(csize), static_cast<size_t>(count), fp) : 0;
    if (do_K_CHECK(done != static_cast<size_t>(count), "fwrite(ptr, KZomtype_to_csize(type), size, fp) != size",
                   __FILE__, __LINE__, "KZfiles_export_array"))
        return -1;
    return 1;
}

}  // namespace

int KZfiles_export_array(OMobj_id obj, const char* name, std::FILE* fp) { return export_array(obj, name, fp, -1); }

// Exactly 3 x "npoints" values of "points" follow the count: a longer array's tail is not written, a shorter
// one fails.
int KZfiles_export_mesh_point(OMobj_id obj, std::FILE* fp) {
    if (do_K_CHECK(KZfiles_export_int(obj, "npoints", fp) != K_SUCCESS,
                   "KZfiles_export_int(obj, \"npoints\", fp) != K_SUCCESS", __FILE__, __LINE__,
                   "KZfiles_export_mesh_point"))
        return -1;
    int npoints = 0;
    if (OMget_int_val(OMfind_str_subobj(obj, "npoints", OM_OBJ_RD), &npoints) != 1 || npoints < 0) return -1;
    if (do_K_CHECK(export_array(obj, "points", fp, 3ll * npoints) != K_SUCCESS,
                   "KZfiles_export_array(obj, \"points\", fp) != K_SUCCESS", __FILE__, __LINE__,
                   "KZfiles_export_mesh_point"))
        return -1;
    return 1;
}

// Written under a temporary name beside the target and renamed over it only when every part was written, so
// a failure leaves the previous file as it was.
int KZfiles_write_mesh(const char* path, OMobj_id mblock, OMobj_id baxis) {
    int roigrp[KZ_MESH_NROI], impgrp[KZ_MESH_NIMP], mstype[KZ_MESH_NROI];
    double capa_org[KZ_MESH_NROI], capa_cal[KZ_MESH_NROI];
    char roi_name[KZ_MESH_NROI][KZ_MESH_NAMELEN];
    char imp_name[KZ_MESH_NIMP][KZ_MESH_NGROUP][KZ_MESH_NAMELEN];
    if (!path) return -1;
    if (KZvacs_get_mblock_group(mblock, roigrp, impgrp, mstype, capa_org, capa_cal) != 1 ||
        KZvacs_get_mblock_name(mblock, roi_name, imp_name) != 1)
        return -1;
    bool any = false;
    for (int k = 0; k < KZ_MESH_NROI; ++k) any = any || roigrp[k] != 0 || impgrp[k] != 0;
    if (!any) return 0;

    char magic[8] = {};
    std::memcpy(magic, "MES8.0", 6);
    kz::AtomicFile f(path);
    if (!f.is_open()) return 0;
    std::FILE* fp = f.handle();
    kz::BinWriter w(fp);
    w.bytes(magic, 8);
    w.i32s(roigrp, KZ_MESH_NROI);
    w.i32s(impgrp, KZ_MESH_NIMP);
    if (!w.ok()) return -1;
    for (int r = 0; r < KZ_MESH_NROI; ++r) {
        if (!roigrp[r]) continue;
        OMobj_id field = OMnull_obj;
        if (KZvacs_get_mblock_field(mblock, r, &field) != 1 ||
            KZfiles_write_mesh_roipart(fp, field, mstype[r], capa_org[r]) != 1 ||
            !w.bytes(roi_name[r], KZ_MESH_NAMELEN - 1))
            return -1;
    }
    for (int k = 0; k < KZ_MESH_NIMP; ++k) {
        if (!impgrp[k]) continue;
        OMobj_id field = OMnull_obj;
        int ngroup = 0, nodearr[KZ_MESH_NGROUP], shellarr[KZ_MESH_NGROUP];
        float baseaxis[KZ_MESH_NGROUP * 6], centre[KZ_MESH_NGROUP * 3], disppos[KZ_MESH_NGROUP * 3];
        float dispsiz[KZ_MESH_NGROUP], localvec[KZ_MESH_NGROUP * 9], centre_org[KZ_MESH_NGROUP * 3];
        float localvec_org[KZ_MESH_NGROUP * 9];
        if (KZvacs_get_mblock_field(mblock, KZ_MESH_NROI + k, &field) != 1 ||
            KZvacs_get_mblock_impparts(mblock, k, &ngroup, nodearr, shellarr, baseaxis, centre, disppos, dispsiz,
                                       localvec, centre_org, localvec_org) != 1 ||
            KZfiles_write_mesh_imppart(fp, field, ngroup, imp_name[k], nodearr, shellarr, baseaxis, centre, disppos,
                                       dispsiz, localvec, centre_org, localvec_org) != 1)
            return -1;
    }
    int32_t axis_calc[KZ_NAXIS];
    KaxisPart axis[KZ_NAXIS];
    if (KZvacs_get_baxis_calc(baxis, axis_calc) != 1) return -1;
    for (int a = 0; a < KZ_NAXIS; ++a) {
        KaxisPart& p = axis[a];
        if (KZvacs_get_baxis_parts(baxis, a, &p.axistype, p.point, p.vector, p.alpha, p.beta) != 1) return -1;
    }
    if (!kz::write_bone_axes(w, axis_calc, axis) || !w.ok()) return -1;
    if (do_K_CHECK(KZfiles_export_mesh_point(mblock, fp) != K_SUCCESS,
                   "KZfiles_export_mesh_point(field, fp) != K_SUCCESS", __FILE__, __LINE__, "KZfiles_write_mesh"))
        return -1;
    return f.commit() ? 1 : -1;
}
