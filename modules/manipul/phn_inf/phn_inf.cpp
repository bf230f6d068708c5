// phan_info: the phantom calibration in use as a small graph, a slice list and the line's values.
#include "manipul/phn_inf/phn_inf.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "vacs/KZvacs.h"

using namespace kz::ctstat;

namespace {

// Draws the conversion curve from CT value to density and then writes the same figures into "info"
// as numbers and text rows. KZphan_info_update checks the view and hands over to
// KZfunc_phan_info_calc, which reads the group, builds two or three corner points, has
// KZfunc_phan_info_draw draw them and fills "info" last. A failed read or draw thus leaves "info"
// as it was. Methods below the update return -1 on failure, which the update turns into 0.
constexpr const char* kModule = "phan_info";
constexpr float kRed[3] = {1.0f, 0.0f, 0.0f};

int fail(const std::string& text) {
    KZmodule_error(kModule, text.c_str());
    return -1;
}

// v is a copy, so the conversion through its address leaves the caller's density unchanged for
// further use.
double in_units(double v, int units) { return KZcalc_unit_density(7, &v, units); }

}  // namespace

// points holds n pairs of x and y in pixels and is not touched when n is 0.
int KZfunc_phan_info_draw(const View& v, int n, const int* points) {
    begin_draw(v);
    draw_axes(v);
    if (n > 0) draw_polyline(v, kRed, 2, points, n);
    return 1;
}

int KZfunc_phan_info_calc(OMobj_id group, const View& v, int used_phan, int units, OMobj_id info) {
    const int Wp = v.w - 20, Hp = v.h - 20;
    if (Wp < 10 || Hp < 10) return fail("width, height value too small.");
    int type = 0, flags[3], nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting");
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    double gx[2], gy[2], a = 0, b = 0;
    int range[2], zd = 0;
    if (KZvacs_get_phaninf_graph(group, gx, gy, &a, &b, range, &zd) != 1) return fail("KZvacs_get_phaninf_graph");
    // The list is copied so that the array can be freed at once, before the many early returns
    // further down.
    std::vector<int> slices(static_cast<size_t>(std::max(nslice, 0)));
    if (nslice > 0) {
        int* s = nullptr;
        if (KZvacs_getp_phaninf_slicearr(group, &s) != 1 || !s) {
            KZvacs_free_array(s);
            return fail("KZvacs_getp_phaninf_slicearr");
        }
        std::copy(s, s + nslice, slices.begin());
        KZvacs_free_array(s);
    }

    // The fitted line is shown only with flags[2] set, which setflag in phan_control clears after
    // each change of the list.
    const bool line = used_phan && flags[2] && nslice >= 1 && nrod >= 1;
    std::vector<double> ct, dens;
    if (line) {
        ct = range[0] < zd && zd < range[1] ? std::vector<double>{double(range[0]), double(zd), double(range[1])}
                                            : std::vector<double>{double(range[0]), double(range[1])};
        // Density is cut off at 0, so the line bends at zd, and a range that spans zd needs the
        // third corner to show it.
        for (double c : ct) dens.push_back(std::max(0.0, a * c + b));
    } else {
        // Fixed corners of the built-in curve. They agree with the formula in phan_hist: (3000 +
        // 1.4246) / 1.058 = 2836.885.
        ct = {-1000.0, -1.0, 3000.0};
        dens = {0.0, 0.0, 2836.885};
    }
    const auto [cmin, cmax] = std::minmax_element(ct.begin(), ct.end());
    double dmin = *std::min_element(dens.begin(), dens.end()), dmax = *std::max_element(dens.begin(), dens.end());
    // Equal densities would give a division by zero below; one unit of room on each side puts the
    // flat line at mid-height.
    if (dmax - dmin < 1e-20) {
        dmin -= 1;
        dmax += 1;
    }
    // a CT range without width has no horizontal scale: the axes alone are drawn
    const int n = *cmax > *cmin ? static_cast<int>(ct.size()) : 0;
    std::vector<int> pts(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        pts[2 * k] = trunc_int((ct[k] - *cmin) * Wp / (*cmax - *cmin)) + 10;
        // Rows count downwards, so the largest density comes out at row 10 and the smallest at Hp
        // + 10.
        pts[2 * k + 1] = trunc_int(Hp - (dens[k] - dmin) * Hp / (dmax - dmin)) + 10;
    }
    if (KZfunc_phan_info_draw(v, n, pts.data()) != 1) return fail("KZfunc_phan_info_draw");

    const KZmodule_params o(info, kModule);
    // One row more than there are slices, because row 0 is the heading.
    if (!o.set("nslice", nslice + 1)) return -1;
    OMobj_id list = sub(info, "slicestr");
    auto put = [&](int i, const std::string& text) { return OMset_str_array_val(list, i, text.c_str()) == OM_STAT_SUCCESS; };
    if (!put(0, "##### Phantom setting slice #####")) return o.fail_set("slicestr", -1);
    // Slices are stored from 0 and shown from 1: a first entry holding 4 reads "No.01 ---
    // CT(0005)", and an entry still at -1 reads CT(0000).
    for (int s = 0; s < nslice; ++s)
        if (!put(s + 1, KZmodule_format("No.%02d --- CT(%04d)", s + 1, slices[s] + 1)))
            return o.fail_set("slicestr", -1);
    // Also true for the built-in curve, whose middle corner gives a zero_dens of -1.
    const bool three = ct.size() == 3;
    if (!o.set("ct_type", line ? 1 : 0) || !o.set("value_a", in_units(a, units)) ||
        !o.set("value_b", in_units(b, units)) || !o.set("min_ctval", trunc_int(ct.front())) ||
        !o.set("min_dens", in_units(dens.front(), units)) || !o.set("max_ctval", trunc_int(ct.back())) ||
        !o.set("max_dens", in_units(dens.back(), units)) || !o.set("used_zero", three ? 1 : 0))
        return -1;
    // With two corners zero_dens keeps its earlier value, so a reader has to look at used_zero
    // first.
    if (three && !o.set("zero_dens", trunc_int(ct[1]))) return -1;
    return 1;
}

int KZphan_info_update(OMobj_id obj, unsigned, int) {
    OMobj_id group = sub(obj, "in");
    View v;
    if (!view_of(obj, "view_in", v)) return 1;
    if (v.w < 2 || v.h < 2) return KZmodule_error(kModule, "view1 size is too small"), 0;
    const KZmodule_params p(obj, kModule);
    int used_phan = 0, units = 7;
    if (!p.get("used_phan", used_phan) || !p.get("units", units)) return 0;
    const KZmodule_own_writes own(obj);
    if (KZfunc_phan_info_calc(group, v, used_phan, units, sub(obj, "info")) != 1)
        return KZmodule_error(kModule, "KZfunc_phan_info_calc"), 0;
    return 1;
}
