/*
 * Loads NAME=value lines from the installation's avsenv file into the process environment. The
 * file is sought in the first folder of XP_PATH or, if that is unset or blank, relative to the
 * running program. Variables already present win over the file, so it only supplies defaults.
 */
#include "cmdline/installation_env.h"

#include <cstdlib>
#include <fstream>

#include "sysinfo/sysinfo.h"

namespace kz::pf {

namespace {

bool variable_name(const std::string& n) {
    if (n.empty() || (n[0] >= '0' && n[0] <= '9')) return false;
    for (unsigned char c : n)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool readable(const std::string& path) { return static_cast<bool>(std::ifstream(path)); }

}  // namespace

int read_avsenv(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return -1;
    int set = 0;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        // A variable that exists but is empty also counts as present. Of duplicate names in the
        // file the first one set stays, since later lines find it in the environment.
        if (!variable_name(name) || std::getenv(name.c_str())) continue;
        // Only the first '=' separates, so "A=b=c" sets A to "b=c".
        if (setenv(name.c_str(), line.c_str() + eq + 1, 0) == 0) ++set;
    }
    return set;
}

std::string avsenv_path() {
    const char* xp = std::getenv("XP_PATH");
    if (xp && *xp) {
        // the path list's folders are separated by ';'
        std::string first(xp);
        first = first.substr(0, first.find(';'));
        // Blanks around the folder are dropped: "C:\kz ;D:\x" leads to "C:/kz/avsenv". An entry of
        // blanks only falls through to the program's own folder.
        const size_t b = first.find_first_not_of(" \t"), e = first.find_last_not_of(" \t\r\n");
        first = b == std::string::npos ? std::string() : first.substr(b, e - b + 1);
        for (char& c : first)
            if (c == '\\') c = '/';
        if (!first.empty()) return first + (first.back() == '/' ? "" : "/") + "avsenv";
    }
    const std::string exe = own_program_path();
    const size_t cut = exe.find_last_of('/');
    return avsenv_beside(cut == std::string::npos ? "." : exe.substr(0, cut));
}

std::string avsenv_beside(const std::string& program_folder) {
    const std::string installed = program_folder + "/../../avsenv";
    if (readable(installed)) return installed;
    // a build tree has the programs in its top folder and its avsenv beside them, the tools' programs in tools/
    const std::string built = program_folder + "/avsenv";
    if (readable(built)) return built;
    const size_t name = program_folder.find_last_of('/');
    // The last folder name must be exactly "tools"; a name that merely ends in it doesn't match.
    if (program_folder.compare(name == std::string::npos ? 0 : name + 1, std::string::npos, "tools") == 0 &&
        readable(program_folder + "/../avsenv"))
        return program_folder + "/../avsenv";
    // Nothing was readable, so the installed place is returned anyway and read_avsenv reports -1
    // for it.
    return installed;
}

int use_installation_env() { return read_avsenv(avsenv_path()); }

}  // namespace kz::pf
