// Module edit_presurf: reads its parameters, works out the one event of the update from the triggers that
// changed, runs that event's step and then redraws the picked points of the edit in progress into "out".
#include <cstring>

#include "ed_psurf.h"
#include "ed_psurf_internal.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs_io.h"

using namespace kz::presurf;

namespace {

// The first three values of a picked-point array; false when it cannot be read or holds fewer.
bool read_pick(OMobj_id obj, const char* name, float* p) {
    OMobj_id arr = OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD);
    // The size is checked before the copy, so an array with fewer than three values is never read.
    const int64_t n = kz::vacs::item_size(obj, name);
    if (OMis_null_obj(arr) || n < 3) return false;
    // Copied through a local array, so p keeps its values when the copy fails.
    float v[3];
    if (kz::vacs::copy_array(arr, OM_TYPE_FLOAT, v, 3, false) != 1) return false;
    std::memcpy(p, v, sizeof v);
    return true;
}

// Gives the name to report when an event's step fails. KZPS_CLEAR and KZPS_NONE have no entry and
// give an empty text; for them the update's result stays 1, so it is not needed.
const char* step_name(int event) {
    switch (event) {
        case KZPS_INIT: return "KZfunc_edit_presurf_init";
        case KZPS_MODE: return "KZfunc_edit_presurf_mode_change";
        case KZPS_AXISPICK: return "KZfunc_edit_presurf_axispick";
        case KZPS_CHGPNT1:
        case KZPS_CHGPNT2: return "KZfunc_edit_presurf_chgaxis";
        case KZPS_AXIS_X:
        case KZPS_AXIS_Y:
        case KZPS_AXIS_Z: return "KZfunc_edit_presurf_toaxis";
        case KZPS_CENTDISP: return "KZfunc_edit_presurf_centdisp";
        case KZPS_TOCENT: return "KZfunc_edit_presurf_tocent";
        case KZPS_DIRZ: return "KZfunc_edit_presurf_dispdirz";
        case KZPS_DIRW: return "KZfunc_edit_presurf_dispdirw";
        case KZPS_TRANS: return "KZfunc_edit_presurf_trans";
        case KZPS_ROTATE: return "KZfunc_edit_presurf_rotate";
        case KZPS_SCALE: return "KZfunc_edit_presurf_scale";
        case KZPS_OFFSET: return "KZfunc_edit_presurf_offset";
        case KZPS_ADDTRI: return "KZfunc_edit_presurf_addtri";
        case KZPS_BAND_COLLECT:
        case KZPS_BAND_CREATE: return "KZfunc_edit_presurf_addband";
        case KZPS_CHGVERT: return "KZfunc_edit_presurf_chgvert";
        case KZPS_CHGTRANS: return "KZfunc_edit_presurf_chgtrans";
        case KZPS_DELPNT: return "KZfunc_edit_presurf_delpnt";
        case KZPS_DELFACE: return "KZfunc_edit_presurf_delface";
        case KZPS_UNDO: return "KZfunc_edit_presurf_undo";
        default: return "";
    }
}

// The step vector of a move: the first of x, y, z that changed.
void first_of(const bool* changed, const float* v, float* out) {
    // A step moves or turns along one axis only: with x and z both changed and values (2, 0, 5)
    // the result is (2, 0, 0). If nothing changed, the step is zero.
    out[0] = out[1] = out[2] = 0;
    for (int k = 0; k < 3; ++k)
        if (changed[k]) {
            out[k] = v[k];
            return;
        }
}

}  // namespace

