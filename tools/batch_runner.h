// How the batch server runs its entries: one runner behind this interface, on this machine (batch_runner_local.cpp)
// or as Slurm jobs (batch_runner_slurm.cpp). The server's runner thread makes every call; start, refresh and stop
// may take long (an outside command) and are made without the server's lock, poll is quick and made with it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "batch_common.h"
#include "batch_server.h"

namespace kz::batch {

struct RunEnd {
    bool ended = false;
    int code = -1, kind = 0;
    std::string why;
    bool noted = false;  // the run wrote why into its log itself
};

class Runner {
public:
    virtual ~Runner() = default;
    // Starts the run of e in run_dir; fills e.group or e.job. False with the reason.
    virtual bool start(Entry& e, const std::string& run_dir, std::string* why) = 0;
    // Learns the state of the runs at once (before the polls of a round); jobs: the Slurm jobs of the runs followed.
    virtual void refresh(const std::vector<std::string>& /*jobs*/) {}
    // What the log's line of a run's start adds (the processors it was given), or empty.
    virtual std::string started_note() const { return {}; }
    // Whether the run of e ended, and how; sets e.queued while it waits for the cluster.
    virtual RunEnd poll(Entry& e, const std::string& run_dir) = 0;
    // Asks the run to stop (it ends later, as poll tells).
    virtual void stop(Entry& e) = 0;
    // The server stops: what must end with it ends.
    virtual void shutdown(std::vector<Entry*> running) = 0;
    // After a restart: true when a run found in the state files goes on (Slurm), false when it must run again.
    virtual bool survives_restart() const = 0;
    // After a restart of a server that was killed: stops what the run of e left behind; the count stopped.
    virtual int clear_left(const Entry&, const std::string&) { return 0; }
};

// exe: the server's own program (its --run-entry mode runs an entry); programs: the folder of the deck converter
// and the solvers.
std::unique_ptr<Runner> make_local_runner(const std::string& exe, const std::string& programs);
std::unique_ptr<Runner> make_slurm_runner(const std::string& exe, const std::string& programs, const Settings& s,
                                          const std::string& scratch, kz::tools::ToolLog& log, const std::atomic<bool>* stop);

}  // namespace kz::batch
