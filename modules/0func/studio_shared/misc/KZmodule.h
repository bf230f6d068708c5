// What every module of studio shares: its failure report on the kit's error channel and the trigger test.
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

// Reads or writes a scalar parameter by name; a failure is reported as "get parameter(<name>)" or
// "set parameter(<name>)" of the module and answers false.
bool KZmodule_get_int(const char* module, OMobj_id parent, const char* name, int& value);
bool KZmodule_get_real(const char* module, OMobj_id parent, const char* name, double& value);
bool KZmodule_set_int(const char* module, OMobj_id parent, const char* name, int value);
bool KZmodule_set_real(const char* module, OMobj_id parent, const char* name, double value);

// While alive, the module's own writes to its inputs do not queue it again (a context with event mask 0).
class KZmodule_own_writes {
public:
    explicit KZmodule_own_writes(OMobj_id module) : module_(module) { OMpush_ctx(module_, 0, 0, 0); }
    ~KZmodule_own_writes() { OMpop_ctx(module_); }
    KZmodule_own_writes(const KZmodule_own_writes&) = delete;
    KZmodule_own_writes& operator=(const KZmodule_own_writes&) = delete;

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
