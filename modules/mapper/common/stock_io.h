// What the model displays (draw_model, draw_truss) share: their stock arrays read and written whole with the
// module's get/set parameter reports, list texts, and the check that the model mesh is the analysis model.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "vacs/KZvacs_io.h"

namespace kz::stock {

inline OMobj_id item(OMobj_id g, const char* name) { return OMfind_subobj(g, OMstr_to_name(name), OM_OBJ_RW); }

// The first n entries of an array member (reported as "get parameter(<name>)" when it holds fewer).
template <typename T>
bool get(const char* module, OMobj_id g, const char* name, std::vector<T>& v, int64_t n) {
    v.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), T{});
    if (n <= 0 || kz::vacs::copy_array(item(g, name), kz::vacs::type_code<T>(), v.data(), n, false) == K_SUCCESS)
        return true;
    KZmodule_error_get(module, name);
    return false;
}
// The entries of `v` into an array member (reported as "set parameter(<name>)").
template <typename T>
bool set(const char* module, OMobj_id g, const char* name, std::vector<T> v) {
    if (v.empty() || kz::vacs::copy_array(item(g, name), kz::vacs::type_code<T>(), v.data(),
                                          static_cast<int64_t>(v.size()), true) == K_SUCCESS)
        return true;
    KZmodule_error_set(module, name);
    return false;
}
// A string array member given exactly `lines`.
bool set_lines(const char* module, OMobj_id g, const char* name, const std::vector<std::string>& lines);

// The tetrahedron cell set `set` of the model mesh `in` of nn nodes, checked against the analysis model: its
// cell count in *ncells. 1, or -1 after a report ("FLDget_ncell_sets", "ncell_sets is over.", "FLDget_cell_set",
// "FLDget_ncells", "KZvacs_get_geom_after_param", "KZvacs_get_geom_after_truss_param",
// "un'match nnodes or nsolid.").
int model_cells(const char* module, OMobj_id in, OMobj_id geom, int set, int64_t nn, OMobj_id* cs, int* ncells);

}  // namespace kz::stock
