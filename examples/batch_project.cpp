// A saved project made ready for the batch runner: its files copied into a folder without the results, the
// installation's default phantom file and an empty patient file where the project has none (as a project
// opened in studio gets them), the settings' batch flag set and the system file's flags refreshed from the
// files present. Prints the copy's system file.
//     batch_project <project base, e.g. build/sample/femur_bar> <installation root> <folder>   (--help tells more)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "cmdline/cmdline.h"
#include "forms/KZforms.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_set.h"

namespace fs = std::filesystem;

namespace {

const char* const kEnglish = R"(Makes a saved project ready for the batch runner: copies its files into FOLDER without its results
(.Bdsp, .Bstr, .log, .rst), adds the installation's default phantom file and an empty patient file where the
project has none, sets the batch flag of its settings and refreshes its system file from the files present.
PROJECT is the project's path without ".sys" (build/sample/femur_bar), ROOT the installation root. Prints
the copy's system file; jobrunner FOLDER/NAME.sys then runs it.

Options:
  --help      print this text
  --version   print the version and the commit of the build

Environment:
  XP_LANG     the language of these texts: "C" English, any other value Japanese (its other lines are English)

Exit codes:
  0  the copy is ready for the batch runner
  1  a file of the project could not be copied, read or written, or ROOT has no phantom.phan
  2  not three arguments, or an unknown option
)";

const char* const kJapanese = R"(保存済みのプロジェクトをバッチ処理用に準備します: 結果（.Bdsp、.Bstr、.log、.rst）を除いたファイルを
FOLDER にコピーし、ファントムファイルと患者ファイルがなければインストールの既定のファントムファイルと
空の患者ファイルを加え、設定のバッチフラグを立て、あるファイルからシステムファイルを更新します。
PROJECT は ".sys" を除いたプロジェクトのパス（build/sample/femur_bar）、ROOT はインストールのルートです。
コピーのシステムファイルを表示します。jobrunner FOLDER/NAME.sys で実行できます。

オプション:
  --help      この説明を表示する
  --version   バージョンとビルドのコミットを表示する

環境変数:
  XP_LANG     この説明の言語: "C" で英語、それ以外は日本語（ほかの出力は英語）

終了コード:
  0  バッチ処理用のコピーができた
  1  プロジェクトのファイルをコピー・読み込み・書き込みできない、または ROOT に phantom.phan がない
  2  引数が3つでない、または不明なオプション
)";

const kz::pf::ProgramHelp kHelp = {"batch_project",
                                   {"batch_project PROJECT ROOT FOLDER", "batch_project PROJECT ROOT FOLDER"},
                                   {kEnglish, kJapanese}};

int fail(const std::string& what) {
    std::fprintf(stderr, "batch_project: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    if (argc != 4) {
        kz::pf::print_usage(kHelp, std::cerr);
        return kz::pf::kExitUsage;
    }
    const fs::path source(argv[1]);
    const std::string name = source.filename().string();
    const std::string base = (fs::path(argv[3]) / name).string();
    std::error_code ec;
    fs::create_directories(argv[3], ec);
    if (ec) return fail(std::string("cannot make ") + argv[3]);
    for (int k = 0; k < KZ_SYS_NKIND; ++k) {
        const std::string ext = KZforms_kind_ext[k];
        if (k == fs_soln_idx || k == fs_solc_idx || k == fs_log_idx || k == fs_rst_idx) {
            fs::remove(base + ext, ec);
            continue;
        }
        const fs::path from = source.string() + ext;
        if (fs::exists(from) && !fs::copy_file(from, base + ext, fs::copy_options::overwrite_existing, ec))
            return fail("cannot copy " + from.string());
    }
    if (!fs::exists(base + ".phan") &&
        !fs::copy_file(fs::path(argv[2]) / "phantom.phan", base + ".phan", fs::copy_options::overwrite_existing, ec))
        return fail(std::string("no default phantom file in ") + argv[2]);
    if (!fs::exists(base + ".pai")) {
        PRJform_pai pai{};
        if (KZforms_write_pai((base + ".pai").c_str(), &pai) != 1) return fail("cannot write " + base + ".pai");
    }
    PRJform_set set;
    if (KZforms_read_set((base + ".set").c_str(), &set) != 1) return fail("cannot read " + base + ".set");
    set.batch_flag = 1;
    if (KZforms_write_set((base + ".set").c_str(), &set) != 1) return fail("cannot write " + base + ".set");
    PRJform_sys sys{};
    if (KZforms_refresh_system(base.c_str(), &sys) != 1) return fail("cannot refresh " + base + SYSTEM_NM);
    std::printf("batch project %s%s: marked for the batch runner, without results\n", base.c_str(), SYSTEM_NM);
    return 0;
}
