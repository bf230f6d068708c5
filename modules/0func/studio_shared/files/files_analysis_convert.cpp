// Upgrades in place of the analysis files of a project: material properties, loads, analysis steps and the two
// result files. Only the property file has an older layout that is read ("PRP100"); every other file is accepted
// when its magic is current and refused otherwise.
#include <cstdio>
#include <cstring>
#include <string>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "forms/KZforms_prop.h"
#include "files_upgrade.h"

namespace {

// The first six bytes of the file that goes with name (its extension replaced by ext). 1 read; 0 the file
// cannot be opened; -1 the name cannot be formed or the file is shorter than a magic.
int file_magic(const char* name, const char* ext, std::string& path, char magic[6]) {
    std::string temp;
    if (!kz::files::upgrade_paths(name, ext, path, temp)) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    return r.bytes(magic, 6) ? 1 : -1;
}

// 1 when the file's magic is one of the current ones, 0 when it cannot be opened, -1 otherwise.
int accept_current(const char* name, const char* ext, std::initializer_list<const char*> current) {
    std::string path;
    char magic[6];
    const int rc = file_magic(name, ext, path, magic);
    if (rc != 1) return rc;
    for (const char* m : current)
        if (std::memcmp(magic, m, 6) == 0) return 1;
    return -1;
}

// A PRP100 file read with the model's counts and written as PRP130 under the temporary name, which then
// replaces it; the old file stays when any step fails.
int upgrade_prop_v100(const char* name, const std::string& path) {
    std::string geom, temp, unused;
    if (!kz::files::upgrade_paths(name, ".prop", unused, temp) || !kz::files::upgrade_paths(name, ".geom", geom, unused))
        return -1;
    KgeomAfterInfo info;
    if (KZfiles_read_geom_after_info(geom.c_str(), info) != 1) return -1;
    PRJform_prop prop;
    PRJform_proplimit lim;
    KZforms_init_prop(&prop);
    KZforms_init_proplimit(&lim);
    bool ok = KZfiles_convert_prop_v100(path.c_str(), info, &prop, &lim) == 1 &&
              KZforms_write_prop(temp.c_str(), &prop, &lim) == 1;
    KZforms_free_prop(&prop);
    KZforms_free_proplimit(&lim);
    if (!ok) {
        std::remove(temp.c_str());
        return -1;
    }
    return kz::files::upgrade_replace(temp, path) ? 1 : -1;
}

}  // namespace

int KZfiles_convert_prop(const char* name) {
    std::string path;
    char magic[6];
    const int rc = file_magic(name, ".prop", path, magic);
    if (rc != 1) return rc;
    if (std::memcmp(magic, "PRP130", 6) == 0) return 1;
    if (std::memcmp(magic, "PRP100", 6) == 0) return upgrade_prop_v100(name, path);
    return -1;
}

int KZfiles_convert_forc(const char* name) { return accept_current(name, ".forc", {"FOC110"}); }

int KZfiles_convert_cond(const char* name) { return accept_current(name, ".cond", {"CND110"}); }

int KZfiles_convert_bdsp(const char* name, int /*major*/, int /*minor*/) {
    return accept_current(name, ".Bdsp", {"BDO6.2", "BDS8.0"});
}

int KZfiles_convert_bstr(const char* name, int /*major*/, int /*minor*/) {
    return accept_current(name, ".Bstr", {"BSO6.2", "BST8.0"});
}
