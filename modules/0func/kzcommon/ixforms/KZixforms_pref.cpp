/*
 * Loads and saves the application preferences as keyword lines. A table ties each keyword to its
 * member of KprefData and to the way its value is parsed. The reader starts from built-in defaults
 * and replaces only what it finds, so a partial or absent file still yields a complete structure.
 * The writer spells the keywords out itself, so a new preference needs a table entry, a line in
 * the writer and, unless zero will do, a default.
 */
#include "KZixforms_pref.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "KZixforms_text.h"

namespace {

// Int is one number after the keyword, Units six numbers after it, Dir a folder on the line that
// follows.
enum class Kind { Int, Units, Dir };

// Only the member pointer that fits the kind is set. Units has neither, because the reader
// addresses unit_type directly.
struct Key {
    const char* name;
    Kind kind;
    int32_t KprefData::*ival;
    char (KprefData::*dir)[KZ_PATH_LEN];
};

// Lookup compares prefixes and takes the first hit, so a keyword that begins another one has to
// stand after the longer one.
const Key k_keys[] = {
    {"SCREEN_WIDTH", Kind::Int, &KprefData::screen_width, nullptr},
    {"SCREEN_HEIGHT", Kind::Int, &KprefData::screen_height, nullptr},
    {"CHILD_WIDTH", Kind::Int, &KprefData::child_width, nullptr},
    {"CHILD_HEIGHT", Kind::Int, &KprefData::child_height, nullptr},
    {"CHILD_SAVED", Kind::Int, &KprefData::child_saved, nullptr},
    {"VIEW_2D_RENDER", Kind::Int, &KprefData::view_2d_render, nullptr},
    {"VIEW_3D_RENDER", Kind::Int, &KprefData::view_3d_render, nullptr},
    {"VIEW_CACHE", Kind::Int, &KprefData::view_cache, nullptr},
    {"UNIT_TYPE", Kind::Units, nullptr, nullptr},
    {"DEF_CORENUM", Kind::Int, &KprefData::def_corenum, nullptr},
    {"DICOM_DIR", Kind::Dir, nullptr, &KprefData::dicom_dir},
    {"PROJECT_DIR", Kind::Dir, nullptr, &KprefData::project_dir},
    {"TEMP_DIR", Kind::Dir, nullptr, &KprefData::temp_dir},
    {"BATCHTEMP_DIR", Kind::Dir, nullptr, &KprefData::batchtemp_dir},
    {"MESH_DIR", Kind::Dir, nullptr, &KprefData::mesh_dir},
    {"ICEM_VERS", Kind::Int, &KprefData::icem_vers, nullptr},
    {"MESHER_TYPE", Kind::Int, &KprefData::mesher_type, nullptr},
};

KprefData defaults() {
    // The empty braces zero everything, which leaves unit_type at six zeros and mesh_dir empty, as
    // neither is set below.
    KprefData d {};
    d.screen_width = 1280;
    d.screen_height = 1024;
    d.child_width = 1024;
    d.child_height = 768;
    d.child_saved = 0;
    d.view_2d_render = 0;
    d.view_3d_render = 1;
    d.view_cache = 24;
    d.def_corenum = 1;
    std::strcpy(d.dicom_dir, "c:\\voxara_bi\\data");
    std::strcpy(d.project_dir, "c:\\voxara_bi\\data");
    std::strcpy(d.temp_dir, "c:\\voxara_bi\\temp");
    std::strcpy(d.batchtemp_dir, "c:\\voxara_bi\\temp_batch");
    d.icem_vers = 5;
    d.mesher_type = 1;
    return d;
}

// The bounded length keeps the read inside the field even when it is full and has no terminator.
std::string field_text(const char (&f)[KZ_PATH_LEN]) { return std::string(f, strnlen(f, KZ_PATH_LEN)); }

}  // namespace

