// Reading cards rather than writing the deck: the control card rewritten for a repeat run, the analysis cards of
// older decks read on unit 31 (their own layouts, older than the cards the deck writer writes), and a whole deck of
// the current layouts read back for a solver.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "KZdeck.h"
#include "deck_internal.h"
#include "misc/KZmisc.h"

namespace recio = kz::pf::recio;
using kz::deck::kReadUnit;

namespace {

using Fields = std::vector<recio::InValue>;

constexpr size_t kRecord = 100;  // records are read as 100 characters
// Gives twelve values, f[0] to f[11]. The 16X passes over the 15 blanks and the literal 1 in
// column 79 that the writing formats put there.
constexpr const char* kCntrlRead = "(10X,I3,I2,3E10.3,I10,I8,16X,2I1,F9.0,F10.0,F10.3)";

// Each failure on unit 31 ends here, so after a set flag the unit is closed and has to be opened
// again before another read.
void fail_closed(int32_t* flag) {
    *flag = 1;
    recio::unit_close(kReadUnit);
}

// The next record of unit 31: kOk, kEnd, or an error.
int next_record(std::string& buf) {
    // Reset to blanks before each read so that nothing of the record before is left in the buffer.
    buf.assign(kRecord, ' ');
    return recio::unit_read_record(kReadUnit, &buf, kRecord);
}

// A record shorter than the key compares unequal, so it simply does not match.
bool starts(const std::string& buf, const char* key) { return buf.compare(0, std::strlen(key), key) == 0; }

// Reads on to the next record that starts with key; false after the end of the file or an error.
bool find_card(const char* key, std::string& buf, int32_t* flag) {
    // Reading only goes forward and the records passed over are gone, so the cards must be asked
    // for in the order in which they stand in the file.
    for (;;) {
        if (next_record(buf) != recio::kOk) {
            fail_closed(flag);
            return false;
        }
        if (starts(buf, key)) return true;
    }
}

// The next record, which must start with key.
bool strict_card(const char* key, std::string& buf, int32_t* flag) {
    // Unlike find_card, this skips nothing: one other record in between ends the read with the
    // flag set.
    if (next_record(buf) == recio::kOk && starts(buf, key)) return true;
    fail_closed(flag);
    return false;
}

bool fields(const std::string& buf, const char* fmt, Fields& v, int32_t* flag) {
    if (recio::parse_record(fmt, buf, 0, &v) == recio::kOk) return true;
    fail_closed(flag);
    return false;
}

int32_t i32(const recio::InValue& v) { return static_cast<int32_t>(v.i); }
float f32(const recio::InValue& v) { return static_cast<float>(v.r); }

// The next card of the keyword, its int fields into out in order.
void search_ints(const char* key, const char* fmt, std::initializer_list<int32_t*> out, int32_t* flag) {
    *flag = 0;
    // The targets are written only after both the search and the parse succeed, so a failure
    // leaves them as they were. The format must give at least as many integer fields as there are
    // targets.
    std::string buf;
    Fields f;
    if (!find_card(key, buf, flag) || !fields(buf, fmt, f, flag)) return;
    size_t k = 0;
    for (int32_t* p : out) *p = i32(f[k++]);
}

}  // namespace

// Takes the old card apart and prints it again with two changes: count replaces the first number,
// and mode chooses INIT (0) or REST (other values). Both lines are KZ_DECK_CNTRL_LEN characters
// long, with no terminator read or written.
void KZdeck_rewrite_cntrl(const char* line_in, char* line_out, const int32_t* mode, const int32_t* count,
                          int32_t* flag) {
    *flag = 0;
    Fields f;
    if (recio::parse_record(kCntrlRead, std::string(line_in, KZ_DECK_CNTRL_LEN), 0, &f) != recio::kOk) {
        *flag = 1;
        return;
    }
    std::string card;
    const int st = recio::format_record(
        *mode == 0 ? kz::deck::kCntrlInitV1 : kz::deck::kCntrlRestV1,
        {kz::deck::iv(*count), kz::deck::iv(f[1].i), kz::deck::rv(f[2].r), kz::deck::rv(f[3].r), kz::deck::rv(f[4].r),
         kz::deck::iv(f[5].i), kz::deck::iv(f[6].i), kz::deck::iv(f[7].i), kz::deck::iv(f[8].i), kz::deck::rv(f[9].r),
         kz::deck::rv(f[10].r), kz::deck::rv(f[11].r)},
        &card);
    // The length is checked because the copy below takes exactly that many characters. On this
    // path line_out is left untouched.
    if (st != recio::kOk || card.size() != KZ_DECK_CNTRL_LEN) {
        *flag = 1;
        return;
    }
    std::memcpy(line_out, card.data(), KZ_DECK_CNTRL_LEN);
    // line_out is already filled here, so the caller gets the card as well as the flag. A count of
    // 1000 is the first that does not fit the three columns.
    if (card.find('*') != std::string::npos) *flag = 1;  // a count too wide for columns 11-13
}

