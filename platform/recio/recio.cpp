/*
 * Turns values into text records and text records back into values under a Fortran-style format
 * string, for records held in memory or for files addressed by unit number. A format is parsed
 * into a tree and flattened into a linear item list, which both directions then walk with a value
 * counter, a column position and a scale factor. When the list ends while values remain, a new
 * record starts and the walk resumes at the reversion index. The unit functions add file access on
 * top, sharing one map of open streams guarded by one mutex, and switch a stream between reading
 * and writing on demand.
 */
#include "recio/recio.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace kz::pf::recio {

namespace {

// One format element, either a node of the parsed tree or an entry of the flat list. Groups exist
// only in the tree, since flatten replaces them by their contents.
struct Item {
    char kind = 0;  // 'I','F','E','A','X','P','L' literal,'/' slash,'G' group
    int rep = 1;
    // -1 means the part was absent from the format. w is the field width, or the column count for
    // X; d counts decimals, m is the minimum digits of I, e the exponent digits of E, and k the
    // scale set by P.
    int w = -1, d = -1, m = -1, e = -1, k = 0;
    std::string lit;
    std::vector<Item> group;
};

// True for the kinds that use up one value each. D needs no entry because the parser stores it as
// E.
bool is_data(char k) { return k == 'I' || k == 'F' || k == 'E' || k == 'A'; }

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}
    bool parse(std::vector<Item>* out) {
        // The outer parentheses are optional and are stripped here, so groups directly inside them
        // count as top level for reversion. Text left after the closing parenthesis makes the
        // format invalid.
        skip();
        bool paren = peek() == '(';
        if (paren) ++p_;
        if (!list(out)) return false;
        skip();
        if (paren) {
            if (peek() != ')') return false;
            ++p_;
        }
        skip();
        return p_ == s_.size();
    }

private:
    // Returns NUL at the end of the text, so callers can test the next character without a bounds
    // check of their own.
    char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
    void skip() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    }
    bool number(int* v) {
        skip();
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
        long n = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            n = n * 10 + (s_[p_++] - '0');
            // Checked after each digit, so n cannot overflow however long the digit string is. The
            // largest accepted number is 100000.
            if (n > 100000) return false;
        }
        *v = static_cast<int>(n);
        return true;
    }
    // Parses items up to a closing parenthesis or the end of the text and leaves that character
    // unread. The caller decides whether it was the right ending: "2(I5" gets through the inner
    // call but fails when the group looks for its parenthesis.
    bool list(std::vector<Item>* out) {
        for (;;) {
            skip();
            char c = peek();
            if (c == ')' || c == '\0') return true;
            // Commas are merely skipped, so they may be missing or doubled between items.
            if (c == ',') {
                ++p_;
                continue;
            }
            if (c == '/') {
                ++p_;
                Item it;
                it.kind = '/';
                out->push_back(it);
                continue;
            }
            if (c == '\'' || c == '"') {
                Item it;
                it.kind = 'L';
                char q = c;
                ++p_;
                for (;;) {
                    if (p_ >= s_.size()) return false;
                    if (s_[p_] == q) {
                        // A doubled quote stands for one quote character inside the literal:
                        // 'it''s' yields it's. A literal still open at the end of the text is an
                        // error.
                        if (p_ + 1 < s_.size() && s_[p_ + 1] == q) {
                            it.lit += q;
                            p_ += 2;
                            continue;
                        }
                        ++p_;
                        break;
                    }
                    it.lit += s_[p_++];
                }
                out->push_back(it);
                continue;
            }
            // -1 records that no count was written, which P, X and the repeatable items each
            // replace by a default of their own.
            int count = -1;
            bool neg = false;
            if (c == '-' || c == '+') {
                neg = c == '-';
                ++p_;
                if (!number(&count)) return false;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                number(&count);
            }
            skip();
            char k = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
            if (k == 'P') {
                ++p_;
                Item it;
                it.kind = 'P';
                // A bare P means scale 0, and -2P gives k = -2.
                it.k = neg ? -count : (count < 0 ? 0 : count);
                out->push_back(it);
                continue;  // a descriptor may follow without a comma
            }
            // Past this point a minus sign has no meaning, so something like -2I5 is refused.
            if (neg) return false;
            Item it;
            it.rep = count < 0 ? 1 : count;
            // A repeat count of zero is refused, but 0X passes and moves by no columns.
            if (it.rep < 1 && k != 'X') return false;
            if (k == 'X') {
                ++p_;
                it.kind = 'X';
                // The count of X becomes a distance instead of a repeat: 3X is one item with w =
                // 3.
                it.w = count < 0 ? 1 : count;
                it.rep = 1;
                out->push_back(it);
                continue;
            }
            if (k == '(') {
                ++p_;
                it.kind = 'G';
                if (!list(&it.group)) return false;
                // The nested call stops in front of the parenthesis, or at the end of the text if
                // the group was never closed.
                if (peek() != ')') return false;
                ++p_;
                out->push_back(it);
                continue;
            }
            if (k == 'I' || k == 'F' || k == 'E' || k == 'D' || k == 'A') {
                ++p_;
                // D is handled as E from here on. The later tests still look at k, so an exponent
                // width is accepted after E but not after D.
                it.kind = k == 'D' ? 'E' : k;
                int w;
                if (number(&w)) {
                    it.w = w;
                } else if (k != 'A') {
                    // Only A may omit its width. It keeps w = -1, which later means the whole text
                    // on output and the rest of the record on input.
                    return false;
                }
                if (peek() == '.') {
                    ++p_;
                    int v;
                    if (!number(&v)) return false;
                    if (k == 'I')
                        it.m = v;
                    else if (k == 'A')
                        return false;
                    else
                        it.d = v;
                }
                // F, E and D need their decimals, so the conversion code can use d without testing
                // for -1.
                if ((k == 'F' || k == 'E' || k == 'D') && it.d < 0) return false;
                if (k == 'E' && (peek() == 'E' || peek() == 'e')) {
                    ++p_;
                    int v;
                    if (!number(&v) || v < 1) return false;
                    it.e = v;
                }
                if (it.w == 0 && k != 'A') return false;
                out->push_back(it);
                continue;
            }
            return false;
        }
    }
    const std::string& s_;
    size_t p_ = 0;
};

