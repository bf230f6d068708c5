// Drawing of the bone axes: the accepted axis of the selected part in red ("out1"), the points and lines of the
// work state ("out2") and its solid glyphs ("out3"), yellow while points are gathered, orange once computed.
#include <algorithm>
#include <memory>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_glyph.h"
#include "geom/KZgeom.h"
#include "manipul/common/KZbaxis.h"
#include "vacs/KZvacs.h"

namespace kz::baxis {

namespace {

// Fills three outputs from two sources: the first from the stored part of the bone-axis group, the
// other two from the work state that get_wk reads out of stock. draw owns the builders and hands
// them to work_state, which decides by pre_type, nset and count what to show and adds it through
// the small shape helpers. A helper returns false when an add fails, and draw turns that into one
// report and -1. A state with nothing to show counts as success and gives an output without
// shapes.
constexpr float kRed[3] = {1, 0, 0};
constexpr float kYellow[3] = {1, 1, 0};
constexpr float kOrange[3] = {1, 0.5f, 0};

// Lets unique_ptr free a builder through KZgeom_free, so an early return in draw releases the
// builders made so far.
struct FreeGeom {
    void operator()(KgeomBuilder* b) const { KZgeom_free(b); }
};
using Builder = std::unique_ptr<KgeomBuilder, FreeGeom>;

// Appends a glyph of n points and nt triangles (numbers local to the glyph) in one colour.
bool glyph(KgeomBuilder* b, const float* pts, int n, const int32_t* tris, int nt, const float* colour) {
    // The base is taken before the points are added, since it is the index the glyph's first point
    // will get. A second cylinder in one builder starts at 18, so its local triangle (0, 1, 2)
    // becomes (18, 19, 20). The buffer below holds 96 indices, which the 32 triangles of a
    // cylinder fill exactly; a larger glyph needs a larger buffer.
    const int32_t base = b->point_count;
    int32_t shifted[96];
    for (int i = 0; i < 3 * nt; ++i) shifted[i] = tris[i] + base;
    return KZgeom_add_points_uniform(b, pts, colour, n) == 1 && KZgeom_add_trilists(b, shifted, nt) == 1;
}

bool cylinder(KgeomBuilder* b, const double* a, const double* e, float radius, const float* colour) {
    const float ends[6] = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]),
                           static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2])};
    // Room for 18 points of 3 floats and 32 triangles of 3 indices; the sizes must stay in step
    // with the counts passed to glyph.
    float pts[54];
    int32_t tris[96];
    KZcalc_geocrt_wd_cylind(ends, &radius, pts, tris);
    return glyph(b, pts, 18, tris, 32, colour);
}

bool diamond(KgeomBuilder* b, const double* q, float size, const float* colour) {
    const float c[3] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
    float pts[18];
    int32_t tris[24];
    KZcalc_geocrt_wd_diamond(c, &size, pts, tris);
    return glyph(b, pts, 6, tris, 8, colour);
}

bool point(KgeomBuilder* b, const double* q, const float* colour) {
    const float p[3] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
    return KZgeom_add_cell_uniform(b, p, colour, 1, 0) == 1;
}

bool line(KgeomBuilder* b, const double* q, const double* r, const float* colour) {
    const float p[6] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                        static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
    return KZgeom_add_cell_uniform(b, p, colour, 2, 0) == 1;
}

// The computed three- or six-point axis: the triangle of the plane points with the selected edge in red, and
// the lines from each plane point to their centroid.
bool plane_lines(KgeomBuilder* b, const double* tri, int selected, const double* pairs) {
    double g[3];
    KZcalc_measure_centred(3, tri, g);
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        // Without pairs the edges are the triangle's own sides 0-1, 1-2 and 2-0, the modulo
        // closing the ring. With pairs, edge i joins the set points 2i and 2i + 1, and the
        // triangle's sides are added as extra lines. A selected value outside 0 to 2 leaves all
        // edges orange.
        const double* edge_a = pairs ? pairs + 6 * i : tri + 3 * i;
        const double* edge_b = pairs ? pairs + 6 * i + 3 : tri + 3 * ((i + 1) % 3);
        ok = ok && line(b, edge_a, edge_b, i == selected ? kRed : kOrange);
        if (pairs) ok = ok && line(b, tri + 3 * i, tri + 3 * ((i + 1) % 3), kOrange);
        ok = ok && line(b, tri + 3 * i, g, kOrange);
    }
    return ok;
}

