// One run of a batch server entry, in its run folder: the deck converter, then the solver of the deck's version,
// and the end the solver told (or why there is none) in exit.state. The server starts it as a child of its own
// (the program's --run-entry mode), a Slurm job the same way on a node.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "batch_common.h"
#include "batch_server.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_results.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "process/process.h"

namespace kz::batch {

namespace {

std::atomic<int> g_stop{0};  // the stop signal the run had, or 0
constexpr ssize_t kExitSize = 512;  // exit.state: "code kind end why", padded with blanks
void on_stop(int sig) { g_stop.store(sig); }

// The stop signal the run had, by its name: the run cannot tell who sent it (the server for a client's stop, or
// Slurm for a job cancelled), so its notes say what came, not why.
std::string stop_signal() {
    const int sig = g_stop.load();
    if (sig == SIGTERM) return "SIGTERM";
    if (sig == SIGINT) return "SIGINT";
    if (sig == SIGHUP) return "SIGHUP";
    return "signal " + std::to_string(sig);
}

// Starts a program of the run in the run's process group (a stop of the group reaches it and what it starts) with
// its output into a file of the run folder, and waits for its end; a stop signal reaches it through the group, and
// the wait goes on until it ends. False with the reason when it does not start.
bool run_child(kz::pf::Process& p, const std::vector<std::string>& argv, const std::string& dir,
               const std::string& out, std::string* err) {
    p.in_parent_group(true);
    p.output_to(dir + "/" + out);
    if (!p.start(argv, dir, false, err)) return false;
    p.wait(kz::pf::system_clock(), -1, 20);
    return true;
}

// The exit code with which deckgen.exe and the solvers tell that they failed on a full disk.
constexpr int kDiskFullExit = 5;

// The disk of the run folder is full: no room for a megabyte more (a write that did not fit may have left some
// blocks free, fewer than it needed).
bool disk_full(const std::string& dir) { return kz::disk_full(dir); }

// The last line of a program's output that is not empty (at most its last 4 KiB), or empty.
std::string last_line(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    if (size <= 0) return {};
    const std::streamoff from = size > 4096 ? size - 4096 : 0;
    f.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    f.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
    const size_t nl = tail.find_last_of('\n');
    return nl == std::string::npos ? tail : tail.substr(nl + 1);
}

// Whether a program that failed did so on a full disk: its exit code says so, or the disk of the run folder is
// full still. Never from its words: they are in the user's language.
bool failed_on_full_disk(const kz::pf::Process& p, const std::string& dir) {
    return p.exit_code() == kDiskFullExit || disk_full(dir);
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

}  // namespace

bool read_exit(const std::string& run_dir, int* code, int* kind, std::string* why) {
    std::ifstream f(run_dir + "/exit.state");
    long c = 0, k = 0;
    std::string end;
    if (!(f >> c >> k >> end) || end != "end" || k < 0 || k > 3) return false;
    *code = static_cast<int>(c);
    *kind = static_cast<int>(k);
    if (why) {
        std::getline(f, *why);
        const size_t a = why->find_first_not_of(' '), b = why->find_last_not_of(' ');
        *why = a == std::string::npos ? std::string() : why->substr(a, b - a + 1);
    }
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
    while (std::getline(is, line)) {
        if (line.rfind("##$$ExSv", 0) != 0) continue;
        // the solver's own end is not progress: the run's end is told once, by the server, when it has ended
        std::istringstream words(line);
        std::string tag, word;
        if (words >> tag >> word && word.rfind("end", 0) == 0) continue;
        last = line;
    }
    if (!last.empty() && last.back() == '\r') last.pop_back();
    if (last.size() > 1000) last.resize(1000);
    return last;
}

int run_entry(const std::string& run_dir, const std::string& programs, int cpus) {
    kz::pf::on_stop_signals(on_stop);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (cpus > 0) {
        // the processors the run was given, no more than this process may run on: the solver's threads
        // (OMP_NUM_THREADS) and every thread pool of ours (KZ_THREADS) keep to them
        const int n = std::max(1, std::min(cpus, get_number_of_processors()));
        setenv("OMP_NUM_THREADS", std::to_string(n).c_str(), 1);
        setenv("KZ_THREADS", std::to_string(n).c_str(), 1);
        std::printf("batchserver --run-entry: %d processor(s) given, the programs run on %d (OMP_NUM_THREADS, "
                    "KZ_THREADS)\n", cpus, n);
        std::fflush(stdout);
    }

    int code = -1, kind = 0;
    // the end's file is made at the start, at its full size, beside its name; at the end it is written over in
    // place and renamed to exit.state (which exists only once the run has ended): a run that fills its disk can
    // still tell how it ended
    const std::string exit_path = run_dir + "/exit.state";
    const std::string part_path = exit_path + ".part";
    const int exit_fd = open(part_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string blank(kExitSize, ' ');
    blank.back() = '\n';
    const bool exit_ready = exit_fd >= 0 && pwrite(exit_fd, blank.data(), blank.size(), 0) == kExitSize;
    auto finish = [&](const std::string& why) {
        if (!why.empty()) add_exec_note(run_dir, why);
        if (code >= 0 && kind == 0) code = -1;  // an end without results is never a success
        std::string line = std::to_string(code) + " " + std::to_string(kind) + " end " + why;
        for (char& ch : line)
            if (ch == '\n' || ch == '\r') ch = ' ';
        if (line.size() > kExitSize - 1) line.resize(kExitSize - 1);
        line.resize(kExitSize - 1, ' ');
        line += '\n';
        bool ok = exit_ready && pwrite(exit_fd, line.data(), line.size(), 0) == kExitSize && fsync(exit_fd) == 0;
        if (exit_fd >= 0) close(exit_fd);
        ok = ok && std::rename(part_path.c_str(), exit_path.c_str()) == 0;
        return ok ? 0 : 1;
    };

    std::string err;
    const std::string deckgen = programs + "/deckgen.exe";
    kz::pf::Process conv;
    if (!run_child(conv, {deckgen, "EXEC.BINP", "EXEC.INP"}, run_dir, "deckgen.out", &err)) {
        code = disk_full(run_dir) ? -5 : -2;
        return finish(std::string(code == -5 ? "the disk is full: " : "") + "the deck converter did not start: " + err);
    }
    if (g_stop.load()) {
        code = -100;
        return finish("the run ended on " + stop_signal() + " before its solver started");
    }
    int32_t version = 0;
    if (!conv.succeeded() || KZforms_version_exinp((run_dir + "/EXEC.INP").c_str(), &version) != 1) {
        const std::string said = last_line(run_dir + "/deckgen.out");
        // a converter that ran out of room did not find the input wrong: the disk was full, and the client hears so
        const bool full = failed_on_full_disk(conv, run_dir);
        code = full ? -5 : -2;
        return finish(std::string(full ? "the disk is full: " : "") + "the deck converter " + conv.end_text() +
                      " without a deck of a known version" + (said.empty() ? "" : " (" + said + ")"));
    }
    const std::string solver = programs + (version == 1 ? "/fea_core.exe" : "/fea_core2.exe");
    kz::pf::Process sol;
    if (!run_child(sol, {solver}, run_dir, "solver.out", &err)) {
        if (disk_full(run_dir)) code = -5;
        return finish(std::string(code == -5 ? "the disk is full: " : "") + "the solver did not start: " + err);
    }
    int flag = 0;
    if (!end_line(run_dir + "/solver.out", &code, &flag)) {
        if (g_stop.load()) {
            // stopped before it told its end: the steps it stored are results until it was stopped
            code = -100;
            const std::string bdsp = run_dir + "/EXEC.Bdsp", bstr = run_dir + "/EXEC.Bstr";
            if (exists(bdsp) && exists(bstr) && !KZforms_short_result(bdsp.c_str(), bstr.c_str(), true)) kind = 1;
            return finish("the solver " + sol.end_text() + " when the run was sent " + stop_signal() +
                          (kind == 1 ? ", with the steps it had stored" : ""));
        }
        const bool full = failed_on_full_disk(sol, run_dir);
        code = full ? -5 : -1;
        return finish(std::string(full ? "the disk is full: " : "") + "the solver " + sol.end_text() +
                      " without telling its end");
    }
    if (flag == 1) {
        const char* short_file = KZforms_short_result((run_dir + "/EXEC.Bdsp").c_str(),
                                                      (run_dir + "/EXEC.Bstr").c_str(), code == -100);
        if (short_file) {
            const bool full = failed_on_full_disk(sol, run_dir);
            code = full ? -5 : -1;
            return finish(std::string(full ? "the disk is full: " : "") + "the solver's result files are not whole: " +
                          short_file);
        }
        kind = 1;
        int32_t layout = 0;
        if (exists(run_dir + "/EXEC.RST2") && KZforms_version_rst((run_dir + "/EXEC.RST2").c_str(), &layout) == 1) {
            kind = 2;
            if (layout == 2 && exists(run_dir + "/EXEC.SOL") && exists(run_dir + "/EXEC.SHL")) kind = 3;
        }
    }
    // a solver whose failure names no cause of its own (-1) and that failed on a full disk (its exit code says so,
    // or the disk is full still) ends as a full disk, -5; every other code of the solver's stands
    if (code == -1 && failed_on_full_disk(sol, run_dir)) {
        code = -5;
        return finish("the disk is full (the solver ended with code -1)");
    }
    if (!exists(run_dir + "/EXEC.LOG")) add_exec_note(run_dir, "the solver " + sol.end_text() + " without a log");
    return finish({});
}

}  // namespace kz::batch
