// What the result-step modules share.
#include "rd_result.h"

#include <algorithm>
#include <string>

#include "arr.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::results {

namespace {

template <class T>
bool put_array(const Out& o, const char* name, int om_type, const T* v, int n) {
    OMobj_id a = OMfind_subobj(o.group, OMstr_to_name(name), OM_OBJ_RW);
    int type = om_type;
    void* p = nullptr;
    xp_long size = 0;
    if (OMis_null_obj(a) || OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_WR) != 1 || !p)
        return o.m.report_set(name), false;
    const bool ok = type == om_type;
    if (ok) std::copy(v, v + std::min<xp_long>(n, size), static_cast<T*>(p));
    ARRfree(p);
    return ok || (o.m.report_set(name), false);
}

}  // namespace

bool Out::i(const char* name, int v) const { return m.params(group).set(name, v); }
bool Out::r(const char* name, double v) const { return m.params(group).set(name, v); }
bool Out::str(const char* name, const char* v) const { return m.params(group).set(name, v); }
bool Out::arr(const char* name, const int32_t* v, int n) const { return put_array(*this, name, OM_TYPE_INT, v, n); }
bool Out::arr(const char* name, const float* v, int n) const { return put_array(*this, name, OM_TYPE_FLOAT, v, n); }

bool get_str(const kz::readers::Module& m, const char* name, char (&buf)[KZ_PATH_LEN]) {
    char* p = buf;
    buf[0] = 0;
    if (OMget_name_str_val(m.self, OMstr_to_name(name), &p, KZ_PATH_LEN) == OM_STAT_SUCCESS) return true;
    buf[0] = 0;
    m.report_get(name);
    return false;
}

bool get_real(const kz::readers::Module& m, const char* name, double* v) { return m.params(m.self).get(name, *v); }

int choose_step(int rtype, int step, int calcstep, double calctime, const int32_t* steparr, const float* timearr,
                int n) {
    switch (rtype) {
        case 0: return std::clamp(step, 1, n);
        case 1:
            for (int k = 1; k <= n; ++k)
                if (steparr[k - 1] >= calcstep) return k;
            return n;
        case 2:
            for (int k = 1; k <= n; ++k)
                if (static_cast<double>(timearr[k - 1]) >= calctime) return k;
            return n;
        default: return 0;
    }
}

namespace {
template <class T>
T* read_array(OMobj_id module, const char* name, int om_type, xp_long* n) {
    int type = om_type;
    void* p = nullptr;
    OMobj_id a = OMfind_subobj(module, OMstr_to_name(name), OM_OBJ_RD);
    if (OMis_null_obj(a) || OMget_array_sz_n(a, &type, &p, n, OM_GET_ARRAY_RD) != 1 || !p) {
        *n = 0;
        return nullptr;
    }
    return static_cast<T*>(p);
}
}  // namespace

StepList::StepList(OMobj_id module) {
    steps = read_array<int32_t>(module, "steparr", OM_TYPE_INT, &nsteps);
    times = read_array<float>(module, "timearr", OM_TYPE_FLOAT, &ntimes);
}

StepList::~StepList() {
    if (steps) ARRfree(steps);
    if (times) ARRfree(times);
}

int StepList::count(int maxstep) const {
    return static_cast<int>(std::min<xp_long>({static_cast<xp_long>(maxstep), nsteps, ntimes}));
}

int read_choice(const kz::readers::Module& m, int maxstep, Choice* c) {
    int rtype = 0, step = 0, calcstep = 0;
    double calctime = 0;
    if (!m.get_int("rtype", &rtype) || !m.get_int("step", &step) || !m.get_int("calcstep", &calcstep) ||
        !get_real(m, "calctime", &calctime))
        return 0;
    const StepList list(m.self);
    const int n = list.count(maxstep);
    if (!list.ok() || n < 1) return 1;
    if (!m.get_int("changed_type", &c->changed_type)) return 0;
    c->K = choose_step(rtype, step, calcstep, calctime, list.steps, list.times, n);
    if (c->K == 0) {
        m.report("unknown type(rtype)");
        return 0;
    }
    c->now_step = list.steps[c->K - 1];
    c->now_time = static_cast<double>(list.times[c->K - 1]);
    return 1;
}

