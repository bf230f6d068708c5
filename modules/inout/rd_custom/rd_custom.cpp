// Module read_custom: a saved project as the source of custom conditions: its patient identification, the
// outer surface of its analysis model and its loads, constraints and initial velocities, with the reason why a
// chosen project cannot serve ("errno" 1: no load file, 2: not of the current version).
#include <cstring>

#include "forms/KZforms.h"
#include "fld.h"
#include "inout/common/rd_common.h"

// 1 loaded, nothing chosen or a project that cannot serve; -1 after a reported failure.
int KZfunc_read_custom(const char* filename, OMobj_id paiform_out, OMobj_id cusform_out, OMobj_id veloc_tmp,
                       int* nnodes, int* err_no) {
    const kz::readers::Module m{"read_custom", OMnull_obj};
    *nnodes = 0;
    *err_no = 0;
    const OMobj_id mesh = OMfind_subobj(cusform_out, OMstr_to_name("mesh"), OM_OBJ_RW);
    const OMobj_id surfdata = OMfind_subobj(cusform_out, OMstr_to_name("surfdata"), OM_OBJ_RW);
    FLDset_ncell_sets(mesh, 0);
    FLDset_nnodes(mesh, 0);
    FLDset_nnodes(surfdata, 0);
    OMset_name_str_val(paiform_out, OMstr_to_name("ptname"), "");
    OMset_name_str_val(paiform_out, OMstr_to_name("stdate"), "");
    if (!filename || std::strlen(filename) < 2) return 1;
    char sys[KZ_PATH_LEN], pai[KZ_PATH_LEN], geom[KZ_PATH_LEN], forc[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".sys", sys) || KZfutil_exist_file(sys) != 1) return 1;
    PRJform_sys index{};
    if (KZforms_read_system(sys, &index) != 1) return m.report(KZforms_system_fault(sys).c_str()), -1;
    if (index.flags[fs_forc_idx] == 0) {
        *err_no = 1;
        return 1;
    }
    if (std::memcmp(index.magic, "SYS130", 6) != 0) {
        *err_no = 2;
        return 1;
    }
    if (!kz::readers::project_file(filename, ".pai", pai) || KZfutil_exist_file(pai) != 1) return 1;
    if (!m.file_step(KZfiles_read_pai(pai, paiform_out), "KZfiles_read_pai", pai)) return -1;
    if (!kz::readers::project_file(filename, ".geom", geom)) return 1;
    if (!m.file_step(KZfiles_read_geom_after_coordinates(geom, mesh, surfdata), "KZfiles_read_geom_after_coordinates",
                     geom) ||
        !m.step(FLDget_nnodes(mesh, nnodes), "FLDget_nnodes"))
        return -1;
    if (!kz::readers::project_file(filename, ".forc", forc)) return 1;
    const OMobj_id force = OMfind_subobj(cusform_out, OMstr_to_name("forceForm"), OM_OBJ_RW);
    const OMobj_id limit = OMfind_subobj(cusform_out, OMstr_to_name("limitForm"), OM_OBJ_RW);
    int nforce = 0, nlimit = 0, nveloc = 0;
    return m.file_step(KZfiles_read_forc(forc, force, limit, veloc_tmp, &nforce, &nlimit, &nveloc), "KZfiles_read_forc",
                       forc)
               ? 1
               : -1;
}

int KZread_custom_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_custom", obj};
    char filename[KZ_PATH_LEN];
    m.filename(filename);  // an unreadable name counts as empty
    int nnodes = 0, err_no = 0;
    if (KZfunc_read_custom(filename, m.sub("paiform_out"), m.sub("cusform_out"), m.sub("veloc_tmp"), &nnodes,
                           &err_no) != 1) {
        m.report("KZfunc_read_custom");
        return 0;
    }
    return m.set_int(obj, "nnodes", nnodes) && m.set_int(obj, "errno", err_no) ? 1 : 0;
}
