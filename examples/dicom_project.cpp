// A user's DICOM series made into a project that studio opens, without a display, as studio's menus make one:
// the series are searched for in the folder's tree, the DICOM reader read_dicom orders the one taken and writes
// the list file, the DICOM interface
// (scanlink.exe of the program folder, started by external_if) builds the working copy's CT volume, patient and
// system files, the working copy takes the installation's default settings, and the project controller saves it
// under the project's name.
//     dicom_project [--series=NUMBER|UID] DICOM_FOLDER PROJECT   (--help tells more)
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "dicom/KZdicom.h"
#include "err.h"
#include "ev.h"
#include "files/KZfiles.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_set.h"
#include "ProjectFit.h"
#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "om.h"
#include "studio.h"
#include "studio_values.h"
#include "vparse.h"

namespace fs = std::filesystem;

namespace {

using kz_example::at;
using kz_example::get_int;
using kz_example::get_str;

const char* const kEnglish = R"(Makes a project that studio opens from a DICOM CT series: DICOM_FOLDER and the folders under it (a
scanner's disc as it is, its DICOMDIR passed over; at most 8 levels and 4096 folders, links to folders not
followed) are searched for image series, read_dicom orders the slices of the series to take, the DICOM interface
scanlink.exe of the program folder builds the CT volume from them, and the project controller saves the new
project as PROJECT.sys with its CT volume, patient and settings files (the installation's default settings
pref.set where it has one, else the settings' defaults). When more than one series is found, each is listed
with its series number, description, slice count, image size, folder and UID, and --series names the one to
take. PROJECT is the new project's path, with or without ".sys"; it must not exist yet. On success it prints
the series, the CT volume and the command that opens the project; then `studio PROJECT.sys` shows it.

Options:
  --series=NUMBER|UID  the series to take, by its series number or its Series Instance UID
  --help               print this text
  --version            print the version and the commit of the build

Environment:
  XP_LANG          the language of its texts: "C" English, any other value Japanese; when it is unset, the
                   XP_LANG= line of the installation's avsenv, as studio takes it
  XP_PROGRAM_PATH  the program folder with scanlink.exe (and its decoders); else this program's folder,
                   or its tools/ folder in a build tree
  TMPDIR           where the work folder is made (removed at the end)

Exit codes:
  0  the project is saved
  1  DICOM_FOLDER is no folder or holds no CT series read_dicom orders, it holds several and none or no
     single one was named, the DICOM interface refused the series (its reason shown) or did not finish it
     (how it ended shown), PROJECT exists already, or a file could not be written
  2  not two arguments, or an unknown option
)";

const char* const kJapanese = R"(DICOM の CT シリーズから studio で開けるプロジェクトを作ります: DICOM_FOLDER とその下のフォルダ
（スキャナーのディスクそのまま。DICOMDIR は読み飛ばし、8 階層・4096 フォルダまで、フォルダへのリンクは
たどらない）から画像シリーズを探し、read_dicom が使うシリーズのスライスを並べ、プログラムフォルダの DICOM
インターフェース scanlink.exe が CT ボリュームを作り、プロジェクトコントローラが新しいプロジェクトを
PROJECT.sys として CT ボリューム・患者情報・設定ファイルとともに保存します（設定はインストールの既定の
pref.set、なければ設定の既定値）。シリーズが複数見つかると、それぞれをシリーズ番号・説明・スライス数・
画像サイズ・フォルダ・UID とともに表示し、--series で使うものを指定します。PROJECT は新しいプロジェクトの
パス（".sys" はあってもなくてもよい）で、まだないものです。成功するとシリーズ、CT ボリューム、プロジェクトを
開くコマンドを表示します。その後 `studio PROJECT.sys` で表示できます。

オプション:
  --series=番号|UID  使うシリーズ（シリーズ番号または Series Instance UID）
  --help             この説明を表示する
  --version          バージョンとビルドのコミットを表示する

環境変数:
  XP_LANG          出力の言語: "C" で英語、それ以外は日本語。設定されていなければインストールの avsenv の
                   XP_LANG= 行（studio と同じ）
  XP_PROGRAM_PATH  scanlink.exe（とそのデコーダー）のあるプログラムフォルダ。なければこのプログラムの
                   フォルダ、ビルドツリーではその tools/ フォルダ
  TMPDIR           作業フォルダを作る場所（終わると削除）

