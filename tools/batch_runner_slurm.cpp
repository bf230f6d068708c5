// The Slurm runner: each run is one batch job (sbatch of a script in the run folder that runs the server's own
// program in its --run-entry mode on a node), followed with squeue and stopped with scancel. The jobs outlive the
// server; started again it follows them from their state files. Every command runs in the background: the runner
// thread only looks whether one has ended, so that a slow or silent controller holds no other run, stop or end.
#include <sys/stat.h>

#include <cstdio>
#include <list>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "batch_runner.h"
#include "batch_slurm.h"
#include "misc/KZcount.h"
#include "shscript/shscript.h"

namespace kz::batch {

namespace slurm {

namespace {
// The line without the blanks and carriage return around it.
std::string trimmed(const std::string& line) {
    const size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : line.substr(a, b - a + 1);
}
}  // namespace

std::string job_id(const std::string& out) {
    std::istringstream is(out);
    std::string last;
    for (std::string line; std::getline(is, line);)
        if (!trimmed(line).empty()) last = trimmed(line);
    const std::string id = last.substr(0, last.find(';'));
    return id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos ? std::string() : id;
}

std::map<std::string, Listed> listed(const std::string& out) {
    std::map<std::string, Listed> jobs;
    std::istringstream is(out);
    for (std::string line; std::getline(is, line);) {
        std::istringstream words(line);
        std::string id;
        Listed l;
        if (!(words >> id >> l.state)) continue;
        std::getline(words, l.reason);
        l.reason = trimmed(l.reason);
        jobs[id] = l;
    }
    return jobs;
}

std::string with_comment(const std::string& out, const std::string& mark) {
    std::istringstream is(out);
    for (std::string line; std::getline(is, line);) {
        line = trimmed(line);
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && trimmed(line.substr(blank + 1)) == mark) return line.substr(0, blank);
    }
    return {};
}

bool unreachable(const std::string& words) {
    for (const char* w : {"Unable to contact slurm controller", "Socket timed out", "Connection refused",
                          "Connection reset by peer", "Zero Bytes were transmitted or received"})
        if (words.find(w) != std::string::npos) return true;
    return false;
}

bool never_starts(const std::string& reason) {
    static const std::set<std::string> never = {"PartitionConfig", "PartitionTimeLimit", "BadConstraints",
                                                "InvalidAccount",  "InvalidQOS",         "AccountNotAllowed",
                                                "DependencyNeverSatisfied"};
    return never.count(reason.substr(0, reason.find_first_of(" ,"))) > 0;
}

std::string submission_mark(int entry, int run) {
    static std::random_device rd;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
    return "kzbatch-" + std::to_string(entry) + "-run-" + std::to_string(run) + "-" + hex;
}

}  // namespace slurm

