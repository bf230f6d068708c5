/*
 * Forks, executes a program and learns through a close-on-exec pipe whether that worked. A
 * successful execv closes the child's write end, so the parent reads end of file; a failed step
 * sends its number and errno instead. The parent blocks until one of the two happens. A child that
 * failed is reaped here, while a running one is left for the caller to wait for.
 */
#include "batch_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kz::batch {

pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& out_path,
            bool new_group, std::string* err) {
    if (argv.empty()) return -1;
    // everything the child needs is made before the fork: after it only calls that are safe in a child of a
    // process with threads
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *err = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *err = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        if (new_group) setpgid(0, 0);
        // Linux sends this signal when the thread that forked ends, so that thread must outlive
        // the child.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before the prctl call, no signal would ever come; a changed parent
        // pid shows it.
        if (getppid() != parent) _exit(127);
        // A blocked signal mask and an ignored SIGPIPE both survive execv, so they are reset for
        // the program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        int step = 0;
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        if (chdir(dir.c_str()) != 0) {
            step = 1;
        } else {
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out < 0) {
                step = 2;
            } else {
                dup2(out, 1);
                dup2(out, 2);
                execv(args[0], args.data());
                step = 3;
            }
        }
        int report[2] = {step, errno};
        ssize_t w = write(fds[1], report, sizeof report);
        (void)w;
        _exit(127);
    }
    if (new_group) setpgid(pid, pid);  // also from here, so the group exists before anyone signals it
    // While the parent held this end open, the read below would never see end of file.
    close(fds[1]);
    int report[2] = {0, 0};
    ssize_t n;
    do {
        n = read(fds[0], report, sizeof report);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof report)) {
        static const char* const what[] = {"", "the folder", "the output file", "the program"};
        *err = std::string(what[report[0] & 3]) + " " + (report[0] == 1 ? dir : report[0] == 2 ? out_path : argv[0]) +
               ": " + std::strerror(report[1]);
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

}  // namespace kz::batch