// Depends on the triggers alone and returns at most one event, so the order of the tests is the
// priority. A model sync beats a mode change, and both beat the triggers of the current mode. A
// trigger that loses is not kept for a later update.
int KZedit_presurf_event(const KZedit_presurf_triggers& t) {
    if (t.sync_in) return KZPS_INIT;
    // The mode's own triggers are skipped in the update that switches to it.
    if (t.mode_changed) return KZPS_MODE;
    const bool any_trans = t.trans[0] || t.trans[1] || t.trans[2];
    switch (t.mode) {
        case 0:
            if (t.pick_point) return KZPS_AXISPICK;
            if (t.chg_pnt1) return KZPS_CHGPNT1;
            if (t.chg_pnt2) return KZPS_CHGPNT2;
            // Relies on KZPS_AXIS_X, KZPS_AXIS_Y and KZPS_AXIS_Z having consecutive values: k = 2
            // must give KZPS_AXIS_Z. The update undoes this with a subtraction.
            for (int k = 0; k < 3; ++k)
                if (t.axis[k]) return KZPS_AXIS_X + k;
            return KZPS_NONE;
        case 1:
            if (t.cent_sync || t.disp_sync) return KZPS_CENTDISP;
            if (t.cent_zero) return KZPS_TOCENT;
            if (t.disp_dir_z) return KZPS_DIRZ;
            if (t.disp_dir_w) return KZPS_DIRW;
            return KZPS_NONE;
        case 2: return any_trans ? KZPS_TRANS : KZPS_NONE;
        case 3: return t.rot[0] || t.rot[1] || t.rot[2] ? KZPS_ROTATE : KZPS_NONE;
        case 4: return t.scale_go ? KZPS_SCALE : KZPS_NONE;
        // An offset of 0 gives no event. Since the update puts "offsval" back to 0 after a run,
        // the go trigger needs a fresh value each time.
        case 5: return t.offs_go && t.offsval != 0 ? KZPS_OFFSET : KZPS_NONE;
        case 6:
            if (t.pick_verts) return KZPS_ADDTRI;
            return t.piclear ? KZPS_CLEAR : KZPS_NONE;
        case 7:
            // A new pick is collected before a create or clear trigger of the same update is
            // considered.
            if (t.pick_verts) return KZPS_BAND_COLLECT;
            if (t.crttri) return KZPS_BAND_CREATE;
            return t.piclear ? KZPS_CLEAR : KZPS_NONE;
        case 8:
            // Picking a vertex goes before moving one, so a move in the same update as a pick is
            // dropped.
            if (t.pick_verts) return KZPS_CHGVERT;
            return any_trans ? KZPS_CHGTRANS : KZPS_NONE;
        case 9: return t.pick_verts ? KZPS_DELPNT : KZPS_NONE;
        // Deleting a face uses the plain picked point, whereas deleting a point uses the picked
        // vertex.
        case 10: return t.pick_point ? KZPS_DELFACE : KZPS_NONE;
        case 11: return t.iundo ? KZPS_UNDO : KZPS_NONE;
        default: return KZPS_NONE;
    }
}

int KZfunc_edit_presurf_draw(OMobj_id msurf, int slot, int mode, OMobj_id stock, OMobj_id out) {
    // The output is set up anew before anything is read, and the early returns of 1 below add no
    // points to it.
    if (KZgeom_init_output(out) != 1) return fail("KZgeom_init_output");
    std::vector<float> pts;
    if (mode == 6 || mode == 7) {
        const char* count = mode == 6 ? "tri_no" : "bnd_no";
        const char* array = mode == 6 ? "tri_point" : "bnd_point";
        int n = 0;
        if (stock_get(stock, count, n) != 1) return -1;
        if (n <= 0) return 1;
        // A triangle has three corners, so at most three points are drawn: a stored count of 5
        // reads 3 points, which is 9 floats.
        if (mode == 6 && n > 3) n = 3;
        pts.resize(3 * static_cast<size_t>(n));
        if (stock_array(stock, array, pts.data(), 3 * n, false) != 1)
            return fail(mode == 6 ? "set parameter(tri_point)" : "set parameter(bnd_point)");
    } else if (mode == 8) {
        bool ok = false;
        if (usable(msurf, slot, ok) != 1) return -1;
        // A slot that cannot be used has no vertex to mark, which is not an error.
        if (!ok) return 1;
        int on = 0, k = 0;
        if (stock_get(stock, "chg_on", on) != 1) return -1;
        if (on == 0) return 1;
        if (stock_get(stock, "chg_numb", k) != 1) return -1;
        Slot s;
        if (read_slot(msurf, slot, s) != 1) return -1;
        // The stored vertex number may not fit the slot's present nodes, so it is checked before
        // it indexes the coordinates. Vertex 4 takes floats 12 to 14.
        if (k < 0 || k >= s.nnodes) return 1;
        pts.assign(&s.coord[3 * static_cast<size_t>(k)], &s.coord[3 * static_cast<size_t>(k)] + 3);
    } else {
        return 1;
    }
    KgeomBuilder* b = KZgeom_create(3);
    if (!b) return fail("memory allocation failure!");
    const float red[3] = {1, 0, 0};
    // From here on failures are kept in r instead of being returned at once, so that the builder
    // is freed on every path.
    int r = 1;
    // Each point becomes a cell of its own with one node; the loop stops at the first failure.
    for (size_t i = 0; i < pts.size() && r == 1; i += 3)
        if (KZgeom_add_cell(b, &pts[i], red, 1, 0) != 1) r = fail("memory allocation failure!");
    if (r == 1 && KZgeom_set_output_radius(out, b, 1.5f) != 1) r = fail("KZgeom_set_output_radius");
    KZgeom_free(b);
    return r;
}

