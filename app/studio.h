// studio's start-up on the object manager: the two initialisation callbacks, the run-time hooks of the
// common library, and the start and run steps of the program.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The first start-up callback: process name "express", initial state 4, the kit's field functions.
int KZapp_init_process(void* a1, void* a2);

namespace kz::studio {

// Most arguments handed to the object manager.
constexpr int kMaxArgs = 30;
// Initialisation flags of the object manager.
constexpr int kInitFlags = 0x80200;

// Sets the common library's hooks, splits the arguments (at most kMaxArgs), hands the object manager the two
// callbacks and initialises it. Returns the handle of the object manager, or null when initialisation failed
// (reported on standard error). The reports of start and load_network_files begin with the program's name, the
// file name of argv[0] ("studio", or the example driver that starts the object manager).
void* start(int argc, char** argv);
// start with other V type definitions in place of the program's own.
void* start_with_types(int argc, char** argv, const std::string& type_text);
void* start_types(int argc, char** argv, bool program_types, const std::string& type_text);
// Runs the object manager's main loop with the handle, then releases the arguments. Returns the exit code.
int run_loop(void* handle);
// The whole program: start, then every network file named on the command line (the arguments that are not
// options), in order, loaded and run until nothing is queued and no timer is left before the next one loads;
// then the links that never resolved are reported (text and line) and the values named by "-print=<path>"
// options printed. 0 when the loop ended, 1 when initialisation failed, a network file is missing, a folder
// or does not load (reported with its name; the files after it are not loaded), or a value to print does not
// exist. `after_networks` (studio's main gives the view front end: pictures and windows) runs once every file is
// loaded and idle, before the values are printed; its -1 makes the end code 1.
using AfterNetworks = int (*)(int argc, char** argv);
int run(int argc, char** argv, AfterNetworks after_networks = nullptr);

// The network files among the arguments: every argument after the program name that is not an option. A project's
// system file (a name ending in ".sys") among them is opened through the project controller of the example
// network examples/first_network.v in a work folder of its own (removed when studio ends), and the views of its
// model (model_view) and, when it has results, of its stress fringe (fringe_view) are added.
std::vector<std::string> network_files(int argc, char** argv);
// Why a view that a project's views would hold is not there: for "fringe_view" of a project opened without
// results (or with results of another model), what it lacks and how to make it; "" otherwise.
std::string missing_view_reason(const std::string& path);
bool is_project_file(const std::string& arg);
// The text of an example network built into the program ("examples/first_network.v", "examples/model_view.v",
// "examples/stress_nodes.v", "examples/step_label.v", "examples/pictures_fringe.v"); empty for any other name.
std::string example_network(const std::string& name);
// True when the command line names nothing to run (no network or project file, no --modules): the usage line and
// where to read more are printed on err (studio then ends with 2).
bool nothing_to_run(int argc, char** argv, std::ostream& err);
// The V paths of the options "-print=<path>", in order: values that run prints once the network is idle.
std::vector<std::string> print_paths(int argc, char** argv);
// Prints "<path> = <value>" on standard output for each path (numbers in the "C" locale, strings as they
// are, a whole array of up to 100 values as "{a, b, ...}" with its strings quoted, "<array>[i]" one element
// of an array of values); 1 when every path names a value, -1 otherwise (each missing one reported on
// standard error).
int print_values(const std::vector<std::string>& paths);
// Loads the files in order; 1 when all loaded, -1 when one is unreadable or does not load (each reported).
int load_network_files(const std::vector<std::string>& files);

// Loads the program's own V types: the group and module-class types, then every function module's type, and
// checks that every function they name is registered (call it after the registration). 1 when all loaded and
// every function is there, -1 otherwise (the kit reports what failed to load; each missing function is
// reported by name).
int load_program_types();
// Loads the V type definitions of the start in progress; a failure is remembered for start.
void load_type_definitions();

}  // namespace kz::studio