namespace {
constexpr const char* kInfoNames[20] = {"nnodes",       "nshell",       "nsolid",       "bone_grp",     "othe_grp",
                                        "rubb_grp",     "convergence",  "iteration",    "shell_crack1", "shell_crack2",
                                        "shell_crack3", "shell_compr1", "shell_compr2", "shell_compr3", "shell_compr4",
                                        "shell_compr5", "shell_compr6", "solid_crack",  "solid_compr1", "solid_compr2"};
}  // namespace

bool clear_result(const kz::readers::Module& m, OMobj_id out, int nlists) {
    if (!m.step(FLDset_ncell_sets(out, 0), "FLDset_ncell_sets") ||
        !m.step(FLDset_node_data_ncomp(out, 0), "FLDset_node_data_ncomp") || !m.step(FLDset_nnodes(out, 0), "FLDset_nnodes"))
        return false;
    for (int k = 1; k <= nlists; ++k) {
        const std::string name = "L" + std::to_string(k) + "_data";
        OMobj_id list = OMfind_subobj(out, OMstr_to_name(name.c_str()), OM_OBJ_RW);
        if (!m.step(FLDset_node_data_ncomp(list, 0), ("FLDset_node_data_ncomp(" + name + ")").c_str()) ||
            !m.step(FLDset_nnodes(list, 0), ("FLDset_nnodes(" + name + ")").c_str()))
            return false;
    }
    return true;
}

bool zero_model(const kz::readers::Module& m, OMobj_id e1, OMobj_id e2) {
    const int zeros[3] = {0, 0, 0};
    return m.step(KZvacs_set_geom_after_param(e1, 0, 0, 0, 0, zeros, zeros, 0), "KZvacs_set_geom_after_param") &&
           m.step(KZvacs_set_geom_after_truss_param(e1, zeros), "KZvacs_set_geom_after_truss_param") &&
           m.step(KZvacs_set_baxis_init(e2), "KZvacs_set_baxis_init");
}

void clear_info(OMobj_id info) {
    for (int k = 0; k < 20; ++k) OMset_name_int_val(info, OMstr_to_name(kInfoNames[k]), k == 6 ? 2 : k == 7 ? 1 : 0);
}

bool load_step(const kz::readers::Module& m, const char* resname, const char* base, const KgeomAfterInfo model,
               int K, OMobj_id out, OMobj_id info) {
    char bdsp[KZ_PATH_LEN], bstr[KZ_PATH_LEN], prop[KZ_PATH_LEN];
    int status[2] = {2, 1}, shcrack[3], socrack = 0, shcompr[6], socompr[2];
    if (!m.step(KZfutil_get_filname(resname, ".Bdsp", bdsp), "KZfutil_get_filname(SOLN)") ||
        !m.file_step(KZfiles_read_step_bdsp(bdsp, model, K, out, status), "KZfiles_read_step_bdsp", bdsp) ||
        !m.step(KZfutil_get_filname(resname, ".Bstr", bstr), "KZfutil_get_filname(SOLC)") ||
        !m.step(KZfutil_get_filname(base, ".prop", prop), "KZfutil_get_filname(PROP)") ||
        !m.file_step(KZfiles_read_step_bstr(bstr, prop, model, K, out, shcrack, &socrack, shcompr, socompr),
                     "KZfiles_read_step_bstr", bstr))
        return false;
    const int values[20] = {model[8],   model[9],   model[10],  model[5],   model[6],   model[7],   status[0],
                            status[1],  shcrack[0], shcrack[1], shcrack[2], shcompr[0], shcompr[1], shcompr[2],
                            shcompr[3], shcompr[4], shcompr[5], socrack,    socompr[0], socompr[1]};
    const Out o{m, info};
    for (int k = 0; k < 20; ++k)
        if (!o.i(kInfoNames[k], values[k])) return false;
    return true;
}

}  // namespace kz::results
