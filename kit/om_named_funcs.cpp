// Named functions: registration and lookup by name handle and by text.
#include "om_internal.h"

namespace kz::kit::detail {

namespace {

std::unordered_map<uint32_t, void*>& funcs() {
    static std::unordered_map<uint32_t, void*> f;
    return f;
}

// The same functions by text, so that probing for class stubs interns no names.
std::unordered_map<std::string, void*>& funcs_by_text() {
    static std::unordered_map<std::string, void*> f;
    return f;
}

}  // namespace

void* named_func(const std::string& name) {
    auto& f = funcs_by_text();
    auto it = f.find(name);
    return it == f.end() ? nullptr : it->second;
}

}  // namespace kz::kit::detail

using namespace kz::kit::detail;

int OMadd_named_func(void* func, OMobj_name name) {
    if (!func || name <= 0) return 0;
    funcs()[static_cast<uint32_t>(name)] = func;
    funcs_by_text()[name_str(static_cast<uint32_t>(name))] = func;
    return 1;
}

void* OMfind_named_func(OMobj_name name) {
    auto it = funcs().find(static_cast<uint32_t>(name));
    return it == funcs().end() ? nullptr : it->second;
}
