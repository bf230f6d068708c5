// A stand-in for an outside program, driven by a plan file. The plan is "<program path>.plan"
// beside the program (so one copy or link per name plays that program), or the file named by
// KZ_FAKE_PLAN. Each run also writes "<program path>.args": the current folder on the first
// line, then one argument per line.
//
// Plan lines (blank lines and lines starting with '#' are skipped):
//   print TEXT             TEXT and a line end on standard output (flushed)
//   printraw TEXT          TEXT without a line end
//   sleep MS               wait MS milliseconds
//   write PATH TEXT        write TEXT ("\n" means a line end) to PATH (relative: current folder)
//   append PATH TEXT       append likewise
//   copy SRC DST           copy a file
// A write, append or copy that cannot be completed ends the program with 4 at once.
//   delete PATH            remove a file
//   require PATH           exit 3 unless PATH exists
//   require_env NAME VALUE exit 3 unless the environment variable NAME is VALUE
//   spawn_child PIDFILE    start a child of its own that sleeps for a minute; its pid goes to PIDFILE
//   skip_if_exists PATH N  skip the next N plan lines when PATH exists (a second run differs)
//   wait_for PATH          wait until PATH exists (at most a minute), so a test decides when the run goes on
//   exit CODE              end with CODE (the default end is 0)
//   signal                 end by SIGKILL of itself
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "fake_args.h"

namespace {

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether everything written to f reached its file; a program that could not write says so and
// ends with 4, as a real one does, instead of reporting results it does not have.
bool written(std::ofstream& f, const std::string& path) {
    f.close();
    if (!f.fail()) return true;
    std::cerr << "fake: cannot write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    const char* env = std::getenv("KZ_FAKE_PLAN");
    std::string plan_path = env && *env ? env : self + ".plan";
    fake_record_args(self, argc, argv);
    std::ifstream plan(plan_path);
    if (!plan) {
        std::cerr << "fake: no plan " << plan_path << "\n";
        return 2;
    }
    std::string line;
    while (std::getline(plan, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        std::string cmd;
        is >> cmd;
        std::string rest;
        std::getline(is, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (cmd == "print") {
            std::cout << rest << "\n" << std::flush;
        } else if (cmd == "printraw") {
            std::cout << rest << std::flush;
        } else if (cmd == "sleep") {
            sleep_ms(std::atol(rest.c_str()));
        } else if (cmd == "write" || cmd == "append") {
            std::istringstream rs(rest);
            std::string path;
            rs >> path;
            std::string text;
            std::getline(rs, text);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            std::ofstream f(path, cmd == "write" ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
            f << unescape(text);
            if (!written(f, path)) return 4;
        } else if (cmd == "copy") {
            std::istringstream rs(rest);
            std::string a, b;
            rs >> a >> b;
            std::ifstream in(a, std::ios::binary);
            std::ofstream out(b, std::ios::binary | std::ios::trunc);
            if (!in) {
                std::cerr << "fake: cannot read " << a << "\n";
                return 4;
            }
            if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
            if (!written(out, b)) return 4;
        } else if (cmd == "delete") {
            std::remove(rest.c_str());
        } else if (cmd == "require") {
            struct stat st;
            if (stat(rest.c_str(), &st) != 0) return 3;
        } else if (cmd == "require_env") {
            std::istringstream rs(rest);
            std::string name, value;
            rs >> name >> value;
            const char* v = std::getenv(name.c_str());
            if (!v || value != v) {
                std::cerr << "fake: " << name << " is " << (v ? v : "unset") << ", not " << value << "\n";
                return 3;
            }
        } else if (cmd == "skip_if_exists") {
            std::istringstream rs(rest);
            std::string path;
            int n = 0;
            rs >> path >> n;
            struct stat st;
            if (stat(path.c_str(), &st) == 0)
                for (int i = 0; i < n && std::getline(plan, line); ++i) {
                }
        } else if (cmd == "wait_for") {
            struct stat st;
            for (int i = 0; i < 6000 && stat(rest.c_str(), &st) != 0; ++i) sleep_ms(10);
        } else if (cmd == "spawn_child") {
            pid_t pid = fork();
            if (pid == 0) {
                for (int i = 0; i < 600; ++i) sleep_ms(100);
                _exit(0);
            }
            std::ofstream(rest) << pid << "\n";
        } else if (cmd == "exit") {
            std::cout << std::flush;
            return std::atoi(rest.c_str());
        } else if (cmd == "signal") {
            std::cout << std::flush;
            kill(getpid(), SIGKILL);
        }
    }
    return 0;
}
