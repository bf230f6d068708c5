// The tetrahedral mesher of the mesher job (installed as FloatTetwild_bin.exe): TetGen over the job's parts.
#include <cstdio>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "tet_jobs.h"

namespace {

// The array is handed on without a length, so the closing nullptr marks its end. A new option goes
// before it and also into both usage lines of kHelp.
const char* const kOwnOptions[] = {"--inputs", "-o", "--epsa", "--stop-energy", "--max-its", "--max-threads",
                                   "--use-general-wn", nullptr};

// Filled by position: program name, usage, description, own options. Usage and description each
// hold an English text followed by its Japanese counterpart, so a change to one needs the same
// change in the other.
const kz::pf::ProgramHelp kHelp = {
    "FloatTetwild_bin.exe",
    {"FloatTetwild_bin.exe --inputs <part list> -o <mesh> [--epsa v] [--stop-energy v] [--max-its n] "
     "[--max-threads n] [--use-general-wn]",
     "FloatTetwild_bin.exe --inputs <部品リスト> -o <メッシュ> [--epsa v] [--stop-energy v] [--max-its n] "
     "[--max-threads n] [--use-general-wn]"},
    {"The mesher job's tetrahedral mesher (TetGen): meshes the parts the list names (their surface files beside\n"
     "it) and writes <mesh> (MEDIT) and its tracked surface <mesh>__tracked_surface.stl (binary STL). What it\n"
     "did goes to standard output, a failure to standard error.\n"
     "Environment: KZ_MESHER_MEMORY_MB, the most memory in MB that TetGen may hold (in place of what the machine\n"
     "has free; never more than the job's control group or address-space limit leaves).\n"
     "Exit code: 0 when the mesh is written, 1 otherwise.\n",
     "メッシャージョブの四面体メッシャー (TetGen): リストが示す部品 (その表面ファイルはリストと同じフォルダ) を\n"
     "メッシュ分割し、<メッシュ> (MEDIT) とその追跡表面 <メッシュ>__tracked_surface.stl (バイナリ STL) を書きます。\n"
     "処理内容は標準出力に、失敗は標準エラー出力に示します。\n"
     "環境変数: KZ_MESHER_MEMORY_MB は TetGen が使えるメモリの上限 (MB) です (マシンの空きメモリの代わりに\n"
     "使われます。ジョブのコントロールグループやアドレス空間の制限を超えることはありません)。\n"
     "終了コード: メッシュを書けば 0、それ以外は 1。\n"},
    kOwnOptions};

}  // namespace

// The environment is set up first because the language it may bring has to be there before
// command_line can print a help text.
int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    // Zero or more is a finished run's exit code: 0 ends here with success and no meshing, while a
    // negative value such as -1 goes on to the mesher.
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    return kz::tools::ftet_main(argc, argv, stdout, stderr);
}
