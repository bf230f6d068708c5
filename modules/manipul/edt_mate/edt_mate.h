// edit_materialextend: material codes of any number of solid kinds and the shell use of the surfaces where
// materials meet; a stock of the kinds' outer faces and of the shell keys' triangles, the settings kind by
// kind or all at once, the exclusion of separated kinds, the drawing of the selection and the panel lists.
#pragma once

#include <vector>

#include "om.h"

// Rebuild of the stock from the model: 1 (also for a model without nodes), -1 after a report.
int KZfunc_edit_materialextend_init(OMobj_id in, OMobj_id iout, OMobj_id stock);

// Settings: 1 done (also after No), 0 nothing done for lack of a selection or of matching data, -1 reported.
int KZfunc_edit_materialextend_solidset(int all, int index, int code, OMobj_id iout, int* changed);
int KZfunc_edit_materialextend_next(int current, OMobj_id iout, int* next);
int KZfunc_edit_materialextend_solidclust(OMobj_id stock, OMobj_id iout);
int KZfunc_edit_materialextend_shellset(int code, int all, int index, int state, OMobj_id iout);

// Drawings of the selection and its companions, and the panel lists: 1, or -1 after a report.
int KZfunc_edit_materialextend_draw_solid(OMobj_id in, OMobj_id iout, OMobj_id stock, int disp, int so_select,
                                          OMobj_id out_geom1, OMobj_id out_geom2, OMobj_id out_geom3);
int KZfunc_edit_materialextend_draw_shell(OMobj_id in, OMobj_id iout, OMobj_id stock, int disp, int code,
                                          int sh_select, OMobj_id out_geom1, OMobj_id out_geom2,
                                          OMobj_id out_geom3);
int KZfunc_edit_materialextend_info(OMobj_id iout, int factor_type, int so_select, int sh_select, int code,
                                    OMobj_id out_info);

namespace kz::material {

inline constexpr const char* kExtendModule = "edit_materialextend";

// Whether shell key row (kind, neighbour, state) lies on a material boundary: its kind has a code and the
// neighbour kind (none: -1) another one. Keys with kinds outside 0 .. nkind-1 lie on none.
bool on_boundary(const int* kind2prop, int nkind, const int* row);
// The surface list of a material code: the boundary keys whose kind has that code, in key order.
std::vector<int> surface_list(const int* kind2prop, int nkind, const int* keys, int nshkey, int code);

}  // namespace kz::material
