// A saved project made ready for the batch runner: its files copied into a folder without the results (nor the
// files an earlier copy there had that the project has not), the
// installation's default phantom file and an empty patient file where the project has none (as a project
// opened in studio gets them), the settings' batch flag set and the system file's flags refreshed from the
// files present. Prints the copy's system file.
//     batch_project <project base, e.g. build/sample/femur_bar> <installation root> <folder>   (--help tells more)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ProjectFit.h"
#include "avsenv.h"
#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "driver_help.h"
#include "forms/KZforms.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_set.h"
#include "misc/KZmisc.h"

namespace fs = std::filesystem;

namespace {

const char* const kEnglish = R"(Makes a saved project ready for the batch runner: copies its files into FOLDER without its results
(.Bdsp, .Bstr, .log, .rst), adds the installation's default phantom file and an empty patient file where the
project has none, sets the batch flag of its settings and refreshes its system file from the files present.
PROJECT is the project's path, with or without ".sys" (build/sample/femur_bar), ROOT the installation root,
FOLDER another folder than the project's own. Prints the copy's system file; jobrunner FOLDER/NAME.sys then
runs it. The copy must fit a run of the batch runner: a mesh run (a surface mesh, no analysis model) or an
analysis run (an analysis model with its properties, loads and steps); a project that fits neither is refused,
saying what it lacks and which step makes it. A project that is not there, a refused one, or a copy that fails,
leaves nothing of it in FOLDER.

Options:
  --help      print this text
  --version   print the version and the commit of the build

Environment:
  XP_LANG     the language of its texts: "C" English, any other value Japanese; when it is unset, the
              XP_LANG= line of the installation's kit environment file ROOT/avsenv (two folders above
              this program), as studio takes it

Exit codes:
  0  the copy is ready for the batch runner
  1  no such project, a file of the project could not be copied, read or written, ROOT has no
     phantom.phan, FOLDER is the project's own folder, or the copy would fit no run of the batch runner
  2  not three arguments, or an unknown option
)";

const char* const kJapanese = R"(保存済みのプロジェクトをバッチ処理用に準備します: 結果（.Bdsp、.Bstr、.log、.rst）を除いたファイルを
FOLDER にコピーし、ファントムファイルと患者ファイルがなければインストールの既定のファントムファイルと
空の患者ファイルを加え、設定のバッチフラグを立て、あるファイルからシステムファイルを更新します。
PROJECT はプロジェクトのパス（".sys" はあってもなくてもよい。build/sample/femur_bar）、ROOT はインストールの
ルート、FOLDER はプロジェクト自身のフォルダ以外のフォルダです。コピーのシステムファイルを表示します。
jobrunner FOLDER/NAME.sys で実行できます。コピーはバッチ処理のメッシュ生成（表面メッシュがあり解析モデルがない）か
解析（解析モデルと材料特性・荷重・ステップがある）に合わなければならず、どちらにも合わないプロジェクトは、
足りないものとそれを作る手順を示して断ります。プロジェクトがないとき、断ったとき、コピーに失敗したときは
FOLDER に何も残しません。

オプション:
  --help      この説明を表示する
  --version   バージョンとビルドのコミットを表示する

環境変数:
  XP_LANG     出力の言語: "C" で英語、それ以外は日本語。設定されていなければ、インストールのキット環境
              ファイル ROOT/avsenv（このプログラムの2階層上）の XP_LANG= 行（studio と同じ）

終了コード:
  0  バッチ処理用のコピーができた
  1  プロジェクトがない、プロジェクトのファイルをコピー・読み込み・書き込みできない、ROOT に
     phantom.phan がない、FOLDER がプロジェクト自身のフォルダ、またはコピーがバッチ処理のどの実行にも合わない
  2  引数が3つでない、または不明なオプション
)";

const kz::pf::ProgramHelp kHelp = {"batch_project",
                                   {"batch_project PROJECT ROOT FOLDER", "batch_project PROJECT ROOT FOLDER"},
                                   {kEnglish, kJapanese}};

int fail(const std::string& what) {
    std::fprintf(stderr, "batch_project: %s\n", what.c_str());
    return 1;
}

// Why the copy fits neither run of the batch runner (its flags as the copy has them), with the step of the road
// that makes what it lacks; "" when it fits one.
std::string batch_refusal(const PRJform_sys& sys, const std::string& given) {
    if (!batch_kind_of(sys).empty()) return "";
    const bool en = KZlang_check_lang() != 0;
    const std::string sys_name = given + SYSTEM_NM, road = en ? " (docs/main_job.md, \"Your own project\")"
                                                               : "（docs/main_job.md の「Your own project」）";
    if (sys.flags[fs_geom_idx] == 0 && sys.flags[fs_mesh_idx] == 0)
        return sys_name +
               (en ? " has no analysis model (.geom), nor a surface mesh (.mesh) the batch runner could mesh one from: "
                     "sample_project --surface "
                   : " には解析モデル（.geom）も、バッチ処理でメッシュにできる表面メッシュ（.mesh）もありません: "
                     "sample_project --surface ") +
               shell_word(given) +
               (en ? " WORK_FOLDER SIZE meshes the surface of its ROI into the project"
                   : " WORK_FOLDER SIZE で ROI の表面メッシュをプロジェクトに作れます") +
               road;
    if (sys.flags[fs_geom_idx] == 1 && sys.flags[fs_prop_idx] == 0)
        return sys_name +
               (en ? " has a tetrahedral mesh but no analysis model built on it: bone_analysis "
                   : " には四面体メッシュはありますが、それに作る解析モデルがありません: bone_analysis ") +
               shell_word(given) +
               (en ? " WORK_FOLDER NETWORK_FILE builds it (its materials and properties, supports and load and analysis "
                     "steps as the network names them) and analyses it"
                   : " WORK_FOLDER NETWORK_FILE で解析モデルを作り（材料と材料特性、支持と荷重、解析ステップはネット"
                     "ワークの値のとおり）、解析します") +
               road;
    Localize texts;
    if (en) batch_fit_texts(texts);
    bool copy_fits = false;
    return sys_name + (en ? " fits neither a mesh run nor an analysis run of the batch runner: "
                          : " はバッチ処理のメッシュ生成にも解析にも合いません: ") +
           batch_misfit_of(sys, texts, true, &copy_fits);
}

