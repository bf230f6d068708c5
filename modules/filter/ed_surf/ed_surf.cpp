// Module edit_surf: places an imported surface in the model's space. Unlike the primitive editor it never
// resets the transform on a new model or surface: those events show the present scale and position.
#include "ed_surf.h"

#include <cmath>
#include <cstring>

#include "calc/KZcalc_geom.h"
#include "arr.h"
#include "fld.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

using namespace kz::tool;

namespace {

// Turns each parameter change of the module into an edit of one transform (scale s, translation t,
// matrix m) and of the draw state that says what is shown. KZedit_surf_update reads the
// parameters, finds the event by a fixed order of tests and calls the step for it; the step
// changes the stored transform or draw state and hands back the numbers to publish. The shown
// position is the surface's centre k plus t, so both numbers must move together. A step returns 1
// when it is done or has nothing to do; other results are failures, which the update reports under
// the step's name.
constexpr const char* kName = "edit_surf";

// The view plane's first edge e1, second edge e2 and reversed normal n; `usable` is false when the plane has
// not exactly 4 nodes, no readable dimension, or its first three corners lie on one line.
int view_plane(const Object& o, OMobj_id plane, bool& usable, float corners[9], float e[3][3]) {
    // Cleared first, so that an early return of 1 reads as "no plane to work with" and not as an
    // error; callers must test `usable` before they touch `corners` or `e`.
    usable = false;
    int nn = 0, nspace = 0;
    if (FLDget_nnodes(plane, &nn) != 1 || nn != 4) return 1;
    if (FLDget_nspace(plane, &nspace) != 1) return 1;
    if (nspace != 3) return fail(o, "nspace is not 3.");
    float* coord = nullptr;
    int size = 0;
    // 12 floats are 4 nodes of 3 coordinates. A short array has still been handed out, so it is
    // freed before the failure is reported.
    if (FLDget_coord(plane, &coord, &size, OM_GET_ARRAY_RD) != 1 || !coord || size < 12) {
        if (coord) ARRfree(coord);
        return fail(o, "FLDget_coord");
    }
    // Only the first three corners are kept, and they must be copied before the array is freed;
    // the fourth node plays no part in the directions.
    std::memcpy(corners, coord, 9 * sizeof(float));
    ARRfree(coord);
    float d1[3], d2[3];
    // Both edges start at node 0. With nodes (0,0,0), (4,0,0) and (0,3,0), d1 is (4,0,0) and d2 is
    // (0,3,0).
    for (int k = 0; k < 3; ++k) d1[k] = corners[3 + k] - corners[k], d2[k] = corners[6 + k] - corners[k];
    KZcalc_measure_vector_norm(d1, e[0]);
    KZcalc_measure_vector_norm(d2, e[1]);
    if (KZcalc_measure_unit_norm(corners, e[2]) != 1) return 1;  // no normal: the plane is left unused
    // The sign is flipped here once, so both view steps use the same third direction: a positive
    // third translation step moves against the normal computed from the corners.
    for (int k = 0; k < 3; ++k) e[2][k] = -e[2][k];
    usable = true;
    return 1;
}

// The view-plane steps need a surface and a usable plane.
int view_ready(const Object& o, OMobj_id plane, bool& ready, float corners[9], float e[3][3]) {
    // `ready` stays false with a result of 1 when there is no surface, and also when view_plane
    // finds the plane unusable; the callers treat both as nothing to do.
    ready = false;
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    return view_plane(o, plane, ready, corners, e);
}

}  // namespace

// Writes a newly made Draw instead of editing the stored one, so what an earlier pick left in the
// draw state is replaced; just the type and the radius come from the caller.
int KZfunc_edit_surf_init(const Object& o, int type, float sphere) {
    Draw d;
    d.type = type, d.radius = sphere;
    return write_draw(o, d);
}

