// Members of a view's groups read by name (View, View_Field, View_Graph): the lookups the scene and the 2-D
// overlay share.
#pragma once

#include <cstdlib>
#include <string>

#include "om.h"

namespace kz::view {

inline OMobj_id sub(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), 0); }

// A string member, empty when it is unset.
inline std::string gets(OMobj_id o, const char* name) {
    char* text = nullptr;
    if (OMget_name_str_val(o, OMstr_to_name(name), &text, 0) != 1 || !text) return {};
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace kz::view
