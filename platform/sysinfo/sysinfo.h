// Machine facts the programs show or estimate with: physical memory, and opening a document
// with the desktop's default application.
#pragma once

#include <cstdint>
#include <string>

namespace kz::pf {

// Total and available physical memory in MB (bytes / 1048576). False when unknown.
bool memory_mb(std::uint64_t* total_mb, std::uint64_t* available_mb);

// Whether one block of `bytes` can be held: not beyond the machine's physical memory, nor beyond
// KZ_MEMORY_LIMIT_MB when that is set (as the readers' replay under a memory limit sets it), nor beyond what the
// process's address-space limit (RLIMIT_AS) leaves beside what it has mapped. Readers ask before they allocate
// what a file claims.
bool memory_can_hold(std::uint64_t bytes);

// The program file of this process (absolute), or fallback when it cannot be found.
std::string own_program_path(const std::string& fallback = {});

// Hands a document to the desktop's opener (xdg-open, from an argument vector). Refuses a
// missing file and anything executable (an executable file or a script extension). The
// opener runs detached; true when it was started.
bool shell_open(const std::string& path, const std::string& opener = "/usr/bin/xdg-open");

}  // namespace kz::pf