void KZdeck_open_read2(const char* name, const int32_t* name_length, int32_t* flag) {
    *flag = 0;
    if (recio::unit_open(kReadUnit, name, *name_length, recio::OpenMode::Old) != recio::kOk) fail_closed(flag);
}

void KZdeck_close_read2(int32_t* flag) {
    // The outcome of the close is not looked at, so the flag is 0 in each case.
    recio::unit_close(kReadUnit);
    *flag = 0;
}

void KZdeck_read_title2(char* text, int32_t* flag) {
    *flag = 0;
    std::string buf;
    if (!find_card("TITLE", buf, flag)) return;
    // text must have room for 80 characters and gets no terminator: 75 from column 6 on, then five
    // blanks.
    std::memset(text, ' ', 80);
    std::memcpy(text, buf.data() + 5, 75);
}

void KZdeck_read_cntpr(int32_t* code, float* v, int32_t* flag) {
    *flag = 0;
    // Cleared before the search, so v holds zeros and not old values when the card is not found or
    // cannot be parsed.
    for (int k = 0; k < 6; ++k) v[k] = 0.0f;
    std::string buf;
    Fields f;
    if (!find_card("CNTPR", buf, flag) || !fields(buf, "(9X,I1,6E10.3)", f, flag)) return;
    *code = i32(f[0]);
    // Place in v of each real on the card: the first goes to v[1], the second to v[0], the third
    // to v[3] and the sixth to v[2].
    static const int to[6] = {1, 0, 3, 4, 5, 2};
    for (int k = 0; k < 6; ++k) v[to[k]] = f32(f[1 + k]);
}

void KZdeck_read_propt(const int32_t* solid_count, const int32_t* shell_count, float* solids, float* shells,
                       int32_t* flag) {
    *flag = 0;
    // Counts of the records filled so far. Records are placed in the order of the file; the
    // running number on the card, f[1], is not used.
    int32_t ns = 0, nsh = 0;
    std::string buf;
    Fields f;
    static const int to[6] = {1, 0, 5, 2, 3, 4};
    // Goes on until both arrays are full. A file with too few cards of one kind runs to its end in
    // find_card, which sets the flag; the records filled by then stay.
    while (ns < *solid_count || nsh < *shell_count) {
        if (!find_card("PROPT", buf, flag) || !fields(buf, "(9X,I1,3X,I7,6E10.3)", f, flag)) return;
        float* record = nullptr;
        // Kind 2 goes to the solids and each other kind to the shells.
        if (i32(f[0]) == 2) {
            if (ns < *solid_count) record = solids + 6 * static_cast<int64_t>(ns++);
        } else if (nsh < *shell_count) {
            record = shells + 6 * static_cast<int64_t>(nsh++);
        }
        if (!record) continue;  // every record of its kind is filled already
        for (int k = 0; k < 6; ++k) record[to[k]] = f32(f[2 + k]);
    }
}

void KZdeck_read_nglk(int32_t* groups, int32_t* flag) { search_ints("NGLK ", "(5X,I5)", {groups}, flag); }

void KZdeck_read_nplnk(int32_t* group, int32_t* count, int32_t* flag) {
    search_ints("NPLNK", "(5X,I5,I7)", {group, count}, flag);
}

void KZdeck_read_plnk(const int32_t* count, int32_t* nodes, int32_t* codes, int32_t* flag) {
    *flag = 0;
    std::string buf;
    Fields f;
    for (int32_t i = 0; i < *count; ++i) {
        if (!strict_card("PLNK ", buf, flag) || !fields(buf, "(5X,I7,3X,I6)", f, flag)) return;
        // The node is handed on as the number on the card; one is not taken off, unlike in
        // DeckReader.
        nodes[i] = i32(f[0]);
        codes[i] = i32(f[1]);
    }
}

void KZdeck_read_ngld(int32_t* groups, int32_t* flag) { search_ints("NGLD ", "(5X,I5)", {groups}, flag); }

void KZdeck_read_nload(int32_t* first, int32_t* second, int32_t* flag) {
    search_ints("NLOAD", "(5X,I5,I7)", {first, second}, flag);
}

void KZdeck_read_kukan(int32_t* count, float* times, int32_t* divisions, int32_t* flag) {
    *flag = 0;
    // count works both ways: on entry it is the room in times and divisions, on return the number
    // of intervals read.
    const int32_t room = *count;
    *count = 0;
    std::string buf;
    Fields f;
    for (;;) {
        const int st = next_record(buf);
        if (st > 0) {  // a read error; the end of the file ends the cards like any other record
            fail_closed(flag);
            return;
        }
        // The first record that is not a KUKAN card ends the list. It has been read by then, so
        // the next search starts behind it. An end without one KUKAN card is an error.
        if (st != recio::kOk || !starts(buf, "KUKAN")) {
            if (*count == 0) fail_closed(flag);
            return;
        }
        // from and to are columns counted from 1, to included. find_first_not_of gives an index
        // counted from 0, so a first non-blank in column 46 has index 45 and columns 36-45 count
        // as blank; so does npos, when nothing follows.
        auto blank = [&](size_t from, size_t to) { return buf.find_first_not_of(' ', from - 1) >= to; };
        // Looks at the integer field of the second pair and then of the third. The columns are
        // those of the older card with ten-column times, not those KZdeck_write_kukan writes.
        const int32_t pairs = blank(36, 45) ? 1 : blank(56, 65) ? 2 : 3;
        // Checked before the card is stored, so the arrays are never overrun. The intervals of the
        // cards before it stay, and count tells how many.
        if (*count + pairs > room) {
            fail_closed(flag);
            return;
        }
        if (!fields(buf, "(5X,3(E10.3,I10))", f, flag)) return;
        for (int32_t k = 0; k < pairs; ++k) {
            times[*count] = f32(f[2 * k]);
            divisions[*count] = i32(f[2 * k + 1]);
            ++*count;
        }
    }
}

