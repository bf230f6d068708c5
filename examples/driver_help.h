// The help of an example driver: its own description and exit codes, then the options every driver takes, in the
// two languages; for kz::pf::command_line, which answers --help and --version and refuses an unknown option.
#pragma once

#include <string>

#include "cmdline/cmdline.h"

namespace kz_example {

// Made once at the program's start (each driver has one); the texts live as long as the program.
inline kz::pf::ProgramHelp driver_help(const char* name, const char* usage, const char* en, const char* ja,
                                       const char* const* own_options = nullptr) {
    static const std::string body_en = std::string(en) +
                                       "\nOptions:\n  --help     print this text\n"
                                       "  --version  print the version and the commit of the build\n";
    static const std::string body_ja = std::string(ja) +
                                       "\nオプション:\n  --help     この説明を表示する\n"
                                       "  --version  バージョンとビルドのコミットを表示する\n";
    return {name, {usage, usage}, {body_en.c_str(), body_ja.c_str()}, own_options};
}

}  // namespace kz_example
