// phan_hist: the calibration plot and the conversion curve of the phantom calibration.
#include "manipul/phn_hst/phn_hst.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/KZcalc_unit.h"
#include "misc/KZmisc.h"
#include "vacs/KZvacs.h"

using namespace kz::ctstat;

namespace {

// Turns the calibration into pixel geometry and draws it. KZphan_hist_update chooses one of two
// paths: KZfunc_phan_hist_calc rebuilds the geometry in "stock" from the group, while
// KZfunc_phan_hist_mouse only picks a point from the geometry already there. Both finish in
// KZfunc_phan_hist_draw, which takes points, line and curve from "stock" alone. The mouse path
// therefore depends on an earlier calc run, both for "stock" and for the ranges kept in xsize,
// ysize, used_zero and zero_dens.
constexpr const char* kModule = "phan_hist";
constexpr float kGrey[3] = {0.5f, 0.5f, 0.5f};
constexpr float kRed[3] = {1.0f, 0.0f, 0.0f};
constexpr float kPalette[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};

int fail(const std::string& text) {
    KZmodule_error(kModule, text.c_str());
    return -1;
}

// One element of n points drawn with a GD2d call between a push and a pop.
using Draw2d = int (*)(GDstate*, int, const short*, const float*, const void*, int);
// xy holds x and y in turn and is narrowed to the 16-bit coordinates the draw call takes. The push
// and pop keep the colour, width and style set here from reaching later drawing.
void element(const View& v, Draw2d call, const float* rgb, int width, std::vector<int> xy) {
    std::vector<short> pts(xy.size());
    for (size_t i = 0; i < xy.size(); ++i) pts[i] = pixel16(xy[i]);
    GDstack_push(v.view);
    GDstate_set_color(v.view, rgb);
    GDstate_set_line_width(v.view, width);
    GDstate_set_draw_mode(v.view, 0);
    GDstate_set_line_style(v.view, 0);
    // The count is in points, not values: the four numbers of a square make 2 points, the eight of
    // a cross make 4.
    call(v.view->State, static_cast<int>(xy.size() / 2), pts.data(), nullptr, nullptr, 0);
    GDstack_pop(v.view);
}

// The plot has a margin of 10 pixels on each side and must keep at least 10 pixels inside it, so
// both views need 30 by 30 or more.
bool plot_size_ok(const View& a, const View& b) { return a.w - 20 >= 10 && a.h - 20 >= 10 && b.w - 20 >= 10 && b.h - 20 >= 10; }

// Selection, add and del for the point `sel` of n points whose use flags are `used`.
void select_point(const int* used, int n, int& sel, int& add, int& del) {
    // An index left over from a longer list, or any index when n is 0, falls back to point 0 with
    // both actions off.
    if (sel < 0 || sel >= n) {
        sel = 0;
        add = del = 0;
        return;
    }
    // A line needs two points, so a point can be taken out only while more than two are in the
    // fit. With used = {1, 1, 0}, point 0 allows neither action and point 2 allows add.
    const int in_fit = static_cast<int>(std::count_if(used, used + n, [](int u) { return u != 0; }));
    add = used[sel] ? 0 : 1;
    del = used[sel] && in_fit > 2 ? 1 : 0;
}

// Moves the end p of the line p-q along it to the border row when it lies outside rows lo..hi.
void to_band(int* p, const int* q, int lo, int hi) {
    if (p[1] >= lo && p[1] <= hi) return;
    const int border = p[1] < lo ? lo : hi;
    if (q[1] == p[1]) return;  // parallel to the border rows: nothing to move to
    // t is the share of the way from p to q at which the border is crossed, worked out before p
    // changes. For p = (10, -90), q = (110, 110) and lo = 10, t = 100 / 200 = 0.5 and p moves to
    // (60, 10).
    const double t = static_cast<double>(border - p[1]) / static_cast<double>(q[1] - p[1]);
    p[0] = trunc_int(p[0] + t * (q[0] - p[0]));
    p[1] = trunc_int(p[1] + t * (q[1] - p[1]));
}

// The arrays kept in "stock" between updates: line is x, y of both ends, coord is x, y per point,
// types is the use flag and color the rod number. Calc writes them; the mouse and draw steps read
// them with sizes taken from nnodes1.
struct Stock {
    MemberArray<int> line, coord, types, color;
};

}  // namespace

