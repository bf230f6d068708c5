// The analysis solver over CalculiX, installed as fea_core.exe (FEA_DECK_VERSION 1) and fea_core2.exe (2):
// started with no arguments in the work folder, it runs the deck EXEC.INP there.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "fea_core.h"
#include "process/process.h"

namespace {
// A stop of the run (the watcher signals this program's group, which ccx is not part of) stops ccx too.
void on_stop(int) { kz::tools::g_fea_stop.store(1); }

#if FEA_DECK_VERSION == 2
#define FEA_NAME "fea_core2.exe"
#else
#define FEA_NAME "fea_core.exe"
#endif

const kz::pf::ProgramHelp kHelp = {
    FEA_NAME,
    {FEA_NAME " (no arguments; started in the work folder)", FEA_NAME " (引数なし。作業フォルダで起動します)"},
    {"The analysis solver: runs the deck EXEC.INP of the current folder with CalculiX (ccx) and writes the\n"
     "results EXEC.Bdsp and EXEC.Bstr (each whole or not at all) and the log EXEC.LOG there. Progress goes to\n"
     "standard output as \"##$$ExSv\" lines, ending with \"##$$ExSv end <code> <steps>\".\n"
     "Environment: KZ_THREADS, the threads of CalculiX's own work (without it the processors the program may use,\n"
     "less those that other work keeps busy at the start, by their own counters over a short interval; the load\n"
     "on processors it may not use does not count; at least two where it may use two); OMP_NUM_THREADS, the same\n"
     "for CalculiX alone (before KZ_THREADS); CCX_NPROC_EQUATION_SOLVER, its equation solver's threads (without it\n"
     "two where four processors or two free ones are there, else one).\n"
     "Exit code: 0 when the results were written; 5 when they were not and the disk of the work folder is full\n"
     "(or its disk quota used up); 2 when it is given arguments, or where the current folder holds no EXEC.INP: it\n"
     "prints its usage and writes nothing; 1 otherwise (the end line tells why).\n",
     "解析ソルバー: 現在のフォルダの入力デッキ EXEC.INP を CalculiX (ccx) で解き、結果 EXEC.Bdsp と\n"
     "EXEC.Bstr (それぞれ完全な形で、またはまったく書かない) とログ EXEC.LOG をそこに書きます。進行状況は\n"
     "標準出力に \"##$$ExSv\" 行で示され、\"##$$ExSv end <コード> <ステップ数>\" で終わります。\n"
     "環境変数: KZ_THREADS (CalculiX 自身の処理のスレッド数。ないときはこのプログラムが使えるプロセッサのうち、\n"
     "起動時に他の処理がふさいでいないもの (各プロセッサ自身のカウンタで短い間に測る。使えないプロセッサの\n"
     "負荷は数えない)、2 つ以上使えるなら少なくとも 2)、OMP_NUM_THREADS (CalculiX だけに対する同じ設定で、\n"
     "KZ_THREADS より優先)、CCX_NPROC_EQUATION_SOLVER (連立方程式ソルバーのスレッド数。ないときはプロセッサが\n"
     "4 つ以上か空きが 2 つ以上あれば 2、それ以外は 1)。\n"
     "終了コード: 結果を書けば 0、書けず作業フォルダのディスクがいっぱい (またはディスク クォータを使い切った)\n"
     "なら 5、引数を与えられたとき、または現在のフォルダに EXEC.INP がないときは使い方を表示して何も書かずに 2、\n"
     "それ以外は 1 (理由は終了行が示します)。\n"}};
}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    // the program takes no arguments, and runs only where there is a deck: anything else is someone trying it
    // out, who gets the usage and no log in the folder they stand in
    struct stat deck{};
    const bool no_deck = ::stat("EXEC.INP", &deck) != 0 && errno == ENOENT;
    if (argc > 1 || no_deck) {
        std::cerr << FEA_NAME ": "
                  << kz::pf::in_language(argc > 1 ? kz::pf::LangText{"it takes no arguments", "引数は取りません"}
                                                  : kz::pf::LangText{"no deck EXEC.INP in the current folder",
                                                                     "現在のフォルダに入力デッキ EXEC.INP がありません"})
                  << "\n";
        kz::pf::print_usage(kHelp, std::cerr);
        // whoever watches the run reads its end from the end line
        if (argc == 1) std::printf("##$$ExSv end -2 0 no deck EXEC.INP in the work folder\n");
        return kz::pf::kExitUsage;
    }
    kz::pf::on_stop_signals(on_stop);
    kz::tools::FeaOptions opt;
    opt.version = FEA_DECK_VERSION;
    // a failure on a full disk has a code of its own (kDiskFullExit), so that the caller need not read the
    // reason's words
    return kz::tools::fea_main(opt, stdout);
}
