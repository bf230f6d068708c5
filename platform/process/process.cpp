#include "process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace kz::pf {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr Millis kStopGraceMs = 3000;

struct SpawnJob {
    const std::function<void()>* job;
    bool done = false;
};

// What one process keeps about its children. A child made by fork() without exec inherits a copy whose locks
// another thread may have held and whose threads are gone, so each process makes its own (keyed by its pid) and
// never touches the one it inherited.
struct Children {
    pid_t owner = 0;
    std::mutex lock;                 // the list below; held while a stop signals the groups
    std::vector<pid_t> running;      // started and not yet reaped: each a group of its own
    std::vector<pid_t> kept;         // of those, the ones a stop leaves to end with the process
    bool stopping = false;           // a stop has begun: no new child starts
    std::vector<std::function<void()>> clean_ups;
    int holds = 0;  // StopHold objects alive: a stop waits for the last to end
    std::condition_variable released;
    // the thread that starts every child (the parent-death signal follows the thread that forked)
    std::mutex spawn_lock;
    std::condition_variable spawn_cv;
    std::deque<SpawnJob*> spawn_jobs;
    bool spawner_up = false;
    // the stop: the handlers hand the signal to a thread of their own through this pipe
    int stop_pipe[2] = {-1, -1};
    std::atomic<bool> handlers_up{false};
    std::once_flag handlers_once;
};

std::atomic<Children*> g_children{nullptr};

// This process's record (made on first use, never freed: threads of its own hold it until the end).
Children& children() {
    const pid_t me = getpid();
    for (;;) {
        Children* c = g_children.load();
        if (c && c->owner == me) return *c;
        auto* made = new Children;
        made->owner = me;
        if (g_children.compare_exchange_strong(c, made)) return *made;
        delete made;
    }
}

