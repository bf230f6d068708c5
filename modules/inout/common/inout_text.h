// Small text helpers of the input and output modules: line pieces of a bounded length, tokens cut at a
// character boundary and string values read into a bounded buffer.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "om.h"

namespace kz::inout {

// Reads the next piece of a line, at most size - 1 characters, into buf (as fgets does); a line end written as
// CR LF reads as LF, as a text-mode read gives it. false at the end of the file.
inline bool read_piece(std::FILE* fp, char* buf, int size) {
    if (!std::fgets(buf, size, fp)) return false;
    const size_t n = std::strlen(buf);
    if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
        buf[n - 2] = '\n';
        buf[n - 1] = '\0';
    }
    return true;
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
inline void cut_at_char(std::string& s, size_t max) {
    if (s.size() <= max) return;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

// The first blank-delimited token at p (blanks: space, tab, line ends), and the position after it.
inline std::string first_token(const char* p, const char** after = nullptr) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    const char* b = p;
    while (*p && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    if (after) *after = p;
    return std::string(b, p);
}

// A number in the general notation with six significant digits ("%g"), "C" notation whatever the locale.
inline std::string format_g6(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// The string value of obj, at most maxlen - 1 bytes, into out; false (out empty) when it cannot be read.
inline bool get_str(OMobj_id obj, std::string& out, int maxlen) {
    std::vector<char> buf(static_cast<size_t>(maxlen > 0 ? maxlen : 1), '\0');
    char* p = buf.data();
    out.clear();
    if (OMis_null_obj(obj) || OMget_str_val(obj, &p, maxlen) != OM_STAT_SUCCESS) return false;
    out = p;
    return true;
}
inline bool get_name_str(OMobj_id parent, const char* name, std::string& out, int maxlen) {
    return get_str(OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RD), out, maxlen);
}

}  // namespace kz::inout