// Fills the outputs in two passes: first whatever can be read without a model, then, if the model
// has a usable extent, the values read again through the shared steps together with a new draw
// state. `t` and `k` must come in filled, because they are left as they are when their source
// cannot be read.
int KZfunc_edit_surf_reset(const Object& o, OMobj_id mesh, int type, float sphere, float* scale, float* t, float* k) {
    // what is shown is the transform's own scale and translation and the centre it places, k + t, also when
    // there is no model to refresh the display for
    Xform x;
    *scale = 1;
    // A failed read is no error here: the scale handed back is then 1 and `t` keeps the caller's
    // numbers.
    if (KZvacs_get_matrix_value(o.xform, x.t, x.m, &x.s) == 1) {
        *scale = x.s;
        std::memcpy(t, x.t, sizeof x.t);
    }
    float at[3];
    int nn = 0, nl = 0;
    float point = 0;
    // Read into `at` first, so that a failed call cannot leave `k` half written.
    if (KZvacs_get_surfoff_cent_size(o.soff, &nn, &nl, &point, at) == 1) std::memcpy(k, at, sizeof at);
    bool usable = false;
    float lo[3], hi[3];
    if (model_extent(o, mesh, usable, lo, hi) != 1) return -1;
    // Without a usable model the stored draw state is not touched, but the scale, `t` and `k`
    // found above still go back to the caller.
    if (!usable) return 1;
    bool yes = false;
    if (present(o, yes) != 1 || read_xform(o, x) != 1 || centre(o, k) != 1) return -1;
    *scale = x.s;
    std::memcpy(t, x.t, sizeof x.t);
    Draw d;
    // The first two flags follow the surface: with none present both become 0, and the draw state
    // is still written.
    d.visible[0] = d.visible[1] = yes ? 1 : 0;
    d.type = type, d.radius = sphere;
    return write_draw(o, d);
}

// This step and the four translations below pass their arguments unchanged to the shared steps, so
// a change in their behaviour belongs there.
int KZfunc_edit_surf_mode_change(const Object& o, int type, float sphere) { return mode_change(o, type, sphere); }
int KZfunc_edit_surf_local_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs) {
    return local_trans(o, step, type, sphere, t, abs);
}
int KZfunc_edit_surf_world_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs) {
    return world_trans(o, step, type, sphere, t, abs);
}
int KZfunc_edit_surf_picked_trans(const Object& o, const float* q, int type, float sphere, float* t) {
    return picked_trans(o, q, type, sphere, t);
}
int KZfunc_edit_surf_absolute_trans(const Object& o, const float* abs, int type, float sphere, float* t) {
    return absolute_trans(o, abs, type, sphere, t);
}

// Turns about one axis per call, taken from local_axes at the time of the call. Without a surface
// it returns 1 and changes nothing.
int KZfunc_edit_surf_local_rotate(const Object& o, const float* angles, int type, float sphere) {
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    float axes[3][3];
    if (local_axes(o, axes) != 1) return -1;
    // The first angle that is not zero decides the axis and later ones are ignored: (0, 15, 0)
    // gives 1, and (10, 15, 0) gives 0. With three zeros the choice falls on 2, a turn by angle 0.
    const int which = std::fabs(angles[0]) > 0 ? 0 : std::fabs(angles[1]) > 0 ? 1 : 2;
    KmatF g;
    axis_turn(which, axes[which], angles[which], false, g);
    return turn(o, g, true, type, sphere);
}

int KZfunc_edit_surf_world_rotate(const Object& o, const float* angles, int type, float sphere) {
    return world_rotate(o, angles, type, sphere);
}
int KZfunc_edit_surf_picked_matrix(const Object& o, const float* q, int type, float sphere, float* t, int& outcome) {
    return picked_matrix(o, q, type, sphere, t, outcome);
}

int KZfunc_edit_surf_read(const Object& o, const std::string& name, int type, float sphere, Xform& got,
                          float* centre_at) {
    // A name of fewer than two characters returns 1 with `got` and `centre_at` unfilled, so a
    // caller must not publish them in that case.
    if (name.size() < 2) return 1;
    if (read_file(o, name, true, type, sphere, got) != 1) return -1;
    float k[3];
    if (centre(o, k) != 1) return -1;
    // Uses the translation just read from the file, so the position handed back belongs to the new
    // transform and not to the old one.
    for (int i = 0; i < 3; ++i) centre_at[i] = k[i] + got.t[i];
    return 1;
}