終了コード:
  0  プロジェクトを保存した
  1  DICOM_FOLDER がフォルダでないか read_dicom が並べる CT シリーズがない、複数あって一つに指定されて
     いない、DICOM インターフェースがシリーズを拒んだ（理由を表示）か終えなかった（終わり方を表示）、
     PROJECT が既にある、またはファイルを書き込めない
  2  引数が2つでない、または不明なオプション
)";

const char* const kOwnOptions[] = {"--series=", nullptr};

const kz::pf::ProgramHelp kHelp = {"dicom_project",
                                   {"dicom_project [--series=NUMBER|UID] DICOM_FOLDER PROJECT",
                                    "dicom_project [--series=番号|UID] DICOM_FOLDER PROJECT"},
                                   {kEnglish, kJapanese},
                                   kOwnOptions};

int fail(const std::string& what) {
    std::fprintf(stderr, "dicom_project: %s\n", what.c_str());
    return 1;
}

std::string text_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The interface's reason in its own words: the lines of its log that refuse a file or give why the run failed,
// each once, without the line's stamp ("<date> <time> scanlink: ") and its word ("refused: ", "failed: ").
std::string interface_reason(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < log.size();) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(pos, end - pos);
        pos = end + 1;
        if (const size_t stamp = line.find(" scanlink: "); stamp != std::string::npos) line.erase(0, stamp + 11);
        bool reason = false;
        for (const char* word : {"refused: ", "failed: "})
            if (line.rfind(word, 0) == 0) {
                line.erase(0, std::strlen(word));
                reason = true;
            }
        if (reason) lines.push_back(line);
    }
    // a reason said again, or said again in fewer words ("failed: " repeats the first refusal), counts once
    std::string why;
    for (size_t i = 0; i < lines.size(); ++i) {
        bool again = false;
        for (size_t j = 0; j < lines.size() && !again; ++j)
            again = j != i && lines[j].find(lines[i]) != std::string::npos && (lines[j] != lines[i] || j < i);
        if (!again) why += (why.empty() ? "" : "; ") + lines[i];
    }
    return why;
}

void fire(const char* trigger) {
    OMset_int_val(at(trigger), 1);
    kz::kit::run_until_idle();
    OMset_int_val(at(trigger), 0);
    kz::kit::run_until_idle();
}

// The work folder, removed on every way out of make().
struct WorkFolder {
    std::string path;
    ~WorkFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The program folder of the DICOM interface: XP_PROGRAM_PATH, else this program's folder, else (a build tree)
// its tools/ folder.
void find_program_folder() {
    const char* set = std::getenv("XP_PROGRAM_PATH");
    if (set && *set) return;
    std::error_code ec;
    const fs::path own = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (!fs::exists(own / "scanlink.exe") && fs::exists(own / "tools" / "scanlink.exe"))
        setenv("XP_PROGRAM_PATH", (own / "tools").c_str(), 1);
}

// The settings a new project starts from: the installation's default settings file, else the defaults.
bool write_settings(const std::string& work_base) {
    char ini[KZ_PATH_LEN];
    PRJform_set set;
    if (KZfutil_get_ininame(0, 0, "pref.set", ini) == 1 && KZforms_read_set(ini, &set) == 1) {
        std::printf(KZlang_text("settings: the installation's default settings %s\n",
                                "設定: インストールの既定の設定 %s\n"),
                    ini);
    } else {
        KZfiles_new_set_default(&set);
        std::printf("%s", KZlang_text("settings: the settings' defaults (the installation has no pref.set)\n",
                                      "設定: 設定の既定値（インストールに pref.set がありません）\n"));
    }
    return KZforms_write_set((work_base + ".set").c_str(), &set) == 1;
}

// One series found under DICOM_FOLDER: the folder and the image read_dicom is named to list it, its place in that
// folder's list, and what the listing shows of it.
struct FoundSeries {
    std::string folder, named, first, uid, description;
    int index = 0, number = 0, slices = 0, columns = 0, rows = 0;
};

constexpr int kMaxDepth = 8;         // folders below DICOM_FOLDER searched (a disc's tree is 3 to 5 deep)
constexpr size_t kMaxFolders = 4096;  // folders searched at most
constexpr int kTriesPerFolder = 16;  // files of a folder tried before it counts as holding no image

// A DICOM text without the blanks that pad it.
std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

bool header_of(const std::string& folder, const std::string& name, KdicomImage* im) {
    const bool ok = KZdicom_read_fileinfo(folder.c_str(), name.c_str(), im, 0) == 1;
    return ok && im->columns > 0 && im->rows > 0;
}

// The folders of the tree from root in name order, breadth first: hidden ones and links to folders are passed over
// (no loop through a link), at most kMaxDepth below root and kMaxFolders in all.
std::vector<std::string> folders_under(const std::string& root, bool* cut) {
    std::vector<std::pair<std::string, int>> todo{{root, 0}};
    std::vector<std::string> out;
    for (size_t i = 0; i < todo.size(); ++i) {
        const auto [dir, depth] = todo[i];
        out.push_back(dir);
        if (depth >= kMaxDepth) continue;
        std::error_code ec;
        std::vector<std::string> subs;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.' || e.is_symlink(ec) || !e.is_directory(ec)) continue;
            subs.push_back(e.path().string());
        }
        std::sort(subs.begin(), subs.end());
        for (const std::string& d : subs) {
            if (todo.size() >= kMaxFolders) {
                *cut = true;
                break;
            }
            todo.push_back({d, depth + 1});
        }
    }
    return out;
}

