// The remote batch server for jobclient.
//
//   batchserver [--config FILE] [key=value ...]     serve (settings: see docs/batch_server.md)
//   batchserver --run-entry RUNDIR PROGRAMS         one run of an entry (what the server and Slurm jobs start)
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch_server.h"
#include "process/process.h"

namespace {
std::atomic<bool> g_stop{false};
void on_stop(int) { g_stop.store(true); }
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--run-entry") == 0) return kz::batch::run_entry(argv[2], argv[3]);
    std::string config;
    std::vector<std::string> overrides;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            config = argv[++i];
        } else if (std::strchr(argv[i], '=') && argv[i][0] != '-') {
            overrides.push_back(argv[i]);
        } else {
            std::fprintf(stderr, "usage: batchserver [--config FILE] [key=value ...]\n");
            return 2;
        }
    }
    kz::batch::Settings s;
    std::string why;
    if (!kz::batch::read_settings(config, overrides, &s, &why)) {
        std::fprintf(stderr, "batchserver: %s\n", why.c_str());
        return 2;
    }
    kz::pf::on_stop_signals(on_stop);
    signal(SIGPIPE, SIG_IGN);
    return kz::batch::serve(s, &g_stop);
}
