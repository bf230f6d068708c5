// Helpers shared by the tests: a temporary folder removed at the end of the test, the thread setting for one
// block.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kz_test {

class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "kztest.XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        const char* p = mkdtemp(buf.data());
        path_ = p ? p : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A small file system of its own (a tmpfs of kb kilobytes) mounted on an empty folder for the life of the object,
// to see writes fail for want of space or on a read-only disk. Mounting needs the right to (root): ok() is false
// where it is refused, and the test then says so and skips.
class SmallDisk {
public:
    SmallDisk(const std::string& dir, long kb) : dir_(dir) {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        const std::string size = "size=" + std::to_string(kb) + "k";
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return mounted_; }
    // The disk made read-only, or its size changed (not below what it holds).
    bool read_only() { return mounted_ && mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    bool resize(long kb) {
        const std::string size = "size=" + std::to_string(kb) + "k";
        return mounted_ && mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT, size.c_str()) == 0;
    }
    // Kilobytes in use.
    long used_kb() const {
        struct statvfs st {};
        if (statvfs(dir_.c_str(), &st) != 0) return -1;
        return static_cast<long>((st.f_blocks - st.f_bfree) * st.f_frsize / 1024);
    }
    // Fills what is left with one file.
    void fill(const std::string& name = "filler") const {
        std::FILE* fp = std::fopen((dir_ + "/" + name).c_str(), "wb");
        if (!fp) return;
        const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), fp) == block.size() && std::fflush(fp) == 0) {
        }
        std::fclose(fp);
    }
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

// Files of this process may grow to at most `bytes` for the life of the object: a write beyond is refused with
// "File too large" (EFBIG) instead of ending the process, wherever it happens, also in a writer's buffered close.
// Needs no rights; ok() is false when the limit could not be set.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = old_;
        lim.rlim_cur = static_cast<rlim_t>(bytes);
        set_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        if (set_) setrlimit(RLIMIT_FSIZE, &old_);
        if (previous_ != SIG_ERR) std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return set_; }

private:
    struct rlimit old_ {};
    void (*previous_)(int) = SIG_ERR;
    bool set_ = false;
};

#ifdef KZ_TEST_DATA_DIR
// The files kept under tests/data/fuzz-regress/<reader>/ (inputs that once broke that reader),
// sorted by name.
inline std::vector<std::string> regress_inputs(const std::string& reader) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(KZ_TEST_DATA_DIR) + "/fuzz-regress/" + reader, ec))
        if (e.is_regular_file()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}
#endif

// The address space this process has mapped now, in bytes (0 when unknown): what a child's address-space limit
// is set beside.
inline uint64_t mapped_bytes() {
    std::ifstream f("/proc/self/status");
    std::string key;
    uint64_t kb = 0;
    while (f >> key)
        if (key == "VmSize:" && f >> kb) return kb * 1024;
    return 0;
}

// The environment variable `name` set to `value` for the life of the object, restored (or removed) after it.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv(name, value, 1);
    }
    ~EnvSetting() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// KZ_THREADS set to `threads` for the life of the object, restored (or removed) after it.
class ThreadSetting : public EnvSetting {
public:
    explicit ThreadSetting(const char* threads) : EnvSetting("KZ_THREADS", threads) {}
};

// A file that holds exactly the text.
inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The whole content of a file ("" when it cannot be read).
inline std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The process's resident memory now and at its peak, in KB, from /proc/self/status (-1 when it does not say);
// reset_peak_resident starts the peak afresh from what is resident now (0, or -1 when the system does not let it).
inline int status_kb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atoi(line.c_str() + std::char_traits<char>::length(key));
    return -1;
}
inline int resident_kb() { return status_kb("VmRSS:"); }
inline int peak_resident_kb() { return status_kb("VmHWM:"); }
inline int reset_peak_resident() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return f.good() ? 0 : -1;
}

// The most resident memory f takes beyond what was resident before it, in KB (-1 when the system does not say).
template <class F>
int resident_growth_kb(F&& f) {
    const int before = resident_kb();
    if (before < 0 || reset_peak_resident() != 0) return -1;
    f();
    const int peak = peak_resident_kb();
    return peak < 0 ? -1 : peak - before;
}

// Limits the address space of this process to what it has mapped now and `room` bytes more (for a death test's
// child, so that a fault under test cannot take the machine); false when the limit cannot be set.
inline bool limit_address_space(std::uint64_t room) {
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit as{};
    as.rlim_cur = pages * 4096 + room;
    as.rlim_max = RLIM_INFINITY;
    return setrlimit(RLIMIT_AS, &as) == 0;
}

// For a death test's child: under an address-space limit of `room` bytes more than it has mapped, measures each
// piece of work `each` hands to its `measure(name, work)` and ends the process: 0 when none grew the resident
// memory by `limit_kb` or more, 1 naming the worst on stderr when one did, 2 when the limit cannot be set, 3 when
// the system does not say.
template <class Each>
[[noreturn]] void exit_unless_each_grows_less(std::uint64_t room, int limit_kb, Each&& each) {
    if (!limit_address_space(room)) std::exit(2);
    int worst = 0;
    std::string worst_name;
    each([&](const std::string& name, auto&& work) {
        const int took = resident_growth_kb(work);
        if (took < 0) std::exit(3);
        if (took > worst) worst = took, worst_name = name;
    });
    if (worst >= limit_kb) {
        std::fprintf(stderr, "%s took %d KB\n", worst_name.c_str(), worst);
        std::exit(1);
    }
    std::exit(0);
}

// The largest single allocation made while one of these lives, taken from the sanitizers' allocator hook
// (available() is false in a build without them). Bounds what a reader takes from a hostile file without
// timing it. Allocations of other threads count too.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

class LargestAllocation {
public:
    static bool available() { return installed(); }
    LargestAllocation() {
        installed();
        largest().store(0);
        active().store(true);
    }
    ~LargestAllocation() { active().store(false); }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;
    std::size_t bytes() const { return largest().load(); }

private:
    static std::atomic<bool>& active() {
        static std::atomic<bool> a{false};
        return a;
    }
    static std::atomic<std::size_t>& largest() {
        static std::atomic<std::size_t> n{0};
        return n;
    }
    static void on_malloc(const volatile void*, std::size_t size) {
        if (!active().load(std::memory_order_relaxed)) return;
        std::size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void on_free(const volatile void*) {}
    static bool installed() {
        static const bool ok = __sanitizer_install_malloc_and_free_hooks &&
                               __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
        return ok;
    }
};

}  // namespace kz_test
