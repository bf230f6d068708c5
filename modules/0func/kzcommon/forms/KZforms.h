// Project files: one base name, one binary file per kind. What every kind shares, and the system
// file that names the version and edition of a project and records which files exist.
//
// Shared conventions of every project file:
// - an 8-byte magic (three letters and a three-character version, NUL padded) opens the file;
// - little-endian int32/int16/float32/float64, no padding, fixed text fields kept byte for byte;
// - readers: 1 success, 0 the file cannot be opened, -1 wrong magic, short file or no memory
//   (arrays released again); writers go through a temporary file renamed over the target.
// The records of the other kinds are declared in KZforms_<kind>.h, which include this header.
#pragma once

#include <cstdint>
#include <string>

#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"

// Extensions of the kinds of project file.
#define SYSTEM_NM ".sys"
#define MESH_NM ".mesh"
#define GEOM_NM ".geom"
#define PROP_NM ".prop"

// Number of kinds with a flag of their own in the system file, and its flag count.
#define KZ_SYS_NKIND 15
#define KZ_SYS_NFLAG 18

// Extensions in the order of the system file's flags.
extern const char* const KZforms_kind_ext[KZ_SYS_NKIND];

struct PRJform_sys {
    char magic[8];                 // "SYS130" NUL padded, or with an edition letter in byte 6
    int32_t flags[KZ_SYS_NFLAG];   // 0 absent, 1 present (model: 2 when reconstructed); 15-17 unused
    int32_t extra[2];              // kept unchanged
    int32_t major;                 // version from the magic, in memory only
    int32_t minor;
};

// Flag indices.
enum {
    fs_sys_idx = 0,
    fs_set_idx,
    fs_pai_idx,
    fs_ctm_idx,
    fs_roi_idx,
    fs_mesh_idx,
    fs_geom_idx,
    fs_prop_idx,
    fs_forc_idx,
    fs_cond_idx,
    fs_soln_idx,
    fs_solc_idx,
    fs_phan_idx,
    fs_log_idx,
    fs_rst_idx
};

// Bone-axes block, the same at the end of the FE model file and of the surface-mesh file:
// five axis_calc words, then five axis parts of 444 bytes each.
struct KaxisPart {
    int32_t axistype;
    double point[30];
    double vector[15];
    double alpha[5];
    double beta[5];
};
#define KZ_NAXIS 5

namespace kz {
bool read_bone_axes(BinReader& r, int32_t axis_calc[KZ_NAXIS], KaxisPart axis[KZ_NAXIS]);
bool write_bone_axes(BinWriter& w, const int32_t axis_calc[KZ_NAXIS], const KaxisPart axis[KZ_NAXIS]);
// A project's base path from the name a user gives: its base path, or its system file (".sys" dropped).
inline std::string project_base(std::string given) {
    const std::size_t n = sizeof(SYSTEM_NM) - 1;
    if (given.size() > n && given.compare(given.size() - n, n, SYSTEM_NM) == 0) given.resize(given.size() - n);
    return given;
}
}  // namespace kz

int KZforms_read_system(const char* path, PRJform_sys* sys);
// What keeps KZforms_read_system from reading the system file at path, in the words of a report naming the file
// ("system file <path> cannot be opened", "... is cut short: <n> of its 88 bytes", "... does not begin with
// \"SYS\""); empty when it reads.
std::string KZforms_system_fault(const char* path);
int KZforms_write_system(const char* path, const PRJform_sys* sys);
int KZforms_rewrite_system_edition(const char* path, int32_t edition);
int KZforms_refresh_system(const char* path, PRJform_sys* sys);
int KZforms_read_geom_reconst(const char* path, int32_t* reconst);
