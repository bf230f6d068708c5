// studio's start-up on the object manager: the two initialisation callbacks, the run-time hooks of the
// common library, and the start and run steps of the program.
#pragma once

#include <string>

// The first start-up callback: process name "express", initial state 4, the kit's field functions.
int KZapp_init_process(void* a1, void* a2);

namespace kz::studio {

// Most arguments handed to the object manager.
constexpr int kMaxArgs = 30;
// Initialisation flags of the object manager.
constexpr int kInitFlags = 0x80200;

// Sets the common library's hooks, splits the arguments (at most kMaxArgs), hands the object manager the two
// callbacks and initialises it. Returns the handle of the object manager, or null when initialisation failed
// (reported on standard error).
void* start(int argc, char** argv);
// start with other V type definitions in place of the program's own.
void* start_with_types(int argc, char** argv, const std::string& type_text);
// Runs the object manager's main loop with the handle, then releases the arguments. Returns the exit code.
int run_loop(void* handle);
// start and run_loop: the whole program. 0 when the loop ended, 1 when initialisation failed.
int run(int argc, char** argv);

// Loads the program's V type definitions; a failure is remembered for start.
void load_type_definitions();

}  // namespace kz::studio
