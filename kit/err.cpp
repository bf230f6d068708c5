// Error channel, yes/no dialog, translation table and file open.
#include "err.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

// Formats printf-style messages and sends them down one channel: to the sink when one is set, else
// to standard error. The reporting functions end in emit, which holds the channel's lock while the
// sink runs, so messages arrive one at a time. The counter declared here silences the kit_report
// pair, while ERRverror, ERRerror and ERRout_of_memory go through regardless. The yes/no dialog
// uses the same channel to log a question that nobody could answer; translation and file open
// stand on their own.
int ERRerror_squashed = 0;

namespace {

struct Channel {
    std::mutex mu;
    std::function<void(const kz::kit::ErrorRecord&)> sink;
    std::function<int(const char*, const char*)> yesno;
    bool yesno_terminal = false;
};

Channel& C() {
    // Built on first use, so a message sent while other static objects are still being constructed
    // finds it ready.
    static Channel c;
    return c;
}

std::string vformat(const char* fmt, va_list ap) {
    if (!fmt) return {};
    va_list ap2;
    // A va_list can be walked once; the copy serves the second formatting pass that long texts
    // need.
    va_copy(ap2, ap);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    std::string out;
    // On a formatting failure the bare format string becomes the text, so the message is not lost.
    if (n < 0) {
        out = fmt;
    } else if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // vsnprintf also writes a closing NUL, so the buffer is one byte longer than the text and
        // is cut back afterwards: 600 characters resize to 601, then to 600.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

void emit(const char* module, int flags, std::string text) {
    kz::kit::ErrorRecord r;
    r.module = module ? module : "";
    r.flags = flags;
    r.text = std::move(text);
    auto& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    // The sink runs with the mutex held and the mutex is not recursive, so a sink must not report
    // a message or replace the sink itself.
    if (c.sink) {
        c.sink(r);
        return;
    }
    std::string line = r.module.empty() ? r.text : r.module + ": " + r.text;
    if (line.empty() || line.back() != '\n') line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool english() {
    const char* l = std::getenv("XP_LANG");
    return l && std::strcmp(l, "C") == 0;
}

}  // namespace

void ERRverror(const char* module_text, int flags, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    emit(module_text, flags, std::move(s));
}

void ERRerror(const char* module_text, int, int flags, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    emit(module_text, flags, std::move(s));
}

void ERRout_of_memory(const char* text) { emit("", 0, text ? text : ""); }

void kz::kit::kit_report(const char* fmt, ...) {
    if (ERRerror_squashed > 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    emit("kit", 0, std::move(s));
}

void kz::kit::kit_report_flags(int flags, const char* fmt, ...) {
    if (ERRerror_squashed > 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    emit("kit", flags, std::move(s));
}

void kz::kit::set_error_sink(std::function<void(const ErrorRecord&)> sink) {
    auto& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    c.sink = std::move(sink);
}

std::function<void(const kz::kit::ErrorRecord&)> kz::kit::error_sink() {
    auto& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    return c.sink;
}

void kz::kit::set_yesno_handler(std::function<int(const char*, const char*)> handler) {
    C().yesno = std::move(handler);
}

void kz::kit::set_yesno_terminal(bool on) { C().yesno_terminal = on; }

int ERRsync_yesno_dialog(int, const char* title, const char* text) {
    auto& c = C();
    if (c.yesno) return c.yesno(title ? title : "", text ? text : "");
    if (c.yesno_terminal && isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
        std::cerr << (title ? title : "") << ": " << (text ? text : "") << " [y/N] " << std::flush;
        std::string line;
        // End of input counts as no, like an empty line.
        if (!std::getline(std::cin, line)) return 0;
        return !line.empty() && (line[0] == 'y' || line[0] == 'Y') ? 1 : 0;
    }
    emit("", 0, std::string("question without anyone to answer, taken as no: ") + (title ? title : "") + ": " +
                    (text ? text : ""));
    return 0;
}

const char* TMget_translation(const char* key) {
    struct Entry {
        const char* key;
        const char* en;
        const char* ja;
    };
    static const Entry table[] = {
        {"NLSC_MATEL_B", "Bone", "骨"},
        {"NLSC_MATEL_O", "Other", "その他"},
        {"NLSC_MATEL_R", "Rubber", "ゴム"},
        {"NLSC_MATEL_N", "Not used", "未使用"},
        {"NLSC_BASE_SET0", "Not set", "未設定"},
        {"NLS7_SKM_CALCINDEX", "Calculating the surface index", "表面インデックスを計算中"},
        {"NLS7_SKM_CALCMAT", "Assigning the materials", "材料を割り当て中"},
        {"NLS8_FOC_TYPE3", "Type 3", "タイプ3"},
        {"NLS8_FOC_PRESS", "Pressure", "圧力"},
    };
    if (!key) return "";
    for (const Entry& e : table)
        if (std::strcmp(e.key, key) == 0) return english() ? e.en : e.ja;
    return key;
}

FILE* FILEfopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    char m[16];
    size_t j = 0;
    // Keeps at most 15 characters and leaves out each 't': "rt" opens as "r", "w+t" as "w+".
    for (const char* p = mode; *p && j + 1 < sizeof m; ++p)
        if (*p != 't') m[j++] = *p;
    m[j] = '\0';
    return std::fopen(path, m);
}
