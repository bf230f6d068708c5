/*
 * Holds studio's command-line help as constant data, with no function of its own: a list of option
 * spellings, the long help text in English and in Japanese, and one record that ties them to the
 * program name and the usage lines. The record is what other code reaches; nothing_to_run, for
 * instance, passes it to kz::pf::print_usage when no file and no --modules is given. The texts
 * promise behaviour that run, open_project and print_values carry out, so a change to an option, a
 * view name or an exit code there has to be repeated here in both languages.
 */
#include "studio_help.h"

namespace {

// An entry ending in "=" is a prefix with its value in the same argument: print_paths turns
// "-print=a.b" into the path "a.b". "--modules" has no value and is compared whole. The array
// carries no count, so nullptr must stay last. --help and --version are described in the texts but
// not listed here.
const char* const kOwnOptions[] = {"-print=", "-snapshot=", "--modules", nullptr};

// A raw string: line breaks, indentation and quotes are printed as typed, and the first closing
// parenthesis directly followed by a double quote ends it, so the text must not contain that pair.
// Of the exit codes, run itself returns 0 or 1 for networks and projects; 2 belongs to the checks
// made outside it, such as nothing_to_run.
const char* const kEnglish = R"(The interactive pre- and post-processor of the bone FE system, on its object manager. It loads each
V network file named (every argument that is not an option) in order and runs it until nothing is left
to do; without a display it then ends. A project's system file (PROJECT.sys) opens that project through
the project controller of the example network examples/first_network.v (built into the program, with a
work folder of its own) and shows its model in the view model_view and, when the project has results,
the stress of its last stored step in fringe_view, captioned with that step's loads, calculation step and
time: windows on a display, pictures with -snapshot=model_view:<file.png>. A DICOM image is no network
file: a CT series comes into a project through the DICOM reader read_dicom.

Options:
  -print=<path>     once the network is idle, print the value at that V path as "<path> = <value>"
  -snapshot=<view>:<file.png>[:WxH]
                    once the network is idle, write the picture of the view (a View at that V path; its size
                    set to W x H first) as a PNG file, or JPEG for a name ending in .jpg or .jpeg (another
                    extension is refused); the file name may hold ':' (a last part after a name ending in
                    .png must be a size). 3-D layers need an X server: without DISPLAY studio
                    starts Xvfb itself. Without -snapshot, on a display, each view of the network opens a window
  --modules         list every registered module function with its folder, built or stand-in, and every
                    module function that cannot be registered with the reason (then end with 1), and end
  --help            print this text
  --version         print the version and the commit of the build

Files and environment:
  network files     the V files named on the command line
  PROJECT.sys       a project's system file, opened as above
  avsenv            the installation's kit environment file (in the first folder of XP_PATH, else two
                    folders above the program's, else, in a build tree, beside the program): each NAME=VALUE
                    line sets that variable unless the environment has it already (XP_LANG=C there gives
                    English texts; the build writes one with XP_LANG=C beside its programs)
  XP_PATH           the installation folder (default: the installation's root two folders above the
                    program's when it holds avsenv, else the program's folder): pref.ini, pref.set,
                    phantom.phan, the user's copies in temp/, vx_info/ and the phantom templates in icon/phn/
  XP_PROGRAM_PATH   the program folder of the outside programs (default: the program's folder; in a build
                    tree its tools/)
  XP_LANG           "C" for English texts, any other value for Japanese

Exit codes:
  0  the networks ran until idle
  1  the object manager could not start, a network or project file is missing or does not load (a file
     that is neither V text nor a .sys is named for what it is), a project does not open or a file of it
     is missing, damaged or cut short (named in one line), a project's results do not fit its model
     (its model is shown, its results are not), a value to print does not exist, or a picture could not
     be written; with --modules, a module function cannot be registered
  2  nothing to run (no network or project file), an unknown option or a malformed -snapshot option
)";

