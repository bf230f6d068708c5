// Moves, turns, scales and offsets of whole surfaces of the pre-surface editor, and the alignment of the axis
// with a world axis. The range is slots 0 to 6 ("object" 1) or the current slot; the axis and the markers
// are carried along when asked ("dlinks" 1) and the axis is on.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "ed_psurf.h"
#include "ed_psurf_internal.h"
#include "filter/KZfilter.h"
#include "filter/common/tool_steps.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

using namespace kz::presurf;

namespace {

// The slots a step works on; empty when the base (or, for one slot, the slot) is not usable.
int range(OMobj_id msurf, int all, int slot, std::vector<int>& slots) {
    // The return value is only the status. "Nothing to do" is 1 with an empty list, so callers
    // must test slots.empty() as well as the result.
    slots.clear();
    bool ok = false;
    if (base_usable(msurf, ok) != 1) return -1;
    if (!ok) return 1;
    if (!all) {
        if (!KZedit_presurf_editable(slot)) return 1;
        if (usable(msurf, slot, ok) != 1) return -1;
        if (ok) slots.push_back(slot);
        return 1;
    }
    // Slots 7 to 9 are not visited here although usable() accepts them. Unused or empty slots are
    // skipped without an error, so with only slots 0 and 3 filled the list is {0, 3}.
    for (int s = 0; s <= 6; ++s) {
        if (usable(msurf, s, ok) != 1) return -1;
        if (ok) slots.push_back(s);
    }
    return 1;
}

// Applies f to the nodes of every slot of the list, writes them with their extents and refreshes the totals.
template <class F>
int each_slot(OMobj_id msurf, const std::vector<int>& slots, F f) {
    // Slots are read, changed and written one at a time. A failure ends the loop at once, with the
    // slots before it already written and the totals not refreshed.
    for (int s : slots) {
        Slot d;
        if (read_slot(msurf, s, d) != 1) return -1;
        // f gets the flat x, y, z array, must return 1 to go on and must keep its length, because
        // write_coords stores coordinates and extents but not a new node count.
        if (f(d.coord) != 1) return -1;
        if (write_coords(msurf, s, d.coord) != 1) return -1;
    }
    return refresh(msurf);
}

// Largest side of a box and its middle.
float box_size(const float* b, float* mid) {
    // The sum is taken in double, so two large floats neither overflow nor lose digits before the
    // halving. A box (0, 0, 0, 4, 2, 1) gives the middle (2, 1, 0.5) and the size 4.
    for (int k = 0; k < 3; ++k) mid[k] = static_cast<float>((static_cast<double>(b[k]) + b[k + 3]) / 2.0);
    return std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2]});
}

// The carried points (both axis points and the two marker bases) changed together by f; the axis is then
// written as full.
template <class F>
void carried(Axis& a, Marker& cent, Marker& disp, F f) {
    // Four points in a row: floats 0 to 5 are the two axis points, 6 to 8 the base of cent, 9 to
    // 11 the base of disp. Callers pass 4 as the node count and rely on this layout.
    float pts[12];
    std::copy(a.coord, a.coord + 6, pts);
    std::copy(cent.base, cent.base + 3, pts + 6);
    std::copy(disp.base, disp.base + 3, pts + 9);
    f(pts);
    std::copy(pts, pts + 6, a.coord);
    std::copy(pts + 6, pts + 9, cent.base);
    std::copy(pts + 9, pts + 12, disp.base);
    a.on = 1, a.num = 0;
}

// Uses the same matrix, zero shift and centre as the callers use for the surface nodes, so the
// axis and the marker bases keep their place relative to the surfaces. The result goes through a
// separate buffer before it replaces the points.
void turn_carried(const KmatF m, const float* centre, Axis& a, Marker& cent, Marker& disp) {
    const float zero[3] = {0, 0, 0};
    carried(a, cent, disp, [&](float* pts) {
        float out[12];
        KZcalc_rot_rotrans_node(4, pts, m, zero, centre, out);
        std::copy(out, out + 12, pts);
    });
}