// Flattens one pass of a format into a linear list (groups and repeat counts expanded). The
// index where a reversion restarts is that of the last top-level group (0 without groups).
bool flatten(const std::vector<Item>& items, std::vector<Item>* out, size_t* revert_at, bool top) {
    for (const auto& it : items) {
        if (it.kind == 'G') {
            // Noted before the repeats are expanded, so reversion runs the whole repeated group
            // again. For "I5,2(F6.2,1X)" the flat list is I, F, X, F, X and the index is 1. Nested
            // calls pass top = false and leave the index alone.
            if (top) *revert_at = out->size();
            for (int r = 0; r < it.rep; ++r)
                if (!flatten(it.group, out, revert_at, false)) return false;
            // Nested repeats multiply, so the size is tested after each expanded group.
            // 1000(1000(2I5)) adds 2000 items per outer round and is given up in round 501.
            if (out->size() > 1000000) return false;
        } else if (is_data(it.kind)) {
            for (int r = 0; r < it.rep; ++r) {
                Item one = it;
                one.rep = 1;
                out->push_back(one);
            }
        } else {
            out->push_back(it);
        }
    }
    return true;
}

bool compile(const std::string& fmt, std::vector<Item>* flat, size_t* revert_at) {
    std::vector<Item> tree;
    Parser p(fmt);
    if (!p.parse(&tree)) return false;
    *revert_at = 0;
    return flatten(tree, flat, revert_at, true);
}

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

// Right-justifies s in w columns, or fills the field with asterisks when it is too long: "12345"
// in 4 columns becomes "****".
std::string fit(const std::string& s, int w) {
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string out_int(long long v, int w, int m) {
    // Negating in unsigned arithmetic keeps the smallest long long valid, whose magnitude does not
    // fit the signed type.
    unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // With m = 0 a zero value prints as an all-blank field.
    std::string digits = (a == 0 && m == 0) ? std::string() : std::to_string(a);
    // The minimum digit count excludes the sign, which is added afterwards: -7 with m = 3 gives
    // -007.
    if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<size_t>(m) - digits.size(), '0');
    if (v < 0) digits.insert(0, "-");
    return fit(digits, w);
}

