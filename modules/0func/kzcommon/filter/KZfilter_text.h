// Number formatting for the text exchange files of the mesh filters and the mesher jobs: always
// the "C" notation, whatever locale the program runs in (as printf's %.Ne and %.Nf).
#pragma once

#include <charconv>
#include <string>

namespace kz {

inline std::string mesher_sci(double v, int prec) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::scientific, prec);
    return std::string(buf, r.ptr);
}

inline std::string mesher_fixed(double v, int prec) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, prec);
    if (r.ec != std::errc()) return mesher_sci(v, prec);
    return std::string(buf, r.ptr);
}

}  // namespace kz
