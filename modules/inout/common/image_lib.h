// The kit's image-format libraries as the image reader and writer modules load them: by name, from the kit's own
// table (kitimg), never from the library search path.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include "kitimg.h"

namespace kz::inout {

// The library named, or nullptr: then the loader's text went to standard error and message holds the module's
// text for a library that cannot be opened.
inline void* load_image_library(const char* name, std::string* message) {
    void* library = KITimglib_load(name);
    if (library) return library;
    const int err = errno;
    std::fprintf(stderr, "%s\n", KITimglib_error());
    char msg[1024];
    std::snprintf(msg, sizeof msg,
                  "Cannot open library '%s'.  Most likely cause is an unset or incorrectly set '%s' environment "
                  "variable: please see the System Prerequisites Document.  The system error message is:\n'%s'\n"
                  " and GetLastError number is %d",
                  name, "PATH", "DL_FUNCTION_FAILED", err);
    *message = msg;
    return nullptr;
}

}  // namespace kz::inout
