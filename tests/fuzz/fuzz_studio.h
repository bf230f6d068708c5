// What the targets of studio's module readers share: the program's types and a small network of their own in
// the object manager, made once per process, with the error channel quiet.
#pragma once

#include <cstdlib>

#include "err.h"
#include "kit.h"
#include "om.h"
#include "registry.h"
#include "studio.h"

namespace kz_fuzz {

// The object named name of the network that v_text declares (loaded at the first call only).
inline OMobj_id studio_object(const char* v_text, const char* name) {
    static const bool made = [v_text] {
        KZapp_add_named_funcs(nullptr, nullptr);
        kz::kit::reset();
        kz::kit::set_error_sink([](const kz::kit::ErrorRecord&) {});
        if (kz::studio::load_program_types() != 1 || kz::kit::load_v_text(v_text) != 1) std::abort();
        return true;
    }();
    (void)made;
    return OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RW);
}

inline OMobj_id sub(OMobj_id parent, const char* name) {
    return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW);
}

}  // namespace kz_fuzz
