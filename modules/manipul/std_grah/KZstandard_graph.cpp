// standard_graph: the cut-out CT value histogram drawn as a line graph into a view, with a threshold set by
// the mouse as a fraction of the graph's CT value range ("thres_rate"), marked by a vertical line and read
// out as a CT value and a count.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calc/KZcalc_interp.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/std_grah/KZstandard_graph.h"

using namespace kz::ctstat;

namespace {

constexpr const char* kModule = "standard_graph";
constexpr const char* kFont = "Segoe UI";
// Texts are read into buffers of 512 bytes; the read-out line has room for 255 characters.
constexpr size_t kLabelBytes = 511;
constexpr size_t kLineBytes = 255;

// A string member of a group, cut to the label buffer at a character boundary; empty when it cannot be read.
std::string label(OMobj_id group, const char* name) {
    char* s = nullptr;
    std::string out;
    if (OMget_name_str_val(group, OMstr_to_name(name), &s, 0) == OM_STAT_SUCCESS && s) out = s;
    std::free(s);
    return cut_utf8(out, kLabelBytes);
}

// "<label>=<value in %.3e>" within the read-out line's 255 characters; a long label is cut, never the number.
std::string readout_line(const std::string& lab, double value) {
    char num[64];
    std::snprintf(num, sizeof num, "=%.3e", value);
    const std::string n(num);
    return cut_utf8(lab, kLineBytes - n.size()) + n;
}

}  // namespace

int KZfunc_standard_graph_calc(OMobj_id in, View* view, int perHigh, OMobj_id stock) {
    const KZmodule_params s(stock, kModule), i(in, kModule);
    const int W = view->w - 20, H = view->h - 20;
    if (W < 10 || H < 10) return s.fail("width, height value too small.", -1);
    int npnt = 0;
    if (!i.get("npnt", npnt)) return -1;
    if (npnt < 2) return s.set("nnodes", 0) ? 1 : -1;
    MemberArray<double> xval, yval, range;
    if (!xval.fetch(in, "xval", OM_GET_ARRAY_RD, npnt)) return i.fail_get("xval", -1);
    if (!yval.fetch(in, "yval", OM_GET_ARRAY_RD, npnt)) return i.fail_get("yval", -1);
    if (!range.fetch(in, "range", OM_GET_ARRAY_RD, 4)) return i.fail_get("range", -1);
    const double x0 = range[0], x1 = range[2];
    double y0 = range[1], y1 = range[3] * perHigh / 100.0;
    if (std::fabs(y1 - y0) < 1e-10) {
        y0 -= 0.5;
        y1 += 0.5;
    }
    // a scale without a positive denominator draws no curve
    if (!(y1 - y0 > 0.0) || !(x1 - x0 > 0.0)) return s.set("nnodes", 0) ? 1 : -1;
    const double sy = H / (y1 - y0);
    const int n = npnt > W ? W : npnt;
    if (!s.set("nnodes", n)) return -1;
    MemberArray<int> coord;
    if (!coord.fetch(stock, "coord", OM_GET_ARRAY_RW, 2 * static_cast<xp_long>(n)))
        return s.fail_set("coord", -1);
    if (npnt > W) {  // more bins than pixel columns: one interpolated point per column
        const double dx = (x1 - x0) / (W - 1);
        for (int p = 0; p < W; ++p) {
            const double x = x0 + p * dx;
            double y = 0;
            KZcalc_interp_line1d_dvalue(npnt, xval.data(), yval.data(), &x, &y);
            coord[2 * p] = p + 10;
            coord[2 * p + 1] = trunc_int(H - (y - y0) * sy) + 10;
        }
    } else {
        const double sx = W / (x1 - x0);
        for (int k = 0; k < npnt; ++k) {
            coord[2 * k] = trunc_int((xval[k] - xval[0]) * sx) + 10;
            coord[2 * k + 1] = trunc_int(H - (yval[k] - y0) * sy) + 10;
        }
    }
    return 1;
}

