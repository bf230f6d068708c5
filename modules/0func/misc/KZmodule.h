// What every module of studio shares: its failure report on the kit's error channel and the trigger test.
#pragma once

#include "om.h"

// " <module> : Error!! <text>" on the kit's error channel.
void KZmodule_error(const char* module, const char* text);
// " <module> : Error!! get parameter(<name>)" and " <module> : Error!! set parameter(<name>)".
void KZmodule_error_get(const char* module, const char* name);
void KZmodule_error_set(const char* module, const char* name);
// 1 when a trigger fires: the member changed in the event being handled (since seq) and its value is not 0.
int KZmodule_triggered(OMobj_id member, int seq, int value);
