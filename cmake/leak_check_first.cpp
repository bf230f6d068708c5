// Sanitized builds only (linked into every target): the leak check runs once the program's own exit work is
// done and before the shared libraries' destructors. Those end the thread pools of TBB (under OpenCV and VTK)
// without waiting for their threads; the end-of-process check that would run after them stops and scans every
// thread, and a thread that is just exiting now and then crashes it ("Tracer caught signal 11"), failing a
// program that had nothing wrong.
#include <sanitizer/lsan_interface.h>

#include <cstdlib>

namespace {

void check_leaks() { __lsan_do_leak_check(); }  // does nothing when leak detection is off; later calls neither

// The first handler the program's own code registers is the last of them to run: after the destructors of the
// program's static objects, before the ones of the libraries.
__attribute__((constructor(101))) void register_check() { std::atexit(check_leaks); }

}  // namespace