int KZfunc_edit_surf_write(const Object& o, const std::string& name, int type, float sphere) {
    return write_file(o, name, type, sphere);
}

// Decides by the shown position `abs`, not by the stored transform. Each early return of 1 leaves
// `abs`, `t` and the transform alone and `moved` false.
int KZfunc_edit_surf_meshin(const Object& o, OMobj_id mesh, float* abs, float* t, bool& moved) {
    moved = false;
    bool usable = false, yes = false;
    float lo[3], hi[3], k[3];
    if (model_extent(o, mesh, usable, lo, hi) != 1) return -1;
    if (!usable) return 1;
    if (present(o, yes) != 1) return -1;
    if (!yes) return 1;
    if (centre(o, k) != 1) return -1;
    bool inside = true;
    // All three coordinates must lie within the box. With bounds 0 to 10 on each axis, (0, 5, 10)
    // is inside and (0, 5, 11) is not.
    for (int i = 0; i < 3; ++i) inside = inside && lo[i] <= abs[i] && abs[i] <= hi[i];
    if (inside) return 1;
    // Starting from a new Xform, not the stored one, is what drops the old rotation and scale.
    Xform x;
    for (int i = 0; i < 3; ++i) {
        // g is the middle of the box on this axis and t is what carries k there. For bounds -10
        // and 30 with k = 4, g = -10 + 0.5 × 40 = 10, t = 6 and the shown position is 10, which is
        // again k + t.
        const float g = lo[i] + 0.5f * (hi[i] - lo[i]);
        x.t[i] = g - k[i];
        abs[i] = g;
    }
    if (write_xform(o, x) != 1) return -1;
    std::memcpy(t, x.t, sizeof x.t);
    moved = true;
    return 1;
}

// Replaces the scale outright, it does not multiply: with 2 stored, a value of 3 gives 3.
// Translation and matrix are read first so that they are written back unchanged.
int KZfunc_edit_surf_scale(const Object& o, float scale, int type, float sphere) {
    Xform x;
    Draw d;
    if (read_xform(o, x) != 1 || read_draw(o, d) != 1) return -1;
    x.s = scale;
    if (write_xform(o, x) != 1) return -1;
    // Clears the third flag and the pick count, so a pick that was under way does not carry on
    // after the scaling.
    d.visible[0] = d.visible[1] = 1, d.visible[2] = 0;
    d.type = type, d.npick = 0, d.radius = sphere;
    return write_draw(o, d);
}

// Reads the surface's centre and base axis, then the two end points of the chosen bone axis, and
// lets align_axis work out the new matrix. Translation and scale are written back as read.
int KZfunc_edit_surf_baxis_rotate(const Object& o, OMobj_id baxis, int index, int rev, int type, float sphere) {
    bool yes = false;
    if (present(o, yes) != 1) return -1;
    if (!yes || index < 0 || index > 4) return 1;  // five axis groups: another index names none
    float k[3], d[3];
    if (centre(o, k) != 1 || axis_base(o, d) != 1) return -1;
    int calc[5];
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) return fail(o, "KZvacs_get_baxis_calc");
    // A zero entry means this group has nothing to align to; the step ends before its parts are
    // asked for.
    if (calc[index] == 0) return 1;
    int axistype = 0;
    double point[30], vec[15], alpha[5], beta[5];
    if (KZvacs_get_baxis_parts(baxis, index, &axistype, point, vec, alpha, beta) != 1)
        return fail(o, "KZvacs_get_baxis_parts");
    float p0[3], p1[3];
    // The first six numbers are the two end points, three coordinates each, narrowed from double
    // because the transform works in float.
    for (int i = 0; i < 3; ++i) p0[i] = static_cast<float>(point[i]), p1[i] = static_cast<float>(point[3 + i]);
    Xform x;
    Draw dr;
    if (read_xform(o, x) != 1 || read_draw(o, dr) != 1) return -1;
    // `rev` swaps the end points, which reverses the target direction. If align_axis reports
    // false, neither transform nor draw state is written.
    if (!align_axis(k, d, rev ? p1 : p0, rev ? p0 : p1, x.m)) return 1;
    if (write_xform(o, x) != 1) return -1;
    dr.visible[2] = 0;
    dr.type = type, dr.npick = 0, dr.radius = sphere;
    return write_draw(o, dr);
}

