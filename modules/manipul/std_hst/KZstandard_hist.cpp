// standard_hist: the cut-out CT value histogram drawn into a view, on which a range of CT values is picked
// with the mouse (the lower bound, both bounds from an anchor, or the upper bound, by "mode") or typed into
// "minval" and "maxval"; the bounds are marked by two vertical lines and a horizontal line between them.
#include <algorithm>
#include <cstdint>

#include "manipul/ctstat/KZctstat.h"
#include "manipul/std_hst/KZstandard_hist.h"

using namespace kz::ctstat;

namespace {

// Turns histogram bins into a pixel polyline, keeps it in the stock and redraws it with the picked
// bounds on top. An update takes at most one path: new data, view or scale rebuilds the polyline,
// a mode change or a typed bound only redraws, and a mouse event first converts its position. The
// paths share one draw function, which reads nnodes, coord, coord_min and coord_max from the
// stock, so these must have been stored before. The bounds and the anchor travel in a pick struct
// and are saved in the module's members between updates.
constexpr const char* kModule = "standard_hist";

// Runs the draw step and reports its failure under its name.
int draw_or_report(const KZmodule_params& p, View* view, OMobj_id stock, KZstandard_hist_pick* pick) {
    if (KZfunc_standard_hist_draw(view, stock, pick) == 1) return 1;
    return p.fail("KZfunc_standard_hist_draw", -1);
}

// The column offset of a CT value within [lo, hi] of a plot W pixels wide, or false outside it.
bool column_of(int value, int lo, int hi, int W, int& col) {
    // Both ends are inside: lo gives column 0 and hi gives W. With W = 400, lo = -1000 and hi =
    // 3000, the value 0 gives 400 * 1000 / 4000 = 100. The caller must ensure that hi is greater
    // than lo, as their difference is the divisor.
    if (value < lo || value > hi) return false;
    const float a = static_cast<float>(W) * static_cast<float>(static_cast<int64_t>(value) - lo) /
                    static_cast<float>(static_cast<int64_t>(hi) - lo);
    col = trunc_int(a);
    return true;
}

}  // namespace

// The fixed bound comes from org_range and not from the drawn bins, so it can lie outside the
// plot. Mode 1 leaves both bounds alone.
int KZfunc_standard_hist_mode(OMobj_id in, int mode, KZstandard_hist_pick* pick) {
    MemberArray<int> org;
    if (!org.fetch(in, "org_range", OM_GET_ARRAY_RD, 2)) return KZmodule_params(in, kModule).fail_get("org_range", -1);
    if (mode == 0) pick->max = org[1];
    if (mode == 2) pick->min = org[0];
    return 1;
}

// Scales the bins to a plot with a margin of 10 pixels on each side. An input without bins sets
// nnodes to 0 and returns 1 without a redraw.
int KZfunc_standard_hist_calc(OMobj_id in, OMobj_id stock, View* view, int perHigh, KZstandard_hist_pick* pick) {
    const KZmodule_params s(stock, kModule), i(in, kModule);
    const int W = view->w - 20, H = view->h - 20;
    if (W < 10 || H < 10) return s.fail("width, height value too small.", -1);
    int npnt = 0;
    if (!i.get("npnt", npnt)) return -1;
    if (npnt < 1) return s.set("nnodes", 0) ? 1 : -1;
    MemberArray<int> xval, yval, range;
    if (!xval.fetch(in, "xval", OM_GET_ARRAY_RD, npnt)) return i.fail_get("xval", -1);
    if (!yval.fetch(in, "yval", OM_GET_ARRAY_RD, npnt)) return i.fail_get("yval", -1);
    if (!range.fetch(in, "range", OM_GET_ARRAY_RD, 4)) return i.fail_get("range", -1);
    const int y0 = range[1];
    // perHigh is the percentage of the highest count that sets the top of the plot, so a lower one
    // enlarges small counts. The product needs 64 bits: 50000000 * 100 already exceeds an int.
    const int64_t y1 = static_cast<int64_t>(range[3]) * perHigh / 100;
    // The + 1 keeps a flat histogram drawable, as equal y0 and y1 give 1 and not 0. A small
    // perHigh can still push y1 below y0.
    const int64_t denom = y1 - y0 + 1;
    int coord_min = 0, coord_max = 100;
    int n = npnt > W ? W : npnt;
    if (denom <= 0) n = 0;  // no vertical scale: no curve, the ends stay readable
    if (!s.set("nnodes", n)) return -1;
    if (npnt > 1) {
        MemberArray<int> coord;
        if (n > 0 && !coord.fetch(stock, "coord", OM_GET_ARRAY_RW, 2 * static_cast<xp_long>(n)))
            return s.fail_set("coord", -1);
        // Used only through y_of, which is called only with n > 0 and therefore with a positive
        // denom.
        const float sy = static_cast<float>(H) / static_cast<float>(denom);
        // Pixel rows grow downwards, so the scaled count is subtracted from H. With H = 200, y0 =
        // 0 and denom = 400, a count of 100 gives 200 - 50 + 10 = 160.
        auto y_of = [&](int k) {
            return trunc_int(H - static_cast<float>(static_cast<int64_t>(yval[k]) - y0) * sy) + 10;
        };
        int last = npnt - 1;
        if (npnt > W) {  // more bins than pixel columns: one bin per column
            // Bins between two sampled ones are passed over. With 4001 bins and W = 401 the step
            // is 10.0025, so the last column reaches about 4001, which the min brings back to bin
            // 4000.
            const float step = static_cast<float>(npnt) / static_cast<float>(W - 1);
            // Runs even without a curve, because last decides coord_max.
            for (int p = 0; p < W; ++p) {
                last = std::min(trunc_int(p * step), npnt - 1);
                if (n > 0) {
                    coord[2 * p] = p + 10;
                    coord[2 * p + 1] = y_of(last);
                }
            }
        } else if (n > 0) {
            // Dividing by npnt - 1 puts the first bin at x = 10 and the last at about W + 10.
            const float sx = static_cast<float>(W) / static_cast<float>(npnt - 1);
            for (int k = 0; k < npnt; ++k) {
                coord[2 * k] = trunc_int(k * sx) + 10;
                coord[2 * k + 1] = y_of(k);
            }
        }
        coord_min = xval[0];
        coord_max = xval[last];
    }
    // Written before the redraw, which places the bounds by these two values; the mouse step
    // converts its position with them later.
    if (!s.set("coord_min", coord_min) || !s.set("coord_max", coord_max)) return -1;
    xval.release();
    yval.release();
    range.release();
    return draw_or_report(s, view, stock, pick);
}

