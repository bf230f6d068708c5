// The pre-surface editor "edit_presurf": its steps on the multi-surface base ("msurf"), the surface offset with
// the axis and the two markers ("soff") and the editor's own state ("stock"). Each step returns 1 (also when it
// had nothing to do) or -1 after its own report on the kit's error channel.
#pragma once

#include "om.h"

// Event codes the entry derives from the triggers that changed in an update.
enum KZedit_presurf_event {
    KZPS_NONE = 0,
    KZPS_INIT = 1,
    KZPS_MODE = 2,
    KZPS_AXISPICK = 11,
    KZPS_CHGPNT1 = 12,
    KZPS_CHGPNT2 = 13,
    KZPS_AXIS_X = 14,
    KZPS_AXIS_Y = 15,
    KZPS_AXIS_Z = 16,
    KZPS_CENTDISP = 21,
    KZPS_TOCENT = 22,
    KZPS_DIRZ = 23,
    KZPS_DIRW = 24,
    KZPS_TRANS = 31,
    KZPS_ROTATE = 32,
    KZPS_SCALE = 33,
    KZPS_OFFSET = 34,
    KZPS_CLEAR = 40,
    KZPS_ADDTRI = 41,
    KZPS_BAND_COLLECT = 42,
    KZPS_BAND_CREATE = 43,
    KZPS_CHGVERT = 44,
    KZPS_CHGTRANS = 45,
    KZPS_DELPNT = 46,
    KZPS_DELFACE = 47,
    KZPS_UNDO = 48,
};

// What changed in one update: a trigger counts when it changed; the int triggers also need a value not 0.
struct KZedit_presurf_triggers {
    int mode = 0;
    bool sync_in = false, mode_changed = false;
    bool pick_point = false, pick_verts = false;  // changed and present
    bool chg_pnt1 = false, chg_pnt2 = false;
    bool axis[3] = {false, false, false};
    bool cent_sync = false, disp_sync = false, cent_zero = false, disp_dir_z = false, disp_dir_w = false;
    bool trans[3] = {false, false, false};
    bool rot[3] = {false, false, false};
    bool scale_go = false;
    bool offs_go = false;
    float offsval = 0;
    bool piclear = false, crttri = false, iundo = false;
};

// The event of an update: sync first, then a mode change, then the first matching row of the mode.
int KZedit_presurf_event(const KZedit_presurf_triggers& t);

// Slots the editor edits: 0 to 6 (7 is the model geometry; 8 and 9 are not the editor's).
inline bool KZedit_presurf_editable(int slot) { return slot >= 0 && slot <= 6; }

int KZfunc_edit_presurf_init(OMobj_id msurf, float sphere, OMobj_id soff, int slot, OMobj_id stock);
int KZfunc_edit_presurf_mode_change(OMobj_id msurf, float sphere, OMobj_id soff);
int KZfunc_edit_presurf_axispick(OMobj_id msurf, const float* point, float sphere, OMobj_id soff, OMobj_id stock);
int KZfunc_edit_presurf_chgaxis(OMobj_id msurf, OMobj_id stock, int which, float sphere, OMobj_id soff);
int KZfunc_edit_presurf_centdisp(OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_dispdirz(float sphere, OMobj_id soff);
int KZfunc_edit_presurf_dispdirw(float sphere, OMobj_id soff, float size);
int KZfunc_edit_presurf_toaxis(int waxis, OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_tocent(OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_trans(int all, int carry, int slot, const float* step, OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_rotate(int all, int carry, int slot, const float* angles, OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_scale(int all, int carry, int slot, const float* factors, OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_offset(int all, int slot, float distance, OMobj_id msurf);

int KZfunc_edit_presurf_addtri(int slot, OMobj_id msurf, const float* vertex, OMobj_id soff, OMobj_id stock);
int KZfunc_edit_presurf_addband(int create, int slot, OMobj_id msurf, const float* vertex, OMobj_id soff,
                                OMobj_id stock);
// Appends one triangle given by its corners (nine floats); corners equal to an old node within 1e-10 reuse it.
int KZfunc_edit_presurf_added(int slot, const float* corners, OMobj_id msurf, OMobj_id soff);
int KZfunc_edit_presurf_chgvert(int slot, OMobj_id msurf, const float* vertex, OMobj_id stock);
int KZfunc_edit_presurf_chgtrans(int slot, OMobj_id msurf, const float* step, OMobj_id stock);
// Adds a displacement to one node; the extents only widen.
int KZfunc_edit_presurf_changed(int slot, int node, const float* d, OMobj_id msurf);

int KZfunc_edit_presurf_delpnt(int slot, OMobj_id msurf, const float* vertex, int rings, OMobj_id soff,
                               OMobj_id stock);
int KZfunc_edit_presurf_delface(int slot, OMobj_id msurf, const float* point, OMobj_id soff, OMobj_id stock);
// kind 0: the node `number` and its `rings` neighbour rings; kind 1: the triangle `number`. Gives back the
// deleted triangles' corners (count × 9 floats, released by the caller with Kfree; null for count 0).
int KZfunc_edit_presurf_deled(int slot, int kind, int number, int rings, OMobj_id msurf, OMobj_id soff, int* count,
                              float** list);
int KZfunc_edit_presurf_undo(int slot, OMobj_id msurf, OMobj_id soff, OMobj_id stock);

int KZfunc_edit_presurf_draw(OMobj_id msurf, int slot, int mode, OMobj_id stock, OMobj_id out);
