#include "studio_help.h"

namespace {

const char* const kOwnOptions[] = {"-print=", "-snapshot=", "--modules", nullptr};

const char* const kEnglish = R"(The interactive pre- and post-processor of the bone FE system, on its object manager. Without a
display it loads each V network file named (every argument that is not an option) in order, runs until
nothing is left to do and ends.

Options:
  -print=<path>     once the network is idle, print the value at that V path as "<path> = <value>"
  -snapshot=<view>:<file.png>[:WxH]
                    once the network is idle, write the picture of the view (a View at that V path; its size
                    set to W x H first) as a PNG file; 3-D layers need an X server: without DISPLAY studio
                    starts Xvfb itself. Without -snapshot, on a display, each view of the network opens a window
  --modules         list every registered module function with its folder, built or stand-in, and every
                    module function that cannot be registered with the reason (then end with 1), and end
  --help            print this text
  --version         print the version and the commit of the build

Files and environment:
  network files     the V files named on the command line
  XP_PATH           the installation folder (default: the program's folder): pref.ini, pref.set,
                    phantom.phan, the user's copies in temp/, vx_info/ and the phantom templates in icon/phn/
  XP_PROGRAM_PATH   the program folder of the outside programs (default: the program's folder)
  XP_LANG           "C" for English texts, any other value for Japanese

Exit codes:
  0  the networks ran until idle
  1  the object manager could not start, a network file is missing or does not load, a value to print
     does not exist, or a picture could not be written; with --modules, a module function cannot be
     registered
  2  an unknown option
)";

const char* const kJapanese = R"(骨の有限要素解析システムの対話型プリ・ポストプロセッサです（オブジェクトマネージャ上で動きます）。
画面がないときは、指定された V ネットワークファイル（オプションでない引数すべて）を順に読み込み、
処理が残らなくなるまで実行して終了します。

オプション:
  -print=<path>     ネットワークが落ち着いた後、その V パスの値を "<path> = <value>" の形で表示する
  -snapshot=<view>:<file.png>[:WxH]
                    ネットワークが落ち着いた後、そのビュー（その V パスの View、先に W x H の大きさにする）の画像を
                    PNG ファイルに書く。3D の層には X サーバが要り、DISPLAY がなければ studio が Xvfb を起動する。
                    -snapshot がなく画面があるときは、ネットワークのビューごとにウィンドウを開く
  --modules         登録したモジュール関数をフォルダと実装の有無とともに一覧表示して終了する。登録できない
                    モジュール関数はその理由とともに表示し、終了コードを 1 にする
  --help            この説明を表示する
  --version         バージョンとビルドのコミットを表示する

ファイルと環境変数:
  ネットワークファイル  コマンドラインで指定した V ファイル
  XP_PATH           インストールフォルダ（既定: プログラムのフォルダ）: pref.ini、pref.set、phantom.phan、
                    temp/ のユーザー用コピー、vx_info/、icon/phn/ のファントムテンプレート
  XP_PROGRAM_PATH   外部プログラムのあるプログラムフォルダ（既定: プログラムのフォルダ）
  XP_LANG           "C" で英語、それ以外は日本語

終了コード:
  0  ネットワークが落ち着くまで実行した
  1  オブジェクトマネージャを起動できない、ネットワークファイルがないか読み込めない、
     表示する値が存在しない、または画像を書けなかった。--modules では、登録できないモジュール関数がある
  2  不明なオプション
)";

}  // namespace

const kz::pf::ProgramHelp kStudioHelp = {
    "studio",
    {"studio [-print=<path> ...] [-snapshot=<view>:<file.png>[:WxH] ...] [network.v ...]",
     "studio [-print=<path> ...] [-snapshot=<view>:<file.png>[:WxH] ...] [network.v ...]"},
    {kEnglish, kJapanese},
    kOwnOptions};
