// The installation's kit environment file, read by a program at its start-up.
#pragma once

#include <string>

namespace kz::kit {

// The installation's kit environment file "avsenv": each line NAME=VALUE (NAME letters, digits and '_', not
// beginning with a digit) sets that environment variable unless the environment already has it; other lines
// are skipped. Returns the number of variables set, -1 when the file cannot be opened.
int read_avsenv(const std::string& path);
// Where a program finds its installation's "avsenv": in the first folder of "XP_PATH" (a ';' list) when that is
// set, else two folders above the program's own folder (the installation's program folder is DIR/bin/pc11_64),
// or, where there is none and the program's own folder has one (a build tree), that one.
std::string avsenv_path();
// The "avsenv" of a program in `program_folder` when XP_PATH does not name one: as avsenv_path.
std::string avsenv_beside(const std::string& program_folder);

}  // namespace kz::kit
