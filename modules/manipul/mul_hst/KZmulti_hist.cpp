// multi_hist: the value profile produced last (a histogram over the ROI, over an area, or the CT values along
// a line) drawn as a line graph into a view, with two markers moved by the mouse, the peak or the distance
// between them read off, and one stored read-out per graph mode.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "manipul/ctstat/KZctstat.h"
#include "manipul/mul_hst/KZmulti_hist.h"

using namespace kz::ctstat;

namespace {

// Turns one of three stored result sets into a curve in pixel coordinates, lets the mouse move two
// markers over it and keeps a copy of the read-out on request. The update function reads the mode
// from "in" and runs at most one step per call: calculation, mouse read-out or stock. The steps
// share their state through the members of "info": the calculation leaves the mode, the node
// count, the pixel coordinates and the x range there, and the read-out and the drawing rely on
// them. Calculation and mouse steps normally end in a full redraw, while a stock step only copies
// values. Result sets are numbered from 1 and modes from 0, so mode 0 reads the "md1_" members.
constexpr const char* kModule = "multi_hist";

// A member name of graph mode m ("mode<m>_<item>") or of result set m + 1 ("md<m+1>_<item>").
std::string mode_member(int m, const char* item) { return "mode" + std::to_string(m) + "_" + item; }
std::string md(int m, const char* item) { return "md" + std::to_string(m + 1) + "_" + item; }

int draw_step(View* view, OMobj_id info) {
    if (KZfunc_multi_hist_draw(view, info) == 1) return 1;
    return KZmodule_params(info, kModule).fail("KZfunc_multi_hist_draw", -1);
}

// The x range of mode m written into "info" (int for modes 0 and 1, real for mode 2).
bool set_range(const KZmodule_params& info, int m, double lo, double hi) {
    if (m == 2) return info.set("mode2_min", lo) && info.set("mode2_max", hi);
    return info.set(mode_member(m, "min").c_str(), static_cast<int>(lo)) &&
           info.set(mode_member(m, "max").c_str(), static_cast<int>(hi));
}

// The graph of mode m over result set m + 1, whose values are T (int for modes 0 and 1, float for mode 2).
template <class T>
int graph(OMobj_id in, View* view, int perHigh, int keep, OMobj_id info, int m) {
    // The plot area is the view less a margin of 10 pixels on each side, which is why 20 is taken
    // off here and 10 is added to every coordinate below.
    const KZmodule_params g(in, kModule), o(info, kModule);
    const int w = view->w - 20, h = view->h - 20;
    if (w < 10 || h < 10) return o.fail("width, height value too small.", -1);
    if (!o.set("mode", m)) return -1;
    // The flags are cleared only for a new result; with keep set, a redraw for another view size
    // or height leaves the stored read-outs marked as present.
    if (!keep && !(o.set("stk_mode0", 0) && o.set("stk_mode1", 0) && o.set("stk_mode2", 0))) return -1;
    int n = 0;
    if (!g.get(md(m, "npnt").c_str(), n)) return -1;
    // With no points the node count 0 makes the draw step leave out curve and markers and draw the
    // axes alone; the x range in "info" stays as it was.
    if (n < 1) return o.set("nnodes", 0) ? draw_step(view, info) : -1;
    MemberArray<T> x, y, range;
    for (auto [a, item] : {std::pair{&x, "xval"}, std::pair{&y, "yval"}})
        if (!a->fetch(in, md(m, item).c_str(), OM_GET_ARRAY_RD, n)) return g.fail_get(md(m, item), -1);
    if (!range.fetch(in, md(m, "range").c_str(), OM_GET_ARRAY_RD, 4))
        return g.fail_get(md(m, "range"), -1);
    // the vertical scale k = h / denominator; the int modes and the sampled float mode add 1 to the span
    const T bottom = range[1];
    float k = 0;
    bool scaled = false;
    if constexpr (std::is_same_v<T, int>) {
        // The product is formed in 64 bits because a count of 30,000,000 times 100 already exceeds
        // a 32-bit int. Example: range[3] = 399, perHigh = 50, bottom = 0 and h = 200 give top =
        // 199, denominator 200 and k = 1, so a lower perHigh stretches the curve upwards.
        const int64_t top = int64_t{range[3]} * perHigh / 100;
        const int64_t denom = top - bottom + 1;
        scaled = denom > 0;
        if (scaled) k = static_cast<float>(h) / static_cast<float>(denom);
    } else {
        const float top = range[3] * static_cast<float>(perHigh) / 100.0f;
        const float span = top - bottom;
        const double denom = n > w ? static_cast<double>(span) + 1.0 : static_cast<double>(span);
        scaled = denom > 0.0;
        if (scaled) k = static_cast<float>(h / denom);
    }
    range.release();
    // Pixel rows grow downwards, so the scaled height is subtracted from h. With h = 200, bottom =
    // 0 and k = 1, the value 0 lands on row 210 and 199 on row 11; a value above the scaled top
    // gets a row above the plot area, as nothing is clipped here. It reads y, so it must not be
    // called after y is released.
    auto y_of = [&](int i) {
        float d = 0;
        if constexpr (std::is_same_v<T, int>)
            d = static_cast<float>(int64_t{y[i]} - bottom);
        else
            d = y[i] - bottom;
        return trunc_int(h - d * k) + 10;
    };
    // These limits stand when there is a single point, since neither branch below replaces them.
    double lo = 0, hi = 100;
    const int nn = !scaled ? 0 : n > w ? w : n;  // no positive scale: no curve
    if (!o.set("nnodes", nn)) return -1;
    MemberArray<int> coord;
    if (nn > 1 && !coord.fetch(info, "coord", OM_GET_ARRAY_RW, 2 * static_cast<xp_long>(nn)))
        return o.fail_set("coord", -1);
    // More points than w: one point is picked for each of w columns. With n = 200 and w = 101 the
    // step is 2, so column 100 asks for index 200 and is held at 199, the last valid one.
    if (n > w) {
        const float s = static_cast<float>(n) / static_cast<float>(w - 1);
        int last = 0;
        for (int j = 0; j < w; ++j) {
            last = std::min(trunc_int(j * s), n - 1);
            // The loop also runs without a curve, because the upper limit of the x range is taken
            // from the last sampled index; only the writes to the unfetched coord array are
            // skipped.
            if (nn > 0) {
                coord[2 * j] = j + 10;
                coord[2 * j + 1] = y_of(last);
            }
        }
        lo = x[0];
        hi = x[last];
    } else if (n >= 2) {
        // Few points are spread over the full width, the first at column 10 and the last at w +
        // 10: n = 5 and w = 200 give columns 10, 60, 110, 160 and 210.
        const float s = static_cast<float>(w) / static_cast<float>(n - 1);
        for (int i = 0; i < n && nn > 0; ++i) {
            coord[2 * i] = trunc_int(i * s) + 10;
            coord[2 * i + 1] = y_of(i);
        }
        lo = x[0];
        hi = x[n - 1];
    }
    // Released before the draw step, which fetches the same member again for reading.
    coord.release();
    x.release();
    y.release();
    if (!set_range(o, m, lo, hi)) return -1;
    return draw_step(view, info);
}

// The peak between the markers of mode m (0 or 1): the abscissa of the first highest count in [lo, hi],
// lo when every count there is 0.
int peak(OMobj_id in, int m, int lo, int hi, int& at) {
    const KZmodule_params g(in, kModule);
    int n = 0;
    if (!g.get(md(m, "npnt").c_str(), n)) return -1;
    at = lo;
    if (n <= 0) return 0;
    MemberArray<int> x, y;
    if (!x.fetch(in, md(m, "xval").c_str(), OM_GET_ARRAY_RD, n)) return g.fail_get(md(m, "xval"), -1);
    if (!y.fetch(in, md(m, "yval").c_str(), OM_GET_ARRAY_RD, n)) return g.fail_get(md(m, "yval"), -1);
    int best = 0;
    for (int p = 0; p < n; ++p) {
        if (x[p] < lo) continue;
        // Stopping here relies on the abscissas being in ascending order.
        if (x[p] > hi) break;
        if (y[p] > best) {
            best = y[p];
            at = x[p];
        }
    }
    return 1;
}

// The read-out of the histogram modes 0 and 1.
int readout_histogram(View* view, OMobj_id in, OMobj_id info, int mouseX, int mouseState, int m) {
    const KZmodule_params o(info, kModule);
    int a = 0, b = 0, v = 0;
    if (!o.get(mode_member(m, "min").c_str(), a) || !o.get(mode_member(m, "max").c_str(), b)) return -1;
    // a plot without width reads no abscissa: the markers stay
    if (pick_abscissa(mouseX, view->w, a, b, v)) {
        // In any other mouse state the markers stay and the peak is searched over the whole x
        // range.
        int lo = a, hi = a;
        const std::string st1 = mode_member(m, "st1"), st2 = mode_member(m, "st2"), stm = mode_member(m, "stm");
        // State 1 puts both markers on the same abscissa, which starts a new selection. The peak
        // member is written too, so it follows even when the set has no points and the search
        // returns 0.
        if (mouseState == 1) {
            if (!o.set(st1.c_str(), v) || !o.set(st2.c_str(), v) || !o.set(stm.c_str(), v)) return -1;
            lo = hi = v;
        } else if (mouseState == 2 || mouseState == 3) {
            int t = 0;
            // The first marker stays as the anchor and the second follows the mouse. The limits
            // are sorted because the mouse may go either way: anchor 40 and mouse value 25 search
            // 25 to 40.
            if (!o.get(st1.c_str(), t) || !o.set(st2.c_str(), v)) return -1;
            lo = std::min(t, v);
            hi = std::max(t, v);
        }
        int at = lo;
        const int r = peak(in, m, lo, hi, at);
        if (r < 0) return -1;
        if (r == 1 && !o.set(stm.c_str(), at)) return -1;
    }
    return draw_step(view, info);
}

// The stock of the histogram modes 0 and 1: the markers and the peak copied, the mode's stock flag set.
int stock_histogram(OMobj_id info, int m) {
    const KZmodule_params o(info, kModule);
    const char* items[3] = {"st1", "st2", "stm"};
    int v[3] = {0, 0, 0};
    // All three values are read before one is written, so a failed read leaves the stored read-out
    // untouched; the flag is set last, once the copies are complete.
    for (int i = 0; i < 3; ++i)
        if (!o.get(mode_member(m, items[i]).c_str(), v[i])) return -1;
    for (int i = 0; i < 3; ++i)
        if (!o.set(("stk_" + mode_member(m, items[i])).c_str(), v[i])) return -1;
    return o.set(("stk_mode" + std::to_string(m)).c_str(), 1) ? 1 : -1;
}

}  // namespace

