// phan_control, pages 2 and 3: the calibration line density = a * mean CT value + b fitted by least squares
// through the points in use, points excluded and taken in again, the line accepted; a and b in the display
// unit and the four list texts of the panel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "calc/KZcalc_stat.h"
#include "calc/KZcalc_unit.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/phn_ctl/phn_ctl.h"
#include "vacs/KZvacs.h"

using kz::ctstat::sub;
using namespace kz::phan;

namespace {

constexpr const char* kModule = "phan_control";
constexpr int kMgCm3 = 7;
// Six colours, looked up by rod index modulo 6 in setlabel, so a count above the table's size
// still reads inside it.
const char* const kRodColour[6] = {"red", "grn", "blu", "yel", "pur", "sky"};

// The flags, the list's counts, with the reports of the failed reads.
struct State {
    int type = 0;
    int flags[3] = {0, 0, 0};
    // Both counts stay 0 when one of the first two flags is clear, because read_state then stops
    // before reading them.
    int nslice = 0;
    int nrod = 0;
    bool ready() const { return flags[0] && flags[1] && nslice > 0 && nrod > 0; }
};

// A list that is not complete is no error: the result is true with counts of 0, and ready() tells
// the caller there is nothing to do. The comma expression is needed because fail returns -1, which
// would convert to true.
bool read_state(OMobj_id group, State& s) {
    if (KZvacs_get_phaninf_setting(group, &s.type, s.flags) != 1) return fail("KZvacs_get_phaninf_setting"), false;
    if (!s.flags[0] || !s.flags[1]) return true;
    if (KZvacs_get_phaninf_nslice(group, &s.nslice) != 1) return fail("KZvacs_get_phaninf_nslice"), false;
    if (KZvacs_get_phaninf_nrod(group, &s.nrod) != 1) return fail("KZvacs_get_phaninf_nrod"), false;
    return true;
}

// Refit, then the flags with the acceptance cleared.
int refit(OMobj_id group, const State& s) {
    if (KZfunc_phan_control_setgraph(group) != 1) return fail("KZfunc_phan_control_setgraph");
    // Acceptance belongs to the line just replaced, so the third flag falls with each refit until
    // m34set raises it again. setgraph reads the flags without writing them, so the copy in s
    // still holds.
    const int flags[3] = {s.flags[0], s.flags[1], 0};
    if (KZvacs_set_phaninf_setting(group, s.type, flags) != 1) return fail("KZvacs_set_phaninf_setting");
    return 1;
}

// Shared by m32set (exclude) and m33set (take in). A selection outside the list counts as nothing
// to do. The refit runs even when the point already had that value, so acceptance is cleared then
// too.
int set_use(int select, OMobj_id group, int used) {
    State s;
    if (!read_state(group, s)) return -1;
    if (!s.ready() || select < 0 || select >= s.nslice * s.nrod) return 1;
    Point p;
    if (!get_point(group, select, p)) return -1;
    p.gused = used;
    if (!put_point(group, select, p)) return -1;
    return refit(group, s);
}

// An axis over values: half the span added at both ends, or 10 when the values do not spread.
void axis(const std::vector<double>& v, double* out) {
    // The values must not be empty, since both iterators are dereferenced. setgraph returns
    // earlier when there are no points.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double m = (*hi - *lo) * 0.5;
    // Equal values would give an axis of no width. Values from 100 to 300 give 0 to 400, while
    // values that are all 40 give 30 to 50.
    if (*hi - *lo < 1e-20) {
        out[0] = *lo - 10;
        out[1] = *hi + 10;
    } else {
        out[0] = *lo - m;
        out[1] = *hi + m;
    }
}

// A density in mg/cm3 shown in the display unit; an unknown unit shows 0.
double shown(double v, int units) { return units < 0 || units > 8 ? 0.0 : KZcalc_unit_density(kMgCm3, &v, units); }


}  // namespace

// Takes every excluded point back in. Points already in use are not rewritten.
int KZfunc_phan_control_m31set(OMobj_id group) {
    State s;
    if (!read_state(group, s)) return -1;
    if (!s.ready()) return 1;
    bool changed = false;
    for (int i = 0; i < s.nslice * s.nrod; ++i) {
        Point p;
        if (!get_point(group, i, p)) return -1;
        if (p.gused != 0) continue;
        p.gused = 1;
        if (!put_point(group, i, p)) return -1;
        changed = true;
    }
    // Without a change there is no refit, so an accepted line stays accepted.
    return changed ? refit(group, s) : 1;
}

int KZfunc_phan_control_m32set(int select, OMobj_id group) { return set_use(select, group, 0); }
int KZfunc_phan_control_m33set(int select, OMobj_id group) { return set_use(select, group, 1); }

