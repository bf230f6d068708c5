// Generated batch jobs are POSIX sh scripts run as "/bin/sh <script>" from an argument vector.
// Every value that goes into a script is single-quoted; values with control characters are
// refused, so no value can end a command or start a new one.
#pragma once

#include <string>
#include <vector>

namespace kz::pf {

// 'value' with every ' written as '\''. False (and *out untouched) for a value holding a
// control character (newline, carriage return, NUL, ...).
bool sh_quote(const std::string& value, std::string* out);

// One command line of quoted words; false when any word is refused.
bool sh_command(const std::vector<std::string>& words, std::string* out);

// The argument vector that runs a script: /bin/sh and the script's path.
std::vector<std::string> sh_argv(const std::string& script_path);

}  // namespace kz::pf
