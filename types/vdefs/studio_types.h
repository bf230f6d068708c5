// studio's own V type definitions, written from the binding classes' member lists.
#pragma once

#include <string>

namespace kz::studio {

// The V text of the program's group types and module types, each type after the types it uses.
std::string v_type_definitions();

}  // namespace kz::studio
