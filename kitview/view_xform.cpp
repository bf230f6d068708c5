// The view transform of a View: reading, writing and the mouse's edits; the Views of a network.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arr.h"
#include "om.h"
#include "view.h"
#include "view_scene.h"

namespace kz::view {

namespace {

OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), 0); }

// Copies the first n floats of the named array. A longer array is accepted; a missing or shorter
// one gives false and leaves out untouched.
bool read_floats(OMobj_id parent, const char* name, float* out, int n) {
    OMobj_id o = sub(parent, name);
    if (OMis_null_obj(o)) return false;
    int type = DTYPE_FLOAT;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(o, &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return false;
    const bool ok = count >= n;
    if (ok) std::memcpy(out, p, sizeof(float) * static_cast<size_t>(n));
    // Released on the too-short path as well, which is why the length test does not return early.
    ARRfree(p);
    return ok;
}

bool write_floats(OMobj_id parent, const char* name, const float* in, int n) {
    OMobj_id o = sub(parent, name);
    return !OMis_null_obj(o) && OMset_array(o, DTYPE_FLOAT, const_cast<float*>(in), n, OM_SET_ARRAY_COPY) == 1;
}

// a = a * b (4 x 4, row by row)
void mul(float* a, const double* b) {
    // The product is built apart from a, because each element of a row of a is still needed for
    // the later columns of that row.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = static_cast<float>(s);
        }
    std::memcpy(a, r, sizeof r);
}

// Walks depth first and adds Views in the order met. A View ends the descent, so one nested inside
// another is not listed, and the depth limit bounds the recursion.
void collect(OMobj_id o, std::vector<OMobj_id>& out, int depth) {
    if (depth > 64) return;
    if (kz::kit::is_of_type(o, "View")) {
        out.push_back(o);
        return;
    }
    int n = 0;
    if (OMget_num_subobjs(o, &n) != 1) return;
    for (int i = 0; i < n; ++i) {
        OMobj_id c;
        if (OMget_array_subobj(o, i, &c, 0) != 1) continue;
        // links and references lead elsewhere in the tree: only what lies here counts
        OMobj_id t;
        if (OMget_obj_val(c, &t) != 1 || t != c) continue;
        collect(c, out, depth + 1);
    }
}

}  // namespace

std::vector<OMobj_id> views(OMobj_id under) {
    std::vector<OMobj_id> out;
    collect(under, out, 0);
    return out;
}

int read_xform(OMobj_id view, Xform& x) {
    OMobj_id g = sub(view, "xform");
    if (OMis_null_obj(g)) return -1;
    // x is reset before the reads, so after -1 it may hold a mix of defaults and stored values;
    // use it only when the result is 1.
    x = Xform{};
    if (!read_floats(g, "mat", x.mat, 16) || !read_floats(g, "xlate", x.xlate, 3) ||
        !read_floats(g, "center", x.center, 3) || !read_floats(g, "ocenter", x.ocenter, 3) ||
        !read_floats(g, "dcenter", x.dcenter, 3))
        return -1;
    if (OMget_name_int_val(g, OMstr_to_name("xform_set"), &x.set) != 1) return -1;
    return 1;
}

int write_xform(OMobj_id view, const Xform& x) {
    OMobj_id g = sub(view, "xform");
    if (OMis_null_obj(g)) return -1;
    // The arrays are written in turn and the first failure stops the chain. Those already written
    // stay changed, and xform_set is not touched.
    if (!write_floats(g, "mat", x.mat, 16) || !write_floats(g, "xlate", x.xlate, 3) ||
        !write_floats(g, "center", x.center, 3) || !write_floats(g, "ocenter", x.ocenter, 3) ||
        !write_floats(g, "dcenter", x.dcenter, 3))
        return -1;
    // The flag is stored as 1 whatever x.set holds.
    return OMset_name_int_val(g, OMstr_to_name("xform_set"), 1) == 1 ? 1 : -1;
}

void to_view(const Xform& x, const double p[3], double v[3]) {
    // The point is a row vector taken relative to center, so mat turns and scales about that
    // point. With an identity mat, center (1, 0, 0), xlate (0.5, 0, 0) and dcenter zero, p = (3,
    // 0, 0) becomes (2.5, 0, 0). ocenter takes no part.
    const double q[4] = {p[0] - x.center[0], p[1] - x.center[1], p[2] - x.center[2], 1.0};
    for (int j = 0; j < 3; ++j) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += q[k] * x.mat[k * 4 + j];
        v[j] = s + x.xlate[j] + x.dcenter[j];
    }
}

int drag(OMobj_id view, Drag kind, int x0, int y0, int x1, int y1) {
    Xform x;
    if (read_xform(view, x) != 1) return -1;
    int h = 0;
    if (OMget_name_int_val(view, OMstr_to_name("height"), &h) != 1 || h < 1) return -1;
    const double dx = x1 - x0, dy = y1 - y0;
    if (kind == Drag::Rotate) {
        // Half a degree per pixel, in radians: a drag of 90 pixels turns by 45 degrees.
        constexpr double kRad = 0.5 * 3.14159265358979323846 / 180.0;
        const double ay = dx * kRad, ax = dy * kRad;
        // row vectors: v' = v * R; the near side (+z) moves right for ay > 0 and down for ax > 0
        const double ry[16] = {std::cos(ay), 0, -std::sin(ay), 0, 0, 1, 0, 0, std::sin(ay), 0, std::cos(ay), 0,
                               0, 0, 0, 1};
        const double rx[16] = {1, 0, 0, 0, 0, std::cos(ax), std::sin(ax), 0, 0, -std::sin(ax), std::cos(ax), 0,
                               0, 0, 0, 1};
        // Multiplying on the right applies the new turn after the existing ones, so it goes about
        // the axes of the view and not those of the turned model.
        mul(x.mat, ry);
        mul(x.mat, rx);
    } else if (kind == Drag::Pan) {
        // with the mouse: by the pixels per view unit of the picture's frame
        int w = 0;
        OMget_name_int_val(view, OMstr_to_name("width"), &w);
        Scene scene;
        build_scene(view, x, scene);
        // The width may be unreadable here, hence the floor of 1; a missing height has already
        // ended the drag.
        const double ppu = frame_of(scene, std::max(w, 1), h).ppu;
        x.xlate[0] += static_cast<float>(dx / ppu);
        // Window y grows downwards and view y upwards, hence the minus. At a ppu of 50, a drag of
        // 100 pixels down lowers xlate[1] by 2.
        x.xlate[1] -= static_cast<float>(dy / ppu);
    } else {
        // This is 1.01 to the power -dy: 10 pixels up scale by about 1.105, 10 down by about
        // 0.905. The factor stays positive, and many small steps multiply to the same zoom as one
        // long one.
        const double f = std::exp(-dy * std::log(1.01));
        const double s[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1};
        mul(x.mat, s);
    }
    return write_xform(view, x);
}

}  // namespace kz::view
