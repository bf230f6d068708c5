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
    // why is in the run's log already (the run wrote it there itself), or must not be written there now (a run
    // given up on may still write its own end after it): the log is handed out ending with it all the same
    bool noted = false;
};

// The outcome of a start that was under way: 1 the run started (job: its Slurm job), -1 it did not (why), 0 the
// cluster has no job of it (it was never taken, or it ended and was forgotten since).
struct Started {
    int id = 0;
    int result = 0;
    std::string job, why;
};

class Runner {
public:
    virtual ~Runner() = default;
    // Starts the run of e in run_dir: 1 started (e.group or e.job filled), -1 not (the reason in why), 0 under way
    // (e.mark filled: the server stores it before the runner's next refresh asks the cluster anything; the outcome
    // comes from take_started). An entry whose mark is set and that has no job yet (the submission of an earlier
    // server, cut off) is looked for by its mark before anything is submitted.
    virtual int start(Entry& e, const std::string& run_dir, std::string* why) = 0;
    // The starts under way that came to an outcome since the last call.
    virtual std::vector<Started> take_started() { return {}; }
    // Learns the state of the runs at once (before the polls of a round); jobs: the Slurm jobs of the runs followed.
    virtual void refresh(const std::vector<std::string>& /*jobs*/) {}
    // What the log's line of a run's start adds (the processors it was given), or empty.
    virtual std::string started_note() const { return {}; }
    // Whether the run of e ended, and how; sets e.queued while it waits for the cluster.
    virtual RunEnd poll(Entry& e, const std::string& run_dir) = 0;
    // Asks the run to stop (it ends later, as poll tells); a start under way makes no further try.
    virtual void stop(Entry& e) = 0;
    // The server stops: what must end with it ends (quickly: a start under way is left as the server stored it).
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
