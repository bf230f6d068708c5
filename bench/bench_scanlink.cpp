// The DICOM interface (tools/scanlink.h) on a CT-like series of 512 x 512 x 300 native slices, written once by this
// program and listed shuffled: the whole conversion into the CT volume file, patient and system files, in this
// process (BM_ScanlinkNative); and the maximum resident set of scanlink.exe itself converting the same list, as
// the kernel counts it for the child (BM_ScanlinkPeak; counters peak_MB, volume_MB, ratio peak / volume).
//
// KZ_SCANLINK_BENCH_DIR names a folder that keeps the series (for bench/compare_scanlink.py); without it the
// series is written to a temporary folder and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "bench_ct_series.h"
#include "bench_scratch.h"
#include "modules/dicom_writer.h"
#include "scanlink.h"

namespace {

constexpr int kSize = 512;
constexpr int kSlices = 300;

struct Series {
    std::string root, list, work;

    Series() {
        const char* keep = std::getenv("KZ_SCANLINK_BENCH_DIR");
        root = keep && *keep ? std::string(keep) : kz_bench::scratch_dir("kzscanlink_bench");
        std::filesystem::create_directories(root + "/native");
        work = root + "/work";
        std::filesystem::create_directories(work);
        std::mt19937 rng(11);
        std::vector<std::string> paths;
        for (int k = 0; k < kSlices; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "CT%04d.dcm", k);
            paths.push_back(root + "/native/" + name);
            if (!std::filesystem::exists(paths.back())) dcmtest::write_bytes(paths.back(), dcmtest::make_file(slice(k, rng)));
        }
        std::shuffle(paths.begin(), paths.end(), rng);
        list = root + "/scanlink.lst";
        std::ofstream f(list, std::ios::trunc);
        f << "# VXdicom-list_V60\nFILE-NUM " << paths.size() << "\n";
        for (const std::string& p : paths) f << p << "\n";
    }

    static dcmtest::Image slice(int k, std::mt19937& rng) {
        dcmtest::Image im = bench_ct::slice(k, kSize, "1.2.826.0.1.3680043.9999.2", rng);
        im.before_pixels = [](dcmtest::DataSet& d) { d.text(0x0028, 0x0030, "DS", "0.6\\0.6"); };
        return im;
    }
};

Series& series() {
    static Series s;
    return s;
}

std::vector<std::string> command_line(const char* program) {
    const Series& s = series();
    return {program, s.list, s.work + "/vx_tmp", s.work + "/info", "F256", s.list};
}

void BM_ScanlinkNative(benchmark::State& state) {
    const Series& s = series();
    const std::vector<std::string> args = command_line("scanlink.exe");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(s.work);  // the work folder, as external_if starts it
    for (auto _ : state) {
        std::ostringstream out;
        if (kz::scanlink::run(static_cast<int>(argv.size()), argv.data(), out) != 0) state.SkipWithError("refused");
    }
    std::filesystem::current_path(here);
    state.SetItemsProcessed(state.iterations() * kSlices * kSize * kSize);
}

void BM_ScanlinkPeak(benchmark::State& state) {
    const Series& s = series();
    const std::vector<std::string> args = command_line(KZ_TOOLS_DIR "/scanlink.exe");
    double peak_mb = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (chdir(s.work.c_str()) != 0) _exit(126);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage ru{};
        if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("scanlink.exe failed");
        peak_mb = std::max(peak_mb, ru.ru_maxrss / 1024.0);  // kB
    }
    const double volume_mb = 2.0 * kSize * kSize * kSlices / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak_mb;
    state.counters["volume_MB"] = volume_mb;
    state.counters["ratio"] = peak_mb / volume_mb;
}

BENCHMARK(BM_ScanlinkNative)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanlinkPeak)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
