// The steps of the imported surface editor "edit_surf" (the shared ones in filter/common/tool_steps.h).
#pragma once

#include <string>

#include "filter/common/tool_steps.h"

// The surface and its marks shown, no pick; the transform is left alone.
int KZfunc_edit_surf_init(const kz::tool::Object& o, int type, float sphere);
// Refreshes the display after the surface's presence and hands back the present scale, translation and
// centre base point; the transform is never changed.
int KZfunc_edit_surf_reset(const kz::tool::Object& o, OMobj_id mesh, int type, float sphere, float* scale,
                           float* t, float* k);
int KZfunc_edit_surf_mode_change(const kz::tool::Object& o, int type, float sphere);
int KZfunc_edit_surf_local_trans(const kz::tool::Object& o, const float* step, int type, float sphere, float* t,
                                 float* abs);
int KZfunc_edit_surf_world_trans(const kz::tool::Object& o, const float* step, int type, float sphere, float* t,
                                 float* abs);
int KZfunc_edit_surf_picked_trans(const kz::tool::Object& o, const float* q, int type, float sphere, float* t);
int KZfunc_edit_surf_absolute_trans(const kz::tool::Object& o, const float* abs, int type, float sphere, float* t);
// Turns the surface about its own local axis vectors: M := G M.
int KZfunc_edit_surf_local_rotate(const kz::tool::Object& o, const float* angles, int type, float sphere);
int KZfunc_edit_surf_world_rotate(const kz::tool::Object& o, const float* angles, int type, float sphere);
int KZfunc_edit_surf_picked_matrix(const kz::tool::Object& o, const float* q, int type, float sphere, float* t,
                                   int& outcome);
// The file's translation, matrix and scale; `centre_at` = k + t.
int KZfunc_edit_surf_read(const kz::tool::Object& o, const std::string& name, int type, float sphere,
                          kz::tool::Xform& got, float* centre_at);
int KZfunc_edit_surf_write(const kz::tool::Object& o, const std::string& name, int type, float sphere);
// Outside the model's box (bounds included inside), the surface's centre goes to the box centre with identity
// rotation and scale 1; `abs` comes in and goes out, `moved` says whether it did.
int KZfunc_edit_surf_meshin(const kz::tool::Object& o, OMobj_id mesh, float* abs, float* t, bool& moved);
int KZfunc_edit_surf_scale(const kz::tool::Object& o, float scale, int type, float sphere);
// The surface's axis turned onto bone axis `index` (0 to 4; another index does nothing), reversed when `rev`.
int KZfunc_edit_surf_baxis_rotate(const kz::tool::Object& o, OMobj_id baxis, int index, int rev, int type,
                                  float sphere);
// Along the view plane's first edge, second edge and reversed normal; a plane without a normal changes nothing.
int KZfunc_edit_surf_view2d_trans(const kz::tool::Object& o, OMobj_id plane, const float* step, float* t,
                                  float* abs);
int KZfunc_edit_surf_view2d_rotate(const kz::tool::Object& o, OMobj_id plane, const float* angles);
