// Small file helpers for the file and project-file tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "futil/KZbinio.h"

namespace kz_test {

inline void put_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file's bytes, or "<missing>".
inline std::string file_text(const std::string& path) {
    std::vector<unsigned char> b;
    if (!kz::read_file_bytes(path, b)) return "<missing>";
    return std::string(b.begin(), b.end());
}

inline std::vector<unsigned char> file_bytes(const std::string& path) {
    std::vector<unsigned char> b;
    kz::read_file_bytes(path, b);
    return b;
}

inline bool put_bytes(const std::string& path, const std::vector<unsigned char>& b) {
    return kz::write_file_atomic(path, b.data(), b.size());
}

}  // namespace kz_test
