#include "fuzz_common.h"

#include "forms/KZforms_ctm.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace kz_fuzz {
namespace {

std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> f;
    return f;
}

void remove_files() {
    for (const auto& [suffix, path] : files()) std::remove(path.c_str());
}

constexpr const char* kSeedsFlag = "--kz-seeds=";

}  // namespace

const char* as_file(const std::uint8_t* data, std::size_t size, const char* suffix) {
    auto& f = files();
    auto it = f.find(suffix);
    if (it == f.end()) {
        if (f.empty()) std::atexit(remove_files);
        // in memory where the system offers it ($TMPDIR, when set, decides)
        std::error_code ec;
        fs::path tmp = !std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                                   : fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        const std::string name = "kzfuzz-" + std::to_string(getpid()) + "-" + std::to_string(f.size()) + suffix;
        it = f.emplace(suffix, (tmp / name).string()).first;
    }
    std::FILE* fp = std::fopen(it->second.c_str(), "wb");
    if (!fp) {
        std::perror(it->second.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
    std::fclose(fp);
    return it->second.c_str();
}

std::string in(const std::string& dir, const std::string& name) { return dir + "/" + name; }

namespace {

std::map<std::string, std::string>& scratch_folders() {
    static std::map<std::string, std::string> made;
    return made;
}

// The scratch folders go with the run that made them.
void remove_scratch_folders() {
    for (const auto& [tag, dir] : scratch_folders()) {
        std::error_code ec;
        if (dir != "/tmp") fs::remove_all(dir, ec);
    }
}

}  // namespace

const std::string& scratch_folder(const char* tag) {
    auto& made = scratch_folders();
    auto it = made.find(tag);
    if (it == made.end()) {
        if (made.empty()) std::atexit(remove_scratch_folders);
        std::string t = std::string("/tmp/kzfuzz-") + tag + ".XXXXXX";
        const char* p = mkdtemp(t.data());
        it = made.emplace(tag, p ? std::string(p) : std::string("/tmp")).first;
    }
    return it->second;
}

void put(const std::string& path, const void* data, std::size_t size) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return;
    if (size > 0) std::fwrite(data, 1, size, fp);
    std::fclose(fp);
}

void write_ctm_seed(const std::string& path, int sign) {
    const int nx = 6 + sign, ny = 4, nz = 3;
    PRJform_ctm c{};
    std::memcpy(c.magic, "CTM120", 6);
    c.dims[0] = nx, c.dims[1] = ny, c.dims[2] = nz;
    std::vector<double> dk = {0.0, 1.0, 2.5};
    std::vector<int16_t> vol(static_cast<size_t>(nx) * ny * nz), mx(ny * nz, 5), my(nx * nz, -7), mz(nx * ny, 300);
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<int16_t>(i * 37 % 900 - (sign ? 450 : 0));
    c.dk = dk.data();
    c.volume = vol.data();
    c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
    c.iminmax[0] = 1, c.iminmax[1] = nx - 2, c.jminmax[1] = ny - 1, c.kminmax[0] = 1, c.kminmax[1] = 2;
    c.signed_ = sign;
    c.mmxval[0] = -100, c.mmxval[1] = 800;
    KZforms_write_ctm(path.c_str(), &c);
}

}  // namespace kz_fuzz

// Writes the seeds of every "--kz-seeds=DIR" argument.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* a = (*argv)[i];
        if (std::strncmp(a, kz_fuzz::kSeedsFlag, std::strlen(kz_fuzz::kSeedsFlag)) != 0) continue;
        const std::string dir = a + std::strlen(kz_fuzz::kSeedsFlag);
        std::error_code ec;
        fs::create_directories(dir, ec);
        kz_fuzz::write_seeds(dir);
    }
    return 0;
}

#ifndef KZ_FUZZ_ENGINE
// The sanitizers' allocator hook (absent from a build without them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

constexpr const char* kMallocLimitFlag = "--kz-malloc-limit-mb=";
std::size_t malloc_limit = 0;
const char* replaying = "";

// An input that makes its reader take more than the limit in one allocation is a fault, as libFuzzer's
// -malloc_limit_mb has it: the replay stops there and names the input.
void on_malloc(const volatile void*, std::size_t size) {
    if (malloc_limit == 0 || size <= malloc_limit) return;
    malloc_limit = 0;
    std::fprintf(stderr, "allocation of %zu bytes beyond the limit while replaying %s\n", size, replaying);
    std::abort();
}
void on_free(const volatile void*) {}

bool replay_file(const fs::path& p) {
    std::FILE* fp = std::fopen(p.c_str(), "rb");
    if (!fp) return false;
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(fp);
    replaying = p.c_str();
    LLVMFuzzerTestOneInput(data.data(), data.size());
    replaying = "";
    return true;
}

// Every regular file below p (or p itself), in name order; -1 when p cannot be read.
int replay(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return replay_file(p) ? 1 : -1;
    std::vector<fs::path> all;
    for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) all.push_back(it->path());
    if (ec) return -1;
    std::sort(all.begin(), all.end());
    int n = 0;
    for (const auto& f : all) {
        if (!replay_file(f)) return -1;
        ++n;
    }
    return n;
}

}  // namespace

// Replays the inputs named on the command line (files or folders; a "--kz-seeds=DIR" folder after
// its seeds are written). Ends with 1 when an input cannot be read or there is none at all.
// "--kz-malloc-limit-mb=N" bounds every single allocation while the inputs are replayed (sanitized builds).
int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kMallocLimitFlag, std::strlen(kMallocLimitFlag)) != 0) continue;
        // the readers' own memory checks take the limit for the machine's memory
        setenv("KZ_MEMORY_LIMIT_MB", argv[i] + std::strlen(kMallocLimitFlag), 1);
        if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free))
            malloc_limit = std::strtoull(argv[i] + std::strlen(kMallocLimitFlag), nullptr, 10) << 20;
    }
    int total = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind(kz_fuzz::kSeedsFlag, 0) == 0)
            a = a.substr(std::strlen(kz_fuzz::kSeedsFlag));
        else if (!a.empty() && a[0] == '-')
            continue;
        const int n = replay(a);
        if (n < 0) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], a.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s: %d inputs from %s\n", argv[0], n, a.c_str());
        total += n;
    }
    return total > 0 ? 0 : 1;
}
#endif
