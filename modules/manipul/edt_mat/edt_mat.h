// edit_material: the material kinds of the solids in the four-kind layout (bone, other, rubber, not used),
// the shell use of bone and other solids, the panel counts and the drawing of one kind's solids or shells.
#pragma once

#include "om.h"

// The steps of the update; 1 done (also nothing to do, or declined by the user), -1 failure reported
// (KZfunc_edit_material_solidadd: 0 when the selection field is no list of solids).
int KZfunc_edit_material_init(OMobj_id iout, OMobj_id info);
int KZfunc_edit_material_solidadd(OMobj_id roi_in, int kind, OMobj_id iout);
int KZfunc_edit_material_shellset(OMobj_id info, int choice, OMobj_id iout);
// switch_result: 0 keep the shell choice, 1 switch it to other, 2 switch it to bone.
int KZfunc_edit_material_info(OMobj_id iout, int choice, OMobj_id info, int* switch_result);
int KZfunc_edit_material_draw_solid(OMobj_id in, OMobj_id iout, OMobj_id info, int kind, OMobj_id out_geom);
int KZfunc_edit_material_draw_shell(OMobj_id in, OMobj_id iout, OMobj_id info, int choice, OMobj_id out_geom);
