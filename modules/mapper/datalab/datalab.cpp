// Module datalabel: title, extent, loads at the current time, step and time, composed into one text.
#include "datalab.h"

#include <cmath>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "mapper/common/extent.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

// Gathers extent, load values and time of a view and formats them into one string for the module's
// output. The update entry reads the switches and units, asks for the extent and the current step,
// has the load text made if loads are active, and joins the visible parts in a fixed order. The
// load text comes from reading the load cases and their time tables, locating the current time
// among the interval boundaries once, and then evaluating each case at that interval. Unit
// conversion is applied after the interpolation.
constexpr const char* kModule = "datalabel";
constexpr int kCases = 20;
constexpr int kMaxTimes = 11;

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// kind picks the quantity; this file uses 1 for pressure, 2 for load, 3 for moment and 4 for time.
std::string unit_label(int kind, int code) {
    char buf[32] = {0};
    KZcalc_unit_label(kind, code, buf);
    return buf;
}

// One load case merged from two sources: the force group gives the base values and up to ten
// sub-loads (subflag, three floats each in subunit, sixteen in submat), the times group gives the
// load number and magnifications at each boundary. ntimes tells how many boundaries the tables
// really cover.
struct Case {
    int type = 0, flags[3] = {0, 0, 0}, nnodes = 0, subnum = 0;
    double units[3] = {0, 0, 0}, matrix[16] = {}, rotate[3] = {0, 0, 0}, displace = 0, sums[3] = {0, 0, 0};
    int subflag[10] = {}, count = 0, list[11] = {};
    double subunit[30] = {}, submat[160] = {};
    int ntimes = 0, loadno[kMaxTimes] = {};
    double table[kMaxTimes] = {}, base[kMaxTimes] = {}, rot[kMaxTimes] = {}, disp[kMaxTimes] = {},
           pres[kMaxTimes] = {};
};

// Where the step's time lies among the interval boundaries.
struct Interval {
    bool interpolate = false;  // false: the base values
    int k = 0;
    // A fraction of 1 selects the upper boundary of interval k, so an Interval with just
    // interpolate set yields the value at boundary 1.
    double t = 1;
};

// The value of base value s with magnification table m at the interval.
double at_time(const Interval& iv, const Case& c, double s, const double* m) {
    // A table shorter than the boundary in use has no magnification there: the base value.
    if (!iv.interpolate || c.ntimes < iv.k + 2) return s;
    // The base value is scaled at both boundaries and blended: s = 10 with magnifications 1 and 3
    // at t = 0.5 gives 10 + (30 - 10) * 0.5 = 20.
    const double A = s * m[iv.k], B = s * m[iv.k + 1];
    return (B - A) * iv.t + A;
}

// The length of the load vector interpolated between the directions of the two load numbers, when the case
// switches load within the interval; otherwise the scalar value.
double load_vector(const Interval& iv, const Case& c, double s, const double* m, double scalar) {
    if (!iv.interpolate || c.ntimes < iv.k + 2) return scalar;
    const int na = c.loadno[iv.k], nb = c.loadno[iv.k + 1];
    if (na == nb) return scalar;
    const double* dir[2];
    const int n[2] = {na, nb};
    for (int e = 0; e < 2; ++e) {
        // Load number 0 means the case's own direction, 1 to 10 a sub-load stored at number minus
        // one.
        if (n[e] == 0) {
            dir[e] = c.units;
        } else if (n[e] >= 1 && n[e] <= 10 && c.subflag[n[e] - 1] != 0) {
            dir[e] = c.subunit + 3 * (n[e] - 1);
        } else {
            return scalar;  // a sub-load that is off, or a number that names none
        }
    }
    const double A = s * m[iv.k], B = s * m[iv.k + 1];
    double len2 = 0;
    for (int j = 0; j < 3; ++j) {
        // The vectors are blended before the length is taken. From (10, 0, 0) to (0, 10, 0) at t =
        // 0.5 the blend is (5, 5, 0) with length 7.07, whereas blending the lengths would have
        // given 10.
        const double va = dir[0][j] * A, vb = dir[1][j] * B, v = (vb - va) * iv.t + va;
        len2 += v * v;
    }
    return len2 < 1e-20 ? 0 : std::sqrt(len2);
}

}  // namespace

