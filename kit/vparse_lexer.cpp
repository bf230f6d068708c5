// V text: the lexer. Names, numbers, double-quoted strings with \\ \" \n \t \r escapes, punctuation ("=>" and "<-" as
// one token), line and block comments; every token carries its line.
#include <cctype>

#include "vparse_internal.h"

namespace kz::kit::detail {

namespace {

// Walks the text once from left to right and cuts it into tokens, counting newlines as it skips
// blanks and comments. The first character picks the kind: a letter, '_' or '$' starts a name, a
// digit (or '.' before a digit) a number, a quote a string, and whatever is left becomes
// punctuation. A successful run closes with an End token, which the parser uses as its stop. A
// failed run returns at once with err set, and the tokens read before it stay in out.
class Lexer {
public:
    Lexer(const std::string& s) : s_(s) {}
    bool run(std::vector<Tok>& out, std::string& err) {
        int line = 1;
        size_t i = 0, n = s_.size();
        while (i < n) {
            char c = s_[i];
            if (c == '\n') {
                ++line;
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if (c == '/' && i + 1 < n && s_[i + 1] == '/') {
                while (i < n && s_[i] != '\n') ++i;
                continue;
            }
            if (c == '/' && i + 1 < n && s_[i + 1] == '*') {
                size_t e = s_.find("*/", i + 2);
                if (e == std::string::npos) {
                    err = "unterminated comment";
                    return false;
                }
                // The jump to the comment's end skips the newline case above, so its newlines are
                // counted here; otherwise later tokens would carry too low a line.
                for (size_t k = i; k < e; ++k) line += s_[k] == '\n';
                i = e + 2;
                continue;
            }
            Tok t;
            t.line = line;
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
                size_t b = i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(s_[i])) || s_[i] == '_' || s_[i] == '$')) ++i;
                t.k = Tok::Ident;
                t.text = s_.substr(b, i - b);
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s_[i + 1])))) {
                size_t b = i;
                // A sign belongs to the number only right after 'e' or 'E': "1e-5" is one token,
                // "2-1" is three. Letters are taken too, so "12ab" is one token, which the
                // parser's value() refuses.
                while (i < n && (std::isalnum(static_cast<unsigned char>(s_[i])) || s_[i] == '.' ||
                                 ((s_[i] == '-' || s_[i] == '+') && (s_[i - 1] == 'e' || s_[i - 1] == 'E'))))
                    ++i;
                t.k = Tok::Num;
                t.text = s_.substr(b, i - b);
            } else if (c == '"') {
                ++i;
                std::string v;
                bool closed = false;
                while (i < n) {
                    char d = s_[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    // A raw newline leaves the string unclosed. The line count has not moved since
                    // the opening quote, so the error names the line where the string starts.
                    if (d == '\n') break;
                    if (d == '\\' && i < n) {
                        char e = s_[i++];
                        switch (e) {
                        case 'n': v += '\n'; break;
                        case 't': v += '\t'; break;
                        case 'r': v += '\r'; break;
                        default: v += e; break;  // \\ and \" and anything else taken as it stands
                        }
                        continue;
                    }
                    v += d;
                }
                if (!closed) {
                    err = "unterminated string on line " + std::to_string(line);
                    return false;
                }
                t.k = Tok::Str;
                t.text = std::move(v);
            } else {
                t.k = Tok::Punct;
                // The two-character marks are tried first, or "=>" would come out as '=' and '>'.
                if (c == '=' && i + 1 < n && s_[i + 1] == '>') {
                    t.text = "=>";
                    i += 2;
                } else if (c == '<' && i + 1 < n && s_[i + 1] == '-') {
                    t.text = "<-";
                    i += 2;
                } else {
                    t.text = std::string(1, c);
                    ++i;
                }
            }
            out.push_back(std::move(t));
        }
        Tok e;
        e.line = line;
        out.push_back(e);
        return true;
    }

private:
    const std::string& s_;
};

}  // namespace

bool lex_v(const std::string& text, std::vector<Tok>& out, std::string& err) { return Lexer(text).run(out, err); }

}  // namespace kz::kit::detail
