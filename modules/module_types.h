// The V types of studio's function modules. Each module's type is written in a file <name>.v beside the
// module's source; the build gathers every such file into this one table, which studio's type loading and
// the tests read.
#pragma once

#include <span>

namespace kz::studio {

struct ModuleVType {
    const char* file;  // the V file, relative to the source tree
    const char* text;  // its V text
};

// Every module V type of this build, ordered by file name.
std::span<const ModuleVType> module_v_types();

}  // namespace kz::studio