// Every image series of the folders under root, as read_dicom lists each folder's (a disc's DICOMDIR passed over).
std::vector<FoundSeries> series_under(const std::string& root, bool* cut) {
    std::vector<FoundSeries> found;
    for (const std::string& dir : folders_under(root, cut)) {
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (!name.empty() && name[0] != '.' && e.is_regular_file(ec) && strcasecmp(name.c_str(), "DICOMDIR") != 0)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        std::string named;
        for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kTriesPerFolder) && named.empty(); ++i) {
            KdicomImage im;
            KZdicom_image_init(&im);
            if (header_of(dir, names[i], &im)) named = names[i];
            KZdicom_image_free(&im);
        }
        if (named.empty()) continue;
        KdicomSeriesList list;
        KZdicom_series_list_init(&list);
        if (KZdicom_get_series_list(dir.c_str(), named.c_str(), &list) == 1) {
            for (int k = 0; k < list.nseries; ++k) {
                const std::string first = list.paths[static_cast<size_t>(list.first[static_cast<size_t>(k)])];
                KdicomImage im;
                KZdicom_image_init(&im);
                if (header_of(dir, fs::path(first).filename().string(), &im))
                    found.push_back({dir, named, first, list.ids[static_cast<size_t>(k)], trimmed(im.series_description), k,
                                     im.series_number, list.counts[static_cast<size_t>(k)], im.columns, im.rows});
                KZdicom_image_free(&im);
            }
        }
        KZdicom_series_list_free(&list);
    }
    return found;
}

// The listing line of one series.
std::string series_line(const FoundSeries& s, const std::string& root) {
    std::error_code ec;
    std::string where = fs::relative(s.folder, root, ec).string();
    if (ec || where.empty()) where = s.folder;
    char buf[160];
    std::snprintf(buf, sizeof buf, KZlang_text("  series %d: \"%s\", %d slices of %d x %d, in %s, UID ",
                                               "  シリーズ %d: \"%s\"、%d スライス（%d x %d）、%s、UID "),
                  s.number, s.description.c_str(), s.slices, s.columns, s.rows, where.c_str());
    return buf + s.uid;
}

