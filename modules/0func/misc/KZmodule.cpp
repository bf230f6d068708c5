/*
 * Formats module failure messages for ERRverror, with null arguments printed as empty text, and
 * tests triggers.
 */
#include "KZmodule.h"

#include "err.h"

void KZmodule_error(const char* module, const char* text) {
    ERRverror("", 96, " %s : Error!! %s", module ? module : "", text ? text : "");
}

void KZmodule_error_get(const char* module, const char* name) {
    ERRverror("", 96, " %s : Error!! get parameter(%s)", module ? module : "", name ? name : "");
}

void KZmodule_error_set(const char* module, const char* name) {
    ERRverror("", 96, " %s : Error!! set parameter(%s)", module ? module : "", name ? name : "");
}

int KZmodule_triggered(OMobj_id member, int seq, int value) {
    // The value is tested first, so OMchanged is not asked about a trigger holding 0.
    return value != 0 && OMchanged(member, seq) ? 1 : 0;
}