// Keeps the sections, option spellings and exit codes of kEnglish in the same order, so the two
// can be compared entry by entry. Full-width parentheses do not end the raw string; only the ASCII
// pair does.
const char* const kJapanese = R"(骨の有限要素解析システムの対話型プリ・ポストプロセッサです（オブジェクトマネージャ上で動きます）。
指定された V ネットワークファイル（オプションでない引数すべて）を順に読み込み、処理が残らなくなるまで
実行します。画面がないときはそこで終了します。プロジェクトのシステムファイル（PROJECT.sys）を指定すると、
例のネットワーク examples/first_network.v（プログラムに組み込み、専用の作業フォルダを使う）のプロジェクト
コントローラでそのプロジェクトを開き、モデルをビュー model_view に、結果があるときは最後に保存されたステップの
応力を fringe_view に（そのステップの荷重・計算ステップ・時刻の見出し付きで）表示します: 画面があればウィンドウ、
-snapshot=model_view:<file.png> なら画像です。DICOM 画像はネットワークファイルではありません: CT シリーズは
DICOM リーダー read_dicom でプロジェクトに読み込みます。

オプション:
  -print=<path>     ネットワークが落ち着いた後、その V パスの値を "<path> = <value>" の形で表示する
  -snapshot=<view>:<file.png>[:WxH]
                    ネットワークが落ち着いた後、そのビュー（その V パスの View、先に W x H の大きさにする）の画像を
                    PNG ファイルに書く（名前が .jpg か .jpeg で終わるときは JPEG、ほかの拡張子は受け付けない）。
                    ファイル名に ':' を含めてよい（.png で終わる名前の後の部分は大きさで
                    なければならない）。3D の層には X サーバが要り、DISPLAY がなければ studio が Xvfb を起動する。
                    -snapshot がなく画面があるときは、ネットワークのビューごとにウィンドウを開く
  --modules         登録したモジュール関数をフォルダと実装の有無とともに一覧表示して終了する。登録できない
                    モジュール関数はその理由とともに表示し、終了コードを 1 にする
  --help            この説明を表示する
  --version         バージョンとビルドのコミットを表示する

ファイルと環境変数:
  ネットワークファイル  コマンドラインで指定した V ファイル
  PROJECT.sys       プロジェクトのシステムファイル（上記のとおり開く）
  avsenv            インストールのキット環境ファイル（XP_PATH の最初のフォルダ、なければプログラムの
                    2 つ上のフォルダ、それもなくビルドツリーならプログラムと同じフォルダ）: NAME=VALUE の
                    各行は、環境にまだないときにその変数を設定する（XP_LANG=C で英語。ビルドはプログラムの
                    横に XP_LANG=C の avsenv を書く）
  XP_PATH           インストールフォルダ（既定: プログラムの 2 つ上のフォルダに avsenv があればその
                    インストールのルート、なければプログラムのフォルダ）: pref.ini、pref.set、phantom.phan、
                    temp/ のユーザー用コピー、vx_info/、icon/phn/ のファントムテンプレート
  XP_PROGRAM_PATH   外部プログラムのあるプログラムフォルダ（既定: プログラムのフォルダ。ビルドツリーでは
                    その tools/）
  XP_LANG           "C" で英語、それ以外は日本語

終了コード:
  0  ネットワークが落ち着くまで実行した
  1  オブジェクトマネージャを起動できない、ネットワークファイルかプロジェクトファイルがないか読み込めない
     （V テキストでも .sys でもないファイルはその種類を示す）、プロジェクトが開けないかそのファイルが
     ない・壊れている・途中で切れている（1 行でファイルを示す）、プロジェクトの結果がモデルに合わない
     （モデルは表示し、結果は表示しない）、表示する値が存在しない、または画像を書けなかった。--modules では、登録できないモジュール関数がある
  2  実行するものがない（ネットワークファイルもプロジェクトファイルもない）、不明なオプション、
     または -snapshot オプションの形が正しくない
)";

}  // namespace

// Filled by position, with English before Japanese in both pairs, the order KZlang_text takes too.
// Both members of a pair have the same type, so swapping them would still compile and show the
// wrong language. The usage lines are equal because they hold only syntax and no words to
// translate. A namespace-scope const is local to its source unless declared extern first, so the
// include of studio_help.h is needed for studio_main.cpp to link to this object.
const kz::pf::ProgramHelp kStudioHelp = {
    "studio",
    {"studio [-print=<path> ...] [-snapshot=<view>:<file.png>[:WxH] ...] {network.v | PROJECT.sys} ...",
     "studio [-print=<path> ...] [-snapshot=<view>:<file.png>[:WxH] ...] {network.v | PROJECT.sys} ..."},
    {kEnglish, kJapanese},
    kOwnOptions};