// Returns 0 with the defaults filled in when there is no path or the file does not open; only a
// null pref is left without them.
int KZixforms_read_pref(const char* path, KprefData* pref) {
    if (!pref) return 0;
    const KprefData def = defaults();
    *pref = def;
    if (!path) return 0;
    std::FILE* fp = std::fopen(path, "r");
    if (!fp) return 0;
    std::string line;
    bool nl = false;
    while (kz::read_line(fp, line, &nl)) {
        // The length test counts the line break when nl is set, so four characters pass with a
        // break and are skipped without one.
        if (line.empty() || line[0] == '#' || line.size() + (nl ? 1 : 0) < 5) continue;
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        const Key* key = nullptr;
        for (const Key& k : k_keys) {
            if (std::strncmp(p, k.name, std::strlen(k.name)) == 0) {
                key = &k;
                break;
            }
        }
        if (!key) continue;
        kz::skip_word(p);
        switch (key->kind) {
            case Kind::Int: {
                int32_t v = 0;
                // A value that does not parse gives the key's default.
                pref->*key->ival = kz::parse_int32(p, v) ? v : def.*key->ival;
                break;
            }
            case Kind::Units: {
                int32_t u[6];
                bool ok = true;
                for (int i = 0; ok && i < 6; ++i) ok = kz::parse_int32(p, u[i]);
                // The units are taken all or none: if the sixth number fails to parse, the five
                // good ones are dropped for the defaults as well.
                for (int i = 0; i < 6; ++i) pref->unit_type[i] = ok ? u[i] : def.unit_type[i];
                break;
            }
            case Kind::Dir: {
                // The whole next line is the folder; without one the key keeps its default.
                std::string value;
                char* field = pref->*key->dir;
                // This read consumes the folder line, so the outer loop never tests it as a
                // keyword.
                if (!kz::read_line(fp, value)) {
                    std::memcpy(field, def.*key->dir, KZ_PATH_LEN);
                    break;
                }
                char tidy[KZ_PATH_LEN];
                KZfutil_reset_file_pcunix(value.c_str(), tidy);
                // Clearing the field first leaves no tail of a longer default path behind a
                // shorter folder.
                std::memset(field, 0, KZ_PATH_LEN);
                KZfutil_avsbug_copy_string(tidy, field);
                break;
            }
        }
    }
    std::fclose(fp);
    return 1;
}

int KZixforms_write_pref(const char* path, const KprefData* pref) {
    if (!path || !pref) return 0;
    auto num = [](long long v) { return kz::format_int(v); };
    std::string t = "# Application Preferences File\n#\n";
    t += "SCREEN_WIDTH   " + num(pref->screen_width) + "\n";
    t += "SCREEN_HEIGHT  " + num(pref->screen_height) + "\n";
    t += "CHILD_WIDTH    " + num(pref->child_width) + "\n";
    t += "CHILD_HEIGHT   " + num(pref->child_height) + "\n";
    t += "CHILD_SAVED    " + num(pref->child_saved) + "\n";
    t += "VIEW_2D_RENDER " + num(pref->view_2d_render) + "\n";
    t += "VIEW_3D_RENDER " + num(pref->view_3d_render) + "\n";
    t += "VIEW_CACHE     " + num(pref->view_cache) + "\n";
    t += "UNIT_TYPE     ";
    for (int32_t u : pref->unit_type) t += " " + num(u);
    t += "\n";
    t += "DEF_CORENUM    " + num(pref->def_corenum) + "\n";
    t += "DICOM_DIR\n" + field_text(pref->dicom_dir) + "\n";
    t += "PROJECT_DIR\n" + field_text(pref->project_dir) + "\n";
    t += "TEMP_DIR\n" + field_text(pref->temp_dir) + "\n";
    t += "BATCHTEMP_DIR\n" + field_text(pref->batchtemp_dir) + "\n";
    t += "MESHER_TYPE    " + num(pref->mesher_type) + "\n";
    // A folder of fewer than two characters counts as unset. ICEM_VERS is then left out too, and a
    // later read gives icem_vers its default of 5.
    if (field_text(pref->mesh_dir).size() > 1) {
        t += "MESH_DIR\n" + field_text(pref->mesh_dir) + "\n";
        t += "ICEM_VERS      " + num(pref->icem_vers) + "\n";
    }
    t += "#\n";
    return kz::write_text_file(path, t);
}
