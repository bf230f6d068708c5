// What the Slurm runner reads in the answers of Slurm's commands and how it tries a submission again: plain
// functions of text and time, apart from the runner (batch_runner_slurm.cpp).
#pragma once

#include <map>
#include <string>

#include "batch_common.h"

namespace kz::batch::slurm {

// The job id that sbatch --parsable answers on its standard output ("<id>" or "<id>;<cluster>", its last line
// that is not empty), or empty when it holds none.
std::string job_id(const std::string& out);

// A job as squeue lists it with --format="%i %T %r": its state and, while it is pending, why.
struct Listed {
    std::string state, reason;
};
std::map<std::string, Listed> listed(const std::string& out);

// The id of the job whose comment is mark in the answer of squeue --format="%i %k", or empty.
std::string with_comment(const std::string& out, const std::string& mark);

// Slurm's commands' words for a controller they could not reach (a try may be made again).
bool unreachable(const std::string& words);

// A pending job's reason that says Slurm can never start it as it was asked (its request does not fit the
// cluster's configuration: more processors than a node has, a time over the partition's limit, ...).
bool never_starts(const std::string& reason);

// A submission's mark, its job's comment: kzbatch-<entry>-run-<run>-<8 hex digits of chance>. The chance makes it
// unique to this start of the run as well, in every life of the server, so that a job found by it is never one
// that another start submitted.
std::string submission_mark(int entry, int run);

// The tries of a submission that the controller may not have taken: another try is made after a pause of
// pause_s, while the first try was at most limit_s ago at the time of the next.
struct Retry {
    Clock::time_point first{};
    int tries = 0;
    int limit_s = 120;
    int pause_s = 2;
    // A try is made now (the first one sets the start of the limit).
    void tried(Clock::time_point now) {
        if (tries++ == 0) first = now;
    }
    // Whether one more try fits the limit after the pause that follows now.
    bool again(Clock::time_point now) const {
        return now + std::chrono::seconds(pause_s) <= first + std::chrono::seconds(limit_s);
    }
    Clock::time_point next(Clock::time_point now) const { return now + std::chrono::seconds(pause_s); }
};

}  // namespace kz::batch::slurm
