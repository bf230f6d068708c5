// The kit's error channel, the synchronous yes/no dialog, the translation table and file open.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// One message on the error channel (thread-safe).
void ERRverror(const char* module_text, int flags, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void ERRerror(const char* module_text, int level, int flags, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// Reports a failed allocation and returns.
void ERRout_of_memory(const char* text);
// While greater than 0, the kit's own reports (the V-text parser's) are suppressed.
extern int ERRerror_squashed;
// Synchronous yes/no question; non-zero = yes.
int ERRsync_yesno_dialog(int flag, const char* title, const char* text);
// Text for a translation key ("XP_LANG" "C" = English, else Japanese); the key itself when unknown.
const char* TMget_translation(const char* key);
// A C stream or NULL; "t" in the mode is dropped, no line-end translation.
FILE* FILEfopen(const char* path, const char* mode);

namespace kz::kit {

struct ErrorRecord {
    std::string module;
    int flags = 0;
    std::string text;
};
// Receives every message (from any thread, one at a time). Empty = write to stderr.
void set_error_sink(std::function<void(const ErrorRecord&)> sink);
// The sink set now (empty: stderr), so that a caller who holds the messages for a while can put it back.
std::function<void(const ErrorRecord&)> error_sink();
// The kit's own diagnostics (parser, dispatcher, array registry) go through here; suppressed while squashed.
// They carry module "kit".
void kit_report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same with flags on the record (still suppressed while squashed).
void kit_report_flags(int flags, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Flag of the kit's own line "update of X returned N" (a module's update reported failure), so that readers of
// the error channel can tell it from the texts the modules report themselves. Higher than any flag a module uses.
inline constexpr int kUpdateResultFlag = 0x10000;

// Answers ERRsync_yesno_dialog. Empty = no handler: see set_yesno_terminal.
void set_yesno_handler(std::function<int(const char* title, const char* text)> handler);
// Without a handler the dialog answers no and logs the question, unless the program opted in here to ask on the
// terminal (only when standard input and standard error are terminals). Off by default; reset() keeps it.
void set_yesno_terminal(bool on);

}  // namespace kz::kit
