#include "KZmodule.h"

#include <cstdarg>
#include <cstdio>

#include "err.h"

void KZmodule_error(const char* module, const char* text) {
    ERRverror("", 96, " %s : Error!! %s", module ? module : "", text ? text : "");
}

void KZmodule_error_get(const char* module, const char* name) {
    ERRverror("", 96, " %s : Error!! get parameter(%s)", module ? module : "", name ? name : "");
}

void KZmodule_error_set(const char* module, const char* name) {
    ERRverror("", 96, " %s : Error!! set parameter(%s)", module ? module : "", name ? name : "");
}

int KZmodule_triggered(OMobj_id member, int seq, int value) {
    return value != 0 && OMchanged(member, seq) ? 1 : 0;
}

bool KZmodule_get_int(const char* module, OMobj_id parent, const char* name, int& value) {
    if (OMget_name_int_val(parent, OMstr_to_name(name), &value) == 1) return true;
    KZmodule_error_get(module, name);
    return false;
}

bool KZmodule_get_real(const char* module, OMobj_id parent, const char* name, double& value) {
    if (OMget_name_real_val(parent, OMstr_to_name(name), &value) == 1) return true;
    KZmodule_error_get(module, name);
    return false;
}

bool KZmodule_set_int(const char* module, OMobj_id parent, const char* name, int value) {
    if (OMset_name_int_val(parent, OMstr_to_name(name), value) == 1) return true;
    KZmodule_error_set(module, name);
    return false;
}

bool KZmodule_set_real(const char* module, OMobj_id parent, const char* name, double value) {
    if (OMset_name_real_val(parent, OMstr_to_name(name), value) == 1) return true;
    KZmodule_error_set(module, name);
    return false;
}

std::string KZmodule_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    va_end(ap);
    return s;
}