// The angle-pair matrix builders fill a double matrix while the node rotation takes a float one;
// all 16 entries are narrowed in the same order.
void to_float(const KmatD d, KmatF f) {
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(d[i]);
}

}  // namespace

namespace kz::presurf {

int read_frame(OMobj_id soff, Frame& f) {
    if (KZvacs_get_surfoff_localvec(soff, &f.basesize, &f.pointsize, f.axes[0], f.axes[1], f.axes[2]) != 1)
        return fail("KZvacs_get_surfoff_localvec");
    return 1;
}

int write_frame(OMobj_id soff, const Frame& f) {
    if (KZvacs_set_surfoff_localvec(soff, &f.basesize, &f.pointsize, f.axes[0], f.axes[1], f.axes[2]) != 1)
        return fail("KZvacs_set_surfoff_localvec");
    return 1;
}

int read_axis(OMobj_id soff, Axis& a) {
    if (KZvacs_get_surfoff_axis(soff, &a.on, &a.num, a.coord) != 1) return fail("KZvacs_get_surfoff_axis");
    return 1;
}

int write_axis(OMobj_id soff, const Axis& a) {
    if (KZvacs_set_surfoff_axis(soff, a.on, a.num, a.coord) != 1) return fail("KZvacs_set_surfoff_axis");
    return 1;
}

int read_markers(OMobj_id soff, Marker& cent, Marker& disp) {
    if (KZvacs_get_surfoff_cent_size(soff, &cent.nnodes, &cent.nlines, &cent.point, cent.base) != 1)
        return fail("KZvacs_get_surfoff_cent_size");
    if (KZvacs_get_surfoff_disp_size(soff, &disp.nnodes, &disp.nlines, &disp.point, disp.base) != 1)
        return fail("KZvacs_get_surfoff_disp_size");
    return 1;
}

int write_markers(OMobj_id soff, const Marker& cent, const Marker& disp) {
    if (KZvacs_set_surfoff_cent_size(soff, cent.nnodes, cent.nlines, &cent.point, cent.base) != 1)
        return fail("KZvacs_set_surfoff_cent_size");
    if (KZvacs_set_surfoff_disp_size(soff, disp.nnodes, disp.nlines, &disp.point, disp.base) != 1)
        return fail("KZvacs_set_surfoff_disp_size");
    return 1;
}

int marker_geometry(OMobj_id soff, const char* which, int nnodes, int nlines,
                    const std::function<void(float*, float*, int*)>& f) {
    if (nnodes < 1) return 1;  // a marker without geometry is left alone
    const std::string w(which);
    // Three floats per node are needed for coordinates and colours and two ints per line for the
    // list: 10 nodes and 12 lines need 30, 30 and 24. The products are 64-bit so that large counts
    // cannot overflow. A shorter array means "leave alone" and returns 1, not a failure.
    if (kz::vacs::item_size(soff, (w + "_coord").c_str()) < 3 * int64_t{nnodes} ||
        kz::vacs::item_size(soff, (w + "_color").c_str()) < 3 * int64_t{nnodes} ||
        kz::vacs::item_size(soff, (w + "_lists").c_str()) < 2 * int64_t{nlines})
        return 1;
    float *coord = nullptr, *color = nullptr;
    int* lists = nullptr;
    const bool cent = w == "cent";
    // The three pointers are held only while f runs and are released right after it, so f must not
    // keep them.
    if ((cent ? KZvacs_setp_surfoff_cent_array : KZvacs_setp_surfoff_disp_array)(soff, &coord, &color, &lists) != 1)
        return fail(cent ? "KZvacs_setp_surfoff_cent_array" : "KZvacs_setp_surfoff_disp_array");
    f(coord, color, lists);
    kz::vacs::release(coord);
    kz::vacs::release(color);
    kz::vacs::release(lists);
    return 1;
}

}  // namespace kz::presurf

