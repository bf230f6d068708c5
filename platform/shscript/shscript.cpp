#include "shscript/shscript.h"

namespace kz::pf {

bool sh_quote(const std::string& value, std::string* out) {
    std::string q = "'";
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7f) return false;
        if (c == '\'')
            q += "'\\''";
        else
            q += static_cast<char>(c);
    }
    q += '\'';
    *out = std::move(q);
    return true;
}

bool sh_command(const std::vector<std::string>& words, std::string* out) {
    std::string line;
    for (const auto& w : words) {
        std::string q;
        if (!sh_quote(w, &q)) return false;
        if (!line.empty()) line += ' ';
        line += q;
    }
    *out = std::move(line);
    return true;
}

std::vector<std::string> sh_argv(const std::string& script_path) { return {"/bin/sh", script_path}; }

}  // namespace kz::pf
