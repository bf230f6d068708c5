#include "child_run.h"

#include "process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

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

// The resident memory of a process (its /proc statm) in bytes; 0 when it cannot be read.
std::size_t resident_bytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return 0;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The resident pages a process holds of its own (private: neither shared with its parent, as the pages it
// inherited are until either writes them, nor with anything else), from its /proc smaps_rollup, in bytes; false
// when that cannot be read.
bool private_bytes(pid_t pid, std::size_t& bytes) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    std::size_t got = 0;
    for (ssize_t n; got < sizeof buf - 1 && (n = ::read(fd, buf + got, sizeof buf - 1 - got)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buf[got] = '\0';
    unsigned long long kb = 0;
    int found = 0;
    for (const char* key : {"Private_Clean:", "Private_Dirty:"}) {
        const char* at = std::strstr(buf, key);
        unsigned long long v = 0;
        if (at && std::sscanf(at + std::strlen(key), "%llu", &v) == 1) kb += v, ++found;
    }
    if (found != 2) return false;
    bytes = static_cast<std::size_t>(kb) << 10;
    return true;
}

// How often the parent looks at a bounded child.
constexpr int kWatchMs = 10;

}  // namespace

std::string describe_wait_status(int status) { return kz::pf::end_text_of(status); }

ChildEnd run_in_child(const std::function<std::string()>& work,
                      const std::function<std::string(std::exception_ptr)>& refused, const ChildBounds& bounds) {
    ChildEnd end;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        end.text = std::string("cannot start a child process: ") + std::strerror(errno);
        return end;
    }
    const pid_t parent = ::getpid();
    // what the parent holds now: the child starts with it (its pages shared until written); where the child's own
    // pages cannot be read, its resident pages beyond this count
    const std::size_t held = bounds.memory_bytes > 0 ? resident_bytes(parent) : 0;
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
        // and leads a group of its own: whatever the work starts is ended with it
        ::setpgid(0, 0);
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

    ::setpgid(pid, pid);  // either side may come first
    ::close(fds[1]);
    // the child's message as it arrives, the child watched meanwhile when it is bounded
    using Clock = std::chrono::steady_clock;
    const bool bounded = bounds.deadline != Clock::time_point::max() || bounds.memory_bytes > 0;
    std::string got;
    std::vector<char> buf(std::size_t{1} << 20);
    Clock::time_point next_look = Clock::now(), next_count = next_look;
    // whether the child holds more than its bound of its own: its resident pages are looked at every time, as a
    // child cannot hold more of its own than it holds in all; only beyond the bound are its own pages counted, a
    // walk over all its pages that is done no more often than ten times the time it takes
    auto over_memory = [&](Clock::time_point now) {
        const std::size_t resident = resident_bytes(pid);
        if (resident <= bounds.memory_bytes || now < next_count) return false;
        std::size_t own = 0;
        if (!private_bytes(pid, own)) own = resident > held ? resident - held : 0;
        const auto took = Clock::now() - now;
        next_count = now + std::max<Clock::duration>(std::chrono::milliseconds(kWatchMs), 10 * took);
        return own > bounds.memory_bytes;
    };
    for (;;) {
        int wait_ms = -1;
        if (bounded) {
            const auto now = Clock::now();
            if (now >= next_look) {
                if (now >= bounds.deadline) {
                    end.bound = ChildEnd::TimeBound;
                } else if (bounds.memory_bytes > 0 && over_memory(now)) {
                    end.bound = ChildEnd::MemoryBound;
                }
                if (end.bound != ChildEnd::NoBound) break;
                next_look = now + std::chrono::milliseconds(kWatchMs);
            }
            wait_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next_look - now).count());
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t r = ::read(fds[0], buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;  // the end of the pipe: the child has ended or is ending
        got.append(buf.data(), static_cast<std::size_t>(r));
    }
    if (end.bound != ChildEnd::NoBound) ::killpg(pid, SIGKILL);
    char head[kHead] = {};
    bool whole = got.size() >= kHead;
    if (whole) {
        std::memcpy(head, got.data(), kHead);
        std::uint64_t n = 0;
        for (int k = 0; k < 8; ++k) n |= static_cast<std::uint64_t>(static_cast<unsigned char>(head[1 + k])) << (8 * k);
        // the length comes from our own child; a torn message is found by its end, not by trusting it
        whole = got.size() - kHead == n;
        if (whole) {
            got.erase(0, kHead);
            end.text = std::move(got);
        }
    }
    ::close(fds[0]);
    // the child's end, then what it left in its group (its id kept until the child is reaped), then the reaping
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::killpg(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    if (end.bound != ChildEnd::NoBound) {
        end.kind = ChildEnd::Stopped;
        end.text = end.bound == ChildEnd::TimeBound ? "stopped at its time limit" : "stopped at its memory bound";
        return end;
    }
    if (whole && status == 0 && (head[0] == 0 || head[0] == 1)) {
        end.kind = head[0] == 0 ? ChildEnd::Delivered : ChildEnd::Refused;
        return end;
    }
    end.kind = ChildEnd::Died;
    end.text = describe_wait_status(status);
    if (status != -1 && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    if (WIFEXITED(status) && status != -1) end.text += " before handing back its result";
    return end;
}

}  // namespace kz::tools