// Decimal digits of |v| rounded to sig significant digits, and the exponent e10 with
// |v| = d.ddd x 10^e10.
void sig_digits(double v, int sig, std::string* digits, int* e10) {
    char buf[512];
    if (sig < 1) sig = 1;
    if (sig > 300) sig = 300;
    // printf does the rounding, including a carry into a new digit: 9.996 with sig = 3 prints as
    // 1.00e+01, giving digits "100" and e10 = 1.
    std::snprintf(buf, sizeof buf, "%.*e", sig - 1, std::fabs(v));
    std::string s = buf;
    size_t epos = s.find('e');
    std::string mant = s.substr(0, epos);
    *e10 = std::atoi(s.c_str() + epos + 1);
    digits->clear();
    for (char c : mant)
        if (c != '.') *digits += c;
}

// Writes v times 10^k with d decimals. A positive k is applied by moving the point in the printed
// text, which avoids a rounding multiplication; a negative k scales the number before printing.
std::string out_fixed(double v, int w, int d, int k) {
    if (std::isnan(v)) return fit("NaN", w);
    if (std::isinf(v)) return fit(v < 0 ? "-Inf" : "Inf", w);
    char buf[512];
    // The k extra decimals supply the digits that later cross the point. For v = 1.5, d = 2, k = 1
    // the text 1.500 becomes 15.00.
    int dk = k > 0 ? d + k : d;
    double a = std::fabs(v);
    if (k < 0) a *= std::pow(10.0, k);
    // The return value is the length the full text would need, so a number too long for the buffer
    // turns into asterisks instead of a cut-off figure.
    if (std::snprintf(buf, sizeof buf, "%.*f", dk > 300 ? 300 : dk, a) >= static_cast<int>(sizeof buf))
        return stars(w);
    std::string s = buf;
    if (k > 0) {
        // move the point k places to the right
        size_t dot = s.find('.');
        std::string intpart = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
        intpart += frac.substr(0, static_cast<size_t>(k));
        frac = frac.substr(static_cast<size_t>(k));
        size_t nz = intpart.find_first_not_of('0');
        intpart = nz == std::string::npos ? "0" : intpart.substr(nz);
        s = intpart + "." + frac;
    } else if (d == 0) {
        s += '.';
    }
    bool neg = v < 0 || std::signbit(v);
    bool allzero = s.find_first_not_of("0.") == std::string::npos;
    // -0.001 with two decimals prints as -0.00, while a negative zero prints without a sign.
    if (neg && allzero) neg = std::signbit(v) && v != 0.0;  // rounded to zero: keep the sign of a real negative
    if (neg) s.insert(0, "-");
    if (static_cast<int>(s.size()) > w) {
        // the optional zero before the point goes first
        size_t zpos = neg ? 1 : 0;
        // Done only when the text is too wide: 0.50 in 3 columns becomes .50, and -0.50 in 4
        // becomes -.50.
        if (s.size() > zpos + 1 && s[zpos] == '0' && s[zpos + 1] == '.') s.erase(zpos, 1);
    }
    return fit(s, w);
}

