// Shared parts of the CT statistics modules: member arrays, windows and the 2D graph drawing.
#include "manipul/ctstat/KZctstat.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "err.h"

namespace kz::ctstat {

// Prepares value windows, holds numbers within drawable ranges and draws graph elements into a
// view. A drawing caller gets its View from view_of, checks the size, calls begin_draw and then
// draws; lines, marker and axes all end in draw_polyline. Each element pushes the graphics state,
// sets what it needs and pops it again, so that its colour or font does not carry over to the next
// one.
OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW); }

// With n = 10, ends 12 and 15 are both held at 9 and then widened to 8 and 9.
void order_window(int& a, int& b, int n) {
    a = std::clamp(a, 0, n - 1);
    b = std::clamp(b, 0, n - 1);
    if (a > b) std::swap(a, b);
    if (a == b) {
        if (a == 0)
            b = 1;
        else
            --a;
    }
}

int view_of(OMobj_id module, const char* name, View& v) {
    OMobj_id o = sub(module, name);
    if (OMis_null_obj(o)) return 0;
    GDview* view = GDget_local(o, GDview_init);
    // State is tested here because the drawing functions pass it on without a check of their own.
    if (!view || !view->Winfo || !view->State) return 0;
    v.view = view;
    v.w = view->Winfo->w;
    v.h = view->Winfo->h;
    return 1;
}

int check_view_size(const View& v, const char* module) {
    if (v.w < 2) {
        KZmodule_error(module, "parentWidth is too small");
        return 0;
    }
    if (v.h < 2) {
        KZmodule_error(module, "parentHeight is too small");
        return 0;
    }
    return 1;
}

int trunc_int(double v) {
    // NaN is the one value unequal to itself. It would pass both range tests below and reach the
    // cast, which is undefined for it.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(v);
}

short pixel16(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

namespace {

void begin_element(const View& v, const float* rgb, int width) {
    GDstack_push(v.view);
    GDstate_set_color(v.view, rgb);
    GDstate_set_line_width(v.view, width);
    GDstate_set_draw_mode(v.view, 0);
    GDstate_set_line_style(v.view, 0);
}

}  // namespace

void begin_draw(const View& v) {
    GDview_call_func(v.view, "view_refresh", 0);
    GDstate_set_drawable(v.view, 1);
}

void draw_polyline(const View& v, const float* rgb, int width, const int* xy, int n) {
    std::vector<short> pts(2 * static_cast<size_t>(n));
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = pixel16(xy[i]);
    begin_element(v, rgb, width);
    GD2d_draw_polyline(v.view->State, n, pts.data(), nullptr, nullptr, 0);
    GDstack_pop(v.view);
}

void draw_line(const View& v, const float* rgb, int width, int x0, int y0, int x1, int y1) {
    const int xy[4] = {x0, y0, x1, y1};
    draw_polyline(v, rgb, width, xy, 2);
}

void draw_marker(const View& v, int x) { draw_line(v, kMarker, 1, x, 9, x, v.h - 10); }

void draw_axes(const View& v) {
    const int xy[6] = {9, 9, 9, v.h - 10, v.w - 10, v.h - 10};
    draw_polyline(v, kWhite, 1, xy, 3);
}

void draw_text(const View& v, const float* rgb, const char* font, const std::string& text, int x, int y) {
    const short pos[2] = {pixel16(x), pixel16(y)};
    GDstack_push(v.view);
    GDstate_set_color(v.view, rgb);
    GDstate_set_font(v.view, font);
    GDstate_set_draw_mode(v.view, 0);
    GD2d_draw_text(v.view->State, text.c_str(), pos, nullptr, 0);
    GDstack_pop(v.view);
}

bool pick_abscissa(int mouseX, int w, int a, int b, int& v) {
    if (w - 20 <= 0) return false;
    const float f = static_cast<float>(static_cast<double>(mouseX - 10) / static_cast<double>(w - 20));
    // With w = 220, a = 0, b = 10 and mouseX = 110, f is 0.5 and x is trunc(5.25) = 5. The extra
    // 0.5 lets b be reached a little before the right edge, from f = 10 / 10.5 on; the two tests
    // below catch a mouse outside the plot.
    double x = std::trunc((static_cast<double>(b) - a + 0.5) * f + a);
    if (x > b) x = b;
    if (x < a) x = a;
    v = static_cast<int>(x);
    return true;
}

std::string cut_utf8(const std::string& text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // text[n] is the first byte that would be cut. For the bytes 61 C3 A9 and a limit of 2,
    // text[2] is a continuation byte, so n drops to 1 and only the first character stays.
    size_t n = max_bytes;
    // back up over continuation bytes to the start of the character that does not fit
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace kz::ctstat
