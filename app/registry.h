// The named-function registry of studio: every function that the application's V definitions can name,
// registered once at start-up in one fixed order, with the kit library initialisations between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bindings/not_available.h"
#include "module_types.h"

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
    void* func;  // the function registered under the name
    // A module function: how its module's type names it, and (but for a module class's upd stub) the stand-in
    // that answers "not available" when no module of this build provides the name.
    ModuleFuncForm form = ModuleFuncForm::None;
    void* standin = nullptr;
};

// The order table: every name the program registers, in registration order. A module function's entry holds its
// stand-in as its function; registry_table() puts in what the modules provide. It ends with the mark "block 5",
// after which come the module functions it does not name.
std::span<const RegEntry> registration_order();

// The module functions that keep their stand-in for good (no description of their modules exists).
std::span<const char* const> permanent_standins();

// The order with each module function of `built` put in under its name when the forms agree (every other module
// function of the order keeps its stand-in), followed by the functions of `built` that the order does not name,
// in the order of their folders and, within a folder, as its types name them. So a new module needs no entry
// in the order; a module class, whose __inst and __free the order holds, is the exception.
std::vector<RegEntry> resolve_registry(std::span<const RegEntry> order, std::span<const ModuleFunc> built);

// What keeps `built` from being registered as it is, as "<name> (<folder>): <reason>": a function whose name the
// order lists in another form or for a kit function or binding class, and a module class the order does not
// name. Empty when every one has its place.
std::vector<std::string> registry_problems(std::span<const RegEntry> order, std::span<const ModuleFunc> built);

// The registration sequence, in registration order: the order table resolved against module_functions().
std::span<const RegEntry> registry_table();

// One line per registered module function, in registration order:
// "<form> <name> <folder> <built|stand-in>", the folder "-" where no module provides the name; then one line per
// function of `built` that cannot be registered: "<form> <name> <folder> not registered: <reason>".
std::vector<std::string> module_listing(std::span<const RegEntry> order, std::span<const ModuleFunc> built);
// The listing of this build: registration_order() and module_functions().
std::vector<std::string> module_listing();

// "studio --modules": prints module_listing(order, built) on standard output; 0 when every function has its
// place, 1 otherwise.
int list_modules(std::span<const RegEntry> order, std::span<const ModuleFunc> built);

}  // namespace kz::studio
