// Kills a writer with SIGKILL at many points of its run and checks what it leaves on disk. The writer runs in a
// child process; the library's write path counts its points (every data write, rename, removal and sync, see
// kz::io_point) and the child is killed at a chosen one. The folder is put back to its old state before every run.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "futil/KZbinio.h"
#include "test_util.h"

namespace kz_kill {

// A scratch folder for runs that sync what they write: in memory (/dev/shm) where the machine has it, so that the
// many runs do not wait for the disk (a kill loses nothing the page cache holds), else the temporary folder.
class Folder {
public:
    Folder() {
        std::error_code ec;
        const std::string root = std::filesystem::is_directory("/dev/shm", ec) ? std::string("/dev/shm")
                                                                                : std::filesystem::temp_directory_path().string();
        std::string templ = root + "/kzkill.XXXXXX";
        path_ = mkdtemp(templ.data()) ? templ : std::string();
    }
    ~Folder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The regular files of a folder by name, with their bytes.
using Files = std::map<std::string, std::string>;

inline Files snapshot(const std::string& dir) {
    Files f;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) f[e.path().filename().string()] = kz_test::read_text(e.path().string());
    return f;
}

// The folder made to hold exactly these files.
inline void restore(const std::string& dir, const Files& files) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    for (const auto& [name, bytes] : files) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

struct Run {
    bool killed = false;  // ended by SIGKILL
    bool ok = false;      // ran to its end and the job answered true
    long points = 0;      // points passed (a run to the end only)
};

// One child of run_child(): how it ended, or why it did not (it could not be started, or it had not ended after
// the time given).
struct Child {
    std::string trouble;  // empty when the child ended
    int status = 0;
    long points = 0;  // as the child wrote them at its end
};

inline Child fork_child(const std::function<bool()>& job, long kill_at, int seconds) {
    int fds[2];
    Child c;
    if (pipe(fds) != 0) {
        c.trouble = "could not start: no pipe";
        return c;
    }
    // The library closes the descriptors of replaced files on a thread of its own. A child made by fork() keeps
    // whatever lock that thread held at the moment (the sanitizers' allocator ones included, which take no part in
    // fork), so the thread is let finish first: it is then parked on its own condition, holding nothing.
    kz::wait_for_closes();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        kz::io_watch(kill_at);
        const bool ok = job();
        kz::io_unwatch();
        const long n = kz::io_points();
        if (write(fds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(2);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        c.trouble = "could not start: no fork";
        return c;
    }
    // the child's end (its count, or the pipe closed by its death), or the time given run out
    pollfd p{fds[0], POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, seconds * 1000);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        const std::string proc = "/proc/" + std::to_string(pid);
        c.trouble = "hung (" + kz_test::read_text(proc + "/stat").substr(0, 80) + " wchan " +
                    kz_test::read_text(proc + "/wchan") + ")";
        kill(pid, SIGKILL);
    } else if (read(fds[0], &c.points, sizeof c.points) != static_cast<ssize_t>(sizeof c.points)) {
        c.points = 0;
    }
    close(fds[0]);
    waitpid(pid, &c.status, 0);
    return c;
}

// Runs job in a child process: to its end when kill_at is 0, else killed at that point of the write path. A run
// takes milliseconds; one that has not ended in a minute is taken to be stuck on a lock that fork() left held in
// it: it is said on the error stream and run once more. A job that hangs of itself hangs again, a fault.
inline Run run_child(const std::function<bool()>& job, long kill_at) {
    Run r;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Child c = fork_child(job, kill_at, 60);
        if (!c.trouble.empty()) {
            std::fprintf(stderr, "kill harness: the child run to point %ld %s%s\n", kill_at, c.trouble.c_str(),
                         attempt == 0 ? ", running it again" : "");
            continue;
        }
        r.points = c.points;
        r.killed = WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL;
        r.ok = WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
        return r;
    }
    return r;  // not run to an end twice: neither killed nor ok, which every caller takes as a fault
}

