#include "process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kz::pf {

Process::~Process() {
    if (started() && !reaped_) stop(system_clock(), 500);
    close_pipe();
}

bool Process::start(const std::vector<std::string>& argv, const std::string& work_dir, bool pipe_stdout,
                     std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (started()) return fail("a program is already running");
    if (argv.empty() || argv[0].empty()) return fail("no program given");
    int fds[2] = {-1, -1};
    if (pipe_stdout && pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (pipe_stdout) posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    if (!work_dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, work_dir.c_str());
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGTERM);
    sigaddset(&def, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0].c_str(), &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (pipe_stdout) close(fds[1]);
    if (rc != 0) {
        if (pipe_stdout) close(fds[0]);
        return fail(argv[0] + ": " + std::strerror(rc));
    }
    pid_ = pid;
    reaped_ = false;
    signaled_ = false;
    exit_code_ = -1;
    if (pipe_stdout) {
        pipe_fd_ = fds[0];
        fcntl(pipe_fd_, F_SETFL, fcntl(pipe_fd_, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void Process::reap(bool block) {
    if (!started() || reaped_) return;
    int st = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        reaped_ = true;
        if (WIFEXITED(st)) {
            signaled_ = false;
            exit_code_ = WEXITSTATUS(st);
        } else {
            signaled_ = true;
            exit_code_ = -1;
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
    killpg(pid_, SIGTERM);
    if (!reaped_) kill(pid_, SIGCONT);
    Millis start = clock.now_ms();
    while (!reaped_ && clock.now_ms() - start < grace_ms) {
        clock.sleep_ms(20);
        reap(false);
    }
    killpg(pid_, SIGKILL);
    reap(true);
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
