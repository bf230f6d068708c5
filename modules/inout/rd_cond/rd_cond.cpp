// Module read_cond: the analysis model, the loads, constraints and initial velocities, and the analysis time
// intervals of the project's step file, or a default history over the settings' total time without one
// (analysis-step editing).
#include <memory>
#include <vector>

#include "forms/KZforms_set.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

namespace {

constexpr int kMaxKukan = 11;

// The ramp over the kukan time points, 0 at the first and 1 at the last; a single time point has the factor 1.
std::vector<double> ramp(int kukan) {
    std::vector<double> r(static_cast<size_t>(kukan > 0 ? kukan : 1), 1.0);
    if (kukan >= 2)
        for (int j = 0; j < kukan; ++j) r[j] = static_cast<double>(j) / (kukan - 1);
    return r;
}

}  // namespace

// 1 loaded or no file named; -1 after a reported failure.
int KZfunc_read_cond(const char* filename, int changed_type, OMobj_id out, OMobj_id out2, OMobj_id out3,
                     OMobj_id out4, OMobj_id out5, OMobj_id out6, OMobj_id out_info) {
    const kz::readers::Module m{"read_cond", OMnull_obj};
    if (!m.zero_counts(out_info, {"nnodes", "nshell", "nsolid", "force_grp", "limit_grp", "veloc_grp", "disp_nodes"}) ||
        !m.model_reset(out, out2, false) || !m.step(KZvacs_set_force_init(out3), "KZvacs_set_force_init") ||
        !m.step(KZvacs_set_limit_init(out4), "KZvacs_set_limit_init") ||
        !m.step(KZvacs_set_veloc_init(out5), "KZvacs_set_veloc_init") ||
        !m.step(KZvacs_set_times_init(out6), "KZvacs_set_times_init"))
        return -1;
    char set[KZ_PATH_LEN], geom[KZ_PATH_LEN], forc[KZ_PATH_LEN], cond[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".set", set)) return 1;
    auto settings = std::make_unique<PRJform_set>();
    if (!m.file_step(KZforms_read_set(set, settings.get()), "KZforms_read_set", set)) return -1;
    if (!kz::readers::project_file(filename, ".geom", geom)) return 1;
    KgeomAfterInfo info = {};
    if (!m.model_read(geom, 2, out, out2, info, OMnull_obj) || !m.changed_flag(out2, changed_type)) return -1;
    kz::readers::project_file(filename, ".forc", forc);
    kz::readers::project_file(filename, ".cond", cond);
    int nforce = 0, nlimit = 0, nveloc = 0, ncase = 0;
    if (!m.file_step(KZfiles_read_forc(forc, out3, out4, out5, &nforce, &nlimit, &nveloc), "KZfiles_read_forc", forc) ||
        !m.step(KZvacs_get_force_ncase(out3, &ncase), "KZvacs_get_force_ncase"))
        return -1;
    int kukan = 2, first = 0;
    if (KZfutil_exist_file(cond) == 1) {
        double times[kMaxKukan] = {};
        int divide[kMaxKukan] = {}, tcase = 0;
        if (!m.file_step(KZfiles_read_cond(cond, out6), "KZfiles_read_cond", cond) ||
            !m.step(KZvacs_get_times_kukan(out6, &kukan, times, divide), "KZvacs_get_times_kukan") ||
            !m.step(KZvacs_get_times_ncase(out6, &tcase), "KZvacs_get_times_ncase"))
            return -1;
        if (tcase != ncase && !m.step(KZvacs_set_times_ncase(out6, ncase), "KZvacs_set_times_ncase")) return -1;
        first = tcase;
    } else {
        const double start = 0.0, send = 1.0, dend = settings->total_time;
        const double times[2] = {0.0, 1.0};
        const int divide[2] = {1, 1};
        if (!m.step(KZvacs_set_times_time(out6, &start, &send, &dend), "KZvacs_set_times_time") ||
            !m.step(KZvacs_set_times_kukan(out6, 2, times, divide), "KZvacs_set_times_kukan") ||
            !m.step(KZvacs_set_times_ncase(out6, ncase), "KZvacs_set_times_ncase"))
            return -1;
    }
    const std::vector<double> r = ramp(kukan);
    const std::vector<int> loadno(r.size(), 0);
    for (int i = first; i < ncase; ++i)
        if (!m.step(KZvacs_set_times_magnify(out6, i, loadno.data(), r.data(), r.data(), r.data(), r.data()),
                    "KZvacs_set_times_magnify"))
            return -1;
    for (int i = 0; i < ncase; ++i) {
        bool has_nodes = false;
        if (!m.case_used(out3, out6, i, &has_nodes)) return -1;
    }
    if (!m.model_counts(out_info, info) || !m.case_counts(out_info, nforce, nlimit, nveloc) ||
        !m.set_int(out_info, "disp_nodes", settings->disp_nodes))
        return -1;
    return 1;
}

int KZread_cond_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_cond", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) {
        m.report_get("filename");
        return 0;
    }
    int changed_type = 0;
    if (!m.get_int("changed_type", &changed_type)) return 0;
    if (KZfunc_read_cond(filename, changed_type, m.sub("out"), m.sub("out2"), m.sub("out3"), m.sub("out4"),
                         m.sub("out5"), m.sub("out6"), m.sub("out_info")) != 1) {
        m.report("KZfunc_read_cond");
        return 0;
    }
    return 1;
}
