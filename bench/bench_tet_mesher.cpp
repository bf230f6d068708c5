// The tetrahedral mesher job's adapter (tools/: FloatTetwild_bin.exe over TetGen) on the sample ROI's surface,
// the tube of bone that the main job's surf_mesh meshes at 0.5 mm (mesh_work/vx_tmp00.stl of the sample; the
// benchmark makes the sample with sample_project of this build when it is not there), at the sample's size (an
// edge of 0.05 of the surface's bounding-box diagonal, argument 50 in thousandths) and at 0.02 (20: about 16 times
// as many tetrahedra): TetGen called in-process by the adapter (both passes in their child processes), the adapter
// as a program (reading the part list and surface, writing the MEDIT mesh and the tracked surface), and Debian's
// `tetgen` program on the same surface with the same switches and size bound (its .node, .ele and .face files
// written). Each reports tetrahedra per second; the program rows are the ones to compare, and they report the
// programs' processor time per run too (cpu_ms, child processes included).
//
// The whole job on a femur-like tube (outer radius 15 mm, inner 8 mm, 400 mm long, a surface of 48 sides in rings
// 4 mm apart: 19,392 triangles) at edges of 2.8, 1.55, 1.0, 0.9 and 0.87 mm (the argument in micrometres: 0.24M,
// 0.9M, 3.4M, 4.6M and about 5M tetrahedra): FloatTetwild_bin.exe and then zonecarve.exe as the job's batch file runs them
// (BM_TubeJob, zonecarve's own share in zonecarve_ms), beside Debian's `tetgen` program on the same surface, switches
// and size bound (BM_TubeTetgen). One run each: the largest take a minute and some GB.
//
//     build/release/bench/bench_tet_mesher [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "filter/KZfilter_ixforms.h"
#include "tet_io.h"
#include "tet_mesher.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program with its output dropped; its exit code, or -1.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sample's ROI surface at a relative edge length, a copy of it beside its part list, and the same surface for
// `tetgen` (its .poly).
struct Sample {
    std::string dir, error;
    kz::tools::MeshPart part;
    double maxvol = 0;
    explicit Sample(double edge_length) {
        dir = (fs::temp_directory_path() /
               ("bench_tet_mesher." + std::to_string(getpid()) + "." + std::to_string(std::lround(edge_length * 1000))))
                  .string();
        std::string stl = std::string(KZ_BINARY_DIR) + "/sample/mesh_work/vx_tmp00.stl";
        if (!fs::exists(stl)) {
            if (run({std::string(KZ_BINARY_DIR) + "/sample_project", dir + "/sample"}) != 0) {
                error = "sample_project failed";
                return;
            }
            stl = dir + "/sample/mesh_work/vx_tmp00.stl";
        }
        fs::create_directories(dir);
        fs::copy_file(stl, dir + "/vx_tmp00.stl", fs::copy_options::overwrite_existing);
        if (!kz::tools::read_closed_surface(dir + "/vx_tmp00.stl", part.surface, error)) return;
        part.target_edge_length = edge_length;
        part.name = "vx_tmp00.stl";
        const double edge = kz::tools::part_edge_length(part);
        maxvol = edge * edge * edge / (6 * std::sqrt(2.0));
        std::ofstream(dir + "/inputs.json") << "{ \"files\": [ { \"name\": \"vx_tmp00.stl\", \"target_edge_length\": "
                                            << edge_length << " } ] }";
        // the same surface for tetgen: a piecewise linear complex whose one region (a point inside the wall, the
        // centroid of a tetrahedron of a coarse mesh of the adapter) carries the part's size bound, as the adapter
        // gives it
        kz::tools::MeshPart coarse = part;
        coarse.target_edge_length = 0.2;
        kz::tools::TetMesh mesh;
        if (!kz::tools::mesh_parts({coarse}, kz::tools::MeshOptions(), mesh, error)) return;
        double c[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k)
            for (int d = 0; d < 3; ++d) c[d] += mesh.xyz[3 * mesh.tet[k] + d] / 4;
        std::ofstream poly(dir + "/roi.poly");
        poly.precision(17);
        poly << part.surface.npoints() << " 3 0 0\n";
        for (int i = 0; i < part.surface.npoints(); ++i)
            poly << i << " " << part.surface.xyz[3 * i] << " " << part.surface.xyz[3 * i + 1] << " "
                 << part.surface.xyz[3 * i + 2] << "\n";
        poly << part.surface.ntri() << " 0\n";
        for (int t = 0; t < part.surface.ntri(); ++t)
            poly << "1\n3 " << part.surface.tri[3 * t] << " " << part.surface.tri[3 * t + 1] << " "
                 << part.surface.tri[3 * t + 2] << "\n";
        poly << "0\n1\n1 " << c[0] << " " << c[1] << " " << c[2] << " 1 " << maxvol << "\n";
    }
    ~Sample() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The sample at the benchmark's argument, the edge length in thousandths of the diagonal.
const Sample& sample(const benchmark::State& state) {
    static std::map<long long, std::unique_ptr<Sample>> made;
    auto& s = made[state.range(0)];
    if (!s) s = std::make_unique<Sample>(static_cast<double>(state.range(0)) / 1000);
    return *s;
}

// The processor time (user and system) of the waited-for child processes and theirs so far, in seconds: the
// programs' own time, which a busy machine does not stretch as it stretches the wall clock.
double children_cpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void rate(benchmark::State& state, long long tets) {
    state.counters["tets"] = static_cast<double>(tets);
    state.counters["tets/s"] = benchmark::Counter(static_cast<double>(tets) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_AdapterInProcess(benchmark::State& state) {
    const Sample& s = sample(state);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    kz::tools::TetMesh mesh;
    std::string err;
    for (auto _ : state)
        if (!kz::tools::mesh_parts({s.part}, kz::tools::MeshOptions(), mesh, err)) return state.SkipWithError(err.c_str());
    rate(state, mesh.ntet());
}
BENCHMARK(BM_AdapterInProcess)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AdapterProgram(benchmark::State& state) {
    const Sample& s = sample(state);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    const double cpu0 = children_cpu();
    for (auto _ : state)
        if (run({std::string(KZ_TOOLS_DIR) + "/FloatTetwild_bin.exe", "--inputs", s.dir + "/inputs.json", "-o",
                 s.dir + "/ftet.mesh"}) != 0)
            return state.SkipWithError("FloatTetwild_bin.exe failed");
    state.counters["cpu_ms"] = (children_cpu() - cpu0) * 1000 / static_cast<double>(state.iterations());
    kz::tools::TetMesh mesh;
    std::string err;
    if (!kz::tools::read_medit(s.dir + "/ftet.mesh", mesh, err)) return state.SkipWithError(err.c_str());
    rate(state, mesh.ntet());
}
BENCHMARK(BM_AdapterProgram)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The femur-like tube at an edge length (mm) in a folder of its own: its surface (binary STL), the part list and
// the same complex for `tetgen`, its one region (a point inside the wall) sized as the adapter sizes it.
struct Tube {
    std::string dir, error;
    double maxvol = 0;
    explicit Tube(double edge_mm) {
        dir = (fs::temp_directory_path() /
               ("bench_tet_tube." + std::to_string(getpid()) + "." + std::to_string(std::lround(edge_mm * 1000))))
                  .string();
        fs::create_directories(dir);
        const int sides = 48, rings = 100;
        const double ro = 15, ri = 8, length = 400;
        std::vector<float> xyz;
        std::vector<int> tri;
        auto point = [&](double r, int k, int j) {
            const double a = 2 * M_PI * k / sides;
            xyz.insert(xyz.end(), {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
                                   static_cast<float>(length * j / rings)});
            return static_cast<int>(xyz.size() / 3 - 1);
        };
        std::vector<int> outer, inner;  // ring j, side k at j * sides + k
        for (int j = 0; j <= rings; ++j)
            for (int k = 0; k < sides; ++k) outer.push_back(point(ro, k, j)), inner.push_back(point(ri, k, j));
        auto o = [&](int k, int j) { return outer[j * sides + k % sides]; };
        auto i = [&](int k, int j) { return inner[j * sides + k % sides]; };
        for (int j = 0; j < rings; ++j)
            for (int k = 0; k < sides; ++k) {
                tri.insert(tri.end(), {o(k, j), o(k + 1, j), o(k + 1, j + 1), o(k, j), o(k + 1, j + 1), o(k, j + 1)});
                tri.insert(tri.end(), {i(k, j), i(k + 1, j + 1), i(k + 1, j), i(k, j), i(k, j + 1), i(k + 1, j + 1)});
            }
        for (int k = 0; k < sides; ++k) {
            tri.insert(tri.end(), {o(k, rings), o(k + 1, rings), i(k + 1, rings), o(k, rings), i(k + 1, rings), i(k, rings)});
            tri.insert(tri.end(), {o(k, 0), i(k + 1, 0), o(k + 1, 0), o(k, 0), i(k, 0), i(k + 1, 0)});
        }
        const std::string stl = dir + "/vx_tmp00.stl";
        if (KZixforms_write_stl_binary(stl.c_str(), static_cast<int>(tri.size() / 3), xyz.data(), tri.data()) != 1) {
            error = "cannot write the tube's surface";
            return;
        }
        kz::tools::MeshPart part;
        if (!kz::tools::read_closed_surface(stl, part.surface, error)) return;
        part.target_edge_length = 1;
        const double relative = edge_mm / kz::tools::part_edge_length(part);
        maxvol = edge_mm * edge_mm * edge_mm / (6 * std::sqrt(2.0));
        std::ofstream list(dir + "/inputs.json");
        list.precision(17);
        list << "{ \"files\": [ { \"name\": \"vx_tmp00.stl\", \"target_edge_length\": " << relative << " } ] }";
        list.close();
        std::ofstream poly(dir + "/tube.poly");
        poly.precision(17);
        poly << part.surface.npoints() << " 3 0 0\n";
        for (int p = 0; p < part.surface.npoints(); ++p)
            poly << p << " " << part.surface.xyz[3 * p] << " " << part.surface.xyz[3 * p + 1] << " "
                 << part.surface.xyz[3 * p + 2] << "\n";
        poly << part.surface.ntri() << " 0\n";
        for (int t = 0; t < part.surface.ntri(); ++t)
            poly << "1\n3 " << part.surface.tri[3 * t] << " " << part.surface.tri[3 * t + 1] << " "
                 << part.surface.tri[3 * t + 2] << "\n";
        poly << "0\n1\n1 " << (ro + ri) / 2 << " 0 " << length / 2 << " 1 " << maxvol << "\n";
    }
    ~Tube() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Tube& tube(const benchmark::State& state) {
    static std::map<long long, std::unique_ptr<Tube>> made;
    auto& t = made[state.range(0)];
    if (!t) t = std::make_unique<Tube>(static_cast<double>(state.range(0)) / 1000);
    return *t;
}

double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The job as its batch file runs it: the mesher, then the zone splitter on its mesh and tracked surface.
void BM_TubeJob(benchmark::State& state) {
    const Tube& t = tube(state);
    if (!t.error.empty()) return state.SkipWithError(t.error.c_str());
    const double cpu0 = children_cpu();
    double zonecarve_s = 0;
    for (auto _ : state) {
        if (run({std::string(KZ_TOOLS_DIR) + "/FloatTetwild_bin.exe", "--inputs", t.dir + "/inputs.json", "-o",
                 t.dir + "/ftet.mesh"}) != 0)
            return state.SkipWithError("FloatTetwild_bin.exe failed");
        const double z0 = now_s();
        if (run({std::string(KZ_TOOLS_DIR) + "/zonecarve.exe", t.dir + "/ftet.mesh",
                 t.dir + "/ftet.mesh__tracked_surface.stl", t.dir + "/vx_tmp.FDNEUT", "1e-5"}) != 0)
            return state.SkipWithError("zonecarve.exe failed");
        zonecarve_s += now_s() - z0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = (children_cpu() - cpu0) * 1000 / n;
    state.counters["zonecarve_ms"] = zonecarve_s * 1000 / n;
    long long nodes = 0, tets = 0;
    std::ifstream in(t.dir + "/vx_tmp.FDNEUT");
    std::string line;
    for (int k = 0; k < 6 && std::getline(in, line); ++k) {
    }
    std::istringstream(line) >> nodes >> tets;
    rate(state, tets);
}
BENCHMARK(BM_TubeJob)->Arg(2800)->Arg(1550)->Arg(1000)->Arg(900)->Arg(870)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TubeTetgen(benchmark::State& state) {
    const Tube& t = tube(state);
    if (!t.error.empty()) return state.SkipWithError(t.error.c_str());
    char sw[64];
    std::snprintf(sw, sizeof sw, "-pq%.3fAaQ", kz::tools::MeshOptions().radius_edge);
    const double cpu0 = children_cpu();
    for (auto _ : state)
        if (run({"tetgen", sw, t.dir + "/tube.poly"}) != 0) return state.SkipWithError("tetgen failed (is it installed?)");
    state.counters["cpu_ms"] = (children_cpu() - cpu0) * 1000 / static_cast<double>(state.iterations());
    long long tets = 0;
    std::ifstream(t.dir + "/tube.1.ele") >> tets;
    rate(state, tets);
}
BENCHMARK(BM_TubeTetgen)->Arg(2800)->Arg(1550)->Arg(1000)->Arg(900)->Arg(870)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Debian's program with the adapter's switches on the same complex: the quality bound, the region's size bound.
void BM_TetgenProgram(benchmark::State& state) {
    const Sample& s = sample(state);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    char sw[64];
    std::snprintf(sw, sizeof sw, "-pq%.3fAaQ", kz::tools::MeshOptions().radius_edge);
    const double cpu0 = children_cpu();
    for (auto _ : state)
        if (run({"tetgen", sw, s.dir + "/roi.poly"}) != 0) return state.SkipWithError("tetgen failed (is it installed?)");
    state.counters["cpu_ms"] = (children_cpu() - cpu0) * 1000 / static_cast<double>(state.iterations());
    long long tets = 0;
    std::ifstream(s.dir + "/roi.1.ele") >> tets;
    rate(state, tets);
}
BENCHMARK(BM_TetgenProgram)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
