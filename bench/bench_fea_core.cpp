// The analysis solver's adapter (tools/: fea_core2.exe over CalculiX) on generated models: a bar of 60 000
// tetrahedra (20 x 20 x 25 cells of 0.5 mm, six to a cell) with a modulus that varies over it as a bone's does
// (binned into materials), fixed at its base and loaded at its top along and across, over two time points
// (argument 0); and, when KZ_FEA_BENCH_TETS lists their sizes, femur-like shafts of that many tetrahedra over one
// (the argument their size).
// Four measures, wall time on all cores (OMP_NUM_THREADS as set, else every core for ccx):
//   BM_Adapter     the whole run in-process: deck read and checked, CalculiX input written, ccx run, results read
//                  and written as EXEC.Bdsp and EXEC.Bstr
//   BM_CcxAlone    ccx alone on the translated input the adapter wrote, in one configuration (the second
//                  argument: its direct solver on that many threads, above 100 ccx's own threads in the
//                  hundreds, 0 as the adapter takes them on a quiet machine, -1 and -2 its iterative solvers;
//                  KZ_FEA_BENCH_CONFIGS lists them, else the adapter's alone), each run's printout checked as the
//                  adapter checks it (counter right: the share of runs that passed)
//   BM_Translate   the deck read, checked and translated (the adapter's part before ccx)
//   BM_Results     ccx's printed results read, checked (equilibrium and the residual of K u = f) and the result
//                  files written (its part after ccx)
// Counters: ccx's peak resident memory (MB) and processor time per run (s), the benchmark process's own peak (MB);
// of the adapter, solved_again: 1 when its solution failed the check (balance or residual at every free node) and
// ccx ran once more on one thread; ccx_threads and solver_threads: the threads it gave ccx's own work and its
// equation solver (its log's "ccx run" line).
//
//     build/release/bench/bench_fea_core [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "clock/clock.h"
#include "fea_core.h"
#include "process/process.h"
#include "threads/threads.h"
#include "tools/fea_decks.h"

namespace {

namespace fs = std::filesystem;

double child_peak_mb() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}
double child_cpu_s() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}
double own_peak_mb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// A femur-like shaft of about `tets` tetrahedra: a tube of outer radius 15 mm and inner 8 mm, 400 mm long, in cells of
// its radius, angle and length, six tetrahedra to a cell, with a modulus that varies along and around it, fixed at
// its base and loaded at its top along and across (one time point).
fea_test::DeckSpec shaft(int64_t tets) {
    const double scale = std::cbrt(static_cast<double>(tets) / 200000.0);
    const int nr = std::max(2, static_cast<int>(std::lround(4 * scale))), nt = 12 * nr;
    const int nz = std::max(2, static_cast<int>(std::lround(static_cast<double>(tets) / (6.0 * nr * nt))));
    const double r0 = 8, r1 = 15, length = 400;
    fea_test::DeckSpec d;
    auto id = [&](int i, int j, int k) { return static_cast<int32_t>((k * nt + j % nt) * (nr + 1) + i); };
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j < nt; ++j)
            for (int i = 0; i <= nr; ++i) {
                const double r = r0 + (r1 - r0) * i / nr, phi = 2 * M_PI * j / nt;
                d.coords.insert(d.coords.end(), {static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                                                 static_cast<float>(length * k / nz)});
            }
    static const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < nt; ++j)
            for (int i = 0; i < nr; ++i)
                for (const auto& p : perms) {
                    int c[3] = {0, 0, 0};
                    int32_t t[4];
                    t[0] = id(i, j, k);
                    for (int q = 0; q < 3; ++q) {
                        c[p[q]] = 1;
                        t[q + 1] = id(i + c[0], j + c[1], k + c[2]);
                    }
                    fea_test::add_tet(d, t);
                }
    const size_t ns = d.tets.size() / 4;
    d.young.resize(ns);
    d.poisson.assign(ns, 0.3f);
    for (size_t e = 0; e < ns; ++e) {
        double x = 0, z = 0;
        for (int k = 0; k < 4; ++k) x += d.x(d.tets[4 * e + k], 0) / 4, z += d.x(d.tets[4 * e + k], 2) / 4;
        d.young[e] = static_cast<float>(std::lround(1000 + 1000 * (0.5 + 0.5 * std::sin(x * 0.3) * std::cos(z * 0.05))));
    }
    d.fixes.push_back({d.where(2, 0.0), 111000});
    fea_test::DeckLoad top;
    top.nodes = d.where(2, length);
    for (size_t i = 0; i < top.nodes.size(); ++i)
        top.values.insert(top.values.end(), {static_cast<float>(5.0 / top.nodes.size()), 0.0f,
                                             static_cast<float>(-50.0 / top.nodes.size())});
    d.loads.push_back(top);
    return d;
}

