// KZsort_rule_edit: the ordered surface-to-material rules of the mesh blocks, their list texts, the marks of
// the material numbers in use and of the selected surfaces.
#pragma once

#include <string>

#include "bindings/groups.h"

// Line of the list for one rule: surface word, group number, part name (18 columns), material word
// (8 columns) and material number.
std::string map_to_string(KsurfMatMap& rule, KmultiBase& multiBase);