int KZfunc_multi_hist_calc1(OMobj_id in, View* view, int perHigh, int keep, OMobj_id info) {
    return graph<int>(in, view, perHigh, keep, info, 0);
}
int KZfunc_multi_hist_calc2(OMobj_id in, View* view, int perHigh, int keep, OMobj_id info) {
    return graph<int>(in, view, perHigh, keep, info, 1);
}
int KZfunc_multi_hist_calc3(OMobj_id in, View* view, int perHigh, int keep, OMobj_id info) {
    return graph<float>(in, view, perHigh, keep, info, 2);
}

int KZfunc_multi_hist_draw(View* view, OMobj_id info) {
    const KZmodule_params o(info, kModule);
    const View& v = *view;
    int m = 0, nnodes = 0;
    if (!o.get("mode", m) || !o.get("nnodes", nnodes)) return -1;
    MemberArray<int> coord;
    if (nnodes > 0 && !coord.fetch(info, "coord", OM_GET_ARRAY_RD, 2 * static_cast<xp_long>(nnodes)))
        return o.fail_get("coord", -1);
    float x[4] = {0, 0, 0, 0};  // min, max, st1, st2
    const char* items[4] = {"min", "max", "st1", "st2"};
    for (int i = 0; i < 4; ++i) {
        const std::string name = mode_member(std::clamp(m, 0, 2), items[i]);
        double d = 0;
        int n = 0;
        if (m == 2 ? !o.get(name.c_str(), d) : !o.get(name.c_str(), n)) return -1;
        x[i] = m == 2 ? static_cast<float>(d) : static_cast<float>(n);
    }
    begin_draw(v);
    if (nnodes > 0) draw_polyline(v, kCurve, 2, coord.data(), nnodes);
    coord.release();
    // Guards the division by the range below, and leaves the markers out when there is no curve.
    if (x[1] - x[0] > 1e-10f && nnodes > 0) {
        int col[2] = {0, 0};
        bool drawn[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            const float st = x[2 + i];
            // A marker may lie outside the x range, for instance after a new result has changed
            // the range; it is skipped, not moved to the edge.
            if (st < x[0] || st > x[1]) continue;
            // With w = 220, a range of 0 to 100 and a marker at 25, the column is 200 * 25 / 100 =
            // 50, drawn at 60 after the margin.
            col[i] = trunc_int(static_cast<float>(v.w - 20) * (st - x[0]) / (x[1] - x[0]));
            drawn[i] = true;
            draw_marker(v, col[i] + 10);
        }
        // Both flags are needed because the column of a skipped marker is still 0, which is also a
        // valid column.
        if (drawn[0] && drawn[1] && std::abs(col[0] - col[1]) >= 1) {
            const int y = (v.h - 10) / 2;
            draw_line(v, kMarker, 1, col[0] + 10, y, col[1] + 10, y);
        }
    }
    draw_axes(v);
    return 1;
}