void KZdeck_read_force(const int32_t* intervals, const int32_t* groups, int32_t* heads, float* values,
                       int32_t* flag) {
    *flag = 0;
    std::string buf;
    Fields f;
    // Runs on through all groups: values needs 3 * (intervals + 1) * groups floats. With 4
    // intervals and 2 groups that is 30, and the second group starts at 15.
    int64_t at = 0;
    for (int32_t g = 0; g < *groups; ++g) {
        if (!strict_card("JLOD ", buf, flag) || !fields(buf, "(5X,I7)", f, flag)) return;
        heads[g] = i32(f[0]);
        // One record more than there are intervals is read for each group.
        for (int32_t k = 0; k <= *intervals; ++k) {
            if (!strict_card("FORCE", buf, flag) || !fields(buf, "(5X,7E10.3)", f, flag)) return;
            // Seven reals are parsed, but only the second to fourth are kept.
            for (int j = 1; j <= 3; ++j) values[at++] = f32(f[j]);
        }
    }
}

// ---- a whole deck read back ----
// Each card's fields are taken from their columns (the layouts the card routines write); a blank field reads as
// 0, as the formatted read does. A record shorter than a field's columns reads the missing columns as blanks.
namespace {

// A time as the log shows it.
std::string fmt_time(double t) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", t);
    return b;
}

// Beyond this magnitude a real field is taken as damaged. The property writer's "no yield" stress of solids of
// hardly any density, 1e20 MPa in kgf/mm2 (1.02e19), is a value of a sound deck.
constexpr double kLargestValue = 1e20;

// One line of the deck and the means to cut fields out of it. text does not own its characters: it
// is valid only until the reader moves or refills its block, so whatever outlives the line has to
// be copied.
struct CardLine {
    std::string_view text;  // the line, within the reader's buffer
    int32_t line = 0;
    // Mutable because the field readers are const. DeckReader::bad_field takes the text and clears
    // it.
    mutable std::string why;  // what is wrong with a field that was read as a number but cannot stand
    std::string_view key() const { return text.substr(0, 5); }
    // The field of width columns from column col (1-based), blanks trimmed.
    std::string_view field(size_t col, size_t width) const {
        std::string_view s(text);
        // col has to be 1 or more. A field that starts behind the end of the line is empty, and
        // substr shortens one that is cut off.
        if (col - 1 >= s.size()) return {};
        s = s.substr(col - 1, width);
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    }
    bool blank(size_t col, size_t width) const { return field(col, width).empty(); }
    // why of a field that is no number: its columns and its text in printable form
    bool unreadable(size_t col, size_t width, const char* what) const {
        const std::string_view s = field(col, width);
        // The hint about asterisks is for a field of nothing but asterisks. An empty field never
        // gets here, as the callers take it as 0.
        why = "the field in columns " + std::to_string(col) + "-" + std::to_string(col + width - 1) + " (" +
              kz::printable_text(s) + ") is not " + what +
              (s.find_first_not_of('*') == std::string_view::npos ? " (a value too wide for its field is written as "
                                                                   "asterisks)"
                                                                 : "");
        return false;
    }
    bool i(size_t col, size_t width, int32_t* v) const {
        std::string_view s = field(col, width);
        *v = 0;
        if (s.empty()) return true;
        // from_chars accepts a minus sign but no plus sign, so the plus is taken off first.
        if (s.front() == '+') s.remove_prefix(1);
        const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
        // The whole field has to be used up: 12 3 or 1.5 is refused, and so is a number beyond 32
        // bits.
        return r.ec == std::errc() && r.ptr == s.data() + s.size() ? true : unreadable(col, width, "a whole number");
    }
    bool r(size_t col, size_t width, double* v) const {
        std::string_view f = field(col, width);
        *v = 0;
        if (f.empty()) return true;
        if (f.front() == '+') f.remove_prefix(1);
        // the field as from_chars reads it, in a buffer of the card's own width at most (and one letter more)
        char buf[kRecord + 2];
        // Keeps the copy within buf: at most 100 characters and one added E.
        if (f.size() > kRecord) return unreadable(col, width, "a number");
        size_t n = 0;
        bool letter = false;
        for (const char ch : f) {
            // a Fortran exponent letter D reads as E
            const bool d = ch == 'D' || ch == 'd';
            letter = letter || d || ch == 'E' || ch == 'e';
            buf[n++] = d ? 'E' : ch;
        }
        // an exponent of three digits stands without its letter: 0.1234567+100
        if (!letter) {
            // Looks from the right for the last sign. For 0.1234567-100 the loop stops with sign
            // at 10, one past the minus at index 9.
            size_t sign = n;
            while (sign > 0 && buf[sign - 1] != '+' && buf[sign - 1] != '-') --sign;
            // A sign in first place belongs to the number and is no exponent, so -5 stays as it
            // is.
            if (sign > 1) {
                // Moves the sign and the digits after it one place right and puts the E in the
                // gap: 0.1234567-100 becomes 0.1234567E-100.
                std::memmove(buf + sign, buf + sign - 1, n - sign + 1);
                buf[sign - 1] = 'E';
                ++n;
            }
        }
        const auto res = std::from_chars(buf, buf + n, *v);
        // Catches both characters left over, as in 1.2.3, and a value outside the range of a
        // double.
        if (res.ec != std::errc() || res.ptr != buf + n) return unreadable(col, width, "a number");
        // a number that no quantity of a model can be (not finite, or beyond any length, force, time or modulus
        // in mm, kgf and s) is refused where it stands
        if (!std::isfinite(*v) || std::fabs(*v) > kLargestValue) {
            why = "the field in columns " + std::to_string(col) + "-" + std::to_string(col + width - 1) + " (" +
                  kz::printable_text(field(col, width)) + ") is " +
                  (std::isfinite(*v) ? "beyond the largest value a deck may hold (1e+20)" : "not a finite number");
            return false;
        }
        return true;
    }
    // Reads as a double first, so the limit of 1e20 is applied before the narrowing. That limit
    // lies well inside the range of a float, so the cast cannot overflow.
    bool f(size_t col, size_t width, float* v) const {
        double d = 0;
        if (!r(col, width, &d)) return false;
        *v = static_cast<float>(d);
        return true;
    }
};