bool work_state(const M& m, const KZbaxis_work& w, const float* sizes, int selected, KgeomBuilder* o2,
                KgeomBuilder* o3) {
    const double* sp = w.setpoint;
    const double* pt = w.point;
    auto s = [&](int n) { return sp + 3 * n; };
    // A non-zero nset means a computed axis, drawn from point; otherwise the points gathered so
    // far are drawn from setpoint. The choice goes by pre_type, which tells what kind the stored
    // numbers are even when wk_axistype has since been changed.
    if (w.nset != 0) {
        switch (w.pre_type) {
            case 0:
                return cylinder(o3, pt, pt + 3, sizes[0], kOrange);
            case 1:
                return cylinder(o3, pt, pt + 3, sizes[0], kOrange) && plane_lines(o2, sp, selected, nullptr);
            case 2: {
                // Each plane point lies on its pair's line at the fraction perc: 0 gives the first
                // point, 1 the second, and 0.25 between x = 0 and x = 8 gives x = 2.
                double mp[9];
                for (int i = 0; i < 3; ++i)
                    for (int k = 0; k < 3; ++k) mp[3 * i + k] = sp[6 * i + k] + w.perc[i] * (sp[6 * i + 3 + k] - sp[6 * i + k]);
                return cylinder(o3, pt, pt + 3, sizes[0], kOrange) && plane_lines(o2, mp, selected, sp);
            }
            case 3:
                // As femural fills it, point holds the shaft from 0, the head axis from 6, the
                // neck line from 12 and the trochanter point from 18, the last being a single
                // position and so a diamond.
                return cylinder(o3, pt, pt + 3, sizes[0], kOrange) && cylinder(o3, pt + 6, pt + 9, sizes[0], kOrange) &&
                       cylinder(o3, pt + 12, pt + 15, sizes[0], kOrange) && diamond(o3, pt + 18, sizes[1], kOrange);
            default:
                return true;
        }
    }
    // The count is in points for types 0 to 2 but in segments of two points for type 3, so there a
    // count of 2 reads s(0) to s(3). A count without a case below draws nothing and still
    // succeeds.
    const int c = w.count;
    switch (w.pre_type) {
        case 0:
            return c != 1 || diamond(o3, s(0), sizes[1], kYellow);
        case 1:
            if (c == 1) return point(o2, s(0), kYellow);
            if (c == 2) return line(o2, s(0), s(1), kYellow);
            return true;
        case 2: {
            if (c < 1 || c > 5) return true;
            if (c == 1) return point(o2, s(0), kYellow);
            bool ok = line(o2, s(0), s(1), kYellow);
            if (c == 3) return ok && point(o2, s(2), kYellow);
            if (c >= 4) {
                // With four points two pairs are complete, and the line between their midpoints is
                // shown too. The pairs (0, 0, 0)-(2, 0, 0) and (0, 4, 0)-(2, 4, 0) give a line
                // from (1, 0, 0) to (1, 4, 0).
                double pair[6], mid[6];
                std::copy(s(0), s(0) + 6, pair);
                KZcalc_measure_centred(2, pair, mid);
                std::copy(s(2), s(2) + 6, pair);
                KZcalc_measure_centred(2, pair, mid + 3);
                ok = ok && line(o2, s(2), s(3), kYellow) && line(o2, mid, mid + 3, kYellow);
            }
            if (c == 5) {
                const float p[3] = {static_cast<float>(s(4)[0]), static_cast<float>(s(4)[1]),
                                    static_cast<float>(s(4)[2])};
                ok = ok && KZgeom_add_cell(o2, p, kYellow, 1, 0) == 1;
            }
            return ok;
        }
        case 3:
            if (m.geom) return true;
            if (c == 1) return cylinder(o3, s(0), s(1), sizes[0], kYellow);
            if (c == 2) return cylinder(o3, s(0), s(1), sizes[0], kYellow) && cylinder(o3, s(2), s(3), sizes[0], kYellow);
            return true;
        default:
            return true;
    }
}

}  // namespace

int draw(const M& m, OMobj_id group, int no, const float* sizes, OMobj_id stock, int selected, OMobj_id out1,
         OMobj_id out2, OMobj_id out3) {
    // This text holds until step is called again on the same thread, which reuses the buffer. The
    // later call for get_wk sits in a statement that returns, so the reports after it still see
    // this text.
    const char* builder_fault = step(m, "draw");
    int calc[kParts];
    int type = 0;
    double pts[30], vec[15], al[5], be[5];
    const bool part = no >= 0 && no < kParts;
    if (part) {
        if (KZvacs_get_baxis_calc(group, calc) != 1) return fail(m, "KZvacs_get_baxis_calc");
        if (KZvacs_get_baxis_parts(group, no, &type, pts, vec, al, be) != 1) return fail(m, "KZvacs_get_baxis_parts");
    }
    {
        Builder b(KZgeom_create(3));
        if (!b) return fail(m, builder_fault);
        bool ok = true;
        // calc, pts and the rest are filled just for a valid part number, so part has to be tested
        // first. For an invalid number or an empty part out1 is still set, from a builder without
        // shapes.
        if (part && calc[no] != 0) {
            if (type >= 0 && type <= 2) ok = cylinder(b.get(), pts, pts + 3, sizes[0], kRed);
            if (type == 3)
                ok = cylinder(b.get(), pts, pts + 3, sizes[0], kRed) && cylinder(b.get(), pts + 6, pts + 9, sizes[0], kRed) &&
                     cylinder(b.get(), pts + 12, pts + 15, sizes[0], kRed) && diamond(b.get(), pts + 18, sizes[1], kRed);
        }
        if (!ok) return fail(m, builder_fault);
        if (KZgeom_set_output(out1, b.get()) != 1) return fail(m, "KZgeom_set_output");
    }
    KZbaxis_work w;
    if (get_wk(m, stock, w) != 1) return fail(m, step(m, "get_wk"));
    Builder b2(KZgeom_create(3)), b3(KZgeom_create(3));
    if (!b2 || !b3) return fail(m, builder_fault);
    // Both builders are complete before either output is set, so a shape that fails leaves out2
    // and out3 untouched by this call.
    if (!work_state(m, w, sizes, selected, b2.get(), b3.get())) return fail(m, builder_fault);
    if (KZgeom_set_output(out2, b2.get()) != 1 || KZgeom_set_output(out3, b3.get()) != 1)
        return fail(m, "KZgeom_set_output");
    return 1;
}

}  // namespace kz::baxis
