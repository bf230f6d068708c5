// Module read_solvlite: one stored load step of the solver's results into the result field with the model's
// counts and bone axes, without the model field and conditions of read_solver; a new base or result file name
// counts as a full reload.
#include <cstring>

#include "inout/common/rd_result.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kModule = "read_solvlite";

}  // namespace

// 1 loaded (or nothing to load); -1 failed, with error 2 when the result file is missing.
int KZfunc_read_solvlite(const char* base, const char* resname, int full, int changed_type, int K, OMobj_id out,
                         OMobj_id out_info, OMobj_id out_e1, OMobj_id out_e2, int* error) {
    const kz::readers::Module m{kModule, OMnull_obj};
    *error = 0;
    if (std::strcmp(resname, base) != 0 && KZfutil_exist_file(resname) != 1) {
        *error = 2;
        return -1;
    }
    if (!kz::results::clear_result(m, out, 3) || !kz::results::zero_model(m, out_e1, out_e2)) return -1;
    kz::results::clear_info(out_info);
    char geom[KZ_PATH_LEN];
    if (KZfutil_get_filname(base, ".geom", geom) != 1) return 1;
    KgeomAfterInfo A = {};
    if (!m.file_step(KZfiles_read_geom_after(geom, 2, out, out_e1, A), "KZfiles_read_geom_after", geom) ||
        !m.file_step(KZfiles_read_geom_after_baxis(geom, 1, out_e2), "KZfiles_read_geom_after_baxis", geom) ||
        !m.step(KZvacs_set_geom_after_changed(out_e1, full != 0 && changed_type != 0 ? 1 : 0),
                "KZvacs_set_geom_after_changed"))
        return -1;
    return kz::results::load_step(m, resname, base, A, K, out, out_info) ? 1 : -1;
}

int KZread_solvlite_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const kz::readers::Module m{kModule, obj};
    char base[KZ_PATH_LEN], res[KZ_PATH_LEN];
    int maxstep = 0;
    if (!kz::results::get_str(m, "basename", base) || !kz::results::get_str(m, "solvname", res) ||
        !m.get_int("maxstep", &maxstep))
        return 0;
    if (maxstep < 1) return 1;
    kz::results::Choice c;
    const int chosen = kz::results::read_choice(m, maxstep, &c);
    if (chosen != 1 || c.K == 0) return chosen;
    const int full = OMchanged(m.sub("basename"), seq_num) || OMchanged(m.sub("solvname"), seq_num) ? 1 : 0;
    int error = 0;
    const int r = KZfunc_read_solvlite(base, res, full, c.changed_type, c.K, m.sub("out"), m.sub("out_info"),
                                       m.sub("out_e1"), m.sub("out_e2"), &error);
    if (r != 1) {
        if (error == 0) {
            m.report("KZfunc_read_solvlite");
            return 0;
        }
        if (!m.set_int(obj, "errorNo", error)) return 0;
    }
    return m.step(KZvacs_set_step_item(m.sub("out_e3"), c.now_step, &c.now_time), "KZvacs_set_step_item") ? 1 : 0;
}
