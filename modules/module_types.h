// What the build makes from studio's module folders. Each module's V type is a file <name>.v beside the
// module's source; the build gathers every such file into one table of V types, which studio's type loading
// and the tests read, and makes from the types and the sources the table of the functions they name
// (cmake/KzModules.cmake), from which studio registers its modules.
#pragma once

#include <cstdint>
#include <span>

#include "bindings/stubs.h"

namespace kz::studio {

struct ModuleVType {
    const char* file;  // the V file, relative to the source tree
    const char* text;  // its V text
};

// Every module V type of this build, ordered by file name.
std::span<const ModuleVType> module_v_types();

// How a module's type names a function, which gives the function's signature.
enum class ModuleFuncForm : uint8_t {
    None,          // not a module function
    Update,        // update= of a function module: int f(OMobj_id, unsigned event_mask, int seq_num)
    Delete,        // delete= of a function module: the same
    StructDesc,    // struct= of a structure module: const OMcstruct_desc* f()
    StructUpdate,  // update= of a structure module: int f(void* cstruct, int event_word)
    StructDelete,  // delete= of a structure module: the same
    ClassUpd,      // <Class>__upd__stub of a module class: int f(OMXobj*, unsigned event_mask, int seq_num)
};

struct ModuleFunc {
    const char* name;     // the registered name
    ModuleFuncForm form;
    void* func;
    const char* folder;   // folder of the type naming it (of a module class: of the source defining its upd),
                          // relative to the source tree; "" for none
    bool built;           // false only for the upd stub of a module class whose upd no module source defines
};

// Every function that a module type of this build names, ordered by the types' file names, then the upd stubs
// of the module classes.
std::span<const ModuleFunc> module_functions();

}  // namespace kz::studio

// The stubs of the module classes, generated with the table.
KZ_MODULE_CLASSES(KZ_DECLARE_CLASS_STUBS)
KZ_MODULE_CLASSES(KZ_DECLARE_UPD_STUB)
