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

bool run_command(const std::vector<std::string>& argv, const std::string& scratch, int timeout_s, std::string* out,
                 size_t max, std::string* bound) {
    if (bound) bound->clear();
    static std::atomic<unsigned> seq{0};
    const std::string out_path = scratch + "/cmd." + std::to_string(getpid()) + "." + std::to_string(++seq) + ".out";
    unlink(out_path.c_str());
    pf::Process p;
    p.output_to(out_path);
    std::string err;
    if (!p.start(argv, scratch, false, &err)) {
        *out = err;
        unlink(out_path.c_str());
        return false;
    }
    const bool ended = p.wait(pf::system_clock(), static_cast<pf::Millis>(timeout_s) * 1000, 20);
    if (!ended) p.stop(pf::system_clock(), 0);
    *out = read_text(out_path, max + 1);
    unlink(out_path.c_str());
    const bool whole = out->size() <= max;
    const std::string name = fs::path(argv[0]).filename().string();
    if (!whole) {
        out->resize(max);
        *out += "\n(" + argv[0] + " said more than " + std::to_string(max) + " bytes)";
        if (bound) *bound = name + "'s answer was more than its bound of " + std::to_string(max) + " bytes";
    }
    if (!ended) {
        *out += "\n(" + argv[0] + " took longer than " + std::to_string(timeout_s) + " s: stopped)";
        if (bound) *bound = name + " took longer than its bound of " + std::to_string(timeout_s) + " s and was stopped";
    }
    return ended && whole && p.succeeded();
}

}  // namespace kz::batch
