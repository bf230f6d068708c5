// The shared command-line check: help, version and unknown options, with the program's own options let by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"

namespace {

const char* const kOwn[] = {"-print=", nullptr};
const kz::pf::ProgramHelp kHelp = {"prog", {"prog [-print=<path>] [file ...]", "prog [ファイル]"},
                                   {"Does things.\n", "何かをします。\n"}, kOwn};

struct Result {
    int rc;
    std::string out, err;
};

Result check(std::vector<std::string> args, const char* lang = "C") {
    setenv("XP_LANG", lang, 1);
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int rc = kz::pf::command_line(static_cast<int>(argv.size()), argv.data(), kHelp, out, err);
    unsetenv("XP_LANG");
    return {rc, out.str(), err.str()};
}

TEST(CommandLine, AnswersHelpVersionAndRefusesUnknownOptions) {
    const std::string version = std::string("prog ") + kz::pf::build_version() + " (commit " +
                                kz::pf::build_commit() + ")\n";
    const std::string usage = "usage: prog [-print=<path>] [file ...]\n";
    const struct {
        std::vector<std::string> args;
        const char* lang;
        int rc;
        std::string out, err;
    } cases[] = {
        {{}, "C", -1, "", ""},
        {{"a.v", "-print=x.y", "b.v"}, "C", -1, "", ""},
        {{"--help"}, "C", 0, usage + "\nDoes things.\n", ""},
        {{"a.v", "--help"}, "japanese", 0, "使い方: prog [ファイル]\n\n何かをします。\n", ""},
        {{"--version"}, "C", 0, version, ""},
        {{"-x", "--version"}, "C", 0, version, ""},
        {{"a.v", "-print", "-y"}, "C", 2, "", "prog: unknown option: -print\n" + usage},
        {{"--help=1"}, "C", 2, "", "prog: unknown option: --help=1\n" + usage},
        {{"-"}, "japanese", 2, "", "prog: 不明なオプションです: -\n使い方: prog [ファイル]\n"},
    };
    for (const auto& c : cases) {
        const Result r = check(c.args, c.lang);
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
