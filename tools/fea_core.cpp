// The solver run: the deck read and checked, translated for ccx, ccx run in the work folder with its output
// followed for the steps it solves, and its results written in the project's result files. Every end is one
// "##$$ExSv end CODE FLAG" line; the log "EXEC.LOG" says at its top that the analysis is linear elastic and names
// each card that asked for something not modelled.
#include "fea_core.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clock/clock.h"
#include "misc/KZcount.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "process/process.h"
#include "threads/threads.h"
#include "tool_log.h"

namespace kz::tools {

std::atomic<int> g_fea_stop{0};

namespace {

constexpr const char* kDeck = "EXEC.INP";
constexpr const char* kLog = "EXEC.LOG";
constexpr const char* kBdsp = "EXEC.Bdsp";
constexpr const char* kBstr = "EXEC.Bstr";
constexpr const char* kJob = "EXEC.ccx";  // ccx's job: EXEC.ccx.inp in, EXEC.ccx.dat and the rest out

// ccx's output files besides the input, removed after the run (spooles.out is the solver library's own).
const char* const kCcxScratch[] = {".dat", ".frd", ".sta", ".cvg", ".12d", ".out"};

std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// The seconds since a time point, as "1.25 s".
std::string seconds(std::chrono::steady_clock::time_point since) {
    return fmt("%.2f s", std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count());
}

std::string vec3(const double v[3]) {
    char b[128];
    std::snprintf(b, sizeof b, "(%.6g, %.6g, %.6g)", v[0], v[1], v[2]);
    return b;
}

// Environment variables set while it lives, then given back as they were (set or not).
class ScopedEnv {
public:
    explicit ScopedEnv(const std::vector<std::pair<const char*, std::string>>& vars) {
        for (const auto& [name, value] : vars) {
            const char* v = std::getenv(name);
            before_.push_back({name, v != nullptr, v ? v : ""});
            setenv(name, value.c_str(), 1);
        }
    }
    ~ScopedEnv() {
        for (const Before& b : before_)
            if (b.set) setenv(b.name, b.value.c_str(), 1);
            else unsetenv(b.name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    struct Before {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Before> before_;
};

// "one thread", "4 threads"
std::string on_threads(int n) { return n == 1 ? std::string("one thread") : std::to_string(n) + " threads"; }

// A thread count an environment variable sets: a number of 1 or more, else 0.
int set_threads(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return 0;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end != v && *end == '\0' && n >= 1 ? static_cast<int>(std::min<long>(n, 1024)) : 0;
}

// The counters of /proc/stat's per-processor lines ("cpu3 user nice system idle iowait irq softirq steal ..."):
// per processor number, the clock ticks it spent busy and in all.
struct ProcessorTicks {
    uint64_t busy = 0, all = 0;
};
std::map<int, ProcessorTicks> processor_ticks() {
    std::map<int, ProcessorTicks> ticks;
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return ticks;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9') continue;
        const char* p = line + 3;
        const char* const end = line + std::strlen(line);
        int cpu = 0;
        auto r = std::from_chars(p, end, cpu);
        if (r.ec != std::errc()) continue;
        p = r.ptr;
        uint64_t v[8] = {};
        int n = 0;
        for (; n < 8; ++n) {
            while (p < end && *p == ' ') ++p;
            r = std::from_chars(p, end, v[n]);
            if (r.ec != std::errc()) break;
            p = r.ptr;
        }
        if (n < 4) continue;
        // idle and waiting for input (the fourth and fifth) are free time; the guests' time is within user and nice
        const uint64_t busy = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
        ticks[cpu] = {busy, busy + v[3] + v[4]};
    }
    std::fclose(f);
    return ticks;
}

// This process's own processor time in seconds, every thread's.
double own_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// How busy other work keeps the processors of this program's CPU set: their counters taken when the run starts
// and again before ccx starts (at least kLeastMs apart), this program's own processor time in between taken out.
class BusySample {
public:
    static constexpr int kLeastMs = 50;
    BusySample() : ticks_(processor_ticks()), own_(own_cpu_seconds()) {}
    // Per processor of the CPU set, the share of the interval other work kept it busy; empty when the counters
    // cannot be read. seconds: the interval.
    std::vector<double> busy(double* seconds) const {
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - from_).count();
        if (waited * 1000 < kLeastMs) kz::pf::system_clock().sleep_ms(static_cast<int>(kLeastMs - waited * 1000) + 1);
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from_).count();
        const std::map<int, ProcessorTicks> now = processor_ticks();
        std::vector<double> busy;
        for (const int cpu : kz::affinity_processor_ids()) {
            const auto a = ticks_.find(cpu), b = now.find(cpu);
            if (a == ticks_.end() || b == now.end()) return {};
            // (counters that went back, a processor taken off line and on again, tell nothing)
            const bool on = b->second.all > a->second.all && b->second.busy >= a->second.busy;
            busy.push_back(on ? static_cast<double>(b->second.busy - a->second.busy) /
                                    static_cast<double>(b->second.all - a->second.all)
                              : 0.0);
        }
        // this program's own work in the interval (the deck read, ccx's input written) ran on these processors:
        // taken off the busiest first
        double own = *seconds > 0 ? (own_cpu_seconds() - own_) / *seconds : 0.0;
        std::sort(busy.begin(), busy.end(), std::greater<>());
        for (double& b : busy) {
            const double off = std::clamp(own, 0.0, b);
            b -= off, own -= off;
        }
        return busy;
    }

private:
    std::map<int, ProcessorTicks> ticks_;
    double own_;
    std::chrono::steady_clock::time_point from_ = std::chrono::steady_clock::now();
};

// A run's threads (see ccx_threads) and, for the log, why they are so many. What the caller sets stands:
// OMP_NUM_THREADS, else KZ_THREADS, for ccx's own; CCX_NPROC_EQUATION_SOLVER for the equation solver's, which
// keeps to one where the solution cannot be checked (`unchecked` says why). Else the processors this program may
// use and how busy other work keeps them (`sample`, begun at the run's start).
struct RunThreads {
    int ccx = 1, solver = 1;
    std::string ccx_why, solver_why;
    std::string solver_why_load;  // where other work leaves the equation solver one thread
};
RunThreads run_threads(const std::string& unchecked, const BusySample& sample) {
    RunThreads r;
    if (const int omp = set_threads("OMP_NUM_THREADS")) {
        r.ccx = omp;
        r.ccx_why = " as set";
    } else if (const int own = set_threads("KZ_THREADS")) {
        r.ccx = own;
        r.ccx_why = " as KZ_THREADS sets";
    } else {
        const int usable = kz::usable_processors();
        double interval = 0;
        // (one processor is one thread however busy: nothing to sample)
        const std::vector<double> busy = usable > 1 ? sample.busy(&interval) : std::vector<double>();
        const CcxThreads t = ccx_threads(usable, busy);
        r.ccx = t.ccx;
        r.ccx_why = usable == 1 ? std::string(": the one processor this program may use")
                                : ": the " + std::to_string(usable) + " processors this program may use";
        if (t.busy > 0) {
            double taken = 0;
            for (const double b : busy) taken += b;
            const std::string kept = std::to_string(t.busy) + " of them kept busy by other work at the start (" +
                                     fmt("%.1f", taken) + " processors' time over " + fmt("%.2f s", interval) +
                                     ", by their counters in /proc/stat)";
            if (t.ccx < usable) r.ccx_why += ", " + kept + (t.ccx > usable - t.busy ? ", two at least" : "");
            if (t.solver < std::min(kEquationSolverThreads, t.ccx))
                r.solver_why_load = ": other work kept " + std::to_string(t.busy) + " of the " + std::to_string(usable) +
                                    " processors busy at the start";
        }
    }
    if (!unchecked.empty()) {
        r.solver = 1;
        r.solver_why = ": the solution is not checked by its residual (" + unchecked + "), so the equation solver keeps to "
                       "one thread";
    } else if (const int own = set_threads("CCX_NPROC_EQUATION_SOLVER")) {
        r.solver = own;
        r.solver_why = " as set";
    } else if (!r.solver_why_load.empty()) {
        r.solver = 1;
        r.solver_why = r.solver_why_load;
    } else {
        r.solver = std::min(kEquationSolverThreads, r.ccx);
        r.solver_why = r.solver < kEquationSolverThreads ? ": no more than ccx's own"
                                                         : ": on more Debian's ccx solves wrongly now and then";
    }
    return r;
}

class Run {
public:
    Run(const FeaOptions& opt, std::FILE* out) : opt_(opt), out_(out) {}

