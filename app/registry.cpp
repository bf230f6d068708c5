// Walks the registration sequence: registers every name, runs the kit's library initialisations at their
// places, and has the generic block registered by its own function.
#include "registry.h"

#include <cstring>
#include <string>

#include "err.h"
#include "om.h"
#include "studio.h"

namespace {

using kz::studio::RegEntry;
using kz::studio::RegKind;

bool generic_block(const RegEntry& e) { return e.kind == RegKind::Mark && std::strcmp(e.name, "block 2") == 0; }

void register_one(const RegEntry& e) { OMadd_named_func(e.func, OMstr_to_name(e.name)); }

}  // namespace

void KZgeneric_add_named_funcs(void*, void*) {
    bool inside = false;
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (e.kind == RegKind::Mark) {
            inside = generic_block(e);
            continue;
        }
        if (inside) register_one(e);
    }
}

void KZapp_add_named_funcs(void* a1, void* a2) {
    bool generic = false;
    for (const RegEntry& e : kz::studio::registry_table()) {
        if (e.kind == RegKind::Mark) {
            generic = generic_block(e);
            if (generic) KZgeneric_add_named_funcs(a1, a2);
            continue;
        }
        if (generic) continue;
        if (e.kind == RegKind::Init)
            reinterpret_cast<void (*)(void*, void*)>(e.func)(a1, a2);
        else
            register_one(e);
    }
    // The program's own V types, ready before the kit builds the application's network.
    kz::studio::load_type_definitions();
}
