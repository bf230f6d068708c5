// 40 small analyses (copies of the main job's sample: deckgen.exe, then fea_core2.exe over CalculiX) three ways:
// one after the other by jobrunner, through the batch server on this machine (one and two at once), and through
// the batch server as Slurm jobs on a private two-node cluster. Each run is one iteration; the counters give the
// throughput and the time per analysis, whose difference to jobrunner's is the overhead per entry (transfer,
// queueing, the 5-second synchronisation, Slurm's start).
//
// Needs the main job's installation and build (scripts/run.sh): KZ_BENCH_INSTALL (default build/install) and
// KZ_BENCH_RELEASE (default build/release, for sample_project and batch_client).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/jobclient/slurm_cluster.h"
#include "process/process.h"

namespace {

namespace fs = std::filesystem;
constexpr int kAnalyses = 40;

std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return fs::absolute(v && *v ? v : fallback).string();
}

struct Setup {
    std::string install = env_or("KZ_BENCH_INSTALL", "build/install");
    std::string release = env_or("KZ_BENCH_RELEASE", "build/release");
    std::string prog = install + "/bin/pc11_64";
    std::string root;
    std::string why;
    explicit Setup(const std::string& name) {
        root = fs::temp_directory_path().string() + "/kzbench_" + name + "_" + std::to_string(getpid());
        fs::remove_all(root);
        fs::create_directories(root);
        if (!fs::exists(prog + "/batchserver") || !fs::exists(release + "/batch_client"))
            why = "run scripts/run.sh first (no installation in " + install + ")";
        else if (!run({release + "/sample_project", root + "/sample"}))
            why = "sample_project failed";
    }
    ~Setup() { fs::remove_all(root); }
    // Runs a program to its end, its standard output read and dropped (the benchmark's own output stays readable).
    static bool run(const std::vector<std::string>& argv) {
        kz::pf::Process p;
        std::string err;
        if (!p.start(argv, "", true, &err)) return false;
        char buf[4096];
        while (p.running()) {
            if (p.read_some(buf, sizeof buf) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return p.succeeded();
    }
    // kAnalyses fresh copies of the sample marked for batch analysis, in folders of their own.
    std::vector<std::string> copies(const std::string& tag) {
        std::vector<std::string> out;
        for (int i = 0; i < kAnalyses; ++i) {
            const std::string dir = root + "/" + tag + std::to_string(i);
            fs::remove_all(dir);
            fs::create_directories(dir);
            if (!run({prog + "/batch_project", root + "/sample/femur_bar", install, dir})) return {};
            out.push_back(dir + "/femur_bar.sys");
        }
        return out;
    }
};

void counters(benchmark::State& state, double seconds_total) {
    state.counters["analyses_per_s"] = kAnalyses / seconds_total;
    state.counters["s_per_analysis"] = seconds_total / kAnalyses;
}

// Headless: the form programs would open windows on a display.
std::vector<std::string> headless(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"});
    return argv;
}

void BM_JobrunnerOneAfterAnother(benchmark::State& state) {
    Setup s("jobrunner");
    if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        auto argv = s.copies("r");
        argv.insert(argv.begin(), s.prog + "/jobrunner");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (!Setup::run(headless(argv))) return state.SkipWithError("jobrunner failed");
        counters(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// The server started on a spool of its own with the settings; batch_client hands over all 40 and waits for them.
void through_server(benchmark::State& state, Setup& s, const std::vector<std::string>& settings) {
    for (auto _ : state) {
        state.PauseTiming();
        auto projects = s.copies("s");
        const std::string spool = s.root + "/spool";
        fs::remove_all(spool);
        fs::remove(spool + ".ready");
        std::vector<std::string> argv = {s.prog + "/batchserver", "spool=" + spool, "port=0",
                                         "ready_file=" + spool + ".ready"};
        argv.insert(argv.end(), settings.begin(), settings.end());
        kz::pf::Process srv;
        std::string err;
        if (!srv.start(argv, "", false, &err)) return state.SkipWithError(err.c_str());
        int port = 0;
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::ifstream f(spool + ".ready");
            if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (port == 0) return state.SkipWithError("the batch server did not start");
        std::vector<std::string> client = {s.release + "/batch_client", s.prog + "/jobclient", "127.0.0.1",
                                           std::to_string(port)};
        client.insert(client.end(), projects.begin(), projects.end());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Setup::run(client);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        srv.stop(kz::pf::system_clock(), 5000);
        state.ResumeTiming();
        if (!ok) return state.SkipWithError("not every analysis came back");
        counters(state, secs);
    }
}

void BM_ServerOnThisMachine(benchmark::State& state) {
    Setup s("local");
    if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
    through_server(state, s, {"jobs=" + std::to_string(state.range(0))});
}

void BM_ServerOnSlurm(benchmark::State& state) {
    Setup s("slurm");
    if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
    bs_test::Cluster cluster(s.root + "/cluster");
    if (!cluster.why.empty()) return state.SkipWithError(cluster.why.c_str());
    through_server(state, s, {"runner=slurm", "partition=fea"});
}

BENCHMARK(BM_JobrunnerOneAfterAnother)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ServerOnThisMachine)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ServerOnSlurm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
