// The analysis solver run (installed as fea_core.exe for decks of version 1 and fea_core2.exe for version 2):
// the deck "EXEC.INP" of the work folder translated into a CalculiX input, solved by Debian's ccx as a linear
// elastic static analysis (one step per time point of the deck) and its results written as "EXEC.Bdsp" and
// "EXEC.Bstr", with the log "EXEC.LOG". Progress and end on standard output as tag lines:
//   ##$$ExSv proc N        N percent done
//   ##$$ExSv end CODE FLAG [REASON]
//                          CODE 0 success, -2 unreadable deck, -3 unsuitable element, -4 model not held, -5 memory,
//                          -100 stopped by a signal, -1 anything else; FLAG 1 when the result files are usable;
//                          below 0 the first line of the reason follows (it is on standard error and in the log too)
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "deck/KZdeck.h"

namespace kz::tools {

struct FeaOptions {
    std::string work_dir = ".";  // where EXEC.INP lies and everything is written
    int version = 2;             // the deck version this program runs
    std::string path_env;        // the program search path for ccx (empty: $PATH)
};

// The threads of a ccx run where the caller sets none (OMP_NUM_THREADS, KZ_THREADS, CCX_NPROC_EQUATION_SOLVER
// each set by the caller stand as set): ccx's own work (the stiffness, the results: OMP_NUM_THREADS) on the
// processors this program may use (`processors`, kz::usable_processors()) less those that other work keeps busy,
// at least two (one where there is one: beside other work on every processor, two threads take more of them than
// one). `busy` holds, for each processor of this program's CPU set, the share of its time other work
// took over a short interval at the start (its own counters, /proc/stat; this program's own work taken out): their
// sum is the processors kept busy, rounded to the nearest. Work on processors this program may not use does not
// enter, whatever the machine's load; none known (empty) leaves every processor free. Its equation solver SPOOLES
// on two where four processors or more, or two free of other work, are there, else on one. On more than two threads Debian's ccx solves wrongly far more
// often (on four in 11 of 66 runs at 50 000 to 435 000 tetrahedra, on eight in 3 of 40; on two in 1 of 220, on
// one in 2 of 120), and a wrong solution costs a second solve on one thread, more than four threads save. The
// model's size does not enter: two threads of the equation solver were as sound as one at every size measured.
// docs/solver_deck.md, "The solver's threads", gives the figures.
struct CcxThreads {
    int ccx = 1;     // OMP_NUM_THREADS
    int solver = 1;  // CCX_NPROC_EQUATION_SOLVER
    int busy = 0;    // this program's processors other work keeps busy
};
constexpr int kEquationSolverThreads = 2;
CcxThreads ccx_threads(int processors, const std::vector<double>& busy);

// Set by a stop signal: the run stops ccx and ends.
extern std::atomic<int> g_fea_stop;

// The program: 0 when the results were written; 5 when they were not and the run failed for want of room on the
// work folder's disk (a write of its own refused with ENOSPC or EDQUOT, or, where no write of its own failed, the
// disk full when the run failed, before anything of the run is removed); 1 otherwise (the end line on out tells
// which).
constexpr int kDiskFullExit = 5;
int fea_main(const FeaOptions& opt, std::FILE* out);

// ---- the pieces, for the tests and the benchmark ----

// The end of a run: code, flag and the reason (log text).
struct FeaEnd {
    int code = 0;
    int flag = 0;
    std::string why;
    int error = 0;  // the system's code of the write of the run's own that failed (0: none failed)
};

// What the translation chose, for the log.
struct CcxPlan {
    int32_t nmaterials = 0;          // solid and shell materials written
    bool binned = false;             // properties binned rather than one material per distinct value
    bool binned_e = false;           // Young's modulus binned
    bool binned_nu = false;          // Poisson's ratio binned
    double max_rel_error = 0.0;      // largest relative difference between a property and its material's
    int64_t thick_shells = 0;        // shells given to ccx (those with a thickness)
    int64_t reordered = 0;           // tetrahedra given to ccx in the other node order (theirs was reversed)
    std::vector<float> step_times;   // time of each step
    std::vector<int32_t> calcsteps;  // calculation step number of each step
    std::vector<std::vector<double>> factors;  // per step, per load group: the load factor
    std::vector<std::string> not_modelled;     // log lines: each card asking for something not modelled
    std::vector<int32_t> fixed_nodes;          // nodes with a fixed or prescribed translation (0-based)
    std::vector<unsigned char> held;           // per node: bit d for a fixed or prescribed degree of freedom d
    std::vector<std::pair<double, double>> materials;  // (Young's modulus, Poisson's ratio) as given to ccx
    std::vector<int32_t> solid_material;               // per solid: its entry in materials
    std::vector<double> truss_modulus;                 // per truss group: tension per strain (bars of unit section)
};

// The residual check of a solution, at every free degree of freedom of every node: the forces the elements put
// on the node against the loads applied there. The tetrahedra's are K u of ccx's printed displacements, from the
// model's own tetrahedra and the materials ccx was given; the shells' (with a thickness) are the nodal forces of
// their printed stresses, their wedges as ccx expands them; the truss bars' their tension from the printed
// displacements. A wrong solution (the equation solver on several threads gets one now and then, which may
// balance its constraint forces against the loads in sum) leaves forces out of balance at the nodes it got wrong.
// The measure is the componentwise backward error: at each free degree of freedom (tied ones summed) the residual
// over the sum of the magnitudes it is made of (|K| |u|, a shell's |stress| |gradient| terms, and |f|), that sum
// taken as no less than a millionth of the largest one (a row of a displacement that is zero in the exact solution
// holds the solver's round-off alone). Every term is one of ccx's printed numbers times exact factors, and the
// printout's seven digits move each by at most 5e-7 of itself, so a right solution's measure lies below 5e-7 (its
// sum of magnitudes bounds what those digits can move the residual by); the tolerance is twenty times that, and
// far below a wrong solution's (a few percent at the nodes it got wrong; docs/solver_deck.md gives the figures).
constexpr double kResidualTolerance = 1e-5;
struct Residual {
    double worst = 0;   // the largest componentwise backward error
    int32_t node = -1;  // where (0-based), and along which axis
    int axis = 0;
};
// Whether the check covers the model: empty, or why not (materials that are not known).
std::string residual_unchecked(const KdeckModel& m, const CcxPlan& plan);

// Checks a read deck for what the translation needs (a -2 or -3 end with its reason, or code 0): its values (the
// elements, time intervals and material values, -2), then its elements' shapes (-3). The translation needs the
// values checked; the shapes may be checked while it writes.
FeaEnd check_model(const KdeckModel& m);
FeaEnd check_model_values(const KdeckModel& m);
FeaEnd check_model_shapes(const KdeckModel& m);
// Writes the CalculiX input for the model (job name "EXEC.ccx"); false with why (and error, when given, the
// system's code of the failed write) when it cannot be written.
bool write_ccx_input(const KdeckModel& m, const std::string& path, CcxPlan& plan, std::string* why,
                     int* error = nullptr);
// Reads ccx's printed results (the ".dat" file) and writes the result files. false with why; *unbalanced (when
// given) tells whether a step's constraint forces and applied loads failed to balance, or with check_residual its
// residual exceeded kResidualTolerance (nothing is written then). summary (when given) receives one log line per
// step: its largest displacement, its constraint forces against its applied loads and the residual checked.
// error (when given) receives the system's code of a result file's write that failed, 0 when none did.
bool write_results(const KdeckModel& m, const CcxPlan& plan, const std::string& dat_path, const std::string& bdsp,
                   const std::string& bstr, std::string* why, bool* unbalanced = nullptr,
                   std::vector<std::string>* summary = nullptr, bool check_residual = false, int* error = nullptr);
// The end code of a failed ccx run from its output.
FeaEnd ccx_failure(const std::string& output, bool signaled, int exit_code);
// ccx on the search path, or empty.
std::string find_ccx(const std::string& path_env);

}  // namespace kz::tools