int KZfunc_edit_surf_view2d_trans(const Object& o, OMobj_id plane, const float* step, float* t, float* abs) {
    bool ready = false;
    float corners[9], e[3][3];
    if (view_ready(o, plane, ready, corners, e) != 1) return -1;
    if (!ready) return 1;
    Xform x;
    if (read_xform(o, x) != 1) return -1;
    for (int k = 0; k < 3; ++k) {
        // The three steps are lengths along e1, e2 and the reversed normal. With e1 = (0,1,0), a
        // step of (2,0,0) gives a delta of (0,2,0).
        const float delta = step[0] * e[0][k] + step[1] * e[1][k] + step[2] * e[2][k];
        x.t[k] += delta;
        // The same delta goes to the shown position, which keeps it equal to k + t without reading
        // the centre again.
        abs[k] += delta;
    }
    if (write_xform(o, x) != 1) return -1;
    std::memcpy(t, x.t, sizeof x.t);
    return 1;
}

// One turn per call: the first angle that is not zero wins, in the order reversed normal, first
// edge, second edge. The matrix alone changes; the stored translation and scale are written back.
int KZfunc_edit_surf_view2d_rotate(const Object& o, OMobj_id plane, const float* angles) {
    bool ready = false;
    float corners[9], e[3][3];
    if (view_ready(o, plane, ready, corners, e) != 1) return -1;
    if (!ready) return 1;
    Xform x;
    if (read_xform(o, x) != 1) return -1;
    KmatF g;
    float axis[3];
    if (std::fabs(angles[0]) > 0) {
        axis_turn(1, e[2], angles[0], true, g);
    } else if (std::fabs(angles[1]) > 0) {
        // The axis runs from node 0 to node 1, the direction that also gives the first edge; the
        // last branch does the same with node 2.
        KZcalc_measure_point2nvect(corners, corners + 3, axis);
        axis_turn(0, axis, angles[1], true, g);
    } else {
        KZcalc_measure_point2nvect(corners, corners + 6, axis);
        axis_turn(2, axis, angles[2], true, g);
    }
    KZcalc_mat_mul(x.m, g, x.m);
    return write_xform(o, x);
}

