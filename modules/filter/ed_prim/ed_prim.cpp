// Module edit_prim: places the primitive tool in the model's space. A new model resets the transform, a new
// tool is placed by "init", and with "active" on the picks, moves, turns and matrix files edit the transform.
#include "ed_prim.h"

#include <cstring>

#include "vacs/KZvacs.h"

using namespace kz::tool;

namespace {

// An update handles one thing at most, in a fixed order: a new model, a new tool, a changed
// display mode, and then, only while active, a single edit event. The steps write the transform
// and the drawing state through the handles in Object. The update afterwards puts the resulting
// translation and absolute position back into the module's parameters, so these change only after
// the step has succeeded.
constexpr const char* kName = "edit_prim";

}  // namespace

int KZfunc_edit_prim_init(const Object& o, int type, float sphere) {
    if (write_xform(o, Xform{}) != 1) return -1;
    Draw d;
    d.type = type, d.radius = sphere;
    return write_draw(o, d);
}

int KZfunc_edit_prim_reset(const Object& o, OMobj_id mesh, int placement, int type, float sphere, float* t,
                           bool& placed) {
    // Set before anything can return, so the caller can rely on it: t is written only on the path
    // that sets placed to true.
    placed = false;
    bool usable = false;
    float lo[3], hi[3];
    if (model_extent(o, mesh, usable, lo, hi) != 1) return -1;
    // Without a usable model this is a success that leaves both the drawing state and the
    // transform as they are.
    if (!usable) return 1;
    int nn = 0, nt = 0, np = 0, nh = 0;
    if (KZvacs_get_primbase_size(o.base, &nn, &nt, &np, &nh) != 1) return fail(o, "KZvacs_get_primbase_size");
    // The tool is shown only if it has at least one node and at least one element among nt, np and
    // nh.
    const int shown = nn >= 1 && nt + np + nh >= 1 ? 1 : 0;
    Draw d;
    d.visible[0] = d.visible[1] = shown;
    d.type = type, d.radius = sphere;
    if (write_draw(o, d) != 1) return -1;
    if (placement == 0) return 1;
    float k[3] = {0, 0, 0};
    // A tool without nodes has no centre to ask for, so k stays at zero.
    if (nn > 0 && centre(o, k) != 1) return -1;
    Xform x;
    // x starts without rotation or scale, so the centre ends up at k + t. With lo 0, hi 200 and k
    // 5, t becomes 0 + 20 - 5 = 15 and the centre sits at 20, one tenth into the box.
    for (int i = 0; i < 3; ++i) x.t[i] = placement == 1 ? lo[i] + 0.1f * (hi[i] - lo[i]) - k[i] : 0.0f;
    if (write_xform(o, x) != 1) return -1;
    std::memcpy(t, x.t, sizeof x.t);
    placed = true;
    return 1;
}

int KZfunc_edit_prim_mode_change(const Object& o, int type, float sphere) { return mode_change(o, type, sphere); }
int KZfunc_edit_prim_local_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs) {
    return local_trans(o, step, type, sphere, t, abs);
}
int KZfunc_edit_prim_world_trans(const Object& o, const float* step, int type, float sphere, float* t, float* abs) {
    return world_trans(o, step, type, sphere, t, abs);
}
int KZfunc_edit_prim_picked_trans(const Object& o, const float* q, int type, float sphere, float* t) {
    return picked_trans(o, q, type, sphere, t);
}
int KZfunc_edit_prim_absolute_trans(const Object& o, const float* abs, int type, float sphere, float* t) {
    return absolute_trans(o, abs, type, sphere, t);
}
int KZfunc_edit_prim_local_rotate(const Object& o, const float* angles, int type, float sphere) {
    KmatF g;
    // The local turn builds its matrix from the angles here, whereas world_rotate is handed the
    // angles themselves.
    step_turn(angles, g);
    return turn(o, g, true, type, sphere);
}
int KZfunc_edit_prim_world_rotate(const Object& o, const float* angles, int type, float sphere) {
    return world_rotate(o, angles, type, sphere);
}
int KZfunc_edit_prim_picked_matrix(const Object& o, const float* q, int type, float sphere, float* t, int& outcome) {
    return picked_matrix(o, q, type, sphere, t, outcome);
}
int KZfunc_edit_prim_read(const Object& o, const std::string& name, int type, float sphere, Xform& got) {
    return read_file(o, name, false, type, sphere, got);
}
int KZfunc_edit_prim_write(const Object& o, const std::string& name, int type, float sphere) {
    return write_file(o, name, type, sphere);
}

