// Module read_propforc: the analysis model with its bone axes and material properties, the loads, constraints
// and initial velocities, and a default time history (0 to 1 in one interval) for every load case with nodes
// (load post-processing).
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

// 1 loaded or no file named; -1 after a reported failure.
int KZfunc_read_propforc(const char* filename, int changed_type, OMobj_id out, OMobj_id out2, OMobj_id out3,
                         OMobj_id out4, OMobj_id out5, OMobj_id out6, OMobj_id out7, OMobj_id out_info) {
    const kz::readers::Module m{"read_propforc", OMnull_obj};
    if (!m.zero_counts(out_info, {"nnodes", "nshell", "nsolid", "force_grp", "limit_grp", "veloc_grp"}) ||
        !m.model_reset(out, out2, false) || !m.step(KZvacs_set_baxis_init(out3), "KZvacs_set_baxis_init") ||
        !m.step(KZvacs_set_force_init(out4), "KZvacs_set_force_init") ||
        !m.step(KZvacs_set_limit_init(out5), "KZvacs_set_limit_init") ||
        !m.step(KZvacs_set_veloc_init(out6), "KZvacs_set_veloc_init") ||
        !m.step(KZvacs_set_times_init(out7), "KZvacs_set_times_init"))
        return -1;
    char geom[KZ_PATH_LEN], prop[KZ_PATH_LEN], forc[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".geom", geom)) return 1;
    kz::readers::project_file(filename, ".prop", prop);
    kz::readers::project_file(filename, ".forc", forc);
    KgeomAfterInfo info = {};
    if (!m.model_read(geom, 2, out, out2, info, out3)) return -1;
    if (!m.prop_step(KZfiles_read_prop(prop, info, out), prop, info)) return -1;
    int nforce = 0, nlimit = 0, nveloc = 0, ncase = 0;
    if (!m.file_step(KZfiles_read_forc(forc, out4, out5, out6, &nforce, &nlimit, &nveloc), "KZfiles_read_forc", forc) ||
        !m.step(KZvacs_get_force_ncase(out4, &ncase), "KZvacs_get_force_ncase") || !m.changed_flag(out2, changed_type))
        return -1;
    const double start = 0.0, send = 1.0, dend = 0.05;
    const double times[2] = {0.0, 1.0}, ramp[2] = {0.0, 1.0};
    const int divide[2] = {1, 1}, loadno[2] = {0, 0};
    if (!m.step(KZvacs_set_times_time(out7, &start, &send, &dend), "KZvacs_set_times_time") ||
        !m.step(KZvacs_set_times_kukan(out7, 2, times, divide), "KZvacs_set_times_kukan") ||
        !m.step(KZvacs_set_times_ncase(out7, ncase), "KZvacs_set_times_ncase"))
        return -1;
    for (int i = 0; i < ncase; ++i) {
        bool has_nodes = false;
        if (!m.case_used(out4, out7, i, &has_nodes)) return -1;
        if (has_nodes &&
            !m.step(KZvacs_set_times_magnify(out7, i, loadno, ramp, ramp, ramp, ramp), "KZvacs_set_times_magnify"))
            return -1;
    }
    if (!m.model_counts(out_info, info) || !m.case_counts(out_info, nforce, nlimit, nveloc)) return -1;
    return 1;
}

int KZread_propforc_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_propforc", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) {
        m.report_get("filename");
        return 0;
    }
    int changed_type = 0;
    if (!m.get_int("changed_type", &changed_type)) return 0;
    if (KZfunc_read_propforc(filename, changed_type, m.sub("out"), m.sub("out2"), m.sub("out3"), m.sub("out4"),
                             m.sub("out5"), m.sub("out6"), m.sub("out7"), m.sub("out_info")) != 1) {
        m.report("KZfunc_read_propforc");
        return 0;
    }
    return 1;
}
