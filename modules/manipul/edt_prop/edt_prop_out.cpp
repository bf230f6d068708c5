// edit_prop: the curve of a bone material's stored user table against density, cut to a percentage range of
// its density range.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "calcprop/KZcalcprop.h"
#include "misc/KZmisc.h"
#include "arr.h"
#include "manipul/edt_prop/edt_prop.h"
#include "vacs/KZvacs.h"

namespace kz::edit_prop {

namespace {

// Turns the stored table of one property into a display curve and writes it to the output group. A
// law table is sampled through law_value, while a table of points is used as stored. interpolate
// then finds the curve points at the two percentage limits, and the stored points between them
// complete the polyline. The output is reset to an empty plot first, so a return before the curve
// is written leaves npnt at 0.
constexpr double kKgf = 9.80665;
constexpr int kSamples = 50;

// at_percent(2, 6, 25) is 3.
double at_percent(double a, double b, double p) { return a + (b - a) * (p / 100.0); }
// The inverse of at_percent: percent_of(3, 2, 6) is 25. a and b must differ.
double percent_of(double v, double a, double b) { return (v - a) / (b - a) * 100.0; }

// The condition names the failure, not the requirement, and its source text goes into the report.
// The function name is fixed, so the macro belongs in interpolate alone.
#define KZ_CHECKED(cond) do_K_CHECK(!!(cond), #cond, __FILE__, __LINE__, "interpolate")

// The law-0 value of property menu at density x g/cm3 for the stored table, in MPa or as a plain number.
double law_value(int menu, double x, int n, const double* rows, int type) {
    // 1 g/cm3 is 1e-6 kg/mm3, the density unit handed to the calcprop functions.
    const double d = x * 1e-6;
    switch (menu) {
        // Young, stress and yield values are multiplied by kKgf, which takes 1 kgf/mm2 to 9.80665
        // MPa; Poisson and relax are plain numbers and stay unscaled.
        case 0: return KZcalcprop_young(&d, 0, n, rows, nullptr, nullptr, type) * kKgf;
        case 1: return KZcalcprop_poisson(&d, 0, n, rows, type);
        case 2: return KZcalcprop_stress(&d, &d, 0, n, rows, type) * kKgf;
        case 3: return KZcalcprop_yield(&d, 0, n, rows, 0, type) * kKgf;
        default: return KZcalcprop_relax(&d, 0, n, rows, type);
    }
}

int fail(const char* text) {
    report(text);
    return -1;
}

bool put_doubles(OMobj_id out, const char* name, const std::vector<double>& v) {
    int type = OM_TYPE_DOUBLE;
    void* p = nullptr;
    xp_long size = 0;
    OMobj_id a = OMfind_subobj(out, OMstr_to_name(name), OM_OBJ_RW);
    if (OMget_array_sz_n(a, &type, &p, &size, OM_GET_ARRAY_RW) != 1 || !p) return false;
    // The array must already be large enough; nothing is resized here. Elements past the end of v
    // keep their values.
    const bool ok = type == OM_TYPE_DOUBLE && size >= static_cast<xp_long>(v.size());
    if (ok) std::copy(v.begin(), v.end(), static_cast<double*>(p));
    ARRfree(p);
    return ok;
}

// The stored table of property menu of material number, released when it goes.
struct Table {
    // The zero defaults matter: for a menu without a getter the table stays empty and the caller
    // leaves with an empty plot.
    int did = 0, n = 0, type = 0;
    double* rows = nullptr;
    ~Table() {
        if (rows) ARRfree(rows);
    }
};

}  // namespace

int interpolate(int funclen, const double* func, double pos, double* x, double* y, int* left) {
    // The checks run from left to right and stop at the first failure, so the pointers are tested
    // before they are used.
    if (KZ_CHECKED(funclen < 0) || KZ_CHECKED(pos < 0) || KZ_CHECKED(pos > 100) || KZ_CHECKED(NULL == func) ||
        KZ_CHECKED(NULL == x) || KZ_CHECKED(NULL == y) || KZ_CHECKED(NULL == left))
        return -1;
    *x = funclen > 0 ? at_percent(func[0], func[2 * (funclen - 1)], pos) : 0.0;
    *left = -1;
    // Both ends are inclusive, so 100 percent falls in the last segment and a stored point belongs
    // to the segment on its left. With densities 1, 2, 4 and pos 50, x is 2.5 and the segment is
    // 1.
    for (int i = 0; i + 1 < funclen; ++i)
        if (func[2 * i] <= *x && *x <= func[2 * (i + 1)]) {
            *left = i;
            break;
        }
    // Fewer than two points form no segment, so such a curve ends here.
    if (KZ_CHECKED(*left < 0)) return -1;
    const double* a = func + 2 * *left;
    // In that example t is 25, and y lies a quarter of the way from the second value to the third.
    const double t = percent_of(*x, a[0], a[2]);
    *y = at_percent(a[1], a[3], t);
    return 1;
}

}  // namespace kz::edit_prop

using namespace kz::edit_prop;