int KZfunc_edit_presurf_trans(int all, int carry, int slot, const float* step, OMobj_id msurf, OMobj_id soff) {
    std::vector<int> slots;
    if (range(msurf, all, slot, slots) != 1) return -1;
    if (slots.empty()) return 1;
    Frame f;
    if (read_frame(soff, f) != 1) return -1;
    // The first non-zero component picks the local axis and is the only one applied. A step of
    // three zeros ends here with 1 and nothing written.
    const int i = step[0] != 0 ? 0 : step[1] != 0 ? 1 : step[2] != 0 ? 2 : -1;
    if (i < 0) return 1;
    float d[3];
    // The step is measured along an axis of the local frame, not a world axis. With axes[1] = (0,
    // 0, 1) a step of (0, 2, 0) gives d = (0, 0, 2).
    for (int k = 0; k < 3; ++k) d[k] = step[i] * f.axes[i][k];
    auto move = [&](std::vector<float>& c) {
        // Coordinates are interleaved x, y, z, so n % 3 selects the matching component of d.
        for (size_t n = 0; n < c.size(); ++n) c[n] += d[n % 3];
        return 1;
    };
    if (each_slot(msurf, slots, move) != 1) return -1;
    Axis a;
    if (read_axis(soff, a) != 1) return -1;
    // By now the surfaces are moved and stored; without carry, or with the axis off, the axis and
    // the markers stay where they were.
    if (!carry || a.on == 0) return 1;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    for (int k = 0; k < 3; ++k) {
        // Both axis points and both marker bases get the same d as the nodes. The markers' own
        // coordinate arrays are not touched by a shift.
        a.coord[k] += d[k], a.coord[k + 3] += d[k];
        cent.base[k] += d[k], disp.base[k] += d[k];
    }
    a.on = 1, a.num = 0;
    if (write_axis(soff, a) != 1) return -1;
    return write_markers(soff, cent, disp);
}

int KZfunc_edit_presurf_tocent(OMobj_id msurf, OMobj_id soff) {
    bool ok = false;
    if (base_usable(msurf, ok) != 1) return -1;
    if (!ok) return 1;
    Axis a;
    if (read_axis(soff, a) != 1) return -1;
    // With the axis off the marker is not used as a reference and nothing moves.
    if (a.on == 0) return 1;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    const float back[3] = {-cent.base[0], -cent.base[1], -cent.base[2]};
    return KZfunc_edit_presurf_trans(1, 1, 0, back, msurf, soff);
}

int KZfunc_edit_presurf_rotate(int all, int carry, int slot, const float* angles, OMobj_id msurf, OMobj_id soff) {
    std::vector<int> slots;
    if (range(msurf, all, slot, slots) != 1) return -1;
    if (slots.empty()) return 1;
    Marker cent, disp;
    Frame f;
    // The markers are read even when nothing is carried, because the base of cent is the centre of
    // the turn.
    if (read_markers(soff, cent, disp) != 1 || read_frame(soff, f) != 1) return -1;
    // One axis is turned per call: the first with a non-zero angle, otherwise the third. Angles
    // (0, 30, 10) turn by 30 about axes[1]; three zeros select index 2 with angle 0.
    const int which = std::abs(angles[0]) > 0 ? 0 : std::abs(angles[1]) > 0 ? 1 : 2;
    KmatF Mf;
    kz::tool::axis_turn(which, f.axes[which], angles[which], false, Mf);
    // This points into cent itself, which turn_carried later changes. That works because carried()
    // turns a copy of the points and stores the bases only after the turn, so the centre is
    // constant while it is in use.
    const float* k = cent.base;
    const float zero[3] = {0, 0, 0};
    auto turn = [&](std::vector<float>& c) {
        // The turned nodes go to a second buffer of the same length, which then takes the place of
        // the input.
        std::vector<float> out(c.size());
        KZcalc_rot_rotrans_node(static_cast<int32_t>(c.size() / 3), c.data(), Mf, zero, k, out.data());
        c.swap(out);
        return 1;
    };
    if (each_slot(msurf, slots, turn) != 1) return -1;
    Axis a;
    if (read_axis(soff, a) != 1) return -1;
    if (!carry || a.on == 0) return 1;
    turn_carried(Mf, k, a, cent, disp);
    if (write_axis(soff, a) != 1 || write_markers(soff, cent, disp) != 1) return -1;
    // The frame axes are directions, so they are turned without the centre. The 3×3 array is
    // contiguous and passes as three vectors starting at its first float.
    KZcalc_rot_rotchangef(Mf, zero, 3, &f.axes[0][0]);
    if (write_frame(soff, f) != 1) return -1;
    // The base of disp was turned about the centre above; its coordinate array is turned about
    // zero with the same matrix. The array of cent is left as it is.
    return marker_geometry(soff, "disp", disp.nnodes, disp.nlines,
                           [&](float* coord, float*, int*) { KZcalc_rot_rotchangef(Mf, zero, disp.nnodes, coord); });
}

