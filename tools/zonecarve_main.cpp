// The zone splitter of the mesher job (installed as zonecarve.exe).
#include <cstdio>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "tet_jobs.h"

namespace {

const kz::pf::ProgramHelp kHelp = {
    "zonecarve.exe",
    {"zonecarve.exe <mesh> <tracked surface> <FIDAP file> <tolerance>",
     "zonecarve.exe <メッシュ> <追跡表面> <FIDAP ファイル> <許容差>"},
    {"The mesher job's zone splitter: cuts the tetrahedral mesh (MEDIT) into zones at the tracked surface (binary\n"
     "STL) and writes them as a FIDAP neutral file with one element group per zone.\n"
     "Exit code: 0 when the file is written, 1 otherwise (the reason on standard error).\n",
     "メッシャージョブのゾーン分割: 四面体メッシュ (MEDIT) を追跡表面 (バイナリ STL) でゾーンに分け、\n"
     "ゾーンごとに 1 つの要素グループを持つ FIDAP ニュートラルファイルとして書きます。\n"
     "終了コード: ファイルを書けば 0、それ以外は 1 (理由は標準エラー出力)。\n"}};

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    return kz::tools::zonecarve_main(argc, argv, stdout, stderr);
}