// Writes v with an exponent. For d = 3, 123.4 gives 0.123E+03 with k = 0 and 1.234E+02 with k = 1.
std::string out_exp(double v, int w, int d, int e, int k) {
    if (std::isnan(v)) return fit("NaN", w);
    if (std::isinf(v)) return fit(v < 0 ? "-Inf" : "Inf", w);
    // These bounds keep sig at 1 or more and k no larger than sig, which the substring and padding
    // steps below rely on.
    if (k <= -d || k > d + 1) return stars(w);
    int sig = k > 0 ? d + 1 : d + k;
    std::string digits;
    int e10 = 0;
    sig_digits(v, sig, &digits, &e10);
    int expo;
    // Zero is given exponent 0 directly, since the general formula would yield 1 - k.
    if (v == 0.0) {
        digits.assign(static_cast<size_t>(sig), '0');
        expo = 0;
    } else {
        // Compensates for where the mantissa's point is placed. 123.4 has e10 = 2, so k = 0 needs
        // exponent 3 and k = 1 needs 2.
        expo = e10 + 1 - k;
    }
    std::string mant;
    if (k > 0) {
        mant = digits.substr(0, static_cast<size_t>(k)) + "." + digits.substr(static_cast<size_t>(k));
    } else {
        mant = "0." + std::string(static_cast<size_t>(-k), '0') + digits;
    }
    int aexp = expo < 0 ? -expo : expo;
    std::string ex;
    char sign = expo < 0 ? '-' : '+';
    // An explicit exponent width is zero-padded to e digits, and an exponent that needs more fills
    // the field with asterisks.
    if (e > 0) {
        std::string ed = std::to_string(aexp);
        if (static_cast<int>(ed.size()) > e) return stars(w);
        ex = std::string("E") + sign + std::string(static_cast<size_t>(e) - ed.size(), '0') + ed;
    } else if (aexp <= 99) {
        char b[8];
        std::snprintf(b, sizeof b, "E%c%02d", sign, aexp);
        ex = b;
    } else if (aexp <= 999) {
        // A three-digit exponent drops the letter to keep the same four columns: +123 in place of
        // E+12. in_real accepts this form.
        ex = std::string(1, sign) + std::to_string(aexp);
    } else {
        return stars(w);
    }
    std::string s = mant + ex;
    bool neg = std::signbit(v) && v != 0.0;
    if (neg) s.insert(0, "-");
    if (static_cast<int>(s.size()) > w) {
        size_t zpos = neg ? 1 : 0;
        if (s.size() > zpos + 1 && s[zpos] == '0' && s[zpos + 1] == '.') s.erase(zpos, 1);
    }
    return fit(s, w);
}

// Pads short text on the left but keeps the leftmost characters of long text: with w = 4, "ab"
// becomes two blanks and ab, and "abcdef" becomes "abcd".
std::string out_text(const std::string& v, int w) {
    if (w < 0) return v;
    if (static_cast<int>(v.size()) >= w) return v.substr(0, static_cast<size_t>(w));
    return std::string(static_cast<size_t>(w) - v.size(), ' ') + v;
}

// Builds one output record. X moves pos alone, and blanks are filled in at the next put, so an X
// with nothing put after it adds no trailing blanks.
struct RecordBuilder {
    std::string rec;
    size_t pos = 0;
    void put(const std::string& s) {
        if (rec.size() < pos) rec.resize(pos, ' ');
        rec.replace(pos, std::min(s.size(), rec.size() - pos), s);
        pos += s.size();
    }
};

int to_double(const OutValue& v, double* out) {
    if (auto p = std::get_if<double>(&v)) {
        *out = *p;
        return kOk;
    }
    if (auto p = std::get_if<long long>(&v)) {
        *out = static_cast<double>(*p);
        return kOk;
    }
    return kErrType;
}

// ---- input ----
int in_int(const std::string& field, long long* out) {
    std::string t;
    // Blanks are dropped wherever they stand, so "1 2" reads as 12 and an all-blank field as 0.
    for (char c : field)
        if (c != ' ' && c != '\t') t += c;
    if (t.empty()) {
        *out = 0;
        return kOk;
    }
    // from_chars does not accept a leading plus sign, so it is stepped over.
    size_t start = (t[0] == '+') ? 1 : 0;
    auto [p, ec] = std::from_chars(t.data() + start, t.data() + t.size(), *out);
    if (ec != std::errc() || p != t.data() + t.size() || start == t.size()) return kErrValue;
    if (start == 0 && t[0] == '-' && t.size() == 1) return kErrValue;
    return kOk;
}

// Splits the field into digits, fraction and exponent, folds d and k into one decimal shift, and
// lets from_chars convert the rebuilt text once, so scaling adds no rounding of its own.
int in_real(const std::string& field, int d, int k, double* out) {
    std::string t;
    for (char c : field)
        if (c != ' ' && c != '\t') t += c;
    if (t.empty()) {
        *out = 0.0;
        return kOk;
    }
    size_t i = 0;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
    std::string intd, fracd;
    bool point = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) intd += t[i++];
    if (i < t.size() && t[i] == '.') {
        point = true;
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) fracd += t[i++];
    }
    if (intd.empty() && fracd.empty()) return kErrValue;
    bool has_exp = false;
    long expo = 0;
    if (i < t.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
        // The exponent letter may be missing when a sign follows the digits: 1.5+3 reads as 1500.
        if (c == 'E' || c == 'D' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return kErrValue;
        bool eneg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
        if (i >= t.size()) return kErrValue;
        while (i < t.size()) {
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return kErrValue;
            expo = expo * 10 + (t[i++] - '0');
            if (expo > 100000) return kErrValue;
        }
        if (eneg) expo = -expo;
        has_exp = true;
    }
    long shift = expo;
    if (!point) {
        // implied decimals: the last d digits are the fraction
        shift -= d;
    }
    // The scale factor applies only to fields without an exponent: with k = 1, 12.5 reads as 1.25.
    if (!has_exp) shift -= k;
    std::string num = intd.empty() ? "0" : intd;
    if (!fracd.empty()) num += "." + fracd;
    num += "e" + std::to_string(shift);
    double v = 0.0;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
    if (ec == std::errc::result_out_of_range) return kErrValue;
    if (ec != std::errc() || p != num.data() + num.size()) return kErrValue;
    *out = neg ? -v : v;
    return kOk;
}

