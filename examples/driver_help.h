// The help of an example driver: its own description and exit codes, then the options every driver takes, in the
// two languages; and the reading of a driver's arguments by the forms it declares (read_args), which answers
// --help and --version, refuses an unknown option and prints the usage for a wrong count of arguments.
#pragma once

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmdline/cmdline.h"

namespace kz_example {

// Made once at the program's start (each driver has one); the texts live as long as the program.
inline kz::pf::ProgramHelp driver_help(const char* name, const char* usage, const char* en, const char* ja) {
    static const std::string body_en = std::string(en) +
                                       "\nOptions:\n  --help     print this text\n"
                                       "  --version  print the version and the commit of the build\n";
    static const std::string body_ja = std::string(ja) +
                                       "\nオプション:\n  --help     この説明を表示する\n"
                                       "  --version  バージョンとビルドのコミットを表示する\n";
    return {name, {usage, usage}, {body_en.c_str(), body_ja.c_str()}};
}

// One form of a driver's command line: the option that chooses it ("--scanner"; none for the plain form), how
// many words (the arguments that are no options) it takes, and the further options it takes: a flag
// ("--replace"), or a name ending in '=' for an option with its value in the same argument ("--series=").
inline constexpr int kWordsUnbounded = -1;
struct ArgForm {
    const char* mode = nullptr;
    int min = 0, max = 0;  // max kWordsUnbounded: no bound
    std::vector<std::string_view> options{};
};

// The arguments of a driver as its forms read them.
struct Args {
    const char* mode = nullptr;  // the chosen form's option, null for the plain form
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> options;  // each given, in order: its name and its value

    bool has(std::string_view name) const {
        for (const auto& o : options)
            if (o.first == name) return true;
        return false;
    }
    std::vector<std::string> values(std::string_view name) const {
        std::vector<std::string> v;
        for (const auto& o : options)
            if (o.first == name) v.push_back(o.second);
        return v;
    }
    const std::string& operator[](size_t i) const { return words[i]; }
    size_t size() const { return words.size(); }
};

// Reads a driver's arguments by its forms before anything is written: --help and --version anywhere answer
// (end code 0); an option is known wherever it stands, and one that begins with '-' and is no option of the
// driver is refused; a form's option given with another's, an option the chosen form does not take, an option
// without its value or a count of words the form does not take prints the usage. All these end with
// kz::pf::kExitUsage; -1 when the driver goes on with args.
inline int read_args(int argc, char** argv, const kz::pf::ProgramHelp& help, const std::vector<ArgForm>& forms,
                     Args& args, std::ostream& out = std::cout, std::ostream& err = std::cerr) {
    kz::pf::ProgramHelp plain = help;
    plain.own_options = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        if (a == "--help" || a == "--version") return kz::pf::command_line(argc, argv, plain, out, err);
    }
    // the form an option chooses, or the name under which a form takes it; false when no form knows it
    auto known = [&](std::string_view a, const ArgForm*& chooses, std::string_view& name) {
        for (const ArgForm& f : forms) {
            if (f.mode && a == f.mode) return chooses = &f, true;
            for (std::string_view o : f.options)
                if (o.ends_with('=') ? a.starts_with(o) : a == o) return name = o, true;
        }
        return false;
    };
    bool usage = false;
    args = {};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        const ArgForm* chooses = nullptr;
        std::string_view name;
        if (a.empty() || a[0] != '-') {
            args.words.emplace_back(a);
        } else if (!known(a, chooses, name)) {
            return kz::pf::refuse_option(help, argv[i], err);
        } else if (chooses) {
            usage = usage || (args.mode && args.mode != chooses->mode);
            args.mode = chooses->mode;
        } else {
            const std::string value(a.substr(name.size()));
            usage = usage || (name.ends_with('=') && value.empty());
            args.options.emplace_back(std::string(name), value);
        }
    }
    const ArgForm* form = nullptr;
    for (const ArgForm& f : forms)
        if (f.mode == args.mode) form = &f;
    const int n = static_cast<int>(args.words.size());
    usage = usage || !form || n < form->min || (form->max != kWordsUnbounded && n > form->max);
    for (const auto& o : args.options)
        usage = usage || !form ||
                std::find(form->options.begin(), form->options.end(), std::string_view(o.first)) == form->options.end();
    if (usage) {
        kz::pf::print_usage(help, err);
        return kz::pf::kExitUsage;
    }
    return -1;
}

}  // namespace kz_example
