// A user's DICOM series made into a project that studio opens, without a display, as studio's menus make one:
// the DICOM reader read_dicom orders the series of the folder and writes the list file, the DICOM interface
// (scanlink.exe of the program folder, started by external_if) builds the working copy's CT volume, patient and
// system files, the working copy takes the installation's default settings, and the project controller saves it
// under the project's name.
//     dicom_project DICOM_FOLDER PROJECT   (--help tells more)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "avsenv.h"
#include "cmdline/cmdline.h"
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

const char* const kEnglish = R"(Makes a project that studio opens from a DICOM CT series: read_dicom orders the slices of the series
in DICOM_FOLDER (the series of its first file by name, when the folder holds several), the DICOM interface
scanlink.exe of the program folder builds the CT volume from them, and the project controller saves the new
project as PROJECT.sys with its CT volume, patient and settings files (the installation's default settings
pref.set where it has one, else the settings' defaults). PROJECT is the new project's path, with or without
".sys"; it must not exist yet. On success it prints the series, the CT volume and the command that opens
the project; then `studio PROJECT.sys` shows it.

Options:
  --help      print this text
  --version   print the version and the commit of the build

Environment:
  XP_LANG          the language of its texts: "C" English, any other value Japanese; when it is unset, the
                   XP_LANG= line of the installation's avsenv, as studio takes it
  XP_PROGRAM_PATH  the program folder with scanlink.exe (and its decoders); else this program's folder,
                   or its tools/ folder in a build tree
  TMPDIR           where the work folder is made (removed at the end)

Exit codes:
  0  the project is saved
  1  DICOM_FOLDER is no folder or holds no CT series read_dicom orders, the DICOM interface refused the
     series (its reason shown), PROJECT exists already, or a file could not be written
  2  not two arguments, or an unknown option
)";

const char* const kJapanese = R"(DICOM の CT シリーズから studio で開けるプロジェクトを作ります: read_dicom が DICOM_FOLDER のシリーズ
（複数あるときは名前順で最初のファイルのシリーズ）のスライスを並べ、プログラムフォルダの DICOM インター
フェース scanlink.exe が CT ボリュームを作り、プロジェクトコントローラが新しいプロジェクトを PROJECT.sys
として CT ボリューム・患者情報・設定ファイルとともに保存します（設定はインストールの既定の pref.set、
なければ設定の既定値）。PROJECT は新しいプロジェクトのパス（".sys" はあってもなくてもよい）で、まだ
ないものです。成功するとシリーズ、CT ボリューム、プロジェクトを開くコマンドを表示します。その後
`studio PROJECT.sys` で表示できます。

オプション:
  --help      この説明を表示する
  --version   バージョンとビルドのコミットを表示する

環境変数:
  XP_LANG          出力の言語: "C" で英語、それ以外は日本語。設定されていなければインストールの avsenv の
                   XP_LANG= 行（studio と同じ）
  XP_PROGRAM_PATH  scanlink.exe（とそのデコーダー）のあるプログラムフォルダ。なければこのプログラムの
                   フォルダ、ビルドツリーではその tools/ フォルダ
  TMPDIR           作業フォルダを作る場所（終わると削除）

終了コード:
  0  プロジェクトを保存した
  1  DICOM_FOLDER がフォルダでないか read_dicom が並べる CT シリーズがない、DICOM インターフェースが
     シリーズを拒んだ（理由を表示）、PROJECT が既にある、またはファイルを書き込めない
  2  引数が2つでない、または不明なオプション
)";

const kz::pf::ProgramHelp kHelp = {"dicom_project",
                                   {"dicom_project DICOM_FOLDER PROJECT", "dicom_project DICOM_FOLDER PROJECT"},
                                   {kEnglish, kJapanese}};

int fail(const std::string& what) {
    std::fprintf(stderr, "dicom_project: %s\n", what.c_str());
    return 1;
}

std::string text_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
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

