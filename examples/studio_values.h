// Values of studio's objects read by path from the root, for the examples that drive studio in-process.
#pragma once

#include <cstdlib>
#include <string>

#include "om.h"

namespace kz_example {

// Releases the object manager's copy of the arguments (kz::studio::start made it) when the driver's main ends,
// whichever way it ends.
struct ReleaseArgs {
    ReleaseArgs() = default;
    ReleaseArgs(const ReleaseArgs&) = delete;
    ReleaseArgs& operator=(const ReleaseArgs&) = delete;
    ~ReleaseArgs() { PCdelete_argv(); }
};

inline OMobj_id at(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW); }

inline int get_int(const char* path) {
    int v = 0;
    OMget_int_val(at(path), &v);
    return v;
}

inline std::string get_str(const char* path) {
    char* s = nullptr;
    std::string out;
    if (OMget_str_val(at(path), &s, 0) == 1 && s) out = s;
    std::free(s);
    return out;
}

}  // namespace kz_example
