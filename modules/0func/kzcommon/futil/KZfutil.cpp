// Path text: double-byte scanning, copies with conversion, name derivation and temporary names.
#include "KZfutil.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "misc/KZmisc.h"

namespace kz {
namespace {

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Class of every byte (0 single, 1 first, 2 second byte of a double-byte character). With
// fresh_after_bad, a byte that should have been a second byte but is not restarts the scan at
// the byte after it; otherwise the byte after it is still taken as a possible second byte.
std::vector<unsigned char> classes_of(const char* s, std::size_t n, bool fresh_after_bad) {
    std::vector<unsigned char> cls(n, 0);
    bool want_trail = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (want_trail) {
            if (is_trail(c)) {
                cls[i] = 2;
                want_trail = false;
            } else {
                cls[i] = 0;
                if (fresh_after_bad) want_trail = false;
            }
        } else if (is_lead(c)) {
            cls[i] = 1;
            want_trail = true;
        }
    }
    return cls;
}

bool is_sep_at(const std::string& s, const std::vector<unsigned char>& cls, std::size_t i) {
    return s[i] == '/' || (s[i] == '\\' && cls[i] == 0);
}

// Position of the last separator, or npos.
std::size_t last_sep(const std::string& s) {
    const auto cls = classes_of(s.data(), s.size(), false);
    for (std::size_t i = s.size(); i-- > 0;)
        if (is_sep_at(s, cls, i)) return i;
    return std::string::npos;
}

bool ends_with_sep(const std::string& s) {
    if (s.empty()) return false;
    const auto cls = classes_of(s.data(), s.size(), false);
    return is_sep_at(s, cls, s.size() - 1);
}

// Writes s into out when it fits the path buffer; false (out untouched) otherwise.
bool put(const std::string& s, char* out) {
    if (!out || s.size() >= KZ_PATH_LEN) return false;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return true;
}

void put_or_empty(const std::string& s, char* out) {
    if (!out) return;
    if (!put(s, out)) out[0] = '\0';
}

bool usable(const char* p) { return p && p[0] != '\0'; }

// The path with its extension removed (the last '.' after the last separator on).
std::string strip_ext(const std::string& s) {
    const std::size_t dot = s.rfind('.');
    if (dot == std::string::npos) return s;
    const std::size_t sep = last_sep(s);
    if (sep != std::string::npos && dot < sep) return s;
    return s.substr(0, dot);
}

bool is_dir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Directory followed by a separator unless it ends with one. 0 bad argument, -1 missing, 1 ok.
int tmp_dir(const char* dir, std::string& out) {
    if (!usable(dir)) return 0;
    out = expand_xp_path(dir);
    if (out.size() >= KZ_PATH_LEN) return 0;
    if (!is_dir(out)) return -1;
    if (!ends_with_sep(out)) out += '/';
    return 1;
}

}  // namespace

std::string expand_xp_path(const char* path) {
    std::string s = path ? path : "";
    if (s.rfind("$XP_PATH", 0) == 0) {
        if (XpPathExpander e = xp_path_expander()) {
            std::string r;
            if (e(s, r)) return r;
        }
    }
    return s;
}

bool filname(const std::string& path, const char* ext, std::string& out) {
    char buf[KZ_PATH_LEN];
    if (KZfutil_get_filname(path.c_str(), ext, buf) != 1) return false;
    out = buf;
    return true;
}

}  // namespace kz

// ---------------- scanning ----------------

int KZfutil_check_kanji(const char* text, int pos) {
    if (!text || pos < 0) return 0;
    const std::size_t n = std::strlen(text);
    if (static_cast<std::size_t>(pos) >= n) return 0;
    return kz::classes_of(text, static_cast<std::size_t>(pos) + 1, true)[static_cast<std::size_t>(pos)];
}

void KZfutil_check_kanji_list(const char* text, char* classes) {
    if (!text || !classes) return;
    const std::size_t n = std::strlen(text);
    const auto cls = kz::classes_of(text, n, false);
    for (std::size_t i = 0; i < n; ++i) classes[i] = static_cast<char>('0' + cls[i]);
}

const char* KZfutil_avsbug_strrchr(const char* text, int c) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text);
    const auto cls = kz::classes_of(text, n, false);
    const char want = static_cast<char>(c);
    for (std::size_t i = n; i-- > 1;)
        if (text[i] == want && cls[i] == 0) return text + i;
    return text[0] == want ? text : nullptr;
}

// ---------------- copies with conversion ----------------

void KZfutil_avsbug_copy_string(const char* in, char* out) {
    if (!out) return;
    kz::put_or_empty(in ? in : "", out);
}

void KZfutil_avsbug_added_string(const char* in, char* out) {
    // The result must fit with what out already holds; otherwise out keeps its text.
    if (!out || !in) return;
    kz::put(std::string(out) + in, out);
}

namespace {
// Copies in, applying f(byte, class) to produce the output bytes.
template <class F>
void convert_copy(const char* in, char* out, F f) {
    if (!out) return;
    const std::string s = in ? in : "";
    const auto cls = kz::classes_of(s.data(), s.size(), false);
    std::string r;
    r.reserve(s.size() * 2);
    for (std::size_t i = 0; i < s.size(); ++i) f(s[i], cls[i], r);
    kz::put_or_empty(r, out);
}
}  // namespace

