// The folder scan: the folder's regular files (sorted, at most 5000), grouped into series by Series Instance
// UID with the named file's series first; and the read of one file's header and pixels.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include "KZdicom.h"

namespace {

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

std::string file_path(const KdicomScan* scan, size_t i) { return join_path(scan->folder, scan->all[i]); }

bool fits_table(const std::string& s) { return s.size() < KZ_DICOM_NAME_LEN; }

int find_id(const KdicomScan* scan, const std::string& uid) {
    for (size_t j = 0; j < scan->ids.size(); ++j)
        if (scan->ids[j] == uid) return static_cast<int>(j);
    return -1;
}

// Files of one series are counted under the identifier's index, new identifiers appended.
int index_of(KdicomScan* scan, const std::string& uid, int32_t* index) {
    int j = find_id(scan, uid);
    if (j < 0) {
        j = static_cast<int>(scan->ids.size());
        if (KZdicom_table_add_sotuid(scan, uid) != 1) return -1;
    }
    *index = j;
    return 1;
}

bool known_syntax(const std::string& ts) {
    return ts == KZ_DICOM_TS_IMPLICIT || ts == KZ_DICOM_TS_EXPLICIT || ts == KZ_DICOM_TS_BIG;
}

// The mode to try when the first read met no pixel data: explicit VR after implicit (byte swap kept); for a
// transfer syntax that is read as explicit VR without being declared so, what the encoding probe finds.
bool retry_mode(const KdicomScan* scan, const std::string& path, uint8_t* mode) {
    if (scan->mode & KZ_DICOM_IMPLICIT) {
        *mode = static_cast<uint8_t>((scan->mode & ~KZ_DICOM_IMPLICIT) | KZ_DICOM_EXPLICIT);
        return true;
    }
    if ((scan->mode & KZ_DICOM_EXPLICIT) && !scan->tsyntax.empty() && !known_syntax(scan->tsyntax)) {
        uint8_t probed = 0;
        if (KZdicom_probe_mode(path.c_str(), &probed) == 1 && probed != scan->mode) {
            *mode = probed;
            return true;
        }
    }
    return false;
}

// Reads entry 0 in the scan's mode; when that meets no pixel data, once more in the retry mode with the tables
// rebuilt. 1, or -1.
int confirm_mode(KdicomScan* scan, KdicomImage* image, int with_pixels) {
    const std::string path = file_path(scan, 0);
    const int r = KZdicom_read_tags(path.c_str(), scan->mode, scan->tsyntax.c_str(), image, with_pixels);
    if (r == 1) return 1;
    uint8_t mode = 0;
    if (r != 0 || !retry_mode(scan, path, &mode)) return -1;
    scan->mode = mode;
    if (KZdicom_file_get_uidlist_mode(scan) != 1) return -1;
    KZdicom_image_init(image);
    return KZdicom_read_tags(path.c_str(), scan->mode, scan->tsyntax.c_str(), image, with_pixels) == 1 ? 1 : -1;
}

}  // namespace

// ---------------- records ----------------

void KZdicom_series_list_init(KdicomSeriesList* list) {
    list->nfiles = 0;
    list->paths.clear();
    list->nseries = 0;
    list->ids.clear();
    list->counts.clear();
    list->first.clear();
}

void KZdicom_series_list_free(KdicomSeriesList* list) {
    KZdicom_series_list_init(list);
    list->paths.shrink_to_fit();
    list->ids.shrink_to_fit();
}

void KZdicom_scan_init(KdicomScan* scan) {
    scan->folder.clear();
    scan->fname.clear();
    scan->all.clear();
    scan->same.clear();
    scan->uid.clear();
    scan->mode = KZ_DICOM_IMPLICIT;
    scan->tsyntax.clear();
    scan->ids.clear();
    scan->index.clear();
}

void KZdicom_scan_free(KdicomScan* scan) { KZdicom_scan_init(scan); }

int KZdicom_table_add_allfname(KdicomScan* scan, const std::string& name) {
    if (!fits_table(name)) return -1;
    scan->all.push_back(name);
    return 1;
}

int KZdicom_table_add_uidfname(KdicomScan* scan, const std::string& name) {
    if (!fits_table(name)) return -1;
    scan->same.push_back(name);
    return 1;
}

int KZdicom_table_add_sotuid(KdicomScan* scan, const std::string& uid) {
    if (!fits_table(uid)) return -1;
    scan->ids.push_back(uid);
    return 1;
}

// ---------------- the scan ----------------

