#include "KZforms_after.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "KZforms_set.h"

int KZforms_version_rst(const char* path, int32_t* out) {
    if (!out) return -1;
    *out = 0;
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    char magic[8];
    if (!r.skip(4) || !r.bytes(magic, 8)) return -1;
    if (std::memcmp(magic, "R1S6.2", 6) == 0)
        *out = 1;
    else if (std::memcmp(magic, "R2S6.2", 6) == 0)
        *out = 2;
    else
        return -1;
    return 1;
}

int KZforms_version_exinp(const char* path, int32_t* out) {
    if (!out) return -1;
    *out = 0;
    if (!path) return 0;
    std::FILE* fp = std::fopen(path, "r");
    if (!fp) return 0;
    char line[512] = {};
    const bool got = std::fgets(line, sizeof(line), fp) != nullptr;
    std::fclose(fp);
    if (!got) return -1;
    if (std::strncmp(line, "TITLE VXv1.0", 12) == 0)
        *out = 1;
    else if (std::strncmp(line, "TITLE VXv2.0", 12) == 0)
        *out = 2;
    else
        return -1;
    return 1;
}

namespace kz {
namespace {

// Files of the work folder, addressed by name inside it.
class WorkDir {
public:
    explicit WorkDir(const std::string& dir) : dir_(dir) {
        if (!dir_.empty() && dir_.back() != '/' && dir_.back() != '\\') dir_ += '/';
    }
    std::string at(const char* name) const { return dir_ + name; }
    void del(const char* name) const {
        if (std::remove(at(name).c_str()) == 0) io_point();
    }
    bool exists(const char* name) const { return KZfutil_exist_file(at(name).c_str()) == 1; }
    // An older file of the target's name is replaced in one step (never deleted first, so a kill between
    // leaves the old or the new file there); without a source the older file is deleted.
    bool ren(const char* from, const char* to) const {
        if (std::rename(at(from).c_str(), at(to).c_str()) == 0) {
            io_point();
            return true;
        }
        del(to);
        return false;
    }

private:
    std::string dir_;
};

const char* const kScratch[] = {"EXEC.WK1",   "EXEC.WK2",   "EXEC.RST",   "EXEC.RST1",  "EXEC.RUB1",  "EXEC.RUB2",
                                "ASE-LU.out", "ASE-RS.out", "FORT14.DAT", "FORT17.DAT", "FORT18.DAT", "FORT19.DAT",
                                "FORT20.DAT", "fort.10",    "fort.9",     "fort.51",    "core"};

bool is_dir(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace
}  // namespace kz

int KZform_after_solver_clean(int32_t mode, const char* workdir) {
    if (mode == 0) return 1;
    if (!kz::is_dir(workdir)) return -1;
    const kz::WorkDir w(workdir);
    if (mode == -1) {
        w.del("solver.log");
        w.ren("EXEC.LOG", "solver.log");
        for (const char* n : {"EXEC.Adsp", "EXEC.Astr", "EXEC.PRN", "EXEC.Bdsp", "EXEC.Bstr", "EXEC.INP", "EXEC.SHL",
                              "EXEC.SOL"})
            w.del(n);
    } else if (mode == 2) {
        w.del("solver.log");
        w.del("solver.log2");
        w.ren("EXEC.LOG", "solver.log2");
        for (const char* n : {"EXEC.Adsp", "EXEC.Astr", "EXEC.PRN", "EXEC.Bdsp", "EXEC.Bstr"}) w.del(n);
        w.ren("EXEC.INP", "EXEC.ORG");
        w.del("EXEC.SHL");
        w.del("EXEC.SOL");
    } else if (mode == 1) {
        const bool dsp = w.ren("EXEC.Bdsp", "vx_tmp.Bdsp");
        const bool str = w.ren("EXEC.Bstr", "vx_tmp.Bstr");
        if (!dsp || !str) return -1;
        w.del("vx_tmp.log");
        if (kz::copy_solver_log()) KZfutil_copy_file(w.at("EXEC.LOG").c_str(), w.at("vx_tmp.log").c_str());
        w.ren("EXEC.Adsp", "vx_tmp.Adsp");
        w.ren("EXEC.Astr", "vx_tmp.Astr");
        w.del("vx_tmp.rst");
        if (w.exists("EXEC.RST2")) {
            int32_t layout = 0;
            if (KZforms_version_rst(w.at("EXEC.RST2").c_str(), &layout) != 1) return -1;
            w.ren("EXEC.RST2", "vx_tmp.rst");
            if (layout == 2) {
                w.ren("EXEC.SOL", "vx_tmp.sol");
                w.ren("EXEC.SHL", "vx_tmp.shl");
            } else {
                w.del("EXEC.SHL");
                w.del("EXEC.SOL");
            }
        } else {
            w.del("EXEC.SHL");
            w.del("EXEC.SOL");
        }
        w.ren("EXEC.LOG", "solver.log");
        w.ren("EXEC.PRN", "solver.lst");
        w.del("EXEC.INP");
    }
    for (const char* n : kz::kScratch) w.del(n);
    // and what writers that have ended (killed runs) left there under temporary names
    kz::remove_dead_temps(workdir, "");
    return 1;
}

namespace kz {
namespace {

enum class Sync { Mesher, Mesher2, Solver, Grove };

int batch_sync(const char* base, Sync kind) {
    char syspath[KZ_PATH_LEN], setpath[KZ_PATH_LEN], rst[KZ_PATH_LEN], sol[KZ_PATH_LEN], shl[KZ_PATH_LEN];
    if (!base || KZfutil_get_filname(base, SYSTEM_NM, syspath) != 1 || KZfutil_get_filname(base, ".set", setpath) != 1)
        return -1;
    if (kind == Sync::Solver && (KZfutil_get_filname(base, ".rst", rst) != 1 ||
                                 KZfutil_get_filname(base, ".sol", sol) != 1 ||
                                 KZfutil_get_filname(base, ".shl", shl) != 1))
        return -1;
    PRJform_sys sys {};
    PRJform_set set;
    if (KZforms_read_system(syspath, &sys) != 1 || KZforms_read_set(setpath, &set) != 1) return -1;
    switch (kind) {
        case Sync::Mesher:
            sys.flags[fs_geom_idx] = 1;
            break;
        case Sync::Mesher2:
            sys.flags[fs_geom_idx] = 2;
            break;
        case Sync::Grove:
            sys.flags[fs_geom_idx] = 2;
            sys.flags[fs_prop_idx] = 1;
            [[fallthrough]];
        case Sync::Solver:
            sys.flags[fs_soln_idx] = 1;
            sys.flags[fs_solc_idx] = 1;
            sys.flags[fs_log_idx] = 1;
            break;
    }
    set.batch_flag = 0;
    if (kind == Sync::Solver) {
        if (set.out_restart != 1) {
            sys.flags[fs_rst_idx] = 0;
            KZfutil_delete_file(rst);
            KZfutil_delete_file(sol);
            KZfutil_delete_file(shl);
        } else if (KZfutil_exist_file(rst) == 1) {
            sys.flags[fs_rst_idx] = 1;
        } else {
            sys.flags[fs_rst_idx] = 0;
            KZfutil_delete_file(sol);
            KZfutil_delete_file(shl);
        }
    }
    if (KZforms_write_set(setpath, &set) != 1) return -1;
    return KZforms_write_system(syspath, &sys) == 1 ? 1 : -1;
}

}  // namespace
}  // namespace kz

int KZforms_rewrite_batch_sync_mesher(const char* base) { return kz::batch_sync(base, kz::Sync::Mesher); }
int KZforms_rewrite_batch_sync_mesher2(const char* base) { return kz::batch_sync(base, kz::Sync::Mesher2); }
int KZforms_rewrite_batch_sync_solver(const char* base) { return kz::batch_sync(base, kz::Sync::Solver); }
int KZforms_rewrite_batch_sync_grove(const char* base) { return kz::batch_sync(base, kz::Sync::Grove); }