int KZfunc_standard_graph_draw(OMobj_id in, View* view, OMobj_id stock, double* rate, int labelVis) {
    const KZmodule_params s(stock, kModule), i(in, kModule);
    const View& v = *view;
    const std::string title = label(in, "title");
    std::string xlab = label(in, "xlab"), ylab = label(in, "ylab");
    if (xlab.empty()) xlab = "X";
    if (ylab.empty()) ylab = "Y";

    int npnt = 0;
    if (!i.get("npnt", npnt)) return -1;
    bool readout = false;
    double tx = 0, ty = 0;
    if (npnt > 0) {
        MemberArray<double> xval, yval, range;
        if (!xval.fetch(in, "xval", OM_GET_ARRAY_RD, npnt)) return i.fail_get("xval", -1);
        if (!yval.fetch(in, "yval", OM_GET_ARRAY_RD, npnt)) return i.fail_get("yval", -1);
        if (!range.fetch(in, "range", OM_GET_ARRAY_RD, 4)) return i.fail_get("range", -1);
        tx = range[0] + (range[2] - range[0]) * *rate;
        // the count at the threshold needs an interval of two bins
        readout = npnt >= 2 && KZcalc_interp_line1d_dvalue(npnt, xval.data(), yval.data(), &tx, &ty) >= 0;
    }
    int nnodes = 0;
    if (!s.get("nnodes", nnodes)) return -1;
    MemberArray<int> coord;
    if (nnodes > 0 && !coord.fetch(stock, "coord", OM_GET_ARRAY_RD, 2 * static_cast<xp_long>(nnodes)))
        return s.fail_get("coord", -1);

    begin_draw(v);
    if (nnodes > 0) draw_polyline(v, kCurve, 2, coord.data(), nnodes);
    coord.release();
    if (nnodes > 0 && *rate >= 0.0 && *rate <= 1.0)
        draw_marker(v, trunc_int(static_cast<float>((v.w - 20) * *rate)) + 10);
    if (labelVis && !title.empty()) draw_text(v, kWhite, kFont, title, 20, 10);
    if (labelVis && nnodes > 0 && readout) {
        draw_text(v, kWhite, kFont, readout_line(xlab, tx), 20, v.h / 2);
        draw_text(v, kWhite, kFont, readout_line(ylab, ty), 20, v.h / 2 + 20);
    }
    draw_axes(v);
    return 1;
}

int KZstandard_graph_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params p(obj, kModule);
    OMobj_id in = sub(obj, "in");
    View view;
    if (!view_of(obj, "view_in", view)) return 1;  // nothing to draw into yet
    if (!check_view_size(view, kModule)) return 0;
    int perHigh = 0, mouseX = 0, mouseState = 0, labelVis = 0;
    if (!p.get("perHigh", perHigh) || !p.get("mouseX", mouseX) || !p.get("mouseState", mouseState) ||
        !p.get("labelVis", labelVis))
        return 0;
    OMobj_id stock = sub(obj, "stock");
    const KZmodule_own_writes own(obj);
    auto changed = [&](const char* name) { return OMchanged(sub(obj, name), seq) != 0; };

    if (changed("in") || changed("view_in") || changed("perHigh")) {
        if (KZfunc_standard_graph_calc(in, &view, perHigh, stock) != 1) {
            p.fail("KZfunc_standard_graph_calc");
            return 0;
        }
    } else if ((changed("mouseX") || changed("mouseState")) && view.w - 20 > 0) {
        // a plot without width gives no rate: the threshold stays where it was
        double rate = static_cast<double>(mouseX - 10) / (view.w - 20);
        if (rate < 0.0) rate = 0.0;
        if (rate > 1.0) rate = 1.0;
        if (!p.set("thres_rate", rate)) return 0;
    }
    double rate = 0;
    if (!p.get("thres_rate", rate)) return 0;
    if (KZfunc_standard_graph_draw(in, &view, stock, &rate, labelVis) != 1) {
        p.fail("KZfunc_standard_graph_draw");
        return -1;
    }
    return 1;
}
