// The iso-surfaces of ROI groups and of the CT volume: isoroi on group 1 of a 512 x 512 x 300 ROI file (a bone-like
// tube; smooth 1, level 0.5, no reduction, no margin) as one update (BM_IsoRoi), isoctm on a 256^3 CT volume at a
// bone level (BM_IsoCtm), and the tetrahedral pass alone on that CT volume as floats (BM_Pass).
//
// BM_IsoRoiPeak measures memory: the same isoroi update in a fresh process of this program (started for the one
// case, so that its figure is that case's alone), which reports its maximum resident set over its whole run
// (VmHWM of /proc/self/status, from the process's start) beside the ROI's bytes (one per voxel) and the output's
// (points and triangles as the field keeps them: three floats, three longs); the target is a peak of at most 3
// times the ROI's bytes plus the output's.
//
// When $KZ_ISO_BENCH_DIR names a folder, the ROI labels (uint8, x fastest) and the CT volume as floats are written
// there (labels_512x512x300_u8.raw, ct_256x256x256_f32.raw) so that bench/compare_iso_vtk.py runs VTK's
// vtkDiscreteMarchingCubes, vtkMarchingCubes and vtkFlyingEdges3D on the same data.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "err.h"
#include "ev.h"
#include "forms/KZforms_roi.h"
#include "mapper/common/tetra_iso.h"

namespace {

constexpr int kRx = 512, kRy = 512, kRz = 300, kC = 256;
constexpr float kBone = 700.0f;

std::string folder() {
    const char* env = std::getenv("KZ_ISO_BENCH_DIR");
    return env ? env : "";
}

std::vector<float> g_ct;  // the CT volume as floats

std::string roi_base() {
    const std::string dir = folder().empty() ? std::filesystem::temp_directory_path().string() : folder();
    return dir + "/kz_bench_iso";
}

// The isoroi update of the ROI file at base, as one V network.
std::string isoroi_text(const std::string& base) {
    return "isoroi r { iout => <-.mb; filename = \"" + base + "\"; grpno = 1; mode = 0; oversize = 0; downsize = 0; "
           "smooth = 1; level = 0.5; };\n";
}

void network() {
    static const bool built = [] {
        kz_bench::start_program();
        kz::kit::set_yesno_handler([](const char*, const char*) { return 1; });
        const std::string dir = folder().empty() ? std::filesystem::temp_directory_path().string() : folder();
        std::filesystem::create_directories(dir);
        // the ROI file: group 1 a swaying tube
        std::vector<unsigned char> roi(static_cast<size_t>(kRx) * kRy * kRz, 0);
        for (int k = 0; k < kRz; ++k)
            for (int j = 0; j < kRy; ++j)
                for (int i = 0; i < kRx; ++i) {
                    const double r = std::hypot(i - 256.0 - 20 * std::sin(k * 0.02), j - 250.0);
                    if (r < 120 && r > 60 - 10 * std::cos(k * 0.05)) roi[i + size_t(kRx) * (j + size_t(kRy) * k)] = 1;
                }
        PRJform_roi r{};
        std::memcpy(r.magic, "ROI120", 6);
        r.dims[0] = kRx, r.dims[1] = kRy, r.dims[2] = kRz;
        r.dij[0] = r.dij[1] = 0.5;
        std::vector<double> dk(kRz);
        for (int k = 0; k < kRz; ++k) dk[size_t(k)] = k;
        r.dk = dk.data();
        r.ctm_i[1] = kRx - 1, r.ctm_j[1] = kRy - 1, r.ctm_k[1] = kRz - 1;
        r.grpflag[0] = 1;
        r.volume = roi.data();
        const std::string base = roi_base();
        if (KZforms_write_roi((base + ".roi").c_str(), &r) != 1) std::abort();
        if (!folder().empty()) kz_bench::write_raw(folder() + "/labels_512x512x300_u8.raw", roi.data(), roi.size());
        // the CT volume: two tubes of cortex in soft tissue, with noise
        std::mt19937 rng(11);
        const std::vector<int16_t> ct = kz_bench::tube_ct(kC, kC, kC, {{96, 128, 50, 30}, {170, 120, 35, 18}}, 10.0f, rng);
        kz_bench::rect_volume("ct", kC, kC, kC, 0.5f, 0.5f, DTYPE_SHORT, ct.data());
        FLDset_node_data_comp(kz_bench::find("ct"), 0, 1, "", "signed");
        g_ct.assign(ct.begin(), ct.end());
        if (!folder().empty())
            kz_bench::write_raw(folder() + "/ct_256x256x256_f32.raw", g_ct.data(), g_ct.size() * sizeof(float));
        const std::string v = "KmultiBase mb; KctmForm ctm { pm = 1; mmx_val = {-300, 1800}; };\n"
                              + isoroi_text(base) +
                              "isoctm c { ctm_in => <-.ct; ctmform_in => <-.ctm; level = 700; };\n"
                              "Field surf;";
        if (kz::kit::load_v_text(v, "bench") != 1) std::abort();
        kz::kit::run_until_idle();  // the modules' first updates (a new volume clears) before any timing
        return true;
    }();
    (void)built;
}

// Runs a module's calculation: its trigger counted up and the kit run until idle. 1, or 0 when the module
// reported a failure.
int calc(const char* module) {
    const OMobj_id m = kz_bench::find(module);
    int go = 0;
    OMget_name_int_val(m, OMstr_to_name("go_calc"), &go);
    OMset_name_int_val(m, OMstr_to_name("go_calc"), go + 1);
    int failed = 0;
    kz::kit::set_error_sink([&failed](const kz::kit::ErrorRecord&) { failed = 1; });
    kz::kit::run_until_idle();
    kz::kit::set_error_sink(nullptr);
    return failed ? 0 : 1;
}

void BM_IsoRoi(benchmark::State& state) {
    network();
    for (auto _ : state)
        if (calc("r") != 1) state.SkipWithError("isoroi failed");
    xp_long n = 0;
    OMobj_id f = OMfind_str_subobj(OMroot_obj(), "mb.fields[0]", OM_OBJ_RD);
    FLDget_nnodes_n(f, &n);
    state.counters["points"] = static_cast<double>(n);
}

void BM_IsoCtm(benchmark::State& state) {
    network();
    for (auto _ : state)
        if (calc("c") != 1) state.SkipWithError("isoctm failed");
    int ntri = 0;
    OMget_name_int_val(kz_bench::find("c.info"), OMstr_to_name("ntri"), &ntri);
    state.counters["triangles"] = ntri;
}

void BM_Pass(benchmark::State& state) {
    network();
    std::vector<float> axis(kC);
    for (int i = 0; i < kC; ++i) axis[size_t(i)] = 0.5f * i;
    int npoints = 0, ntris = 0;
    // processor time of every thread of the process, beside the wall time: what the threads cost in all
    auto process_ms = [] {
        timespec ts;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    const double cpu0 = process_ms();
    for (auto _ : state)
        if (KZtetra_isosurface(kC, kC, kC, axis.data(), axis.data(), axis.data(), g_ct.data(), kBone,
                               kz_bench::find("surf"), &npoints, &ntris) != 1)
            state.SkipWithError("pass failed");
    state.counters["process_cpu_ms"] = (process_ms() - cpu0) / static_cast<double>(state.iterations());
    state.counters["triangles"] = ntris;
    state.counters["points"] = npoints;
}

// A number (kB) of /proc/self/status.
double status_kb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key));
    return 0;
}

