// The kit path list: overrides set by the program or a test, else "XP_PATH" / "XP_PROGRAM_PATH", else the
// executable's folder (the installation folder of a program in an installation's program folder is its root, the
// program folder of a program in the build tree's top folder the build's tools/, where the build puts the outside
// programs it makes).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
