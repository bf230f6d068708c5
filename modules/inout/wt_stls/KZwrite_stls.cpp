// The module "write_stls": every used slot of the mesh-block group as one binary STL file beside the working
// project file (vx_tmp00.stl to vx_tmp13.stl for the base name vx_tmp), or only the check that there is
// something to mesh.
#include <cstdio>
#include <cstring>

#include "futil/KZfutil.h"
#include "ixport/KZixport.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Handles one export request for the mesh-block group. The update function reads its parameters,
// waits for the "go_write" trigger and then takes one of two paths: the check, which looks at
// totals alone, or the export, which walks the slots. Both paths end by setting "end" to 1 on
// success, while an empty mesh sets "errorNo" and leaves "end" alone. The two helpers keep nothing
// between calls and query the group afresh.
#define STL_MULTI_SUFF "%02d.stl"

int KZwrite_stls_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_write_stls_check(OMobj_id in, int* errorNo);
int KZfunc_write_stls_io(OMobj_id in, const char* filename);

namespace {

constexpr const char* kName = "write_stls";
// Seven roigrp slots followed by seven impgrp slots; the arrays of 7 below and the split at 7 in
// the export loop must agree with this count.
constexpr int kNslot = 14;

void report(const char* text) { KZmodule_error(kName, text); }

// The mesher type whose job is written elsewhere: nothing to write here.
constexpr int kInteriorMesher = 3;

}  // namespace

// Returns 1 when there is something to mesh. On -1 the caller must look at errorNo: 0 means a
// query failed and was reported, 1 means the queries worked but a total was below 1.
int KZfunc_write_stls_check(OMobj_id in, int* errorNo) {
    *errorNo = 0;
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(in, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    int total_grp = 0, total_nnodes = 0, total_nshell = 0;
    if (KZvacs_get_mblock_info(in, &total_grp, &total_nnodes, &total_nshell) != 1) {
        report("KZvacs_get_mblock_info");
        return -1;
    }
    if (total_grp >= 1 && total_nnodes >= 1 && total_nshell >= 1) return 1;
    *errorNo = 1;
    return -1;
}

int KZfunc_write_stls_io(OMobj_id in, const char* filename) {
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(in, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    for (int s = 0; s < kNslot; ++s) {
        // Slots 0 to 6 are looked up in roigrp and 7 to 13 in impgrp, so s = 9 tests impgrp[2]
        // and, if that is nonzero, writes the file ending in "09.stl". Unused slots leave gaps in
        // the numbering.
        if ((s < 7 ? roigrp[s] : impgrp[s - 7]) == 0) continue;
        OMobj_id field = OMnull_obj;
        if (KZvacs_get_mblock_field(in, s, &field) != 1) return -1;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, STL_MULTI_SUFF, s);
        char path[KZ_PATH_LEN + 16];
        if (KZfutil_get_filname(filename, suffix, path) != 1) {
            report("KZfutil_get_filname(STL_MULTI_SUFF)");
            return -1;
        }
        // A failure here ends the loop, and files already written for lower slots stay on disk.
        if (KZixport_write_stl_binary(path, field, 0, 0) != 1) {
            report("KZixport_write_stl_binary");
            return -1;
        }
    }
    return 1;
}

int KZwrite_stls_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    auto name = [](const char* n) { return OMstr_to_name(n); };
    auto set_end = [&] {
        if (OMset_name_int_val(obj, name("end"), 1) != 1) {
            KZmodule_error_set(kName, "end");
            return 0;
        }
        return 1;
    };
    int mesher_type = 0;
    if (OMget_name_int_val(obj, name("mesher_type"), &mesher_type) != 1) {
        KZmodule_error_get(kName, "mesher_type");
        return 0;
    }
    // This mesher type is finished before "go_write" is even read, so "end" is set on each such
    // update, triggered or not.
    if (mesher_type == kInteriorMesher) return set_end();

    OMobj_id in = OMfind_subobj(obj, name("in"), OM_OBJ_RW);
    char filename[KZ_PATH_LEN];
    char* fp = filename;
    if (OMget_name_str_val(obj, name("filename"), &fp, static_cast<int>(sizeof filename)) != 1) {
        KZmodule_error_get(kName, "filename");
        return 0;
    }
    int check_only = 0, go_write = 0;
    if (OMget_name_int_val(obj, name("check_only"), &check_only) != 1) {
        KZmodule_error_get(kName, "check_only");
        return 0;
    }
    if (OMget_name_int_val(obj, name("go_write"), &go_write) != 1) {
        KZmodule_error_get(kName, "go_write");
        return 0;
    }
    if (!KZmodule_triggered(OMfind_subobj(obj, name("go_write"), OM_OBJ_RD), seq_num, go_write)) return 1;

    if (check_only) {
        int errorNo = 0;
        if (KZfunc_write_stls_check(in, &errorNo) == 1) return set_end();
        // An empty mesh is a result for the panel and not a module failure: the update still
        // returns 1, with "errorNo" set instead of "end".
        if (errorNo == 1) {
            if (OMset_name_int_val(obj, name("errorNo"), 1) != 1) {
                report("KZfunc_write_stls");
                return 0;
            }
            return 1;
        }
        report("KZfunc_write_stls_check");
        return 0;
    }
    if (KZfunc_write_stls_io(in, filename) != 1) {
        report("KZfunc_write_stls_io");
        return 0;
    }
    return set_end();
}
