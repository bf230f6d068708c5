// The frame every outside-program launcher of studio follows: refuse while the module's own program runs, start
// the program from an argument vector in the work folder with its standard output on a pipe, watch it from a
// timer of the kit's event loop, honour the stop request `interupt`, and release the job at its end.
#pragma once

#include <string>
#include <vector>

#include "ev.h"
#include "misc/KZmodule.h"
#include "om.h"
#include "process/process.h"

// The running-job record of a launcher module. Its address is held in the module's pointer parameter
// `internal` while the program runs (null: idle); the watcher releases it when the job ends.
struct KexternalJob {
    OMobj_id module;              // the launching module (copied by value)
    kz::pf::Process process;      // the child in a process group of its own; owns the pipe's read end
    kz::pf::LineCarry carry;      // a tag line cut at a read's edge waits here for the next read
    EVfunc watch = nullptr;       // the launcher's watcher and its period
    int period = 0;
    bool on_tick = false;         // the watcher runs for its period's tick (else: the program wrote or ended)
    bool end_held = false;        // an end line read while the program still ran: its exit is awaited
    int held_end = 0;
    bool stopped = false;         // a stop request ended the program
    bool unsaid_end = false;      // the program ended without an end line of its own (the synthetic one was taken)
    std::string program;          // the program's file name, for what is said of its end
    const char* report = "";      // the module's report name ("external_solver")
    int state = 0;                // the program's own end state, kept between the end tick and the after-run steps
    int code = 0;
    int flag = 0;
    std::string reason;           // the solver's reason after the numbers of its end line (empty: none given)
    bool int_internal = false;    // the module's `internal` is an int (1 running) instead of the record's address
};

namespace kz::ext {

// What a launcher hands to the frame's start.
struct Launch {
    const char* report;               // report name of the module
    std::vector<std::string> argv;    // argv[0]: the program's path
    std::string work_dir;             // current folder of the child
    EVfunc watch;                     // the watcher, called with the job record
    int period;                       // milliseconds
    const char* trigger;              // trigger copy in "menuStatus" ("solver", "mesher", "dicom_name")
    bool trigger_is_string;
    const char* create_fail;          // "create process" or "create process."
};

// Reports " %s : Error!! %s" with the module's report name.
void fail(const char* report, const std::string& text);

// The int trigger `execute` of a launcher that acts only on a change: 1 when it changed since `seq` and is not 0,
// 0 when not, -1 after "get parameter(execute)".
int trigger_fired(OMobj_id module, const char* report, int seq);

// Start step 2: 1 when the module's `internal` is null; -1 after "get parameter(internal)" or
// "external process already running.".
int check_idle(OMobj_id module, const char* report);

// Start steps 4 to 14: the work folder must be an existing folder ("temporary directory unset CHDIR."), the
// record is made, the program started (on failure `active` = 1 and the trigger copy cleared in "menuStatus",
// the launcher's creation text reported), the watcher registered (start_watch), `interupt` = 0 and `internal` = the
// record.
// Returns the running job, or null after a reported failure.
KexternalJob* launch(OMobj_id module, OMobj_id menu, const Launch& l);
// The same for a module class whose `internal` is an int: 1 while the job runs, 0 again at release.
KexternalJob* launch(OMobj_id module, OMobj_id menu, const Launch& l, bool int_internal);

// Start step 15: `active` = 0, the trigger copy cleared, `wait` = 1, `wait_time` = 0, title and message.
void status_start(const char* report, OMobj_id menu, const char* trigger, bool trigger_is_string, const char* title,
                  const char* mess);

// Runs the job's watcher every period (on_tick true) and, between the ticks, as soon as the program has written
// something or has closed its output (on_tick false): what it writes is read when it is there, not a period later.
void start_watch(KexternalJob* job);

// Everything the program has written so far, read without waiting. Once its output has ended while it still runs,
// only the ticks watch it.
std::string read_waiting(KexternalJob* job);

// A stop request (`interupt` non-zero) stops the whole group and reaps the child: true when it did.
bool stop_if_requested(KexternalJob* job);
// Reads what the program has written and drops it (programs without tag lines).
void drain(KexternalJob* job);

// Watcher steps 3 to 6: the text of this call. Running: a stop request stops the whole group and gives
// `synthetic_end` (the stopped program has ended); otherwise everything waiting is read (the complete lines of it, an incomplete last line being carried to the
// next read). Ended: what is left in the pipe, then the carried line, then `synthetic_end`.
std::string tick_text(KexternalJob* job, const char* synthetic_end);

// One call of a batch job that writes no tags: while it runs its output is dropped and `wait_time` = 10; a stop
// request stops the whole group (the record's `state` becomes kStoppedState) and the job has ended; once it has
// ended, the rest is dropped, `wait_time` = 70, the watch removed and the pipe closed. True when the job has ended.
constexpr int kStoppedState = -1;
bool batch_tick(KexternalJob* job, OMobj_id menu);

// Removes the watcher's timer and input watch and closes the pipe.
void stop_watch(KexternalJob* job);
// The module's `interupt` = 0 and `internal` = null (or 0); the record is freed.
void release(KexternalJob* job);

// "menuStatus" of the job's module (the null object when it cannot be found).
OMobj_id menu_of(OMobj_id module);

// Writes of the status object and the module that report "set parameter(name)" and go on.
void set_int(const char* report, OMobj_id parent, const char* name, int v);
void set_str(const char* report, OMobj_id parent, const char* name, const std::string& v);
bool get_str(const char* report, OMobj_id parent, const char* name, std::string& v);

// Path of a file in a folder.
std::string in_folder(const std::string& folder, const char* name);

// The tag search shared by the launchers: the last line of `text` that starts with `tag`, read as the tag, a
// word and up to two numbers. With `whole` only a line whose word and first number were both read counts
// (searching on towards the start otherwise). Returns 1 when such a line was found; *fields = fields read.
int find_tag(const char* text, const char* tag, bool whole, char* word, size_t word_size, int* n1, int* n2,
             int* fields);

// One call of a program with "proc", "mess" and "end" tag lines (DICOM interface, interior mesher): "proc" sets
// `wait_time`, "mess" puts the start text back into `wait_mess`; "end" removes the watch and closes the pipe.
// A program that ended without its end line, unasked, is reported with how it ended ("scanlink.exe was killed
// (killed, signal 9) before its end line").
// An end line read between two ticks while the program still runs waits for its exit (or the end of its output,
// or the next tick), so that a program is not stopped while it ends by itself.
// 0 while the program goes on, 1 for an end number of 0 or more, -1 for a negative one.
int tagged_tick(KexternalJob* job, const char* tag, const char* synthetic_end, OMobj_id menu, const char* start_text);

// The texts every launcher shares, in the language of the language check.
const char* start_text();
const char* success_text();
const char* failure_text();

}  // namespace kz::ext

// Tag parsers of the DICOM interface ("##$$ExIf") and the interior mesher ("##$$ExJp4"): the last line of the
// chunk read whole with its word and number counts. `word` holds at least 32 bytes.
int KZfunc_external_if_tag(const char* text, char* word, int* number);
int KZfunc_external_mesh_tag(const char* text, char* word, int* number);

// Tag parser of the solver: "##$$ExSv" with a word and two numbers; `flag` takes the second number only for an
// "end" line read whole. An "end" line whose code cannot be read gives the code -100 (judged by the results).
int KZfunc_external_solver_tag(const char* text, char* word, int* code, int* flag);
