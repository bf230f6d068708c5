// Names and the final replace of the in-place upgrades.
#include "files_upgrade.h"

#include <cstdio>

#include "futil/KZfutil.h"

namespace kz::files {

bool upgrade_paths(const char* name, const char* ext, std::string& path, std::string& temp) {
    char buf[KZ_PATH_LEN] = {};
    if (!name || KZfutil_get_filname(name, ext, buf) != 1) return false;
    path = buf;
    temp = path + ".tt";
    // The strict test leaves room for the terminating NUL, so temp also fits a buffer of
    // KZ_PATH_LEN; it is three characters longer than path and reaches the limit first.
    return temp.size() < KZ_PATH_LEN;
}

bool upgrade_replace(const std::string& temp, const std::string& path) {
    if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

}  // namespace kz::files
