// The launch-and-watch frame of studio's outside programs.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KZexternal.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "ev.h"
#include "om.h"

namespace kz::ext {
namespace {

constexpr size_t kChunk = 4096;             // bytes of one read
constexpr size_t kReadBound = size_t{1} << 20;  // bytes read at one call at most: the loop goes on meanwhile
// Used by both stop_if_requested and release when they call process.stop, and counted on
// LoopClock.
constexpr kz::pf::Millis kStopGrace = 2000;

// The event loop's clock, so that the grace period of a stop follows virtual time in tests.
class LoopClock final : public kz::pf::Clock {
public:
    kz::pf::Millis now_ms() override { return kz::kit::ev_now_ms(); }
    void sleep_ms(kz::pf::Millis ms) override { kz::kit::ev_sleep_ms(ms); }
};

OMobj_name nm(const char* name) { return OMstr_to_name(name); }

// The watcher's two ways in: its period's tick, and the program's output.
void on_tick(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    // Set before the call because tagged_tick reads it: an end line seen at a tick closes the
    // watch at once, while one seen through output may be held until the program exits.
    job->on_tick = true;
    job->watch(job);  // may free the record
}

void on_output(void* arg) {
    auto* job = static_cast<KexternalJob*>(arg);
    job->on_tick = false;
    job->watch(job);  // may free the record
}

bool is_folder(const std::string& p) {
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void fail(const char* report, const std::string& text) { KZmodule_error(report, text.c_str()); }

void set_int(const char* report, OMobj_id parent, const char* name, int v) { KZmodule_params(parent, report).set(name, v); }

void set_str(const char* report, OMobj_id parent, const char* name, const std::string& v) {
    KZmodule_params(parent, report).set(name, v);
}

// On failure v keeps its old value and the error is already reported, so a caller only has to
// return. The text is freed on both paths, which free allows for a null pointer.
bool get_str(const char* report, OMobj_id parent, const char* name, std::string& v) {
    char* text = nullptr;
    const bool ok = OMget_name_str_val(parent, nm(name), &text, 512) == 1 && text;
    if (ok) v = text;
    std::free(text);
    if (!ok) KZmodule_error_get(report, name);
    return ok;
}

// "/tmp/w" and "ftet.bat" give "/tmp/w/ftet.bat". An empty folder gives the bare name, which is
// then relative to the current folder.
std::string in_folder(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

OMobj_id menu_of(OMobj_id module) { return OMfind_subobj(module, nm("menuStatus"), OM_OBJ_RW); }

// Gives 1 when the trigger fired, 0 when it did not and -1 after a reported failure. The value
// must be non-zero as well as changed, so resetting "execute" to 0 does not count as a new
// request.
int trigger_fired(OMobj_id module, const char* report, int seq) {
    const OMobj_id exec = OMfind_subobj(module, nm("execute"), OM_OBJ_RD);
    int execute = 0;
    if (OMis_null_obj(exec) || OMget_int_val(exec, &execute) != 1) {
        KZmodule_error_get(report, "execute");
        return -1;
    }
    return OMchanged(exec, seq) == 1 && execute != 0 ? 1 : 0;
}

// Reads "internal" as a pointer, so it fits modules launched with int_internal false; the others
// keep an integer there and need an integer read. Gives 1 when idle and -1 otherwise.
int check_idle(OMobj_id module, const char* report) {
    void* running = nullptr;
    if (OMget_name_ptr_val(module, nm("internal"), &running) != 1) {
        KZmodule_error_get(report, "internal");
        return -1;
    }
    if (running) {
        fail(report, "external process already running.");
        return -1;
    }
    return 1;
}

static void clear_trigger(const char* report, OMobj_id menu, const char* trigger, bool is_string) {
    if (is_string)
        set_str(report, menu, trigger, "");
    else
        set_int(report, menu, trigger, 0);
}

KexternalJob* launch(OMobj_id module, OMobj_id menu, const Launch& l) { return launch(module, menu, l, false); }

// In pointer form the record's own address marks the module as busy; in integer form only 1 or 0
// is stored and the record is reached through the event callbacks alone.
static bool set_internal(KexternalJob* job, bool running) {
    if (job->int_internal) return OMset_name_int_val(job->module, nm("internal"), running ? 1 : 0) == 1;
    return OMset_name_ptr_val(job->module, nm("internal"), running ? job : nullptr) == 1;
}

// The returned record belongs to the watch and lives until release is called on it. Null means
// that the failure was already reported and nothing is left to free.
KexternalJob* launch(OMobj_id module, OMobj_id menu, const Launch& l, bool int_internal) {
    // studio never changes its own folder: the child is started in the work folder, which must exist.
    if (!is_folder(l.work_dir)) {
        fail(l.report, "temporary directory unset CHDIR.");
        return nullptr;
    }
    auto* job = new KexternalJob;
    job->module = module;
    job->watch = l.watch;
    job->period = l.period;
    job->report = l.report;
    job->int_internal = int_internal;
    // "/bin/sh" gives "sh". Without a separator find_last_of returns npos, and npos + 1 wraps to
    // 0, so the whole name is kept.
    if (!l.argv.empty()) job->program = l.argv[0].substr(l.argv[0].find_last_of("/\\") + 1);
    std::string why;
    // Nothing refers to the record yet, neither a callback nor "internal", so a failed start can
    // delete it directly instead of going through release.
    if (!job->process.start(l.argv, l.work_dir, true, &why)) {
        set_int(l.report, menu, "active", 1);
        clear_trigger(l.report, menu, l.trigger, l.trigger_is_string);
        delete job;
        fail(l.report, l.create_fail);
        return nullptr;
    }
    start_watch(job);
    // A stop request left from before this launch would otherwise end the new program at its first
    // tick.
    set_int(l.report, module, "interupt", 0);
    if (!set_internal(job, true)) KZmodule_error_set(l.report, "internal");
    return job;
}

void status_start(const char* report, OMobj_id menu, const char* trigger, bool trigger_is_string, const char* title,
                  const char* mess) {
    set_int(report, menu, "active", 0);
    clear_trigger(report, menu, trigger, trigger_is_string);
    set_int(report, menu, "wait", 1);
    set_int(report, menu, "wait_time", 0);
    set_str(report, menu, "wait_title", title);
    set_str(report, menu, "wait_mess", mess);
}

// An unreadable "interupt" counts as no request. The flag stays set here; release puts it back to
// 0.
bool stop_if_requested(KexternalJob* job) {
    int stop = 0;
    if (OMget_name_int_val(job->module, nm("interupt"), &stop) != 1) stop = 0;
    if (!stop) return false;
    LoopClock clock;
    job->process.stop(clock, kStopGrace);  // the whole group; the child is reaped
    job->stopped = true;
    return true;
}

void start_watch(KexternalJob* job) {
    EVadd_select(EV_TIMEOUT, 0, on_tick, nullptr, job, job->period);
    if (job->process.has_pipe()) EVadd_select(EV_INPUT, job->process.output_fd(), on_output, nullptr, job, 0);
}

// The bound is tested before each read, so the text can pass it by up to 4095 bytes: with 1048575
// bytes held, one more read of 4096 is still made. What remains waits for the next call.
std::string read_waiting(KexternalJob* job) {
    std::string got;
    char buf[kChunk];
    long n = 0;
    while (got.size() < kReadBound && (n = job->process.read_some(buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    // a program that closed its output but runs on (or a pipe that fails): its end is seen at a tick
    if (job->process.output_ended() || n < 0) EVdel_select(EV_INPUT, 0, on_output, nullptr, job, 0);
    return got;
}

// The text is thrown away, but it has to be read: a program writing into a full pipe would block
// and never end.
void drain(KexternalJob* job) { read_waiting(job); }

std::string tick_text(KexternalJob* job, const char* synthetic_end) {
    // The state is taken before the pipe is read. Once the program is seen as ended, everything it
    // wrote itself is already in the pipe, so an empty read below really means that nothing is
    // left.
    if (job->process.running()) {
        if (stop_if_requested(job)) {
            // stopped and reaped: what it still said does not count
            job->unsaid_end = true;
            return synthetic_end;
        }
        std::string lines = job->carry.take(read_waiting(job));
        // "NO" stands for no complete line yet. It is shorter than four characters, so find_tag
        // finds nothing in it.
        return lines.empty() ? "NO" : lines;
    }
    // Ended: what is left, then the carried line, then the synthetic end line.
    const std::string rest = read_waiting(job);
    if (!rest.empty()) {
        std::string lines = job->carry.take(rest);
        return lines.empty() ? "NO" : lines;
    }
    if (!job->carry.pending().empty()) return job->carry.take({}, true);
    // Tells tagged_tick that the end line comes from here and not from the program, so that it can
    // report the early end.
    job->unsaid_end = true;
    return synthetic_end;
}

// Gives true once the program has ended or was stopped. The watch is then off but the record is
// still valid, so the caller can read the exit state and must finish with release.
bool batch_tick(KexternalJob* job, OMobj_id menu) {
    if (job->process.running()) {
        if (!stop_if_requested(job)) {
            drain(job);
            set_int(job->report, menu, "wait_time", 10);
            return false;
        }
        // Lets the caller tell a requested stop from a program that died by a signal of its own.
        job->state = kStoppedState;  // stopped and reaped: it ends now
    }
    drain(job);
    set_int(job->report, menu, "wait_time", 70);
    stop_watch(job);
    return true;
}

void stop_watch(KexternalJob* job) {
    EVdel_select(EV_TIMEOUT, 0, on_tick, nullptr, job, job->period);
    EVdel_select(EV_INPUT, 0, on_output, nullptr, job, 0);
    job->process.close_pipe();
}

// Must come after stop_watch, since the callbacks carry the record as their argument. "internal"
// is cleared before the delete so that it never holds the address of a freed record. The caller
// must not touch job afterwards.
void release(KexternalJob* job) {
    set_int(job->report, job->module, "interupt", 0);
    if (!set_internal(job, false)) KZmodule_error_set(job->report, "internal");
    LoopClock clock;
    job->process.stop(clock, kStopGrace);  // reaps an ended child; stops one still running
    delete job;
}

int find_tag(const char* text, const char* tag, bool whole, char* word, size_t word_size, int* n1, int* n2,
             int* fields) {
    // The outputs are cleared before any test, so a failed search leaves an empty word and zeros
    // rather than old values.
    if (word && word_size) word[0] = '\0';
    *n1 = 0;
    if (n2) *n2 = 0;
    if (fields) *fields = 0;
    if (!text || !word || word_size < 2) return 0;
    const size_t len = std::strlen(text);
    const size_t tlen = std::strlen(tag);
    // Keeps the unsigned len - 4 below from wrapping to a huge index.
    if (len < 4) return 0;
    char w[64];
    const size_t wmax = word_size < sizeof w ? word_size : sizeof w;
    char fmt[48];
    // The width leaves room for the terminator: a word_size of 32 gives "%*s %31s %d %d". The tag
    // itself is skipped and not counted, so "##$$ExIf proc 40" yields two fields, "proc" and 40.
    std::snprintf(fmt, sizeof fmt, "%%*s %%%zus %%d %%d", wmax - 1);
    // Searches from the end backwards, so the latest matching line wins and older ones in the same
    // text are passed over.
    for (size_t i = len - 4; i-- > 0;) {
        if (std::strncmp(text + i, tag, tlen) != 0) continue;
        w[0] = '\0';
        int a = 0, b = 0;
        int got = std::sscanf(text + i, fmt, w, &a, &b);
        // sscanf returns a negative EOF when nothing follows the tag; that counts as zero fields.
        if (got < 0) got = 0;
        // A line still lacking its number is skipped, and the search goes on to an earlier
        // complete one.
        if (whole && got < 2) continue;
        std::snprintf(word, word_size, "%s", w);
        *n1 = got >= 2 ? a : 0;
        if (n2) *n2 = got >= 3 ? b : 0;
        if (fields) *fields = got;
        return 1;
    }
    return 0;
}

const char* start_text() { return KZlang_text("Processing", "プログラム処理中"); }
const char* success_text() { return KZlang_text("Successfully finished", "正常終了"); }
const char* failure_text() { return KZlang_text("Abnormally finished", "異常終了"); }

// Gives 0 to go on watching, 1 for an end with a number of 0 or more, and -1 for a negative one.
// After a non-zero result the watch is off and the caller still has to release the record.
int tagged_tick(KexternalJob* job, const char* tag, const char* synthetic_end, OMobj_id menu, const char* start) {
    if (job->end_held) {
        read_waiting(job);
        // Output alone does not finish a held end while the program runs with its pipe open; the
        // next tick does, even if the program is still running.
        if (!job->on_tick && job->process.running() && !job->process.output_ended()) return 0;
        stop_watch(job);
        return job->held_end >= 0 ? 1 : -1;
    }
    const std::string text = tick_text(job, synthetic_end);
    char word[32];
    int number = 0;
    if (!find_tag(text.c_str(), tag, true, word, sizeof word, &number, nullptr, nullptr)) return 0;
    if (std::strcmp(word, "proc") == 0) {
        set_int(job->report, menu, "wait_time", number);
    } else if (std::strcmp(word, "mess") == 0) {
        set_str(job->report, menu, "wait_mess", start);
    } else if (std::strcmp(word, "end") == 0) {
        // Gives the program time to exit by itself, because release would stop it. For example,
        // "end 0" arriving through output is held as 0, and the following tick returns 1.
        if (!job->on_tick && job->process.running() && !job->process.output_ended()) {
            job->end_held = true;
            job->held_end = number;
            return 0;
        }
        stop_watch(job);
        if (job->unsaid_end && !job->stopped)
            fail(job->report, job->program + " " + job->process.end_text() + " before its end line");
        return number >= 0 ? 1 : -1;
    }
    return 0;
}

}  // namespace kz::ext

// The size is not passed in, so word must have room for 32 bytes. The same holds for the two
// functions below.
int KZfunc_external_if_tag(const char* text, char* word, int* number) {
    return kz::ext::find_tag(text, "##$$ExIf", true, word, 32, number, nullptr, nullptr);
}

int KZfunc_external_mesh_tag(const char* text, char* word, int* number) {
    return kz::ext::find_tag(text, "##$$ExJp4", true, word, 32, number, nullptr, nullptr);
}

int KZfunc_external_solver_tag(const char* text, char* word, int* code, int* flag) {
    int fields = 0;
    *flag = 0;
    // Accepts a line without numbers, unlike the other two tags, because an end line may lack its
    // code. "end" alone gives code -100 and flag 0; "end 0 1" gives code 0 and flag 1.
    if (!kz::ext::find_tag(text, "##$$ExSv", false, word, 32, code, flag, &fields)) return 0;
    if (std::strncmp(word, "end", 3) == 0) {
        if (fields < 2) *code = -100;  // an end line without its code: judged by the results left
        if (fields < 3) *flag = 0;
    } else {
        *flag = 0;
    }
    return 1;
}
