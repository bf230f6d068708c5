// The note a form program prints when its installation gives it no language: where it looked for the kit
// environment file and what was wrong with it.
#pragma once

#include <iosfwd>
#include <string>

// One line on err: the full path of a kit environment file that cannot be read (the program is not two
// folder levels below an installation root), or of one without a usable "XP_LANG=" line.
void report_env_problem(std::ostream& err, const char* program, const std::string& avsenv_path);
