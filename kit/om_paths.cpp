// The kit path list: overrides set by the program or a test, else "XP_PATH" / "XP_PROGRAM_PATH", else the
// executable's folder.
#include <unistd.h>

#include <cstdlib>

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
        out[kind] = env && *env ? env : exe_folder();
    }
    return out[kind].c_str();
}

namespace kz::kit::detail {
void reset_paths() {
    for (int k = 0; k < 3; ++k) path_override(k).clear();
}
}  // namespace kz::kit::detail
