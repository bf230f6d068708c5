// The note a form program prints when its installation gives it no language: where it looked for the kit
// environment file and what was wrong with it.
#pragma once

#include <iosfwd>
#include <string>

// One line on err: the full path of a kit environment file that cannot be read (the program is not two
// folder levels below an installation root), or of one without a usable "XP_LANG=" line.
void report_env_problem(std::ostream& err, const char* program, const std::string& avsenv_path);

// The language of a form program's command-line texts (help, usage and error lines) is the one its form uses: the
// "XP_LANG=" line of the installation's kit environment file avsenv_path (English when the file gives none, as the
// start-up messages are). It becomes the process's "XP_LANG" ("C" or "japanese"), whatever the shell had.
void use_installation_language(const std::string& avsenv_path);
// The kit environment file of the installation around a program: two folder levels above the program's folder.
std::string installation_avsenv(const std::string& exe_path);
