// The axis and the two markers of the pre-surface editor: the axis set by two picks or typed points, the
// markers placed on it by their percent positions, the local frame turned onto the axis or back to the world
// axes, and the stock's view of the axis kept in step.
#include <algorithm>
#include <cmath>
#include <string>

#include "calc/KZcalc_glyph.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "ed_psurf.h"
#include "ed_psurf_internal.h"
#include "vacs/KZvacs.h"

using namespace kz::presurf;

namespace {

// The point size follows "sphere": the frame is written again when they differ.
int point_size(OMobj_id soff, float sphere, Frame& f) {
    // The gap is taken in double against a tiny tolerance, so a size that has not changed costs no
    // write. The caller's f takes the new size too, so a later write_frame of the same f keeps it.
    if (std::fabs(static_cast<double>(sphere) - f.pointsize) <= 1e-10) return 1;
    f.pointsize = sphere;
    return write_frame(soff, f);
}

// Markers placed at their percent positions along the axis.
void place(const Axis& a, Marker& cent, Marker& disp) {
    // The percent runs from the first point (0) to the second (100) and is not clamped here, so
    // other values land beyond the points. With coordinates 2 and 6 and a percent of 25, the base
    // is 2 + 4 * 25 / 100 = 3.
    for (int k = 0; k < 3; ++k) {
        const double p1 = a.coord[k], d = static_cast<double>(a.coord[3 + k]) - p1;
        cent.base[k] = static_cast<float>(p1 + d * cent.point / 100.0);
        disp.base[k] = static_cast<float>(p1 + d * disp.point / 100.0);
    }
}

// Keeps two outcomes apart: -1 means the base could not be read, while an empty base is a normal
// result that callers answer with 1.
int base_empty(OMobj_id msurf, bool& empty) {
    bool ok = false;
    if (base_usable(msurf, ok) != 1) return -1;
    empty = !ok;
    return 1;
}

// The frame and the axis of a usable base; `empty` when the base has no surface (nothing read then).
int frame_and_axis(OMobj_id msurf, OMobj_id soff, Frame& f, Axis& a, bool& empty) {
    // With an empty base the result is still 1 but f and a hold only their defaults, so callers
    // must test `empty` before they use or write either.
    if (base_empty(msurf, empty) != 1) return -1;
    if (empty) return 1;
    return read_frame(soff, f) == 1 && read_axis(soff, a) == 1 ? 1 : -1;
}

// One helper serves both directions: with `set` it writes p to the stock, without it fills p from
// the stock. That is why p is not const and why callers copy a const point into a local array
// first.
int stock_point(OMobj_id stock, const char* name, float* p, bool set) {
    if (stock_array(stock, name, p, 3, set) == 1) return 1;
    return fail((std::string(set ? "set parameter(" : "get parameter(") + name + ")").c_str());
}

// The axis direction between its points, pointing up in z.
void upward(const Axis& a, double* v) {
    // The subtraction order is chosen so that the z part is never negative: heights 1 and 4,
    // picked in either order, both give 3. At equal heights the vector runs from the second point
    // to the first. Its length is the distance between the points, not 1.
    const bool forward = a.coord[5] > a.coord[2];
    for (int k = 0; k < 3; ++k)
        v[k] = forward ? static_cast<double>(a.coord[3 + k]) - a.coord[k] : static_cast<double>(a.coord[k]) - a.coord[3 + k];
}

}  // namespace