int KZfunc_datalabel_extent(OMobj_id field, float* min, float* max) {
    // The unit cube is set first and stays when the extent call reports neither an extent (1) nor
    // a failure (negative).
    for (int j = 0; j < 3; ++j) {
        min[j] = 0;
        max[j] = 1;
    }
    float lo[3], hi[3];
    const char* failure = nullptr;
    const int r = kz::mapper::field_extent(field, lo, hi, &failure);
    if (r < 0) return fail(failure);
    if (r == 1)
        for (int j = 0; j < 3; ++j) {
            min[j] = lo[j];
            max[j] = hi[j];
        }
    return 1;
}

int KZfunc_datalabel_load(OMobj_id set_in, OMobj_id force_in, OMobj_id times_in, int act_solv, double now_time,
                          const int* units, std::string& text) {
    // Cleared before the first read, so a failed call leaves an empty text instead of the previous
    // one.
    text.clear();
    int solver_type = 0, solver2[3] = {0, 0, 0};
    if (kz::vacs::Io(set_in, false).i("solver_type", &solver_type).result() != 1)
        return fail("get parameter(solver_type)");
    if (kz::vacs::Io(set_in, false).a("solver2", solver2, 3).result() != 1) return fail("get parameter(solver2)");
    std::vector<Case> cases(kCases);
    for (int i = 0; i < kCases; ++i) {
        Case& c = cases[i];
        c = Case();
        if (KZvacs_get_force_param(force_in, i, &c.type, c.flags, &c.nnodes, &c.subnum, c.units, c.matrix, c.rotate,
                                   &c.displace, c.sums) != 1)
            return fail("KZvacs_get_force_param");
        if (KZvacs_get_force_subval(force_in, i, c.subflag, c.subunit, c.submat, &c.count, c.list) != 1)
            return fail("KZvacs_get_force_subval");
    }
    double start = 0, send = 0, dend = 0, times[kMaxTimes] = {};
    int kukan = 0, divide[kMaxTimes] = {};
    if (KZvacs_get_times_time(times_in, &start, &send, &dend) != 1) return fail("KZvacs_get_times_time");
    if (KZvacs_get_times_kukan(times_in, &kukan, times, divide) != 1) return fail("KZvacs_get_times_kukan");
    for (int i = 0; i < kCases; ++i) {
        Case& c = cases[i];
        if (KZvacs_get_times_magnify(times_in, i, &c.ntimes, c.loadno, c.table, c.base, c.rot, c.disp, c.pres) != 1)
            return fail("KZvacs_get_times_magnify");
    }
    Interval iv;
    if (act_solv) {
        // Plain runs compare the boundaries with the time as they are; scaled ones stretch them by
        // dend first. Any other solver type skips the search and takes boundary 1.
        const bool plain = solver_type == 0 || (solver_type == 1 && solver2[2] == 0);
        const bool scaled = solver_type == 1 && solver2[2] != 0;
        if (!plain && !scaled) {
            iv.interpolate = true;  // the value at boundary 1
        } else if (kukan >= 2) {
            // With fewer than two boundaries there is no interval: the base values stay.
            iv.interpolate = true;
            // Starting at the last interval with t = 1 means that a time outside all boundaries
            // gets the value at the last boundary.
            iv.k = kukan - 2;
            const double f = scaled ? dend : 1.0;
            for (int i = 0; i + 1 < kukan; ++i) {
                const double lo = times[i] * f, hi = times[i + 1] * f;
                // Both ends are inclusive. On a shared boundary the earlier interval wins with t =
                // 1, which equals the later one at t = 0. Boundaries 0, 0.5 and 1 with dend 10 and
                // time 7.5 give k = 1 and t = (7.5 - 5) / 5 = 0.5.
                if (lo <= now_time && now_time <= hi) {
                    iv.k = i;
                    // An interval of zero length would divide by zero; its upper boundary is taken
                    // instead.
                    iv.t = hi > lo ? (now_time - lo) / (hi - lo) : 1.0;
                    break;
                }
            }
        }
    }
    const std::string load_unit = unit_label(2, units[0]), mome_unit = unit_label(3, units[1]),
                      pres_unit = unit_label(1, units[3]);
    for (int i = 0; i < kCases; ++i) {
        const Case& c = cases[i];
        // A case without nodes is not defined and gets no line, but the numbering of the others
        // keeps its gaps because it comes from the index.
        if (c.nnodes < 1) continue;
        switch (c.type) {
            case 0: {
                double v = at_time(iv, c, c.sums[0], c.base);
                // The interpolated scalar is the fallback that comes back unchanged unless the
                // load number differs between the two boundaries.
                v = load_vector(iv, c, c.sums[0], c.base, v);
                v = KZcalc_unit_load(0, &v, units[0]);
                text += KZmodule_format("Load No.%02d : %.4g (%s)\n", i + 1, v, load_unit.c_str());
                break;
            }
            case 1: {
                double v = at_time(iv, c, c.sums[0], c.base);
                v = KZcalc_unit_load(0, &v, units[0]);
                double m[3];
                // The moments have their own magnification table, so they are interpolated
                // separately from the force above.
                for (int j = 0; j < 3; ++j) {
                    m[j] = at_time(iv, c, c.rotate[j], c.rot);
                    m[j] = KZcalc_unit_moment(0, &m[j], units[1]);
                }
                text += KZmodule_format("Load No.%02d : %.4g (%s)\n", i + 1, v, load_unit.c_str());
                text += KZmodule_format("             : xrot(%.4g) yrot(%.4g) zrot(%.4g) (%s)\n", m[0], m[1], m[2],
                                        mome_unit.c_str());
                break;
            }
            case 2: {
                double v = at_time(iv, c, c.displace, c.disp);
                v = load_vector(iv, c, c.displace, c.disp, v);
                // The displacement is printed without conversion, so its unit is fixed in the
                // text.
                text += KZmodule_format("Load No.%02d : %.4g (mm)\n", i + 1, v);
                break;
            }
            case 3: {
                // Pressure shares the base value slot with the force but is scaled by the pressure
                // table.
                double v = at_time(iv, c, c.sums[0], c.pres);
                v = KZcalc_unit_pressure(0, &v, units[3]);
                text += KZmodule_format("Load No.%02d : %.4g (%s)\n", i + 1, v, pres_unit.c_str());
                break;
            }
            default:
                break;
        }
    }
    return 1;
}

