#include "jobrunner_help.h"

namespace {

const char* const kEnglish = R"(Runs saved projects one after another through the outside meshers and the solver. Without a display
it runs in batch mode: each project named (its .sys file) is checked and queued, the queue is run, and the
result log is printed at the end.

Options:
  --help      print this text
  --version   print the version and the commit of the build

Files (the program lies in the program folder, two folder levels below the installation root ROOT):
  ROOT/avsenv           its "XP_LANG=" line chooses the language: C or japanese
  ROOT/temp/pref.ini    BATCHTEMP_DIR (the work folder), MESH_DIR (the ICEM CFD folder), ICEM_VERS
  ROOT/temp_batch/      the default work folder
  ROOT/vx_info/         the information folder handed to the interior mesher
  program folder        the outside programs cellforge.exe, deckgen.exe, fea_core.exe and fea_core2.exe
Environment:
  XDG_RUNTIME_DIR       folder of the lock "VX_BATCH" (else /tmp): one jobrunner or updater at a time
  XP_LANG               set by the program from ROOT/avsenv (what the environment holds does not count):
                        the language of these texts and of the window, English outside an installation;
                        the programs it starts get it as well

Exit codes:
  0  every project named ran to a good end (or, with a display, the window was closed)
  1  no installation around the program (avsenv missing, or no language in it), or another jobrunner or
     updater runs
  2  a project could not be queued, a run failed or the batch stopped before its end; an unknown option
  3  no display and no project named: nothing to run, and nobody can use the window
Stopped by Ctrl-C (SIGINT), SIGTERM or SIGHUP, it stops the running outside program and what that started,
says so and ends by the signal (130 for Ctrl-C in a shell).
)";

const char* const kJapanese = R"(保存済みのプロジェクトを、外部のメッシャーとソルバーで1件ずつ処理します。画面がないときは
バッチモードで動きます: 指定された各プロジェクト（.sys ファイル）を確認してリストに追加し、
リストを実行して、最後に実行結果ログを表示します。

オプション:
  --help      この説明を表示する
  --version   バージョンとビルドのコミットを表示する

ファイル（プログラムはインストールのルート ROOT から2階層下のプログラムフォルダにあります）:
  ROOT/avsenv           "XP_LANG=" 行で言語を選ぶ: C または japanese
  ROOT/temp/pref.ini    BATCHTEMP_DIR（作業フォルダ）、MESH_DIR（ICEM CFD のフォルダ）、ICEM_VERS
  ROOT/temp_batch/      既定の作業フォルダ
  ROOT/vx_info/         内部メッシャーに渡す情報フォルダ
  プログラムフォルダ    外部プログラム cellforge.exe、deckgen.exe、fea_core.exe、fea_core2.exe
環境変数:
  XDG_RUNTIME_DIR       ロック "VX_BATCH" のフォルダ（なければ /tmp）: jobrunner と updater は同時に1つだけ
  XP_LANG               プログラムが ROOT/avsenv から設定する（環境変数の値は使わない）: この説明と
                        ウィンドウの言語。インストールの外では英語。起動する外部プログラムにも渡す

終了コード:
  0  指定したすべてのプロジェクトが正常に終了した (画面があるときはウィンドウが閉じられた)
  1  プログラムの周りにインストールがない（avsenv がない、または言語の指定がない）、
     または別の jobrunner か updater が実行中
  2  追加できないプロジェクトがあった、処理が異常終了した、またはバッチが途中で止まった; 不明なオプション
  3  画面がなく、プロジェクトの指定もない: 実行するものがなく、ウィンドウも使えない
Ctrl-C（SIGINT）、SIGTERM、SIGHUP で止められると、実行中の外部プログラムとそれが起動したものを止め、
その旨を表示してそのシグナルで終了します（シェルでは Ctrl-C で 130）。
)";

}  // namespace

const kz::pf::ProgramHelp kJobrunnerHelp = {
    "jobrunner", {"jobrunner [project.sys ...]", "jobrunner [project.sys ...]"}, {kEnglish, kJapanese}};