int KZedit_prim_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, kName);
    OMobj_id mesh = M.sub("mesh_in");
    const Object o{Kind::Prim, kName, M.sub("prim_in"), OMnull_obj, M.sub("mat_out"), M.sub("pdraw_out")};
    int active = 0, placement = 0;
    Params p;
    if (!M.get("active", active) || !M.get("init", placement) || !read_modes(M, p) || !read_steps(M, p)) return 0;
    const int type = display_type(p.mat_mode, p.mode0, p.mode1);
    const float sphere = static_cast<float>(p.sphere);
    float t[3], abs[3], read_t[3];
    // read_t keeps the translation as it was read, while t may be overwritten by a step.
    for (int i = 0; i < 3; ++i) {
        t[i] = read_t[i] = static_cast<float>(p.xlate[i]);
        abs[i] = static_cast<float>(p.abs[i]);
    }
    auto failed = [&](const char* step) { return M.fail(step); };

    if (M.changed("mesh_in", seq)) {
        bool placed = false;
        if (KZfunc_edit_prim_init(o, type, sphere) != 1) return failed("KZfunc_edit_prim_init");
        // Placement is passed as 0 whatever "init" says, so a new model only updates the
        // visibility and does not place the tool.
        if (KZfunc_edit_prim_reset(o, mesh, 0, type, sphere, t, placed) != 1) return failed("KZfunc_edit_prim_reset");
        put3(obj, kXlate, read_t);
        put3(obj, kAbs, abs);
        return 1;
    }
    if (M.changed("prim_in", seq)) {
        bool placed = false;
        if (KZfunc_edit_prim_reset(o, mesh, placement, type, sphere, t, placed) != 1)
            return failed("KZfunc_edit_prim_reset");
        put3(obj, kXlate, t);
        // After a placement the absolute position takes the new translation; otherwise the values
        // read are put back.
        put3(obj, kAbs, placed ? t : abs);
        return 1;
    }
    // Comes before the active check, so the display follows a mode change even while editing is
    // off. An edit triggered in the same update is not carried out.
    if (M.changed("mat_mode", seq) || M.changed("mat_mode0", seq) || M.changed("mat_mode1", seq) ||
        M.changed("mat_mode3", seq)) {
        if (KZfunc_edit_prim_mode_change(o, type, sphere) != 1) return failed("KZfunc_edit_prim_mode_change");
        return 1;
    }
    if (active == 0) return 1;

    int event = shared_event(M, p, seq);
    // Files are looked at only when no shared event fired, so a pick or a move wins over a read or
    // write in the same update.
    if (event == kNoRow) event = file_event(M, p, seq);
    float step[3];
    switch (event) {
        case kPickedTrans:
            if (KZfunc_edit_prim_picked_trans(o, p.pick, type, sphere, t) != 1)
                return failed("KZfunc_edit_prim_picked_trans");
            put3(obj, kXlate, t);
            // The picked point itself becomes the absolute position shown.
            put3(obj, kAbs, p.pick);
            break;
        case kPickedMatrix: {
            int outcome = 0;
            if (KZfunc_edit_prim_picked_matrix(o, p.pick, type, sphere, t, outcome) != 1)
                return failed("KZfunc_edit_prim_picked_matrix");
            put3(obj, kXlate, t);
            // after the orientation the centre sits on the first pick: shown as the absolute position
            float centre_now[3] = {abs[0], abs[1], abs[2]};
            // With other outcomes the absolute position stays as read. The centre has to be asked
            // for after the step; k = 5 and t = 15 show 20.
            if (outcome == 3) {
                float k[3] = {0, 0, 0};
                if (centre(o, k) != 1) return failed("KZfunc_edit_prim_picked_matrix");
                for (int i = 0; i < 3; ++i) centre_now[i] = k[i] + t[i];
            }
            put3(obj, kAbs, centre_now);
            break;
        }
        case kLocalTrans:
        case kWorldTrans:
            step_vector(M, kTrans, p.trans, seq, step);
            // The two moves take the same arguments and differ only in the function chosen here.
            if ((event == kLocalTrans ? KZfunc_edit_prim_local_trans : KZfunc_edit_prim_world_trans)(
                    o, step, type, sphere, t, abs) != 1)
                return failed(event == kLocalTrans ? "KZfunc_edit_prim_local_trans" : "KZfunc_edit_prim_world_trans");
            put3(obj, kXlate, t);
            put3(obj, kAbs, abs);
            break;
        case kAbsoluteTrans:
            // Here abs is the target the user gave, so only the translation is put back.
            if (KZfunc_edit_prim_absolute_trans(o, abs, type, sphere, t) != 1)
                return failed("KZfunc_edit_prim_absolute_trans");
            put3(obj, kXlate, t);
            break;
        // A turn puts nothing back: the translation and position parameters keep their values.
        case kLocalRotate:
        case kWorldRotate:
            step_vector(M, kRot, p.rot, seq, step);
            if ((event == kLocalRotate ? KZfunc_edit_prim_local_rotate : KZfunc_edit_prim_world_rotate)(
                    o, step, type, sphere) != 1)
                return failed(event == kLocalRotate ? "KZfunc_edit_prim_local_rotate" : "KZfunc_edit_prim_world_rotate");
            break;
        case kRead: {
            // A name of a single character counts as no name as well.
            if (p.inname.size() < 2) break;  // no file named: nothing happens
            Xform got;
            // got starts from the current translation instead of the default one.
            std::memcpy(got.t, t, sizeof got.t);
            if (KZfunc_edit_prim_read(o, p.inname, type, sphere, got) != 1) return failed("KZfunc_edit_prim_read");
            put3(obj, kXlate, got.t);
            put3(obj, kAbs, got.t);
            break;
        }
        // Writing leaves the parameters alone.
        case kWrite:
            if (KZfunc_edit_prim_write(o, p.otname, type, sphere) != 1) return failed("KZfunc_edit_prim_write");
            break;
        default: break;
    }
    return 1;
}
