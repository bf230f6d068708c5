// The named-function registry of studio: every function that the application's V definitions can name,
// registered once at start-up in one fixed order, with the kit library initialisations between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bindings/not_available.h"

// The second start-up callback: the whole registration sequence.
void KZapp_add_named_funcs(void* a1, void* a2);
// The block of the small generic modules, called by KZapp_add_named_funcs.
void KZgeneric_add_named_funcs(void* a1, void* a2);

namespace kz::studio {

enum class RegKind : uint8_t {
    Mark,        // start of a group of the sequence (the name says which); registers nothing
    Init,        // a kit library initialisation, called with the two callback values
    Kit,         // a function of the kit's libraries
    Update,      // update function of a function module
    Delete,      // delete function of a function module
    Descriptor,  // descriptor stub of a structure module
    ClassUpd,    // <Class>__upd__stub of a module class
    ClassFree,   // <Class>__free of a binding class
    ClassInst,   // <Class>__inst of a binding class
};

struct RegEntry {
    RegKind kind;
    const char* name;
    void* func;
};

// The registration sequence, in registration order.
std::span<const RegEntry> registry_table();

}  // namespace kz::studio