// In the process started for the measurement ($KZ_ISO_PEAK_OUT set): the isoroi update alone, then its peak, the
// ROI's bytes and the output's bytes written into that file. In the program run as usual: starts that process,
// reads its figures and reports them in MB.
void BM_IsoRoiPeak(benchmark::State& state) {
    if (const char* out = std::getenv("KZ_ISO_PEAK_OUT")) {
        for (auto _ : state) {
            kz_bench::start_program();
            if (kz::kit::load_v_text("KmultiBase mb;\n" + isoroi_text(roi_base()), "bench") != 1) std::abort();
            kz::kit::run_until_idle();
            if (calc("r") != 1) std::abort();
            xp_long n = 0;
            int ntri = 0, ns = 0;
            OMobj_id f = OMfind_str_subobj(OMroot_obj(), "mb.fields[0]", OM_OBJ_RD), cs;
            FLDget_nnodes_n(f, &n);
            if (FLDget_ncell_sets(f, &ns) == 1 && ns > 0 && FLDget_cell_set(f, 0, &cs) == 1) FLDget_ncells(cs, &ntri);
            std::ofstream(out) << status_kb("VmHWM:") << " " << double(kRx) * kRy * kRz << " "
                               << 12.0 * double(n) + 3.0 * sizeof(xp_long) * ntri << "\n";
        }
        return;
    }
    network();  // the ROI file
    const std::string file = std::filesystem::temp_directory_path().string() + "/kz_bench_iso_peak." +
                             std::to_string(getpid());
    double peak_kb = 0, roi = 0, output = 0;
    for (auto _ : state) {
        std::remove(file.c_str());
        setenv("KZ_ISO_PEAK_OUT", file.c_str(), 1);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--benchmark_filter=^BM_IsoRoiPeak/";
        char* argv[] = {self.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        unsetenv("KZ_ISO_PEAK_OUT");
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("the measuring process failed");
        std::ifstream figures(file);
        if (!(figures >> peak_kb >> roi >> output)) return state.SkipWithError("the measuring process wrote nothing");
        std::remove(file.c_str());
    }
    state.counters["peak_MB"] = peak_kb / 1024.0;
    state.counters["roi_MB"] = roi / 1048576.0;
    state.counters["output_MB"] = output / 1048576.0;
    state.counters["peak_per_budget"] = peak_kb * 1024.0 / (3.0 * (roi + output));
}

}  // namespace

BENCHMARK(BM_IsoRoi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_IsoCtm)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Pass)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_IsoRoiPeak)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
