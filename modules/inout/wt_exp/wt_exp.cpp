// Module write_export: a triangulated surface exported as ASCII STL, binary STL (as stored or byte-swapped) or
// DXF, either the merge of the switched-on mesh blocks of the model or one given mesh field.
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "inout/common/inout_text.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kModule = "write_export";

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// The slot field's points and triangles when it is a 3-D surface of triangles in one cell set.
bool slot_surface(OMobj_id field, std::vector<float>& pts, std::vector<int32_t>& tris) {
    xp_long nnodes = 0;
    int nspace = 0, nsets = 0;
    if (FLDget_nnodes_n(field, &nnodes) != 1 || nnodes < 1 || FLDget_nspace(field, &nspace) != 1 || nspace != 3 ||
        FLDget_ncell_sets(field, &nsets) != 1 || nsets != 1)
        return false;
    OMobj_id cs;
    xp_long ncells = 0;
    int ndim = 0, nper = 0;
    if (FLDget_cell_set(field, 0, &cs) != 1 || FLDget_ncells_n(cs, &ncells) != 1 || ncells < 1 ||
        FLDget_cell_ndim(cs, &ndim) != 1 || ndim != 2 ||
        OMget_name_int_val(cs, OMstr_to_name("cell_nnodes"), &nper) != 1 || nper != 3)
        return false;
    float* xyz = nullptr;
    xp_long nxyz = 0;
    if (FLDget_coord_n(field, &xyz, &nxyz, OM_GET_ARRAY_RD) != 1 || !xyz) return false;
    int* conn = nullptr;
    xp_long nconn = 0;
    const bool ok_conn = FLDget_node_connect_n(cs, &conn, &nconn, OM_GET_ARRAY_RD) == 1 && conn;
    bool ok = ok_conn && nxyz >= 3 * nnodes && nconn >= 3 * ncells;
    if (ok) {
        pts.assign(xyz, xyz + 3 * nnodes);
        tris.resize(static_cast<size_t>(3 * ncells));
        for (xp_long i = 0; i < 3 * ncells; ++i) {
            if (conn[i] < 0 || conn[i] >= nnodes) ok = false;
            tris[i] = static_cast<int32_t>(conn[i]);
        }
    }
    ARRfree(xyz);
    if (conn) ARRfree(conn);
    return ok;
}

}  // namespace

int KZfunc_write_export_mode1(OMobj_id field, const char* filename, int mode) {
    if (!filename || std::string(filename).size() < 2) return fail("filename undefined!!");
    switch (mode) {
        case 0:
            if (KZixport_write_stl_ascii(filename, field, 0) != 1) return fail("KZixport_write_stl_ascii");
            return 1;
        case 1:
        case 2:
            if (KZixport_write_stl_binary(filename, field, mode == 2 ? 1 : 0, 0) != 1)
                return fail("KZixport_write_stl_binary");
            return 1;
        case 3:
            if (KZixport_write_dxf(filename, field) != 1) return fail("KZixport_write_dxf");
            return 1;
        default:
            return 1;
    }
}

int KZfunc_write_export_mode0(OMobj_id mblock, OMobj_id stock, const char* filename, int mode) {
    KZgeom_init_output(stock);
    if (!filename || std::string(filename).size() < 2) return fail("filename undefined!!");
    int total_grp = 0, total_nnodes = 0, total_nshell = 0;
    if (KZvacs_get_mblock_info(mblock, &total_grp, &total_nnodes, &total_nshell) != 1)
        return fail("KZvacs_get_mblock_info");
    if (total_grp < 1 || total_nnodes < 1 || total_nshell < 1) return 1;
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(mblock, roigrp, impgrp, mstype, capa_org, capa_cal) != 1)
        return fail("KZvacs_get_mblock_group");
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return fail("KZvacs_get_mblock_group");
    int npoints = 0, ntris = 0;
    for (int s = 0; s < 14; ++s) {
        if (!(s < 7 ? roigrp[s] : impgrp[s - 7])) continue;
        OMobj_id field;
        std::vector<float> pts;
        std::vector<int32_t> tris;
        if (KZvacs_get_mblock_field(mblock, s, &field) != 1 || !slot_surface(field, pts, tris)) continue;
        const int n = static_cast<int>(pts.size() / 3), m = static_cast<int>(tris.size() / 3);
        for (int32_t& t : tris) t += npoints;
        KZgeom_add_points(b, pts.data(), nullptr, n);
        KZgeom_add_trilists(b, tris.data(), m);
        npoints += n, ntris += m;
    }
    KZgeom_set_output(stock, b);
    KZgeom_free(b);
    if (npoints < 1 || ntris < 1) {
        KZgeom_init_output(stock);
        return 1;
    }
    if (KZfunc_write_export_mode1(stock, filename, mode) != 1) return fail("KZfunc_write_export_mode1");
    KZgeom_init_output(stock);
    return 1;
}

int KZwrite_export_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    std::string filename;
    if (!kz::inout::get_name_str(obj, "filename", filename, KZ_PATH_LEN)) {
        KZmodule_error_get(kModule, "filename");
        return 0;
    }
    const OMobj_id go = OMfind_subobj(obj, OMstr_to_name("go_write"), OM_OBJ_RD);
    int go_write = 0, in_mode = 0, mode = 0;
    if (OMget_int_val(go, &go_write) != 1) {
        KZmodule_error_get(kModule, "go_write");
        return 0;
    }
    if (!KZmodule_triggered(go, seq_num, go_write)) return 1;
    if (!KZmodule_get_int(kModule, obj, "in_mode", in_mode) || !KZmodule_get_int(kModule, obj, "mode", mode)) return 0;
    if (in_mode == 0) {
        const OMobj_id in1 = OMfind_subobj(obj, OMstr_to_name("in1"), OM_OBJ_RD);
        const OMobj_id stock = OMfind_subobj(obj, OMstr_to_name("stock"), OM_OBJ_RW);
        if (KZfunc_write_export_mode0(in1, stock, filename.c_str(), mode) != 1) {
            KZmodule_error(kModule, "KZfunc_write_export_mode0");
            return 0;
        }
    } else if (in_mode == 1) {
        const OMobj_id in2 = OMfind_subobj(obj, OMstr_to_name("in2"), OM_OBJ_RD);
        if (KZfunc_write_export_mode1(in2, filename.c_str(), mode) != 1) {
            KZmodule_error(kModule, "KZfunc_write_export_mode1");
            return 0;
        }
    } else {
        KZmodule_error(kModule, "unknown in_mode");
        return 0;
    }
    return 1;
}
