// A package folder and an installation folder built at test time: the update list, the
// installation's version and probe files, and the files a package brings.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_util.h"

namespace upd_test {

namespace fs = std::filesystem;

inline void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline unsigned mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Three folders below one temporary folder: the package (pkg/), the installation (inst/) and a
// place outside both (outside/) with a sentinel file that no run may touch.
struct Folders {
    kz_test::TempDir tmp;
    std::string pkg, inst, outside, sentinel;
    Folders() {
        pkg = tmp.path() + "/pkg/";
        inst = tmp.path() + "/inst/";
        outside = tmp.path() + "/outside/";
        sentinel = outside + "sentinel.dll";
        fs::create_directories(pkg);
        fs::create_directories(inst);
        write_file(sentinel, "sentinel");
    }
    void list(const std::string& text) const { write_file(pkg + "vx_upd.ini", text); }
    std::string list_path() const { return pkg + "vx_upd.ini"; }
    void pkg_file(const std::string& rel, const std::string& text) const { write_file(pkg + rel, text); }
    void inst_file(const std::string& rel, const std::string& text) const { write_file(inst + rel, text); }
    // An installation of the given edition word, version and revision text, with a 64-bit probe.
    void installation(const std::string& edition_word = "alder", const std::string& version = "13.0",
                      const std::string& rev = "(rev.004)", const std::string& name = "version") const {
        inst_file(name, "VOXARA bone analysis " + edition_word + " edition\nversion" + version + " " + rev + "\n");
        inst_file("bin/pc11_64/studio.exe", "probe");
    }
    bool sentinel_untouched() const {
        return read_file(sentinel) == "sentinel" && fs::directory_iterator(outside) != fs::directory_iterator() &&
               std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 1;
    }
};

// A usable list of a 64-bit Alder package, version 13.0, revision 5, with the given entry blocks.
inline std::string alder_list(const std::string& blocks) {
    return "# update list\nVX_OSTYPE 2\nVX_VERSION 13.0\nVX_REVISION 5\nVX_EDITION 1\n" + blocks + "VX_END\n";
}

}  // namespace upd_test
