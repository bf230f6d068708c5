// Range-bar mouse control: a horizontal bar drawn into a view on which a threshold or a range is set by
// dragging; the chosen values reach the module's parameters when the button is released.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "gfx_gd.h"
#include "menus/generic/KZgeneric.h"

using kz::menus::text_or_empty;

namespace {

constexpr int kPress = 1, kMove = 2, kRelease = 3;

bool empty_scale(double lo, double hi) { return hi - lo < 1e-20 || lo > hi; }

short px(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

// The drawing calls of one bar; `ok` turns false at the first call the view refuses.
struct Pen {
    GDview* v;
    bool ok = true;

    void line(int x0, int y0, int x1, int y1) {
        const short xy[4] = {px(x0), px(y0), px(x1), px(y1)};
        ok = GD2d_draw_polyline(v->State, 2, xy) == 1 && ok;
    }
    void fill_rect(int x0, int y0, int x1, int y1) {
        const short xy[4] = {px(x0), px(y0), px(x1), px(y1)};
        ok = GD2d_draw_fillrects(v->State, 2, xy) == 1 && ok;
    }
    void text(const std::string& s, int x, int y) {
        const short pos[2] = {px(x), px(y)};
        ok = GD2d_draw_text(v->State, s.c_str(), pos) == 1 && ok;
    }
};

void pen(GDview* v, float r, float g, float b) {
    const float rgb[3] = {r, g, b};
    GDstate_set_color(v, rgb);
    GDstate_set_line_width(v, 1);
    GDstate_set_draw_mode(v, 0);
    GDstate_set_line_style(v, 0);
}

}  // namespace

int KZfunc_mouse_ui_value(GDview* view, int mouseX, int mouseState, double lo, double hi, int graphType, int mode,
                          double* value1, double* value2, double* tmpval, int* tmpsw) {
    if (empty_scale(lo, hi)) return 0;
    const double e = (mouseX - 10) / static_cast<double>(view->Winfo->w - 20);
    if (graphType == 0) {
        const double f = std::clamp(lo + (hi - lo) * e, lo, hi);
        if (mode == 0 || mode == 1) {
            *value1 = f;
        } else if ((mode == 2 || mode == 3) && mouseState == kPress) {
            *value1 = *value2 = *tmpval = f;
        } else if ((mode == 2 || mode == 3) && (mouseState == kMove || mouseState == kRelease)) {
            *value1 = std::min(f, *tmpval);
            *value2 = f > *tmpval ? f : *tmpval;
        }
    } else if (graphType == 1) {
        // left half: the lower bound from lo up to 0; right half: the upper bound from 0 up to hi
        const double lower = std::clamp(lo * (1.0 - 2.0 * std::max(e, 0.0)), lo, 0.0);
        const double upper = std::clamp(hi * 2.0 * (std::min(e, 1.0) - 0.5), 0.0, hi);
        if (mouseState == kPress) {
            if (e < 0.5) {
                *value1 = lower;
                *tmpsw = 1;
            } else {
                *value2 = upper;
                *tmpsw = 2;
            }
        } else if (mouseState == kMove || mouseState == kRelease) {
            if (*tmpsw == 1) *value1 = lower;
            if (*tmpsw == 2) *value2 = upper;
        }
    }
    return 1;
}

int KZfunc_mouse_ui_draw(GDview* view, double lo, double hi, int graphType, int mode, double value1, double value2,
                         int title_type, const std::string& title1, const std::string& title2) {
    if (!view || !view->Winfo || !view->State) return 0;
    const int W = view->Winfo->w, H = view->Winfo->h;
    const int hw = W / 2, hh = H / 2;
    Pen d{view};
    GDview_call_func(view, "view_refresh", 0);
    GDstate_set_drawable(view, 1);

    GDstack_push(view);
    pen(view, 1.0f, 1.0f, 1.0f);
    if (graphType == 0 || graphType == 1) {
        d.line(9, 9, 9, hh);
        d.line(W - 10, 9, W - 10, hh);
        if (graphType == 1) d.line(hw, 9, hw, hh);
        d.line(9, hh, W - 10, hh);
    }
    GDstack_pop(view);
    if ((graphType != 0 && graphType != 1) || empty_scale(lo, hi)) return d.ok ? 1 : 0;

    const auto marker_x = [&](double v) {
        double t = std::fabs(hi - lo) < 1e-10 ? 0.5 : std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
        return static_cast<int>((W - 20) * t) + 10;
    };
    const bool range = graphType == 1 || mode == 2 || mode == 3;
    const bool known = graphType == 1 ? (mode == 0 || mode == 1) : (mode >= 0 && mode <= 3);
    if (!known) return d.ok ? 1 : 0;
    int x1 = marker_x(value1), x2 = marker_x(value2);
    if (range && x2 < x1) {
        std::swap(x1, x2);
        std::swap(value1, value2);
    }

    // label formats: titles alone, values to one decimal, or values as whole percent
    const int tt = title_type == 1 || title_type == 2 ? title_type : 0;
    const auto label = [&](const char* one, const char* percent, const std::string& title, auto... values) {
        if (tt == 0) return title;
        return KZmodule_format(tt == 1 ? one : percent, title.c_str(), values...);
    };
    std::string label1, label2;

    GDstack_push(view);
    pen(view, 1.0f, 1.0f, 0.0f);
    d.fill_rect(x1 - 1, 11, x1 + 1, hh);
    if (range) d.fill_rect(x2 - 1, 11, x2 + 1, hh);
    const bool inside = graphType == 0 ? mode == 2 : mode == 0;
    if (graphType == 0 && mode == 0) {
        d.line(9, 14, x1 - 1, 14);
        label1 = label("%s < %.1f", "%s < %.0f(%%)", title1, value1);
    } else if (graphType == 0 && mode == 1) {
        d.line(W - 10, 14, x1 + 1, 14);
        label1 = label("%s > %.1f", "%s > %.0f(%%)", title1, value1);
    } else if (inside) {
        d.line(x1 + 1, 14, x2 - 1, 14);
        if (graphType == 0) {
            label1 = label("%s %.1f - %.1f", "%s %.0f - %.0f(%%)", title1, value1, value2);
        } else {
            label1 = label("%s > %.1f", "%s > %.0f(%%)", title1, value1);
            label2 = label("%s < %.1f", "%s < %.0f(%%)", title2, value2);
        }
    } else {
        d.line(9, 14, x1 - 1, 14);
        d.line(W - 10, 14, x2 + 1, 14);
        if (graphType == 0) {
            label1 = label("%s under %.1f & over %.1f", "%s under %.0f & over %.0f(%%)", title1, value1, value2);
        } else {
            label1 = label("%s < %.1f", "%s < %.0f(%%)", title1, value1);
            label2 = label("%s > %.1f", "%s > %.0f(%%)", title2, value2);
        }
    }
    GDstack_pop(view);

    GDstack_push(view);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    GDstate_set_color(view, white);
    GDstate_set_draw_mode(view, 0);
    GDstate_set_font(view, "Segoe UI");
    d.text(label1, 5, hh + 2);
    if (graphType == 1) d.text(label2, hw + 5, hh + 2);
    GDstack_pop(view);
    return d.ok ? 1 : 0;
}

int KZmouse_ui_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "mouse_ui");
    OMobj_id view_in = OMfind_subobj(obj, OMstr_to_name("view_in"), OM_OBJ_RD);
    if (OMis_null_obj(view_in)) return 1;
    GDview* view = GDget_local(view_in, GDview_init);
    if (!view || !view->Winfo || !view->State) return 1;
    if (view->Winfo->w < 25) return p.fail("parentWidth is too small");
    if (view->Winfo->h < 2) return p.fail("parentHeight is too small");

    // the pointer: an unreadable position or state is not reported
    struct Pointer {
        int value = 0;
        bool read = false, changed = false;
    } mouse_x, mouse_state;
    const auto look = [&](const char* name, Pointer& ptr) {
        OMobj_id o = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
        ptr.read = !OMis_null_obj(o) && OMget_int_val(o, &ptr.value) == 1;
        ptr.changed = ptr.read && OMchanged(o, seq_num) == 1;
    };
    look("mouseX", mouse_x);
    look("mouseState", mouse_state);

    int graphType = 0, mode = 0, tmpsw = 0, title_type = 0;
    double lo = -100.0, hi = 100.0, value1 = 0, value2 = 0, tmpval = 0;
    if (!p.get("graphType", graphType)) return 0;
    if (graphType != 0) {
        if (!p.get("mode1", mode)) return 0;
    } else if (!p.get("mode0", mode) || !p.get("minval", lo) || !p.get("maxval", hi)) {
        return 0;
    }
    if (!p.get("value1", value1) || !p.get("value2", value2) || !p.get("tmpval", tmpval) || !p.get("tmpsw", tmpsw) ||
        !p.get("title_type", title_type))
        return 0;
    const std::string title1 = text_or_empty(obj, "title1"), title2 = text_or_empty(obj, "title2");

    // a pointer without a position maps nothing
    if (mouse_x.read && (mouse_x.changed || mouse_state.changed)) {
        const int state = mouse_state.read ? mouse_state.value : 0;
        if (KZfunc_mouse_ui_value(view, mouse_x.value, state, lo, hi, graphType, mode, &value1, &value2, &tmpval,
                                  &tmpsw) == 1) {
            if (!p.set("tmpval", tmpval) || !p.set("tmpsw", tmpsw)) return 0;
            if (state == kRelease && (!p.set("value1", value1) || !p.set("value2", value2))) return 0;
        }
    }
    if (KZfunc_mouse_ui_draw(view, lo, hi, graphType, mode, value1, value2, title_type, title1, title2) != 1)
        return p.fail("KZfunc_mouse_ui_draw");
    return 1;
}
