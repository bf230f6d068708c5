// A string parameter of a module read whole, or "" when it cannot be read; held to 511 bytes, as the modules
// that take file names keep them.
#pragma once

#include <cstdlib>
#include <string>

#include "om.h"

namespace kz::mapper {

inline std::string string_param(OMobj_id obj, const char* name) {
    char* s = nullptr;
    std::string out;
    if (OMget_name_str_val(obj, OMstr_to_name(name), &s, 0) == 1 && s) out = s;
    std::free(s);
    return out.size() < 512 ? out : out.substr(0, 511);
}

}  // namespace kz::mapper