    std::string at(const std::string& name) const { return opt_.work_dir + "/" + name; }

    void progress(int percent) {
        std::fprintf(out_, "##$$ExSv proc %d\n", percent);
        std::fflush(out_);
    }
    // The end: the reason of a failure in the log, on standard error and after the end line's code and flag (its
    // first line), so that whoever shows the failure can name it; a full disk (or a quota used up) is named
    // whatever failed on it, and the exit code tells it (kDiskFullExit). The failed write's own code decides; where
    // no write of the run's own failed (ccx's failure, a deck or a model refused), the disk as it is now, before
    // ccx's output is removed. A log that could not be written whole fails the run as any other write of its own:
    // its results are not stored.
    int end(FeaEnd e) {
        // what a deck or ccx gave is quoted in printable text: the reason reaches logs and lines that others parse
        e.why = kz::printable_text(e.why, true);
        if (e.code == 0) {
            if (!e.why.empty()) log(e.why);
            remove_ccx_scratch();
            log("time in all: " + seconds(started_));
            log_.close();
            if (const int cut = log_.error(); cut != 0) {
                std::remove(at(kBdsp).c_str());
                std::remove(at(kBstr).c_str());
                e = {-1, 0, "the log " + at(kLog) + " is cut short: " + std::strerror(cut), cut};
            } else {
                std::fprintf(out_, "##$$ExSv end %d %d\n", e.code, e.flag);
                std::fflush(out_);
                return 0;
            }
        }
        const bool full = e.code < 0 && (e.error != 0 ? e.error == ENOSPC || e.error == EDQUOT : disk_full());
        if (e.code < 0) {
            if (e.why.empty()) e.why = "the run failed";
            // the system's own words for what is full: a disk, or the quota of its owner
            const std::string said = std::strerror(e.error == EDQUOT ? EDQUOT : ENOSPC);
            if (full && e.why.find(said) == std::string::npos)
                e.why += " (" + said + (e.error == EDQUOT ? ": the disk quota of the work folder is used up)"
                                                          : ": the disk of the work folder is full)");
            log("error: " + e.why);
        } else if (!e.why.empty()) {
            log(e.why);
        }
        // ccx's output goes whatever the end (on a full disk it holds the room others need); its input stays
        remove_ccx_scratch();
        log("time in all: " + seconds(started_) + (e.code < 0 ? "; no results are stored" : ""));
        log_.close();
        if (e.code < 0) {
            // why the log could not be written, once: where the reason is that, it holds it already
            std::string log_why = log_why_;
            if (log_why.empty() && log_.error() != 0 && log_.error() != e.error && e.why.find(at(kLog)) == std::string::npos)
                log_why = "the log " + at(kLog) + " is cut short: " + std::strerror(log_.error());
            const bool log_named = log_why.empty() || e.why.find(log_why) != std::string::npos;
            std::fprintf(stderr, "%s: error: %s%s\n", name(), e.why.c_str(), log_named ? "" : ("; " + log_why).c_str());
            std::fflush(stderr);
        }
        std::string line = "##$$ExSv end " + std::to_string(e.code) + " " + std::to_string(e.flag);
        if (e.code < 0) {
            std::string first = e.why.substr(0, e.why.find('\n'));
            if (first.size() > 400) first = first.substr(0, 400) + " ...";
            line += " " + first;
        }
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
        return e.code == 0 ? 0 : full ? kDiskFullExit : 1;
    }
    // false with log_why_ and log_error_ set when the log cannot be written
    bool open_log() {
        if (log_.open(at(kLog), kz::tools::ToolLog::Open::Replace)) return true;
        log_error_ = errno;
        log_why_ = "the log " + at(kLog) + " cannot be written: " + std::strerror(log_error_);
        return false;
    }
    void log(const std::string& line) { log_.line(line); }
    // Removes ccx's output files; how many there were and their bytes.
    std::pair<int, int64_t> remove_ccx_scratch() const {
        std::pair<int, int64_t> removed{0, 0};
        auto remove = [&](const std::string& path) {
            struct stat st{};
            const bool was = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            if (std::remove(path.c_str()) == 0 && was) ++removed.first, removed.second += st.st_size;
        };
        for (const char* ext : kCcxScratch) remove(at(std::string(kJob) + ext));
        remove(at("spooles.out"));
        return removed;
    }
    static FeaEnd stopped() { return {-100, 0, "stopped by a stop signal before the results were written"}; }
    const char* name() const { return opt_.version == 1 ? "fea_core" : "fea_core2"; }
    // Whether the work folder's disk is full: no block left, or no room for a megabyte more (a write that did not
    // fit may have left less than it needed).
    bool disk_full() const { return kz::disk_full(opt_.work_dir); }