class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual int next(std::string* rec) = 0;  // kOk, kEnd or an error
};

class VectorSource final : public RecordSource {
public:
    // Keeps a reference, so the vector must outlive the source.
    explicit VectorSource(const std::vector<std::string>& r) : r_(r) {}
    int next(std::string* rec) override {
        if (i_ >= r_.size()) return kEnd;
        *rec = r_[i_++];
        return kOk;
    }

private:
    const std::vector<std::string>& r_;
    size_t i_ = 0;
};

int run_input(const std::string& fmt, RecordSource& src, size_t nvalues, std::vector<InValue>* out) {
    std::vector<Item> flat;
    size_t revert = 0;
    if (!compile(fmt, &flat, &revert)) return kErrFormat;
    size_t ndata = 0;
    for (const auto& it : flat) ndata += is_data(it.kind);
    // Zero requests one value for each data item in a single pass of the format.
    if (nvalues == 0) nvalues = ndata;
    out->clear();
    if (nvalues > 0 && ndata == 0) return kErrFormat;
    std::string rec;
    int st = src.next(&rec);
    if (st != kOk) return st;
    size_t pos = 0;
    int k = 0;
    size_t idx = 0;
    // Cuts the next w columns and advances pos. Columns past the end of the record read as blanks,
    // so a short record gives zeros for numbers and blanks for text.
    auto field = [&](int w) {
        std::string f;
        if (pos < rec.size()) f = rec.substr(pos, static_cast<size_t>(w));
        if (static_cast<int>(f.size()) < w) f.append(static_cast<size_t>(w) - f.size(), ' ');
        pos += static_cast<size_t>(w);
        return f;
    };
    // Stops as soon as enough values are read, so items after the last one are not run: "(I5/)"
    // with one value takes one record.
    while (out->size() < nvalues) {
        if (idx >= flat.size()) {
            st = src.next(&rec);
            if (st != kOk) return st;
            pos = 0;
            // Only the record and column start afresh. The scale k carries over until another P
            // changes it.
            idx = revert;
            continue;
        }
        const Item& it = flat[idx++];
        switch (it.kind) {
            case 'X': pos += static_cast<size_t>(it.w); break;
            case 'P': k = it.k; break;
            case 'L': pos += it.lit.size(); break;
            case '/':
                st = src.next(&rec);
                if (st != kOk) return st;
                pos = 0;
                break;
            case 'I': {
                InValue v;
                v.kind = InValue::Int;
                if (int r = in_int(field(it.w), &v.i)) return r;
                out->push_back(v);
                break;
            }
            case 'F':
            case 'E': {
                InValue v;
                v.kind = InValue::Real;
                if (int r = in_real(field(it.w), it.d, k, &v.r)) return r;
                out->push_back(v);
                break;
            }
            case 'A': {
                InValue v;
                v.kind = InValue::Text;
                int w = it.w >= 0 ? it.w : static_cast<int>(rec.size() > pos ? rec.size() - pos : 0);
                v.s = field(w);
                out->push_back(v);
                break;
            }
        }
    }
    return kOk;
}

// ---- units ----
struct Unit {
    FILE* f = nullptr;
    bool writing = false;
};

// Hold this mutex for any access to units() or its streams. It is not recursive, so a function
// holding it must not call another one that locks.
std::mutex& units_mutex() {
    static std::mutex m;
    return m;
}
std::map<int, Unit>& units() {
    static std::map<int, Unit> u;
    return u;
}

