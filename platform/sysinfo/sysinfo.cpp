#include "sysinfo/sysinfo.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "process/process.h"

namespace kz::pf {

bool memory_can_hold(std::uint64_t bytes) {
    // Below a MB nothing can refuse a block (the limit counts whole MB, and every machine holds a MB), so that the
    // many small arrays the kit sizes do not each cost a call into the system for the page count.
    if (bytes < (std::uint64_t{1} << 20)) return true;
    if (const char* limit = std::getenv("KZ_MEMORY_LIMIT_MB")) {
        char* end = nullptr;
        const unsigned long long mb = std::strtoull(limit, &end, 10);
        if (end != limit && mb > 0 && bytes / (1024 * 1024) >= mb) return false;
    }
    // nor beyond what the address-space limit leaves the process beside what it has mapped already
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
        std::uint64_t mapped_pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> mapped_pages;
        const std::uint64_t mapped = mapped_pages * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
        const std::uint64_t limit = as.rlim_cur;
        if (mapped >= limit || bytes > limit - mapped) return false;
    }
    // the machine's memory does not change while the process runs: asked for once (each ask is a system call,
    // and the kit asks at every sizing of an array of a MB or more)
    static const long pages = sysconf(_SC_PHYS_PAGES);
    static const long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return true;
    return bytes / static_cast<std::uint64_t>(page) <= static_cast<std::uint64_t>(pages);
}

bool memory_mb(std::uint64_t* total_mb, std::uint64_t* available_mb) {
    std::ifstream f("/proc/meminfo");
    std::uint64_t total = 0, avail = 0;
    bool have_total = false, have_avail = false;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream is(line);
        std::string key;
        std::uint64_t kb = 0;
        is >> key >> kb;
        if (key == "MemTotal:") {
            total = kb * 1024;
            have_total = true;
        } else if (key == "MemAvailable:") {
            avail = kb * 1024;
            have_avail = true;
        }
    }
    if (!have_total || !have_avail) {
        struct sysinfo si;
        if (sysinfo(&si) != 0) return false;
        total = static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
        avail = static_cast<std::uint64_t>(si.freeram + si.bufferram) * si.mem_unit;
    }
    *total_mb = total / 1048576;
    *available_mb = avail / 1048576;
    return true;
}

std::string own_program_path(const std::string& fallback) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : fallback;
}

bool shell_open(const std::string& path, const std::string& opener) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return false;
    std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* bad : {".sh", ".bat", ".cmd", ".exe", ".com", ".desktop", ".py", ".pl", ".run", ".appimage", ".jar"})
        if (ext == bad) return false;
    // "--" is not understood by every opener: a leading '-' is made a relative path instead
    std::string arg = path[0] == '-' ? "./" + path : path;
    Process p;
    if (!p.start({opener, arg}, "", false)) return false;
    // the opener returns quickly; it is waited for so it leaves no zombie behind
    p.wait(system_clock(), 10000, 20);
    return true;
}

}  // namespace kz::pf