int KZfunc_edit_prop_out(OMobj_id prop, OMobj_id list, int visible, int menu, int number, int lo, int hi, double thres,
                         OMobj_id out) {
    const std::string prefix = KZlang_text("++ ", "■■ "), suffix = KZlang_text(" ++", " ■■");
    const KZmodule_params o = params(out);
    // Title and point count are reset before anything can end the step, so an old curve does not
    // stay on display.
    if (!o.set("title", prefix + KZlang_text("Unset", "未設定") + suffix) ||
        !o.set("xlab", KZlang_text("X(Density)", "X(密度値)")) || !o.set("ylab", "") || !o.set("npnt", 0))
        return -1;
    if (visible == 0) return 1;
    Table t;
    using Getter = int (*)(OMobj_id, int, int*, int*, double**, int*);
    // In property code order, the same as the setters that stored the tables.
    static const Getter getters[5] = {KZvacs_getp_prop_bones_harray_young, KZvacs_getp_prop_bones_harray_poisson,
                                      KZvacs_getp_prop_bones_harray_stress, KZvacs_getp_prop_bones_harray_yield,
                                      KZvacs_getp_prop_bones_harray_relax};
    static const char* const names[5] = {"KZvacs_getp_prop_bones_harray_young", "KZvacs_getp_prop_bones_harray_poisson",
                                         "KZvacs_getp_prop_bones_harray_stress", "KZvacs_getp_prop_bones_harray_yield",
                                         "KZvacs_getp_prop_bones_harray_relax"};
    if (menu >= 0 && menu <= 4 && getters[menu](prop, number, &t.did, &t.n, &t.rows, &t.type) != 1)
        return fail(names[menu]);
    // Too few rows, or no table at all, is no failure: the plot stays empty under the unset title.
    if (t.n < (t.type == 2 ? 1 : 2)) return 1;
    // the entry the table came from; an index outside the list names no entry
    int nlist = 0;
    if (OMget_name_int_val(list, OMstr_to_name("nlist"), &nlist) != OM_STAT_SUCCESS) return fail("get paramter(nlist)");
    std::string name = KZlang_text("Unknown Eq.", "未確認換算式");
    if (t.did >= 0 && t.did < nlist) {
        char* s = nullptr;
        if (OMget_str_array_val(OMfind_subobj(list, OMstr_to_name("listname"), OM_OBJ_RD), t.did, &s, 0) !=
            OM_STAT_SUCCESS) {
            std::free(s);
            return params(list).fail_get("listname", -1);
        }
        name = s ? s : "";
        std::free(s);
    }
    if (!o.set("title", prefix + name + suffix)) return -1;
    // the full curve: 50 samples of a law table, or the stored points
    std::vector<double> curve;
    if (t.type == 2) {
        for (int i = 0; i < kSamples; ++i) {
            // The step is 5.0 / 50 = 0.1, so the samples run from 0.1 to 5.0 g/cm3; density 0 is
            // left out.
            const double x = (5.0 / kSamples) * (i + 1);
            curve.push_back(x);
            curve.push_back(law_value(menu, x, t.n, t.rows, t.type));
        }
    } else {
        // The rows are already (density, value) pairs, 2 * n doubles in all, and are taken without
        // a change of unit.
        curve.assign(t.rows, t.rows + 2 * t.n);
    }
    // At least 2 from here on: 50 samples, or the two rows demanded above. The first and last pair
    // therefore exist.
    const int np = static_cast<int>(curve.size() / 2);
    // the module has always reported this write as "get parameter"
    if (!put_doubles(out, "org_range", {curve[0], curve[2 * (np - 1)]})) return fail("get parameter(org_range)");
    double xs = 0, ys = 0, xe = 0, ye = 0;
    int ss = 0, se = 0;
    if (do_K_CHECK(interpolate(np, curve.data(), lo, &xs, &ys, &ss) != K_SUCCESS,
                   "interpolate(nsample, psample, pmin, &sdx, &sdy, &ss) != K_SUCCESS", __FILE__, __LINE__,
                   "KZfunc_edit_prop_out") ||
        do_K_CHECK(interpolate(np, curve.data(), hi, &xe, &ye, &se) != K_SUCCESS,
                   "interpolate(nsample, psample, pmax, &edx, &edy, &es) != K_SUCCESS", __FILE__, __LINE__,
                   "KZfunc_edit_prop_out"))
        return -1;
    std::vector<double> xv = {xs}, yv = {ys};
    // Adds the stored points between the two cuts. For densities 1, 2, 4, 5 with limits 10 and 90
    // the cuts lie at 1.4 and 4.6 in segments 0 and 2, so points 1 and 2 go in and npnt becomes 4.
    // Cuts in the same segment add none.
    for (int i = ss + 1; i <= se; ++i) xv.push_back(curve[2 * i]), yv.push_back(curve[2 * i + 1]);
    xv.push_back(xe), yv.push_back(ye);
    // npnt is written before xval and yval, whose sizes are checked against the same number of
    // points.
    if (!o.set("npnt", static_cast<int>(xv.size()))) return -1;
    if (!put_doubles(out, "xval", xv)) return o.fail_set("xval", -1);
    if (!put_doubles(out, "yval", yv)) return o.fail_set("yval", -1);
    // the value range over the displayed points below the threshold
    bool any = false;
    double vmin = 0, vmax = 0;
    for (double y : yv) {
        // Values at or above the threshold stay in the curve but do not stretch the value range.
        if (y >= thres) continue;
        vmin = any ? std::min(vmin, y) : y;
        vmax = any ? std::max(vmax, y) : y;
        any = true;
    }
    // Stored as first x, lowest y, last x, highest y. When no value lies below the threshold both
    // y limits are 0.
    if (!put_doubles(out, "range", {xv.front(), vmin, xv.back(), vmax})) return o.fail_set("range", -1);
    return 1;
}