    int go();

private:
    // A failure to read ccx's printed results or to write the result files (error: the system's code of the
    // write that failed, 0 when none told one). A write's code tells itself whether the disk is full; where there
    // is none, a full disk now (ccx's output still there) cut ccx's printout short, or refused ours: the file and
    // the reason named, the end that of a full disk.
    FeaEnd results_failed(const std::string& why, int error) const {
        if (error != 0 || !disk_full()) return {-1, 0, why, error};
        if (why.rfind("cannot write ", 0) == 0) return {-1, 0, why + " (No space left on device)", ENOSPC};
        return {-1, 0,
                "No space left on device: the results ccx printed, " + at(std::string(kJob) + ".dat") +
                    ", are cut short on the full disk of the work folder (" + why + ")",
                ENOSPC};
    }
    void log_model(const KdeckModel& m, const CcxPlan& plan);
    FeaEnd solve(const std::string& ccx, size_t nsteps, std::string& output);

    const FeaOptions& opt_;
    std::FILE* out_;
    // the solver's report: its lines as they are, which the batch server hands to its clients with its notes
    kz::tools::ToolLog log_{"", kz::tools::ToolLog::Stamp::None};
    std::string log_why_;
    int log_error_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // how busy other work keeps this program's processors, from the run's start until ccx's threads are chosen
    const BusySample busy_sample_;
};

// What the deck asks for that a linear elastic static analysis does not model, card by card.
void unmodelled_cards(const KdeckModel& m, std::vector<std::string>& lines) {
    auto first = [&](const char* key) -> const KdeckCardCount* {
        for (const KdeckCardCount& c : m.counted)
            if (c.key == key) return &c;
        return nullptr;
    };
    auto add = [&](const char* key, const std::string& what) {
        if (const KdeckCardCount* c = first(key))
            lines.push_back("line " + std::to_string(c->first_line) + ", " + key + " (" + std::to_string(c->count) +
                            (c->count == 1 ? " card" : " cards") + "): " + what);
    };
    add("CNTRL", "the non-linear iteration, fracture, restart and solver settings are not used");
    add("CNTR2", "arc-length, fracture and contact iterations are not used");
    if (m.break_limits) lines.push_back("CNTR3: the crack and crush limits are not modelled");
    add("PRPLT", "results are stored at the end of every time interval (the interval card KUKAN), not at the output "
                 "steps asked");
    if (!m.solid_prop_line.empty())
        lines.push_back("line " + std::to_string(m.solid_prop_line[0]) +
                        ", PROPT: cracking, crushing and yielding are not modelled (the critical and yield stresses "
                        "only rate the stresses); density and relaxation are not used" +
                        (m.solid_kind == 6 ? "; the alternative material law is taken as linear elastic" : ""));
    add("RUBB", "rubber elements are left out of the model");
    add("PROPT (rubber)", "rubber materials are not modelled");
    add("GAP", "gap elements are left out of the model");
    add("PROPT (gap)", "gap materials are not modelled");
    for (size_t g = 0; g < m.truss_tables.size(); ++g)
        if (m.truss_tables[g].size() > 4) {
            lines.push_back("TRSTB of truss group " + std::to_string(g + 1) +
                            ": the tension table is taken by the slope of its first row (linear bars)");
            break;
        }
    for (const KdeckLoadGroup& g : m.loads) {
        if (g.ndirfc > 0)
            lines.push_back("line " + std::to_string(g.dirfc_line) + ", DIRFC (" + std::to_string(g.ndirfc) +
                            " cards): loads along a two-node direction are not modelled (left out)");
        if (g.npress > 0)
            lines.push_back("line " + std::to_string(g.press_line) + ", PRESS (" + std::to_string(g.npress) +
                            " cards): pressure loads are not modelled (left out)");
    }
    add("VEL", "initial velocities are not modelled (static analysis)");
    add("NBODY", "contact is not modelled");
    add("BODY", "contact bodies are not modelled");
    add("CBODY", "contact pairs are not modelled");
}

void Run::log_model(const KdeckModel& m, const CcxPlan& plan) {
    const size_t nnodes = m.coords.size() / 3;
    auto n = [](size_t count, const char* one, const char* many) {
        return counted(static_cast<long long>(count), one, many);
    };
    log("model: " + n(nnodes, "node", "nodes") + ", " + n(m.solids.size() / 4, "solid", "solids") + " (C3D4), " +
        n(m.shells.size() / 3, "shell", "shells") + " (S3), " + n(m.trusses.size() / 2, "truss bar", "truss bars") +
        " (T3D2); " + n(m.loads.size(), "load group", "load groups") + ", " +
        n(m.links.size(), "constraint group", "constraint groups"));
    if (plan.reordered > 0)
        log("element orientation: " + std::to_string(plan.reordered) + " of " + std::to_string(m.solids.size() / 4) +
            " tetrahedra are listed in the deck's node order, the mirror of ccx's; ccx is given them with their second "
            "and third nodes swapped (the same elements)");
    if (plan.binned)
        log(std::string("materials: ") +
            (plan.binned_e && plan.binned_nu ? "Young's modulus and Poisson's ratio"
             : plan.binned_e                 ? "Young's modulus"
                                             : "Poisson's ratio") +
            " binned into " + std::to_string(plan.nmaterials) + " materials, relative error at most 0.5 % (largest " +
            fmt("%.3f", 100 * plan.max_rel_error) + " %)" +
            (plan.binned_e && plan.binned_nu ? ""
             : plan.binned_e                 ? "; Poisson's ratio exact"
                                             : "; Young's modulus exact"));
    else
        log("materials: one per distinct (Young's modulus, Poisson's ratio) pair: " + std::to_string(plan.nmaterials));
    // the held degrees of freedom, nodes counted by what is held at them
    std::map<unsigned, int64_t> by_kind;
    for (size_t i = 0; i < nnodes && i < plan.held.size(); ++i)
        if (plan.held[i]) ++by_kind[plan.held[i]];
    static const char* const kDof[6] = {"x", "y", "z", "rotation about x", "rotation about y", "rotation about z"};
    std::string held;
    for (const auto& [bits, count] : by_kind) {
        std::string dofs;
        for (int d = 0; d < 6; ++d)
            if (bits & (1u << d)) dofs += (dofs.empty() ? "" : ", ") + std::string(kDof[d]);
        held += (held.empty() ? "" : "; ") + std::to_string(count) + (count == 1 ? " node" : " nodes") + " along " + dofs;
    }
    log("held (fixed or displaced as prescribed): " + (held.empty() ? std::string("nothing") : held));
    for (size_t s = 0; s < plan.step_times.size(); ++s) {
        // the loads of the step as forces: their sum, and the displacements prescribed
        double f[3] = {0, 0, 0}, mo[3] = {0, 0, 0};
        std::vector<char> loaded(nnodes, 0), moved(nnodes, 0);
        for (size_t g = 0; g < m.loads.size(); ++g) {
            const KdeckLoadGroup& lg = m.loads[g];
            for (size_t i = 0; i < lg.force_nodes.size(); ++i) {
                loaded[lg.force_nodes[i]] = 1;
                for (int k = 0; k < 3; ++k) {
                    f[k] += plan.factors[s][g] * lg.force_values[6 * i + k];
                    mo[k] += plan.factors[s][g] * lg.force_values[6 * i + 3 + k];
                }
            }
            if (plan.factors[s][g] != 0)
                for (int32_t n : lg.disp_nodes) moved[n] = 1;
        }
        const auto nloaded = std::count(loaded.begin(), loaded.end(), 1);
        const auto nmoved = std::count(moved.begin(), moved.end(), 1);
        std::string l = "step " + std::to_string(s + 1) + " (interval " + std::to_string(s + 1) + ", time " +
                        fmt("%g", plan.step_times[s]) + ", calculation step " + std::to_string(plan.calcsteps[s]) +
                        "): applied loads " + vec3(f) + " kgf on " + std::to_string(nloaded) +
                        (nloaded == 1 ? " node" : " nodes");
        if (mo[0] != 0 || mo[1] != 0 || mo[2] != 0) l += ", moments " + vec3(mo) + " kgf mm";
        if (nmoved > 0) l += "; displacements prescribed at " + std::to_string(nmoved) + (nmoved == 1 ? " node" : " nodes");
        log(l);
    }
}

// What keeps the model from being held, or nothing: every element-connected part needs constraints that stop its
// six rigid-body motions (KZdeck_loose_part). The nodes of a part that moves freely are named.
std::string not_held(const KdeckModel& m, const CcxPlan& plan) {
    if (plan.fixed_nodes.empty()) return "no node is constrained: the model is free to move";
    KdeckLoosePart p;
    if (!KZdeck_loose_part(m, plan.held, &p)) return {};
    std::string s = "a part of " + counted(p.nodes, "node", "nodes") + " (";
    for (size_t k = 0; k < p.first.size(); ++k) s += (k ? " " : "") + std::to_string(p.first[k]);
    s += p.nodes > static_cast<int64_t>(p.first.size()) ? " ...)" : ")";
    if (p.unheld) return s + " has no constraint: it is free to move";
    static const char* const kMotion[6] = {"along x", "along y", "along z", "about x", "about y", "about z"};
    std::string which;
    for (int d = 0; d < 6; ++d)
        if (p.free_axes & (1u << d)) which += (which.empty() ? "" : ", ") + std::string(kMotion[d]);
    return s + " is free to move in " + std::to_string(p.free_motions) + " of its 6 rigid-body motions" +
           (which.empty() ? "" : " (" + which + ")");
}

FeaEnd Run::solve(const std::string& ccx, size_t nsteps, std::string& output) {
    kz::pf::Process p;
    std::string err;
    if (!p.start({ccx, "-i", kJob}, opt_.work_dir, true, &err)) return {-1, 0, "ccx cannot be started: " + err};
    kz::pf::Clock& clock = kz::pf::system_clock();
    kz::pf::LineCarry carry;
    size_t started = 0;
    auto step_from = std::chrono::steady_clock::now();
    char buf[65536];
    auto take = [&](bool at_end) {
        for (;;) {
            const long n = p.read_some(buf, sizeof buf);
            if (n <= 0) break;
            const std::string lines = carry.take(std::string_view(buf, static_cast<size_t>(n)));
            output += lines;
            // " STEP  k" opens step k: step k - 1 is solved
            for (size_t at = 0; (at = lines.find(" STEP ", at)) != std::string::npos; at += 6) {
                if (at > 0 && lines[at - 1] != '\n') continue;
                ++started;
                if (started > 1) {
                    progress(static_cast<int>(10 + 80 * (started - 1) / std::max<size_t>(nsteps, 1)));
                    log("step " + std::to_string(started - 1) + " solved in " + seconds(step_from));
                }
                step_from = std::chrono::steady_clock::now();
            }
        }
        if (at_end) output += carry.take({}, true);
    };
    while (p.running()) {
        if (g_fea_stop.load()) {
            p.stop(clock, 2000);
            return stopped();
        }
        take(false);
        // woken by ccx's next output or the end of its output (its exit), else after 20 ms to look for a stop;
        // once its output has ended the wait is the sleep alone
        pollfd out{p.output_fd(), POLLIN, 0};
        if (p.output_ended() || out.fd < 0 || ::poll(&out, 1, 20) < 0) clock.sleep_ms(20);
    }
    take(true);
    p.close_pipe();
    if (p.succeeded()) {
        if (started > 0) log("step " + std::to_string(started) + " solved in " + seconds(step_from));
        return {};
    }
    // the solver library reports a singular matrix in its own file
    std::string spooles;
    if (std::FILE* f = std::fopen(at("spooles.out").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) spooles += line;
        std::fclose(f);
    }
    return ccx_failure(output + spooles, p.signaled(), p.exit_code());
}

int Run::go() {
    // nothing of an earlier run stays: no results under the result names, no ccx output and no temporary file of
    // a run that was killed before it could tidy
    for (const char* name : {kBdsp, kBstr}) std::remove(at(name).c_str());
    const auto [scratch, scratch_bytes] = remove_ccx_scratch();
    const int dead = kz::remove_dead_temps(opt_.work_dir, "EXEC.");
    if (!open_log()) return end({-1, 0, "the work folder cannot be written: " + log_why_, log_error_});
    log(std::string(name()) + ": linear elastic static analysis by CalculiX");
    if (dead > 0)
        log("removed " + std::to_string(dead) + (dead == 1 ? " temporary file" : " temporary files") +
            " that a run which was killed left in the work folder");
    // every run removes ccx's output at its end: what is there now a run which was killed left
    if (scratch > 0)
        log("removed " + counted(scratch, "file", "files") + " of ccx's output (" +
            fmt("%.1f MB", static_cast<double>(scratch_bytes) / 1e6) +
            ") that a run which was killed left in the work folder");
    {
        char cwd[4096];
        const std::string folder = opt_.work_dir == "." && ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : opt_.work_dir;
        log("analysis of the deck " + at(kDeck) + " in the work folder " + folder + ", " + kz::tools::log_time());
        log("units: lengths and displacements mm, forces kgf, stresses and Young's moduli kgf/mm2, strains mm/mm");
    }
    const std::string ccx = find_ccx(opt_.path_env);
    if (ccx.empty())
        return end({-1, 0, "ccx (CalculiX, Debian package calculix-ccx) not found on the program search path"});
    log("ccx: " + ccx);
    progress(0);
    KdeckModel m;
    std::string why;
    const int rc = KZdeck_read_deck(at(kDeck).c_str(), &m, &why);
    if (rc != 1) return end({-2, 0, std::string(kDeck) + ": " + why});
    if (m.version != opt_.version)
        return end({-2, 0, std::string(kDeck) + ": line 1, card \"TITLE\": a deck of version " +
                               std::to_string(m.version) + ", this program runs version " + std::to_string(opt_.version)});
    std::vector<std::string> unmodelled;
    unmodelled_cards(m, unmodelled);
    FeaEnd bad = check_model_values(m);
    CcxPlan plan;
    if (bad.code == 0) {
        // the elements' shapes checked beside the input's writing: a model they refuse leaves no input and nothing
        // of its translation in the log, as when its input was never written
        FeaEnd shapes;
        bool written = false;
        int input_error = 0;
        const std::string input = at(std::string(kJob) + ".inp");
        kz::run_parts(2, 2, [&](int64_t, int64_t, int part) {
            if (part == 0) written = write_ccx_input(m, input, plan, &why, &input_error);
            else shapes = check_model_shapes(m);
        });
        if (shapes.code != 0) {
            bad = shapes;
            plan = CcxPlan{};
            std::remove(input.c_str());
        } else if (!written) {
            bad = {-1, 0, why, input_error};
        }
    }
    unmodelled.insert(unmodelled.end(), plan.not_modelled.begin(), plan.not_modelled.end());
    if (unmodelled.empty()) log("not modelled: nothing the deck asks for");
    for (const std::string& l : unmodelled) log("not modelled: " + l);
    if (bad.code != 0) return end(bad);
    log_model(m, plan);
    const std::string loose = not_held(m, plan);
    if (!loose.empty()) return end({-4, 0, "the model is not held: " + loose});
    progress(10);
    // ccx's threads for this run only (the caller's environment is given back after it), and why they are so many
    const std::string unchecked = residual_unchecked(m, plan);
    const RunThreads threads = run_threads(unchecked, busy_sample_);
    std::vector<std::string> summary;
    // a step's result line says when its solution is a second one
    auto solved_again_note = [&](const std::string& threads_first) {
        for (std::string& l : summary)
            l += "; solved again on one thread (the solution on " + threads_first + " failed its check)";
    };
    const std::string solver_threads = std::to_string(threads.solver);
    std::string output;
    bool unbalanced = false;
    {
        ScopedEnv env({{"OMP_NUM_THREADS", std::to_string(threads.ccx)}, {"CCX_NPROC_EQUATION_SOLVER", solver_threads}});
        log("ccx run: " + ccx + " -i " + kJob + " on " + on_threads(threads.ccx) +
            " (OMP_NUM_THREADS=" + std::to_string(threads.ccx) + threads.ccx_why + "), the direct solver SPOOLES on " +
            on_threads(threads.solver) + " (CCX_NPROC_EQUATION_SOLVER=" + solver_threads + threads.solver_why + ")" +
            (unchecked.empty() ? "; each step's solution is checked at every free node, the elements' forces against "
                                 "its loads (K u = f), tolerance " +
                                     fmt("%.0e", kResidualTolerance) + " of the nodal forces' magnitude"
                               : std::string()));
        if (g_fea_stop.load()) return end(stopped());
        FeaEnd solved = solve(ccx, plan.step_times.size(), output);
        if (solved.code != 0) return end(solved);
    }
    if (g_fea_stop.load()) return end(stopped());
    progress(90);
    const bool check = unchecked.empty();
    int results_error = 0;
    if (!write_results(m, plan, at(std::string(kJob) + ".dat"), at(kBdsp), at(kBstr), &why, &unbalanced, &summary,
                       check, &results_error)) {
        std::remove(at(kBdsp).c_str());
        std::remove(at(kBstr).c_str());
        if (!unbalanced) return end(results_failed(why, results_error));
        // a wrong solution: once more with ccx on a single thread throughout, every thread count ccx reads set to 1
        // for this run
        log("ccx: " + why + "; run again with OMP_NUM_THREADS=1 and the equation solver on one thread");
        output.clear();
        FeaEnd solved;
        {
            ScopedEnv env({{"OMP_NUM_THREADS", "1"}, {"CCX_NPROC_EQUATION_SOLVER", "1"}, {"CCX_NPROC_RESULTS", "1"},
                           {"CCX_NPROC_STIFFNESS", "1"}});
            solved = solve(ccx, plan.step_times.size(), output);
        }
        if (solved.code != 0) return end(solved);
        if (!write_results(m, plan, at(std::string(kJob) + ".dat"), at(kBdsp), at(kBstr), &why, &unbalanced,
                           &summary, check, &results_error)) {
            std::remove(at(kBdsp).c_str());
            std::remove(at(kBstr).c_str());
            return end(unbalanced ? FeaEnd{-1, 0, why + ", again with OMP_NUM_THREADS=1"}
                                  : results_failed(why, results_error));
        }
        log(std::string("ccx on one thread: every step in equilibrium") +
            (check ? " and its residual within tolerance" : ""));
        solved_again_note(solver_threads == "1" ? std::string("one thread of the equation solver")
                                                : solver_threads + " threads of the equation solver");
    }
    for (const std::string& l : summary) log(l);
    log("results: " + std::string(kBdsp) + " and " + kBstr + ", " + std::to_string(plan.step_times.size()) +
        " steps; the CalculiX input stays as " + kJob + ".inp");
    progress(100);
    return end({0, 1, {}});
}

}  // namespace

CcxThreads ccx_threads(int processors, const std::vector<double>& busy) {
    CcxThreads t;
    processors = std::max(1, processors);
    // the processors' time other work takes: within the CPU set, whatever the machine's load elsewhere
    double taken = 0;
    for (const double b : busy)
        if (std::isfinite(b)) taken += std::clamp(b, 0.0, 1.0);
    // a CPU set wider than the processors a quota allows: its free time counts up to them
    const double free_time = std::max<double>(processors, static_cast<double>(busy.size())) - taken;
    const int free = static_cast<int>(std::clamp(std::floor(free_time + 0.5), 0.0, static_cast<double>(processors)));
    t.busy = processors - free;
    // beside other work on every processor two threads still take more of them than one does
    t.ccx = std::max(std::min(2, processors), free);
    // the equation solver's second thread pays where four processors or more, or two free ones, are there
    t.solver = processors >= 4 || free >= 2 ? std::min(kEquationSolverThreads, t.ccx) : 1;
    return t;
}

FeaEnd ccx_failure(const std::string& output, bool signaled, int exit_code) {
    // ccx's own error lines, for the log
    std::string errors;
    for (size_t at = 0; (at = output.find("*ERROR", at)) != std::string::npos;) {
        size_t end = output.find('\n', at);
        // an error's text runs on over its indented continuation lines
        while (end != std::string::npos && end + 1 < output.size() && output[end + 1] == ' ' &&
               output.compare(end + 1, 7, " *ERROR") != 0 && output.find_first_not_of(' ', end + 1) != output.find('\n', end + 1))
            end = output.find('\n', end + 1);
        errors += output.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
        if (end == std::string::npos) break;
        at = end;
    }
    auto has = [&](const char* s) { return output.find(s) != std::string::npos; };
    const std::string said = errors.empty() ? std::string() : "; ccx says:\n" + errors;
    if (has("singular") || has("zero pivot") || has("no convergence in the solver"))
        return {-4, 0, "the stiffness matrix is singular: the model is not held (ccx does not tell which nodes "
                       "are free)" + said};
    if (has("nonpositive jacobian") || has("negative jacobian"))
        return {-3, 0, "an element is unsuitable for the analysis" + said};
    if (has("allocat") || has("out of memory") || has("not enough memory"))
        return {-5, 0, "ccx ran out of memory" + said};
    if (signaled) return {-1, 0, "ccx died by a signal before it ended" + said};
    return {-1, 0, "ccx ended with " + std::to_string(exit_code) + said};
}

std::string find_ccx(const std::string& path_env) {
    const char* env = std::getenv("PATH");
    const std::string path = path_env.empty() ? (env ? env : "") : path_env;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t colon = std::min(path.find(':', from), path.size());
        const std::string dir = path.substr(from, colon - from);
        if (!dir.empty()) {
            const std::string cand = dir + "/ccx";
            struct stat st;
            if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0) return cand;
        }
        from = colon + 1;
    }
    return {};
}

int fea_main(const FeaOptions& opt, std::FILE* out) {
    Run run(opt, out);
    return run.go();
}

}  // namespace kz::tools
