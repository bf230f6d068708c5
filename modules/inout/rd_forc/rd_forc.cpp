// Module read_forc: the analysis model with its bone axes, the loads, constraints and initial velocities when
// the project has a load file, and optionally the ROI volume (load editing).
#include "fld.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

// 1 loaded or no file named; -1 after a reported failure.
int KZfunc_read_forc(const char* filename, int changed_type, OMobj_id out, OMobj_id out2, OMobj_id out3,
                     OMobj_id out4, OMobj_id out5, OMobj_id out6, OMobj_id out_info, OMobj_id roi_out,
                     OMobj_id roiform_out, int roi_read) {
    const kz::readers::Module m{"read_forc", OMnull_obj};
    const int dims[3] = {0, 0, 0};
    if (!m.zero_counts(out_info, {"nnodes", "nshell", "nsolid", "force_grp", "limit_grp", "veloc_grp"}) ||
        !m.model_reset(out, out2, false) || !m.step(KZvacs_set_baxis_init(out3), "KZvacs_set_baxis_init") ||
        !m.step(KZvacs_set_force_init(out4), "KZvacs_set_force_init") ||
        !m.step(KZvacs_set_limit_init(out5), "KZvacs_set_limit_init") ||
        !m.step(KZvacs_set_veloc_init(out6), "KZvacs_set_veloc_init") ||
        !m.step(FLDset_nspace(roi_out, 3), "FLDset_nspace") || !m.step(FLDset_ndim(roi_out, 3), "FLDset_ndim") ||
        !m.step(FLDset_node_data_ncomp(roi_out, 0), "FLDset_node_data_ncomp") ||
        !m.step(FLDset_dims(roi_out, dims), "FLDset_dims") ||
        !m.step(KZvacs_set_roinf_dims(roiform_out, dims), "KZvacs_set_roinf_dims"))
        return -1;
    char geom[KZ_PATH_LEN], forc[KZ_PATH_LEN], roi[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".geom", geom)) return 1;
    KgeomAfterInfo info = {};
    if (!m.model_read(geom, 2, out, out2, info, out3) || !m.changed_flag(out2, changed_type)) return -1;
    int nforce = 0, nlimit = 0, nveloc = 0;
    kz::readers::project_file(filename, ".forc", forc);
    if (KZfutil_exist_file(forc) == 1 &&
        !m.file_step(KZfiles_read_forc(forc, out4, out5, out6, &nforce, &nlimit, &nveloc), "KZfiles_read_forc", forc))
        return -1;
    if (!m.model_counts(out_info, info) || !m.case_counts(out_info, nforce, nlimit, nveloc)) return -1;
    if (!roi_read) return 1;
    kz::readers::project_file(filename, ".roi", roi);
    if (KZfutil_exist_file(roi) != 1) {
        m.report("KZfutil_exist_file(ROI)");
        return -1;
    }
    return m.file_step(KZfiles_read_roi(roi, 1, roi_out, roiform_out), "KZfiles_read_roi", roi) ? 1 : -1;
}

int KZread_forc_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_forc", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) {
        m.report_get("filename");
        return 0;
    }
    int changed_type = 0, roi_read = 0;
    if (!m.get_int("changed_type", &changed_type) || !m.get_int("roi_read", &roi_read)) return 0;
    if (KZfunc_read_forc(filename, changed_type, m.sub("out"), m.sub("out2"), m.sub("out3"), m.sub("out4"),
                         m.sub("out5"), m.sub("out6"), m.sub("out_info"), m.sub("roi_out"), m.sub("roiform_out"),
                         roi_read) != 1) {
        m.report("KZfunc_read_forc");
        return 0;
    }
    return 1;
}
