// dicom_project's search of a scanner's disc: the image series of a folder's tree, each its Series Instance UID in
// whichever folders its files lie, what the search passed over (by its bounds, or because it cannot be read), each
// by name, and which series may have lost a file to it; the listing of the series and the choice of one.
#pragma once

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dicom/KZdicom.h"
#include "misc/KZmisc.h"

namespace dicom_series {

namespace fs = std::filesystem;

constexpr int kMaxDepth = 8;          // folders below DICOM_FOLDER searched (a disc's tree is 3 to 5 deep)
constexpr size_t kMaxFolders = 4096;  // folders searched at most, and looked into beyond the bounds at most
constexpr size_t kSaid = 20;          // what was passed over is named up to this many, then counted

// One series found under DICOM_FOLDER: every image of its Series Instance UID, in whichever folders they lie (a
// series without that UID is its folder's), and what the listing shows of it.
struct FoundSeries {
    std::string uid, description, modality;
    std::string study;                 // its study's date and description, as a listing of two studies shows them
    std::vector<std::string> folders;  // where its images lie, in the order of the search
    std::vector<std::string> files;    // its images, folder by folder in name order
    int number = 0, columns = 0, rows = 0, samples = 1;
    long long frames = 0;    // its slices: the frames of its images (a multi-frame image is a series of its frames)
    bool spacing = false;    // its first image has a Pixel Spacing
    bool localizer = false;  // its first image's Image Type says LOCALIZER
    struct Size {
        int columns, rows;
        size_t count;
        std::string first;  // its first image of this size
    };
    std::vector<Size> sizes;        // the sizes of its images, the first image's first
    std::vector<std::string> lost;  // what it may have lost a file to: a file or folder passed over, and why
};

// What the search's bounds passed over.
struct SearchCut {
    bool folders = false;  // more folders than kMaxFolders
    bool depth = false;    // folders more than kMaxDepth levels below DICOM_FOLDER
};

// A file or folder the search passed over. Its series is known where its header was read (uid; a file without one
// belongs to the series of its folder `where`); else any series with an image in `where` (with `below`: in it or
// under it) may have lost a file to it.
struct Passed {
    std::string path, why;
    bool said = true;    // named among what was passed over (else only by the refusal of a series it touches)
    bool counts = true;  // it may have taken a file of a series
    bool known = false;
    std::string uid, where;
    bool below = false;
};

struct Search {
    std::string root;
    std::vector<FoundSeries> found;
    std::vector<Passed> passed;
    SearchCut cut;
    size_t peeks = 0;  // folders looked into beyond the bounds
    std::vector<Passed> bounds;  // the folders passed over by a bound, looked into once the search is done
};

// A DICOM text without the blanks that pad it.
inline std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

enum class Start { Dicom, Other, Unreadable };

// Whether a file may be DICOM, by its first bytes only: "DICM" after the 128-byte preamble, or a data set without
// preamble that starts with an element of the file meta group (0002) or the identifying group (0008) in either
// byte order. A large file of anything else is never read further. *why tells what kept an unreadable file shut.
inline Start starts_as_dicom(const std::string& path, std::string* why) {
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = std::strerror(errno ? errno : EACCES);
        return Start::Unreadable;
    }
    unsigned char b[132];
    const size_t n = std::fread(b, 1, sizeof b, f);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        *why = std::strerror(err ? err : EIO);
        return Start::Unreadable;
    }
    if (n == sizeof b && std::memcmp(b + 128, "DICM", 4) == 0) return Start::Dicom;
    if (n < sizeof b) return Start::Other;  // the reader needs 132 bytes
    const unsigned le = b[0] | (b[1] << 8), be = (b[0] << 8) | b[1];
    return le == 0x0002 || le == 0x0008 || be == 0x0002 || be == 0x0008 ? Start::Dicom : Start::Other;
}

inline bool header_of(const std::string& folder, const std::string& name, KdicomImage* im) {
    const bool ok = KZdicom_read_fileinfo(folder.c_str(), name.c_str(), im, 0) == 1;
    return ok && im->columns > 0 && im->rows > 0;
}

inline bool is_localizer(const char* image_type) {
    const std::string t = image_type;
    for (size_t from = 0; from <= t.size();) {
        size_t to = t.find('\\', from);
        if (to == std::string::npos) to = t.size();
        if (trimmed(t.substr(from, to - from).c_str()) == "LOCALIZER") return true;
        from = to + 1;
    }
    return false;
}

