// Places the plan-driven fake program under a chosen name with its plan.
#pragma once

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_util.h"

namespace kz_test {

inline std::string fake_tool_path() { return std::string(KZ_FAKES_DIR) + "/fake_tool"; }

// Copies the fake to dir/name and writes its plan; returns the program path. The old copy is unlinked first: a
// run of it still ending keeps its own file, where writing over it would fail with "Text file busy".
inline std::string install_fake(const std::string& dir, const std::string& name, const std::string& plan) {
    std::string dst = dir + "/" + name;
    std::filesystem::remove(dst);
    std::filesystem::copy_file(fake_tool_path(), dst, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dst + ".plan", std::ios::trunc) << plan;
    std::filesystem::remove(dst + ".args");
    return dst;
}

// True when the process has ended (gone, or a zombie waiting for its new parent).
inline bool pid_gone(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(st, s);
    size_t p = s.rfind(')');
    return p != std::string::npos && p + 2 < s.size() && s[p + 2] == 'Z';
}

}  // namespace kz_test
