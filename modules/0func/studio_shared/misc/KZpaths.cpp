#include "KZpaths.h"

#include <cstring>

#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "om.h"

namespace {

constexpr size_t kPrefix = 11;  // "$XP_PATH" and three characters that stand for the installation folder

bool starts_xp(const std::string& s) { return s.compare(0, 8, "$XP_PATH") == 0; }

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void put(const std::string& s, char* result) {
    if (!result) return;
    if (s.size() >= KZ_PATH_LEN) {
        result[0] = '\0';
        return;
    }
    std::memcpy(result, s.c_str(), s.size() + 1);
}

// The rest of a stored "$XP_PATH" path after its prefix (empty when it is shorter than the prefix).
std::string with_folder(const std::string& stored) {
    return kz::kit_folder(0) + (stored.size() > kPrefix ? stored.substr(kPrefix) : std::string());
}

}  // namespace

namespace kz {

std::string kit_folder(int kind) {
    const char* list = OMget_path(kind);
    std::string s = list ? list : "";
    s = s.substr(0, s.find(';'));
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    s = s.substr(b, e - b + 1);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string expand_stored_path(const std::string& stored) {
    std::string v;
    if (stored.empty())
        v = "/";
    else if (starts_xp(stored))
        v = with_folder(stored);
    else
        v = stored;
    for (char& c : v)
        if (c == '\\') c = '/';
    while (v.size() > 1 && (v.back() == '/' || v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
}

std::string stored_path(const std::string& folder) {
    std::string root = kit_folder(0);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || root == "/" || folder.compare(0, root.size(), root) != 0) return folder;
    if (folder.size() > root.size() && folder[root.size()] != '/') return folder;  // a sibling named alike
    return "$XP_PATH<0>" + folder.substr(root.size());
}

bool expand_xp_prefix(const std::string& in, std::string& out) {
    if (!starts_xp(in)) return false;
    out = with_folder(in);
    return true;
}

void install_xp_path_expander() { set_xp_path_expander(expand_xp_prefix); }

}  // namespace kz

int KZfutil_get_ininame(int temp, int base, const char* name, char* result) {
    const std::string inst = kz::kit_folder(0);
    const std::string file = name ? name : "";
    const std::string in_temp = join(join(inst, "temp"), file);
    if (temp)
        put(in_temp, result);
    else if (base)
        put(join(inst, file), result);
    else
        put(KZfutil_exist_file(in_temp.c_str()) == 1 ? in_temp : join(inst, file), result);
    return K_SUCCESS;
}

void KZfutil_get_infoname(char* result) { put(join(kz::kit_folder(0), "vx_info"), result); }

void KZfutil_get_binname(const char* name, char* result) { put(join(kz::kit_folder(2), name ? name : ""), result); }

void KZfutil_expand_xppath(const char* stored, char* result) {
    put(kz::expand_stored_path(stored ? stored : ""), result);
}

void KZfutil_expand_xppath_unix(const char* stored, char* result) {
    if (!result) return;
    result[0] = '\0';
    const std::string s = stored ? stored : "";
    const std::string v = starts_xp(s) ? with_folder(s) : s;
    if (v.size() >= KZ_PATH_LEN) return;
    KZfutil_avsbug_copy_addunix(v.c_str(), result);
}