// Builds a KdeckModel from cards handed in one at a time in file order. Cards that announce others
// (TRSTB, NLOAD, NPLNK) set a counter of what is still due, and the cards that follow run it down.
// Each method that refuses a card sets why and returns false; the caller must stop then, since the
// counters may already have moved. After the last card, finish compares the totals.
class DeckReader {
public:
    // Keeps references to both, so the model and the text must outlive the reader.
    DeckReader(KdeckModel& m, std::string& why) : m_(m), why_(why) {}

    bool fail(const CardLine& c, const std::string& what) {
        std::string key(c.text.substr(0, std::min<size_t>(c.text.size(), 5)));
        // For a key of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole key is
        // erased and the card is named as blank.
        key.erase(key.find_last_not_of(' ') + 1);
        std::string named = "(blank)";
        if (!key.empty()) named.assign(1, '"').append(kz::printable_text(key)).push_back('"');
        why_ = "line " + std::to_string(c.line) + ", card " + named + ": " + what;
        return false;
    }
    bool bad_field(const CardLine& c) {
        // The text is empty when the field did read as a number but broke a rule of the caller,
        // such as a negative count. It is copied before the clear because the same CardLine serves
        // every line.
        const std::string why = c.why.empty() ? "a field cannot be read" : c.why;
        c.why.clear();
        return fail(c, why);
    }

    // nnodes_ is the number CNTND gives, not the nodes read so far. It is 0 until that card, so a
    // card that names a node is refused before CNTND.
    bool node_ok(int32_t n) const { return n >= 1 && n <= nnodes_; }

