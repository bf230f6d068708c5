// The command-line manners every program shares: "--help" prints the program's usage and description,
// "--version" the project version and the build's commit, and an option the program does not know is
// refused with one line naming it and the usage.
#pragma once

#include <iosfwd>

namespace kz::pf {

// One text in its two languages, chosen by "XP_LANG" ("C" English, any other value Japanese).
struct LangText {
    const char* en;
    const char* ja;
};

struct ProgramHelp {
    const char* name;  // the program's name as it is printed
    LangText usage;    // the synopsis after "usage: "
    LangText body;     // what the program does, the files and environment it reads, its exit codes
    // Prefixes of the options the program takes itself ("-print=" ...), null-terminated; may be null.
    const char* const* own_options = nullptr;
};

// Exit codes of the command-line check.
inline constexpr int kExitUsage = 2;
// A form program started without a display: it did its start-up, but nobody can use its window.
inline constexpr int kExitNoDisplay = 3;

// Looks at the arguments before the program starts: "--help" or "--version" anywhere prints the text on out
// and gives 0; an argument that begins with '-' and is none of these nor one of the program's own options is
// reported on err and gives kExitUsage. Returns -1 when the program should start.
int command_line(int argc, char** argv, const ProgramHelp& help, std::ostream& out, std::ostream& err);
int command_line(int argc, char** argv, const ProgramHelp& help);

// Refuses an option the program does not know: one line naming it, then the usage; gives kExitUsage.
int refuse_option(const ProgramHelp& help, const char* arg, std::ostream& err);

// The text in the language of XP_LANG.
const char* in_language(const LangText& t);

// The usage line and, below it, where to read more ("<name> --help"), in the language of XP_LANG.
void print_usage(const ProgramHelp& help, std::ostream& os);

// The project's version and the commit the build was made from ("unknown" outside a git checkout).
const char* build_version();
const char* build_commit();

}  // namespace kz::pf
