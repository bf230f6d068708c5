#include "menus/generic/KZgeneric.h"

#include <cmath>
#include <cstdlib>

namespace kz::menus {

namespace {

OMobj_name name_of(const std::string& name) { return OMstr_to_name(name.c_str()); }

}  // namespace

bool set_if_differs(const KZmodule_params& p, const std::string& name, double now, double v) {
    if (std::fabs(v - now) <= 1e-20) return true;
    return p.set(name, v);
}

std::string text_or_empty(OMobj_id obj, const std::string& name) {
    char* text = nullptr;
    std::string s;
    if (OMget_name_str_val(obj, name_of(name), &text, 0) == 1 && text) s = text;
    std::free(text);
    return s;
}

std::string numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

}  // namespace kz::menus