    // One card; false with why set.
    bool card(const CardLine& c) {
        const std::string_view k = c.key();
        // Has to come before any test of the key: a table row has no keyword, and its first five
        // columns are part of a number.
        if (trstb_rows_ > 0) {  // a row of the tension table before
            double a, b;
            if (!c.r(1, 15, &a) || !c.r(16, 15, &b)) return bad_field(c);
            m_.truss_tables.back().push_back(a);
            m_.truss_tables.back().push_back(b);
            --trstb_rows_;
            return true;
        }
        if (k == "NODE ") {
            int32_t n;
            float x, y, z;
            if (!c.i(6, 10, &n) || !c.f(16, 15, &x) || !c.f(31, 15, &y) || !c.f(46, 15, &z)) return bad_field(c);
            // Node n is therefore stored at index n - 1, which is what lets elements and loads
            // refer to nodes by number less one.
            if (n != static_cast<int32_t>(m_.coords.size() / 3) + 1) return fail(c, "node numbers do not run 1, 2, ...");
            if (n > nnodes_) return fail(c, "more NODE cards than CNTND counts");
            m_.coords.insert(m_.coords.end(), {x, y, z});
            return true;
        }
        if (k == "SOLID" || k == "RUBB ") {
            int32_t v[4];
            for (int j = 0; j < 4; ++j)
                if (!c.i(16 + 10 * j, 10, &v[j])) return bad_field(c);
            // All four nodes are checked before one is stored, so the lists grow by whole
            // elements.
            for (int j = 0; j < 4; ++j)
                if (!node_ok(v[j])) return fail(c, "node number " + std::to_string(v[j]) + " is not in the node table");
            auto& list = k == "SOLID" ? m_.solids : m_.rubbers;
            for (int j = 0; j < 4; ++j) list.push_back(v[j] - 1);
            // Solids keep the line of each card; of the rubber cards only the number and the first
            // line are kept besides the nodes.
            if (k == "SOLID") m_.solid_line.push_back(c.line);
            else count(c);
            return true;
        }
        if (k == "SHELL") {
            int32_t v[3];
            float t;
            for (int j = 0; j < 3; ++j)
                if (!c.i(16 + 10 * j, 10, &v[j])) return bad_field(c);
            // The element number in columns 6-15 and the field in columns 46-50 are passed over.
            if (!c.f(51, 10, &t)) return bad_field(c);
            for (int j = 0; j < 3; ++j)
                if (!node_ok(v[j])) return fail(c, "node number " + std::to_string(v[j]) + " is not in the node table");
            for (int j = 0; j < 3; ++j) m_.shells.push_back(v[j] - 1);
            m_.shell_thickness.push_back(t);
            m_.shell_line.push_back(c.line);
            return true;
        }
        if (k == "TRUSS") {
            int32_t a, b;
            if (!c.i(16, 10, &a) || !c.i(26, 10, &b)) return bad_field(c);
            if (!node_ok(a) || !node_ok(b)) return fail(c, "a node number is not in the node table");
            m_.trusses.insert(m_.trusses.end(), {a - 1, b - 1});
            return true;
        }
        if (k == "GAP  ") {
            ++m_.ngaps;
            count(c);
            return true;
        }
        if (k == "CNTND") return c.i(11, 10, &nnodes_) && nnodes_ >= 0 ? true : bad_field(c);
        if (k == "CNTEL") {
            // A line number above 0 also tells finish that there was a CNTEL card.
            cntel_line_ = c.line;
            // Version 1 has three counts and version 2 five; the last two stay 0 in version 1.
            for (int j = 0; j < (m_.version == 1 ? 3 : 5); ++j)
                if (!c.i(6 + 10 * j, 10, &cntel_[j]) || cntel_[j] < 0) return bad_field(c);
            return true;
        }
        if (k == "PROPT") return propt(c);
        if (k == "TRSTB") {
            int32_t g, rows;
            if (!c.i(6, 5, &g) || !c.i(11, 5, &rows) || rows < 0) return bad_field(c);
            // The number must be the next one, so the table of group g lies at index g - 1.
            if (g != static_cast<int32_t>(m_.truss_tables.size()) + 1) return fail(c, "truss groups do not run 1, 2, ...");
            m_.truss_tables.emplace_back();
            // Sends the next rows lines to the top of this method as table rows. With 0 rows the
            // next line is an ordinary card again.
            trstb_rows_ = rows;
            return true;
        }
        if (k == "CNTR3") {
            // Six limits in columns 11-40. Only whether one of them is not 0 is kept; the two
            // fields after them are not read.
            for (int j = 0; j < 6; ++j) {
                int32_t v;
                if (!c.i(11 + 5 * j, 5, &v)) return bad_field(c);
                if (v != 0) m_.break_limits = 1;
            }
            return true;
        }
        if (k == "KUKAN") {
            // Tests the time fields of the second and third pairs. KZdeck_write_kukan leaves these
            // columns blank on a shorter card, so a blank field here means no pair and not a time
            // of 0.
            const int pairs = c.blank(31, 15) ? 1 : c.blank(56, 15) ? 2 : 3;
            for (int j = 0; j < pairs; ++j) {
                double t;
                int32_t d;
                if (!c.r(6 + 25 * j, 15, &t) || !c.i(21 + 25 * j, 10, &d)) return bad_field(c);
                // the intervals follow one another from time 0: an end time never lies before the one before it
                const double before = m_.kukan_times.empty() ? 0.0 : m_.kukan_times.back();
                if (t < before)
                    return fail(c, "the end time " + kz::printable_text(c.field(6 + 25 * j, 15)) + " in columns " +
                                       std::to_string(6 + 25 * j) + "-" + std::to_string(20 + 25 * j) +
                                       " lies before the time before it (" + fmt_time(before) +
                                       "): interval times cannot go back");
                m_.kukan_times.push_back(static_cast<float>(t));
                m_.kukan_divisions.push_back(d);
            }
            return true;
        }
        if (k == "NGLD ") return c.i(6, 5, &ngld_) && ngld_ >= 0 ? true : bad_field(c);
        if (k == "NLOAD") {
            // The group before must have all its cards before a new one starts, because the
            // counters below are overwritten.
            if (!close_load(c)) return false;
            KdeckLoadGroup g;
            g.line = c.line;
            // Columns 6-10 hold the group, 11-15 the TBLLD rows due and 16-25 the load cards due.
            if (!c.i(6, 5, &g.group) || !c.i(11, 5, &tblld_left_) || !c.i(16, 10, &loads_left_) || tblld_left_ < 0 ||
                loads_left_ < 0)
                return bad_field(c);
            m_.loads.push_back(std::move(g));
            return true;
        }
        if (k == "TBLLD") {
            // Refuses a row before the first NLOAD, where back() would have no group, and a row
            // beyond the count.
            if (m_.loads.empty() || tblld_left_ <= 0) return fail(c, "a time-table row outside its load group");
            float t, v;
            if (!c.f(6, 15, &t) || !c.f(21, 15, &v)) return bad_field(c);
            m_.loads.back().times.push_back(t);
            m_.loads.back().factors.push_back(v);
            --tblld_left_;
            return true;
        }
        if (k == "FORCE" || k == "DISP " || k == "DIRFC" || k == "PRESS") return load_card(c, k);
        if (k == "NGLK ") return c.i(6, 5, &nglk_) && nglk_ >= 0 ? true : bad_field(c);
        if (k == "NPLNK") {
            // As with the load groups, the last link group has to be complete before plnk_left_ is
            // set anew.
            if (!close_link(c)) return false;
            KdeckLinkGroup g;
            g.line = c.line;
            if (!c.i(6, 5, &g.group) || !c.i(11, 7, &plnk_left_) || plnk_left_ < 0) return bad_field(c);
            m_.links.push_back(std::move(g));
            return true;
        }
        if (k == "PLNK ") {
            if (m_.links.empty() || plnk_left_ <= 0) return fail(c, "a PLNK card outside its link group");
            int32_t n, code;
            if (!c.i(6, 10, &n) || !c.i(16, 6, &code)) return bad_field(c);
            if (!node_ok(n)) return fail(c, "node number " + std::to_string(n) + " is not in the node table");
            // Nodes and codes grow together, so entry i of one belongs to entry i of the other.
            m_.links.back().nodes.push_back(n - 1);
            m_.links.back().codes.push_back(code);
            --plnk_left_;
            return true;
        }
        if (k == "SPLNK") {
            int32_t a, b;
            if (!c.i(6, 10, &a) || !c.i(16, 10, &b)) return bad_field(c);
            if (!node_ok(a) || !node_ok(b)) return fail(c, "a node number is not in the node table");
            // Kept in card order; the field in columns 16-25 is the second of the pair, and the
            // code after it is not read.
            m_.tie_pairs.insert(m_.tie_pairs.end(), {a - 1, b - 1});
            return true;
        }
        // The second test also accepts END without trailing blanks, whose key is only three
        // characters long.
        if (k == "END  " || k.rfind("END", 0) == 0) {
            // No card follows that could check the last load group and the last link group, so
            // both are checked here.
            if (!close_load(c) || !close_link(c)) return false;
            ended_ = true;
            return true;
        }
        // The title on the first line is taken by KZdeck_read_deck and never gets here.
        if (k == "TITLE") return fail(c, "a second TITLE card");
        // cards whose values no solver step here needs: counted
        static const char* const kCounted[] = {"CNTRL", "CNTR2", "PRPLT", "PRPL2", "CNTLP", "CNTPR", "LOAD ", "VEL  ",
                                               "NBODY", "BODY ", "CSURF", "CBODY"};
        for (const char* key : kCounted)
            if (k == key) {
                count(c);
                return true;
            }
        return fail(c, "unknown card");
    }