int KZdatalabel_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kModule);
    OMobj_id fld_in = p.sub("fld_in"), set_in = p.sub("set_in"), force_in = p.sub("force_in"),
             times_in = p.sub("times_in"), step_in = p.sub("step_in");
    int act_load = 0, act_solv = 0, vis_label = 0, vis_extent = 0, vis_load = 0, vis_step = 0, vis_time = 0;
    int units[4] = {0, 0, 0, 0};
    std::string title;
    if (!p.get("act_load", act_load) || !p.get("act_solv", act_solv) || !p.get("label", title) ||
        !p.get("vis_label", vis_label) || !p.get("vis_extent", vis_extent) || !p.get("vis_load", vis_load) ||
        !p.get("vis_step", vis_step) || !p.get("vis_time", vis_time) || !p.get("unit_load", units[0]) ||
        !p.get("unit_mome", units[1]) || !p.get("unit_time", units[2]) || !p.get("unit_pres", units[3]))
        return 0;
    if (title.size() > 31) title.resize(31);  // a size limit of 32 with its terminator
    float lo[3], hi[3];
    if (KZfunc_datalabel_extent(fld_in, lo, hi) != 1) return p.fail("KZfunc_datalabel_extent");
    int now_step = 0;
    double now_time = 0;
    if (KZvacs_get_step_item(step_in, &now_step, &now_time) != 1) return p.fail("KZvacs_get_step_item");
    std::string load;
    // With loads inactive the force and times groups are not read at all, so their state cannot
    // fail the label.
    if (act_load && KZfunc_datalabel_load(set_in, force_in, times_in, act_solv, now_time, units, load) != 1)
        return p.fail("KZfunc_datalabel_load");
    std::string text;
    if (vis_label) text += "\n" + title;
    if (vis_extent)
        text += KZmodule_format("\nx : %.3f - %.3f\ny : %.3f - %.3f\nz : %.3f - %.3f", lo[0], hi[0], lo[1], hi[1],
                                lo[2], hi[2]);
    // An extra line break sets the title and extent apart from step and time. The load text needs
    // none, since its lines already end with a break and the next part starts with one.
    if ((vis_label || vis_extent) && act_solv && (vis_step || vis_time)) text += "\n";
    if (vis_load && act_load) text += "\n" + load;
    if (act_solv && vis_step) text += KZmodule_format("\nStep : %d", now_step);
    if (act_solv && vis_time) {
        const double t = KZcalc_unit_time(0, &now_time, units[2]);
        text += KZmodule_format("\nTime : %.5f (%s)", t, unit_label(4, units[2]).c_str());
    }
    if (!p.set("out", text)) return 0;
    return 1;
}
