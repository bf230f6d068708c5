// Small helpers every part of the common library uses: result codes, zeroed allocation,
// counted strings, multibyte trimming, processor count and the language check; and the
// run-time hooks through which studio's build differs from the form programs'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#define K_SUCCESS 1

struct Kstring {
    int32_t len;  // bytes of the text including its NUL; 0 when empty
    char* str;    // owned text or null
};

// Zeroed allocation of count items of size bytes into *p_ptr (null for count < 1).
int do_K_ALLOC_raw(void** p_ptr, int32_t size, int32_t count, const char* file = nullptr, int line = 0,
                   const char* func = nullptr);
template <class T>
inline int do_K_ALLOC(T** p_ptr, int32_t size, int32_t count) {
    return do_K_ALLOC_raw(reinterpret_cast<void**>(p_ptr), size, count);
}
// Releases *p_ptr and clears it; harmless on null.
void Kfree_raw(void** p_ptr);
template <class T>
inline void Kfree(T** p_ptr) {
    Kfree_raw(reinterpret_cast<void**>(p_ptr));
}

void set_string(Kstring* s, const char* text);
void free_string(Kstring* s);

long trim_mbs(const char* str, uint64_t limit, char* out, uint64_t outsize, const char* mode);
long trim_mbs_by_width(const char* str, uint64_t width, char* out, uint64_t outsize);
long trim_mbs_by_bytes(const char* str, uint64_t nbytes, char* out, uint64_t outsize);

// The processors this process may run on (its affinity mask within its cgroups' CPU quotas), at least 1.
int get_number_of_processors();

namespace kz {
// A text as printable characters, for a message that quotes what an outside file or program gave: every control
// character (line breaks kept where keep_newlines), DEL and every byte that is no part of a UTF-8 character written
// as \xNN; whole UTF-8 characters stay as they are (so a text made printable stays as it is).
std::string printable_text(std::string_view text, bool keep_newlines = false);
}  // namespace kz

// 1 when "XP_LANG" is exactly "C" (English), else 0 (Japanese). Read anew on every call.
int KZlang_check_lang();
// The English or the Japanese form of a text, chosen by the language check.
inline const char* KZlang_text(const char* en, const char* ja) { return KZlang_check_lang() ? en : ja; }

// Report of failed checks: does nothing when cond is 0, otherwise reports (in studio) and returns cond.
int do_K_CHECK(int cond, const char* expr, const char* file, int line, const char* func);
#define K_CHECK(cond) do_K_CHECK(!!(cond), #cond, __FILE__, __LINE__, __func__)

// ---- run-time hooks: studio sets them at start-up, the form programs leave them empty ----
namespace kz {
// Receives the finished text of a failed check.
using CheckReporter = void (*)(const std::string& text);
void set_check_reporter(CheckReporter r);
CheckReporter check_reporter();

// Expands a leading "$XP_PATH" of a path; returns false when it cannot.
using XpPathExpander = bool (*)(const std::string& in, std::string& out);
void set_xp_path_expander(XpPathExpander e);
XpPathExpander xp_path_expander();

// Whether the after-run clean-up copies the solver log to the working base name.
void set_copy_solver_log(bool on);
bool copy_solver_log();
}  // namespace kz