// Where to kill a run that passes total points: every point when there are few, else budget of them: the last
// eight, or tail (where files are put in place and old ones removed), and the others spread evenly over the data writes.
inline std::vector<long> kill_points(long total, int budget, int tail = 0) {
    std::vector<long> v;
    if (total <= budget) {
        for (long k = 1; k <= total; ++k) v.push_back(k);
        return v;
    }
    if (tail <= 0 || tail >= budget) tail = budget < 16 ? budget / 2 : 8;
    const int spread = budget - tail;
    std::set<long> s;
    for (int i = 0; i < spread; ++i) s.insert(1 + (total - tail) * i / spread);
    for (long k = total - tail + 1; k <= total; ++k) s.insert(k);
    return {s.begin(), s.end()};
}

// Extensions of the files a project and its work folder hold by name: a file left with one of them would be
// taken for a project file.
inline bool project_name(const std::string& name) {
    static const std::set<std::string> exts = {"sys",  "set",  "pai",  "ctm",  "roi",  "mesh", "geom", "prop",
                                               "forc", "cond", "Bdsp", "Bstr", "Adsp", "Astr", "phan", "log",
                                               "rst",  "sol",  "shl",  "INP",  "BINP", "ORG",  "journal"};
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && exts.count(name.substr(dot + 1)) != 0;
}

// What a kill left, against the old and the new state: every file of either state is its old or its new self
// (none mixed, truncated or lost), and every other file is a temporary that no reader takes for a project file.
// With whole_set the files of the two states must be all old or all new. Faults as texts, empty when sound.
inline std::vector<std::string> judge(const Files& before, const Files& after, const Files& now, bool whole_set) {
    std::vector<std::string> faults;
    std::set<std::string> names;
    for (const auto& [n, b] : before) names.insert(n);
    for (const auto& [n, b] : after) names.insert(n);
    bool all_old = true, all_new = true;
    for (const std::string& n : names) {
        const auto b = before.find(n), a = after.find(n), x = now.find(n);
        const bool is_old = x == now.end() ? b == before.end() : b != before.end() && x->second == b->second;
        const bool is_new = x == now.end() ? a == after.end() : a != after.end() && x->second == a->second;
        all_old = all_old && is_old;
        all_new = all_new && is_new;
        if (!is_old && !is_new)
            faults.push_back(n + (x == now.end() ? " lost" : " neither old nor new (" + std::to_string(x->second.size()) + " bytes)"));
    }
    if (whole_set && faults.empty() && !all_old && !all_new) faults.push_back("files of both states mixed");
    for (const auto& [n, bytes] : now)
        if (!names.count(n) && project_name(n)) faults.push_back(n + " left under a project file's name");
    return faults;
}

// Kills job at the chosen points of its run, one run each from the old state before. settle (when given) runs
// in this process after every kill, as the next program start would (for instance opening the project). Faults
// as "<point>/<points>: <fault>"; a job that fails or writes nothing is a fault too.
struct Sweep {
    std::string dir;
    Files before;
    std::function<bool()> job;
    int budget = 12;
    int tail = 0;  // points at the end always taken (0: half the budget, at most eight)
    bool whole_set = false;
    std::function<void()> settle = nullptr;
    Files after = {};  // after run(): the folder after a whole run
    long points = 0;  // after run(): the points of a whole run
    int kills = 0;    // after run(): the runs killed
};

inline std::vector<std::string> run(Sweep& s) {
    std::vector<std::string> faults;
    restore(s.dir, s.before);
    const Run whole = run_child(s.job, 0);
    s.after = snapshot(s.dir);
    const Files& after = s.after;
    s.points = whole.points;
    if (!whole.ok) return {"the job failed"};
    if (after == s.before) return {"the job changed nothing"};
    for (long k : kill_points(whole.points, s.budget, s.tail)) {
        restore(s.dir, s.before);
        const Run r = run_child(s.job, k);
        if (!r.killed) {
            faults.push_back(std::to_string(k) + ": not killed");
            continue;
        }
        ++s.kills;
        if (s.settle) s.settle();
        for (const std::string& f : judge(s.before, after, snapshot(s.dir), s.whole_set))
            faults.push_back(std::to_string(k) + "/" + std::to_string(whole.points) + ": " + f);
    }
    restore(s.dir, s.before);
    return faults;
}

}  // namespace kz_kill
