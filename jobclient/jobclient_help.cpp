#include "jobclient_help.h"

namespace {

const char* const kEnglish = R"(Hands saved projects to a remote batch server over TCP, shows the server's schedule and its stock of
analysed projects, fetches the results back into the projects handed over and aborts analyses. Without a
display it runs its start-up and ends with 3.

Options:
  --help      print this text
  --version   print the version and the commit of the build

Files (the program lies two folder levels below the installation root ROOT):
  ROOT/avsenv               its "XP_LANG=" line chooses the language: C or japanese
  ROOT/temp/jobclient.ini   the server's host and port
  ROOT/temp/pref.ini        BATCHTEMP_DIR, consulted only when jobclient.ini exists
  ROOT/temp_batch/          the work folder: the analysis input written for each project handed over
  ROOT/temp/jobclient.sent  the projects this installation handed over
Environment:
  XDG_RUNTIME_DIR           folder of the lock "VX_RBATCH" (else /tmp): one jobclient at a time
  XP_LANG                   set by the program from ROOT/avsenv (what the environment holds does not
                            count): the language of these texts and of the window

Exit codes:
  0  the program started and its window was closed
  1  another jobclient runs
  2  no installation around the program (avsenv missing, or no language in it); an unknown option
  3  no display: the start-up ran, but nobody can use the window
)";

const char* const kJapanese = R"(保存済みのプロジェクトを TCP でリモートのバッチサーバーに渡し、サーバーの解析スケジュールと
解析済みプロジェクトの一覧を表示し、渡したプロジェクトに結果を取り戻し、解析を中止します。
画面がないときは起動処理だけを行って 3 で終了します。

オプション:
  --help      この説明を表示する
  --version   バージョンとビルドのコミットを表示する

ファイル（プログラムはインストールのルート ROOT から2階層下にあります）:
  ROOT/avsenv               "XP_LANG=" 行で言語を選ぶ: C または japanese
  ROOT/temp/jobclient.ini   サーバーのホスト名とポート番号
  ROOT/temp/pref.ini        BATCHTEMP_DIR（jobclient.ini があるときだけ参照）
  ROOT/temp_batch/          作業フォルダ: 渡す各プロジェクトの解析入力をここに書く
  ROOT/temp/jobclient.sent  このインストールが渡したプロジェクトの一覧
環境変数:
  XDG_RUNTIME_DIR           ロック "VX_RBATCH" のフォルダ（なければ /tmp）: jobclient は同時に1つだけ
  XP_LANG                   プログラムが ROOT/avsenv から設定する（環境変数の値は使わない）: この説明と
                            ウィンドウの言語

終了コード:
  0  起動し、ウィンドウが閉じられた
  1  別の jobclient が実行中
  2  プログラムの周りにインストールがない（avsenv がない、または言語の指定がない）; 不明なオプション
  3  画面がない: 起動処理は行ったが、ウィンドウを使えない
)";

}  // namespace

const kz::pf::ProgramHelp kJobclientHelp = {"jobclient", {"jobclient", "jobclient"}, {kEnglish, kJapanese}};
