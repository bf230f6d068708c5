#include "fuzz_common.h"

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
namespace {

bool replay_file(const fs::path& p) {
    std::FILE* fp = std::fopen(p.c_str(), "rb");
    if (!fp) return false;
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(fp);
    LLVMFuzzerTestOneInput(data.data(), data.size());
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
int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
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
