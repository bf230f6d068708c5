// Steps shared by the thin writer, rewriter and reader modules of project files: the file name, the int
// triggers and one file function run on a project file named after "filename". Every failure is reported as
// " <module> : Error!! <text>".
#pragma once

#include <cstring>

#include "futil/KZfutil.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace kz::rw {

inline OMobj_id sub(OMobj_id parent, const char* name) {
    return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW);
}

// failure_text reported; -1.
inline int fail(const char* module, const char* text) {
    KZmodule_error(module, text);
    return -1;
}

// "filename" (at most 511 characters) into buf; reported as "get parameter(filename)" when it cannot be read,
// or as failure_text when the module reports it in words of its own.
inline bool filename(const char* module, OMobj_id obj, char (&buf)[KZ_PATH_LEN], const char* failure_text = nullptr) {
    char* p = buf;
    buf[0] = 0;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &p, KZ_PATH_LEN) == 1) return true;
    buf[0] = 0;
    if (failure_text)
        KZmodule_error(module, failure_text);
    else
        KZmodule_error_get(module, "filename");
    return false;
}

// An int trigger: its value read (reported as "get parameter(<name>)") and whether it fired in this event.
inline bool trigger(const char* module, OMobj_id obj, const char* name, int seq, bool* fired) {
    int v = 0;
    if (!KZmodule_get_int(module, obj, name, v)) return false;
    *fired = KZmodule_triggered(sub(obj, name), seq, v) != 0;
    return true;
}

// The project file of the kind ext named after filename, given to fn with param: 1, or -1 after reporting
// name_text (no name) or fn_text (fn did not return 1); a reader's name ("KZfiles_read_...") is followed by the
// file's kind and path and whether it cannot be opened or is damaged (KZmodule_file_fault).
template <class Fn>
int file_step(const char* module, const char* filename, const char* ext, const char* name_text, Fn fn,
              OMobj_id param, const char* fn_text) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ext, path) != 1) {
        KZmodule_error(module, name_text);
        return -1;
    }
    if (fn(path, param) != 1) {
        const bool reader = std::strncmp(fn_text, "KZfiles_read_", 13) == 0;
        KZmodule_error(module, reader ? KZmodule_file_fault(fn_text, path).c_str() : fn_text);
        return -1;
    }
    return 1;
}

}  // namespace kz::rw
