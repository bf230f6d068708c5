// Module draw_model: the steps that build and edit its stock (drw_modl_stock.cpp) and the draw step
// (drw_modl.cpp). Each returns 1, or -1 after a report in the name "draw_model".
#pragma once

#include <string>
#include <vector>

#include "om.h"

namespace kz::draw_model {
constexpr const char* kName = "draw_model";
// The module's failure report; returns -1.
int fail(const std::string& text);
}  // namespace kz::draw_model

int KZfunc_draw_model_stock(OMobj_id geom_in, OMobj_id stock);
int KZfunc_draw_model_specstr(OMobj_id stock);
int KZfunc_draw_model_optstr(OMobj_id stock);
// The selected lines of the special list (none when nspec or the count is below 1). 1, 0 when the selection
// cannot be read (reported).
int KZfunc_draw_model_readspecmat(OMobj_id list, int nspec, int nselected, std::vector<int>& lines);
// kind 0 solid groups (line = group), 1 special groups, 2 STL surfaces (line 1 = first entry).
int KZfunc_draw_model_selected(int kind, OMobj_id stock, int line, int* vis, int* share, float* rgb);
int KZfunc_draw_model_changed(int kind, int line, int vis, int share, const float* rgb, OMobj_id stock);
int KZfunc_draw_model_onoff(int value, OMobj_id stock);
int KZfunc_draw_model_delete(int line, OMobj_id stock);
int KZfunc_draw_model_added(const char* path, OMobj_id stock);
int KZfunc_draw_model_draw(OMobj_id in, OMobj_id geom_in, int active, int set, double sphere_size, double offsval,
                           OMobj_id stock, OMobj_id out1, OMobj_id out2, OMobj_id out3, OMobj_id out4);
