// What every module of studio shares: its failure report on the kit's error channel, its parameters read and
// written by name, and the trigger test.
#pragma once

#include <string>

#include "om.h"

// " <module> : Error!! <text>" on the kit's error channel.
void KZmodule_error(const char* module, const char* text);
// " <module> : Error!! get parameter(<name>)" and " <module> : Error!! set parameter(<name>)".
void KZmodule_error_get(const char* module, const char* name);
void KZmodule_error_set(const char* module, const char* name);
// 1 when a trigger fires: the member changed in the event being handled (since seq) and its value is not 0.
int KZmodule_triggered(OMobj_id member, int seq, int value);

// A module's parameters (or the members of one of its groups) read and written by name, in the module's name.
// A failed access is reported on the kit's error channel as " <module> : Error!! get parameter(<name>)" (or
// "set parameter(<name>)") and answers false. A failure that is not a plain access (an array that cannot be
// fetched, a value out of range) is reported with fail_get/fail_set for the member's standard text, or with
// fail for a text of its own.
class KZmodule_params {
public:
    // named: the module's name is also the report's origin on the error channel (as the readers of an open
    // project report); otherwise the origin is empty.
    KZmodule_params(OMobj_id obj, const char* module, bool named = false)
        : obj_(obj), module_(module ? module : ""), named_(named) {}

    bool get(const std::string& name, int& v) const;
    bool get(const std::string& name, double& v) const;
    // A string member, whole (an unset string fails).
    bool get(const std::string& name, std::string& v) const;
    bool set(const std::string& name, int v) const;
    bool set(const std::string& name, double v) const;
    bool set(const std::string& name, const std::string& v) const;
    bool set(const std::string& name, const char* v) const { return set(name, std::string(v ? v : "")); }
    // Whether the member changed since `seq` (false when it is missing).
    bool changed(const std::string& name, int seq) const;
    // The member itself, for read and write (null when there is none).
    OMobj_id sub(const std::string& name) const;
    // The same module's parameters on another object (a group of it, an input).
    KZmodule_params at(OMobj_id other) const { return KZmodule_params(other, module_, named_); }

    // " <module> : Error!! <text>", then `result` (the update's failure 0 unless given).
    int fail(const std::string& text, int result = 0) const;
    // " <module> : Error!! get parameter(<name>)" / "set parameter(<name>)", then `result`.
    int fail_get(const std::string& name, int result = 0) const;
    int fail_set(const std::string& name, int result = 0) const;

    OMobj_id obj() const { return obj_; }
    const char* module() const { return module_; }

private:
    OMobj_id obj_;
    const char* module_;
    bool named_;
};

// One scalar parameter, for a single access: KZmodule_params(parent, module).get/set.
bool KZmodule_get_int(const char* module, OMobj_id parent, const char* name, int& value);
bool KZmodule_get_real(const char* module, OMobj_id parent, const char* name, double& value);
// A string member read without a report (a file name that is not set only leaves its trigger off): false when it
// cannot be read; at most max_len characters are taken.
bool KZmodule_get_name(OMobj_id parent, const char* name, size_t max_len, std::string& value);
bool KZmodule_set_int(const char* module, OMobj_id parent, const char* name, int value);
bool KZmodule_set_real(const char* module, OMobj_id parent, const char* name, double value);

// While alive, the module's own writes to its inputs do not queue it again (a context with event mask 0).
// A module whose type has the int member "own_seq" also keeps those writes from its next run: the marker is
// written last, when the object ends, and seen() gives the sequence number from which a change counts as made by
// someone else, past the marker (an input the module writes itself, such as a panel parameter or a transform, is
// then no change of the user's). Modules without the member only get the quiet context.
class KZmodule_own_writes {
public:
    explicit KZmodule_own_writes(OMobj_id module) : module_(module) { OMpush_ctx(module_, 0, 0, 0); }
    ~KZmodule_own_writes();
    KZmodule_own_writes(const KZmodule_own_writes&) = delete;
    KZmodule_own_writes& operator=(const KZmodule_own_writes&) = delete;
    // The sequence number from which a change counts for the run given `seq`: seq itself on the first run
    // (seq 0: everything counts) and for a module without the marker, else the later of seq and the marker's.
    static int seen(OMobj_id module, int seq);

private:
    OMobj_id module_;
};

// A status range of 0 to 100 for the length of a step, popped on every way out; at() reports a percentage (the
// stop request is not consulted).
class KZmodule_progress {
public:
    KZmodule_progress() { OMpush_status_range(0, 100); }
    ~KZmodule_progress() { OMpop_status_range(); }
    void at(int percent) {
        int stop = 0;
        OMstatus_check(percent, nullptr, &stop);
    }
    KZmodule_progress(const KZmodule_progress&) = delete;
    KZmodule_progress& operator=(const KZmodule_progress&) = delete;
};

// printf-style formatting into a string of any length.
std::string KZmodule_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The text of a project file that its reader refused: the reader's name, then the file's kind (named after its
// extension, as "settings" for ".set") and path and what is wrong with it in words, as "KZfiles_read_set: settings
// file /p/a.set cannot be opened" (missing, not a regular file or not readable) or "... is damaged or cut short"
// (it opens but its content is refused), in the user's language.
std::string KZmodule_file_fault(const char* reader, const char* path);
// The same words without the reader's name: "settings file /p/a.set cannot be opened".
std::string KZmodule_file_trouble(const char* path);