int KZfunc_phan_hist_calc(OMobj_id group, const View& v1, const View& v2, OMobj_id stock, int used_phan, int labelVis,
                          int units, int* selected, int* add, int* del, int* ct_range, double* dens_range,
                          int* used_zero, int* zero_dens) {
    if (!plot_size_ok(v1, v2)) return fail("width, height value too small.");
    const int W1 = v1.w - 20, H1 = v1.h - 20, W2 = v2.w - 20, H2 = v2.h - 20;
    *used_zero = 0;
    *zero_dens = -1;
    int type = 0, flags[3], nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_setting(group, &type, flags) != 1) return fail("KZvacs_get_phaninf_setting");
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    // If one of these conditions fails, n is 0: the first view gets a crossed frame and the second
    // the built-in curve instead of the fitted one.
    const bool calibrated = flags[1] && used_phan && nslice >= 1 && nrod >= 1;
    const int n = calibrated ? nslice * nrod : 0;
    std::vector<double> ct(static_cast<size_t>(n)), dens(static_cast<size_t>(n));
    std::vector<int> used(static_cast<size_t>(n)), rod(static_cast<size_t>(n));
    if (n > 0) {
        double* rods = nullptr;
        if (KZvacs_getp_phaninf_rodarr(group, &rods) != 1 || !rods) {
            KZvacs_free_array(rods);
            return fail("KZvacs_getp_phaninf_rodarr");
        }
        // The points run through all rods of one entry before the next entry, so k % nrod is the
        // rod: with nrod = 5, point 12 belongs to rod 2 of entry 2. The rod's density is the same
        // in each entry.
        for (int k = 0; k < n; ++k) {
            int setrod = 0, coord[2], pixel = 0, gused = 0;
            double average = 0;
            if (KZvacs_get_phaninf_case(group, k, &setrod, coord, &pixel, &average, &gused) != 1) {
                KZvacs_free_array(rods);
                return fail("KZvacs_get_phaninf_case");
            }
            ct[k] = average;
            dens[k] = rods[k % nrod];
            // A point that has not been set counts as out of the fit, whatever its own use flag
            // says.
            used[k] = setrod ? gused : 0;
            rod[k] = k % nrod;
        }
        KZvacs_free_array(rods);
    }
    double gx[2], gy[2], a = 0, b = 0;
    int c[2], zd = 0;
    if (KZvacs_get_phaninf_graph(group, gx, gy, &a, &b, c, &zd) != 1) return fail("KZvacs_get_phaninf_graph");

    const KZmodule_params s(stock, kModule);
    // a plot axis without width has no scale: the frame alone is drawn
    const bool scaled = gx[1] != gx[0] && gy[1] != gy[0];
    // nnodes1 is what the mouse and draw steps go by; at 0 they fetch none of the point arrays.
    if (!s.set("nnodes1", scaled ? n : 0)) return -1;
    if (n > 0 && scaled) {
        // Pixels per unit on each axis. With W1 = 200 and a CT axis from 0 to 800 the scale is
        // 0.25, so CT 400 falls on column 100 + 10 = 110.
        const float sx = static_cast<float>(W1 / (gx[1] - gx[0])), sy = static_cast<float>(H1 / (gy[1] - gy[0]));
        auto px = [&](double v) { return trunc_int((v - gx[0]) * sx) + 10; };
        // Rows count downwards, so the density is subtracted from H1: gy[0] lands on the bottom
        // border and gy[1] on the top one.
        auto py = [&](double d) { return trunc_int(H1 - (d - gy[0]) * sy) + 10; };
        // The line is taken at both ends of the CT axis, where its density may lie far outside the
        // density axis; to_band then brings each end back to the border rows.
        int line[4] = {10, py(a * gx[0] + b), W1 + 10, py(a * gx[1] + b)};
        to_band(line, line + 2, 10, v1.h - 10);
        // The second call aims at the first end as already moved. That end is still on the same
        // line, so the slope is kept apart from truncation.
        to_band(line + 2, line, 10, v1.h - 10);
        Stock st;
        if (!st.line.fetch(stock, "line1", OM_GET_ARRAY_RW, 4)) return s.fail_set("line1", -1);
        std::copy(line, line + 4, st.line.data());
        if (!st.coord.fetch(stock, "coord1", OM_GET_ARRAY_RW, 2 * n)) return s.fail_set("coord1", -1);
        for (int k = 0; k < n; ++k) {
            st.coord[2 * k] = px(ct[k]);
            st.coord[2 * k + 1] = py(dens[k]);
        }
        if (!st.types.fetch(stock, "types1", OM_GET_ARRAY_RW, n)) return s.fail_set("types1", -1);
        std::copy(used.begin(), used.end(), st.types.data());
        if (!st.color.fetch(stock, "color1", OM_GET_ARRAY_RW, n)) return s.fail_set("color1", -1);
        std::copy(rod.begin(), rod.end(), st.color.data());
    }
    select_point(used.data(), n, *selected, *add, *del);

    std::vector<double> X, Y;
    if (!calibrated) {
        // The built-in curve is 0 up to CT -1 and rises in a straight line above it, so -1 is
        // added as a corner when the range spans it. For the range -1000 to 3000 the corners are
        // (-1000, 0), (-1, 0) and (3000, 2836.885).
        X = c[0] < -1 && c[1] > 0 ? std::vector<double>{double(c[0]), -1.0, double(c[1])}
                                  : std::vector<double>{double(c[0]), double(c[1])};
        for (double x : X) Y.push_back(x <= -1 ? 0.0 : std::max(0.0, (x + 1.4246) / 1.058));
    } else {
        // The fitted line is cut off at density 0, which puts a bend at zd; without a corner there
        // the polyline would slope across the flat part. With a = 0.5, b = 10, zd = -20 and a
        // range of -100 to 100, the densities are 0, 0 and 60.
        X = c[0] < zd && zd < c[1] ? std::vector<double>{double(c[0]), double(zd), double(c[1])}
                                   : std::vector<double>{double(c[0]), double(c[1])};
        for (double x : X) Y.push_back(std::max(0.0, a * x + b));
    }
    // These are iterators into X and Y, so neither vector may grow or shrink from here on.
    const auto [xmin, xmax] = std::minmax_element(X.begin(), X.end());
    const auto [ymin, ymax] = std::minmax_element(Y.begin(), Y.end());
    ct_range[0] = trunc_int(*xmin);
    ct_range[1] = trunc_int(*xmax);
    dens_range[0] = *ymin;
    dens_range[1] = *ymax;
    // Three corners mean that the bend lies inside the range, and the middle one is its CT value.
    // Otherwise used_zero 0 and zero_dens -1 from the start of the method stand.
    if (X.size() == 3) {
        *used_zero = 1;
        *zero_dens = trunc_int(X[1]);
    }
    double lo = *ymin, hi = *ymax;
    // A flat curve would make the division below one by zero. Widening by 1 each way puts it at
    // mid-height, while dens_range, filled above, keeps the true values.
    if (hi - lo < 1e-20) {
        lo -= 1;
        hi += 1;
    }
    // a CT range without width has no scale: no curve
    const int corners = *xmax > *xmin ? static_cast<int>(X.size()) : 0;
    if (!s.set("nnodes2", corners)) return -1;
    if (corners > 0) {
        MemberArray<int> c2;
        if (!c2.fetch(stock, "coord2", OM_GET_ARRAY_RW, 2 * corners)) return s.fail_set("coord2", -1);
        for (int k = 0; k < corners; ++k) {
            c2[2 * k] = trunc_int((X[k] - *xmin) * W2 / (*xmax - *xmin)) + 10;
            c2[2 * k + 1] = trunc_int(H2 - (Y[k] - lo) * H2 / (hi - lo)) + 10;
        }
    }
    // The arrays fetched above have gone out of scope by now, and the draw step fetches them again
    // for reading.
    if (KZfunc_phan_hist_draw(v1, v2, stock, *selected, labelVis, units, ct_range, dens_range, *used_zero,
                              *zero_dens) != 1)
        return fail("KZfunc_phan_hist_draw");
    return 1;
}