    bool propt(const CardLine& c) {
        int32_t kind;
        if (!c.i(10, 1, &kind)) return bad_field(c);
        // Kinds 1, 2 and 6 share one layout of nine reals from column 21, which are kept in card
        // order: the first one stored is the r2 of the writing routine.
        if (kind == 1 || kind == 2 || kind == 6) {
            float v[9];
            for (int j = 0; j < 9; ++j)
                if (!c.f(21 + 10 * j, 10, &v[j])) return bad_field(c);
            if (kind == 1) {
                m_.shell_props.insert(m_.shell_props.end(), v, v + 9);
            } else {
                // One value for the whole model: the kind of the last solid card read.
                m_.solid_kind = kind;
                m_.solid_props.insert(m_.solid_props.end(), v, v + 9);
                m_.solid_prop_line.push_back(c.line);
            }
            return true;
        }
        if (kind == 5) {
            int32_t g;
            // Only four columns, because column 10 holds the kind.
            if (!c.i(6, 4, &g)) return bad_field(c);
            m_.truss_groups.push_back(g);
            return true;
        }
        if (kind == 3 || kind == 4) {
            // Named apart because both kinds have the key PROPT and would otherwise fall into one
            // count.
            count(c, kind == 3 ? "PROPT (gap)" : "PROPT (rubber)");
            return true;
        }
        return fail(c, "unknown material kind " + std::to_string(kind));
    }

