// Helpers shared by the tests: a temporary folder removed at the end of the test, the thread setting for one
// block.
#pragma once

#include <algorithm>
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

// KZ_THREADS set to `threads` for the life of the object, restored (or removed) after it.
class ThreadSetting {
public:
    explicit ThreadSetting(const char* threads) {
        const char* old = std::getenv("KZ_THREADS");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("KZ_THREADS", threads, 1);
    }
    ~ThreadSetting() {
        if (had_)
            setenv("KZ_THREADS", old_.c_str(), 1);
        else
            unsetenv("KZ_THREADS");
    }
    ThreadSetting(const ThreadSetting&) = delete;
    ThreadSetting& operator=(const ThreadSetting&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// The whole content of a file ("" when it cannot be read).
inline std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace kz_test