class FileSource final : public RecordSource {
public:
    explicit FileSource(FILE* f) : f_(f) {}
    int next(std::string* rec) override {
        rec->clear();
        int c;
        // Tells an empty line, which is a valid record, from the end of the file. A last line
        // without a newline also counts as a record.
        bool any = false;
        while ((c = std::fgetc(f_)) != EOF) {
            any = true;
            if (c == '\n') break;
            rec->push_back(static_cast<char>(c));
            // Limits a record to 1 MiB, so a file without line breaks cannot grow the string
            // without bound.
            if (rec->size() > (1u << 20)) return kErrIo;
        }
        if (!any) return std::ferror(f_) ? kErrIo : kEnd;
        if (!rec->empty() && rec->back() == '\r') rec->pop_back();
        return kOk;
    }

private:
    FILE* f_;
};

}  // namespace

// Walks the flat list until a data item finds no value left, or the list ends with all values
// used. "(I2,(I3))" with 1, 2, 3 gives " 1  2" and then "  3".
int format_records(const std::string& fmt, const std::vector<OutValue>& values, std::vector<std::string>* records) {
    records->clear();
    std::vector<Item> flat;
    size_t revert = 0;
    if (!compile(fmt, &flat, &revert)) return kErrFormat;
    size_t ndata = 0;
    for (const auto& it : flat) ndata += is_data(it.kind);
    if (!values.empty() && ndata == 0) return kErrFormat;
    RecordBuilder rb;
    size_t vi = 0, idx = 0;
    int k = 0;
    for (;;) {
        if (idx >= flat.size()) {
            if (vi >= values.size()) break;
            records->push_back(rb.rec);
            rb = RecordBuilder();
            idx = revert;
            continue;
        }
        const Item& it = flat[idx++];
        // The test comes only at data items, so literals after the last value are still written:
        // "(I3,',',I3)" with one value ends in a comma.
        if (is_data(it.kind) && vi >= values.size()) break;
        switch (it.kind) {
            case 'X': rb.pos += static_cast<size_t>(it.w); break;
            case 'P': k = it.k; break;
            case 'L': rb.put(it.lit); break;
            case '/':
                records->push_back(rb.rec);
                rb = RecordBuilder();
                break;
            case 'I': {
                const auto* p = std::get_if<long long>(&values[vi++]);
                if (!p) return kErrType;
                rb.put(out_int(*p, it.w, it.m));
                break;
            }
            case 'F': {
                double v;
                if (to_double(values[vi++], &v)) return kErrType;
                rb.put(out_fixed(v, it.w, it.d, k));
                break;
            }
            case 'E': {
                double v;
                if (to_double(values[vi++], &v)) return kErrType;
                rb.put(out_exp(v, it.w, it.d, it.e, k));
                break;
            }
            case 'A': {
                const auto* p = std::get_if<std::string>(&values[vi++]);
                if (!p) return kErrType;
                rb.put(out_text(*p, it.w));
                break;
            }
        }
    }
    // The record in progress is added even if empty, so success yields at least one record and a
    // trailing slash yields an extra empty one.
    records->push_back(rb.rec);
    return kOk;
}

int format_record(const std::string& fmt, const std::vector<OutValue>& values, std::string* record) {
    std::vector<std::string> recs;
    int st = format_records(fmt, values, &recs);
    if (st != kOk) return st;
    // A format that breaks the line, by a slash or by reversion, is an error here, and *record
    // stays unchanged.
    if (recs.size() != 1) return kErrFormat;
    *record = recs[0];
    return kOk;
}

int parse_records(const std::string& fmt, const std::vector<std::string>& records, size_t nvalues,
                  std::vector<InValue>* out) {
    VectorSource src(records);
    return run_input(fmt, src, nvalues, out);
}

int parse_record(const std::string& fmt, const std::string& record, size_t nvalues, std::vector<InValue>* out) {
    std::vector<std::string> one{record};
    return parse_records(fmt, one, nvalues, out);
}

int unit_open(int unit, const char* name, int name_length, OpenMode mode) {
    if (!name || name_length < 0) name_length = 0;
    std::string path(name ? name : "", static_cast<size_t>(name_length));
    // a name shorter than its length ends at its NUL
    path = path.c_str();
    return unit_open(unit, path, mode);
}

