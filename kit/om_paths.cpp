// The kit path list: overrides set by the program or a test, else "XP_PATH" / "XP_PROGRAM_PATH", else the
// executable's folder (the installation folder of a program in an installation's program folder is its root, the
// program folder of a program in the build tree's top folder the build's tools/, where the build puts the outside
// programs it makes); the installation's kit environment file "avsenv", read at start-up.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "avsenv.h"
#include "om_internal.h"

using namespace kz::kit::detail;

namespace {

std::string exe_folder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    auto cut = p.find_last_of('/');
    return cut == std::string::npos ? "." : p.substr(0, cut);
}

// The program folder where nothing names one: the executable's folder, or, for a program of the build tree's top
// folder, the build's tools/ (an installation keeps its outside programs beside its programs).
std::string program_folder() {
    const std::string own = exe_folder();
#ifdef KZ_BUILD_TREE_DIR
    std::error_code ec;
    if (std::filesystem::equivalent(own, KZ_BUILD_TREE_DIR, ec) &&
        std::filesystem::is_directory(KZ_BUILD_TREE_DIR "/tools", ec))
        return KZ_BUILD_TREE_DIR "/tools";
#endif
    return own;
}

// The installation folder where nothing names one: for a program of an installation's program folder (two
// folders below the root that holds the kit environment file, as avsenv_path finds it) that root, else the
// executable's folder (a build tree's, which holds its own avsenv and installation files).
std::string installation_folder() {
    const std::string own = exe_folder();
    if (std::ifstream(own + "/../../avsenv"))
        return std::filesystem::path(own + "/../..").lexically_normal().string();
    return own;
}

bool variable_name(const std::string& n) {
    if (n.empty() || (n[0] >= '0' && n[0] <= '9')) return false;
    for (unsigned char c : n)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::string& path_override(int kind) {
    static std::string p[3];
    return p[kind];
}

}  // namespace

void kz::kit::set_path(int kind, const std::string& list) {
    if (kind >= 0 && kind < 3) path_override(kind) = list;
}

const char* OMget_path(int kind) {
    static std::string out[3];
    if (kind < 0 || kind > 2) return "";
    if (!path_override(kind).empty()) {
        out[kind] = path_override(kind);
    } else {
        const char* env = std::getenv(kind == 2 ? "XP_PROGRAM_PATH" : "XP_PATH");
        out[kind] = env && *env ? env : kind == 2 ? program_folder() : kind == 0 ? installation_folder() : exe_folder();
    }
    return out[kind].c_str();
}

namespace kz::kit::detail {
void reset_paths() {
    for (int k = 0; k < 3; ++k) path_override(k).clear();
}
}  // namespace kz::kit::detail

int kz::kit::read_avsenv(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return -1;
    int set = 0;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        if (!variable_name(name) || std::getenv(name.c_str())) continue;
        if (setenv(name.c_str(), line.c_str() + eq + 1, 0) == 0) ++set;
    }
    return set;
}

std::string kz::kit::avsenv_path() {
    const char* xp = std::getenv("XP_PATH");
    if (xp && *xp) {
        // the path list's folders are separated by ';'
        std::string first(xp);
        first = first.substr(0, first.find(';'));
        const size_t b = first.find_first_not_of(" \t"), e = first.find_last_not_of(" \t\r\n");
        first = b == std::string::npos ? std::string() : first.substr(b, e - b + 1);
        for (char& c : first)
            if (c == '\\') c = '/';
        if (!first.empty()) return first + (first.back() == '/' ? "" : "/") + "avsenv";
    }
    return avsenv_beside(exe_folder());
}

std::string kz::kit::avsenv_beside(const std::string& program_folder) {
    const std::string installed = program_folder + "/../../avsenv";
    // a build tree has the programs in its top folder and its avsenv beside them
    const std::string built = program_folder + "/avsenv";
    if (!std::ifstream(installed) && std::ifstream(built)) return built;
    return installed;
}
