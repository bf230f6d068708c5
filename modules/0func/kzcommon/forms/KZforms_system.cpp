// The system file ".sys": version and edition of a project and the flags of the files it has.
#include <cstring>
#include <string>

#include "KZforms.h"

const char* const KZforms_kind_ext[KZ_SYS_NKIND] = {".sys",  ".set",  ".pai",  ".ctm",  ".roi",
                                                    ".mesh", ".geom", ".prop", ".forc", ".cond",
                                                    ".Bdsp", ".Bstr", ".phan", ".log",  ".rst"};

namespace {

struct SysVersion {
    const char* magic;
    int32_t major;
    int32_t minor;
};

const SysVersion k_versions[] = {
    {"SYS130", 13, 0}, {"SYS120", 12, 0}, {"SYS110", 11, 0}, {"SYS100", 10, 0}, {"SYS9.0", 9, 0},
    {"SYS8.0", 8, 0},  {"SYS7.0", 7, 0},  {"SYS6.2", 6, 2},  {"SYS6.1", 6, 1},  {"SYS6.0", 6, 0},
    {"SYS5.2", 5, 2},  {"SYS5.0", 5, 0},  {"SYS3.5", 3, 5},  {"SYS3.4", 3, 4},  {"SYS3.3", 3, 3},
    {"SYS3.2", 3, 2},  {"SYS3.1", 3, 1},  {"SYS3.0", 3, 0},  {"SYS2.0", 2, 0},
};

const char* edition_magic(int32_t edition) {
    switch (edition) {
        case 1: return "SYS130a";
        case 2: return "SYS130b";
        case 3: return "SYS130d";
        case 4: return "SYS130g";
        default: return "SYS130";
    }
}

}  // namespace

int KZforms_read_system(const char* path, PRJform_sys* sys) {
    if (!path || !sys) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    char magic[8];
    int32_t flags[KZ_SYS_NFLAG];
    int32_t extra[2];
    if (!r.bytes(magic, 8) || std::memcmp(magic, "SYS", 3) != 0) return -1;
    if (!r.i32s(flags, KZ_SYS_NFLAG) || !r.i32s(extra, 2)) return -1;
    std::memcpy(sys->magic, magic, 8);
    std::memcpy(sys->flags, flags, sizeof flags);
    std::memcpy(sys->extra, extra, sizeof extra);
    for (const SysVersion& v : k_versions) {
        if (std::memcmp(magic, v.magic, 6) == 0) {
            sys->major = v.major;
            sys->minor = v.minor;
            break;
        }
    }
    return 1;
}

std::string KZforms_system_fault(const char* path) {
    PRJform_sys sys{};
    if (KZforms_read_system(path, &sys) == 1) return {};
    const std::string file = std::string("system file ") + (path ? path : "");
    kz::BinReader r;
    if (!path || !r.open(path)) return file + " cannot be opened";
    const uint64_t size = r.remaining();
    const uint64_t whole = 8 + 4 * (KZ_SYS_NFLAG + 2);
    char magic[3] = {};
    if (size >= 3 && r.bytes(magic, 3) && std::memcmp(magic, "SYS", 3) != 0)
        return file + " does not begin with \"SYS\": it is not a system file";
    if (size < whole) return file + " is cut short: " + std::to_string(size) + " of its " + std::to_string(whole) + " bytes";
    return file + " cannot be read";
}

int KZforms_write_system(const char* path, const PRJform_sys* sys) {
    if (!path || !sys) return -1;
    kz::AtomicFile f(path);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    w.bytes(sys->magic, 8);
    w.i32s(sys->flags, KZ_SYS_NFLAG);
    w.i32s(sys->extra, 2);
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

int KZforms_rewrite_system_edition(const char* path, int32_t edition) {
    PRJform_sys sys {};
    if (KZforms_read_system(path, &sys) != 1) return -1;
    std::memset(sys.magic, 0, sizeof sys.magic);
    const char* m = edition_magic(edition);
    std::memcpy(sys.magic, m, std::strlen(m));
    return KZforms_write_system(path, &sys);
}

int KZforms_read_geom_reconst(const char* path, int32_t* reconst) {
    if (!path || !reconst) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    char magic[8];
    int32_t flag = 0;
    if (!r.bytes(magic, 8) || !r.i32(flag)) return -1;
    *reconst = flag;
    return std::memcmp(magic, "GEO130", 6) == 0 ? 1 : -1;
}

int KZforms_refresh_system(const char* path, PRJform_sys* sys) {
    if (!path || !sys) return -1;
    std::string sysname;
    if (!kz::filname(path, SYSTEM_NM, sysname)) return -1;
    if (KZforms_read_system(sysname.c_str(), sys) != 1) return -1;
    for (int32_t& f : sys->flags) f = 0;
    for (int k = 0; k < KZ_SYS_NKIND; ++k) {
        std::string name;
        if (!kz::filname(path, KZforms_kind_ext[k], name)) return -1;
        if (KZfutil_exist_file(name.c_str()) != 1) continue;
        if (k == fs_geom_idx) {
            int32_t reconst = 0;
            if (KZforms_read_geom_reconst(name.c_str(), &reconst) == 1) sys->flags[k] = reconst != 0 ? 2 : 1;
        } else {
            sys->flags[k] = 1;
        }
    }
    return KZforms_write_system(sysname.c_str(), sys) == 1 ? 1 : -1;
}

namespace kz {

bool read_bone_axes(BinReader& r, int32_t axis_calc[KZ_NAXIS], KaxisPart axis[KZ_NAXIS]) {
    if (!r.i32s(axis_calc, KZ_NAXIS)) return false;
    for (int i = 0; i < KZ_NAXIS; ++i) {
        KaxisPart& a = axis[i];
        if (!r.i32(a.axistype) || !r.f64s(a.point, 30) || !r.f64s(a.vector, 15) || !r.f64s(a.alpha, 5) ||
            !r.f64s(a.beta, 5))
            return false;
    }
    return true;
}

bool write_bone_axes(BinWriter& w, const int32_t axis_calc[KZ_NAXIS], const KaxisPart axis[KZ_NAXIS]) {
    w.i32s(axis_calc, KZ_NAXIS);
    for (int i = 0; i < KZ_NAXIS; ++i) {
        const KaxisPart& a = axis[i];
        w.i32(a.axistype);
        w.f64s(a.point, 30);
        w.f64s(a.vector, 15);
        w.f64s(a.alpha, 5);
        w.f64s(a.beta, 5);
    }
    return w.ok();
}

}  // namespace kz