    bool load_card(const CardLine& c, std::string_view k) {
        if (m_.loads.empty() || loads_left_ <= 0) return fail(c, "a load card outside its load group");
        KdeckLoadGroup& g = m_.loads.back();
        // All four load keywords draw on this one counter, whatever their order in the group.
        --loads_left_;
        if (k == "PRESS") {
            // Only the line of the first PRESS card is kept, and their number; the nodes and the
            // value are not read.
            if (g.npress++ == 0) g.press_line = c.line;
            return true;
        }
        int32_t n;
        if (!c.i(6, 10, &n)) return bad_field(c);
        if (!node_ok(n)) return fail(c, "node number " + std::to_string(n) + " is not in the node table");
        if (k == "DIRFC") {
            if (g.ndirfc++ == 0) g.dirfc_line = c.line;
            return true;
        }
        // For DISP only the first three entries of v are set, and only those are copied below.
        const int nv = k == "FORCE" ? 6 : 3;
        float v[6];
        for (int j = 0; j < nv; ++j)
            if (!c.f(16 + 15 * j, 15, &v[j])) return bad_field(c);
        if (k == "FORCE") {
            g.force_nodes.push_back(n - 1);
            g.force_values.insert(g.force_values.end(), v, v + 6);
        } else {
            g.disp_nodes.push_back(n - 1);
            g.disp_values.insert(g.disp_values.end(), v, v + 3);
        }
        return true;
    }

    bool close_load(const CardLine& c) {
        // A counter above 0 means that its NLOAD card was accepted, so back() has a group to name.
        if (tblld_left_ > 0 || loads_left_ > 0)
            return fail(c, "load group " + std::to_string(m_.loads.back().group) + " has fewer cards than NLOAD counts");
        return true;
    }
    bool close_link(const CardLine& c) {
        if (plnk_left_ > 0)
            return fail(c, "link group " + std::to_string(m_.links.back().group) + " has fewer PLNK cards than NPLNK counts");
        return true;
    }

    void count(const CardLine& c, const char* name = nullptr) {
        // Uses the given name, or else the key without its trailing blanks, so RUBB is listed
        // without the blank in column 5.
        const std::string key(name ? std::string_view(name) : c.key().substr(0, c.key().find_last_not_of(' ') + 1));
        for (KdeckCardCount& e : m_.counted)
            if (e.key == key) {
                ++e.count;
                return;
            }
        // The line kept is that of the first card of its name; later ones only raise the count.
        m_.counted.push_back({key, 1, c.line});
    }

    // The counts of the head cards against the cards read.
    bool finish(const CardLine& last) {
        if (!ended_) return fail(last, "the deck ends before its END card");
        // Writes the message without the line and card that fail puts in front, since these totals
        // belong to the deck as a whole. Returns false so that the checks can return its result.
        auto mismatch = [&](const char* what, int64_t want, int64_t got) {
            why_ = std::string(what) + ": " + std::to_string(want) + " counted, " + std::to_string(got) + " cards";
            return false;
        };
        if (static_cast<int64_t>(m_.coords.size() / 3) != nnodes_) return mismatch("CNTND", nnodes_, m_.coords.size() / 3);
        const int64_t nsolid = static_cast<int64_t>(m_.solids.size() / 4), nrubb = static_cast<int64_t>(m_.rubbers.size() / 4);
        const int64_t nshell = static_cast<int64_t>(m_.shells.size() / 3), ntruss = static_cast<int64_t>(m_.trusses.size() / 2);
        const std::string at = "CNTEL (line " + std::to_string(cntel_line_) + ")";
        if (cntel_line_ == 0) return mismatch("CNTEL", 1, 0);
        // A version 1 deck with 3 SOLID and 2 RUBB cards needs a count of 5 here. In version 2 the
        // same deck needs 3 here and 2 in the fourth field.
        if (cntel_[0] != nsolid + (m_.version == 1 ? nrubb : 0)) return mismatch((at + " solids").c_str(), cntel_[0], nsolid);
        if (cntel_[1] != nshell) return mismatch((at + " shells").c_str(), cntel_[1], nshell);
        if (m_.version == 2 && cntel_[3] != nrubb) return mismatch((at + " rubber solids").c_str(), cntel_[3], nrubb);
        if (m_.version == 2 && cntel_[4] != ntruss) return mismatch((at + " trusses").c_str(), cntel_[4], ntruss);
        // Nine reals make one record, and each element needs its own; the match is by order, not
        // by the number on the card.
        if (static_cast<int64_t>(m_.solid_props.size() / 9) != nsolid)
            return mismatch("PROPT of the solids", nsolid, m_.solid_props.size() / 9);
        if (static_cast<int64_t>(m_.shell_props.size() / 9) != nshell)
            return mismatch("PROPT of the shells", nshell, m_.shell_props.size() / 9);
        if (static_cast<int64_t>(m_.truss_groups.size()) != ntruss)
            return mismatch("PROPT of the trusses", ntruss, m_.truss_groups.size());
        // Only possible at the end, as the tables may stand behind the PROPT cards. Group 0, which
        // a blank field gives, is refused too.
        for (int32_t g : m_.truss_groups)
            if (g < 1 || g > static_cast<int32_t>(m_.truss_tables.size()))
                return mismatch("TRSTB tables", g, m_.truss_tables.size());
        if (static_cast<int32_t>(m_.loads.size()) != ngld_) return mismatch("NGLD", ngld_, m_.loads.size());
        if (static_cast<int32_t>(m_.links.size()) != nglk_) return mismatch("NGLK", nglk_, m_.links.size());
        return true;
    }