int KZedit_presurf_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, kName);
    OMobj_id msurf = M.sub("msurf_iout"), soff = M.sub("soff_iout"), stock = M.sub("stock"), out = M.sub("out");
    // Tested one by one so that the message names the object that is missing.
    if (OMis_null_obj(msurf)) return M.fail_get("msurf_iout");
    if (OMis_null_obj(soff)) return M.fail_get("soff_iout");
    if (OMis_null_obj(stock)) return M.fail_get("stock");
    if (OMis_null_obj(out)) return M.fail_get("out");

    int pick_active = 0, seqno = 0, object = 0, dlinks = 0, sync_in = 0, mode = 0;
    // The parameters are read whatever the mode, so one that cannot be read fails the update even
    // if the event would not use it.
    if (!M.get("pick_active", pick_active) || !M.get("seqno", seqno) || !M.get("object", object) ||
        !M.get("dlinks", dlinks) || !M.get("sync_in", sync_in) || !M.get("mode", mode))
        return 0;
    // picks count only on a slot the editor edits (not the model geometry, not slots 8 and 9)
    float pick_point[3] = {0, 0, 0}, pick_verts[3] = {0, 0, 0};
    // On a slot that is not editable the pick arrays are not even read, so neither pick trigger
    // can be set.
    const bool editable = KZedit_presurf_editable(seqno);
    const bool has_point = editable && read_pick(obj, "pick_point", pick_point);
    const bool has_verts = editable && read_pick(obj, "pick_verts", pick_verts);

    int chg_pnt1 = 0, chg_pnt2 = 0, axis[3] = {0, 0, 0}, cent_zero = 0, dir_z = 0, dir_w = 0, scmode = 0;
    double cent_sync = 0, disp_sync = 0, size = 0, trans[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
    if (!M.get("chg_pnt1", chg_pnt1) || !M.get("chg_pnt2", chg_pnt2) || !M.get("axis_x", axis[0]) ||
        !M.get("axis_y", axis[1]) || !M.get("axis_z", axis[2]) || !M.get("cent_sync", cent_sync) ||
        !M.get("cent_zero", cent_zero) || !M.get("disp_sync", disp_sync) || !M.get("disp_dir_z", dir_z) ||
        !M.get("disp_dir_w", dir_w) || !M.get("size", size) || !M.get("xtrans", trans[0]) ||
        !M.get("ytrans", trans[1]) || !M.get("ztrans", trans[2]) || !M.get("xrot", rot[0]) ||
        !M.get("yrot", rot[1]) || !M.get("zrot", rot[2]) || !M.get("scmode", scmode))
        return 0;
    // scale factors by "scmode"; any other mode keeps them all 1
    double factor[3] = {1, 1, 1};
    if (scmode == 0) {
        double all = 1;
        if (OMget_name_real_val(obj, OMstr_to_name("allscale"), &all) != OM_STAT_SUCCESS) return M.fail_get("scale");
        factor[0] = factor[1] = factor[2] = all;
    } else if (scmode >= 1 && scmode <= 3) {
        // One axis is scaled and the others stay at 1: scmode 2 with "yscale" 1.5 gives (1, 1.5,
        // 1).
        const char* names[3] = {"xscale", "yscale", "zscale"};
        if (!M.get(names[scmode - 1], factor[scmode - 1])) return 0;
    }
    int scale_go = 0, offs_go = 0, piclear = 0, crttri = 0, iloop = 0, iundo = 0;
    double offsval = 0, sphere = 0;
    if (!M.get("scale_go", scale_go) || !M.get("offsval", offsval) || !M.get("offs_go", offs_go) ||
        !M.get("sphere", sphere) || !M.get("piclear", piclear) || !M.get("crttri", crttri) ||
        !M.get("iloop", iloop) || !M.get("iundo", iundo))
        return 0;

    // For buttons and flags: the parameter must have changed and be non-zero, so putting one back
    // to 0 sets nothing off.
    auto fired = [&](const char* name, int v) { return v != 0 && M.changed(name, seq); };
    KZedit_presurf_triggers t;
    t.mode = mode;
    t.sync_in = fired("sync_in", sync_in);
    // Mode 0 is a real mode, so a change counts here whatever the new value; fired would miss a
    // switch to it.
    t.mode_changed = M.changed("mode", seq);
    // A pick needs three things: picking switched on, three readable coordinates and a change in
    // this update.
    t.pick_point = pick_active != 0 && has_point && M.changed("pick_point", seq);
    t.pick_verts = pick_active != 0 && has_verts && M.changed("pick_verts", seq);
    t.chg_pnt1 = fired("chg_pnt1", chg_pnt1);
    t.chg_pnt2 = fired("chg_pnt2", chg_pnt2);
    t.axis[0] = fired("axis_x", axis[0]);
    t.axis[1] = fired("axis_y", axis[1]);
    t.axis[2] = fired("axis_z", axis[2]);
    // These two are values, not buttons, so a change to 0 counts as well.
    t.cent_sync = M.changed("cent_sync", seq);
    t.disp_sync = M.changed("disp_sync", seq);
    t.cent_zero = fired("cent_zero", cent_zero);
    t.disp_dir_z = fired("disp_dir_z", dir_z);
    t.disp_dir_w = fired("disp_dir_w", dir_w);
    const char* tn[3] = {"xtrans", "ytrans", "ztrans"};
    const char* rn[3] = {"xrot", "yrot", "zrot"};
    // A move or turn field triggers on any change. A change to 0 therefore still raises the event,
    // with a zero step.
    for (int k = 0; k < 3; ++k) {
        t.trans[k] = M.changed(tn[k], seq);
        t.rot[k] = M.changed(rn[k], seq);
    }
    t.scale_go = fired("scale_go", scale_go);
    t.offs_go = fired("offs_go", offs_go);
    // Narrowed before the event is chosen, so the test for 0 sees the same float the step gets; a
    // value too small for a float counts as no offset.
    t.offsval = static_cast<float>(offsval);
    t.piclear = fired("piclear", piclear);
    t.crttri = fired("crttri", crttri);
    t.iundo = fired("iundo", iundo);
    const int event = KZedit_presurf_event(t);

    const float ftrans[3] = {static_cast<float>(trans[0]), static_cast<float>(trans[1]), static_cast<float>(trans[2])};
    const float frot[3] = {static_cast<float>(rot[0]), static_cast<float>(rot[1]), static_cast<float>(rot[2])};
    const float fscale[3] = {static_cast<float>(factor[0]), static_cast<float>(factor[1]),
                             static_cast<float>(factor[2])};
    const float fsphere = static_cast<float>(sphere);
    float step[3];
    // steps on the current slot alone do nothing on a slot the editor does not edit
    const bool single = event >= KZPS_ADDTRI || ((event >= KZPS_TRANS && event <= KZPS_OFFSET) && object == 0);
    int r = 1;
    // Not an error: the step is left out, and the code after the switch runs as for a success.
    if (single && !editable) {
        r = 1;
    } else {
        switch (event) {
            case KZPS_ADDTRI: r = KZfunc_edit_presurf_addtri(seqno, msurf, pick_verts, soff, stock); break;
            case KZPS_BAND_COLLECT:
            case KZPS_BAND_CREATE:
                // Collecting and creating share one function, told apart by the first argument.
                r = KZfunc_edit_presurf_addband(event == KZPS_BAND_CREATE, seqno, msurf, pick_verts, soff, stock);
                break;
            case KZPS_CHGVERT: r = KZfunc_edit_presurf_chgvert(seqno, msurf, pick_verts, stock); break;
            case KZPS_CHGTRANS:
                // Only the first changed axis is used, so changes on two axes in one update move
                // the vertex along one of them.
                first_of(t.trans, ftrans, step);
                r = KZfunc_edit_presurf_chgtrans(seqno, msurf, step, stock);
                break;
            case KZPS_DELPNT: r = KZfunc_edit_presurf_delpnt(seqno, msurf, pick_verts, iloop, soff, stock); break;
            case KZPS_DELFACE: r = KZfunc_edit_presurf_delface(seqno, msurf, pick_point, soff, stock); break;
            case KZPS_UNDO: r = KZfunc_edit_presurf_undo(seqno, msurf, soff, stock); break;
            // Setting the counts to 0 is enough to drop the picks, because the drawing below adds
            // nothing for a count of 0 and does not read the arrays.
            case KZPS_CLEAR: stock_set(stock, {{"tri_no", 0}, {"bnd_no", 0}}); break;
            case KZPS_INIT: r = KZfunc_edit_presurf_init(msurf, fsphere, soff, seqno, stock); break;
            case KZPS_MODE: r = KZfunc_edit_presurf_mode_change(msurf, fsphere, soff); break;
            case KZPS_AXISPICK: r = KZfunc_edit_presurf_axispick(msurf, pick_point, fsphere, soff, stock); break;
            case KZPS_CHGPNT1:
            case KZPS_CHGPNT2:
                // Gives 0 for the first point and 1 for the second, which requires the two events
                // to be consecutive.
                r = KZfunc_edit_presurf_chgaxis(msurf, stock, event - KZPS_CHGPNT1, fsphere, soff);
                break;
            case KZPS_AXIS_X:
            case KZPS_AXIS_Y:
            // Turns the event back into an axis index: 0, 1 or 2 for x, y or z.
            case KZPS_AXIS_Z: r = KZfunc_edit_presurf_toaxis(event - KZPS_AXIS_X, msurf, soff); break;
            case KZPS_CENTDISP: r = KZfunc_edit_presurf_centdisp(msurf, soff); break;
            case KZPS_TOCENT: r = KZfunc_edit_presurf_tocent(msurf, soff); break;
            case KZPS_DIRZ: r = KZfunc_edit_presurf_dispdirz(fsphere, soff); break;
            case KZPS_DIRW: r = KZfunc_edit_presurf_dispdirw(fsphere, soff, static_cast<float>(size)); break;
            case KZPS_TRANS:
                first_of(t.trans, ftrans, step);
                r = KZfunc_edit_presurf_trans(object, dlinks, seqno, step, msurf, soff);
                break;
            case KZPS_ROTATE:
                first_of(t.rot, frot, step);
                r = KZfunc_edit_presurf_rotate(object, dlinks, seqno, step, msurf, soff);
                break;
            case KZPS_SCALE: r = KZfunc_edit_presurf_scale(object, dlinks, seqno, fscale, msurf, soff); break;
            case KZPS_OFFSET:
                r = KZfunc_edit_presurf_offset(object, seqno, static_cast<float>(offsval), msurf);
                break;
            default: break;
        }
    }
    // Returns before the fields are reset and the picks redrawn, so after a failure the user's
    // scale and offset values are still there.
    if (r != 1) {
        KZmodule_error(kName, step_name(event));
        return 0;
    }
    // Factors apply to the current shape, so they go back to 1; left at 2, the next trigger would
    // double the size again. This also happens when the step was left out for a slot that is not
    // editable.
    if (event == KZPS_SCALE)
        for (const char* name : {"allscale", "xscale", "yscale", "zscale"})
            OMset_name_real_val(obj, OMstr_to_name(name), 1.0);
    // Put back to 0 so that the same offset is not applied twice, and so that the next trigger
    // alone raises no event.
    if (event == KZPS_OFFSET) OMset_name_real_val(obj, OMstr_to_name("offsval"), 0.0);
    // Runs after the step so that it sees the picks just stored. It goes by mode, not by event,
    // and so also redraws when no event was found.
    if (KZfunc_edit_presurf_draw(msurf, seqno, mode, stock, out) != 1) {
        KZmodule_error(kName, "KZfunc_edit_presurf_draw");
        return 0;
    }
    return 1;
}
