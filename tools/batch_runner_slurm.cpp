// The Slurm runner: each run is one batch job (sbatch of a script in the run folder that runs the server's own
// program in its --run-entry mode on a node), followed with squeue and stopped with scancel. The jobs outlive the
// server; started again it follows them from their state files.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "batch_runner.h"
#include "misc/KZcount.h"
#include "shscript/shscript.h"

namespace kz::batch {

namespace {

constexpr int kCommandSeconds = 60;      // the longest one sbatch, squeue or scancel may take
constexpr int kRetryPauseSeconds = 2;    // between two tries of a submission the controller did not take
constexpr size_t kAnswerMax = size_t(64) << 20;  // the most of squeue's answer read (a line a job)

// sbatch's words for a controller it could not reach (the submission may be tried again).
bool unreachable(const std::string& out) {
    for (const char* w : {"Unable to contact slurm controller", "Socket timed out", "Connection refused",
                          "Zero Bytes were transmitted or received", "took longer than"})
        if (out.find(w) != std::string::npos) return true;
    return false;
}

class SlurmRunner : public Runner {
public:
    SlurmRunner(std::string exe, std::string programs, const Settings& s, std::string scratch, kz::tools::ToolLog& log,
                const std::atomic<bool>* stop)
        : exe_(std::move(exe)), programs_(std::move(programs)), bin_(s.slurm_bin), partition_(s.partition),
          scratch_(std::move(scratch)), retry_seconds_(s.slurm_retry_seconds), log_(log), stop_(stop),
          cpus_(s.slurm_cpus) {}
    bool start(Entry& e, const std::string& run_dir, std::string* why) override {
        const std::string script = run_dir + "/job.sh";
        std::string line;
        if (!pf::sh_command({exe_, "--run-entry", run_dir, programs_, std::to_string(cpus_)}, &line)) {
            *why = "the job script cannot name the run folder (a control character in its path)";
            return false;
        }
        if (!write_whole(script, "#!/bin/sh\nexec " + line + "\n") || chmod(script.c_str(), 0755) != 0) {
            *why = "the job script could not be written";
            return false;
        }
        // the submission's mark, its job's comment: unique to the entry, its run and this start, so that a
        // submission whose answer was lost (sbatch timed out after the controller took the job) is found again
        // by it and never submitted a second time into the same run folder
        const std::string name = "kzbatch-" + std::to_string(e.id);
        const std::string mark = name + "-run-" + std::to_string(e.attempt) + "-" + nonce();
        const std::vector<std::string> argv = {bin_ + "/sbatch", "--parsable", "--partition=" + partition_,
                                               "--job-name=" + name, "--comment=" + mark, "--chdir=" + run_dir,
                                               "--output=" + run_dir + "/slurm.out", "--no-requeue",
                                               "--ntasks=1", "--cpus-per-task=" + std::to_string(cpus_), script};
        const auto until = Clock::now() + std::chrono::seconds(retry_seconds_);
        std::string out, id;
        bool unanswered = false;  // a try that may have reached the controller went unanswered
        for (int tries = 0;;) {
            if (unanswered) {
                // did the controller take it? only an answer that it did not allows another try
                std::string asked;
                const int found = find_job(name, mark, &id, &asked);
                if (found > 0) {
                    log_.line("entry " + std::to_string(e.id) + ": the controller had taken the submission that " +
                              "sbatch did not hear answered: Slurm job " + id);
                    break;
                }
                if (found < 0) out = "sbatch went unanswered, and squeue could not tell whether the controller took "
                                     "the job: " + asked;
                unanswered = found < 0;
            }
            if (!unanswered) {
                ++tries;
                const bool ok = run_command(argv, scratch_, kCommandSeconds, &out);
                while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
                if (ok) {
                    id = out.substr(0, out.find_first_of(";\r\n"));
                    break;
                }
                if (!unreachable(out)) {
                    *why = "sbatch failed: " + shown(out);
                    return false;
                }
                unanswered = true;
            }
            if (Clock::now() + std::chrono::seconds(kRetryPauseSeconds) > until || stop_->load()) {
                *why = "sbatch could not reach the Slurm controller in " + counted(tries, "try", "tries") + " over " +
                       std::to_string(retry_seconds_) + " s: " + shown(out);
                return false;
            }
            log_.line("entry " + std::to_string(e.id) + ": sbatch could not reach the Slurm controller (" +
                      shown(out) + "); trying again for up to " + std::to_string(retry_seconds_) + " s in all");
            std::this_thread::sleep_for(std::chrono::seconds(kRetryPauseSeconds));
        }
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            *why = "sbatch gave no job id: " + shown(out);
            return false;
        }
        e.job = id;
        e.queued = true;  // until the controller tells it runs
        next_ = Clock::now();  // the next look at the jobs must know this one
        return true;
    }
    std::string started_note() const override { return "on " + counted(cpus_, "processor", "processors"); }
    void refresh(const std::vector<std::string>& jobs) override {
        // the jobs given up on are cancelled first, so that none of them runs on unseen
        for (const std::string& job : cancels_) {
            std::string out;
            if (!run_command({bin_ + "/scancel", job}, scratch_, kCommandSeconds, &out))
                log_.line("scancel " + job + " (a job given up on) failed: " + shown(out));
        }
        cancels_.clear();
        if (Clock::now() < next_) return;
        next_ = Clock::now() + std::chrono::seconds(1);
        std::map<std::string, std::string> states;
        if (!jobs.empty()) {
            // the controller is asked about this server's jobs only, by their ids, whatever else it knows; the
            // answer is read whole
            std::string list;
            for (const auto& j : jobs) list += (list.empty() ? "" : ",") + j;
            std::string out, bound;
            const bool ok = run_command({bin_ + "/squeue", "--noheader", "--states=all", "--jobs=" + list,
                                         "--format=%i %T"},
                                        scratch_, kCommandSeconds, &out, kAnswerMax, &bound);
            // squeue asked about one job the controller does not know says so and fails; asked about several,
            // it leaves the unknown ones out
            const bool none_known =
                !ok && jobs.size() == 1 && out.find("Invalid job id specified") != std::string::npos;
            if (!ok && !none_known) {
                // the controller did not answer: the runs stay as they are, and it is asked again in a second
                if (!silent_)
                    log_.line((bound.empty() ? "squeue could not ask the Slurm controller (" + shown(out) + ")"
                                             : bound + " (asked about " + counted(jobs.size(), "job", "jobs") + ")") +
                              "; asking again every second");
                silent_ = true;
                fresh_ = false;
                return;
            }
            if (ok) {
                std::istringstream is(out);
                std::string id, state;
                while (is >> id >> state) states[id] = state;
            }
        }
        if (silent_) log_.line("the Slurm controller answers squeue again");
        silent_ = false;
        states_.swap(states);
        fresh_ = true;
    }
    RunEnd poll(Entry& e, const std::string& run_dir) override {
        RunEnd r;
        if (!fresh_) return r;
        const auto it = states_.find(e.job);
        const std::string state = it == states_.end() ? std::string() : it->second;
        // the states in which a job has ended; any other state that Slurm lists (pending, running, suspended,
        // held, ...) is a job that goes on
        static const std::set<std::string> ended = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL",
                                                    "PREEMPTED", "BOOT_FAIL", "DEADLINE", "OUT_OF_MEMORY"};
        e.queued = state == "PENDING";
        if (!state.empty() && !ended.count(state)) return r;
        r.ended = true;
        // only the run's own end counts, and only from a job that Slurm saw complete or has forgotten since (a
        // server that was down longer than the controller keeps ended jobs), or cancelled when it was asked to stop
        // (a stopped run tells the steps it stored); failed, cancelled otherwise, timed out or a node lost is a
        // failure whatever the run wrote
        const bool its_word = state == "COMPLETED" || state.empty() ||
                              (state == "CANCELLED" && e.state == State::Stopping);
        if (its_word && read_exit(run_dir, &r.code, &r.kind, &r.why)) {
            r.noted = true;
            return r;
        }
        r.code = -1;
        r.kind = 0;
        if (state.empty()) {
            // not listed and without an end of its own: given up on, and cancelled in case it runs on somewhere
            cancels_.push_back(e.job);
            r.why = "the Slurm job " + e.job + " was lost (the controller no longer knows it)";
        } else {
            r.why = "the Slurm job " + e.job + " ended " + state;
        }
        return r;
    }
    void stop(Entry& e) override {
        std::string out;
        if (!e.job.empty() && !run_command({bin_ + "/scancel", e.job}, scratch_, kCommandSeconds, &out))
            log_.line("entry " + std::to_string(e.id) + ": scancel " + e.job + " failed: " + shown(out));
    }
    void shutdown(std::vector<Entry*>) override {}  // the jobs run on; the server follows them when it is back
    bool survives_restart() const override { return true; }

private:
    // Eight hex digits of chance.
    static std::string nonce() {
        std::random_device rd;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
        return hex;
    }
    // The job of this name whose comment is mark: 1 found (its id in *id), 0 none such, -1 the controller did not
    // answer (*out says why).
    int find_job(const std::string& name, const std::string& mark, std::string* id, std::string* out) {
        std::string bound;
        if (!run_command({bin_ + "/squeue", "--noheader", "--states=all", "--name=" + name, "--format=%i %k"},
                         scratch_, kCommandSeconds, out, kAnswerMax, &bound)) {
            while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
            if (!bound.empty()) *out = bound;
            return -1;
        }
        std::istringstream is(*out);
        for (std::string line; std::getline(is, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t blank = line.find(' ');
            if (blank != std::string::npos && line.substr(blank + 1) == mark) {
                *id = line.substr(0, blank);
                return 1;
            }
        }
        return 0;
    }

    std::string exe_, programs_, bin_, partition_, scratch_;
    int retry_seconds_;
    kz::tools::ToolLog& log_;
    const std::atomic<bool>* stop_;
    int cpus_;
    std::map<std::string, std::string> states_;
    std::vector<std::string> cancels_;  // jobs given up on, cancelled at the next refresh
    Clock::time_point next_{};
    bool fresh_ = false;
    bool silent_ = false;  // the controller's silence is in the log
};

}  // namespace

std::unique_ptr<Runner> make_slurm_runner(const std::string& exe, const std::string& programs, const Settings& s,
                                          const std::string& scratch, kz::tools::ToolLog& log, const std::atomic<bool>* stop) {
    return std::make_unique<SlurmRunner>(exe, programs, s, scratch, log, stop);
}

}  // namespace kz::batch