int make(void* handle, const std::string& folder, const std::string& project, const std::string& choice) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fail(folder + KZlang_text(": no such folder (DICOM_FOLDER is the folder of the series' files)",
                                         ": そのようなフォルダはありません（DICOM_FOLDER はシリーズのファイルのフォルダ）"));
    bool cut = false;
    const std::vector<FoundSeries> found = series_under(folder, &cut);
    if (found.empty())
        return fail(folder + KZlang_text(": read_dicom found no CT series to order (no DICOM image in the folder or the "
                                         "folders under it",
                                         ": read_dicom が並べる CT シリーズが見つかりません（フォルダにもその下の"
                                         "フォルダにも DICOM 画像がありません") +
                    std::string(cut ? KZlang_text("; only the first 4096 folders were searched",
                                                  "; 最初の 4096 フォルダだけを探しました")
                                    : "") +
                    ")");
    // the series to take: the only one, or the one the user names by its series number or UID
    const FoundSeries* take = found.size() == 1 && choice.empty() ? &found.front() : nullptr;
    int named = 0;
    for (const FoundSeries& f : found)
        if (!choice.empty() && (f.uid == choice || (f.number != 0 && std::to_string(f.number) == choice))) {
            take = &f;
            ++named;
        }
    if (!take || named > 1) {
        std::string listing;
        for (const FoundSeries& f : found) listing += series_line(f, folder) + "\n";
        std::fprintf(stderr, "%s", listing.c_str());
        if (!choice.empty() && named == 0)
            return fail(KZlang_text("no series has the number or UID ", "番号または UID が ") + choice +
                        KZlang_text(" (the series above are those found)", " のシリーズはありません（上が見つかったシリーズ）"));
        if (named > 1)
            return fail(KZlang_text("more than one series has the number ", "番号 ") + choice +
                        KZlang_text(": name it by its UID (--series=UID)", " のシリーズが複数あります: UID で指定してください（--series=UID）"));
        return fail(std::to_string(found.size()) +
                    KZlang_text(" series found (above): name the one to take with --series=NUMBER or --series=UID",
                                " シリーズが見つかりました（上）: 使うものを --series=番号 または --series=UID で指定してください"));
    }
    const std::string sys = project + SYSTEM_NM;
    if (fs::exists(sys, ec))
        return fail(sys + KZlang_text(" exists already: name a new project, or remove that one first",
                                      " は既にあります: 新しいプロジェクト名を指定するか、先にそれを削除してください"));
    const fs::path parent = fs::path(project).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
        return fail(parent.string() + KZlang_text(": the project's folder does not exist",
                                                  ": プロジェクトのフォルダがありません"));

    WorkFolder work;
    std::string tmpl = (fs::temp_directory_path(ec) / "dicom_project-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return fail(KZlang_text("cannot make a work folder ", "作業フォルダを作れません ") + tmpl);
    work.path = tmpl;

    const std::string net =
        "KmenuStatus menuStatus;\n"
        "controller ctl { out => <-.menuStatus; edition = 1; };\n"
        "read_dicom dicom_reader;\n"
        "external_if dicom_if { filename => <-.menuStatus.dicom_name; menuStatus => <-.menuStatus; };\n";
    if (kz::kit::load_v_text(net.c_str(), "dicom_project") != 1) return fail("the modules did not load");
    OMset_str_val(at("menuStatus.temp_dir"), work.path.c_str());

    // the reader: the folder of the series listed, the series made current, its slices ordered, all of them taken
    const std::string list = work.path + "/scanlink.lst";
    OMset_str_val(at("dicom_reader.dicom_list"), list.c_str());
    OMset_str_val(at("dicom_reader.filename"), (take->folder + "/" + take->named).c_str());
    kz::kit::run_until_idle();
    if (take->index > 0) {
        OMset_int_val(at("dicom_reader.dir_selected"), take->index + 1);
        fire("dicom_reader.dir_change");
    }
    // a series picked becomes the reader's named file's, whose folder it scans anew
    const int slices = get_int("dicom_reader.info.stock_extract");
    if ((take->index > 0 && get_str("dicom_reader.filename") != take->first) || slices != take->slices)
        return fail(take->first + KZlang_text(": read_dicom did not order the series of this file",
                                              ": read_dicom がこのファイルのシリーズを並べませんでした"));
    std::printf(KZlang_text("read_dicom: %d series in %s; the series of %s: %d slices ordered\n",
                            "read_dicom: %d シリーズ（%s）; %s のシリーズ: %d スライスを並べました\n"),
                static_cast<int>(found.size()), folder.c_str(), fs::path(take->first).filename().c_str(), slices);
    if (found.size() > 1) std::printf("%s\n", series_line(*take, folder).c_str());
    OMset_int_val(at("dicom_reader.info.range_on"), 1);
    OMset_int_val(at("dicom_reader.info.range1"), 0);
    OMset_int_val(at("dicom_reader.info.range2"), slices - 1);
    OMset_int_val(at("dicom_reader.accept"), 1);
    kz::kit::run_until_idle();
    if (get_str("dicom_reader.dicom_name").empty() || !fs::exists(list, ec))
        return fail(KZlang_text("read_dicom wrote no list file", "read_dicom がリストファイルを書きませんでした"));

    // the DICOM interface, as the menus start it, followed until it ends; what external_if says of its end is kept
    OMset_str_val(at("menuStatus.dicom_name"), list.c_str());
    std::vector<std::string> said;
    const auto sink = kz::kit::error_sink();
    kz::kit::set_error_sink([&](const kz::kit::ErrorRecord& r) {
        static const std::string own = " external_if : Error!! ";
        if (r.text.rfind(own, 0) == 0) said.push_back(r.text.substr(own.size()));
        if (sink) sink(r); else std::fprintf(stderr, "%s\n", r.text.c_str());
    });
    OMmain_loop(handle);
    kz::kit::set_error_sink(sink);
    const std::string base = work.path + "/vx_tmp";
    if (get_int("menuStatus.opt_n_on") != 1 || !fs::exists(base + ".ctm", ec)) {
        const std::string why = interface_reason(text_of(work.path + "/scanlink.log"));
        if (!why.empty())
            return fail(KZlang_text("the DICOM interface refused the series: ",
                                    "DICOM インターフェースがシリーズを拒みました: ") + why);
        // no reason of its own: how it ended
        std::string how;
        for (const std::string& s : said) how += (how.empty() ? "" : "; ") + s;
        return fail(KZlang_text("the DICOM interface did not finish the series",
                                "DICOM インターフェースがシリーズを終えませんでした") +
                    (how.empty() ? std::string() : ": " + how));
    }
    PRJform_ctm ctm{};
    if (KZforms_read_ctm((base + ".ctm").c_str(), &ctm) != 1)
        return fail(KZlang_text("the CT volume the interface wrote cannot be read: ",
                                "インターフェースが書いた CT ボリュームを読めません: ") +
                    base + ".ctm");
    std::printf(KZlang_text("scanlink.exe: CT volume %d x %d x %d voxels of %.4g x %.4g mm, slices at %.4g to %.4g mm, "
                            "CT %d to %d\n",
                            "scanlink.exe: CT ボリューム %d x %d x %d ボクセル（%.4g x %.4g mm）、スライス位置 %.4g ～ "
                            "%.4g mm、CT %d ～ %d\n"),
                ctm.dims[0], ctm.dims[1], ctm.dims[2], ctm.dij[0], ctm.dij[1], ctm.dk[0], ctm.dk[ctm.dims[2] - 1],
                ctm.mmxval[0], ctm.mmxval[1]);
    KZforms_free_ctm(&ctm);

    // the new working copy, saved by the controller under the project's name
    if (!write_settings(base))
        return fail(KZlang_text("cannot write ", "書き込めません ") + base + ".set");
    PRJform_sys flags{};
    if (KZforms_refresh_system(base.c_str(), &flags) != 1)
        return fail(KZlang_text("cannot refresh ", "更新できません ") + base + SYSTEM_NM);
    OMset_str_val(at("menuStatus.prjname"), (base + SYSTEM_NM).c_str());
    OMset_int_val(at("menuStatus.mode"), 1);
    OMset_int_val(at("menuStatus.changed"), 1);
    OMset_str_val(at("menuStatus.filename"), sys.c_str());
    fire("ctl.saved2");
    if (get_int("menuStatus.mode") != 2 || !fs::exists(sys, ec))
        return fail(KZlang_text("the project controller did not save ", "プロジェクトコントローラが保存しませんでした ") +
                    sys);
    std::printf(KZlang_text("controller: saved the project %s (system, settings, patient and CT volume files)\n",
                            "controller: プロジェクト %s を保存しました（システム・設定・患者情報・CT ボリューム）\n"),
                sys.c_str());
    std::error_code own_ec;
    const std::string studio = (fs::read_symlink("/proc/self/exe", own_ec).parent_path() / "studio").string();
    std::printf(KZlang_text("open it: %s %s\n", "開くには: %s %s\n"), shell_word(studio).c_str(), shell_word(sys).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    std::vector<std::string> args;
    std::string choice;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--series=", 0) == 0)
            choice = a.substr(9);
        else
            args.push_back(a);
    }
    if (args.size() != 2 || (choice.empty() && argc == 4)) {
        kz::pf::print_usage(kHelp, std::cerr);
        return kz::pf::kExitUsage;
    }
    const std::string project = kz::project_base(args[1]);
    find_program_folder();
    char* start_argv[] = {argv[0], nullptr};
    void* handle = kz::studio::start(1, start_argv);
    if (!handle) return fail("studio did not start");
    // the interface runs in the work folder: no path it is given may depend on ours
    std::error_code ec;
    const int rc = make(handle, fs::absolute(args[0], ec).lexically_normal().string(),
                        fs::absolute(project, ec).lexically_normal().string(), choice);
    PCdelete_argv();
    return rc;
}