// Handles one event per call. The order of the tests is the priority: new model or surface,
// mesh-in, mode change, shared rows, scale, bone axis, file, then the view plane. A branch that
// matches returns, so other changes seen in the same call are not acted on.
int KZedit_surf_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, kName);
    OMobj_id mesh = M.sub("mesh_in"), baxis = M.sub("baxis_in"), plane = M.sub("plane_in");
    const Object o{Kind::Surf, kName, M.sub("surf_in"), M.sub("soff_in"), M.sub("mat_iout"), M.sub("sdraw_out")};
    int meshin = 0, mode2 = 0, scalego = 0, bsel = 0, brev = 0, bgo = 0, view_visible = 0;
    double scale = 1, view_t[3] = {0, 0, 0}, view_r[3] = {0, 0, 0};
    Params p;
    if (!M.get("meshin_trans", meshin) || !M.get("mat_mode", p.mat_mode) || !M.get("mat_mode0", p.mode0) ||
        !M.get("mat_mode1", p.mode1) || !M.get("mat_mode2", mode2) || !M.get("mat_mode3", p.mode3) ||
        !read_steps(M, p) || !M.get("mat_scale", scale) || !M.get("mat_scalego", scalego) ||
        !M.get("baxis_select", bsel) || !M.get("baxis_rev", brev) || !M.get("baxis_go", bgo))
        return 0;
    if (OMget_name_int_val(obj, OMstr_to_name("view_visible"), &view_visible) != OM_STAT_SUCCESS)
        return M.fail_get("view_vis");
    static const char* const kViewT[3] = {"view_wtrans", "view_htrans", "view_ttrans"};
    static const char* const kViewR[3] = {"view_wrot", "view_frot", "view_hrot"};
    for (int i = 0; i < 3; ++i)
        if (!M.get(kViewT[i], view_t[i])) return 0;
    for (int i = 0; i < 3; ++i)
        if (!M.get(kViewR[i], view_r[i])) return 0;

    const int type = display_type(p.mat_mode, p.mode0, p.mode1);
    const float sphere = static_cast<float>(p.sphere);
    float t[3], abs[3], step[3];
    for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(p.xlate[i]), abs[i] = static_cast<float>(p.abs[i]);
    // `t` and `abs` start from the shown numbers, so a step that has nothing to do leaves them as
    // they are and publishing them again changes nothing.
    auto failed = [&](const char* name) { return M.fail(name); };
    auto put_scale = [&](float s) { OMset_name_real_val(obj, OMstr_to_name("mat_scale"), static_cast<double>(s)); };

    const bool new_model = M.changed("mesh_in", seq);
    if (new_model || M.changed("surf_in", seq)) {
        // Must run before the reset: without a usable model the reset leaves the draw state alone,
        // and what init wrote is then what stays. A new surface on the same model skips it.
        if (new_model && KZfunc_edit_surf_init(o, type, sphere) != 1) return failed("KZfunc_edit_surf_init");
        // k starts as the shown position less t, so that without a centre the position shown stays
        float s = 1, k[3], at[3];
        for (int i = 0; i < 3; ++i) k[i] = abs[i] - t[i];
        if (KZfunc_edit_surf_reset(o, mesh, type, sphere, &s, t, k) != 1) return failed("KZfunc_edit_surf_reset");
        for (int i = 0; i < 3; ++i) at[i] = k[i] + t[i];
        put_scale(s);
        put3(obj, kXlate, t);
        put3(obj, kAbs, at);
        return 1;
    }
    if (meshin != 0 && M.changed("meshin_trans", seq)) {
        bool moved = false;
        if (KZfunc_edit_surf_meshin(o, mesh, abs, t, moved) != 1) return failed("KZfunc_edit_surf_meshin");
        put_scale(1);
        put3(obj, kXlate, t);
        put3(obj, kAbs, abs);
        return 1;
    }
    if (M.changed("mat_mode", seq) || M.changed("mat_mode0", seq) || M.changed("mat_mode1", seq) ||
        M.changed("mat_mode2", seq) || M.changed("mat_mode3", seq)) {
        if (KZfunc_edit_surf_mode_change(o, type, sphere) != 1) return failed("KZfunc_edit_surf_mode_change");
        return 1;
    }

    // kNoRow means no shared event matched; the scale, bone axis and file tests run just in that
    // case, so a shared event goes before them.
    int event = shared_event(M, p, seq);
    if (event == kNoRow && scalego != 0 && M.changed("mat_scalego", seq)) {
        // The go button counts as handled even when the mode does not allow scaling; the update
        // then returns 1 with the transform unchanged. The bone axis button below works the same
        // way.
        if (p.mat_mode == 2 && mode2 == 0 &&
            KZfunc_edit_surf_scale(o, static_cast<float>(scale), type, sphere) != 1)
            return failed("KZfunc_edit_surf_scale");
        return 1;
    }
    if (event == kNoRow && bgo != 0 && M.changed("baxis_go", seq)) {
        if (p.mat_mode == 3 && p.mode3 == 1 && KZfunc_edit_surf_baxis_rotate(o, baxis, bsel, brev, type, sphere) != 1)
            return failed("KZfunc_edit_surf_baxis_rotate");
        return 1;
    }
    if (event == kNoRow) event = file_event(M, p, seq);
    switch (event) {
        case kPickedTrans:
            if (KZfunc_edit_surf_picked_trans(o, p.pick, type, sphere, t) != 1)
                return failed("KZfunc_edit_surf_picked_trans");
            put3(obj, kXlate, t);
            put3(obj, kAbs, p.pick);
            return 1;
        case kPickedMatrix: {
            int outcome = 0;
            if (KZfunc_edit_surf_picked_matrix(o, p.pick, type, sphere, t, outcome) != 1)
                return failed("KZfunc_edit_surf_picked_matrix");
            put3(obj, kXlate, t);
            // the first pick, a refused second pick, or the first pick where the centre now lies
            float at[3] = {abs[0], abs[1], abs[2]};
            // For any other outcome `at` keeps the position that was shown before the pick.
            if (outcome == 1 || outcome == 2) std::memcpy(at, p.pick, sizeof at);
            if (outcome == 3) {
                float k[3];
                if (centre(o, k) != 1) return failed("KZfunc_edit_surf_picked_matrix");
                // The centre is read again after the step, since the position has to match the
                // transform it has just written.
                for (int i = 0; i < 3; ++i) at[i] = k[i] + t[i];
            }
            put3(obj, kAbs, at);
            return 1;
        }
        case kLocalTrans:
        case kWorldTrans:
            step_vector(M, kTrans, p.trans, seq, step);
            // Both functions share one signature, so the event picks which one is called, and the
            // failure text is chosen by the same test.
            if ((event == kLocalTrans ? KZfunc_edit_surf_local_trans : KZfunc_edit_surf_world_trans)(
                    o, step, type, sphere, t, abs) != 1)
                return failed(event == kLocalTrans ? "KZfunc_edit_surf_local_trans" : "KZfunc_edit_surf_world_trans");
            put3(obj, kXlate, t);
            put3(obj, kAbs, abs);
            return 1;
        case kAbsoluteTrans:
            if (KZfunc_edit_surf_absolute_trans(o, abs, type, sphere, t) != 1)
                return failed("KZfunc_edit_surf_absolute_trans");
            put3(obj, kXlate, t);
            // kAbs is not written back: the position typed in is the input here, and the
            // translation is what follows from it.
            return 1;
        case kLocalRotate:
        case kWorldRotate:
            step_vector(M, kRot, p.rot, seq, step);
            if ((event == kLocalRotate ? KZfunc_edit_surf_local_rotate : KZfunc_edit_surf_world_rotate)(
                    o, step, type, sphere) != 1)
                return failed(event == kLocalRotate ? "KZfunc_edit_surf_local_rotate" : "KZfunc_edit_surf_world_rotate");
            return 1;
        case kRead: {
            // The read step would return 1 without filling `at`, so without this test unset
            // numbers would be published.
            if (p.inname.size() < 2) return 1;  // no file named: nothing happens
            Xform got;
            float at[3];
            if (KZfunc_edit_surf_read(o, p.inname, type, sphere, got, at) != 1) return failed("KZfunc_edit_surf_read");
            put_scale(got.s);
            put3(obj, kXlate, got.t);
            put3(obj, kAbs, at);
            return 1;
        }
        case kWrite:
            if (KZfunc_edit_surf_write(o, p.otname, type, sphere) != 1) return failed("KZfunc_edit_surf_write");
            return 1;
        case kNothing: return 1;
        default: break;
    }
    // Reached when neither the shared rows nor the file rows gave an event. Translation is tested
    // before rotation, so if both changed in one call the translation alone is done.
    for (int i = 0; i < 3; ++i)
        if (M.changed(kViewT[i], seq)) {
            // With the view hidden the change is taken as handled and nothing moves.
            if (view_visible == 0) return 1;
            step_vector(M, kViewT, view_t, seq, step);
            if (KZfunc_edit_surf_view2d_trans(o, plane, step, t, abs) != 1) return failed("KZfunc_edit_surf_view2d_trans");
            put3(obj, kXlate, t);
            put3(obj, kAbs, abs);
            return 1;
        }
    for (int i = 0; i < 3; ++i)
        if (M.changed(kViewR[i], seq)) {
            if (view_visible == 0) return 1;
            step_vector(M, kViewR, view_r, seq, step);
            if (KZfunc_edit_surf_view2d_rotate(o, plane, step) != 1) return failed("KZfunc_edit_surf_view2d_rotate");
            return 1;
        }
    return 1;
}
