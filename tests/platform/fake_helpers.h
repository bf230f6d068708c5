// Places the plan-driven fake program under a chosen name with its plan.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kz_test {

inline std::string fake_tool_path() { return std::string(KZ_FAKES_DIR) + "/fake_tool"; }

// Copies the fake to dir/name and writes its plan; returns the program path.
inline std::string install_fake(const std::string& dir, const std::string& name, const std::string& plan) {
    std::string dst = dir + "/" + name;
    std::filesystem::copy_file(fake_tool_path(), dst, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dst + ".plan", std::ios::trunc) << plan;
    std::filesystem::remove(dst + ".args");
    return dst;
}

inline std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace kz_test
