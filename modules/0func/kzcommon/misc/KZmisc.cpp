/*
 * Holds the common helpers for escaping text, zeroed allocation, counted strings and trimming
 * UTF-8, together with the process-wide hooks. Failures in the allocator go through do_K_CHECK,
 * which hands a finished message to the installed reporter and stays silent when there is none.
 * The hooks are atomics shared by all threads and start out empty. Memory taken with
 * do_K_ALLOC_raw is given back through Kfree_raw, and a Kstring's text through free_string.
 */
#include "KZmisc.h"

#include "heap/heap.h"
#include "threads/threads.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace kz {

// Walks the text one character at a time, copying what is printable and escaping the rest byte by
// byte. A tab becomes \x09, for example, and a backslash is copied unchanged, which is why a
// second pass changes nothing.
std::string printable_text(std::string_view text, bool keep_newlines) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        static const char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c >= 0x20 && c != 0x7f) || (c == '\n' && keep_newlines)) out += static_cast<char>(c);
            else escape(c);
            ++i;
            continue;
        }
        // a UTF-8 character: its lead byte, as many continuation bytes as it says, no overlong or surrogate form
        const int len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        // A character cut off by the end of the text counts as broken, and this length test also
        // keeps the loop below from reading past the end.
        bool whole = len > 0 && i + static_cast<size_t>(len) <= text.size();
        for (int k = 1; whole && k < len; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (whole && len >= 3) {
            // The second byte settles the special ranges: e0 80..9f would encode less than U+0800,
            // ed a0..bf is a surrogate, f0 80..8f would encode less than U+10000, and f4 90 and up
            // lies beyond U+10FFFF.
            const unsigned char d = static_cast<unsigned char>(text[i + 1]);
            if ((c == 0xe0 && d < 0xa0) || (c == 0xed && d >= 0xa0) || (c == 0xf0 && d < 0x90) || (c == 0xf4 && d >= 0x90))
                whole = false;
        }
        // Only the lead byte is escaped and the scan resumes at the very next byte, so in e3 41
        // the 'A' survives and the result is \xe3A.
        if (!whole) {
            escape(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, static_cast<size_t>(len)));
        i += static_cast<size_t>(len);
    }
    return out;
}

namespace {
std::atomic<CheckReporter> g_reporter{nullptr};
std::atomic<XpPathExpander> g_expander{nullptr};
std::atomic<bool> g_copy_log{false};
}  // namespace
void set_check_reporter(CheckReporter r) { g_reporter = r; }
CheckReporter check_reporter() { return g_reporter; }
void set_xp_path_expander(XpPathExpander e) { g_expander = e; }
XpPathExpander xp_path_expander() { return g_expander; }
void set_copy_solver_log(bool on) { g_copy_log = on; }
bool copy_solver_log() { return g_copy_log; }
}  // namespace kz

int do_K_CHECK(int cond, const char* expr, const char* file, int line, const char* func) {
    if (cond == 0) return 0;
    // The hook is read once into a local, so the pointer tested is the pointer called even if
    // another thread changes it in between.
    kz::CheckReporter r = kz::check_reporter();
    if (r) {
        const char* path = file ? file : "";
        const char* base = path;
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/') base = p + 1;
        std::string text = std::string(base) + ": In function `" + (func ? func : "") + "':\n" + base + ":" +
                           std::to_string(line) + ": error: " + (expr ? expr : "") + "\n";
        r(text);
    }
    return cond;
}

// Returns K_SUCCESS (1) or -1, both non-zero, so callers have to compare with K_SUCCESS. A count
// below 1 is a success with a null pointer, whereas a size below 1 is a failure.
int do_K_ALLOC_raw(void** p_ptr, int32_t size, int32_t count, const char* file, int line, const char* func) {
    if (!p_ptr) {
        do_K_CHECK(1, "p_ptr == NULL", file ? file : __FILE__, line ? line : __LINE__, func ? func : __func__);
        return -1;
    }
    if (count < 1) {
        *p_ptr = nullptr;
        return K_SUCCESS;
    }
    // Dividing the limit by size tests the product without forming it, so it cannot wrap around.
    if (size < 1 || static_cast<uint64_t>(count) > std::numeric_limits<size_t>::max() / static_cast<uint64_t>(size)) {
        *p_ptr = nullptr;
        do_K_CHECK(1, "(*p_ptr = calloc(count, size)) == NULL", file ? file : __FILE__, line ? line : __LINE__,
                   func ? func : __func__);
        return -1;
    }
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
    *p_ptr = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
    // Blocks of 2 MB and more (volumes, result arrays) ask for huge pages before their first touch: one page
    // fault per 2 MB instead of per 4 KB. Advice only; the kit does the same for its own arrays.
    kz::advise_huge_pages(*p_ptr, bytes);
    if (!*p_ptr) {
        do_K_CHECK(1, "(*p_ptr = calloc(count, size)) == NULL", file ? file : __FILE__, line ? line : __LINE__,
                   func ? func : __func__);
        return -1;
    }
    return K_SUCCESS;
}

