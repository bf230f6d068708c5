#include "tool_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace kz::tools {

namespace {

// The whole of text, on as many writes as the file takes: 0, or the system's code of the write that failed.
int write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;  // nothing taken of a write that asked for room
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

std::string log_time() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

ToolLog::ToolLog(std::string program, Stamp stamp) : program_(std::move(program)), stamp_(stamp) {}

ToolLog::~ToolLog() { close(); }

bool ToolLog::open(const std::string& path, Open how) {
    std::lock_guard<std::mutex> g(mu_);
    if (fd_ >= 0) ::close(fd_);
    const int mode = how == Open::Append ? O_APPEND : O_TRUNC;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644);
    error_ = 0;
    return fd_ >= 0;
}

void ToolLog::close() {
    std::lock_guard<std::mutex> g(mu_);
    if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    fd_ = -1;
}

int ToolLog::error() {
    std::lock_guard<std::mutex> g(mu_);
    return error_;
}

std::string ToolLog::text(const std::string& what) const {
    std::string l;
    if (stamp_ == Stamp::TimeAndProgram) l = log_time() + " ";
    if (stamp_ != Stamp::None) l += program_ + ": ";
    return l + what + "\n";
}

void ToolLog::line(const std::string& what) {
    const std::string l = text(what);
    std::lock_guard<std::mutex> g(mu_);
    if (fd_ >= 0)
        if (const int e = write_all(fd_, l); e != 0 && error_ == 0) error_ = e;
    if (echo_) write_all(STDERR_FILENO, l);
}

}  // namespace kz::tools
