// Module write_mesh: the mesh blocks and bone axes of the working project written to its surface-mesh file,
// once the blocks hold parts with nodes and triangles ("errorNo" 1 otherwise).
#include "files/KZfiles.h"
#include "inout/common/rw_common.h"
#include "vacs/KZvacs.h"
#include "inout/common/write_refusal.h"

namespace {
constexpr const char* kName = "write_mesh";
}

int KZfunc_write_mesh(OMobj_id mblock, OMobj_id baxis, const char* filename, int* error_no) {
    *error_no = 0;
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(mblock, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        KZmodule_error(kName, "KZvacs_get_mblock_group");
        return -1;
    }
    int total_grp = 0, total_nnodes = 0, total_nshell = 0;
    if (KZvacs_get_mblock_info(mblock, &total_grp, &total_nnodes, &total_nshell) != 1) {
        KZmodule_error(kName, "KZvacs_get_mblock_info");
        return -1;
    }
    if (total_grp < 1 || total_nnodes < 1 || total_nshell < 1) {
        *error_no = 1;
        return -1;
    }
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".mesh", path) != 1) {
        KZmodule_error(kName, "KZfutil_get_filname(MESH_NM)");
        return -1;
    }
    if (kz::inout::write_reporting_refusal(kName, path, [&] { return KZfiles_write_mesh(path, mblock, baxis); }) != 1) {
        KZmodule_error(kName, "KZfiles_write_mesh");
        return -1;
    }
    return 1;
}

int KZwrite_mesh_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id in = kz::rw::sub(obj, "in"), baxis_in = kz::rw::sub(obj, "baxis_in");
    char filename[KZ_PATH_LEN];
    bool go = false;
    if (!kz::rw::filename(kName, obj, filename, "get parameter(flename)") ||
        !kz::rw::trigger(kName, obj, "go_write", seq_num, &go))
        return 0;
    if (!go) return 1;
    int error_no = 0;
    if (KZfunc_write_mesh(in, baxis_in, filename, &error_no) == 1)
        return KZmodule_set_int(kName, obj, "end", 1) ? 1 : 0;
    if (error_no <= 0 || OMset_name_int_val(obj, OMstr_to_name("errorNo"), error_no) != 1) {
        KZmodule_error(kName, "KZfunc_write_mesh");
        return 0;
    }
    return 1;
}