int KZdicom_file_get_alllist(KdicomScan* scan) {
    DIR* dir = opendir(scan->folder.empty() ? "." : scan->folder.c_str());
    if (!dir) return -1;
    const int dfd = dirfd(dir);
    std::vector<std::string> names;
    while (const dirent* ent = readdir(dir)) {
        const std::string name = ent->d_name;
        // hidden files and names the tables cannot hold are left out
        if (name.empty() || name[0] == '.' || !fits_table(name)) continue;
        // a disc's index of its images (DICOMDIR) is no image of a series: passed over
        if (name.size() == 8 && strncasecmp(name.c_str(), "DICOMDIR", 8) == 0) continue;
        struct stat st {};
        if (fstatat(dfd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    // sorted before the cap, so that a listing repeats
    std::sort(names.begin(), names.end());
    if (names.size() > KZ_DICOM_MAX_FILES) names.resize(KZ_DICOM_MAX_FILES);
    for (const std::string& n : names)
        if (KZdicom_table_add_allfname(scan, n) != 1) return -1;
    for (size_t i = 1; i < scan->all.size(); ++i)
        if (scan->all[i] == scan->fname) {
            std::swap(scan->all[0], scan->all[i]);
            break;
        }
    return 1;
}

namespace {

// Reads listed file i's identifier (and VR mode): 1, 0 without identifier, -1 unreadable.
using UidReader = int (*)(KdicomScan* scan, size_t i, char* uid, uint8_t* mode);

// The same-series table, the identifiers and the series index of every listed file. Entry 0 sets the series
// (its read must not fail); with compare_mode a file joins the same-series table only in entry 0's VR mode.
int fill_uidlist(KdicomScan* scan, UidReader read, bool compare_mode) {
    scan->same.clear();
    scan->ids.clear();
    scan->index.assign(scan->all.size(), -1);
    if (scan->all.empty()) return -1;
    char uid[KZ_DICOM_NAME_LEN];
    uint8_t mode = scan->mode;
    const int r0 = read(scan, 0, uid, &mode);
    if (r0 == -1) return -1;
    scan->uid = r0 == 1 ? uid : KZ_DICOM_UNKNOWN_UID;
    scan->mode = mode;
    if (KZdicom_table_add_uidfname(scan, scan->all[0]) != 1 || KZdicom_table_add_sotuid(scan, scan->uid) != 1)
        return -1;
    scan->index[0] = 0;
    for (size_t i = 1; i < scan->all.size(); ++i) {
        const int r = read(scan, i, uid, &mode);
        if (r == -1) continue;
        const std::string id = r == 1 ? uid : KZ_DICOM_UNKNOWN_UID;
        if (id == scan->uid && (!compare_mode || mode == scan->mode) && KZdicom_table_add_uidfname(scan, scan->all[i]) != 1)
            return -1;
        if (index_of(scan, id, &scan->index[i]) != 1) return -1;
    }
    return 1;
}

}  // namespace

int KZdicom_file_get_uidlist(KdicomScan* scan) {
    // entry 0's encoding becomes the scan's
    auto check = [](KdicomScan* sc, size_t i, char* uid, uint8_t* mode) {
        char ts[256];
        const int r = KZdicom_check_format(file_path(sc, i).c_str(), mode, uid, KZ_DICOM_NAME_LEN, ts);
        if (i == 0) sc->tsyntax = ts;
        return r;
    };
    return fill_uidlist(scan, check, true);
}

int KZdicom_file_get_uidlist_mode(KdicomScan* scan) {
    auto by_mode = [](KdicomScan* sc, size_t i, char* uid, uint8_t*) {
        return KZdicom_read_series_uid(file_path(sc, i).c_str(), sc->mode, uid, KZ_DICOM_NAME_LEN);
    };
    return fill_uidlist(scan, by_mode, false);
}

int KZdicom_scan_directory(KdicomScan* scan) {
    if (KZdicom_file_get_alllist(scan) != 1 || scan->all.empty()) return -1;
    if (KZdicom_file_get_uidlist(scan) != 1) return -1;
    KdicomImage scratch;
    KZdicom_image_init(&scratch);
    const int r = confirm_mode(scan, &scratch, 0);
    KZdicom_image_free(&scratch);
    return r == 1 && !scan->same.empty() ? 1 : -1;
}

int KZdicom_series_list_make(const KdicomScan* scan, KdicomSeriesList* list) {
    for (size_t k = 0; k < scan->ids.size(); ++k) {
        list->ids.push_back(scan->ids[k]);
        list->first.push_back(list->nfiles);
        int32_t count = 0;
        for (size_t j = 0; j < scan->all.size() && j < scan->index.size(); ++j) {
            if (scan->index[j] != static_cast<int32_t>(k)) continue;
            list->paths.push_back(file_path(scan, j));
            ++count;
        }
        list->counts.push_back(count);
        std::sort(list->paths.begin() + list->nfiles, list->paths.end());
        list->nfiles += count;
        ++list->nseries;
    }
    return 1;
}

int KZdicom_get_series_list(const char* folder, const char* fname, KdicomSeriesList* list) {
    KZdicom_series_list_init(list);
    KdicomScan scan;
    KZdicom_scan_init(&scan);
    scan.folder = folder ? folder : "";
    scan.fname = fname ? fname : "";
    int r = KZdicom_scan_directory(&scan);
    if (r == 1) r = KZdicom_series_list_make(&scan, list);
    if (r != 1) KZdicom_series_list_free(list);
    KZdicom_scan_free(&scan);
    return r == 1 ? 1 : -1;
}

int KZdicom_read_fileinfo(const char* folder, const char* fname, KdicomImage* image, int with_pixels) {
    KZdicom_image_init(image);
    KdicomScan scan;
    KZdicom_scan_init(&scan);
    scan.folder = folder ? folder : "";
    scan.fname = fname ? fname : "";
    int r = -1;
    const char* why = "";
    if (KZdicom_table_add_allfname(&scan, scan.fname) != 1)
        why = "the file's name is too long";
    else if (KZdicom_file_get_uidlist(&scan) != 1)
        why = "the file cannot be opened or is shorter than 132 bytes";
    else if ((r = confirm_mode(&scan, image, with_pixels)) != 1)
        why = "no pixel data found: not a DICOM image";
    if (r != 1) {
        KZdicom_image_free(image);
        if (!image->reason[0]) std::snprintf(image->reason, sizeof image->reason, "%s", why);
    }
    KZdicom_scan_free(&scan);
    return r == 1 ? 1 : -1;
}