int KZfunc_edit_presurf_scale(int all, int carry, int slot, const float* factors, OMobj_id msurf, OMobj_id soff) {
    std::vector<int> slots;
    if (range(msurf, all, slot, slots) != 1) return -1;
    if (slots.empty()) return 1;
    // The reference box is that of the whole base, or the stored extents of the one slot. It is
    // called before and after the scaling, and the second call depends on each_slot having written
    // the extents and refreshed the totals.
    auto box_of = [&](float* b) {
        bool ok = false;
        if (all) return base_usable(msurf, ok, b);
        if (KZvacs_get_multisurfbase_extents(msurf, slot, b) != 1) return fail("KZvacs_get_multisurfbase_extents");
        return 1;
    };
    float b0[6], b1[6], c[3], unused[3];
    if (box_of(b0) != 1) return -1;
    // The middle of the old box is the fixed point for both the nodes and the carried points, so
    // it must be taken before the nodes change.
    const float size0 = box_size(b0, c);
    auto scale = [&](std::vector<float>& p) {
        KZcalc_rot_scalexyz_node(static_cast<int32_t>(p.size() / 3), p.data(), c, &factors[0], &factors[1],
                                 &factors[2]);
        return 1;
    };
    if (each_slot(msurf, slots, scale) != 1) return -1;
    if (box_of(b1) != 1) return -1;
    const float size1 = box_size(b1, unused);
    Axis a;
    if (read_axis(soff, a) != 1) return -1;
    // a flat range has no ratio: the axis and the markers stay
    if (!carry || a.on == 0 || !(size0 > 0)) return 1;
    // The axis and markers get one uniform factor, the ratio of the largest sides, not the three
    // factors. A 4 × 2 × 1 box scaled by (1, 3, 1) becomes 4 × 6 × 1, so q = 6 / 4 = 1.5.
    const float q = size1 / size0;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    carried(a, cent, disp, [&](float* pts) { KZcalc_rot_scale_node(4, pts, c, &q); });
    if (write_axis(soff, a) != 1 || write_markers(soff, cent, disp) != 1) return -1;
    const float origin[3] = {0, 0, 0};
    // The bases were scaled about the box middle just before; the coordinate arrays of both
    // markers are scaled about the origin by the same q.
    if (marker_geometry(soff, "cent", cent.nnodes, cent.nlines,
                        [&](float* p, float*, int*) { KZcalc_rot_scale_node(cent.nnodes, p, origin, &q); }) != 1)
        return -1;
    return marker_geometry(soff, "disp", disp.nnodes, disp.nlines,
                           [&](float* p, float*, int*) { KZcalc_rot_scale_node(disp.nnodes, p, origin, &q); });
}