void Kfree_raw(void** p_ptr) {
    if (p_ptr && *p_ptr) {
        kz::hand_back(*p_ptr);  // a reader's large block is kept for the next step's
        *p_ptr = nullptr;
    }
}

void free_string(Kstring* s) {
    if (!s) return;
    s->len = 0;
    std::free(s->str);
    s->str = nullptr;
}

// The old text is freed before the new one is read, so text must not point into s->str. Null text,
// a length beyond int32_t or a failed allocation leaves the string empty; "abc" gives len 4,
// counting the NUL.
void set_string(Kstring* s, const char* text) {
    if (!s) return;
    free_string(s);
    if (!text) return;
    const size_t n = std::strlen(text);
    if (n + 1 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
    char* p = static_cast<char*>(std::calloc(n + 1, 1));
    if (!p) return;
    std::memcpy(p, text, n);
    s->str = p;
    s->len = static_cast<int32_t>(n + 1);
}

namespace {
// Length in bytes of the UTF-8 character at p (at most avail bytes), 0 when invalid.
size_t utf8_char_len(const unsigned char* p, size_t avail, uint32_t& cp) {
    const unsigned char c = p[0];
    size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (n > avail) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Smallest code point allowed for each byte length, indexed by n. The pair c0 80 decodes to 0,
    // which is below 0x80, and is rejected as overlong.
    static const uint32_t min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_cp[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

// Keeps the longest run of whole characters whose measure stays within limit and returns that
// measure, not the bytes copied. In mode "w" an ASCII character counts 1 and any other 2,
// otherwise each counts its bytes. For an 'a' followed by a three-byte character, width 2 keeps
// only the 'a' and returns 1, while width 3 keeps all 4 bytes and returns 3. Invalid UTF-8
// anywhere, even beyond the limit, gives -1 with out untouched.
long trim_mbs(const char* str, uint64_t limit, char* out, uint64_t outsize, const char* mode) {
    if (!str || !out) return -1;
    const bool width = mode && mode[0] == 'w';
    const size_t len = std::strlen(str);
    if (len == 0) {
        if (outsize < 1) return -1;
        out[0] = '\0';
        return 0;
    }
    // Measure whole characters; the text is validated completely first.
    std::vector<size_t> ends;  // byte end of each character
    std::vector<uint64_t> measure;
    const auto* p = reinterpret_cast<const unsigned char*>(str);
    size_t i = 0;
    while (i < len) {
        uint32_t cp = 0;
        const size_t n = utf8_char_len(p + i, len - i, cp);
        if (n == 0) return -1;
        i += n;
        ends.push_back(i);
        measure.push_back(width ? (cp < 0x80 ? 1u : 2u) : n);
    }
    uint64_t run = 0;
    size_t keep = 0;
    for (size_t k = 0; k < ends.size(); ++k) {
        if (run + measure[k] > limit) break;
        run += measure[k];
        keep = ends[k];
    }
    if (keep + 1 > outsize) return -1;  // the kept text must fit with its terminator
    // memmove allows out to be str itself, so a text can be trimmed in place.
    std::memmove(out, str, keep);
    out[keep] = '\0';
    return static_cast<long>(run);
}

long trim_mbs_by_width(const char* str, uint64_t width, char* out, uint64_t outsize) {
    return trim_mbs(str, width, out, outsize, "w");
}

long trim_mbs_by_bytes(const char* str, uint64_t nbytes, char* out, uint64_t outsize) {
    return trim_mbs(str, nbytes, out, outsize, "b");
}

int get_number_of_processors() { return kz::usable_processors(); }

int KZlang_check_lang() {
    const char* v = std::getenv("XP_LANG");
    // An unset variable or any other value, such as "en", gives 0.
    return (v && std::strcmp(v, "C") == 0) ? 1 : 0;
}
