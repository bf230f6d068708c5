#include "batch_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <algorithm>
#include <atomic>

#include "process/process.h"

namespace kz::batch {

namespace fs = std::filesystem;

std::string self_exe() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string read_text(const std::string& path, size_t max) {
    std::ifstream f(path, std::ios::binary);
    std::string s(max, '\0');
    f.read(s.data(), static_cast<std::streamsize>(max));
    s.resize(static_cast<size_t>(f.gcount()));
    return s;
}

// Writes the file whole: beside it first, flushed to disk, then renamed over it.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && fsync(fd) == 0;
    close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}


// A label as the log shows it: printable bytes, at most 200.
std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200)) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    if (s.size() > 200) out += "...";
    return out;
}

using kz::tools::ToolLog;

std::string exec_note(const std::string& text) { return ToolLog("batch server", ToolLog::Stamp::Program).text(text); }

bool add_exec_note(const std::string& dir, const std::string& text) {
    ToolLog note("batch server", ToolLog::Stamp::Program);
    if (!note.open(dir + "/EXEC.LOG", ToolLog::Open::Append)) return false;
    note.line(text);
    note.close();
    return note.error() == 0;
}

// Bytes under a folder: its own files, not what its symbolic links name.
int64_t usage(const std::string& dir) {
    int64_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // a symbolic link counts as itself, never as what it names (a file or folder outside may be anyone's)
        std::error_code e2;
        if (it->is_symlink(e2) || !it->is_regular_file(e2)) continue;
        const auto size = it->file_size(e2);
        if (!e2) total += static_cast<int64_t>(size);
    }
    return total;
}

int kill_left(pid_t group, const std::string& dir) {
    if (group <= 1) return 0;
    int killed = 0;
    DIR* d = opendir("/proc");
    if (!d) return 0;
    const std::string prefix = dir + "/";
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 1 || pid == getpid()) continue;
        const std::string proc = "/proc/" + std::string(e->d_name);
        // the group is the fifth field of stat, after the name in parentheses (which may hold blanks)
        const std::string stat = read_text(proc + "/stat", 4096);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream is(stat.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0;
        if (!(is >> state >> ppid >> pgrp) || pgrp != group) continue;
        char buf[4096];
        const ssize_t n = readlink((proc + "/cwd").c_str(), buf, sizeof buf - 1);
        if (n <= 0) continue;
        const std::string cwd(buf, static_cast<size_t>(n));
        if ((cwd == dir || cwd.rfind(prefix, 0) == 0) && kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++killed;
    }
    closedir(d);
    return killed;
}

std::string said(const std::string& text) {
    constexpr size_t kMost = 1000;
    std::string out;
    bool more = false;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) end = text.size();
        std::string line;
        for (size_t i = from; i < std::min(end, from + kMost + 1); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            line += c == '\t' ? ' ' : (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
        }
        const size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        if (a != std::string::npos) {
            if (out.size() >= kMost) {
                more = true;
                break;
            }
            out += (out.empty() ? "" : " / ") + line.substr(a, b - a + 1);
        }
        from = end + 1;
    }
    if (out.size() > kMost) {
        out.resize(kMost);
        more = true;
    }
    return more ? out + "..." : out;
}

Command::~Command() { stop(); }

bool Command::start(const std::vector<std::string>& argv, const std::string& scratch, int timeout_s, size_t max) {
    stop();
    static std::atomic<unsigned> seq{0};
    const std::string base = scratch + "/cmd." + std::to_string(getpid()) + "." + std::to_string(++seq);
    out_path_ = base + ".out";
    err_path_ = base + ".err";
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
    out_.clear();
    err_.clear();
    bound_.clear();
    ok_ = timed_out_ = false;
    name_ = fs::path(argv.empty() ? std::string() : argv[0]).filename().string();
    timeout_s_ = timeout_s;
    max_ = max;
    proc_ = std::make_unique<pf::Process>();
    proc_->output_to(out_path_);
    proc_->error_to(err_path_);
    if (!proc_->start(argv, scratch, false, &err_)) {
        proc_.reset();
        unlink(out_path_.c_str());
        unlink(err_path_.c_str());
        return false;
    }
    until_ = Clock::now() + std::chrono::seconds(timeout_s);
    return true;
}

bool Command::done() {
    if (!proc_) return false;
    if (proc_->running()) {
        if (Clock::now() < until_) return false;
        proc_->stop(pf::system_clock(), 0);
        timed_out_ = true;
        bound_ = name_ + " took longer than its bound of " + std::to_string(timeout_s_) + " s and was stopped";
    }
    finish(!timed_out_);
    return true;
}

void Command::stop() {
    if (!proc_) return;
    proc_->stop(pf::system_clock(), 0);
    finish(false);
}

void Command::finish(bool ended) {
    out_ = read_text(out_path_, max_ + 1);
    err_ = read_text(err_path_, 1 << 16);
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
    const bool whole = out_.size() <= max_;
    if (!whole) {
        out_.resize(max_);
        bound_ = name_ + "'s answer was more than its bound of " + std::to_string(max_) + " bytes";
    }
    ok_ = ended && whole && proc_->succeeded();
    proc_.reset();
}

std::string Command::words() const {
    if (!bound_.empty()) return bound_;
    std::string w = said(err_);
    const std::string o = said(out_);
    if (!o.empty()) w += (w.empty() ? "" : " / ") + o;
    return w.empty() ? name_ + " said nothing" : w;
}

}  // namespace kz::batch
