#include "updater_help.h"

namespace {

const char* const kEnglish = R"(Applies an update package to an installation. The package is the folder the program is started from:
it holds updater itself, the update list vx_upd.ini and every file to install. The user chooses the
installation. updater has no command-line mode: without a display it reads the list, shows nothing and
ends with 3.

Options:
  --help      print this text
  --version   print the version and the commit of the build

Files:
  PACKAGE/vx_upd.ini   the update list, beside the program (a missing list is reported)
  the installation     its main program bin/pc11_64/studio (or bin/pc11/studio; studio.exe is taken too;
                       edition 4: DFORMD.DLL or libmmd.dll) and its version file "version" (edition 4:
                       version.txt), both as `cmake --install` lays them out
Environment:
  XDG_RUNTIME_DIR      folder of the lock "VX_BATCH" (else /tmp): one updater or jobrunner at a time
  XP_LANG              not read: these texts are in English, the language the form starts in (its
                       buttons switch the form to Japanese)

Exit codes:
  0  the program started and its window was closed
  1  another updater or jobrunner runs
  2  an unknown option
  3  no display: the list was read, but nobody can use the window
)";

const char* const kJapanese = R"(更新パッケージをインストールに適用します。パッケージはプログラムを起動したフォルダで、
updater 自身、更新リスト vx_upd.ini、インストールするすべてのファイルを含みます。インストールは
利用者が選びます。updater にはコマンドラインモードがありません: 画面がないときはリストを読み、
何も表示せずに 3 で終了します。

オプション:
  --help      この説明を表示する
  --version   バージョンとビルドのコミットを表示する

ファイル:
  PACKAGE/vx_upd.ini   プログラムと同じフォルダの更新リスト（ないときはその旨を表示）
  インストール         メインプログラム bin/pc11_64/studio（または bin/pc11/studio。studio.exe も可。
                       エディション4: DFORMD.DLL または libmmd.dll）とバージョンファイル "version"
                       （エディション4: version.txt）。どちらも `cmake --install` が置く
環境変数:
  XDG_RUNTIME_DIR      ロック "VX_BATCH" のフォルダ（なければ /tmp）: updater と jobrunner は同時に1つだけ
  XP_LANG              読まない: この説明はフォームの初めの言語（英語）で表示する

終了コード:
  0  起動し、ウィンドウが閉じられた
  1  別の updater か jobrunner が実行中
  2  不明なオプション
  3  画面がない: リストは読んだが、ウィンドウを使えない
)";

}  // namespace

const kz::pf::ProgramHelp kUpdaterHelp = {"updater", {"updater", "updater"}, {kEnglish, kJapanese}};
