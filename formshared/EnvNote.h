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
// A folder as the preferences file "pref.ini" stores it, for the installation whose root is `root`: a value that
// begins with "$XP_PATH" stands in the installation (its first 11 characters, "$XP_PATH" and three more, give way
// to the root), so that a moved or copied installation works in its own folders; any other value is a folder the
// user chose and is kept as it is.
std::string installation_folder(const std::string& stored, const std::string& root);

namespace kz::pf {
class NamedMutex;
}
namespace kz::forms {
class FrontEnd;
}
// The single-instance locks of the form programs: "VX_BATCH", one jobrunner or updater at a time, and
// "VX_RBATCH", one jobclient.
enum class InstanceLock { Batch, RemoteClient };
// Why a form program could not take its single-instance lock (another program holds it, or the lock file
// cannot be made and the system's reason): one line on err, and the same text in an error box when a window
// system's front end is given.
void report_lock_problem(std::ostream& err, const char* program, const kz::pf::NamedMutex& mutex,
                         kz::forms::FrontEnd* front, InstanceLock lock = InstanceLock::Batch);
// That a form program needs a display, one line on err in the language of XP_LANG ("<program>: needs a display
// (DISPLAY or WAYLAND_DISPLAY) to be used"), the clause `besides` (English, Japanese) after it when given.
void report_no_display(std::ostream& err, const char* program, const char* besides_en = nullptr,
                       const char* besides_ja = nullptr);
