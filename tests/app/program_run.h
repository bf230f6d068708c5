// Runs a program of the build the way a user's shell does, for the tests of the drivers and the road of one's own
// series: what it printed on its standard output and error together, and its end code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace app_run {

struct Ran {
    int code = -1;
    std::string out;  // standard output and error together
};

// Runs a program of the build with its arguments (each single-quoted) in English, or (lang false) with no XP_LANG
// of its own (the build tree's avsenv then says which language), with env's settings, in the folder cwd when one
// is given.
inline Ran run(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
               const std::string& env = "", bool lang = true) {
    std::string cmd = (cwd.empty() ? "" : "cd '" + cwd + "' && ") + (lang ? "XP_LANG=C " : "env -u XP_LANG ") + env +
                      " '" + std::string(KZ_BINARY_DIR) + "/" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace app_run