void KZfutil_avsbug_copy_addyen(const char* in, char* out) {
    convert_copy(in, out, [](char c, unsigned char k, std::string& r) {
        r += c;
        if (c == '\\' && k == 0) r += c;
    });
}

void KZfutil_avsbug_copy_addyen2ascii(const char* in, char* out) {
    convert_copy(in, out, [](char c, unsigned char, std::string& r) {
        r += c;
        if (c == '\\') r += c;
    });
}

void KZfutil_avsbug_copy_addunix(const char* in, char* out) {
    convert_copy(in, out, [](char c, unsigned char k, std::string& r) { r += (c == '\\' && k == 0) ? '/' : c; });
}

void KZfutil_reset_fname_tounix(const char* in, char* out) {
    if (!out) return;
    out[0] = '\0';
    if (!in || std::strlen(in) >= KZ_PATH_LEN) return;
    KZfutil_avsbug_copy_addunix(in, out);
}

void KZfutil_reset_file_pcunix(const char* value, char* out) {
    if (!out) return;
    // Directories in preferences: '/' separators, no trailing line end, separator or blank.
    std::string s = (value && value[0]) ? value : "/";
    for (char& c : s)
        if (c == '\\') c = '/';
    while (s.size() > 1 && (s.back() == '\n' || s.back() == '/' || s.back() == ' ')) s.pop_back();
    kz::put_or_empty(s, out);
}

// ---------------- name derivation ----------------

int KZfutil_get_filname(const char* path, const char* ext, char* out) {
    if (!kz::usable(path) || !out) return 0;
    const std::string s = kz::strip_ext(kz::expand_xp_path(path)) + (ext ? ext : "");
    return kz::put(s, out) ? 1 : 0;
}

int KZfutil_get_name(const char* path, char* out) {
    if (!kz::usable(path) || !out) return 0;
    return kz::put(kz::expand_xp_path(path), out) ? 1 : 0;
}

int KZfutil_get_name_proj(const char* path, char* out) {
    if (!kz::usable(path) || !out) return 0;
    const std::string s = kz::expand_xp_path(path);
    if (s.size() >= KZ_PATH_LEN) return 0;
    const std::string base = kz::strip_ext(s);
    const std::size_t sep = kz::last_sep(base);
    return kz::put(sep == std::string::npos ? base : base.substr(sep + 1), out) ? 1 : 0;
}

int KZfutil_get_name_file(const char* path, char* out) {
    if (!kz::usable(path) || !out) return 0;
    const std::string s = kz::expand_xp_path(path);
    if (s.size() >= KZ_PATH_LEN) return 0;
    const std::size_t sep = kz::last_sep(s);
    return kz::put(sep == std::string::npos ? s : s.substr(sep + 1), out) ? 1 : 0;
}

int KZfutil_get_filtype(const char* path, char* out) {
    if (!kz::usable(path) || !out) return 0;
    const std::string s = path;
    if (s.size() >= KZ_PATH_LEN) return 0;
    const std::size_t dot = s.rfind('.');
    if (dot == std::string::npos) return -1;
    const std::size_t sep = kz::last_sep(s);
    if (sep != std::string::npos && dot < sep) return -1;
    return kz::put(s.substr(dot), out) ? 1 : 0;
}

int KZfutil_get_dirname(const char* path, char* out) {
    if (!kz::usable(path) || !out) return 0;
    const std::string s = kz::expand_xp_path(path);
    if (s.size() >= KZ_PATH_LEN) return 0;
    const std::size_t sep = kz::last_sep(s);
    if (sep == std::string::npos) return kz::put(s, out) ? 1 : 0;
    return kz::put(sep == 0 && s[0] == '/' ? std::string("/") : s.substr(0, sep), out) ? 1 : 0;
}

int KZfutil_get_dirname_unix(const char* path, char* out) {
    if (!kz::usable(path) || !out) return 0;
    const std::string s = kz::expand_xp_path(path);
    if (s.size() >= KZ_PATH_LEN) return 0;
    const std::size_t sep = s.rfind('/');
    if (sep == std::string::npos) return kz::put(s, out) ? 1 : 0;
    return kz::put(sep == 0 ? std::string("/") : s.substr(0, sep), out) ? 1 : 0;
}

// ---------------- temporary names ----------------

int KZfutil_get_tmpname(const char* dir, char* out) {
    if (!out) return 0;
    std::string d;
    const int rc = kz::tmp_dir(dir, d);
    if (rc != 1) return rc;
    return kz::put(d + "vx_tmp" + ".sys", out) ? 1 : 0;
}

int KZfutil_get_numtmpname(const char* dir, int num, char* out) {
    if (!out || num < 0 || num > 999) return 0;
    std::string d;
    const int rc = kz::tmp_dir(dir, d);
    if (rc != 1) return rc;
    char name[16];
    std::snprintf(name, sizeof name, "no%03d.tmp", num);
    return kz::put(d + name, out) ? 1 : 0;
}

int KZfutil_get_arbtmpname(const char* dir, const char* name, const char* ext, char* out) {
    if (!out) return 0;
    std::string d;
    const int rc = kz::tmp_dir(dir, d);
    if (rc != 1) return rc;
    return kz::put(d + (name ? name : "") + (ext ? ext : ""), out) ? 1 : 0;
}
