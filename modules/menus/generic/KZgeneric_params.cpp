#include "menus/generic/KZgeneric.h"

#include "err.h"

namespace kz::menus {

namespace {

OMobj_name name_of(const std::string& name) { return OMstr_to_name(name.c_str()); }

}  // namespace

bool GenericParams::get(const std::string& name, int& v) const {
    if (OMget_name_int_val(obj_, name_of(name), &v) == 1) return true;
    fail("get parameter(" + name + ")");
    return false;
}

bool GenericParams::get(const std::string& name, double& v) const {
    if (OMget_name_real_val(obj_, name_of(name), &v) == 1) return true;
    fail("get parameter(" + name + ")");
    return false;
}

bool GenericParams::set(const std::string& name, int v) const {
    if (OMset_name_int_val(obj_, name_of(name), v) == 1) return true;
    fail("set parameter(" + name + ")");
    return false;
}

bool GenericParams::set(const std::string& name, double v) const {
    if (OMset_name_real_val(obj_, name_of(name), v) == 1) return true;
    fail("set parameter(" + name + ")");
    return false;
}

int GenericParams::fail(const std::string& text) const {
    ERRverror("", 96, " %s : Error!! %s", module_, text.c_str());
    return 0;
}

std::string numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

}  // namespace kz::menus