// The files this run wrote into the folder, removed again when it fails half-way.
struct Written {
    std::vector<std::string> paths;
    bool kept = false;
    ~Written() {
        std::error_code ec;
        if (!kept)
            for (const auto& p : paths) fs::remove(p, ec);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 3, 3}}, line); rc >= 0) return rc;
    // the project as the user names it: its base path, or its system file
    const std::string given = kz::project_base(line[0]);
    const fs::path source(given);
    const std::string name = source.filename().string();
    const fs::path folder(line[2]);
    const std::string base = (folder / name).string();
    std::error_code ec;
    // what the copy needs is checked before anything is written into the folder
    if (name.empty() || !fs::is_regular_file(given + SYSTEM_NM, ec))
        return fail(given + SYSTEM_NM + KZlang_text(": no such project (PROJECT is a saved project's path with or without "
                                                    "\".sys\", e.g. build/sample/femur_bar)",
                                                    ": そのようなプロジェクトはありません（PROJECT は保存済みプロジェクトの"
                                                    "パス、\".sys\" はあってもなくてもよい。例 build/sample/femur_bar）"));
    PRJform_set set;
    if (KZforms_read_set((given + ".set").c_str(), &set) != 1)
        return fail(KZlang_text("cannot read the project's settings file ", "プロジェクトの設定ファイルを読めません ") +
                    given + ".set");
    const fs::path phantom = fs::path(line[1]) / "phantom.phan";
    if (!fs::exists(given + ".phan") && !fs::is_regular_file(phantom, ec))
        return fail(KZlang_text("no default phantom file ", "既定のファントムファイルがありません ") + phantom.string() +
                    KZlang_text(" (ROOT is the installation root)", "（ROOT はインストールのルート）"));
    if (fs::exists(folder, ec) && fs::equivalent(folder, source.parent_path().empty() ? "." : source.parent_path(), ec))
        return fail(KZlang_text("FOLDER is the project's own folder: the copy would drop the project's results; "
                                "name another folder for the copy",
                                "FOLDER がプロジェクト自身のフォルダです: コピーでプロジェクトの結果が消えます。"
                                "コピー先には別のフォルダを指定してください"));
    fs::create_directories(folder, ec);
    if (ec) {
        std::error_code there;
        const bool file = fs::exists(folder, there) && !fs::is_directory(folder, there);
        return fail(KZlang_text("cannot make the folder ", "フォルダを作れません ") + folder.string() + ": " +
                    (file ? std::string(KZlang_text("a file of that name is there (name a folder for the copy)",
                                                    "同じ名前のファイルがあります (コピー先にはフォルダを指定してください)"))
                          : ec.message()));
    }
    Written written;
    for (int k = 0; k < KZ_SYS_NKIND; ++k) {
        const std::string ext = KZforms_kind_ext[k];
        if (k == fs_soln_idx || k == fs_solc_idx || k == fs_log_idx || k == fs_rst_idx) {
            fs::remove(base + ext, ec);
            continue;
        }
        const fs::path from = given + ext;
        if (!fs::exists(from)) {
            // a file an earlier copy left that the project no longer has is no part of this copy
            fs::remove(base + ext, ec);
            continue;
        }
        written.paths.push_back(base + ext);
        if (!fs::copy_file(from, base + ext, fs::copy_options::overwrite_existing, ec))
            return fail(KZlang_text("cannot copy ", "コピーできません ") + from.string() + ": " + ec.message());
    }
    if (!fs::exists(base + ".phan")) {
        written.paths.push_back(base + ".phan");
        if (!fs::copy_file(phantom, base + ".phan", fs::copy_options::overwrite_existing, ec))
            return fail(KZlang_text("cannot copy ", "コピーできません ") + phantom.string() + ": " + ec.message());
    }
    if (!fs::exists(base + ".pai")) {
        written.paths.push_back(base + ".pai");
        PRJform_pai pai{};
        if (KZforms_write_pai((base + ".pai").c_str(), &pai) != 1)
            return fail(KZlang_text("cannot write ", "書き込めません ") + base + ".pai");
    }
    set.batch_flag = 1;
    if (KZforms_write_set((base + ".set").c_str(), &set) != 1)
        return fail(KZlang_text("cannot write ", "書き込めません ") + base + ".set");
    PRJform_sys sys{};
    if (KZforms_refresh_system(base.c_str(), &sys) != 1)
        return fail(KZlang_text("cannot refresh ", "更新できません ") + base + SYSTEM_NM);
    if (const std::string why = batch_refusal(sys, given); !why.empty()) return fail(why);
    written.kept = true;
    std::printf(KZlang_text("batch project %s%s: marked for the batch runner, without results\n",
                            "バッチ用プロジェクト %s%s: バッチ処理の指定をし、結果は除きました\n"),
                base.c_str(), SYSTEM_NM);
    return 0;
}
