/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, so the decimal point
 * is '.' in every locale, and reads lines and writes whole text files. The parsers work on a copy
 * of the caller's cursor and store it back only on success. After a failed parse the caller
 * therefore still stands at the same place and can try another type or call skip_word.
 */
#include "KZixforms_text.h"

#include "futil/KZbinio.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kz {
namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips blanks and one sign; false when a second sign follows.
bool number_start(const char*& q, bool& neg) {
    while (is_blank(*q)) ++q;
    neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    // std::from_chars takes a minus of its own, so without this test "--5" would be read as 5.
    return *q != '+' && *q != '-';
}
}  // namespace

std::string format_fixed6(double v) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so 400 are enough.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buf, r.ptr);
}

std::string format_int(long long v) { return std::to_string(v); }

bool parse_real(const char*& p, double& v) {
    const char* q = p;
    bool neg = false;
    if (!number_start(q, neg)) return false;
    const char* end = q + std::strlen(q);
    double d = 0;
    const auto r = std::from_chars(q, end, d, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument || r.ptr == q) return false;
    if (r.ec == std::errc::result_out_of_range) return false;
    v = neg ? -d : d;
    p = r.ptr;
    return true;
}

bool parse_int32(const char*& p, int32_t& v) {
    const char* q = p;
    bool neg = false;
    if (!number_start(q, neg)) return false;
    const char* end = q + std::strlen(q);
    long long x = 0;
    const auto r = std::from_chars(q, end, x, 10);
    if (r.ec != std::errc() || r.ptr == q) return false;
    if (neg) x = -x;
    // The range is tested after the sign is applied: -2147483648 passes, while 2147483648 fails
    // and leaves v and p unchanged.
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return false;
    v = static_cast<int32_t>(x);
    p = r.ptr;
    return true;
}

void skip_word(const char*& p) {
    while (is_blank(*p)) ++p;
    while (*p && !is_blank(*p)) ++p;
}

bool read_line(std::FILE* fp, std::string& line, bool* had_newline) {
    line.clear();
    if (had_newline) *had_newline = false;
    int c;
    bool any = false;
    while ((c = std::getc(fp)) != EOF) {
        any = true;
        if (c == '\n') {
            if (had_newline) *had_newline = true;
            break;
        }
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line still returns true, because its '\n' was read; a last line without '\n' is
    // returned too, with had_newline false.
    return any && !std::ferror(fp);
}

}  // namespace kz

namespace kz {

int write_text_file(const char* path, const std::string& text) {
    AtomicFile f(path, true);
    if (!f.is_open()) return 0;
    BinWriter w(f.handle());
    if (!w.bytes(text.data(), text.size())) return -1;
    return f.commit() ? 1 : -1;
}

}  // namespace kz