int unit_open(int unit, const std::string& path, OpenMode mode) {
    std::lock_guard<std::mutex> lk(units_mutex());
    auto& u = units();
    // A unit already open is closed first, so it stays closed if the new path is empty or cannot
    // be opened.
    if (auto it = u.find(unit); it != u.end()) {
        if (it->second.f) std::fclose(it->second.f);
        u.erase(it);
    }
    if (path.empty()) return kErrUnit;
    FILE* f = nullptr;
    switch (mode) {
        case OpenMode::Replace: f = std::fopen(path.c_str(), "w+b"); break;
        // Falls back to read-only access when the file cannot be opened for update.
        case OpenMode::Old: f = std::fopen(path.c_str(), "r+b"); if (!f) f = std::fopen(path.c_str(), "rb"); break;
        // "r+b" does not create a file, so appending to a missing one fails with kErrIo.
        case OpenMode::Append: f = std::fopen(path.c_str(), "r+b"); if (f) std::fseek(f, 0, SEEK_END); break;
    }
    if (!f) return kErrIo;
    u[unit] = Unit{f, mode != OpenMode::Old};
    return kOk;
}

int unit_close(int unit) {
    std::lock_guard<std::mutex> lk(units_mutex());
    auto& u = units();
    auto it = u.find(unit);
    // Closing a unit that is not open counts as success.
    if (it == u.end()) return kOk;
    // a write the system refused earlier leaves its mark on the stream only (its bytes are dropped, and the close
    // that follows succeeds): the unit's records are not all in the file, a failed close too
    const bool failed = std::ferror(it->second.f) != 0;
    const int rc = std::fclose(it->second.f) == 0 && !failed ? kOk : kErrIo;
    u.erase(it);
    return rc;
}

int unit_rewind(int unit) {
    std::lock_guard<std::mutex> lk(units_mutex());
    auto it = units().find(unit);
    if (it == units().end()) return kErrUnit;
    std::rewind(it->second.f);
    return kOk;
}

bool unit_is_open(int unit) {
    std::lock_guard<std::mutex> lk(units_mutex());
    return units().count(unit) != 0;
}

int unit_write(int unit, const std::string& fmt, const std::vector<OutValue>& values) {
    std::vector<std::string> recs;
    // Formatting runs before the lock is taken, so a bad format or value type writes nothing to
    // the file.
    int st = format_records(fmt, values, &recs);
    if (st != kOk) return st;
    std::lock_guard<std::mutex> lk(units_mutex());
    auto it = units().find(unit);
    if (it == units().end()) return kErrUnit;
    FILE* f = it->second.f;
    if (!it->second.writing) {
        // C requires a positioning call between reading and writing on one stream; this one leaves
        // the position where it is.
        std::fseek(f, 0, SEEK_CUR);  // switching from reading to writing
        it->second.writing = true;
    }
    for (const auto& r : recs) {
        if (std::fwrite(r.data(), 1, r.size(), f) != r.size() || std::fputc('\n', f) == EOF) return kErrIo;
    }
    return std::fflush(f) == 0 ? kOk : kErrIo;
}

namespace {
// The open unit, switched to reading; null when the unit is not open. Call under the lock.
FILE* reading_unit(int unit) {
    auto it = units().find(unit);
    if (it == units().end()) return nullptr;
    if (it->second.writing) {
        std::fseek(it->second.f, 0, SEEK_CUR);
        it->second.writing = false;
    }
    return it->second.f;
}
}  // namespace

int unit_read_record(int unit, std::string* record, size_t width) {
    std::lock_guard<std::mutex> lk(units_mutex());
    FILE* f = reading_unit(unit);
    if (!f) return kErrUnit;
    FileSource src(f);
    int st = src.next(record);
    if (st != kOk) return st;
    // A nonzero width pads a short record with blanks and cuts a long one.
    if (width > 0) record->resize(width, ' ');
    return kOk;
}

int unit_read(int unit, const std::string& fmt, size_t nvalues, std::vector<InValue>* out) {
    // The lock is held for the whole read, so records taken by one call stay consecutive even when
    // other threads use the unit.
    std::lock_guard<std::mutex> lk(units_mutex());
    FILE* f = reading_unit(unit);
    if (!f) return kErrUnit;
    FileSource src(f);
    return run_input(fmt, src, nvalues, out);
}

}  // namespace kz::pf::recio
