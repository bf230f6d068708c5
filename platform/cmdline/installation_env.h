// The installation's kit environment file "avsenv", from which a program takes its language (XP_LANG) and the
// installation's other settings at start-up.
#pragma once

#include <string>

namespace kz::pf {

// Reads avsenv: each line NAME=VALUE (NAME letters, digits and '_', not beginning with a digit) sets that
// environment variable unless the environment already has it; other lines are skipped. Returns the number of
// variables set, -1 when the file cannot be opened.
int read_avsenv(const std::string& path);
// Where a program finds its installation's "avsenv": in the first folder of "XP_PATH" (a ';' list) when that is
// set, else as avsenv_beside() for the program's own folder.
std::string avsenv_path();
// The "avsenv" of a program in `program_folder`: two folders above it (the installation's program folder is
// DIR/bin/pc11_64), or, where there is none, a build tree's: beside the program, or one folder up for the programs
// of its tools/ folder. Where none is, the installation's is named (for the message that it lacks).
std::string avsenv_beside(const std::string& program_folder);

// What every program but the form programs does first (they take the language of their installation's avsenv
// alone): read_avsenv(avsenv_path()), so that its help, usage, messages and questions speak the language of
// XP_LANG of the environment, else of the installation.
int use_installation_env();

}  // namespace kz::pf
