// The older layouts of the settings file, as the upgrade reads them.
#pragma once

#include <cstdio>

#include "forms/KZforms_set.h"

namespace kz::files {

// The version code of an old settings magic (its first six characters): 20 "SET2.0", 30, 31, 32, 50, 52, 60, 61,
// 62, 70, 80, 90, 100 "SET100"; 0 for the current magic and for anything else.
int set_version_code(const char* magic);

// Runs the reader of the version's layout on a file positioned right after the magic; 1 or -1.
int read_set_layout(std::FILE* fp, int code, PRJform_set* set);

}  // namespace kz::files
