/*
 * Answers the help and version requests before a program starts and refuses options it doesn't
 * know. command_line goes over the arguments twice, so a request wins even when an unknown option
 * stands before it. The texts that exist in two languages are picked through in_language, which
 * reads XP_LANG at each call.
 */
#include "cmdline.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

namespace kz::pf {

const char* in_language(const LangText& t) {
    const char* lang = std::getenv("XP_LANG");
    return lang && std::strcmp(lang, "C") == 0 ? t.en : t.ja;
}

namespace {

const char* pick(const LangText& t) { return in_language(t); }

// Matches by prefix: an entry "-print=" accepts "-print=a" but not "-print". A null list accepts
// nothing.
bool own_option(const ProgramHelp& help, std::string_view arg) {
    for (const char* const* p = help.own_options; p && *p; ++p)
        if (arg.starts_with(*p)) return true;
    return false;
}

void usage_line(const ProgramHelp& help, std::ostream& os) {
    os << pick({"usage: ", "使い方: "}) << pick(help.usage) << "\n";
}

}  // namespace

int command_line(int argc, char** argv, const ProgramHelp& help, std::ostream& out, std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        if (a == "--help") {
            usage_line(help, out);
            out << "\n" << pick(help.body);
            return 0;
        }
        if (a == "--version") {
            out << help.name << " " << build_version() << " (" << pick({"commit ", "コミット "}) << build_commit()
                << ")\n";
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        // Empty arguments and those without a leading dash are left to the program. A lone "-"
        // counts as an option and is refused unless an own prefix matches it.
        if (a.empty() || a[0] != '-' || own_option(help, a)) continue;
        return refuse_option(help, argv[i], err);
    }
    return -1;
}

int refuse_option(const ProgramHelp& help, const char* arg, std::ostream& err) {
    err << help.name << ": " << pick({"unknown option: ", "不明なオプションです: "}) << arg << "\n";
    usage_line(help, err);
    return kExitUsage;
}

void print_usage(const ProgramHelp& help, std::ostream& os) {
    usage_line(help, os);
    os << pick({"", "詳しくは "}) << help.name << " --help" << pick({" tells more", ""}) << "\n";
}

int command_line(int argc, char** argv, const ProgramHelp& help) {
    return command_line(argc, argv, help, std::cout, std::cerr);
}

}  // namespace kz::pf