int KZfunc_multi_hist_mouse1(View* view, OMobj_id in, OMobj_id info, int mouseX, int mouseState) {
    return readout_histogram(view, in, info, mouseX, mouseState, 0);
}
int KZfunc_multi_hist_mouse2(View* view, OMobj_id in, OMobj_id info, int mouseX, int mouseState) {
    return readout_histogram(view, in, info, mouseX, mouseState, 1);
}

int KZfunc_multi_hist_mouse3(View* view, OMobj_id info, int mouseX, int mouseState) {
    const KZmodule_params o(info, kModule);
    double a = 0, b = 0;
    if (!o.get("mode2_min", a) || !o.get("mode2_max", b)) return -1;
    if (view->w - 20 > 0) {  // a plot without width reads no distance: the markers stay
        // The cast keeps the fraction from being cut by integer division. With w = 220 and a range
        // of 0 to 50, mouseX 110 gives 0.5 and the value 25, while mouseX 300 gives 72.5, which is
        // held at 50.
        const double f = static_cast<double>(mouseX - 10) / (view->w - 20);
        double v = (b - a) * f + a;
        if (v > b) v = b;
        if (v < a) v = a;
        if (mouseState == 1) {
            if (!o.set("mode2_st1", v) || !o.set("mode2_st2", v) || !o.set("mode2_len", 0.0)) return -1;
        } else if (mouseState == 2 || mouseState == 3) {
            double t = 0;
            if (!o.get("mode2_st1", t) || !o.set("mode2_st2", v) || !o.set("mode2_len", std::fabs(t - v))) return -1;
        }
    }
    return draw_step(view, info);
}

