// A user's DICOM series made into a project that studio opens, without a display, as studio's menus make one:
// the series are searched for in the folder's tree, the DICOM reader read_dicom orders the one taken and writes
// the list file, the DICOM interface
// (scanlink.exe of the program folder, started by external_if) builds the working copy's CT volume, patient and
// system files, the working copy takes the installation's default settings, and the project controller saves it
// under the project's name.
//     dicom_project [--series=NUMBER|UID] DICOM_FOLDER PROJECT   (--help tells more)
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "driver_help.h"
#include "dicom/KZdicom.h"
#include "dicom_series.h"
#include "err.h"
#include "ev.h"
#include "files/KZfiles.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"
#include "ProjectFit.h"
#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "om.h"
#include "process/process.h"
#include "studio.h"
#include "studio_values.h"
#include "vparse.h"

namespace fs = std::filesystem;

namespace {

using kz_example::at;
using kz_example::get_int;
using kz_example::get_str;

const char* const kEnglish = R"(Makes a project that studio opens from a DICOM CT series: DICOM_FOLDER and the folders under it (a
scanner's disc as it is; a disc's DICOMDIR may be given for its folder, and is passed over; at most 8 levels and
4096 folders; links to folders outside it, hidden folders and hidden files not taken) are searched for image
series: every file that starts as DICOM (the preamble and "DICM", or a data set's first element) has its header
read, and a series is its Series Instance UID, in whichever folders its files lie (a multi-frame image is a
series of its frames). What the bounds passed over and what cannot be read is said by name ("passed over PATH:
why"), and a series that may have lost a file to it is not taken: a series is taken whole or not at all, its
images of one size. read_dicom orders the slices of the series to take, the DICOM interface scanlink.exe of the
program folder builds the CT volume from them, and the project controller saves the new project as PROJECT.sys
with its CT volume, patient and settings files (the installation's default settings pref.set where it has one,
else the settings' defaults). When more than one series is found, each is listed with its series number,
description, slice count, image size, folders, study (where they come from more than one) and UID; when exactly
one of them is a CT series it is taken and said so, else --series names the one to take. A series that is no CT
series is listed as such and not taken: another Modality than CT or colour images never, a localizer (Image Type
LOCALIZER), a single image (a scout) or images without Pixel Spacing only when --series names it. PROJECT is the
new project's path, with or without ".sys", ending in the project's name; no file of a project of that name may
exist yet (its system file, or any other of its files), nor may it be a folder. The project is put in place as one
step: a stop (Ctrl-C, SIGTERM, SIGHUP) while it is saved comes into effect once it is whole. On success it prints
the series, the CT volume and the command that opens the project; then `studio PROJECT.sys` shows it.

Options:
  --series=NUMBER|UID  the series to take, by its series number (02 is 2) or its Series Instance UID (a
                       series without UID by its folder as listed); once
  --help               print this text
  --version            print the version and the commit of the build

Environment:
  XP_LANG          the language of its texts: "C" English, any other value Japanese; when it is unset, the
                   XP_LANG= line of the installation's avsenv, as studio takes it
  XP_PROGRAM_PATH  the program folder with scanlink.exe (and its decoders); else this program's folder,
                   or its tools/ folder in a build tree
  TMPDIR           where the work folder dicom_project-PID.XXXXXX is made (an absolute path; unset: /tmp):
                   removed at the end and by a stop (Ctrl-C, SIGTERM, SIGHUP; a SIGHUP the program was
                   started to ignore, as under nohup, stays ignored); one that a run killed outright left,
                   the next run removes

Exit codes:
  0  the project is saved
  1  DICOM_FOLDER is no folder or holds no CT series read_dicom orders, it holds several and none or no
     single one was named, the series is no CT series or not whole (what it may have lost named) or holds
     images of more than one size, the DICOM interface refused the series (its reason shown) or did not
     finish it (how it ended shown), PROJECT names no project, a file of it exists already or it is a
     folder, TMPDIR is no folder the work folder can be made in, or a file could not be written (the file
     and the reason shown)
  2  not two arguments, an unknown option, or --series given twice
)";

const char* const kJapanese = R"(DICOM の CT シリーズから studio で開けるプロジェクトを作ります: DICOM_FOLDER とその下のフォルダ
（スキャナーのディスクそのまま。ディスクの DICOMDIR を指定するとそのフォルダ。DICOMDIR は読み飛ばし、
8 階層・4096 フォルダまで、外のフォルダへのリンク・隠しフォルダ・隠しファイルは使わない）から
画像シリーズを探します: DICOM として始まるファイル（プリアンブルと "DICM"、またはデータセットの最初の要素）は
すべてヘッダーを読み、シリーズはファイルがどのフォルダにあっても Series Instance UID で一つです（マルチ
フレーム画像はそのフレームのシリーズ）。上限で飛ばしたものと読めないものは名前で表示し（"PATH を飛ばしました:
理由"）、そのためにファイルを失ったかもしれないシリーズは使いません: シリーズは全部か、まったく使わないか
で、画像の大きさは一つです。read_dicom が使うシリーズのスライスを並べ、プログラムフォルダの DICOM
インターフェース scanlink.exe が CT ボリュームを作り、
プロジェクトコントローラが新しいプロジェクトを PROJECT.sys として CT ボリューム・患者情報・設定ファイルとともに
保存します（設定はインストールの既定の pref.set、なければ設定の既定値）。シリーズが複数見つかると、それぞれを
シリーズ番号・説明・スライス数・画像サイズ・フォルダ・検査（複数の検査のとき）・UID とともに表示し、CT シリーズが
ちょうど一つならそれを使ってそう表示し、そうでなければ --series で使うものを指定します。CT シリーズで
ないものはそう表示して使いません: CT 以外の Modality やカラー画像は使わず、位置決め画像（Image Type
LOCALIZER）、画像 1 枚（位置決め画像）や Pixel Spacing のない画像は --series で指定したときだけ使います。
PROJECT は新しいプロジェクトのパス（".sys" はあってもなくてもよい）で、プロジェクトの名前で終わり、その名前の
プロジェクトのファイル（システムファイルもほかのファイルも）がまだなく、フォルダでもないものです。プロジェクトは
一度に置かれます: 保存中の停止（Ctrl-C・SIGTERM・SIGHUP）はプロジェクトがそろってから効きます。成功すると
シリーズ、CT ボリューム、プロジェクトを開くコマンドを表示します。その後 `studio PROJECT.sys` で表示できます。

オプション:
  --series=番号|UID  使うシリーズ（シリーズ番号（02 は 2）または Series Instance UID。UID のないシリーズは
                     表示されたフォルダ）。1 回だけ
  --help             この説明を表示する
  --version          バージョンとビルドのコミットを表示する

環境変数:
  XP_LANG          出力の言語: "C" で英語、それ以外は日本語。設定されていなければインストールの avsenv の
                   XP_LANG= 行（studio と同じ）
  XP_PROGRAM_PATH  scanlink.exe（とそのデコーダー）のあるプログラムフォルダ。なければこのプログラムの
                   フォルダ、ビルドツリーではその tools/ フォルダ
  TMPDIR           作業フォルダ dicom_project-PID.XXXXXX を作る場所（絶対パス。未設定なら /tmp。終わると、
                   また Ctrl-C・SIGTERM・SIGHUP で止めると削除。nohup のように無視して起動された SIGHUP は
                   無視のまま。強制終了された実行が残したものは次の実行が削除）

終了コード:
  0  プロジェクトを保存した
  1  DICOM_FOLDER がフォルダでないか read_dicom が並べる CT シリーズがない、複数あって一つに指定されて
     いない、シリーズが CT シリーズでないか揃っていない（失ったかもしれないものを表示）か大きさの違う画像を
     含む、DICOM インターフェースがシリーズを拒んだ（理由を表示）か終えなかった（終わり方を表示）、PROJECT が
     プロジェクトの名前でない・そのファイルが既にある・フォルダである、TMPDIR が作業フォルダを作れるフォルダで
     ない、またはファイルを書き込めない（ファイルと理由を表示）
  2  引数が2つでない、不明なオプション、または --series が 2 回
)";

const kz::pf::ProgramHelp kHelp = {"dicom_project",
                                   {"dicom_project [--series=NUMBER|UID] DICOM_FOLDER PROJECT",
                                    "dicom_project [--series=番号|UID] DICOM_FOLDER PROJECT"},
                                   {kEnglish, kJapanese}};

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

// The work folder "dicom_project-<pid>.XXXXXX" in TMPDIR, removed on every way out of make() and by a stop
// (Ctrl-C, SIGTERM, SIGHUP: after scanlink.exe is stopped); what a run that was killed outright left is removed
// by the next run (remove_dead_work_folders).
constexpr const char* kWorkPrefix = "dicom_project-";
std::mutex g_work_mutex;
std::string g_work;

void remove_work_folder() {
    const std::lock_guard<std::mutex> lock(g_work_mutex);
    // a stop's clean-up runs while the program may still be writing there: moved aside first, nothing is left
    if (!g_work.empty()) kz::remove_own_folder(g_work);
    g_work.clear();
}

struct WorkFolder {
    std::string path;
    ~WorkFolder() { remove_work_folder(); }
};

// Removes the work folders of this user in tmp whose run has ended (killed outright, so that it could not tidy),
// each said on standard output.
void remove_dead_work_folders(const fs::path& tmp) {
    std::vector<std::pair<std::string, std::uintmax_t>> removed;
    kz::remove_dead_folders(tmp.string(), kWorkPrefix, &removed);
    for (const auto& [path, files] : removed)
        std::printf(KZlang_text("removed the work folder %s (%ju files) that a run which was killed left\n",
                                "強制終了された実行が残した作業フォルダ %s（%ju ファイル）を削除しました\n"),
                    path.c_str(), files);
}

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

using dicom_series::FoundSeries;
using dicom_series::series_line;

// The first file of a project at the base path project that exists (its system file, any other kind's, or the
// journal of a save cut short), "" when there is none: a new project never takes another's place.
std::string project_file_there(const std::string& project) {
    std::vector<std::string> files;
    for (const char* ext : KZforms_kind_ext) files.push_back(project + ext);
    if (std::string journal; kz::save_journal_name(project + SYSTEM_NM, journal)) files.push_back(journal);
    for (const std::string& f : files) {
        std::error_code ec;
        if (fs::symlink_status(f, ec).type() != fs::file_type::not_found && !ec) return f;
    }
    return {};
}

// The folder the work folder is made in: TMPDIR, else /tmp. "" when it is one, else why not in a sentence naming
// it: the DICOM interface runs in the work folder, so a relative TMPDIR would name another folder there.
std::string work_place(std::string* place) {
    const char* set = std::getenv("TMPDIR");
    *place = set && *set ? set : "/tmp";
    const std::string head = KZlang_text("no work folder can be made in TMPDIR ", "作業フォルダを作れません: TMPDIR ") + *place;
    if ((*place)[0] != '/')
        return head + KZlang_text(": not an absolute path", ": 絶対パスではありません");
    struct stat st {};
    if (::stat(place->c_str(), &st) != 0) return head + ": " + kz::file_error_text(errno);
    if (!S_ISDIR(st.st_mode)) return head + ": " + kz::file_error_text(ENOTDIR);
    return {};
}

int make(void* handle, const std::string& folder, const std::string& project, const std::string& choice) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fail(folder + (fs::exists(folder, ec)
                                  ? KZlang_text(": a file, not a folder (DICOM_FOLDER is the folder of the series' "
                                                "files, or a disc's DICOMDIR)",
                                                ": フォルダではなくファイルです（DICOM_FOLDER はシリーズのファイルの"
                                                "フォルダ、またはディスクの DICOMDIR）")
                                  : KZlang_text(": no such folder (DICOM_FOLDER is the folder of the series' files)",
                                                ": そのようなフォルダはありません（DICOM_FOLDER はシリーズのファイルの"
                                                "フォルダ）")));
    const dicom_series::Search search = dicom_series::series_under(folder);
    const std::vector<FoundSeries>& found = search.found;
    const std::string bounds = dicom_series::cut_text(search.cut);
    // what the search passed over, each by name: a series that may have lost a file to it is not taken
    std::printf("%s", dicom_series::passed_text(search).c_str());
    std::fflush(stdout);  // before the listing and the refusals on standard error
    if (found.empty())
        return fail(folder + KZlang_text(": read_dicom found no CT series to order (no DICOM image in the folder or the "
                                         "folders under it",
                                         ": read_dicom が並べる CT シリーズが見つかりません（フォルダにもその下の"
                                         "フォルダにも DICOM 画像がありません") +
                    (bounds.empty() ? std::string() : "; " + bounds) + KZlang_text(")", "）"));
    if (!bounds.empty())
        std::printf(KZlang_text("searched %s: %s\n", "%s を探しました: %s\n"), folder.c_str(), bounds.c_str());
    // the series to take: the only one, the only CT series among several, or the one the user names by its series
    // number, its UID or (a series without UID) its folder
    const FoundSeries* take = found.size() == 1 && choice.empty() ? &found.front() : nullptr;
    bool only_ct = false;
    if (!take && choice.empty()) {
        int cts = 0;
        for (const FoundSeries& f : found) {
            bool named_only = false;
            if (dicom_series::not_ct(f, &named_only).empty()) {
                take = &f;
                ++cts;
            }
        }
        if (cts != 1) take = nullptr;
        only_ct = take != nullptr;
    }
    int named = 0;
    for (const FoundSeries& f : found)
        if (!choice.empty() && dicom_series::names_series(choice, f, folder)) {
            take = &f;
            ++named;
        }
    std::string listing;
    for (const FoundSeries& f : found) listing += series_line(f, folder) + "\n";
    bool only_named = false;
    const std::string why = take ? dicom_series::not_ct(*take, &only_named) : std::string();
    const bool refused = !why.empty() && (!only_named || choice.empty());
    const std::string broken = take && named <= 1 && !refused ? dicom_series::not_whole(*take, folder) : std::string();
    if (!take || named > 1 || refused || !broken.empty()) {
        std::fprintf(stderr, "%s", listing.c_str());
        if (!choice.empty() && named == 0)
            return fail(KZlang_text("no series has the number or UID ", "番号または UID が ") + choice +
                        KZlang_text(" (the series above are those found)", " のシリーズはありません（上が見つかったシリーズ）"));
        if (named > 1)
            return fail(KZlang_text("more than one series has the number ", "番号 ") + choice +
                        KZlang_text(": name it by its UID (--series=UID)", " のシリーズが複数あります: UID で指定してください（--series=UID）"));
        if (refused)
            return fail(dicom_series::series_called(*take, folder) +
                        KZlang_text(" is not a CT series (", " は CT シリーズではありません（") + why +
                        (only_named ? KZlang_text("): name it with --series to take it all the same",
                                                  "）: それでも使うには --series で指定してください")
                                    : KZlang_text("): the DICOM interface makes CT volumes of CT images only",
                                                  "）: DICOM インターフェースは CT 画像からだけ CT ボリュームを作ります")));
        if (!broken.empty()) return fail(broken);
        return fail(std::to_string(found.size()) +
                    KZlang_text(" series found (above): name the one to take with --series=NUMBER or --series=UID",
                                " シリーズが見つかりました（上）: 使うものを --series=番号 または --series=UID で指定してください"));
    }
    if (only_ct)
        std::printf(KZlang_text("%s%s taken: the only CT series of the %d found (the others, listed above, are left)\n",
                                "%s%s を使います: 見つかった %d シリーズのうちただ一つの CT シリーズです（上のほかのものは使いません）\n"),
                    listing.c_str(), dicom_series::series_called(*take, folder).c_str(), static_cast<int>(found.size()));
    if (take->files.size() > KZ_DICOM_MAX_FILES)
        return fail(series_line(*take, folder).substr(2) +
                    KZlang_text(": read_dicom orders at most 5000 slices of a series",
                                ": read_dicom が並べるのはシリーズ 5000 スライスまでです"));
    if (fs::is_directory(project, ec))
        return fail(project + KZlang_text(" is a folder, not a project's name: name the project inside it (",
                                          " はフォルダで、プロジェクトの名前ではありません: その中に名前を付けてください（") +
                    project + KZlang_text("/NAME)", "/名前）"));
    const std::string sys = project + SYSTEM_NM;
    if (const std::string there = project_file_there(project); !there.empty())
        return fail(there + KZlang_text(" exists already: name a new project, or remove that one first",
                                        " は既にあります: 新しいプロジェクト名を指定するか、先にそれを削除してください"));
    const fs::path parent = fs::path(project).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
        return fail(parent.string() + KZlang_text(": the project's folder does not exist",
                                                  ": プロジェクトのフォルダがありません"));

    WorkFolder work;
    std::string tmp;
    if (const std::string why = work_place(&tmp); !why.empty()) return fail(why);
    remove_dead_work_folders(tmp);
    {
        const std::lock_guard<std::mutex> lock(g_work_mutex);
        std::string made;
        if (!kz::make_owned_folder(tmp, kWorkPrefix, made))
            return fail(KZlang_text("no work folder can be made in ", "作業フォルダを作れません: ") + tmp + ": " +
                        kz::file_error_text(errno));
        g_work = work.path = made;
    }

    // the series' images as one folder of links, named by where they lie, so that read_dicom lists this series
    // alone, wherever its files are and whatever else their folders hold
    const std::string staged = work.path + "/series";
    std::vector<std::pair<std::string, std::string>> links;  // link, the image it stands for
    std::unordered_map<std::string, std::string> image_of;
    fs::create_directory(staged, ec);
    for (const std::string& f : take->files) {
        const fs::path p(f);
        std::string name = p.filename().string();
        if (take->folders.size() > 1) {
            const size_t k = static_cast<size_t>(
                std::find(take->folders.begin(), take->folders.end(), p.parent_path().string()) - take->folders.begin());
            name = std::to_string(k + 1) + "_" + name;
        }
        std::error_code lec;
        fs::create_symlink(f, staged + "/" + name, lec);
        if (lec)
            return fail(KZlang_text("cannot write ", "書き込めません ") + staged + "/" + name + ": " +
                        kz::file_error_text(lec.value()));
        links.push_back({staged + "/" + name, f});
        image_of[links.back().first] = f;
    }

    const std::string net =
        "KmenuStatus menuStatus;\n"
        "controller ctl { out => <-.menuStatus; edition = 1; };\n"
        "read_dicom dicom_reader;\n"
        "external_if dicom_if { filename => <-.menuStatus.dicom_name; menuStatus => <-.menuStatus; };\n";
    if (kz::kit::load_v_text(net.c_str(), "dicom_project") != 1) return fail("the modules did not load");
    OMset_str_val(at("menuStatus.temp_dir"), work.path.c_str());

    // the reader: the series' folder of links listed, its slices ordered, all of them taken
    const std::string list = work.path + "/scanlink.lst";
    OMset_str_val(at("dicom_reader.dicom_list"), list.c_str());
    OMset_str_val(at("dicom_reader.filename"), links.front().first.c_str());
    kz::kit::run_until_idle();
    const int slices = get_int("dicom_reader.info.stock_extract");
    if (slices != static_cast<int>(take->files.size()))
        return fail(take->files.front() + KZlang_text(": read_dicom did not order the series of this file",
                                                      ": read_dicom がこのファイルのシリーズを並べませんでした"));
    // a multi-frame image's frames are its slices
    std::printf(take->frames == 1 ? KZlang_text("read_dicom: %d series in %s; the series of %s: %d slice ordered\n",
                                          "read_dicom: %d シリーズ（%s）; %s のシリーズ: %d スライスを並べました\n")
                            : KZlang_text("read_dicom: %d series in %s; the series of %s: %d slices ordered\n",
                                          "read_dicom: %d シリーズ（%s）; %s のシリーズ: %d スライスを並べました\n"),
                static_cast<int>(found.size()), folder.c_str(), fs::path(take->files.front()).filename().c_str(),
                static_cast<int>(take->frames));
    if (!choice.empty())
        std::printf(KZlang_text("--series=%s: the series taken\n%s\n", "--series=%s: 使うシリーズ\n%s\n"), choice.c_str(),
                    series_line(*take, folder).c_str());
    else if (found.size() > 1 && !only_ct)
        std::printf("%s\n", series_line(*take, folder).c_str());
    OMset_int_val(at("dicom_reader.info.range_on"), 1);
    OMset_int_val(at("dicom_reader.info.range1"), 0);
    OMset_int_val(at("dicom_reader.info.range2"), slices - 1);
    // what the reader says of a list it could not write (the file and the system's reason) is said here once
    std::vector<std::string> reader_said;
    {
        const auto sink = kz::kit::error_sink();
        kz::kit::set_error_sink([&](const kz::kit::ErrorRecord& r) {
            static const std::string own = " read_dicom : Error!! ";
            if (r.text.rfind(own, 0) == 0)
                reader_said.push_back(r.text.substr(own.size()));
            else if (sink)
                sink(r);
            else
                std::fprintf(stderr, "%s\n", r.text.c_str());
        });
        OMset_int_val(at("dicom_reader.accept"), 1);
        kz::kit::run_until_idle();
        kz::kit::set_error_sink(sink);
    }
    if (get_str("dicom_reader.dicom_name").empty() || !fs::exists(list, ec))
        return fail(KZlang_text("read_dicom wrote no list file", "read_dicom がリストファイルを書きませんでした") +
                    (reader_said.empty() ? KZlang_text(" (the work folder ", "（作業フォルダ ") + work.path +
                                               KZlang_text(")", "）")
                                         : ": " + reader_said.front()));
    // the list names each image where it lies, so that the interface's words name the user's files
    {
        std::string text = text_of(list), out;
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            const bool cr = !line.empty() && line.back() == '\r';
            if (cr) line.pop_back();
            if (const auto it = image_of.find(line); it != image_of.end()) line = it->second;
            out += line + (cr ? "\r\n" : "\n");
        }
        std::ofstream f(list, std::ios::binary | std::ios::trunc);
        if (!(f << out) || !f.flush())
            return fail(KZlang_text("cannot write ", "書き込めません ") + list);
    }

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
    {
        // the save puts the project's files in place as one step: a stop meanwhile takes effect after it, so that
        // the destination holds no staged file and no journal of a project without its system file
        const kz::pf::StopHold hold;
        fire("ctl.saved2");
    }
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
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2, {"--series="}}}, line); rc >= 0)
        return rc;
    const std::vector<std::string> series = line.values("--series=");
    if (series.size() > 1) {
        std::fprintf(stderr,
                     KZlang_text("dicom_project: --series is given twice (%s, %s): name one series\n",
                                 "dicom_project: --series が 2 回指定されています（%s、%s）: シリーズを一つ"
                                 "指定してください\n"),
                     series[0].c_str(), series[1].c_str());
        return kz::pf::kExitUsage;
    }
    const std::string choice = series.empty() ? "" : series[0];
    std::vector<std::string> args = line.words;
    // a disc's DICOMDIR names its disc: the folder it lies in
    std::error_code dec;
    if (strcasecmp(fs::path(args[0]).filename().c_str(), "DICOMDIR") == 0 && fs::is_regular_file(args[0], dec)) {
        const std::string disc = fs::absolute(args[0], dec).parent_path().string();
        std::printf(KZlang_text("DICOM_FOLDER: %s, the folder of the DICOMDIR given\n",
                                "DICOM_FOLDER: %s（指定された DICOMDIR のフォルダ）\n"),
                    disc.c_str());
        args[0] = disc;
    }
    const std::string project = kz::project_base(args[1]);
    // a name that ends in a folder ("", "FOLDER/", ".sys") names no project: its files would be hidden files
    // ".sys", ".ctm" ... of that folder
    if (fs::path(project).filename().empty() || fs::path(project).filename() == "." ||
        fs::path(project).filename() == "..")
        return fail("\"" + args[1] + "\"" +
                    KZlang_text(" names no project: PROJECT ends in the project's name (NAME or FOLDER/NAME, with or "
                                "without .sys)",
                                " はプロジェクトの名前ではありません: PROJECT はプロジェクトの名前で終わります（名前 または "
                                "フォルダ/名前。.sys はあってもなくてもよい）"));
    find_program_folder();
    // a stop by Ctrl-C, SIGTERM or SIGHUP stops the interface and removes the work folder before the program ends
    kz::pf::stop_children_on_signals();
    kz::pf::at_stop(remove_work_folder);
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
