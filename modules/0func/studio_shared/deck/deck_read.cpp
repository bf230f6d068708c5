// Reading cards rather than writing the deck: the control card rewritten for a repeat run, and the analysis
// cards of older decks read on unit 31 (their own layouts, older than the cards the deck writer writes).
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "KZdeck.h"
#include "deck_internal.h"

namespace recio = kz::pf::recio;
using kz::deck::kReadUnit;

namespace {

using Fields = std::vector<recio::InValue>;

constexpr size_t kRecord = 100;  // records are read as 100 characters
constexpr const char* kCntrlRead = "(10X,I3,I2,3E10.3,I10,I8,16X,2I1,F9.0,F10.0,F10.3)";

void fail_closed(int32_t* flag) {
    *flag = 1;
    recio::unit_close(kReadUnit);
}

// The next record of unit 31: kOk, kEnd, or an error.
int next_record(std::string& buf) {
    buf.assign(kRecord, ' ');
    return recio::unit_read_record(kReadUnit, &buf, kRecord);
}

bool starts(const std::string& buf, const char* key) { return buf.compare(0, std::strlen(key), key) == 0; }

// Reads on to the next record that starts with key; false after the end of the file or an error.
bool find_card(const char* key, std::string& buf, int32_t* flag) {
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
    std::string buf;
    Fields f;
    if (!find_card(key, buf, flag) || !fields(buf, fmt, f, flag)) return;
    size_t k = 0;
    for (int32_t* p : out) *p = i32(f[k++]);
}

}  // namespace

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
    if (st != recio::kOk || card.size() != KZ_DECK_CNTRL_LEN) {
        *flag = 1;
        return;
    }
    std::memcpy(line_out, card.data(), KZ_DECK_CNTRL_LEN);
    if (card.find('*') != std::string::npos) *flag = 1;  // a count too wide for columns 11-13
}

void KZdeck_open_read2(const char* name, const int32_t* name_length, int32_t* flag) {
    *flag = 0;
    if (recio::unit_open(kReadUnit, name, *name_length, recio::OpenMode::Old) != recio::kOk) fail_closed(flag);
}

void KZdeck_close_read2(int32_t* flag) {
    recio::unit_close(kReadUnit);
    *flag = 0;
}

void KZdeck_read_title2(char* text, int32_t* flag) {
    *flag = 0;
    std::string buf;
    if (!find_card("TITLE", buf, flag)) return;
    std::memset(text, ' ', 80);
    std::memcpy(text, buf.data() + 5, 75);
}

void KZdeck_read_cntpr(int32_t* code, float* v, int32_t* flag) {
    *flag = 0;
    for (int k = 0; k < 6; ++k) v[k] = 0.0f;
    std::string buf;
    Fields f;
    if (!find_card("CNTPR", buf, flag) || !fields(buf, "(9X,I1,6E10.3)", f, flag)) return;
    *code = i32(f[0]);
    static const int to[6] = {1, 0, 3, 4, 5, 2};
    for (int k = 0; k < 6; ++k) v[to[k]] = f32(f[1 + k]);
}

void KZdeck_read_propt(const int32_t* solid_count, const int32_t* shell_count, float* solids, float* shells,
                       int32_t* flag) {
    *flag = 0;
    int32_t ns = 0, nsh = 0;
    std::string buf;
    Fields f;
    static const int to[6] = {1, 0, 5, 2, 3, 4};
    while (ns < *solid_count || nsh < *shell_count) {
        if (!find_card("PROPT", buf, flag) || !fields(buf, "(9X,I1,3X,I7,6E10.3)", f, flag)) return;
        float* record = nullptr;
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
        if (st != recio::kOk || !starts(buf, "KUKAN")) {
            if (*count == 0) fail_closed(flag);
            return;
        }
        auto blank = [&](size_t from, size_t to) { return buf.find_first_not_of(' ', from - 1) >= to; };
        const int32_t pairs = blank(36, 45) ? 1 : blank(56, 65) ? 2 : 3;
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
    int64_t at = 0;
    for (int32_t g = 0; g < *groups; ++g) {
        if (!strict_card("JLOD ", buf, flag) || !fields(buf, "(5X,I7)", f, flag)) return;
        heads[g] = i32(f[0]);
        for (int32_t k = 0; k <= *intervals; ++k) {
            if (!strict_card("FORCE", buf, flag) || !fields(buf, "(5X,7E10.3)", f, flag)) return;
            for (int j = 1; j <= 3; ++j) values[at++] = f32(f[j]);
        }
    }
}
