// Stand-ins for registered module functions that no module of this build provides: each reports "not
// available" under its own name and does nothing else. The registration puts in the module's function in
// its place as soon as a module type names it.
#pragma once

#include <cstddef>

#include "om.h"
#include "registry.h"

namespace kz::studio {

// A registered name as a template argument, so that each stand-in knows the name it stands for.
template <std::size_t N>
struct RegName {
    char text[N]{};
    constexpr RegName(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// Update or delete function of a function module.
template <RegName Name>
int standin_update(OMobj_id, unsigned, int) {
    return report_not_available(Name.text);
}

// Update or delete function of a structure module.
template <RegName Name>
int standin_cstruct(void*, int) {
    return report_not_available(Name.text);
}

// Descriptor stub of a structure module: no structure.
template <RegName Name>
const OMcstruct_desc* standin_desc() {
    report_not_available(Name.text);
    return nullptr;
}

}  // namespace kz::studio
