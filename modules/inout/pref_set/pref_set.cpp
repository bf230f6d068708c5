// Modules pref_set and pref_setsolv over the default settings file "pref.set": the panel of default settings
// (loaded when shown or cancelled, the installation's file on reset, written into the user's copy on accept)
// and the eight solver defaults copied into a solver-settings group.
#include <string>

#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "arr.h"
#include "files/KZfiles.h"
#include "misc/KZmodule.h"
#include "inout/common/pref_common.h"

namespace {

constexpr const char* kSet = "pref_set";
constexpr const char* kSolv = "pref_setsolv";

}  // namespace

int KZfunc_pref_set_r(int from_installation, OMobj_id group) {
    char path[KZ_PATH_LEN];
    const auto place = from_installation == 1 ? kz::pref::Place::installation : kz::pref::Place::in_force;
    if (!kz::pref::ini_path(kSet, "pref.set", place, path)) return -1;
    if (KZfiles_read_set(path, group) != 1) {
        KZmodule_error(kSet, KZmodule_file_fault("KZfiles_read_set", path).c_str());
        return -1;
    }
    return 1;
}

int KZfunc_pref_set_w(OMobj_id group) {
    const OMobj_id sizes = OMfind_subobj(group, OMstr_to_name("sh_size"), OM_OBJ_RW);
    int type = OM_TYPE_DOUBLE;
    void* p = nullptr;
    xp_long n = 0;
    if (OMget_array_sz_n(sizes, &type, &p, &n, OM_GET_ARRAY_RW) != 1 || !p || type != OM_TYPE_DOUBLE || n < 8) {
        if (p) ARRfree(p);
        KZmodule_error_get(kSet, "sh_size");
        return -1;
    }
    double* s = static_cast<double*>(p);
    for (int i = 1; i < 8; ++i) s[i] = s[0];
    ARRfree(p);
    char path[KZ_PATH_LEN];
    if (!kz::pref::ini_path(kSet, "pref.set", kz::pref::Place::user_copy, path)) return -1;
    if (KZfiles_write_set(path, group) != 1) {
        KZmodule_error(kSet, "KZfiles_write_set");
        return -1;
    }
    return 1;
}

int KZpref_set_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    static const char* const names[4] = {"reset", "accept", "cancel", "visible"};
    const OMobj_id param = OMfind_subobj(obj, OMstr_to_name("param"), OM_OBJ_RW);
    int v[4];
    OMobj_id id[4];
    if (!kz::pref::read_triggers(kSet, obj, names, v, id)) return 0;
    int result = 1;
    const char* step = nullptr;
    if (KZmodule_triggered(id[1], seq_num, v[1])) {
        result = KZfunc_pref_set_w(param), step = "KZfunc_pref_set_w";
    } else if (KZmodule_triggered(id[0], seq_num, v[0])) {
        result = KZfunc_pref_set_r(1, param), step = "KZfunc_pref_set_r";
    } else if (KZmodule_triggered(id[2], seq_num, v[2]) || KZmodule_triggered(id[3], seq_num, v[3])) {
        result = KZfunc_pref_set_r(0, param), step = "KZfunc_pref_set_r";
    }
    if (result != 1) {
        KZmodule_error(kSet, step);
        return 0;
    }
    return 1;
}

int KZfunc_pref_setsolv_r(OMobj_id group) {
    char path[KZ_PATH_LEN];
    if (!kz::pref::ini_path(kSolv, "pref.set", kz::pref::Place::in_force, path)) return -1;
    PRJform_set set;
    if (KZforms_read_set(path, &set) != 1) {
        KZmodule_error(kSolv, "file read error(.set)");
        return -1;
    }
    bool ok = true;
    auto seti = [&](const char* n, int v) { ok = OMset_name_int_val(group, OMstr_to_name(n), v) == 1 && ok; };
    auto setr = [&](const char* n, double v) { ok = OMset_name_real_val(group, OMstr_to_name(n), v) == 1 && ok; };
    seti("preprocess", set.preprocess);
    seti("preprocess2", set.preprocess2);
    setr("solalpha", set.solalpha);
    setr("threshold", set.thres_range);
    seti("sloopauto", set.sloopauto);
    seti("solvloop", set.solvloop);
    seti("tochloop", set.tochloop);
    setr("coeff_dec", set.coeff_dec);
    if (!ok) {
        KZmodule_error(kSolv, "parameter set error");
        return -1;
    }
    return 1;
}

int KZpref_setsolv_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id changed = OMfind_subobj(obj, OMstr_to_name("changed"), OM_OBJ_RD);
    int v = 0;
    if (OMget_int_val(changed, &v) != 1) {
        KZmodule_error_get(kSolv, "changed");
        return 0;
    }
    const OMobj_id param = OMfind_subobj(obj, OMstr_to_name("param"), OM_OBJ_RW);
    if (!KZmodule_triggered(changed, seq_num, v)) return 1;
    if (KZfunc_pref_setsolv_r(param) != 1) {
        KZmodule_error(kSolv, "KZfunc_pref_setsolv_r");
        return 0;
    }
    return 1;
}