int KZfunc_edit_presurf_init(OMobj_id msurf, float sphere, OMobj_id soff, int slot, OMobj_id stock) {
    int nn = 0, nt = 0;
    // Only the given slot is asked for its size, unlike the other steps, which ask whether the
    // base as a whole has a surface.
    if (read_size(msurf, slot, &nn, &nt) != 1) return -1;
    if (nn < 1 || nt < 1) return 1;
    Frame f;
    Axis a;
    if (read_frame(soff, f) != 1 || read_axis(soff, a) != 1) return -1;
    if (point_size(soff, sphere, f) != 1) return -1;
    // The state before num is cleared is kept, because the accept flags below go by it: a half
    // axis still hands its first point to the stock although num is now 0.
    const Axis read = a;
    if (a.num != 0) {
        a.num = 0;  // a half axis is dropped
        if (write_axis(soff, a) != 1) return -1;
    }
    const int p1 = read.on != 0 || read.num != 0 ? 1 : 0;
    // The flag is written for 0 as well, which withdraws an older acceptance; the coordinates
    // follow only when there is a point to show.
    if (stock_set(stock, {{"point1_accept", p1}}) != 1) return -1;
    if (p1 && stock_point(stock, "point1", a.coord, true) != 1) return -1;
    const int p2 = read.on != 0 ? 1 : 0;
    if (stock_set(stock, {{"point2_accept", p2}}) != 1) return -1;
    if (p2 && stock_point(stock, "point2", a.coord + 3, true) != 1) return -1;
    return 1;
}

int KZfunc_edit_presurf_mode_change(OMobj_id msurf, float sphere, OMobj_id soff) {
    bool empty = true;
    Frame f;
    Axis a;
    if (frame_and_axis(msurf, soff, f, a, empty) != 1) return -1;
    if (empty) return 1;
    if (point_size(soff, sphere, f) != 1) return -1;
    // Only the pending first pick is dropped, so that the next pick starts a new axis instead of
    // completing one begun in another mode. A complete axis has num 0 already and passes through
    // untouched.
    if (a.num == 0) return 1;
    a.num = 0;
    return write_axis(soff, a);
}

// The pair (on, num) tells which pick this is: (0, 1) after the first point, (1, 0) after the
// second, and (0, 0) when the two coincide.
int KZfunc_edit_presurf_axispick(OMobj_id msurf, const float* point, float sphere, OMobj_id soff, OMobj_id stock) {
    bool empty = true;
    Frame f;
    Axis a;
    if (frame_and_axis(msurf, soff, f, a, empty) != 1) return -1;
    if (empty) return 1;
    // A pick on a complete axis also comes here, since num is 0 then: it replaces the first point
    // and switches the axis off until a second point follows.
    if (a.num == 0) {
        std::copy(point, point + 3, a.coord);
        a.on = 0, a.num = 1;
        f.pointsize = sphere;
        if (write_frame(soff, f) != 1 || write_axis(soff, a) != 1) return -1;
        if (stock_set(stock, {{"point1_accept", 1}, {"point2_accept", 0}}) != 1) return -1;
        float p[3] = {point[0], point[1], point[2]};
        return stock_point(stock, "point1", p, true);
    }
    std::copy(point, point + 3, a.coord + 3);
    // Two points coincide only if all three coordinates agree; one that differs is enough to give
    // the axis a direction.
    bool same = true;
    for (int k = 0; k < 3; ++k) same = same && std::fabs(static_cast<double>(a.coord[3 + k]) - a.coord[k]) < 1e-10;
    if (same) {
        a.on = a.num = 0;
        // The reset is stored before the error is reported, so the next pick counts as a first
        // point again.
        if (write_axis(soff, a) != 1) return -1;
        return fail("Points is same coordinates !!");
    }
    Marker cent, disp;
    // The markers are read before anything is written, so a failed read leaves the stored axis as
    // it was.
    if (read_markers(soff, cent, disp) != 1) return -1;
    place(a, cent, disp);
    a.on = 1, a.num = 0;
    if (write_axis(soff, a) != 1 || write_markers(soff, cent, disp) != 1) return -1;
    if (stock_set(stock, {{"point1_accept", 1}, {"point2_accept", 1}}) != 1) return -1;
    float p[3] = {point[0], point[1], point[2]};
    return stock_point(stock, "point2", p, true);
}

