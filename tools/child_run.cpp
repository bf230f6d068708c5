#include "child_run.h"

#include "process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

namespace kz::tools {
namespace {

// The child's message: one byte of kind (0 result, 1 refusal), the text's length in eight bytes (little-endian),
// the text. Anything shorter is no message: the child died on the way.
constexpr std::size_t kHead = 9;

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Reads up to n bytes; how many came before the end of the pipe.
std::size_t read_all(int fd, char* p, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// The child's side: where its message goes and what its refusal says.
int g_pipe = -1;
const std::function<std::string(std::exception_ptr)>* g_refused = nullptr;

[[noreturn]] void send_and_end(char kind, const std::string& text) {
    char head[kHead];
    head[0] = kind;
    const std::uint64_t n = text.size();
    for (int k = 0; k < 8; ++k) head[1 + k] = static_cast<char>(n >> (8 * k) & 0xff);
    const bool ok = write_all(g_pipe, head, kHead) && write_all(g_pipe, text.data(), text.size());
    ::_exit(ok ? 0 : 1);
}

// Called for the exception that the work let out, where it was thrown (nothing has unwound).
[[noreturn]] void on_terminate() {
    std::string text = "an exception of unknown kind";
    try {
        if (g_refused) text = (*g_refused)(std::current_exception());
    } catch (...) {
    }
    send_and_end(1, text);
}

}  // namespace

std::string describe_wait_status(int status) { return kz::pf::end_text_of(status); }

ChildEnd run_in_child(const std::function<std::string()>& work,
                      const std::function<std::string(std::exception_ptr)>& refused) {
    ChildEnd end;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        end.text = std::string("cannot start a child process: ") + std::strerror(errno);
        return end;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        end.text = std::string("cannot start a child process: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return end;
    }
    if (pid == 0) {
        // the child ends with the adapter, also when the adapter is killed outright: this thread waits for it
        kz::pf::die_with_parent(parent);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        ::close(fds[0]);
        g_pipe = fds[1];
        g_refused = &refused;
        ::signal(SIGPIPE, SIG_DFL);
        std::set_terminate(on_terminate);
        std::string result;
        try {
            // a thread's first frame catches nothing: what the work throws goes straight to on_terminate
            std::thread t([&] { result = work(); });
            t.join();
        } catch (const std::system_error&) {
            send_and_end(1, "cannot start a thread in the child process");
        }
        send_and_end(0, result);
    }

    ::close(fds[1]);
    char head[kHead];
    bool whole = read_all(fds[0], head, kHead) == kHead;
    if (whole) {
        std::uint64_t n = 0;
        for (int k = 0; k < 8; ++k) n |= static_cast<std::uint64_t>(static_cast<unsigned char>(head[1 + k])) << (8 * k);
        // the length comes from our own child; a torn message is found by its end, not by trusting it: the text
        // grows by what arrives, in steps of at most 64 MB
        std::string& text = end.text;
        while (whole && text.size() < n) {
            const std::size_t at = text.size();
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n - at, std::uint64_t{1} << 26));
            text.resize(at + want);
            const std::size_t got = read_all(fds[0], text.data() + at, want);
            text.resize(at + got);
            whole = got == want;
        }
        char extra;
        whole = whole && read_all(fds[0], &extra, 1) == 0;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    if (whole && status == 0 && (head[0] == 0 || head[0] == 1)) {
        end.kind = head[0] == 0 ? ChildEnd::Delivered : ChildEnd::Refused;
        return end;
    }
    end.kind = ChildEnd::Died;
    end.text = describe_wait_status(status);
    if (WIFEXITED(status) && status != -1) end.text += " before handing back its result";
    return end;
}

}  // namespace kz::tools