// Starts a thread with every signal blocked, so that signals go to the program's own threads.
template <class F>
bool start_quiet_thread(F&& f) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    bool ok = true;
    try {
        std::thread(std::forward<F>(f)).detach();
    } catch (const std::system_error&) {
        ok = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

// Runs job on the spawning thread and waits for it; on the calling thread when that thread cannot start.
void on_spawner(Children& c, const std::function<void()>& job) {
    std::unique_lock<std::mutex> lk(c.spawn_lock);
    if (!c.spawner_up) {
        Children* cp = &c;
        c.spawner_up = start_quiet_thread([cp] {
            std::unique_lock<std::mutex> l(cp->spawn_lock);
            for (;;) {
                cp->spawn_cv.wait(l, [cp] { return !cp->spawn_jobs.empty(); });
                SpawnJob* j = cp->spawn_jobs.front();
                cp->spawn_jobs.pop_front();
                l.unlock();
                (*j->job)();
                l.lock();
                j->done = true;
                cp->spawn_cv.notify_all();
            }
        });
        if (!c.spawner_up) {
            lk.unlock();
            job();
            return;
        }
    }
    SpawnJob mine{&job};
    c.spawn_jobs.push_back(&mine);
    c.spawn_cv.notify_all();
    c.spawn_cv.wait(lk, [&] { return mine.done; });
}

bool pid_has_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

const char* lang_pick(const char* en, const char* ja) {
    const char* lang = std::getenv("XP_LANG");
    return lang && std::strcmp(lang, "C") == 0 ? en : ja;
}

const char* signal_word(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// The stop: every running child's group TERM, the grace period, KILL; the clean-ups; a line on standard error;
// the end by the same signal.
[[noreturn]] void stop_program(Children& c, int sig) {
    size_t stopped = 0;
    {
        const std::lock_guard<std::mutex> lk(c.lock);
        c.stopping = true;
        // a server the process needs to its end (its display) is left to the parent-death signal: the other
        // threads may still draw while the children stop and the clean-ups run
        std::vector<pid_t> stop;
        for (pid_t pid : c.running)
            if (std::find(c.kept.begin(), c.kept.end(), pid) == c.kept.end()) stop.push_back(pid);
        stopped = stop.size();
        for (pid_t pid : stop) {
            killpg(pid, SIGTERM);
            kill(pid, SIGCONT);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
        while (std::chrono::steady_clock::now() < until && !std::all_of(stop.begin(), stop.end(), pid_has_ended))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // what a leader left behind in its group goes as well
        for (pid_t pid : stop) killpg(pid, SIGKILL);
    }
    {
        // a step held against stops (a save putting its files in place) ends first
        std::unique_lock<std::mutex> lk(c.lock);
        c.released.wait(lk, [&c] { return c.holds == 0; });
    }
    std::vector<std::function<void()>> clean_ups;
    {
        const std::lock_guard<std::mutex> lk(c.lock);
        clean_ups = c.clean_ups;
    }
    for (const auto& f : clean_ups) {
        try {
            f();
        } catch (...) {
        }
    }
    const char* name = program_invocation_short_name;
    if (stopped > 0)
        std::fprintf(stderr,
                     lang_pick("%s: interrupted by %s: stopped the %zu program(s) it had started\n",
                               "%s: %s で中断しました: 起動したプログラム %zu 個を停止しました\n"),
                     name, signal_word(sig), stopped);
    else
        std::fprintf(stderr, lang_pick("%s: interrupted by %s\n", "%s: %s で中断しました\n"), name, signal_word(sig));
    std::fflush(stderr);
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
}

extern "C" void kz_pf_on_stop_signal(int sig) {
    const int saved = errno;
    Children* c = g_children.load();
    const unsigned char b = static_cast<unsigned char>(sig);
    // in a child made by fork() that inherited the handler, or with no way to hand the signal on: the signal's
    // own end
    if (!c || c->owner != getpid() || write(c->stop_pipe[1], &b, 1) != 1) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    errno = saved;
}

}  // namespace

void on_stop_signals(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void stop_children_on_signals() {
    Children& c = children();
    std::call_once(c.handlers_once, [&c] {
        if (pipe2(c.stop_pipe, O_CLOEXEC) != 0) return;
        Children* cp = &c;
        if (!start_quiet_thread([cp] {
                unsigned char b = 0;
                ssize_t n = 0;
                while ((n = read(cp->stop_pipe[0], &b, 1)) < 0 && errno == EINTR) {
                }
                if (n == 1) stop_program(*cp, b);
            }))
            return;
        for (int sig : kStopSignals) {
            struct sigaction before {};
            if (sigaction(sig, nullptr, &before) != 0) continue;
            const bool own = (before.sa_flags & SA_SIGINFO) ? before.sa_sigaction != nullptr
                                                              : before.sa_handler != SIG_DFL;
            if (own) continue;  // ignored (nohup) or handled by the program itself
            struct sigaction sa {};
            sa.sa_handler = kz_pf_on_stop_signal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            sigaction(sig, &sa, nullptr);
        }
        c.handlers_up = true;
    });
}

void at_stop(std::function<void()> clean_up) {
    Children& c = children();
    {
        const std::lock_guard<std::mutex> lk(c.lock);
        c.clean_ups.push_back(std::move(clean_up));
    }
    stop_children_on_signals();
}

StopHold::StopHold() {
    Children& c = children();
    std::unique_lock<std::mutex> lk(c.lock);
    if (c.stopping) {
        // the stop ends the program; the held step never begins
        lk.unlock();
        for (;;) pause();
    }
    ++c.holds;
}

StopHold::~StopHold() {
    Children& c = children();
    const std::lock_guard<std::mutex> lk(c.lock);
    if (--c.holds == 0) c.released.notify_all();
}

void die_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
}

Process::~Process() {
    close_channel();
    if (started() && !reaped_) stop(system_clock(), 500);
    close_pipe();
}

void Process::close_channel() {
    if (channel_fd_ >= 0) close(channel_fd_);
    channel_fd_ = -1;
}

bool Process::start(const std::vector<std::string>& argv, const std::string& work_dir, bool pipe_stdout,
                     std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (started()) return fail("a program is already running");
    if (argv.empty() || argv[0].empty()) return fail("no program given");
    stop_children_on_signals();
    Children& c = children();
    const bool channel = channel_;
    if (!output_path_.empty() || channel) pipe_stdout = false;  // the file or the channel takes the output
    int fds[2] = {-1, -1};
    if (pipe_stdout && pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    // standard input and output on one socket: [0] this process's end, [1] the child's
    int chan[2] = {-1, -1};
    if (channel && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, chan) != 0)
        return fail(std::string("socketpair: ") + std::strerror(errno));
    auto close_made = [&] {
        if (pipe_stdout) close(fds[0]), close(fds[1]);
        if (channel) close(chan[0]), close(chan[1]);
    };
    // the child's failure before its program runs (chdir, exec) comes back as its errno on this pipe
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        close_made();
        return fail(std::string("pipe: ") + std::strerror(e));
    }
    // the files the child's output and error stream go to, when they go to files; what was made so far is let go
    // when one cannot be opened
    int file_fd = -1, err_file_fd = -1;
    const auto open_stream = [&](const std::string& path, int& fd, const char* what) {
        if (path.empty() || channel) return true;
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) return true;
        const int e = errno;
        close_made();
        close(report[0]);
        close(report[1]);
        if (file_fd >= 0) close(file_fd);
        return fail(std::string("the ") + what + " file " + path + ": " + std::strerror(e));
    };
    if (!open_stream(output_path_, file_fd, "output") || !open_stream(error_path_, err_file_fd, "error"))
        return false;

    // everything the child needs is made here: between fork and exec it only makes system calls
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* path = argv[0].c_str();
    const char* dir = work_dir.empty() ? nullptr : work_dir.c_str();
    const int out_fd = file_fd >= 0 ? file_fd : pipe_stdout ? fds[1] : channel ? chan[1] : -1;
    const int in_fd = channel ? chan[1] : -1;
    const int err_fd = err_file_fd >= 0 ? err_file_fd : file_fd;
    const bool err_to_file = err_fd >= 0;
    const bool own_group = !in_parent_group_;
    const bool quiet = quiet_stderr_;
    const bool kept = kept_to_end_;
    const pid_t parent = getpid();
    // where close_range cannot mark them, the descriptors up to this bound are marked one by one
    const long open_max = std::clamp<long>(sysconf(_SC_OPEN_MAX), 256, 1L << 16);
    pid_t pid = -1;
    int fork_errno = 0;
    bool refused = false;
    const std::function<void()> spawn = [&] {
        const std::lock_guard<std::mutex> lk(c.lock);
        if (c.stopping) {
            refused = true;
            return;
        }
        pid = fork();
        if (pid == 0) {
            die_with_parent(parent);
            if (own_group) setpgid(0, 0);
            // the program starts with the signals' own actions and none blocked, whatever this program set
            for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            if (in_fd >= 0) {
                dup2(in_fd, 0);
            } else {
                const int null = open("/dev/null", O_RDONLY);
                if (null > 0) {
                    dup2(null, 0);
                    close(null);
                }
            }
            if (out_fd >= 0) dup2(out_fd, 1);
            if (err_to_file) dup2(err_fd, 2);
            if (quiet && !err_to_file) {
                const int sink = open("/dev/null", O_WRONLY);
                if (sink > 0) dup2(sink, 2), close(sink);
            }
            // the program gets the three descriptors it is given and no other: a file or socket this process has
            // open (a file being written, a server's listening socket) is not held by the program as well
            if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
                for (int fd = 3; fd < open_max; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
            if (!dir || chdir(dir) == 0) execv(path, args.data());
            const int e = errno;
            if (write(report[1], &e, sizeof e) < 0) {
            }
            _exit(127);
        }
        if (pid < 0) fork_errno = errno;
        else {
            c.running.push_back(pid);
            if (kept) c.kept.push_back(pid);
        }
    };
    on_spawner(c, spawn);
    if (file_fd >= 0) close(file_fd);
    if (err_file_fd >= 0) close(err_file_fd);
    close(report[1]);
    if (pipe_stdout) close(fds[1]);
    if (channel) close(chan[1]);
    int child_errno = 0;
    if (pid > 0) {
        ssize_t n;
        while ((n = read(report[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(sizeof child_errno)) child_errno = 0;
    }
    close(report[0]);
    if (pid <= 0 || child_errno != 0) {
        if (pipe_stdout) close(fds[0]);
        if (channel) close(chan[0]);
        if (pid > 0) {
            pid_ = pid;
            reaped_ = false;
            reap(true);
            pid_ = -1;
        }
        if (refused) return fail(argv[0] + ": the program is being stopped");
        return fail(argv[0] + ": " + std::strerror(pid > 0 ? child_errno : fork_errno));
    }
    pid_ = pid;
    reaped_ = false;
    signaled_ = false;
    exit_code_ = -1;
    term_signal_ = 0;
    own_group_ = own_group;
    if (pipe_stdout) {
        pipe_fd_ = fds[0];
        output_ended_ = false;
        fcntl(pipe_fd_, F_SETFL, fcntl(pipe_fd_, F_GETFL) | O_NONBLOCK);
    }
    if (channel) channel_fd_ = chan[0];
    return true;
}

void Process::reap(bool block) {
    if (!started() || reaped_) return;
    // wait for the end without reaping, then reap and leave the list under its lock: a stop never signals a
    // group whose id has been given free
    if (block) {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }
    Children& c = children();
    const std::lock_guard<std::mutex> lk(c.lock);
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_ || r < 0) {
        c.running.erase(std::remove(c.running.begin(), c.running.end(), pid_), c.running.end());
        c.kept.erase(std::remove(c.kept.begin(), c.kept.end(), pid_), c.kept.end());
    }
    if (r == pid_) {
        reaped_ = true;
        if (WIFEXITED(st)) {
            signaled_ = false;
            exit_code_ = WEXITSTATUS(st);
        } else {
            signaled_ = true;
            exit_code_ = -1;
            term_signal_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        }
    } else if (r < 0) {
        // Not our child any more (reaped elsewhere): count it as a failed end.
        reaped_ = true;
        signaled_ = true;
    }
}

bool Process::running() {
    if (!started()) return false;
    reap(false);
    return !reaped_;
}

long Process::available() const {
    if (pipe_fd_ < 0) return 0;
    int n = 0;
    if (ioctl(pipe_fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

long Process::read_some(char* buf, size_t max) {
    if (pipe_fd_ < 0 || max == 0) return 0;
    ssize_t n;
    do {
        n = read(pipe_fd_, buf, max);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    if (n == 0) output_ended_ = true;
    return static_cast<long>(n);
}

void Process::close_pipe() {
    if (pipe_fd_ >= 0) close(pipe_fd_);
    pipe_fd_ = -1;
}

void Process::stop(Clock& clock, Millis grace_ms) {
    // Once the leader is reaped its group id may be given to another program's group: only a
    // child not yet reaped (running or a zombie, which keeps the id reserved) is signalled.
    if (!started() || reaped_) return;
    signal(SIGTERM);
    kill(pid_, SIGCONT);
    Millis start = clock.now_ms();
    // the end is watched without reaping, so that the KILL below still reaches what the child left in its group
    while (!has_ended() && clock.now_ms() - start < grace_ms) clock.sleep_ms(20);
    signal(SIGKILL);
    reap(true);
}

bool Process::has_ended() const { return started() && (reaped_ || pid_has_ended(pid_)); }

bool Process::signal(int sig) {
    if (!started() || reaped_) return false;
    return (own_group_ ? killpg(pid_, sig) : kill(pid_, sig)) == 0;
}

namespace {

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "segmentation fault";
        case SIGABRT: return "aborted";
        case SIGBUS: return "bus error";
        case SIGFPE: return "arithmetic exception";
        case SIGILL: return "illegal instruction";
        case SIGKILL: return "killed";
        case SIGTERM: return "terminated";
        case SIGPIPE: return "broken pipe";
        default: return nullptr;
    }
}

}  // namespace

std::string end_text_of(int st) {
    if (st == -1) return "was lost (no wait status)";
    if (WIFEXITED(st)) return "ended with exit code " + std::to_string(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) {
        const int sig = WTERMSIG(st);
        const char* name = signal_name(sig);
        const std::string what = name ? std::string(name) + ", signal " + std::to_string(sig)
                                      : "signal " + std::to_string(sig);
        return (sig == SIGKILL || sig == SIGTERM ? "was killed (" : "crashed (") + what + ")";
    }
    return "ended with wait status " + std::to_string(st);
}

std::string Process::end_text() const {
    if (!started() || !reaped_) return "has not ended";
    if (!signaled_) return end_text_of(exit_code_ << 8);
    if (term_signal_ == 0) return end_text_of(-1);
    return end_text_of(term_signal_ & 0x7f);
}

bool Process::wait(Clock& clock, Millis timeout_ms, Millis step_ms) {
    if (!started()) return true;
    Millis start = clock.now_ms();
    while (running()) {
        if (timeout_ms >= 0 && clock.now_ms() - start >= timeout_ms) return false;
        clock.sleep_ms(step_ms > 0 ? step_ms : 1);
    }
    return true;
}

std::string LineCarry::take(std::string_view chunk, bool at_end) {
    carry_.append(chunk.data(), chunk.size());
    if (at_end) {
        std::string out;
        out.swap(carry_);
        return out;
    }
    size_t nl = carry_.find_last_of('\n');
    if (nl == std::string::npos) {
        if (carry_.size() <= max_carry_) return {};
        std::string out;
        out.swap(carry_);
        return out;
    }
    std::string out = carry_.substr(0, nl + 1);
    carry_.erase(0, nl + 1);
    return out;
}

}  // namespace kz::pf
