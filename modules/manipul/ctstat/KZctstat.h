// What the CT statistics modules (histograms, value profiles, their graphs and the CT sub-range) share beside
// the module helper (misc/KZmodule.h): kit arrays of members held until the holder goes, and the 2D graph
// drawing into a view (one element between a push and a pop, pixel coordinates kept within 16 bits).
#pragma once

#include <cstdint>
#include <string>

#include "arr.h"
#include "gfx_gd.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace kz::ctstat {

// A sub-object by name (null when there is none).
OMobj_id sub(OMobj_id parent, const char* name);

// The array of one member, fetched as type T and released when the holder goes (or on release()).
template <class T>
class MemberArray {
public:
    MemberArray() = default;
    MemberArray(const MemberArray&) = delete;
    MemberArray& operator=(const MemberArray&) = delete;
    ~MemberArray() { release(); }

    // Fetches the member in an access mode (OM_GET_ARRAY_RD or OM_GET_ARRAY_RW); false, with nothing held,
    // when it cannot be obtained or holds fewer than `need` elements.
    bool fetch(OMobj_id parent, const char* name, int mode, xp_long need) {
        release();
        int type = type_code();
        void* p = nullptr;
        xp_long n = 0;
        OMobj_id o = sub(parent, name);
        if (OMis_null_obj(o) || OMget_array_sz_n(o, &type, &p, &n, mode) != OM_STAT_SUCCESS || !p) {
            if (p) ARRfree_f(p, __FILE__, __LINE__);
            return false;
        }
        data_ = static_cast<T*>(p);
        size_ = n;
        if (type != type_code() || n < need) {
            release();
            return false;
        }
        return true;
    }
    void release() {
        if (data_) ARRfree_f(data_, __FILE__, __LINE__);
        data_ = nullptr;
        size_ = 0;
    }
    T* data() const { return data_; }
    T& operator[](xp_long i) const { return data_[i]; }
    xp_long size() const { return size_; }

private:
    static constexpr int type_code() {
        if constexpr (sizeof(T) == 4 && static_cast<T>(0.5) != 0)
            return OM_TYPE_FLOAT;
        else if constexpr (sizeof(T) == 8 && static_cast<T>(0.5) != 0)
            return OM_TYPE_DOUBLE;
        else
            return OM_TYPE_INT;
    }
    T* data_ = nullptr;
    xp_long size_ = 0;
};

// ---------------- windows of a histogram or profile ----------------

// The ends a <= b of a window of at least two of n points (n >= 2): held within 0 ... n - 1, put in order,
// and equal ends widened down by one, or up from 0.
void order_window(int& a, int& b, int n);

// Copies points a ... b of (sx, sy) into (ox, oy) and sets the window's range: first abscissa, smallest
// ordinate, last abscissa, largest ordinate.
template <class T>
void copy_window(const T* sx, const T* sy, int a, int b, T* ox, T* oy, T* range) {
    for (int i = a; i <= b; ++i) {
        ox[i - a] = sx[i];
        oy[i - a] = sy[i];
    }
    T lo = oy[0], hi = oy[0];
    for (int i = 1; i <= b - a; ++i) {
        if (oy[i] < lo) lo = oy[i];
        if (oy[i] > hi) hi = oy[i];
    }
    range[0] = sx[a];
    range[1] = lo;
    range[2] = sx[b];
    range[3] = hi;
}

// ---------------- graphs ----------------

// A view to draw into: its record and the window's width and height in pixels.
struct View {
    GDview* view = nullptr;
    int w = 0;
    int h = 0;
};

// 1 with the view of the member `name` filled in; 0 when there is nothing to draw into yet (no view, or no
// window or drawing state).
int view_of(OMobj_id module, const char* name, View& v);
// The view's width and height checked for drawing: 1, or 0 after reporting "parentWidth is too small" or
// "parentHeight is too small".
int check_view_size(const View& v, const char* module);

// A value truncated toward zero, held within the 32-bit range (NaN gives 0).
int trunc_int(double v);
// A pixel coordinate held within the 16-bit range.
short pixel16(int v);

inline constexpr float kCurve[3] = {1.0f, 0.0f, 1.0f};
inline constexpr float kMarker[3] = {1.0f, 1.0f, 0.0f};
inline constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

// Has the view refresh itself and makes it drawable.
void begin_draw(const View& v);
// One polyline of n points (x, y pairs) as its own element: push, colour, width, draw mode 0, line style 0,
// the points held within 16 bits, pop.
void draw_polyline(const View& v, const float* rgb, int width, const int* xy, int n);
// A line from (x0, y0) to (x1, y1) as its own element.
void draw_line(const View& v, const float* rgb, int width, int x0, int y0, int x1, int y1);
// A vertical marker line at pixel column x from y = 9 to the plot's bottom edge (h - 10), yellow, width 1.
void draw_marker(const View& v, int x);
// The axes: (9, 9), (9, h - 10), (w - 10, h - 10), white, width 1.
void draw_axes(const View& v);
// A text at (x, y) as its own element: push, colour, font, draw mode 0, text, pop.
void draw_text(const View& v, const float* rgb, const char* font, const std::string& text, int x, int y);

// The abscissa under the mouse of a graph whose plot spans the values a (left edge, x = 10) to b (right
// edge, x = w - 10): trunc((b - a + 0.5) * f + a) with f = (mouseX - 10) / (w - 20), held within a ... b.
// False (v untouched) when the plot has no width (w <= 20).
bool pick_abscissa(int mouseX, int w, int a, int b, int& v);

// The longest start of text of at most max_bytes bytes that does not split a UTF-8 character.
std::string cut_utf8(const std::string& text, size_t max_bytes);

}  // namespace kz::ctstat
