// One run of a batch server entry, in its run folder: the deck converter, then the solver of the deck's version,
// and the end the solver told (or why there is none) in exit.state. The server starts it as a child of its own
// (the program's --run-entry mode), a Slurm job the same way on a node.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "batch_server.h"
#include "batch_spawn.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_results.h"
#include "process/process.h"

namespace kz::batch {

namespace {

std::atomic<int> g_stop{0};
void on_stop(int) { g_stop.store(1); }

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Waits for the child; a stop signal is passed on to it (it shares our group, so it has it already when the
// group was signalled) and the wait goes on until it ends.
int wait_child(pid_t pid) {
    int st = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &st, 0);
        if (r == pid) return st;
        if (r < 0 && errno != EINTR) return -1;
    }
}

std::string describe(int st) {
    if (st == -1) return "was lost";
    if (WIFEXITED(st)) return "ended with exit code " + std::to_string(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) return "was killed by signal " + std::to_string(WTERMSIG(st));
    return "ended";
}

// The end line's two numbers; false without one.
bool end_line(const std::string& path, int* code, int* flag) {
    std::ifstream f(path, std::ios::binary);
    std::string line;
    bool found = false;
    while (std::getline(f, line)) {
        std::istringstream is(line);
        std::string tag, word;
        long c = 0, fl = 0;
        if (!(is >> tag >> word) || tag.rfind("##$$ExSv", 0) != 0 || word != "end") continue;
        if (!(is >> c)) continue;
        if (!(is >> fl)) fl = 0;
        *code = static_cast<int>(c);
        *flag = static_cast<int>(fl);
        found = true;
    }
    return found;
}

void note(const std::string& dir, const std::string& text) {
    std::ofstream(dir + "/EXEC.LOG", std::ios::app) << "batch server: " << text << "\n";
}

}  // namespace

bool read_exit(const std::string& run_dir, int* code, int* kind) {
    std::ifstream f(run_dir + "/exit.state");
    long c = 0, k = 0;
    std::string end;
    if (!(f >> c >> k >> end) || end != "end" || k < 0 || k > 3) return false;
    *code = static_cast<int>(c);
    *kind = static_cast<int>(k);
    return true;
}

std::string last_progress_line(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    const std::streamoff from = size > 65536 ? size - 65536 : 0;
    f.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    f.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<size_t>(f.gcount()));
    std::string last;
    std::istringstream is(tail);
    std::string line;
    while (std::getline(is, line))
        if (line.rfind("##$$ExSv", 0) == 0) last = line;
    if (!last.empty() && last.back() == '\r') last.pop_back();
    if (last.size() > 1000) last.resize(1000);
    return last;
}

int run_entry(const std::string& run_dir, const std::string& programs) {
    kz::pf::on_stop_signals(on_stop);
    prctl(PR_SET_PDEATHSIG, SIGKILL);

    int code = -1, kind = 0;
    auto finish = [&](const std::string& why) {
        if (!why.empty()) note(run_dir, why);
        if (code >= 0 && kind == 0) code = -1;  // an end without results is never a success
        const std::string tmp = run_dir + "/exit.state.tmp";
        {
            std::ofstream f(tmp, std::ios::trunc);
            f << code << " " << kind << " end\n";
            f.flush();
            if (!f) return 1;
        }
        return std::rename(tmp.c_str(), (run_dir + "/exit.state").c_str()) == 0 ? 0 : 1;
    };

    std::string err;
    const std::string deckgen = programs + "/deckgen.exe";
    pid_t pid = spawn({deckgen, "EXEC.BINP", "EXEC.INP"}, run_dir, run_dir + "/deckgen.out", false, &err);
    if (pid < 0) {
        code = -2;
        return finish("the deck converter did not start: " + err);
    }
    int st = wait_child(pid);
    if (g_stop.load()) {
        code = -100;
        return finish("stopped");
    }
    int32_t version = 0;
    if (st != 0 || KZforms_version_exinp((run_dir + "/EXEC.INP").c_str(), &version) != 1) {
        code = -2;
        return finish("the deck converter " + describe(st) + " without a deck of a known version");
    }
    const std::string solver = programs + (version == 1 ? "/fea_core.exe" : "/fea_core2.exe");
    pid = spawn({solver}, run_dir, run_dir + "/solver.out", false, &err);
    if (pid < 0) return finish("the solver did not start: " + err);
    st = wait_child(pid);
    int flag = 0;
    if (!end_line(run_dir + "/solver.out", &code, &flag)) {
        code = g_stop.load() ? -100 : -1;
        return finish("the solver " + describe(st) + " without telling its end");
    }
    if (flag == 1) {
        const char* short_file = KZforms_short_result((run_dir + "/EXEC.Bdsp").c_str(),
                                                      (run_dir + "/EXEC.Bstr").c_str(), code == -100);
        if (short_file) {
            code = -1;
            return finish(std::string("the solver's result files are not whole: ") + short_file);
        }
        kind = 1;
        int32_t layout = 0;
        if (exists(run_dir + "/EXEC.RST2") && KZforms_version_rst((run_dir + "/EXEC.RST2").c_str(), &layout) == 1) {
            kind = 2;
            if (layout == 2 && exists(run_dir + "/EXEC.SOL") && exists(run_dir + "/EXEC.SHL")) kind = 3;
        }
    }
    if (!exists(run_dir + "/EXEC.LOG")) note(run_dir, "the solver " + describe(st) + " without a log");
    return finish({});
}

}  // namespace kz::batch