    bool ended() const { return ended_; }

private:
    KdeckModel& m_;
    std::string& why_;
    int32_t nnodes_ = 0, cntel_[5] = {}, cntel_line_ = 0, ngld_ = 0, nglk_ = 0;
    // Cards or rows still due in the open load group, link group and tension table; 0 when none is
    // open.
    int32_t tblld_left_ = 0, loads_left_ = 0, plnk_left_ = 0, trstb_rows_ = 0;
    bool ended_ = false;
};

}  // namespace

// Returns 1 for a complete deck, 0 when the path cannot be opened as a file, and -1 when the deck
// is refused, a read fails or model is null. After -1 the model may hold the cards read up to that
// point, so only 1 makes it usable.
int KZdeck_read_deck(const char* path, KdeckModel* model, std::string* why) {
    std::string scratch;
    // A caller that passes no string still needs a target for the messages, because the reader
    // holds a reference.
    std::string& w = why ? *why : scratch;
    w.clear();
    if (!model) return -1;
    *model = KdeckModel{};
    // what the path is when it is no file of cards: a folder, a device, a pipe
    struct stat st;
    // Done before the open, since opening a pipe for reading can wait for a writer. When stat
    // itself fails, fopen below gives the reason.
    if (path && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        w = std::string("the deck ") + kz::printable_text(path) + " is " +
            (S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file (a device, pipe or socket)");
        return 0;
    }
    // Cleared so that the message cannot show a code left by an earlier call.
    errno = 0;
    std::FILE* in = std::fopen(path ? path : "", "rb");
    if (!in) {
        w = std::string("cannot open the deck") + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return 0;
    }
    DeckReader reader(*model, w);
    CardLine c;
    int32_t n = 0;
    // One line (its end of line taken off); 1 to read on, -1 when the deck is refused.
    auto take = [&](std::string_view line) {
        // Counted before any test, so line numbers start at 1 and blank lines count as well.
        ++n;
        // Lines that end in CR LF lose the CR here, as the split is made at LF alone.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        c.text = line;
        c.line = n;
        if (n == 1) {
            if (c.text.compare(0, 12, "TITLE VXv1.0") == 0)
                model->version = 1;
            else if (c.text.compare(0, 12, "TITLE VXv2.0") == 0)
                model->version = 2;
            else
                return reader.fail(c, "the first card is no title card of version 1 or 2"), -1;
            return 1;
        }
        // Blank lines are let through only after END; before it a blank line goes to card and is
        // refused as unknown.
        if (reader.ended()) {
            if (c.text.find_first_not_of(' ') == std::string_view::npos) return 1;
            return reader.fail(c, "a card after the END card"), -1;
        }
        return reader.card(c) ? 1 : -1;
    };
    // the file read in blocks, its lines taken where they lie in the block; a line that runs over a block's end is
    // carried into the next
    constexpr size_t kBlock = size_t{1} << 20;
    std::vector<char> block(kBlock);
    size_t held = 0;  // the start of a line carried over from the block before
    bool failed = false;
    int read_error = 0;
    for (;;) {
        // Happens when one line fills the whole block. Without the doubling fread would be asked
        // for 0 characters, and that would look like the end of the file.
        if (held == block.size()) block.resize(block.size() * 2);
        // Reads in behind the start of the line carried over, so the line is whole again in one
        // piece.
        const size_t got = std::fread(block.data() + held, 1, block.size() - held, in);
        if (got == 0) {
            // A result of 0 means the end or an error. EIO stands in when the error left no code,
            // because read_error has to differ from 0.
            if (std::ferror(in)) read_error = errno ? errno : EIO;
            break;
        }
        const char* p = block.data();
        const char* const end = block.data() + held + got;
        // Each line is handled while it still lies in the block, before the move below overwrites
        // it.
        for (const char* eol; (eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
             p = eol + 1)
            if (take(std::string_view(p, static_cast<size_t>(eol - p))) < 0) {
                failed = true;
                break;
            }
        if (failed) break;
        held = static_cast<size_t>(end - p);
        // Carries the unfinished line to the front: if the block ends 30 characters into a card,
        // held is 30 and the next read starts at offset 30. memmove is needed because the two
        // areas may overlap.
        std::memmove(block.data(), p, held);
    }
    std::fclose(in);
    // The reader has already written the reason into w.
    if (failed) return -1;
    // the last line, which has no end of line
    if (read_error == 0 && held > 0 && take(std::string_view(block.data(), held)) < 0) return -1;
    model->nlines = n;
    if (read_error != 0) {
        // The error is reported at the line after the last one taken. The text is emptied because
        // it may point at characters that have since been moved.
        c.line = n + 1;
        c.text = {};
        return reader.fail(c, std::string("the deck cannot be read: ") + std::strerror(read_error)), -1;
    }
    // No line at all was taken, so there is no title and no card for a message to name.
    if (n == 0) {
        c.line = 1;
        c.text = {};
        return reader.fail(c, "the deck is empty"), -1;
    }
    c.line = n;
    // A deck whose cards are all accepted one by one can still be refused here, when its totals do
    // not agree.
    return reader.finish(c) ? 1 : -1;
}
