// Identifying an installation and checking it against the package.
#include "updcheck.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace updater {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool begins_with(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::string resolved_path(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string s = r;
    std::free(r);
    return s;
}

std::string version_file_name(int updEdition) { return updEdition == 4 ? "version.txt" : "version"; }

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    fs::path a = fs::absolute(fs::path(path), ec);
    if (ec) a = fs::path(path);
    return a.lexically_normal().string();
}

int probe_os_type(const std::string& dir, int updEdition) {
    // the main program in its program folder: "studio" as `cmake --install` puts it there, or "studio.exe"
    static const char* const kProbes[2][2][2] = {
        {{"bin/pc11/studio", "bin/pc11/studio.exe"}, {"bin/pc11_64/studio", "bin/pc11_64/studio.exe"}},
        {{"DFORMD.DLL", nullptr}, {"libmmd.dll", nullptr}}};
    const auto& probes = kProbes[updEdition == 4 ? 1 : 0];
    for (int os = 0; os < 2; ++os)
        for (const char* probe : probes[os])
            if (probe && is_file(absolute_path(dir + probe))) return os + 1;
    return 0;
}

std::string os_name(int os_type) {
    if (os_type != 1 && os_type != 2) return {};
    struct utsname u {};
    const bool known = uname(&u) == 0;
    const std::string system = known ? u.sysname : "this system";
    const int own = sizeof(void*) == 8 ? 2 : 1;
    if (os_type == own && known) return system + " " + u.machine;
    return system + (os_type == 1 ? " 32-bit" : " 64-bit");
}

std::string os_line(const std::string& line, int os_type) {
    const size_t colon = line.find(" : ");
    return (colon == std::string::npos ? line + " : " : line.substr(0, colon + 3)) + os_name(os_type);
}

int revision_of(const std::string& word) {
    if (!begins_with(word, "(rev.")) return -1;
    int v = 0, digits = 0;
    for (size_t i = 5; i < word.size() && i < 8 && std::isdigit(static_cast<unsigned char>(word[i])); ++i, ++digits)
        v = v * 10 + (word[i] - '0');
    return digits ? v : -1;
}

int read_version_file(const std::string& path, VersionInfo* info) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return 0;
    *info = VersionInfo{};
    std::string line1, line2;
    read_chunk(f.get(), 500, &line1);
    read_chunk(f.get(), 500, &line2);
    std::vector<std::string> w1 = words_of(line1), w2 = words_of(line2);
    if (w1.size() >= 4)
        for (int e = 0; e < 4; ++e)
            if (begins_with(w1[3], kEditionWords[e])) {
                info->edition = e + 1;
                break;
            }
    if (!w2.empty() && begins_with(w2[0], "version")) info->version = w2[0].substr(7);
    if (w2.size() >= 2) info->revision = revision_of(w2[1]);
    return 1;
}

bool holds_update_program(const std::string& dir, const std::string& own_name, const std::string& exeDir) {
    if (is_file(absolute_path(dir + "/" + kUpdaterFile))) return true;
    if (!own_name.empty() && is_file(absolute_path(dir + "/" + own_name))) return true;
    std::string a = resolved_path(dir), b = resolved_path(exeDir);
    return !a.empty() && a == b;
}

CheckVerdicts check_installation(const UpdatePackage& pkg, const std::string& exeDir, const Installation& inst) {
    CheckVerdicts v;
    v.os = inst.instOsType == pkg.updOsType && (inst.instOsType == 1 || inst.instOsType == 2);
    v.version = !pkg.updVersion.empty() && pkg.updVersion == inst.instVersion;
    v.edition = inst.instEdition == pkg.updEdition && inst.instEdition >= 1 && inst.instEdition <= 4;
    v.revision = pkg.updRevision != -1 && inst.instRevision != -1 && pkg.updRevision >= inst.instRevision;
    v.same_revision = v.revision && pkg.updRevision == inst.instRevision;
    v.files = true;
    for (int i = 0; i < pkg.replCount && i < kListRoom; ++i) {
        const std::string e = entry_path(pkg.replList[i]);
        if (!is_file(exeDir + e) || !is_file(inst.targetDir + e)) {
            v.files = false;
            break;
        }
    }
    return v;
}

}  // namespace updater
