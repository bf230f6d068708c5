/*
 * Scans a user's format text once and lets snprintf see it only when it consumes exactly one
 * double; null or unfit texts fall back to "%g".
 */
#include "numfmt.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kz::mapper {

namespace {

// Up to three digits at s; false for more.
bool digits(const char*& s) {
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        ++s;
        if (++n > 3) return false;
    }
    return true;
}

}  // namespace

bool number_format_ok(const char* fmt) {
    if (!fmt) return false;
    int conversions = 0;
    for (const char* s = fmt; *s; ++s) {
        if (*s != '%') continue;
        ++s;
        if (*s == '%') continue;
        while (*s && std::strchr("-+ #0", *s)) ++s;
        if (!digits(s)) return false;
        if (*s == '.') {
            ++s;
            if (!digits(s)) return false;
        }
        // The end test comes first because strchr also matches the terminating null, which would
        // count "%5." as a conversion.
        if (!*s || !std::strchr("fFeEgGaA", *s)) return false;
        ++conversions;
    }
    return conversions == 1;
}

std::string format_number(const char* fmt, double value, size_t max_len) {
    const char* use = number_format_ok(fmt) ? fmt : "%g";
    // This call only measures. The cut comes after formatting: 12.3456 by "%.3f" with max_len 4
    // gives "12.3".
    const int n = std::snprintf(nullptr, 0, use, value);
    if (n < 0) return std::string();
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), use, value);
    std::string out(buf.data());
    if (out.size() > max_len) out.resize(max_len);
    return out;
}

}  // namespace kz::mapper
