// Writes the files an installation starts from, run by `cmake --install`:
//   make_install_files <folder written> <installation root as the programs will see it> <version>
// (the two folders differ only when the installation is staged, as with DESTDIR). The preferences name the
// installation's own folders relative to its root ("$XP_PATH<0>/..."), so the files written do not depend on
// where the installation lies.
//
//   make_install_files --settings <file>
// writes the default settings file alone (the build puts one beside its programs, as an installation has one).
//
// Always written: the installation's own preferences "pref.ini" and default settings "pref.set" (the factory
// copies the panels reset to; a new project takes its settings from "pref.set", or from the user's copy
// "temp/pref.set" once the panel has saved one) and its version file "version", by which `updater` knows the
// installation (line 1: the edition word as its fourth word, line 2: "version<version> (rev.NNN)"; the build
// installs edition 1, "alder", at revision 0).
// Written only when missing, so that a second installation keeps what the user changed: the kit environment
// file "avsenv" (XP_LANG=C), the user's preferences "temp/pref.ini", the remote batch client's connection file
// "temp/jobclient.ini" (this machine, port 7285) and the default phantom file "phantom.phan". Made when missing: the folders temp/, temp_batch/, vx_info/, data/ and icon/phn/.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/KZfiles.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "ixforms/KZixforms_pref.h"

namespace fs = std::filesystem;

namespace {

bool fail(const std::string& what, const std::string& path) {
    std::fprintf(stderr, "make_install_files: %s: %s\n", what.c_str(), path.c_str());
    return false;
}

bool put_folder(char (&field)[KZ_PATH_LEN], const std::string& path) {
    if (path.size() >= KZ_PATH_LEN) return fail("folder name too long for the preferences", path);
    std::memset(field, 0, KZ_PATH_LEN);
    std::memcpy(field, path.c_str(), path.size());
    return true;
}

// The preferences with the reader's defaults and the folders of this installation, stored as "$XP_PATH<0>/..."
// (the installation's root, wherever it lies), so that a moved or copied installation uses its own folders.
bool preferences(KprefData* pref) {
    KZixforms_read_pref(nullptr, pref);  // no file: every key at its default
    std::memset(pref->mesh_dir, 0, KZ_PATH_LEN);  // no ICEM CFD folder until the user names one
    const std::string root = "$XP_PATH<0>";
    return put_folder(pref->dicom_dir, root + "/data") && put_folder(pref->project_dir, root + "/data") &&
           put_folder(pref->temp_dir, root + "/temp") && put_folder(pref->batchtemp_dir, root + "/temp_batch");
}

bool write_pref(const std::string& path, const KprefData& pref) {
    return KZixforms_write_pref(path.c_str(), &pref) == 1 || fail("cannot write", path);
}

// The phantom set-up a project starts from when it has none: no phantom type, one slice and two rods still to
// be chosen, the identity line density = CT.
bool write_phantom(const std::string& path) {
    int32_t slices[1] = {-1}, setrod[2] = {0, 0}, coord[4] = {0, 0, 0, 0}, pixel[2] = {1, 1}, gused[2] = {0, 0};
    double rods[2] = {-1.0, -1.0}, average[2] = {0.0, 0.0};
    PRJform_phan p{};
    std::memcpy(p.magic, "PHN6.2", 6);
    p.nslice = 1;
    p.slicearr = slices;
    p.nrod = 2;
    p.rodarr = rods;
    p.setrod = setrod;
    p.coord = coord;
    p.pixel = pixel;
    p.average = average;
    p.gused = gused;
    p.xsize[1] = 100.0;
    p.ysize[1] = 100.0;
    p.a = 1.0;
    p.ct_range[0] = -1024;
    p.ct_range[1] = 1784;
    return KZforms_write_phan(path.c_str(), &p) == 1 || fail("cannot write", path);
}

// The settings a new project starts from: every field at its default, the installation's tetrahedral mesher job.
bool write_settings(const std::string& path) {
    static PRJform_set set;
    KZfiles_new_set_default(&set);
    return KZforms_write_set(path.c_str(), &set) == 1 || fail("cannot write", path);
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return (f.flush() && f) || fail("cannot write", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--settings") return write_settings(argv[2]) ? 0 : 1;
    if (argc != 4 || !*argv[1] || argv[2][0] != '/' || !*argv[3]) {
        std::fprintf(stderr, "usage: make_install_files <folder written> <installation root (absolute)> <version>\n"
                             "       make_install_files --settings <default settings file>\n");
        return 2;
    }
    const std::string dest = fs::path(argv[1]).lexically_normal().string();

    for (const char* sub : {"temp", "temp_batch", "vx_info", "data", "icon/phn"}) {
        std::error_code ec;
        fs::create_directories(fs::path(dest) / sub, ec);
        if (ec) return fail("cannot make the folder", dest + "/" + sub), 1;
    }
    KprefData pref;
    if (!preferences(&pref)) return 1;
    auto missing = [&](const char* name) { return !fs::exists(fs::path(dest) / name); };
    bool ok = write_pref(dest + "/pref.ini", pref) && write_settings(dest + "/pref.set") &&
              write_text(dest + "/version", std::string("VOXARA bone analysis alder edition\nversion") + argv[3] +
                                                " (rev.000)\n");
    if (ok && missing("temp/pref.ini")) ok = write_pref(dest + "/temp/pref.ini", pref);
    if (ok && missing("phantom.phan")) ok = write_phantom(dest + "/phantom.phan");
    if (ok && missing("avsenv")) ok = write_text(dest + "/avsenv", "XP_LANG=C\n");
    // the remote batch client's connection: a server on this machine at the default port until the user saves another
    if (ok && missing("temp/jobclient.ini"))
        ok = write_text(dest + "/temp/jobclient.ini", "#\n# Remote-Host setting\n#\nHOSTNAME  localhost\nPORTNO    7285\n");
    return ok ? 0 : 1;
}
