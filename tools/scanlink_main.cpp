// scanlink.exe: the DICOM interface that external_if starts (tools/scanlink.h tells its command line and files).
#include <iostream>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "scanlink.h"

namespace {

const kz::pf::ProgramHelp kHelp = {
    "scanlink.exe",
    {"scanlink.exe LIST BASE INFO FILTER OUTLIST", "scanlink.exe LIST BASE INFO FILTER OUTLIST"},
    {"The DICOM interface: turns the DICOM list file LIST (\"# VXdicom-list_V60\", \"FILE-NUM n\", then n paths) into\n"
     "the working project's CT volume BASE.ctm, patient file BASE.pai and system file BASE.sys, replaced as one set.\n"
     "INFO is the information folder, FILTER \"F<number>\" the filter flags, OUTLIST the list's path in the work\n"
     "folder. The current folder is the work folder; scanlink.log is written there.\n"
     "Progress goes to standard output as \"##$$ExIf\" lines, ending with \"##$$ExIf end 0\" or \"##$$ExIf end -1\".\n"
     "Environment: KZ_THREADS (decoding threads), KZ_MEMORY_LIMIT_MB (the most memory a volume may take).\n"
     "Exit code: 0 when the three files are in place, 1 after a refusal (its reason on standard error), 2 for a\n"
     "command line without its five arguments (the usage on standard error; nothing written).\n",
     "DICOM インターフェース: DICOM リストファイル LIST (\"# VXdicom-list_V60\"、\"FILE-NUM n\"、続いて n 個のパス) を\n"
     "作業プロジェクトの CT ボリューム BASE.ctm、患者ファイル BASE.pai、システムファイル BASE.sys に変換し、\n"
     "3 つをひと組として置き換えます。INFO は情報フォルダ、FILTER は \"F<数>\" のフィルタフラグ、OUTLIST は\n"
     "作業フォルダのリストのパスです。現在のフォルダが作業フォルダで、scanlink.log をそこに書きます。\n"
     "進行状況は標準出力に \"##$$ExIf\" 行で示され、\"##$$ExIf end 0\" または \"##$$ExIf end -1\" で終わります。\n"
     "環境変数: KZ_THREADS (デコードのスレッド数)、KZ_MEMORY_LIMIT_MB (ボリュームが使える最大メモリ)。\n"
     "終了コード: 3 つのファイルが置かれれば 0、拒否したときは 1 (理由は標準エラー出力)、5 つの引数がない\n"
     "コマンドラインは 2 (使い方を標準エラー出力に示し、何も書きません)。\n"}};

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    // started by hand without its arguments: the usage, and no log in the current folder
    if (argc != 6) {
        kz::pf::print_usage(kHelp, std::cerr);
        return kz::pf::kExitUsage;
    }
    return kz::scanlink::run(argc, argv, std::cout);
}
