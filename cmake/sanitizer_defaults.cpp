// Sanitized builds only (linked into every target, so also into studio and the fakes the tests start).
//
// Built-in sanitizer options. The environment's ASAN_OPTIONS are read after these and can override them.
// - intercept_tls_get_addr=0: the runtime of GCC up to 13 takes a thread-local block of a library loaded at run time
//   (the views load such libraries) for one of a glibc older than 2.25 whenever its address lies 16 bytes into a
//   page, and then reads the two words before it as that block's start and size. Since glibc 2.25 no such words
//   exist, so the leak check, which scans the blocks it recorded, now and then read from a wild address and
//   crashed ("Tracer caught signal 11") in a program that had nothing wrong. Without the interception the
//   blocks are still scanned: the leak check counts everything the dynamic linker allocates as reachable.
//
// The leak check also runs once the program's own exit work is done, before the shared libraries'
// destructors wind down their thread pools, so it never has to stop threads that are being torn down.
#include <sanitizer/lsan_interface.h>

#include <cstdlib>

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

void check_leaks() { __lsan_do_leak_check(); }  // does nothing when leak detection is off; later calls neither

// The first handler the program's own code registers is the last of them to run: after the destructors of the
// program's static objects, before the ones of the libraries.
__attribute__((constructor(101))) void register_check() { std::atexit(check_leaks); }

}  // namespace