int KZfunc_phan_control_m34set(OMobj_id group) {
    int type = 0, flags[3];
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting");
    // A line can be accepted only when the slice list and the rods are both complete. Otherwise
    // the call ends as a success without touching the flags.
    if (!flags[0] || !flags[1]) return 1;
    flags[2] = 1;
    if (KZvacs_set_phaninf_setting(group, type, flags) != 1) return fail("KZvacs_set_phaninf_setting");
    return 1;
}

int KZfunc_phan_control_m35set(int select, OMobj_id group, int* out_slice) {
    *out_slice = -1;
    State s;
    if (!read_state(group, s)) return -1;
    if (!s.ready() || select < 0 || select >= s.nslice * s.nrod) return 1;
    // The points lie entry by entry, so dividing by the rod count gives the entry: point 7 with 3
    // rods is in entry 2, the third in the list.
    std::vector<int> list(static_cast<size_t>(s.nslice));
    if (!slice_list(group, s.nslice, list.data())) return -1;
    *out_slice = list[select / s.nrod];
    return 1;
}

// Puts the graph back to a neutral state first, then fits if the list is complete. The early
// returns therefore leave the line y = x on axes from 0 to 100, not the previous fit.
int KZfunc_phan_control_setgraph(OMobj_id group) {
    double xsize[2], ysize[2], a = 0, b = 0;
    int range[2], zd = 0;
    // The setter takes the graph's values together, so the range is read here to be written back
    // unchanged.
    if (KZvacs_get_phaninf_graph(group, xsize, ysize, &a, &b, range, &zd) != 1)
        return fail("KZvacs_get_phaninf_graph");
    const double reset_axis[2] = {0, 100}, one = 1.0, zero = 0.0;
    if (KZvacs_set_phaninf_graph(group, reset_axis, reset_axis, &one, &zero, range, 0) != 1)
        return fail("KZvacs_set_phaninf_graph");
    int type = 0, flags[3], nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting");
    if (!flags[0] || !flags[1]) return 1;
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    if (nslice < 1 || nrod < 1) return 1;
    const size_t n = static_cast<size_t>(nslice) * static_cast<size_t>(nrod);
    std::vector<double> x, y, ux, uy;
    try {
        x.reserve(n), y.reserve(n), ux.reserve(n), uy.reserve(n);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure.");
    }
    // The array has to be released on each way out of the point loop as well, which is why the
    // failed get_point frees it before returning.
    double* rods = nullptr;
    if (KZvacs_getp_phaninf_rodarr(group, &rods) != 1 || !rods) {
        KZvacs_free_array(rods);
        return fail("KZvacs_getp_phaninf_rodarr");
    }
    for (int e = 0; e < nslice; ++e)
        for (int r = 0; r < nrod; ++r) {
            Point p;
            if (!get_point(group, e * nrod + r, p)) {
                KZvacs_free_array(rods);
                return -1;
            }
            // x and y take all points and serve the axes; ux and uy take those in use and serve
            // the fit. An excluded point thus stays visible on the graph without pulling the line.
            x.push_back(p.average);
            y.push_back(rods[r]);
            if (p.gused) {
                ux.push_back(p.average);
                uy.push_back(rods[r]);
            }
        }
    KZvacs_free_array(rods);
    a = 1.0;
    b = 0.0;
    // With no point in use the fit is skipped and a = 1, b = 0 stands.
    if (!ux.empty() && KZcalc_least_square(static_cast<int32_t>(ux.size()), ux.data(), uy.data(), &a, &b) != 1)
        return fail("KZcalc_least_square");
    axis(x, xsize);
    axis(y, ysize);
    // The CT value at which the line gives density 0, from 0 = a * z + b. With a = 0.8 and b =
    // -20.5 this is 25.625. An almost flat line has no usable crossing and takes the lower limit.
    double z = std::fabs(a) < 1e-20 ? -40000.0 : -b / a;
    // The limits also keep the value inside the range of int for the cast that follows.
    z = std::clamp(z, -40000.0, 70000.0);
    // Rounding goes to the side where the density is not above 0. For a = 0.8, b = -20.5 floor
    // gives 25 and a density of -0.5; for a = -0.8, b = 20.5 ceil gives 26 and -0.3.
    zd = static_cast<int>(a >= 0 ? std::floor(z) : std::ceil(z));
    double ox[2], oy[2], oa, ob;
    int orange[2], ozd;
    if (KZvacs_get_phaninf_graph(group, ox, oy, &oa, &ob, orange, &ozd) != 1) return fail("KZvacs_get_phaninf_graph");
    if (KZvacs_set_phaninf_graph(group, xsize, ysize, &a, &b, orange, zd) != 1)
        return fail("KZvacs_set_phaninf_graph");
    return 1;
}

