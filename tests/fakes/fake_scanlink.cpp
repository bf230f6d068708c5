// The DICOM interface of tools/ (tools/scanlink.h: its command line, files and lines) with fault plans for the
// tests that need them.
//
// Each run also appends to "<program path>.args": "cwd=" and the current folder, one argument per line, "--".
//
// Plan ("<program path>.plan" beside the program or the file named by KZ_FAKE_PLAN; none: a plain run), one
// command a line, blank lines and '#' lines skipped; the commands run in order before the conversion:
//   print TEXT      TEXT and a line end on standard output
//   sleep MS        wait MS milliseconds
//   slice_wait MS   wait MS milliseconds after each file's pixels (a run that can be stopped half-way)
//   fail CODE       print "##$$ExIf end CODE", write nothing and end with 1
//   exit CODE       end with CODE after a successful conversion (the end line stays "end 0")
//   signal          end by SIGKILL of itself
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "fake_args.h"
#include "scanlink.h"

namespace {

struct Plan {
    long slice_wait_ms = 0;
    int exit_code = 0;
};

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs the plan's commands; false when the run ends here (*code then holds the exit code).
bool run_plan(const std::string& path, Plan& plan, int* code) {
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        std::string cmd, rest;
        is >> cmd;
        std::getline(is, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (cmd == "print") {
            std::cout << rest << "\n" << std::flush;
        } else if (cmd == "sleep") {
            sleep_ms(std::atol(rest.c_str()));
        } else if (cmd == "slice_wait") {
            plan.slice_wait_ms = std::atol(rest.c_str());
        } else if (cmd == "fail") {
            std::cout << "##$$ExIf end " << std::atol(rest.c_str()) << "\n" << std::flush;
            *code = 1;
            return false;
        } else if (cmd == "exit") {
            plan.exit_code = std::atoi(rest.c_str());
        } else if (cmd == "signal") {
            std::cout << std::flush;
            kill(getpid(), SIGKILL);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    fake_record_args(self, argc, argv);
    Plan plan;
    const char* env = std::getenv("KZ_FAKE_PLAN");
    int code = 0;
    if (!run_plan(env && *env ? env : self + ".plan", plan, &code)) return code;
    kz::scanlink::Hooks hooks;
    if (plan.slice_wait_ms > 0) hooks.after_file = [&plan] { sleep_ms(plan.slice_wait_ms); };
    const int rc = kz::scanlink::run(argc, argv, std::cout, hooks);
    return rc == 0 ? plan.exit_code : rc;
}
