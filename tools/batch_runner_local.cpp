// The local runner: each run is the server's own program in its --run-entry mode, a child in a process group of
// its own with the parent-death signal, so that a stop reaches the deck converter and the solver it starts.
#include <signal.h>

#include <map>
#include <thread>

#include "batch_runner.h"
#include "process/process.h"

namespace kz::batch {

namespace {

constexpr int kStopGraceSeconds = 5;      // a run asked to stop is killed after this
constexpr int kShutdownGraceSeconds = 3;  // the server's end waits this long for its runs

class LocalRunner : public Runner {
public:
    LocalRunner(std::string exe, std::string programs) : exe_(std::move(exe)), programs_(std::move(programs)) {}
    int start(Entry& e, const std::string& run_dir, std::string* why) override {
        auto p = std::make_unique<pf::Process>();
        p->output_to(run_dir + "/run.out");
        if (!p->start({exe_, "--run-entry", run_dir, programs_}, run_dir, false, why)) return -1;
        e.group = p->pid();
        e.queued = false;
        runs_[e.id] = Run{std::move(p), {}};
        return 1;
    }
    RunEnd poll(Entry& e, const std::string& run_dir) override {
        RunEnd r;
        auto it = runs_.find(e.id);
        if (it == runs_.end()) {
            r.ended = true;
            r.why = "the run was lost";
            return r;
        }
        pf::Process& p = *it->second.proc;
        if (!p.has_ended()) {
            if (it->second.kill_at != Clock::time_point{} && Clock::now() > it->second.kill_at) p.signal(SIGKILL);
            return r;
        }
        p.stop(pf::system_clock(), 0);  // whatever of its group is left, then the reaping
        r.ended = true;
        r.noted = true;
        if (!read_exit(run_dir, &r.code, &r.kind, &r.why)) {
            r.noted = false;
            r.code = -1;
            r.kind = 0;
            r.why = "the run " + p.end_text() + " without telling its end";
        }
        runs_.erase(it);
        return r;
    }
    void stop(Entry& e) override {
        auto it = runs_.find(e.id);
        if (it == runs_.end()) return;
        it->second.proc->signal(SIGTERM);
        it->second.kill_at = Clock::now() + std::chrono::seconds(kStopGraceSeconds);
    }
    void shutdown(std::vector<Entry*>) override {
        for (auto& [id, run] : runs_) run.proc->signal(SIGTERM);
        const auto until = Clock::now() + std::chrono::seconds(kShutdownGraceSeconds);
        for (auto& [id, run] : runs_) {
            while (!run.proc->has_ended() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            run.proc->stop(pf::system_clock(), 0);
        }
        runs_.clear();
    }
    bool survives_restart() const override { return false; }
    int clear_left(const Entry& e, const std::string& run_dir) override { return kill_left(e.group, run_dir); }

private:
    struct Run {
        std::unique_ptr<pf::Process> proc;
        Clock::time_point kill_at;
    };
    std::string exe_, programs_;
    std::map<int, Run> runs_;
};

}  // namespace

std::unique_ptr<Runner> make_local_runner(const std::string& exe, const std::string& programs) {
    return std::make_unique<LocalRunner>(exe, programs);
}

}  // namespace kz::batch