int KZfunc_edit_presurf_offset(int all, int slot, float distance, OMobj_id msurf) {
    std::vector<int> slots;
    if (range(msurf, all, slot, slots) != 1) return -1;
    for (int s : slots) {
        Slot d;
        if (read_slot(msurf, s, d) != 1) return -1;
        float* moved = nullptr;
        // The filter hands over a malloc'd array of 3 × nnodes floats, which is freed here on
        // success and on failure. A null result counts as a failure even when the call returns 1.
        if (KZfilter_offset_surf(d.nnodes, d.ntri, d.coord.data(), d.tri.data(), distance, &moved) != 1 || !moved) {
            std::free(moved);
            return fail("KZfilter_offset_surf");
        }
        // Only the positions change; the node count and the triangles of the slot stay valid, so
        // writing the coordinates is enough.
        d.coord.assign(moved, moved + 3 * static_cast<size_t>(d.nnodes));
        std::free(moved);
        if (write_coords(msurf, s, d.coord) != 1) return -1;
    }
    // An empty list means nothing was written, so the totals need no refresh.
    return slots.empty() ? 1 : refresh(msurf);
}

int KZfunc_edit_presurf_toaxis(int waxis, OMobj_id msurf, OMobj_id soff) {
    bool ok = false;
    float all[6];
    if (base_usable(msurf, ok, all) != 1) return -1;
    if (!ok) return 1;
    Axis a;
    if (read_axis(soff, a) != 1) return -1;
    if (a.on == 0 || waxis < 0 || waxis > 2) return 1;
    float v[3], u[3];
    // The direction is taken from the lower to the higher point along the chosen world axis, so
    // the surface turns to the nearer end of it. For waxis 0 and the points (5, 0, 0) and (1, 2,
    // 0), v is (4, -2, 0), not (-4, 2, 0).
    const bool forward = a.coord[3 + waxis] > a.coord[waxis];
    for (int k = 0; k < 3; ++k) v[k] = forward ? a.coord[3 + k] - a.coord[k] : a.coord[k] - a.coord[3 + k];
    KZcalc_measure_vector_norm(v, u);
    KmatD M;
    float d1 = 0, d2 = 0;
    // Each world axis has its own pair of angle and matrix functions. The two angles mean
    // something only to the matching builder, so the calls of a branch must be changed together.
    if (waxis == 0) {
        KZcalc_rot_vec2xaxis_zydeg(u, &d1, &d2);
        KZcalc_rot_zyrot_matrix(&d1, &d2, M);
    } else if (waxis == 1) {
        KZcalc_rot_vec2yaxis_zxdeg(u, &d1, &d2);
        KZcalc_rot_zxrot_matrix(&d1, &d2, M);
    } else {
        KZcalc_rot_vec2zaxis_yxdeg(u, &d1, &d2);
        KZcalc_rot_yxrot_matrix(&d1, &d2, M);
    }
    KmatF Mf;
    to_float(M, Mf);
    float c[3];
    // Only the middle is wanted here; the returned size is dropped. The turn is about the middle
    // of the whole base, unlike rotate, which uses the base of cent.
    box_size(all, c);
    const float zero[3] = {0, 0, 0};
    std::vector<int> slots;
    if (range(msurf, 1, 0, slots) != 1) return -1;
    auto turn = [&](std::vector<float>& p) {
        std::vector<float> out(p.size());
        KZcalc_rot_rotrans_node(static_cast<int32_t>(p.size() / 3), p.data(), Mf, zero, c, out.data());
        p.swap(out);
        return 1;
    };
    if (each_slot(msurf, slots, turn) != 1) return -1;
    Marker cent, disp;
    if (read_markers(soff, cent, disp) != 1) return -1;
    // There is no carry flag in this step: the axis is what gets aligned, so it and the marker
    // bases turn with the surfaces.
    turn_carried(Mf, c, a, cent, disp);
    if (write_axis(soff, a) != 1) return -1;
    return write_markers(soff, cent, disp);
}
