/*
 * Passes nested progress ranges and percentages to the kit's status display, or does nothing at
 * all where om.h cannot be found.
 */
#include "vols_internal.h"

#if __has_include("om.h")
#include "om.h"
#define KZ_VOLS_HAVE_STATUS 1
#endif

namespace kz::vols {

#ifdef KZ_VOLS_HAVE_STATUS
void push_status(int from, int to) { OMpush_status_range(from, to); }
void pop_status() { OMpop_status_range(); }
void status(int percent) {
    int stop = 0;
    OMstatus_check(percent, nullptr, &stop);
}
#else
void push_status(int, int) {}
void pop_status() {}
void status(int) {}
#endif

}  // namespace kz::vols