namespace {

constexpr int kCommandSeconds = 60;      // the longest one sbatch, squeue or scancel may take
constexpr int kRetryPauseSeconds = 2;    // between two tries of a submission, or two looks for its job
constexpr size_t kAnswerMax = size_t(64) << 20;  // the most of squeue's answer read (a line a job)
constexpr int kSubmitsAtOnce = 4;        // sbatch and looks for a submission's job running at once
constexpr int kCancelGraceSeconds = 3;   // the server's end waits this long for the scancel under way
// Slurm lists a job CANCELLED as soon as its run is signalled, before the run wrote its end (with the steps it had
// stored): a run stopped at the client's request is given this long to write it
constexpr int kStoppedEndSeconds = 60;

class SlurmRunner : public Runner {
public:
    SlurmRunner(std::string exe, std::string programs, const Settings& s, std::string scratch, kz::tools::ToolLog& log,
                const std::atomic<bool>* stop)
        : exe_(std::move(exe)), programs_(std::move(programs)), bin_(s.slurm_bin), partition_(s.partition),
          scratch_(std::move(scratch)), retry_seconds_(s.slurm_retry_seconds), log_(log), stop_(stop),
          cpus_(s.slurm_cpus) {}
    int start(Entry& e, const std::string& run_dir, std::string* why) override {
        Sub sub;
        sub.dir = run_dir;
        sub.name = "kzbatch-" + std::to_string(e.id);
        sub.next = Clock::now();
        sub.retry.limit_s = retry_seconds_;
        sub.retry.pause_s = kRetryPauseSeconds;
        e.queued = true;  // until the controller tells it runs
        if (!e.mark.empty() && e.job.empty()) {
            // an earlier server's submission, cut off before it heard the job's id: its job is looked for first
            sub.mark = e.mark;
            sub.resume = sub.looking = true;
            subs_[e.id] = std::move(sub);
            return 0;
        }
        const std::string script = run_dir + "/job.sh";
        std::string line;
        if (!pf::sh_command({exe_, "--run-entry", run_dir, programs_, std::to_string(cpus_)}, &line)) {
            *why = "the job script cannot name the run folder (a control character in its path)";
            return -1;
        }
        if (!write_whole(script, "#!/bin/sh\nexec " + line + "\n") || chmod(script.c_str(), 0755) != 0) {
            *why = "the job script could not be written";
            return -1;
        }
        // the submission's mark, its job's comment, unique to this start: the server stores it before sbatch is
        // asked, so that a job whose id was not heard (sbatch failed or timed out after the controller took it, or
        // the server was killed meanwhile) is found by it and never submitted a second time
        e.mark = sub.mark = slurm::submission_mark(e.id, e.attempt);
        subs_[e.id] = std::move(sub);
        return 0;
    }
    std::vector<Started> take_started() override { return std::exchange(done_, {}); }
    std::string started_note() const override { return "on " + counted(cpus_, "processor", "processors"); }
    void refresh(const std::vector<std::string>& jobs) override {
        // the jobs given up on are cancelled first, so that none of them runs on unseen
        for (const std::string& job : cancels_) cancel(job, "scancel " + job + " (a job given up on)");
        cancels_.clear();
        for (auto it = cancelling_.begin(); it != cancelling_.end();) {
            if (!it->cmd->done()) {
                ++it;
                continue;
            }
            if (!it->cmd->ok()) log_.line(it->what + " failed: " + it->cmd->words());
            it = cancelling_.erase(it);
        }
        if (stop_->load()) return;
        const auto now = Clock::now();
        submissions(now);
        listing(jobs, now);
    }
    RunEnd poll(Entry& e, const std::string& run_dir) override {
        RunEnd r;
        // only an answer to a question that named the job tells of it (a job submitted since is not yet in it)
        if (!fresh_ || !asked_.count(e.job)) return r;
        const auto it = states_.find(e.job);
        const std::string state = it == states_.end() ? std::string() : it->second.state;
        // the states in which a job has ended; any other state that Slurm lists (pending, running, suspended,
        // held, ...) is a job that goes on
        static const std::set<std::string> ended = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL",
                                                    "PREEMPTED", "BOOT_FAIL", "DEADLINE", "OUT_OF_MEMORY"};
        e.queued = state == "PENDING";
        if (!state.empty() && !ended.count(state)) {
            const std::string reason = e.queued ? it->second.reason : std::string();
            std::string& told = reasons_[e.job];
            if (e.queued && reason != told && !reason.empty() && reason != "None")
                log_.line("entry " + std::to_string(e.id) + ": the Slurm job " + e.job + " is pending (" +
                          said(reason) + ")");
            told = reason;
            if (!e.queued || !slurm::never_starts(reason)) return r;
            // a request the cluster cannot meet waits for ever: the job is cancelled and the entry fails with why
            cancels_.push_back(e.job);
            reasons_.erase(e.job);
            r.ended = true;
            r.why = "Slurm cannot start the job " + e.job + " as it was asked (pending: " + said(reason) +
                    "), so it was cancelled";
            r.noted = true;  // (as for a job given up on below)
            return r;
        }
        reasons_.erase(e.job);
        r.ended = true;
        // only the run's own end counts, and only from a job that Slurm saw complete or has forgotten since (a
        // server that was down longer than the controller keeps ended jobs), or cancelled when it was asked to stop
        // (a stopped run tells the steps it stored); failed, cancelled otherwise, timed out or a node lost is a
        // failure whatever the run wrote
        const bool its_word = state == "COMPLETED" || state.empty() ||
                              (state == "CANCELLED" && e.state == State::Stopping);
        if (its_word && read_exit(run_dir, &r.code, &r.kind, &r.why)) {
            stopped_at_.erase(e.job);
            r.noted = true;
            return r;
        }
        if (state == "CANCELLED" && e.state == State::Stopping) {
            const auto now = Clock::now();
            const auto at = stopped_at_.try_emplace(e.job, now).first;
            if (now - at->second < std::chrono::seconds(kStoppedEndSeconds)) {
                r.ended = false;
                return r;
            }
        }
        stopped_at_.erase(e.job);
        r.code = -1;
        r.kind = 0;
        if (state.empty()) {
            // not listed and without an end of its own: given up on, and cancelled in case it runs on somewhere;
            // the run may still write its end, so the log is handed out ending with this line rather than given it now
            cancels_.push_back(e.job);
            r.why = "the Slurm job " + e.job + " was lost (the controller no longer knows it)";
            r.noted = true;
        } else {
            r.why = "the Slurm job " + e.job + " ended " + state;
        }
        return r;
    }
    void stop(Entry& e) override {
        if (!e.job.empty()) {
            cancel(e.job, "entry " + std::to_string(e.id) + ": scancel " + e.job);
            return;
        }
        const auto it = subs_.find(e.id);
        if (it != subs_.end()) it->second.stopping = true;
    }
    void shutdown(std::vector<Entry*>) override {
        // the jobs run on and the server follows them when it is back; a submission under way is looked for then
        // by its stored mark, so its command is stopped now rather than waited for
        for (auto& [id, sub] : subs_) sub.cmd.reset();
        listing_.stop();
        const auto until = Clock::now() + std::chrono::seconds(kCancelGraceSeconds);
        for (auto& c : cancelling_)
            while (!c.cmd->done() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancelling_.clear();
    }
    bool survives_restart() const override { return true; }

private:
    // A submission under way.
    struct Sub {
        std::string dir, name, mark;
        bool resume = false;     // an earlier server's: looked for before anything
        bool looking = false;    // the next command looks for its job (a try may have been taken)
        bool stopping = false;   // the client stopped it: no further try
        bool retryable = false;  // the last try may be made again (the controller was not reached)
        bool timed = false;      // the last try took longer than its bound
        bool unknown_told = false;  // that the look went unanswered is in the log
        std::string what, failure;  // how the last try failed ("sbatch failed"), and what it said
        slurm::Retry retry;
        Clock::time_point next{};
        std::unique_ptr<Command> cmd;
    };
    struct Cancel {
        std::string what;
        std::unique_ptr<Command> cmd;
    };

    std::string entry_words(int id) const { return "entry " + std::to_string(id) + ": "; }
    void cancel(const std::string& job, const std::string& what) {
        auto cmd = std::make_unique<Command>();
        if (!cmd->start({bin_ + "/scancel", job}, scratch_, kCommandSeconds)) {
            log_.line(what + " failed: " + cmd->words());
            return;
        }
        cancelling_.push_back(Cancel{what, std::move(cmd)});
    }
    // Moves every submission on: the commands that ended are read, those due are started.
    void submissions(Clock::time_point now) {
        int busy = 0;
        for (const auto& [id, sub] : subs_) busy += sub.cmd && sub.cmd->running();
        for (auto it = subs_.begin(); it != subs_.end();) {
            const int id = it->first;
            Sub& s = it->second;
            if (s.cmd) {
                if (!s.cmd->done()) {
                    ++it;
                    continue;
                }
                --busy;
                const bool over = s.looking ? looked(id, s, now) : submitted(id, s, now);
                s.cmd.reset();
                if (over) {
                    it = subs_.erase(it);
                    continue;
                }
            }
            if (now < s.next || busy >= kSubmitsAtOnce) {
                ++it;
                continue;
            }
            if (!s.looking && s.stopping) {
                done_.push_back(Started{id, 0, {}, {}});  // stopped before a try that the controller may have taken
                it = subs_.erase(it);
                continue;
            }
            s.cmd = std::make_unique<Command>();
            bool started;
            if (s.looking) {
                started = s.cmd->start({bin_ + "/squeue", "--noheader", "--states=all", "--name=" + s.name,
                                        "--format=%i %k"},
                                       scratch_, kCommandSeconds, kAnswerMax);
            } else {
                s.retry.tried(now);
                started = s.cmd->start({bin_ + "/sbatch", "--parsable", "--partition=" + partition_,
                                        "--job-name=" + s.name, "--comment=" + s.mark, "--chdir=" + s.dir,
                                        "--output=" + s.dir + "/slurm.out", "--no-requeue", "--ntasks=1",
                                        "--cpus-per-task=" + std::to_string(cpus_), s.dir + "/job.sh"},
                                       scratch_, kCommandSeconds);
            }
            if (started) {
                ++busy;
            } else if (!s.looking) {
                // an sbatch that did not start took nothing to the controller
                done_.push_back(Started{id, -1, {}, "sbatch did not start: " + s.cmd->err()});
                it = subs_.erase(it);
                continue;
            } else {
                looked(id, s, now);  // a look that did not start is asked again, as one unanswered
                s.cmd.reset();
            }
            ++it;
        }
    }
    // sbatch ended: true when the submission is over (its outcome given).
    bool submitted(int id, Sub& s, Clock::time_point now) {
        const Command& c = *s.cmd;
        // the answer is the standard output; what the standard error says (a site's submission rule may note
        // something for the user) is logged
        if (c.ok()) {
            if (!said(c.err()).empty()) log_.line(entry_words(id) + "sbatch noted: " + said(c.err()));
            const std::string job = slurm::job_id(c.out());
            if (!job.empty()) {
                done_.push_back(Started{id, 1, job, {}});
                next_ = now;  // the next look at the jobs names this one
                return true;
            }
            s.what = "sbatch gave no job id";
            s.failure = c.words();
            s.retryable = s.timed = false;
        } else {
            s.timed = c.timed_out();
            s.what = "sbatch failed";
            s.failure = c.words();
            s.retryable = s.timed || slurm::unreachable(c.err() + "\n" + c.out());
        }
        // whatever failed, the controller may have taken the job: it is looked for before anything else
        s.looking = true;
        s.unknown_told = false;
        s.next = now;
        return false;
    }
    // The look for a submission's job ended: true when the submission is over.
    bool looked(int id, Sub& s, Clock::time_point now) {
        const Command& c = *s.cmd;
        if (!c.ok()) {
            // no answer whether the job was taken: asked again, never submitted again nor failed meanwhile
            if (!s.unknown_told)
                log_.line(entry_words(id) + "squeue could not tell whether the Slurm controller has the job of its "
                          "submission (" + c.words() + "); asking again every " +
                          std::to_string(kRetryPauseSeconds) + " s");
            s.unknown_told = true;
            s.next = now + std::chrono::seconds(kRetryPauseSeconds);
            return false;
        }
        const std::string job = slurm::with_comment(c.out(), s.mark);
        if (!job.empty()) {
            log_.line(entry_words(id) +
                      (s.resume ? "the job that an earlier server submitted for it is known to Slurm: Slurm job " + job
                       : s.retryable ? "the controller had taken the submission that sbatch did not hear answered: "
                                       "Slurm job " + job
                                     : "the controller had taken the submission though " + s.what + " (" +
                                           s.failure + "): Slurm job " + job));
            done_.push_back(Started{id, 1, job, {}});
            next_ = now;
            return true;
        }
        s.looking = false;
        if (s.resume || s.stopping) {
            done_.push_back(Started{id, 0, {}, {}});
            return true;
        }
        if (!s.retryable) {
            done_.push_back(Started{id, -1, {}, s.what + ": " + s.failure});
            return true;
        }
        const std::string what = s.timed ? "sbatch timed out" : "sbatch could not reach the Slurm controller";
        if (!s.retry.again(now)) {
            done_.push_back(Started{id, -1, {}, what + " in " + counted(s.retry.tries, "try", "tries") + " over " +
                                                    std::to_string(retry_seconds_) + " s: " + s.failure});
            return true;
        }
        log_.line(entry_words(id) + what + " (" + s.failure + "); trying again for up to " +
                  std::to_string(retry_seconds_) + " s in all");
        s.next = s.retry.next(now);
        return false;
    }
    // The look at the jobs followed: asked once a second, its answer taken once it has come.
    void listing(const std::vector<std::string>& jobs, Clock::time_point now) {
        if (listing_.running()) {
            if (!listing_.done()) return;
            answered();
        }
        if (now < next_) return;
        next_ = now + std::chrono::seconds(1);
        asking_ = jobs;
        if (jobs.empty()) {
            states_.clear();
            asked_.clear();
            heard();
            return;
        }
        // the controller is asked about this server's jobs only, by their ids, whatever else it knows; the
        // answer is read whole
        std::string list;
        for (const auto& j : jobs) list += (list.empty() ? "" : ",") + j;
        if (!listing_.start({bin_ + "/squeue", "--noheader", "--states=all", "--jobs=" + list, "--format=%i %T %r"},
                            scratch_, kCommandSeconds, kAnswerMax))
            answered();
    }
    void answered() {
        const std::string words = listing_.err() + "\n" + listing_.out();
        // squeue asked about one job the controller does not know says so and fails; asked about several, it
        // leaves the unknown ones out
        const bool none_known =
            !listing_.ok() && asking_.size() == 1 && words.find("Invalid job id specified") != std::string::npos;
        if (!listing_.ok() && !none_known) {
            // the controller did not answer: the runs stay as they are, and it is asked again in a second
            if (!silent_)
                log_.line((listing_.bound().empty()
                               ? "squeue could not ask the Slurm controller (" + listing_.words() + ")"
                               : listing_.bound() + " (asked about " + counted(asking_.size(), "job", "jobs") + ")") +
                          "; asking again every second");
            silent_ = true;
            fresh_ = false;
            return;
        }
        const std::string note = listing_.ok() ? said(listing_.err()) : std::string();
        if (!note.empty() && note != noted_) log_.line("squeue noted: " + note);
        noted_ = note;
        states_ = listing_.ok() ? slurm::listed(listing_.out()) : std::map<std::string, slurm::Listed>{};
        asked_ = std::set<std::string>(asking_.begin(), asking_.end());
        heard();
    }
    void heard() {
        if (silent_) log_.line("the Slurm controller answers squeue again");
        silent_ = false;
        fresh_ = true;
    }

    std::string exe_, programs_, bin_, partition_, scratch_;
    int retry_seconds_;
    kz::tools::ToolLog& log_;
    const std::atomic<bool>* stop_;
    int cpus_;
    std::map<int, Sub> subs_;         // the submissions under way, by entry
    std::vector<Started> done_;       // their outcomes not yet taken
    Command listing_;                 // squeue on the jobs followed
    std::vector<std::string> asking_;  // the jobs it asks about
    std::set<std::string> asked_;     // the jobs of the answer in states_
    std::map<std::string, slurm::Listed> states_;
    std::map<std::string, std::string> reasons_;  // a pending job's reason last logged
    std::map<std::string, Clock::time_point> stopped_at_;  // when a stopped job was first listed CANCELLED without its end
    std::string noted_;               // squeue's last note on its standard error
    std::vector<std::string> cancels_;  // jobs given up on, cancelled at the next refresh
    std::list<Cancel> cancelling_;    // scancel under way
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