int KZfunc_standard_hist_mouse(OMobj_id in, View* view, OMobj_id stock, int mouseX, int mouseState, int mode,
                               KZstandard_hist_pick* pick) {
    const KZmodule_params s(stock, kModule), i(in, kModule);
    int npnt = 0;
    if (!i.get("npnt", npnt)) return -1;
    if (npnt < 1) return 1;
    MemberArray<int> org;
    if (!org.fetch(in, "org_range", OM_GET_ARRAY_RD, 2)) return i.fail_get("org_range", -1);
    int cmin = 0, cmax = 0;
    if (!s.get("coord_min", cmin) || !s.get("coord_max", cmax)) return -1;
    int q = 0;
    // a plot without width gives no value: the pick stays as it is
    if (pick_abscissa(mouseX, view->w, cmin, cmax, q)) {
        if (mode == 0) {
            pick->min = q;
            pick->max = org[1];
        } else if (mode == 2) {
            pick->max = q;
            pick->min = org[0];
        } else if (mode == 1) {
            // State 1 sets the anchor and collapses the pick to it; states 2 and 3 span from the
            // anchor to the current value in either direction. An anchor of 300 with q = 120 gives
            // 120 ... 300, and q = 450 then gives 300 ... 450.
            if (mouseState == 1) {
                pick->min = pick->max = pick->anchor = q;
            } else if (mouseState == 2 || mouseState == 3) {
                pick->min = std::min(pick->anchor, q);
                pick->max = std::max(pick->anchor, q);
            }
        }
    }
    org.release();
    return draw_or_report(s, view, stock, pick);
}

// Everything is read before begin_draw, so a failed read returns without having started a picture.
int KZfunc_standard_hist_draw(View* view, OMobj_id stock, KZstandard_hist_pick* pick) {
    const KZmodule_params s(stock, kModule);
    const View& v = *view;
    int nnodes = 0, cmin = 0, cmax = 0;
    if (!s.get("nnodes", nnodes)) return -1;
    MemberArray<int> coord;
    if (nnodes > 0 && !coord.fetch(stock, "coord", OM_GET_ARRAY_RD, 2 * static_cast<xp_long>(nnodes)))
        return s.fail_get("coord", -1);
    if (!s.get("coord_min", cmin) || !s.get("coord_max", cmax)) return -1;

    begin_draw(v);
    if (nnodes > 0) draw_polyline(v, kCurve, 2, coord.data(), nnodes);
    coord.release();
    // Guards the division in column_of; the subtraction is widened because the two ends can be far
    // apart.
    if (static_cast<int64_t>(cmax) - cmin > 0 && nnodes > 0) {
        const int W = v.w - 20, y = (v.h - 10) / 2;
        int a = 0, b = 0;
        const bool has_min = column_of(pick->min, cmin, cmax, W, a);
        const bool has_max = column_of(pick->max, cmin, cmax, W, b);
        if (has_min) draw_marker(v, a + 10);
        if (has_max) draw_marker(v, b + 10);
        const int left = 10, right = v.w - 10;
        if (has_min && has_max) {
            if (a != b) draw_line(v, kMarker, 1, a + 10, y, b + 10, y);
        } else if (has_max) {
            // The hidden bound lies beyond an edge, so the line runs to that edge. With cmin = 0,
            // cmax = 1000 and a pick of -200 ... 400, it goes from the left edge to the column of
            // 400. A minimum above cmax is possible because typed bounds are drawn before they are
            // sorted.
            if (pick->min < cmin) draw_line(v, kMarker, 1, left, y, b + 10, y);
            if (pick->min > cmax) draw_line(v, kMarker, 1, right, y, b + 10, y);
        } else if (has_min) {
            if (pick->max < cmin) draw_line(v, kMarker, 1, left, y, a + 10, y);
            if (pick->max > cmax) draw_line(v, kMarker, 1, right, y, a + 10, y);
        } else if ((pick->min < cmin && pick->max > cmax) || (pick->max < cmin && pick->min > cmax)) {
            // With both bounds hidden, the line crosses the full width only if they enclose the
            // drawn range; two bounds on the same side draw nothing.
            draw_line(v, kMarker, 1, left, y, right, y);
        }
    }
    draw_axes(v);
    return 1;
}

