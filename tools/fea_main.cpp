// The analysis solver over CalculiX, installed as fea_core.exe (FEA_DECK_VERSION 1) and fea_core2.exe (2):
// started with no arguments in the work folder, it runs the deck EXEC.INP there.
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "fea_core.h"
#include "process/process.h"

namespace {
// A stop of the run (the watcher signals this program's group, which ccx is not part of) stops ccx too.
void on_stop(int) { kz::tools::g_fea_stop.store(1); }
}  // namespace

int main() {
    kz::pf::on_stop_signals(on_stop);
    kz::tools::FeaOptions opt;
    opt.version = FEA_DECK_VERSION;
    return kz::tools::fea_main(opt, stdout);
}
