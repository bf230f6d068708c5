// A saved project made ready for the batch runner: its files copied into a folder without the results, the
// installation's default phantom file and an empty patient file where the project has none (as a project
// opened in studio gets them), the settings' batch flag set and the system file's flags refreshed from the
// files present. Prints the copy's system file.
//     batch_project <project base, e.g. build/sample/femur_bar> <installation root> <folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "forms/KZforms.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_set.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "batch_project: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: batch_project <project base> <installation root> <folder>");
    const fs::path source(argv[1]);
    const std::string name = source.filename().string();
    const std::string base = (fs::path(argv[3]) / name).string();
    std::error_code ec;
    fs::create_directories(argv[3], ec);
    if (ec) return fail(std::string("cannot make ") + argv[3]);
    for (int k = 0; k < KZ_SYS_NKIND; ++k) {
        const std::string ext = KZforms_kind_ext[k];
        if (k == fs_soln_idx || k == fs_solc_idx || k == fs_log_idx || k == fs_rst_idx) {
            fs::remove(base + ext, ec);
            continue;
        }
        const fs::path from = source.string() + ext;
        if (fs::exists(from) && !fs::copy_file(from, base + ext, fs::copy_options::overwrite_existing, ec))
            return fail("cannot copy " + from.string());
    }
    if (!fs::exists(base + ".phan") &&
        !fs::copy_file(fs::path(argv[2]) / "phantom.phan", base + ".phan", fs::copy_options::overwrite_existing, ec))
        return fail(std::string("no default phantom file in ") + argv[2]);
    if (!fs::exists(base + ".pai")) {
        PRJform_pai pai{};
        if (KZforms_write_pai((base + ".pai").c_str(), &pai) != 1) return fail("cannot write " + base + ".pai");
    }
    PRJform_set set;
    if (KZforms_read_set((base + ".set").c_str(), &set) != 1) return fail("cannot read " + base + ".set");
    set.batch_flag = 1;
    if (KZforms_write_set((base + ".set").c_str(), &set) != 1) return fail("cannot write " + base + ".set");
    PRJform_sys sys{};
    if (KZforms_refresh_system(base.c_str(), &sys) != 1) return fail("cannot refresh " + base + SYSTEM_NM);
    std::printf("batch project %s%s: file flags", base.c_str(), SYSTEM_NM);
    for (int k = 0; k < KZ_SYS_NKIND; ++k) std::printf(" %d", sys.flags[k]);
    std::printf(", batch flag %d\n", set.batch_flag);
    return 0;
}
