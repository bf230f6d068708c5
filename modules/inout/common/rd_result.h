// What the result-step modules share: outputs written by name with the " set parameter(<name>)" report, and
// the step item chosen from a stored step list.
#pragma once

#include <cstdint>

#include "rd_common.h"

namespace kz::results {

// The members of one output group, each write reported on failure as "set parameter(<name>)".
struct Out {
    const kz::readers::Module& m;
    OMobj_id group;

    bool i(const char* name, int v) const;
    bool r(const char* name, double v) const;
    bool str(const char* name, const char* v) const;
    // An array member got for writing: the first n values (at most as many as the array holds) copied in.
    bool arr(const char* name, const int32_t* v, int n) const;
    bool arr(const char* name, const float* v, int n) const;
};

// A string input of the module (at most 511 characters); reported as "get parameter(<name>)".
bool get_str(const kz::readers::Module& m, const char* name, char (&buf)[KZ_PATH_LEN]);
bool get_real(const kz::readers::Module& m, const char* name, double* v);

// The stored step that a choice selects, 1-based within 1..n (n stored steps, n >= 1): rtype 0 the position
// `step`, 1 the first step whose number reaches `calcstep`, 2 the first whose time reaches `calctime`; the last
// step when none reaches it. 0 for an unknown rtype.
int choose_step(int rtype, int step, int calcstep, double calctime, const int32_t* steparr, const float* timearr,
                int n);

// The step a loader is asked for: its position K (0: nothing to load), calculation step number and time, and
// the loader's "changed_type".
struct Choice {
    int K = 0, now_step = 0, changed_type = 0;
    double now_time = 0;
};
// Reads "rtype", "step", "calcstep", "calctime", the step list and "changed_type" and chooses the step among
// the first maxstep stored ones (as far as both arrays reach). 1 chosen, or nothing to load when the step
// list cannot be had; 0 after a report.
int read_choice(const kz::readers::Module& m, int maxstep, Choice* c);

// The step list inputs "steparr" and "timearr" of a step loader, held for reading and released when it goes.
struct StepList {
    explicit StepList(OMobj_id module);
    ~StepList();
    StepList(const StepList&) = delete;
    StepList& operator=(const StepList&) = delete;
    bool ok() const { return steps && times; }
    // Stored steps both arrays hold, at most maxstep.
    int count(int maxstep) const;

    int32_t* steps = nullptr;
    float* times = nullptr;
    xp_long nsteps = 0, ntimes = 0;
};

// ---- stages of a step load, each reporting its own failure ----

// The result field emptied: no cell sets, no node data, no nodes, and the node lists "L1_data" up to
// "L<nlists>_data" without node data and nodes.
bool clear_result(const kz::readers::Module& m, OMobj_id out, int nlists);
// The model group's counts zeroed (trusses too) and the bone axes reset.
bool zero_model(const kz::readers::Module& m, OMobj_id e1, OMobj_id e2);
// The counts of a load set to their cleared values (convergence 2, iteration 1, all others 0).
void clear_info(OMobj_id info);
// The step at position K of the result files named by resname into the result field, the strength ratios from
// the property file of base, then every count of info written. model: the counts of the model read.
bool load_step(const kz::readers::Module& m, const char* resname, const char* base, const KgeomAfterInfo model,
               int K, OMobj_id out, OMobj_id info);

// The loading stage of read_solver, shared with the loader that also applies a registration transform: what
// differs between them is whether the result file must exist (error 2) and how many node lists are cleared.
struct SolverOutputs {
    OMobj_id out, info, c1, c2, c3, c4, c5, e1, e2;
};
int read_solver_stage(const kz::readers::Module& m, bool check_exist, int nlists, const char* base,
                      const char* resname, int full, int changed_type, int K, const SolverOutputs& o, int* error);

}  // namespace kz::results
