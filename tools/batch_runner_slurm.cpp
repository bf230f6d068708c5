// The Slurm runner: each run is one batch job (sbatch of a script in the run folder that runs the server's own
// program in its --run-entry mode on a node), followed with scontrol and stopped with scancel. The jobs outlive the
// server; started again it follows them from their state files.
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "batch_runner.h"
#include "misc/KZcount.h"
#include "shscript/shscript.h"

namespace kz::batch {

namespace {

constexpr int kCommandSeconds = 60;      // the longest one sbatch, scontrol or scancel may take
constexpr int kRetryPauseSeconds = 2;    // between two tries of a submission the controller did not take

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
          scratch_(std::move(scratch)), retry_seconds_(s.slurm_retry_seconds), log_(log), stop_(stop) {}
    bool start(Entry& e, const std::string& run_dir, std::string* why) override {
        const std::string script = run_dir + "/job.sh";
        std::string line;
        if (!pf::sh_command({exe_, "--run-entry", run_dir, programs_}, &line)) {
            *why = "the job script cannot name the run folder (a control character in its path)";
            return false;
        }
        if (!write_whole(script, "#!/bin/sh\nexec " + line + "\n") || chmod(script.c_str(), 0755) != 0) {
            *why = "the job script could not be written";
            return false;
        }
        const std::vector<std::string> argv = {bin_ + "/sbatch", "--parsable", "--partition=" + partition_,
                                               "--job-name=kzbatch-" + std::to_string(e.id), "--chdir=" + run_dir,
                                               "--output=" + run_dir + "/slurm.out", "--no-requeue", script};
        const auto until = Clock::now() + std::chrono::seconds(retry_seconds_);
        std::string out;
        for (int tries = 1;; ++tries) {
            const bool ok = run_command(argv, scratch_, kCommandSeconds, &out);
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
            if (ok) break;
            if (!unreachable(out)) {
                *why = "sbatch failed: " + shown(out);
                return false;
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
        std::string id = out.substr(0, out.find_first_of(";\r\n"));
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            *why = "sbatch gave no job id: " + shown(out);
            return false;
        }
        e.job = id;
        e.queued = true;  // until the controller tells it runs
        next_ = Clock::now();  // the next look at the jobs must know this one
        return true;
    }
    void refresh() override {
        if (Clock::now() < next_) return;
        next_ = Clock::now() + std::chrono::seconds(1);
        std::string out;
        if (!run_command({bin_ + "/scontrol", "-o", "show", "job"}, scratch_, kCommandSeconds, &out)) {
            // the controller did not answer: the runs stay as they are, and it is asked again in a second
            if (!silent_)
                log_.line("scontrol could not ask the Slurm controller (" + shown(out) + "); asking again every second");
            silent_ = true;
            fresh_ = false;
            return;
        }
        if (silent_) log_.line("the Slurm controller answers scontrol again");
        silent_ = false;
        std::map<std::string, std::string> states;
        std::istringstream is(out);
        std::string line;
        while (std::getline(is, line)) {
            const size_t id = line.find("JobId="), st = line.find(" JobState=");
            if (id != 0 || st == std::string::npos) continue;
            states[line.substr(6, line.find(' ') - 6)] = line.substr(st + 10, line.find(' ', st + 10) - st - 10);
        }
        states_.swap(states);
        fresh_ = true;
    }
    RunEnd poll(Entry& e, const std::string& run_dir) override {
        RunEnd r;
        if (!fresh_) return r;
        const auto it = states_.find(e.job);
        const std::string state = it == states_.end() ? std::string() : it->second;
        static const std::set<std::string> live = {"PENDING", "RUNNING", "CONFIGURING", "COMPLETING", "SUSPENDED",
                                                   "REQUEUED", "RESIZING", "SIGNALING", "STAGE_OUT"};
        e.queued = state == "PENDING";
        if (live.count(state)) return r;
        r.ended = true;
        // only the run's own end counts, and only from a job that Slurm saw complete or has forgotten since (a
        // server that was down longer than the controller keeps ended jobs); failed, cancelled, timed out or a
        // node lost is a failure whatever the run wrote
        if ((state == "COMPLETED" || state.empty()) && read_exit(run_dir, &r.code, &r.kind, &r.why)) {
            r.noted = true;
            return r;
        }
        r.code = -1;
        r.kind = 0;
        r.why = state.empty() ? "the Slurm job " + e.job + " was lost (the controller no longer knows it)"
                              : "the Slurm job " + e.job + " ended " + state;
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
    std::string exe_, programs_, bin_, partition_, scratch_;
    int retry_seconds_;
    kz::tools::ToolLog& log_;
    const std::atomic<bool>* stop_;
    std::map<std::string, std::string> states_;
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