int KZfunc_phan_hist_mouse(OMobj_id group, const View& v1, const View& v2, OMobj_id stock, int mouseX, int mouseY,
                           int labelVis, int units, const int* ct_range, const double* dens_range, int used_zero,
                           int zero_dens, int* selected, int* add, int* del) {
    if (!plot_size_ok(v1, v2)) return fail("width, height value too small.");
    *selected = *add = *del = 0;
    int nslice = 0, nrod = 0;
    if (KZvacs_get_phaninf_nslice(group, &nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (KZvacs_get_phaninf_nrod(group, &nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    const KZmodule_params s(stock, kModule);
    int n = 0;
    if (!s.get("nnodes1", n)) return -1;
    // With no markers there is nothing to pick: selection and both actions stay 0 and nothing is
    // redrawn.
    if (n < 1) return 1;
    {
        Stock st;
        if (!st.coord.fetch(stock, "coord1", OM_GET_ARRAY_RD, 2 * n)) return s.fail_get("coord1", -1);
        if (!st.types.fetch(stock, "types1", OM_GET_ARRAY_RD, n)) return s.fail_get("types1", -1);
        double best = 0;
        for (int k = 0; k < n; ++k) {
            // Squared distances are enough to compare. There is no limit on the distance, so a
            // point is found wherever the mouse is, and of two equally near markers the lower
            // index stays.
            const double dx = st.coord[2 * k] - mouseX, dy = st.coord[2 * k + 1] - mouseY;
            const double d = dx * dx + dy * dy;
            if (k == 0 || d < best) {
                best = d;
                *selected = k;
            }
        }
        // types holds the use flags as calc stored them, so both paths decide add and del by the
        // same rule.
        select_point(st.types.data(), n, *selected, *add, *del);
    }
    if (KZfunc_phan_hist_draw(v1, v2, stock, *selected, labelVis, units, ct_range, dens_range, used_zero,
                              zero_dens) != 1)
        return fail("KZfunc_phan_hist_draw");
    return 1;
}

int KZfunc_phan_hist_draw(const View& v1, const View& v2, OMobj_id stock, int selected, int labelVis, int units,
                          const int* ct_range, const double* dens_range, int used_zero, int zero_dens) {
    const KZmodule_params s(stock, kModule);
    int n = 0;
    if (!s.get("nnodes1", n)) return -1;
    Stock st;
    if (n > 0) {
        if (!st.line.fetch(stock, "line1", OM_GET_ARRAY_RD, 4)) return s.fail_get("line1", -1);
        if (!st.coord.fetch(stock, "coord1", OM_GET_ARRAY_RD, 2 * n)) return s.fail_get("coord1", -1);
        if (!st.types.fetch(stock, "types1", OM_GET_ARRAY_RD, n)) return s.fail_get("types1", -1);
        if (!st.color.fetch(stock, "color1", OM_GET_ARRAY_RD, n)) return s.fail_get("color1", -1);
    }
    const int W = v1.w, H = v1.h;
    begin_draw(v1);
    if (n > 0) {
        draw_axes(v1);
        const int* l = st.line.data();
        // a line parallel to the border rows outside the plot is not drawn
        const bool outside = l[1] == l[3] && (l[1] < 10 || l[1] > H - 10);
        if (!outside) draw_line(v1, kGrey, 2, l[0], l[1], l[2], l[3]);
        for (int k = 0; k < n; ++k) {
            const int x = st.coord[2 * k], y = st.coord[2 * k + 1];
            // Colours repeat after six rods, so rod 7 has that of rod 1. The second modulo keeps
            // the index within the table even for a negative number, where C++ gives a negative
            // remainder.
            const float* rgb = kPalette[((st.color[k] % 6) + 6) % 6];
            // The selected marker stands out by its line width alone, as colour and shape already
            // show rod and use.
            const int width = k == selected ? 2 : 1;
            if (st.types[k])
                element(v1, GD2d_draw_rects, rgb, width, {x - 3, y - 3, x + 3, y + 3});
            else
                element(v1, GD2d_draw_lines, rgb, width, {x - 3, y - 3, x + 3, y + 3, x + 3, y - 3, x - 3, y + 3});
        }
    } else {
        // Without points the frame is drawn with both diagonals, so an empty plot cannot be taken
        // for one whose markers are out of sight.
        element(v1, GD2d_draw_rects, kWhite, 1, {9, 9, W - 10, H - 10});
        element(v1, GD2d_draw_lines, kWhite, 1, {9, 9, W - 10, H - 10, 9, H - 10, W - 10, 9});
    }
    st.line.release();
    st.coord.release();
    st.types.release();
    st.color.release();

    const char* sep = KZlang_text(" - ", "～");
    const std::string line1 =
        KZmodule_format("%s %d %s %d", KZlang_text("X(CT value) :", "X(CT値) :"), ct_range[0], sep, ct_range[1]);
    // The conversion takes a pointer, so it works on copies and the caller's range keeps its unit.
    // KZphan_hist_update stores that range in ysize and passes it in again on a mouse move, so it
    // must not arrive converted.
    double d0 = dens_range[0], d1 = dens_range[1];
    const std::string line2 = KZmodule_format("%s %.4g %s %.4g", KZlang_text("Y(density) :", "Y(密度値) :"),
                                     KZcalc_unit_density(7, &d0, units), sep, KZcalc_unit_density(7, &d1, units));
    const char* zlabel = KZlang_text("CT Value at 0 Density:", "ゼロ密度CT値 :");
    const std::string line3 =
        used_zero == 1 ? KZmodule_format("%s %d", zlabel, zero_dens) : KZmodule_format("%s %s", zlabel, KZlang_text("None", "なし"));

    // The second view has its own count, so the curve is drawn even when the first view has no
    // points.
    int n2 = 0;
    if (!s.get("nnodes2", n2)) return -1;
    MemberArray<int> c2;
    if (n2 > 0 && !c2.fetch(stock, "coord2", OM_GET_ARRAY_RD, 2 * n2)) return s.fail_get("coord2", -1);
    begin_draw(v2);
    draw_axes(v2);
    if (n2 > 0) draw_polyline(v2, kRed, 2, c2.data(), n2);
    c2.release();
    if (labelVis) {
        // The three text rows are 20 pixels apart and centred on the middle of the view.
        const int mid = v2.h / 2;
        draw_text(v2, kWhite, "Segoe UI", line1, 20, mid - 20);
        draw_text(v2, kWhite, "Segoe UI", line2, 20, mid);
        draw_text(v2, kWhite, "Segoe UI", line3, 20, mid + 20);
    }
    return 1;
}

int KZphan_hist_update(OMobj_id obj, unsigned event_mask, int seq) {
    OMobj_id group = sub(obj, "in");
    View v1, v2;
    // A missing view ends the update with 1, as there is nothing to draw into. A view that is too
    // small is reported and gives 0.
    if (!view_of(obj, "view_in1", v1)) return 1;
    if (v1.w < 2 || v1.h < 2) return KZmodule_error(kModule, "view1 size is too small"), 0;
    if (!view_of(obj, "view_in2", v2)) return 1;
    if (v2.w < 2 || v2.h < 2) return KZmodule_error(kModule, "view2 size is too small"), 0;
    const KZmodule_params p(obj, kModule);
    int used_phan = 0, labelVis = 0, units = 7, mx = 0, my = 0;
    if (!p.get("used_phan", used_phan)) return 0;
    // These two reads are not checked: on failure the position stays 0, and only the mouse path
    // uses it.
    OMget_name_int_val(obj, OMstr_to_name("mouseX"), &mx);
    OMget_name_int_val(obj, OMstr_to_name("mouseY"), &my);
    if (!p.get("labelVis", labelVis) || !p.get("units", units)) return 0;
    OMobj_id stock = sub(obj, "stock");
    // Created before the first p.set and alive until the return, so the writes on both paths fall
    // within its lifetime.
    const KZmodule_own_writes own(obj);
    int sel = 0, was = 0, add = 0, del = 0, uz = 0, zd = -1, ctr[2] = {0, 0};
    double dr[2] = {0, 0};
    // the first run has nothing to pick from: it draws the whole graph
    const bool mouse = !(event_mask & OM_EVENT_INST) &&
                       (OMchanged(sub(obj, "mouseX"), seq) || OMchanged(sub(obj, "mouseY"), seq));
    if (mouse) {
        MemberArray<int> xs;
        MemberArray<double> ys;
        // reads of the sizes reported in the words of their write, as the module always has
        if (!xs.fetch(obj, "xsize", OM_GET_ARRAY_RD, 2)) return KZmodule_error(kModule, "set parameter(xsize)"), 0;
        if (!ys.fetch(obj, "ysize", OM_GET_ARRAY_RD, 2)) return KZmodule_error(kModule, "set parameter(ysize)"), 0;
        // The mouse path does not recompute the curve, so the ranges for the texts come from what
        // the last calc run stored.
        ctr[0] = xs[0], ctr[1] = xs[1], dr[0] = ys[0], dr[1] = ys[1];
        xs.release();
        ys.release();
        if (!p.get("used_zero", uz) || !p.get("zero_dens", zd)) return 0;
        if (KZfunc_phan_hist_mouse(group, v1, v2, stock, mx, my, labelVis, units, ctr, dr, uz, zd, &sel, &add, &del) != 1)
            return KZmodule_error(kModule, "KZfunc_phan_hist_mouse"), 0;
        if (!p.get("selected", was)) return 0;
        // "selected" is written only when it really changes, here and on the other path, so a
        // mouse move around the same point does not mark it as new.
        if (sel != was && !p.set("selected", sel)) return 0;
        return p.set("add_active", add) && p.set("del_active", del) ? 1 : 0;
    }
    if (!p.get("selected", was)) return 0;
    // The old selection goes in as a wish; calc returns 0 in its place when the point no longer
    // exists.
    sel = was;
    if (KZfunc_phan_hist_calc(group, v1, v2, stock, used_phan, labelVis, units, &sel, &add, &del, ctr, dr, &uz, &zd) != 1)
        return KZmodule_error(kModule, "KZfunc_phan_hist_calc"), 0;
    if (sel != was && !p.set("selected", sel)) return 0;
    if (!p.set("add_active", add) || !p.set("del_active", del) || !p.set("used_zero", uz) || !p.set("zero_dens", zd))
        return 0;
    // Stored for the mouse path, which reads both arrays back instead of calculating them.
    if (OMset_name_array(obj, OMstr_to_name("xsize"), OM_TYPE_INT, ctr, 2, OM_SET_ARRAY_COPY) != OM_STAT_SUCCESS)
        return KZmodule_error(kModule, "set parameter(xsize)"), 0;
    if (OMset_name_array(obj, OMstr_to_name("ysize"), OM_TYPE_DOUBLE, dr, 2, OM_SET_ARRAY_COPY) != OM_STAT_SUCCESS)
        return KZmodule_error(kModule, "set parameter(ysize)"), 0;
    return 1;
}