// Slope and intercept are both converted as densities, the slope being density per CT step. The
// results go to the panel's parameters; the group keeps its values in mg/cm3.
int KZfunc_phan_control_setcalc(int units, OMobj_id group, OMobj_id info) {
    double xsize[2], ysize[2], a = 0, b = 0;
    int range[2], zd = 0;
    if (KZvacs_get_phaninf_graph(group, xsize, ysize, &a, &b, range, &zd) != 1)
        return fail("KZvacs_get_phaninf_graph");
    const KZmodule_params in(info, kModule);
    return in.set("unit_value_a", shown(a, units)) && in.set("unit_value_b", shown(b, units)) ? 1 : -1;
}

int KZfunc_phan_control_setlabel(int units, OMobj_id group, OMobj_id info) {
    int nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    // Held at 0 or above because the count becomes a vector size and a list size below.
    nslice = std::max(nslice, 0);
    std::vector<int> list(static_cast<size_t>(nslice));
    if (!slice_list(group, nslice, list.data())) return -1;
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    nrod = std::max(nrod, 0);
    std::vector<double> dens(static_cast<size_t>(nrod));
    if (nrod > 0) {
        double* r = nullptr;
        if (KZvacs_getp_phaninf_rodarr(group, &r) != 1 || !r) {
            KZvacs_free_array(r);
            return fail("KZvacs_getp_phaninf_rodarr");
        }
        // Copied out so that the group's array is released before the many returns of the text
        // loops.
        std::copy(r, r + nrod, dens.begin());
        KZvacs_free_array(r);
    }
    const char* names[4] = {"p1_label", "p2_label1", "p2_label2", "p3_label"};
    // Lists 0 and 2 have a row per slice entry, lists 1 and 3 a row per point. Two entries with 3
    // rods give 2, 6, 2 and 6 rows.
    const int sizes[4] = {nslice, nslice * nrod, nslice, nslice * nrod};
    OMobj_id lists[4];
    for (int k = 0; k < 4; ++k) {
        lists[k] = sub(info, names[k]);
        // The sizes are set before any text is written, since put addresses rows by index up to
        // these sizes.
        if (OMis_null_obj(lists[k]) || OMset_array_size(lists[k], sizes[k]) != OM_STAT_SUCCESS)
            return KZmodule_error_set(kModule, names[k]), -1;
    }
    auto put = [&](int k, int i, const std::string& text) {
        if (OMset_str_array_val(lists[k], i, text.c_str()) == OM_STAT_SUCCESS) return true;
        KZmodule_error_set(kModule, names[k]);
        return false;
    };
    for (int e = 0; e < nslice; ++e) {
        // Slices are stored from 0 and shown from 1: slice 41 in the first entry reads
        // "No.01-CT(0042)". A negative index means that no slice is set and shows as ####.
        const std::string row = list[e] < 0 ? KZmodule_format("No.%02d-CT(####)", e + 1)
                                            : KZmodule_format("No.%02d-CT(%04d)", e + 1, list[e] + 1);
        if (!put(0, e, row)) return -1;
        bool all = true;
        for (int r = 0; r < nrod; ++r) {
            const int i = e * nrod + r;
            Point p;
            if (KZvacs_get_phaninf_case(group, i, &p.setrod, p.coord, &p.pixel, &p.average, &p.gused) != 1)
                return fail("KZvacs_get_phaninf_case");
            // One rod not set is enough to mark the entry's row in p2_label2 with ** in place of
            // OK.
            if (!p.setrod) all = false;
            // Rows after the first rod replace "No." with three blanks of the same width, so the
            // columns stay aligned and the entry stands out.
            const std::string head = KZmodule_format(r == 0 ? "No.%02d-" : "   %02d-", e + 1);
            const char* colour = kRodColour[r % 6];
            const std::string rod = KZmodule_format(p.setrod ? "ROD.%01d(%s) OK " : "ROD.%01d(%s) ## ", r + 1, colour);
            const std::string val = KZmodule_format("val(%8.3g) aveCT(%7.1f)", shown(dens[r], units), p.average);
            if (!put(1, i, head + rod + val)) return -1;
            // The inner text becomes the %s of the outer format. Entry 1 with its second rod
            // excluded reads "   01-ROD.2 X".
            const std::string use = KZmodule_format(p.gused ? "%s-ROD.%01d O" : "%s-ROD.%01d X",
                                           KZmodule_format(r == 0 ? "No.%02d" : "   %02d", e + 1).c_str(), r + 1);
            if (!put(3, i, use)) return -1;
        }
        if (!put(2, e, KZmodule_format(all ? "No.%02d-OK" : "No.%02d-** ", e + 1))) return -1;
    }
    return 1;
}