inline bool lies_in(const std::string& path, const std::string& folder, bool below) {
    return path == folder || (below && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

inline std::string cannot_read(const std::string& reason) {
    return KZlang_text("it cannot be read (", "読めません（") + reason + KZlang_text(")", "）");
}

// An image of the search joins the series of its UID (one without a UID its folder's, own: where this folder's
// series start).
inline void add_image(Search& s, const std::string& dir, const std::string& path, const KdicomImage& im, size_t own) {
    const std::string uid = trimmed(im.series_uid);
    size_t k = uid.empty() ? own : 0;
    while (k < s.found.size() && (s.found[k].uid != uid || (uid.empty() && s.found[k].folders.front() != dir))) ++k;
    if (k == s.found.size()) {
        FoundSeries f;
        f.uid = uid;
        f.description = trimmed(im.series_description);
        f.modality = trimmed(im.modality);
        const std::string date = trimmed(im.study_date), about = trimmed(im.study_description);
        f.study = (date.empty() ? KZlang_text("(no date)", "（日付なし）") : date) +
                  (about.empty() ? std::string() : " \"" + about + "\"");
        f.number = im.series_number;
        f.columns = im.columns;
        f.rows = im.rows;
        f.samples = im.samples_per_pixel;
        f.spacing = im.pixel_spacing[0] > 0 && im.pixel_spacing[1] > 0;
        f.localizer = is_localizer(im.image_type);
        s.found.push_back(f);
    }
    FoundSeries& f = s.found[k];
    if (f.folders.empty() || f.folders.back() != dir) f.folders.push_back(dir);
    f.files.push_back(path);
    f.frames += im.nframes > 1 ? im.nframes : 1;
    size_t z = 0;
    while (z < f.sizes.size() && (f.sizes[z].columns != im.columns || f.sizes[z].rows != im.rows)) ++z;
    if (z == f.sizes.size()) f.sizes.push_back({im.columns, im.rows, 0, path});
    ++f.sizes[z].count;
}

// The regular files of a folder in name order (a disc's DICOMDIR passed over); an entry whose kind cannot be told
// is passed over as unreadable.
inline std::vector<std::string> files_of(Search& s, const std::string& dir) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        std::error_code sec;
        const bool regular = e.is_regular_file(sec);
        // a link that leads nowhere (or round in a loop) is no file; what may not be looked at is unread
        const bool nowhere = sec == std::errc::no_such_file_or_directory || sec == std::errc::too_many_symbolic_link_levels ||
                             sec == std::errc::not_a_directory;
        if (sec && !nowhere) {
            s.passed.push_back({e.path().string(), cannot_read(sec.message()), true, true, false, "", dir, false});
            continue;
        }
        if (regular && strcasecmp(name.c_str(), "DICOMDIR") != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Looks into a folder the bounds passed over (bound: its record), its tree to kMaxDepth below it on its own file
// system, links not followed, for the images a series may have lost there; what cannot be looked into leaves its
// series unknown.
inline void look_into(Search& s, const Passed& bound, const std::set<std::string>& searched) {
    std::vector<std::pair<std::string, int>> todo{{bound.path, 0}};
    bool unknown = false;
    struct stat top {};
    const bool have_top = ::stat(bound.path.c_str(), &top) == 0;
    for (size_t i = 0; i < todo.size(); ++i) {
        const auto [dir, depth] = todo[i];
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec || ++s.peeks > kMaxFolders) {
            unknown = true;
            continue;
        }
        for (const auto& e : it) {
            std::error_code sec;
            const bool link = e.is_symlink(sec), folder = !sec && !link && e.is_directory(sec);
            if (sec) unknown = true;
            if (!folder) continue;
            struct stat st {};
            if (have_top && ::lstat(e.path().c_str(), &st) == 0 && st.st_dev != top.st_dev) continue;
            if (depth >= kMaxDepth)
                unknown = true;
            else
                todo.push_back({e.path().string(), depth + 1});
        }
        // a folder the search went through where it lies (a link back into the tree) lost nothing here
        std::error_code cec;
        if (searched.count(fs::canonical(dir, cec).string()) && !cec) continue;
        const std::string lies = KZlang_text("it lies in ", "") + bound.path + KZlang_text(", ", "（") + bound.why +
                                 KZlang_text("", "）にあります");
        for (const std::string& name : files_of(s, dir)) {
            const std::string path = dir + "/" + name;
            std::string why;
            const Start st = starts_as_dicom(path, &why);
            if (st == Start::Unreadable) unknown = true;
            if (st != Start::Dicom) continue;
            KdicomImage im;
            KZdicom_image_init(&im);
            if (header_of(dir, name, &im))
                s.passed.push_back({path, lies, false, true, true, trimmed(im.series_uid), dir, false});
            KZdicom_image_free(&im);
        }
    }
    if (unknown)
        s.passed.push_back({bound.path, bound.why, false, true, false, "", fs::path(bound.path).parent_path().string(), true});
}

// The folders of the tree from the root in name order, breadth first, at most kMaxDepth below it and kMaxFolders in
// all; hidden folders and links to folders outside the tree are passed over (no loop through a link), each said and
// looked into; a folder that cannot be read is said, and every series beside it may have lost files to it.
inline std::vector<std::string> folders_under(Search& s) {
    std::vector<std::pair<std::string, int>> todo{{s.root, 0}};
    std::vector<std::string> out;
    std::error_code rec;
    const fs::path real_root = fs::canonical(s.root, rec);
    std::vector<Passed> bounds;
    for (size_t i = 0; i < todo.size(); ++i) {
        const auto [dir, depth] = todo[i];
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) {
            s.passed.push_back({dir, KZlang_text("a folder that cannot be read (", "読めないフォルダ（") + ec.message() +
                                         KZlang_text(")", "）"),
                                true, true, false, "", fs::path(dir).parent_path().string(), true});
            continue;
        }
        out.push_back(dir);
        std::vector<std::string> subs;
        for (const auto& e : it) {
            const std::string name = e.path().filename().string(), path = e.path().string();
            std::error_code sec;
            const bool link = e.is_symlink(sec);
            const bool folder = !sec && e.is_directory(sec);
            if (sec || !folder) continue;  // an entry of unknown kind is said with the folder's files
            if (link) {
                // a link within the tree leads where the search goes anyway
                std::error_code lec;
                const fs::path to = fs::canonical(e.path(), lec);
                const std::string t = to.string(), r = real_root.string();
                if (!lec && !rec && lies_in(t, r, true)) continue;
                bounds.push_back({path, KZlang_text("a link to a folder outside DICOM_FOLDER, not followed",
                                                    "DICOM_FOLDER の外のフォルダへのリンク（たどりません）"),
                                  true, false, false, "", "", false});
                continue;
            }
            if (!name.empty() && name[0] == '.') {
                bounds.push_back({path, KZlang_text("a hidden folder, not searched", "隠しフォルダ（探しません）"), true,
                                  false, false, "", "", false});
                continue;
            }
            subs.push_back(path);
        }
        std::sort(subs.begin(), subs.end());
        for (const std::string& d : subs) {
            if (depth >= kMaxDepth) {
                s.cut.depth = true;
                bounds.push_back({d, KZlang_text("more than 8 levels below DICOM_FOLDER, not searched",
                                                 "DICOM_FOLDER から 8 階層より深いフォルダ（探しません）"),
                                  true, false, false, "", "", false});
            } else if (todo.size() >= kMaxFolders) {
                // beyond the count nothing is looked into: any series beside them may have lost files there
                s.cut.folders = true;
                s.passed.push_back({d, KZlang_text("beyond the first 4096 folders, not searched",
                                                   "最初の 4096 フォルダより後（探しません）"),
                                    true, true, false, "", dir, true});
            } else {
                todo.push_back({d, depth + 1});
            }
        }
    }
    s.bounds = bounds;
    return out;
}

// Every image series of the folders under the root: each file that starts as DICOM has its header read, and an
// image joins the series of its UID; what could not be read and what the bounds passed over is kept by name, and
// each series keeps what it may have lost a file to.
inline Search series_under(const std::string& root) {
    Search s;
    s.root = root;
    std::set<std::string> searched;  // the folders searched, as the system names them without links
    for (const std::string& dir : folders_under(s)) {
        std::error_code ec;
        searched.insert(fs::canonical(dir, ec).string());
        const size_t own = s.found.size();  // this folder's series without a UID start after the earlier folders'
        for (const std::string& name : files_of(s, dir)) {
            const std::string path = dir + "/" + name;
            std::string why;
            const Start st = starts_as_dicom(path, &why);
            if (st == Start::Unreadable) {
                s.passed.push_back({path, cannot_read(why), true, true, false, "", dir, false});
                continue;
            }
            if (st != Start::Dicom) continue;
            KdicomImage im;
            KZdicom_image_init(&im);
            if (!header_of(dir, name, &im)) {
                // a file of an image series' UID that is no image the reader reads takes a slice of that series
                if (im.series_uid[0])
                    s.passed.push_back({path,
                                        KZlang_text("it is no image the reader reads (", "読める画像ではありません（") +
                                            std::string(im.reason[0] ? im.reason : "no rows or columns") +
                                            KZlang_text(")", "）"),
                                        false, true, true, trimmed(im.series_uid), dir, false});
            } else if (name[0] == '.') {
                s.passed.push_back({path, KZlang_text("a hidden file, not taken", "隠しファイル（使いません）"), true,
                                    true, true, trimmed(im.series_uid), dir, false});
            } else {
                add_image(s, dir, path, im, own);
            }
            KZdicom_image_free(&im);
        }
    }
    for (const Passed& b : s.bounds) {
        s.passed.push_back(b);
        look_into(s, b, searched);
    }
    for (FoundSeries& f : s.found)
        for (const Passed& p : s.passed) {
            if (!p.counts) continue;
            bool touches = false;
            if (p.known)
                touches = p.uid.empty() ? f.uid.empty() && f.folders.front() == p.where : p.uid == f.uid;
            else
                for (const std::string& d : f.folders) touches = touches || lies_in(d, p.where, p.below);
            if (touches) f.lost.push_back(p.path + ": " + p.why);
        }
    // the study is listed where the series come from more than one
    bool studies = false;
    for (const FoundSeries& f : s.found) studies = studies || f.study != s.found.front().study;
    if (!studies)
        for (FoundSeries& f : s.found) f.study.clear();
    return s;
}

// What was passed over, one line each (the first kSaid, then how many more).
inline std::string passed_text(const Search& s) {
    std::string t;
    size_t n = 0;
    for (const Passed& p : s.passed) {
        if (!p.said) continue;
        if (++n <= kSaid)
            t += KZlang_text("passed over ", "") + p.path + KZlang_text(": ", " を飛ばしました: ") + p.why + "\n";
    }
    if (n > kSaid)
        t += KZlang_text("passed over ", "ほかに ") + std::to_string(n - kSaid) +
             KZlang_text(" more files and folders\n", " のファイル・フォルダを飛ばしました\n");
    return t;
}

// Why a series is no CT series the interface could make a CT volume of ("" when it is one): another modality or
// colour images are never taken; a localizer or a single image (a scout), or images without Pixel Spacing (the
// interface would take 1 x 1 mm pixels) are taken only when the series is named.
inline std::string not_ct(const FoundSeries& s, bool* only_named) {
    std::vector<std::string> why;
    *only_named = true;
    if (!s.modality.empty() && s.modality != "CT") {
        why.push_back("Modality " + s.modality);
        *only_named = false;
    }
    if (s.samples != 1) {
        why.push_back(std::to_string(s.samples) + KZlang_text(" samples a pixel (colour)", " サンプル/画素（カラー）"));
        *only_named = false;
    }
    if (!s.spacing) why.push_back(KZlang_text("no Pixel Spacing", "Pixel Spacing なし"));
    if (s.localizer) why.push_back(KZlang_text("a localizer (Image Type LOCALIZER)", "位置決め画像（Image Type LOCALIZER）"));
    else if (s.frames == 1) why.push_back(KZlang_text("a single image (a scout?)", "画像 1 枚（位置決め画像？）"));
    std::string out;
    for (const std::string& w : why) out += (out.empty() ? "" : ", ") + w;
    return out;
}

// Where a folder lies below root: its relative path, root itself by its name.
inline std::string folder_shown(const std::string& folder, const std::string& root) {
    std::error_code ec;
    std::string where = fs::relative(folder, root, ec).string();
    if (ec || where.empty()) return folder;
    if (where == ".") return fs::path(root).filename().string();
    return where;
}

// How a series is called: by its number, else by its UID, else by its folder.
inline std::string series_called(const FoundSeries& s, const std::string& root) {
    if (s.number != 0) return KZlang_text("series ", "シリーズ ") + std::to_string(s.number);
    if (!s.uid.empty()) return KZlang_text("series ", "シリーズ ") + s.uid;
    return KZlang_text("the series in ", "") + folder_shown(s.folders.front(), root) + KZlang_text("", " のシリーズ");
}

// The listing line of one series.
inline std::string series_line(const FoundSeries& s, const std::string& root) {
    // its folders, the first three by name (a disc may give each slice a folder of its own)
    const size_t shown = s.folders.size() > 4 ? 3 : s.folders.size();
    std::string where;
    for (size_t i = 0; i < shown; ++i)
        where += (i == 0 ? "" : i + 1 == shown && shown == s.folders.size() ? KZlang_text(" and ", "・")
                                                                            : KZlang_text(", ", "・")) +
                 folder_shown(s.folders[i], root);
    if (shown < s.folders.size())
        where += KZlang_text(" and ", "ほか ") + std::to_string(s.folders.size() - shown) +
                 KZlang_text(" other folders", " フォルダ");
    const long long n = s.frames;
    const long long files = static_cast<long long>(s.files.size());
    char head[160];
    std::snprintf(head, sizeof head, KZlang_text("  series %d: \"", "  シリーズ %d: \""), s.number);
    char size[200];
    std::snprintf(size, sizeof size,
                  n == 1 ? KZlang_text("\", %lld slice of %d x %d", "\"、%lld スライス（%d x %d）")
                         : KZlang_text("\", %lld slices of %d x %d", "\"、%lld スライス（%d x %d）"),
                  n, s.columns, s.rows);
    std::string line = head + s.description + size;
    if (n != files) {
        char frames[120];
        std::snprintf(frames, sizeof frames,
                      files == 1 ? KZlang_text(" (the frames of %lld file)", "（%lld ファイルのフレーム）")
                                 : KZlang_text(" (the frames of %lld files)", "（%lld ファイルのフレーム）"),
                      files);
        line += frames;
    }
    line += KZlang_text(", in ", "、") + where;
    if (!s.study.empty()) line += KZlang_text(", study ", "、検査 ") + s.study;
    line += KZlang_text(", UID ", "、UID ") +
            (s.uid.empty() ? KZlang_text("(none; --series=", "（なし。--series=") + folder_shown(s.folders.front(), root) +
                                 KZlang_text(" names it)", " で指定）")
                           : s.uid);
    bool only_named = false;
    const std::string why = not_ct(s, &only_named);
    if (!why.empty())
        line += KZlang_text(" (not a CT series: ", "（CT シリーズではありません: ") + why +
                (only_named ? KZlang_text("; taken only when named", "; 指定したときだけ使います") : "") +
                KZlang_text(")", "）");
    return line;
}

// Whether choice names the series: its UID, its series number (leading zeros allowed), or for a series without a
// UID its folder as the listing shows it.
inline bool names_series(const std::string& choice, const FoundSeries& s, const std::string& root) {
    if (!s.uid.empty() && choice == s.uid) return true;
    if (s.uid.empty() && !choice.empty() && choice == folder_shown(s.folders.front(), root)) return true;
    if (choice.empty() || choice.size() > 9 || s.number == 0) return false;
    for (char c : choice)
        if (c < '0' || c > '9') return false;
    return std::stoi(choice) == s.number;
}

// Why the series cannot be taken whole ("" when it can): what it may have lost, or images of more than one size.
inline std::string not_whole(const FoundSeries& s, const std::string& root) {
    if (!s.lost.empty()) {
        std::string t = series_called(s, root) + KZlang_text(" is not whole: ", " は揃っていません: ") + s.lost.front();
        if (s.lost.size() > 1)
            t += KZlang_text("; and ", "。ほか ") + std::to_string(s.lost.size() - 1) +
                 KZlang_text(" more", " 件");
        return t + KZlang_text(" (a series is taken whole or not at all)", "（シリーズは全部か、まったく使わないか）");
    }
    if (s.sizes.size() > 1) {
        std::string t = series_called(s, root) + KZlang_text(" holds images of ", " の画像の大きさは ") +
                        std::to_string(s.sizes.size()) + KZlang_text(" sizes: ", " 通りです: ");
        for (size_t i = 0; i < s.sizes.size(); ++i) {
            const FoundSeries::Size& z = s.sizes[i];
            t += (i == 0 ? "" : KZlang_text(" and ", "、")) + std::to_string(z.count) + KZlang_text(" of ", " 枚が ") +
                 std::to_string(z.columns) + " x " + std::to_string(z.rows) + KZlang_text(" (the first ", "（最初は ") +
                 z.first + KZlang_text(")", "）");
        }
        return t + KZlang_text(" (a CT volume is made of images of one size)", "（CT ボリュームは同じ大きさの画像から作ります）");
    }
    return "";
}

// What the search's bounds passed over, said as part of a sentence ("" when nothing).
inline std::string cut_text(const SearchCut& cut) {
    std::string t;
    if (cut.depth)
        t += KZlang_text("folders more than 8 levels below it were not searched",
                         "8 階層より深いフォルダは探していません");
    if (cut.folders)
        t += (t.empty() ? "" : "; ") + std::string(KZlang_text("only the first 4096 folders were searched",
                                                               "最初の 4096 フォルダだけを探しました"));
    return t;
}

}  // namespace dicom_series
