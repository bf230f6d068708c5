// What the writers of project files add to their report when the disk or the folder refused a write: the file and
// the system's reason in the user's language (" <module> : Error!! cannot write <file>: No space left on device").
#pragma once

#include <cerrno>
#include <string>

#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"

namespace kz::inout {

// Calls write() (a writer of a project file, 1 on success) with errno cleared before it and kept after it; on a
// failure the disk or the folder refused, reports the file and the reason under the module's name. The writer's
// result.
template <class Write>
int write_reporting_refusal(const char* module, const std::string& file, Write&& write) {
    errno = 0;
    const int rc = write();
    const int error = errno;
    if (rc != 1 && kz::write_error(error))
        KZmodule_error(module, (KZlang_text("cannot write ", "書き込めません : ") + kz::file_failure_text({file, error})).c_str());
    return rc;
}

}  // namespace kz::inout