// Works the other way round from a pick: the coordinates come from the stock and go into the axis.
// `which` 0 means the first point, any other value the second.
int KZfunc_edit_presurf_chgaxis(OMobj_id msurf, OMobj_id stock, int which, float /*sphere*/, OMobj_id soff) {
    bool empty = true;
    if (base_empty(msurf, empty) != 1) return -1;
    if (empty) return 1;
    Frame f;
    Axis a;
    Marker cent, disp;
    if (read_frame(soff, f) != 1 || read_axis(soff, a) != 1 || read_markers(soff, cent, disp) != 1) return -1;
    const bool full = a.on != 0, half = a.num != 0;
    int accept = 0;
    if (which == 0) {
        // The first point may be changed while the axis is still half, but the second exists only
        // on a complete axis, hence the different tests in the two branches.
        if (!full && !half) return 1;
        if (stock_get(stock, "point1_accept", accept) != 1) return -1;
        if (accept == 0) return 1;
        if (stock_point(stock, "point1", a.coord, false) != 1) return -1;
    } else {
        if (!full) return 1;
        if (stock_get(stock, "point2_accept", accept) != 1) return -1;
        if (accept == 0) return 1;
        if (stock_point(stock, "point2", a.coord + 3, false) != 1) return -1;
    }
    // A half axis has no valid second point to interpolate to, so the markers are then written
    // back as they were read.
    if (full) place(a, cent, disp);
    if (write_axis(soff, a) != 1) return -1;
    return write_markers(soff, cent, disp);
}

int KZfunc_edit_presurf_centdisp(OMobj_id msurf, OMobj_id soff) {
    bool empty = true;
    if (base_empty(msurf, empty) != 1) return -1;
    if (empty) return 1;
    Axis a;
    if (read_axis(soff, a) != 1) return -1;
    if (a.on == 0) return 1;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    // Only the percent positions are the source here; the bases are derived again from them and
    // the axis points.
    place(a, cent, disp);
    return write_markers(soff, cent, disp);
}

int KZfunc_edit_presurf_dispdirz(float sphere, OMobj_id soff) {
    Frame f;
    Axis a;
    if (read_frame(soff, f) != 1 || read_axis(soff, a) != 1) return -1;
    if (point_size(soff, sphere, f) != 1) return -1;
    // The turn starts from the frame's present third axis, not from world z, because the axes and
    // the marker points already carry earlier turns. It is copied out before f.axes is
    // overwritten.
    double v[3], z[3] = {f.axes[2][0], f.axes[2][1], f.axes[2][2]};
    upward(a, v);
    KmatD M;
    KZcalc_mat_2vectcalc(z, v, M);
    KmatF Mf;
    for (int i = 0; i < 16; ++i) Mf[i] = static_cast<float>(M[i]);
    const float origin[3] = {0, 0, 0};
    // The three axes are turned as three points about the origin, so they change direction without
    // being shifted.
    KZcalc_rot_rotchangef(Mf, origin, 3, &f.axes[0][0]);
    if (write_frame(soff, f) != 1) return -1;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    // The marker's points get the same matrix as the frame, which keeps the two in step; its
    // colours and lines stay as they are.
    return marker_geometry(soff, "disp", disp.nnodes, disp.nlines,
                           [&](float* p, float*, int*) { KZcalc_rot_rotchangef(Mf, origin, disp.nnodes, p); });
}

int KZfunc_edit_presurf_dispdirw(float sphere, OMobj_id soff, float size) {
    Frame f;
    if (read_frame(soff, f) != 1) return -1;
    if (point_size(soff, sphere, f) != 1) return -1;
    // A default-constructed Frame supplies the world axes; just its nine axis values are copied,
    // so the point size and the other fields of f survive.
    const Frame world;
    std::copy(&world.axes[0][0], &world.axes[0][0] + 9, &f.axes[0][0]);
    if (write_frame(soff, f) != 1) return -1;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    // the arrows are rebuilt only where the marker has its 78 points and 72 lines
    if (disp.nnodes != 78 || disp.nlines != 72) return 1;
    // The arrows are generated anew rather than turned back, so no rounding from earlier turns
    // remains. A basesize of 20 with a size of 0.5 gives arrows of size 10.
    const float s = f.basesize * size;
    return marker_geometry(soff, "disp", disp.nnodes, disp.nlines,
                           [&](float* p, float* c, int* l) { KZcalc_geocrt_rgbarrows_line(&s, p, c, l); });
}