int KZfunc_multi_hist_stock1(OMobj_id info) { return stock_histogram(info, 0); }
int KZfunc_multi_hist_stock2(OMobj_id info) { return stock_histogram(info, 1); }
int KZfunc_multi_hist_stock3(OMobj_id info) {
    const KZmodule_params o(info, kModule);
    double len = 0;
    return o.get("mode2_len", len) && o.set("stk_mode2_len", len) && o.set("stk_mode2", 1) ? 1 : -1;
}

int KZmulti_hist_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params p(obj, kModule);
    OMobj_id in = sub(obj, "in");
    int m = -1;
    // A missing or unknown mode ends the update with 1, not as a failure. The check also keeps m a
    // valid index for the tables below.
    if (OMget_name_int_val(in, OMstr_to_name("mode"), &m) != OM_STAT_SUCCESS || m < 0 || m > 2) return 1;
    View view;
    if (!view_of(obj, "view_in", view)) return 1;  // nothing to draw into yet
    if (!check_view_size(view, kModule)) return 0;
    int perHigh = 0, mouseX = 0, mouseState = 0, sync_in = 0, stockon = 0;
    if (!p.get("perHigh", perHigh) || !p.get("mouseX", mouseX) || !p.get("mouseState", mouseState) ||
        !p.get("sync_in", sync_in) || !p.get("stockon", stockon))
        return 0;
    OMobj_id info = sub(obj, "info");
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seq) != 0; };
    using CalcFn = int (*)(OMobj_id, View*, int, int, OMobj_id);
    using StockFn = int (*)(OMobj_id);
    static constexpr CalcFn kCalc[3] = {KZfunc_multi_hist_calc1, KZfunc_multi_hist_calc2, KZfunc_multi_hist_calc3};
    static constexpr StockFn kStock[3] = {KZfunc_multi_hist_stock1, KZfunc_multi_hist_stock2,
                                          KZfunc_multi_hist_stock3};
    static const char* const kCalcName[3] = {"KZfunc_multi_hist_calc1", "KZfunc_multi_hist_calc2",
                                             "KZfunc_multi_hist_calc3"};
    static const char* const kMouseName[3] = {"KZfunc_multi_hist_mouse1", "KZfunc_multi_hist_mouse2",
                                              "KZfunc_multi_hist_mouse3"};
    static const char* const kStockName[3] = {"KZfunc_multi_hist_stock1", "KZfunc_multi_hist_stock2",
                                              "KZfunc_multi_hist_stock3"};
    const char* step = nullptr;
    int r = 1;
    // The order of the tests sets the priority: a changed, nonzero sync_in wins over a plain input
    // change and is the only path that clears the stock flags.
    if (changed("sync_in") && sync_in != 0) {
        step = kCalcName[m];
        r = kCalc[m](in, &view, perHigh, 0, info);
    } else if (changed("in") || changed("view_in") || changed("perHigh")) {
        step = kCalcName[m];
        r = kCalc[m](in, &view, perHigh, 1, info);
    } else if (changed("mouseX") || changed("mouseState")) {
        step = kMouseName[m];
        // Chosen by hand and not from a table because the mode 2 read-out takes no "in": it needs
        // only the range and markers in "info".
        r = m == 0   ? KZfunc_multi_hist_mouse1(&view, in, info, mouseX, mouseState)
            : m == 1 ? KZfunc_multi_hist_mouse2(&view, in, info, mouseX, mouseState)
                     : KZfunc_multi_hist_mouse3(&view, info, mouseX, mouseState);
    } else if (changed("stockon") && stockon != 0) {
        step = kStockName[m];
        r = kStock[m](info);
    }
    // Here step is set, because r can differ from 1 only after one of the branches has run.
    if (r != 1) {
        p.fail(step);
        return 0;
    }
    return 1;
}