int KZstandard_hist_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params p(obj, kModule);
    OMobj_id in = sub(obj, "in");
    View view;
    if (!view_of(obj, "view_in", view)) return 1;  // nothing to draw into yet
    if (!check_view_size(view, kModule)) return 0;
    int perHigh = 0, mouseX = 0, mouseState = 0, minval = 0, maxval = 0, mode = 0;
    int stk_minval = 0, stk_maxval = 0, stk_pntval = 0;
    if (!p.get("perHigh", perHigh) || !p.get("mouseX", mouseX) || !p.get("mouseState", mouseState) ||
        !p.get("minval", minval) || !p.get("maxval", maxval) || !p.get("mode", mode) ||
        !p.get("stk_minval", stk_minval) || !p.get("stk_maxval", stk_maxval) || !p.get("stk_pntval", stk_pntval))
        return 0;
    OMobj_id stock = sub(obj, "stock");
    const KZmodule_own_writes own(obj);
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seq) != 0; };
    auto step_failed = [&](const char* name) {
        p.fail(name);
        return 0;
    };
    // The anchor is loaded from stk_pntval because a drag spans several updates, while this struct
    // lives for one.
    KZstandard_hist_pick pick{minval, maxval, stk_pntval};
    // writes the bounds in ascending order when they are not
    auto sort_and_write = [&]() {
        if (pick.min <= pick.max) return true;
        std::swap(pick.min, pick.max);
        return p.set("minval", pick.min) && p.set("maxval", pick.max);
    };
    // The copies let the typed-value branch tell a user's entry from the module's own write: a
    // minval that changed but equals stk_minval is ignored there.
    auto write_copies = [&]() { return p.set("stk_minval", pick.min) && p.set("stk_maxval", pick.max); };

    // Only the first matching branch runs, so a mouse event that arrives together with new data
    // does not move the pick.
    if (changed("in") || changed("view_in") || changed("perHigh")) {
        if (KZfunc_standard_hist_mode(in, mode, &pick) != 1) return step_failed("KZfunc_standard_hist_mode");
        if (KZfunc_standard_hist_calc(in, stock, &view, perHigh, &pick) != 1)
            return step_failed("KZfunc_standard_hist_calc");
        if (!sort_and_write() || !write_copies()) return 0;
    } else if (changed("mode")) {
        // The polyline does not depend on the mode, so the stored one is drawn again without a
        // rebuild.
        if (KZfunc_standard_hist_mode(in, mode, &pick) != 1) return step_failed("KZfunc_standard_hist_mode");
        if (KZfunc_standard_hist_draw(&view, stock, &pick) != 1) return step_failed("KZfunc_standard_hist_draw");
        if (!p.set("minval", pick.min) || !p.set("maxval", pick.max) || !write_copies()) return 0;
    } else if (changed("mouseX") || changed("mouseState")) {
        if (KZfunc_standard_hist_mouse(in, &view, stock, mouseX, mouseState, mode, &pick) != 1)
            return step_failed("KZfunc_standard_hist_mouse");
        if (!write_copies() || !p.set("stk_pntval", pick.anchor) || !p.set("minval", pick.min) ||
            !p.set("maxval", pick.max))
            return 0;
    } else if ((changed("minval") && minval != stk_minval) || (changed("maxval") && maxval != stk_maxval)) {
        if (KZfunc_standard_hist_mode(in, mode, &pick) != 1) return step_failed("KZfunc_standard_hist_mode");
        if (KZfunc_standard_hist_draw(&view, stock, &pick) != 1) return step_failed("KZfunc_standard_hist_draw");
        if (!sort_and_write() || !write_copies()) return 0;
    }
    return 1;
}
