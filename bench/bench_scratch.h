// The scratch folder of a benchmark program: made under the temporary folder on first use and removed, with all
// that the program left in it, when the program ends (return from main or exit()).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kz_bench {

// "<temporary folder>/<stem>.XXXXXX", one per program (the first call's stem names it). A program that cannot
// make it stops: its files would otherwise land in a shared folder and stay there.
inline const std::string& scratch_dir(const char* stem) {
    struct Folder {
        std::string path;
        explicit Folder(const char* s) {
            std::error_code ec;
            std::string t = (std::filesystem::temp_directory_path(ec) / (std::string(s) + ".XXXXXX")).string();
            if (ec || !mkdtemp(t.data())) {
                std::fprintf(stderr, "cannot make a scratch folder %s\n", t.c_str());
                std::exit(1);
            }
            path = t;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder(stem);
    return folder.path;
}

}  // namespace kz_bench