struct Model {
    std::string dir, alone, error;
    // tets 0: the bar of 60 000 tetrahedra over two time points; else a shaft of about that many
    explicit Model(int64_t tets) {
        dir = (fs::temp_directory_path() / ("bench_fea_core." + std::to_string(getpid()) + "." + std::to_string(tets)))
                  .string();
        alone = dir + "/alone";
        fs::create_directories(alone);
        fea_test::DeckSpec d;
        if (tets > 0) {
            d = shaft(tets);
        } else {
            const double h = 0.5;
            d = fea_test::box(20, 20, 25, h, 1000.0f, 0.3f);
            // a modulus from 500 to 2000 over the bar, four digits on the card: thousands of distinct values
            for (size_t e = 0; e < d.young.size(); ++e) {
                double xc = 0, zc = 0;
                for (int k = 0; k < 4; ++k) xc += d.x(d.tets[4 * e + k], 0) / 4, zc += d.x(d.tets[4 * e + k], 2) / 4;
                d.young[e] = static_cast<float>(500 + 1500 * (0.5 + 0.5 * std::sin(xc * 0.7) * std::cos(zc * 0.3)));
            }
            d.fixes.push_back({d.where(2, 0.0), 111000});
            d.loads.push_back(fea_test::traction(d, 2, 25 * h, 2.0, 0.0, -10.0));
            d.times = {0, 1, 2};
            d.divisions = {0, 5, 5};
            d.loads.back().times = {0, 2};
            d.loads.back().factors = {0, 1};
        }
        if (!fea_test::write_deck(dir + "/EXEC.INP", d)) {
            error = "cannot write the deck";
            return;
        }
        // ccx alone's input, translated here so that its benchmark does not hang on the adapter's having run first
        // (the two run in either order when their repetitions are interleaved); the adapter writes the same
        KdeckModel deck;
        kz::tools::CcxPlan plan;
        if (KZdeck_read_deck((dir + "/EXEC.INP").c_str(), &deck, &error) != 1 ||
            !kz::tools::write_ccx_input(deck, alone + "/EXEC.ccx.inp", plan, &error))
            error = "cannot translate the deck: " + error;
    }
    ~Model() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Model& model(int64_t tets = 0) {
    static std::map<int64_t, std::unique_ptr<Model>> models;
    std::unique_ptr<Model>& m = models[tets];
    if (!m) m = std::make_unique<Model>(tets);
    return *m;
}

void BM_Adapter(benchmark::State& state) {
    Model& m = model(state.range(0));
    if (!m.error.empty()) return state.SkipWithError(m.error.c_str());
    const double cpu0 = child_cpu_s();
    double again = 0;  // runs whose solution failed its check and was solved again on one thread
    double threads = 0, solver = 0;  // the threads the adapter gave ccx and its equation solver, summed over the runs
    for (auto _ : state) {
        std::FILE* out = std::fopen("/dev/null", "w");
        kz::tools::FeaOptions opt;
        opt.work_dir = m.dir;
        const int rc = kz::tools::fea_main(opt, out);
        std::fclose(out);
        if (rc != 0) return state.SkipWithError("the adapter failed: see EXEC.LOG");
        std::ifstream log(m.dir + "/EXEC.LOG");
        for (std::string line; std::getline(log, line);) {
            if (line.find("; run again with OMP_NUM_THREADS=1") != std::string::npos) ++again;
            // "ccx run: ... (OMP_NUM_THREADS=N...), the direct solver SPOOLES on ... (CCX_NPROC_EQUATION_SOLVER=S..."
            if (line.rfind("ccx run: ", 0) == 0) {
                const size_t omp = line.find("(OMP_NUM_THREADS="), eq = line.find("(CCX_NPROC_EQUATION_SOLVER=");
                if (omp != std::string::npos) threads += std::atof(line.c_str() + omp + 17);
                if (eq != std::string::npos) solver += std::atof(line.c_str() + eq + 27);
            }
        }
    }
    state.counters["solved_again"] = again;
    // the mean over the runs: the adapter chooses by how busy its processors are at each start
    state.counters["ccx_threads"] = threads / static_cast<double>(state.iterations());
    state.counters["solver_threads"] = solver / static_cast<double>(state.iterations());
    state.counters["ccx_peak_MB"] = child_peak_mb();
    state.counters["own_peak_MB"] = own_peak_mb();
    state.counters["ccx_cpu_s"] = (child_cpu_s() - cpu0) / static_cast<double>(state.iterations());
}

// ccx alone's configurations (the second argument): n > 0 its direct solver SPOOLES on n threads (above 100: ccx's
// own work on n / 100, its equation solver on n % 100), 0 on those the adapter gives it on a quiet machine, -1 and
// -2 its iterative solvers (ITERATIVE SCALING, ITERATIVE CHOLESKY: the deck's solver choice, which need less
// memory); ccx's other work, below 100, on OMP_NUM_THREADS as set, else the processors this program may use.
int adapter_threads() {
    const char* omp = std::getenv("OMP_NUM_THREADS");
    return omp && std::atoi(omp) > 0 ? std::atoi(omp) : std::max(1, kz::thread_count());
}
std::string config_input(Model& m, int config) {
    if (config >= 0) return m.alone;
    const std::string dir = m.alone + (config == -1 ? "/scaling" : "/cholesky");
    if (fs::exists(dir + "/EXEC.ccx.inp")) return dir;
    fs::create_directories(dir);
    std::ifstream in(m.alone + "/EXEC.ccx.inp");
    std::ofstream out(dir + "/EXEC.ccx.inp");
    const std::string solver = config == -1 ? "ITERATIVE SCALING" : "ITERATIVE CHOLESKY";
    for (std::string line; std::getline(in, line);)
        out << (line == "*STATIC, SOLVER=SPOOLES" ? "*STATIC, SOLVER=" + solver : line) << "\n";
    return dir;
}

void BM_CcxAlone(benchmark::State& state) {
    Model& m = model(state.range(0));
    const int config = static_cast<int>(state.range(1));
    const std::string ccx = kz::tools::find_ccx("");
    if (ccx.empty() || !fs::exists(m.alone + "/EXEC.ccx.inp")) return state.SkipWithError("no ccx or no input");
    const std::string dir = config_input(m, config);
    // above 100: ccx's own threads in the hundreds, its equation solver's below
    const int threads = config > 100 ? config / 100 : adapter_threads();
    int solver = config > 100 ? config % 100 : config;
    if (config <= 0) {
        const kz::tools::CcxThreads t = kz::tools::ccx_threads(threads, {});
        solver = t.solver;
    }
    const char* had = std::getenv("CCX_NPROC_EQUATION_SOLVER");
    const std::string before = had ? had : "";
    const char* omp_had = std::getenv("OMP_NUM_THREADS");
    const std::string omp_before = omp_had ? omp_had : "";
    setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    setenv("CCX_NPROC_EQUATION_SOLVER", std::to_string(solver).c_str(), 1);
    const double cpu0 = child_cpu_s();
    bool failed = false;
    double right = 0;  // runs whose solution passed the adapter's check
    for (auto _ : state) {
        kz::pf::Process p;
        if (!p.start({ccx, "-i", "EXEC.ccx"}, dir, true)) {
            failed = true;
            break;
        }
        char buf[65536];
        while (p.running()) {
            while (p.read_some(buf, sizeof buf) > 0) {
            }
            kz::pf::system_clock().sleep_ms(20);
        }
        if (!p.succeeded()) {
            failed = true;
            break;
        }
        state.PauseTiming();
        KdeckModel deck;
        std::string why;
        kz::tools::CcxPlan plan;
        bool unbalanced = false;
        if (KZdeck_read_deck((m.dir + "/EXEC.INP").c_str(), &deck, &why) == 1 &&
            kz::tools::write_ccx_input(deck, dir + "/translated.inp", plan, &why) &&
            kz::tools::write_results(deck, plan, dir + "/EXEC.ccx.dat", dir + "/EXEC.Bdsp", dir + "/EXEC.Bstr", &why,
                                     &unbalanced, nullptr, kz::tools::residual_unchecked(deck, plan).empty()))
            ++right;
        state.ResumeTiming();
    }
    if (had) setenv("CCX_NPROC_EQUATION_SOLVER", before.c_str(), 1);
    else unsetenv("CCX_NPROC_EQUATION_SOLVER");
    if (omp_had) setenv("OMP_NUM_THREADS", omp_before.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
    if (failed) return state.SkipWithError("ccx failed");
    state.counters["right"] = right / static_cast<double>(state.iterations());
    state.counters["solver_threads"] = config >= 0 ? solver : 0;
    state.counters["ccx_threads"] = threads;
    state.counters["ccx_peak_MB"] = child_peak_mb();
    state.counters["ccx_cpu_s"] = (child_cpu_s() - cpu0) / static_cast<double>(state.iterations());
}

void BM_Translate(benchmark::State& state) {
    Model& m = model();
    for (auto _ : state) {
        KdeckModel deck;
        std::string why;
        kz::tools::CcxPlan plan;
        if (KZdeck_read_deck((m.dir + "/EXEC.INP").c_str(), &deck, &why) != 1 || kz::tools::check_model(deck).code != 0 ||
            !kz::tools::write_ccx_input(deck, m.alone + "/translated.inp", plan, &why))
            return state.SkipWithError(why.c_str());
    }
}

void BM_Results(benchmark::State& state) {
    Model& m = model();
    if (!fs::exists(m.alone + "/EXEC.ccx.dat")) return state.SkipWithError("ccx alone has not run");
    KdeckModel deck;
    std::string why;
    kz::tools::CcxPlan plan;
    if (KZdeck_read_deck((m.dir + "/EXEC.INP").c_str(), &deck, &why) != 1 ||
        !kz::tools::write_ccx_input(deck, m.alone + "/translated.inp", plan, &why))
        return state.SkipWithError(why.c_str());
    for (auto _ : state)
        if (!kz::tools::write_results(deck, plan, m.alone + "/EXEC.ccx.dat", m.alone + "/EXEC.Bdsp", m.alone + "/EXEC.Bstr",
                                      &why, nullptr, nullptr, kz::tools::residual_unchecked(deck, plan).empty()))
            return state.SkipWithError(why.c_str());
}

// The bar (argument 0) always; shafts of bone size only when KZ_FEA_BENCH_TETS lists their sizes (comma-separated
// counts of tetrahedra, such as 50000,200000,1000000): a shaft of 200 000 takes about half a minute a run.
int register_models() {
    std::vector<int64_t> sizes{0};
    if (const char* e = std::getenv("KZ_FEA_BENCH_TETS"))
        for (const char* p = e; *p;) {
            char* end = nullptr;
            const long long v = std::strtoll(p, &end, 10);
            if (end == p) break;
            if (v > 0) sizes.push_back(v);
            p = *end == ',' ? end + 1 : end;
        }
    // ccx alone's configurations: KZ_FEA_BENCH_CONFIGS as listed (such as 1,2,4,8,-1,-2, or 15:2,4:2 for ccx's own
    // threads beside its equation solver's), else the adapter's own
    std::vector<int64_t> configs;
    if (const char* e = std::getenv("KZ_FEA_BENCH_CONFIGS"))
        for (const char* p = e; *p;) {
            char* end = nullptr;
            long long v = std::strtoll(p, &end, 10);
            if (end == p) break;
            // "12:2": ccx's own work on 12 threads, its equation solver on 2
            if (*end == ':' && v >= 1 && v <= 1024) {
                const char* q = end + 1;
                const long long s = std::strtoll(q, &end, 10);
                if (end == q || s < 1 || s > 99) break;
                v = 100 * v + s;
            }
            if (v >= -2) configs.push_back(v);
            p = *end == ',' ? end + 1 : end;
        }
    if (configs.empty()) configs.push_back(0);
    for (int64_t n : sizes) {
        benchmark::RegisterBenchmark("BM_Adapter", BM_Adapter)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        for (int64_t c : configs)
            benchmark::RegisterBenchmark("BM_CcxAlone", BM_CcxAlone)->Args({n, c})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    return 0;
}
const int registered = register_models();
BENCHMARK(BM_Translate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Results)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
