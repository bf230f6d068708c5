// The remote batch server for jobclient.
//
//   batchserver [--config FILE] [key=value ...]     serve (settings: see docs/batch_server.md)
//   batchserver --run-entry RUNDIR PROGRAMS [CPUS]  one run of an entry (what the server and Slurm jobs start), its
//                                                   programs on CPUS processors at the most
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "batch_server.h"
#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "process/process.h"

namespace {
std::atomic<bool> g_stop{false};
// The handler does nothing but set the flag, since little else is allowed in a signal handler;
// serve is given the flag's address and ends once it is true.
void on_stop(int) { g_stop.store(true); }

const char* const kOwnOptions[] = {"--config", "--run-entry", nullptr};

const kz::pf::ProgramHelp kHelp = {
    "batchserver",
    {"batchserver [--config FILE] [key=value ...]", "batchserver [--config FILE] [key=value ...]"},
    {"The remote batch server that jobclient speaks to: takes projects over TCP, runs each through the deck\n"
     "converter and the solver (on this machine, or as jobs of a Slurm cluster) and hands the results back.\n"
     "Settings come from FILE and from key=value arguments, which win (docs/batch_server.md lists them).\n"
     "It serves until it is stopped (Ctrl-C, SIGTERM); the runs it started are stopped with it.\n"
     "Exit code: 0 after a stop, 2 for wrong arguments or settings, 1 when it cannot serve (the reason on\n"
     "standard error).\n",
     "jobclient が接続するリモートバッチサーバー: TCP でプロジェクトを受け取り、それぞれをデッキ変換とソルバーで\n"
     "(このマシンで、または Slurm クラスタのジョブとして) 実行し、結果を返します。\n"
     "設定は FILE と key=value 引数から読み、引数が優先します (一覧は docs/batch_server.md)。\n"
     "停止されるまで (Ctrl-C、SIGTERM) 動き続け、起動した実行も一緒に停止します。\n"
     "終了コード: 停止後は 0、引数や設定の誤りで 2、サービスを始められないとき 1 (理由は標準エラー出力)。\n"},
    kOwnOptions};
}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    // A result of 0 or more is the exit code of a command line already dealt with; a negative one
    // means to go on.
    if (const int rc = kz::pf::command_line(argc, argv, kHelp); rc >= 0) return rc;
    // Tested before the arguments are read as settings, and only with the exact number of
    // arguments. With too few or too many, --run-entry falls through to the loop below, which
    // refuses it with the usage. Without CPUS, run_entry gets 0, meaning not told.
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--run-entry") == 0)
        return kz::batch::run_entry(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 0);
    std::string config;
    std::vector<std::string> overrides;
    for (int i = 1; i < argc; ++i) {
        // A --config in last place has no file after it and so reaches the error branch, which has
        // a message of its own for it. When the option is repeated, the last file counts.
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            config = argv[++i];
        } else if (std::strchr(argv[i], '=') && argv[i][0] != '-') {
            overrides.push_back(argv[i]);
        } else {
            // An argument that starts with a dash is never taken as a setting, so "--port=1" ends
            // here too.
            const bool config_alone = std::strcmp(argv[i], "--config") == 0;
            std::fprintf(stderr, "batchserver: %s%s\n",
                         kz::pf::in_language(config_alone ? kz::pf::LangText{"--config needs a file: ", "--config にはファイルが必要です: "}
                                                          : kz::pf::LangText{"neither an option nor a setting (key=value): ",
                                                                             "オプションでも設定 (key=value) でもありません: "}),
                         argv[i]);
            kz::pf::print_usage(kHelp, std::cerr);
            return kz::pf::kExitUsage;
        }
    }
    kz::batch::Settings s;
    std::string why;
    if (!kz::batch::read_settings(config, overrides, &s, &why)) {
        std::fprintf(stderr, "batchserver: %s\n", why.c_str());
        return 2;
    }
    // Both signal set-ups come before serve, so a stop during its start is already noted in the
    // flag. With SIGPIPE ignored, writing to a client that has gone fails with an error instead of
    // ending the server; spawn restores the default for the children.
    kz::pf::on_stop_signals(on_stop);
    signal(SIGPIPE, SIG_IGN);
    return kz::batch::serve(s, &g_stop);
}
