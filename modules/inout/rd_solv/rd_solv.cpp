// Module read_solver: one stored load step of the solver's results into the result field, chosen by position,
// calculation step or time; a full reload also brings back the model with its properties, loads, constraints,
// initial velocities, time histories and bone axes.
#include <cstring>

#include "fld.h"
#include "inout/common/rd_result.h"
#include "vacs/KZvacs.h"

namespace kz::results {

int read_solver_stage(const kz::readers::Module& m, bool check_exist, int nlists, const char* base,
                      const char* resname, int full, int changed_type, int K, const SolverOutputs& o, int* error) {
    *error = 0;
    if (check_exist && std::strcmp(resname, base) != 0 && KZfutil_exist_file(resname) != 1) {
        *error = 2;
        return -1;
    }
    if (!clear_result(m, o.out, nlists)) return -1;
    if (full == 1) {
        if (!m.step(FLDset_ncell_sets(o.c1, 0), "FLDset_ncell_sets") || !m.step(FLDset_nnodes(o.c1, 0), "FLDset_nnodes") ||
            !m.step(KZvacs_set_force_init(o.c2), "KZvacs_set_force_init") ||
            !m.step(KZvacs_set_limit_init(o.c3), "KZvacs_set_limit_init") ||
            !m.step(KZvacs_set_veloc_init(o.c4), "KZvacs_set_veloc_init") ||
            !m.step(KZvacs_set_times_init(o.c5), "KZvacs_set_times_init") || !zero_model(m, o.e1, o.e2))
            return -1;
    }
    clear_info(o.info);
    char geom[KZ_PATH_LEN];
    if (KZfutil_get_filname(base, ".geom", geom) != 1) return 1;
    KgeomAfterInfo A = {};
    if (!m.file_step(KZfiles_read_geom_after(geom, 2, o.out, o.e1, A), "KZfiles_read_geom_after", geom)) return -1;
    if (full > 0) {
        KgeomAfterInfo B = {};
        char prop[KZ_PATH_LEN], forc[KZ_PATH_LEN], cond[KZ_PATH_LEN];
        int nforce = 0, nlimit = 0, nveloc = 0;
        if (!m.file_step(KZfiles_read_geom_after(geom, 2, o.c1, o.e1, B), "KZfiles_read_geom_after", geom) ||
            !m.file_step(KZfiles_read_geom_after_baxis(geom, 1, o.e2), "KZfiles_read_geom_after_baxis", geom) ||
            !m.step(KZfutil_get_filname(base, ".prop", prop), "KZfutil_get_filname(PROP)") ||
            !m.prop_step(KZfiles_read_prop(prop, B, o.c1), prop, B) ||
            !m.step(KZfutil_get_filname(base, ".forc", forc), "KZfutil_get_filname(FORC)") ||
            !m.file_step(KZfiles_read_forc(forc, o.c2, o.c3, o.c4, &nforce, &nlimit, &nveloc), "KZfiles_read_forc",
                         forc) ||
            !m.step(KZfutil_get_filname(base, ".cond", cond), "KZfutil_get_filname(COND)") ||
            !m.file_step(KZfiles_read_cond(cond, o.c5), "KZfiles_read_cond", cond) ||
            !m.step(KZvacs_set_geom_after_changed(o.e1, full == 1 && changed_type != 0 ? 1 : 0),
                    "KZvacs_set_geom_after_changed"))
            return -1;
    } else if (!m.step(KZvacs_set_geom_after_changed(o.e1, 0), "KZvacs_set_geom_after_changed")) {
        return -1;
    }
    if (!m.step(KZvacs_set_times_now(o.c5, K), "KZvacs_set_times_now")) return -1;
    return load_step(m, resname, base, A, K, o.out, o.info) ? 1 : -1;
}

}  // namespace kz::results

// 1 loaded (or nothing to load); -1 failed, with error 2 when the result file is missing.
int KZfunc_read_solver(const char* base, const char* resname, int full, int changed_type, int K, OMobj_id out,
                       OMobj_id out_info, OMobj_id out_c1, OMobj_id out_c2, OMobj_id out_c3, OMobj_id out_c4,
                       OMobj_id out_c5, OMobj_id out_e1, OMobj_id out_e2, int* error) {
    const kz::readers::Module m{"read_solver", OMnull_obj};
    return kz::results::read_solver_stage(m, true, 4, base, resname, full, changed_type, K,
                                          {out, out_info, out_c1, out_c2, out_c3, out_c4, out_c5, out_e1, out_e2}, error);
}

int KZread_solver_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_solver", obj};
    char base[KZ_PATH_LEN], res[KZ_PATH_LEN];
    int maxstep = 0, parsechk = 0;
    if (!kz::results::get_str(m, "basename", base) || !kz::results::get_str(m, "solvname", res) ||
        !m.get_int("maxstep", &maxstep) || !m.get_int("parsechk", &parsechk))
        return 0;
    if (maxstep < 1) return 1;
    kz::results::Choice c;
    const int chosen = kz::results::read_choice(m, maxstep, &c);
    if (chosen != 1 || c.K == 0) return chosen;
    int error = 0;
    const int r = KZfunc_read_solver(base, res, parsechk, c.changed_type, c.K, m.sub("out"), m.sub("out_info"),
                                     m.sub("out_c1"), m.sub("out_c2"), m.sub("out_c3"), m.sub("out_c4"),
                                     m.sub("out_c5"), m.sub("out_e1"), m.sub("out_e2"), &error);
    if (r == 1) {
        if (!m.set_int(obj, "result_change", parsechk)) return 0;
        return m.step(KZvacs_set_step_item(m.sub("out_e3"), c.now_step, &c.now_time), "KZvacs_set_step_item") ? 1 : 0;
    }
    if (error != 0) return m.set_int(obj, "errorNo", error) ? 1 : 0;
    m.report("KZfunc_read_solver");
    return 0;
}
