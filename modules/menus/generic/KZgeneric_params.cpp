#include "menus/generic/KZgeneric.h"

#include <cmath>
#include <cstdlib>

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

bool GenericParams::get(const std::string& name, std::string& v) const {
    char* text = nullptr;
    if (OMget_name_str_val(obj_, name_of(name), &text, 0) == 1 && text) {
        v = text;
        std::free(text);
        return true;
    }
    std::free(text);
    fail("get parameter(" + name + ")");
    return false;
}

bool GenericParams::set(const std::string& name, const std::string& v) const {
    if (OMset_name_str_val(obj_, name_of(name), v.c_str()) == 1) return true;
    fail("set parameter(" + name + ")");
    return false;
}

bool GenericParams::changed(const std::string& name, int seq) const {
    OMobj_id o = OMfind_subobj(obj_, name_of(name), OM_OBJ_RD);
    return !OMis_null_obj(o) && OMchanged(o, seq) == 1;
}

int GenericParams::fail(const std::string& text) const {
    ERRverror("", 96, " %s : Error!! %s", module_, text.c_str());
    return 0;
}

bool set_if_differs(const GenericParams& p, const std::string& name, double now, double v) {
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
