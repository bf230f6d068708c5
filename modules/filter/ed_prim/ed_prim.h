// The steps of the primitive tool editor "edit_prim" (the shared ones in filter/common/tool_steps.h).
#pragma once

#include <string>

#include "filter/common/tool_steps.h"

// Transform to the identity at the origin; the tool and its marks shown, no pick.
int KZfunc_edit_prim_init(const kz::tool::Object& o, int type, float sphere);
// Visibility after the tool's presence; with placement 1 the tool goes one tenth into the model's box, with
// any other non-zero placement to the origin (rotation and scale dropped), 0 keeps the transform. `placed`
// says whether t was set.
int KZfunc_edit_prim_reset(const kz::tool::Object& o, OMobj_id mesh, int placement, int type, float sphere,
                           float* t, bool& placed);
int KZfunc_edit_prim_mode_change(const kz::tool::Object& o, int type, float sphere);
int KZfunc_edit_prim_local_trans(const kz::tool::Object& o, const float* step, int type, float sphere, float* t,
                                 float* abs);
int KZfunc_edit_prim_world_trans(const kz::tool::Object& o, const float* step, int type, float sphere, float* t,
                                 float* abs);
int KZfunc_edit_prim_picked_trans(const kz::tool::Object& o, const float* q, int type, float sphere, float* t);
int KZfunc_edit_prim_absolute_trans(const kz::tool::Object& o, const float* abs, int type, float sphere, float* t);
// Turns the tool about its own turned axes: M := G M.
int KZfunc_edit_prim_local_rotate(const kz::tool::Object& o, const float* angles, int type, float sphere);
int KZfunc_edit_prim_world_rotate(const kz::tool::Object& o, const float* angles, int type, float sphere);
int KZfunc_edit_prim_picked_matrix(const kz::tool::Object& o, const float* q, int type, float sphere, float* t,
                                   int& outcome);
// The file's translation and matrix with scale 1.
int KZfunc_edit_prim_read(const kz::tool::Object& o, const std::string& name, int type, float sphere,
                          kz::tool::Xform& got);
int KZfunc_edit_prim_write(const kz::tool::Object& o, const std::string& name, int type, float sphere);