int make(void* handle, const std::string& folder, const std::string& project) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fail(folder + KZlang_text(": no such folder (DICOM_FOLDER is the folder of the series' files)",
                                         ": そのようなフォルダはありません（DICOM_FOLDER はシリーズのファイルのフォルダ）"));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    if (files.empty()) return fail(folder + KZlang_text(": the folder holds no files", ": フォルダにファイルがありません"));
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

    // the reader: the series of the first file, its slices ordered, all of them taken
    const std::string list = work.path + "/scanlink.lst";
    OMset_str_val(at("dicom_reader.dicom_list"), list.c_str());
    OMset_str_val(at("dicom_reader.filename"), files.front().c_str());
    kz::kit::run_until_idle();
    const int series = get_int("dicom_reader.info.stock_series");
    const int slices = get_int("dicom_reader.info.stock_extract");
    if (series < 1 || slices < 1)
        return fail(folder + KZlang_text(": read_dicom found no CT series to order (the first file ",
                                         ": read_dicom が並べる CT シリーズが見つかりません（最初のファイル ") +
                    files.front() + KZlang_text(" is no DICOM image of one)", " は CT シリーズの DICOM 画像ではありません）"));
    std::printf(KZlang_text("read_dicom: %d series in %s; the series of %s: %d slices ordered\n",
                            "read_dicom: %d シリーズ（%s）; %s のシリーズ: %d スライスを並べました\n"),
                series, folder.c_str(), fs::path(files.front()).filename().c_str(), slices);
    OMset_int_val(at("dicom_reader.info.range_on"), 1);
    OMset_int_val(at("dicom_reader.info.range1"), 0);
    OMset_int_val(at("dicom_reader.info.range2"), slices - 1);
    OMset_int_val(at("dicom_reader.accept"), 1);
    kz::kit::run_until_idle();
    if (get_str("dicom_reader.dicom_name").empty() || !fs::exists(list, ec))
        return fail(KZlang_text("read_dicom wrote no list file", "read_dicom がリストファイルを書きませんでした"));

    // the DICOM interface, as the menus start it, followed until it ends
    OMset_str_val(at("menuStatus.dicom_name"), list.c_str());
    OMmain_loop(handle);
    const std::string base = work.path + "/vx_tmp";
    if (get_int("menuStatus.opt_n_on") != 1 || !fs::exists(base + ".ctm", ec)) {
        // the interface's own words: the lines of its log that say why
        std::string why;
        const std::string log = text_of(work.path + "/scanlink.log");
        for (size_t pos = 0; pos < log.size();) {
            size_t end = log.find('\n', pos);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(pos, end - pos);
            // what follows the line's stamp ("<date> <time> scanlink: ")
            if (const size_t said = line.find(" scanlink: "); said != std::string::npos) line.erase(0, said + 11);
            if (line.find("refus") != std::string::npos || line.find("error") != std::string::npos ||
                line.find("cannot") != std::string::npos)
                why += (why.empty() ? "" : "; ") + line;
            pos = end + 1;
        }
        return fail(KZlang_text("the DICOM interface refused the series", "DICOM インターフェースがシリーズを拒みました") +
                    (why.empty() ? std::string() : ": " + why));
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
    kz::kit::read_avsenv(kz::kit::avsenv_path());
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    if (argc != 3) {
        kz::pf::print_usage(kHelp, std::cerr);
        return kz::pf::kExitUsage;
    }
    const std::string project = kz::project_base(argv[2]);
    find_program_folder();
    char* start_argv[] = {argv[0], nullptr};
    void* handle = kz::studio::start(1, start_argv);
    if (!handle) return fail("studio did not start");
    // the interface runs in the work folder: no path it is given may depend on ours
    std::error_code ec;
    const int rc = make(handle, fs::absolute(argv[1], ec).string(), fs::absolute(project, ec).lexically_normal().string());
    PCdelete_argv();
    return rc;
}
