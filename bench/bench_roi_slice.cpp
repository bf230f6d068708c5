// The slice editor's slab runs on a CT-sized volume, through the module's update so that the plane reads and
// write-backs count: hole filling, opening, closing, erosion, dilation ("areaval" 3), small-region fill and
// small-island removal ("fine_areaval" 50) over every plane along axis 2 and along axis 0; the whole-volume
// threshold copy with and without hole filling.
//
// The data: a synthetic 512 x 512 x 300 CT volume (two bone-like tubes with a marrow cavity, cortical pores and
// bright specks, Gaussian noise, fixed seed) and its ROI volume (group 1 where the CT value is at least 400).
// Both are written as raw files (CT: int16 little-endian, ROI: bytes, x fastest) into $KZ_ROI_BENCH_DIR
// (default /tmp/kz_roi_slice) so that bench/compare_roi_slice.py measures the same data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "fld.h"
#include "kit.h"
#include "manipul/roi_2d/roi_2d.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;
constexpr size_t kVoxels = static_cast<size_t>(kNx) * kNy * kNz;

struct Data {
    std::vector<int16_t> ct;
    std::vector<unsigned char> roi;
};

const Data& data() {
    static const Data d = [] {
        Data d;
        d.roi.resize(kVoxels);
        std::mt19937 rng(20261217);
        d.ct = kz_bench::tube_ct(kNx, kNy, kNz, {{170, 256, 62, 34}, {350, 250, 48, 24}}, 6.0f, rng);
        // cortical pores and bright specks of a few pixels
        std::uniform_int_distribution<int> x(0, kNx - 3), y(0, kNy - 3), z(0, kNz - 1), s(1, 3);
        for (int n = 0; n < 60000; ++n) {
            const bool pore = n % 2 == 0;
            const int i0 = x(rng), j0 = y(rng), k0 = z(rng), w = s(rng);
            for (int j = j0; j < j0 + w; ++j)
                for (int i = i0; i < i0 + w; ++i) {
                    auto& v = d.ct[static_cast<size_t>(i) + static_cast<size_t>(kNx) * (j + static_cast<size_t>(kNy) * k0)];
                    if (pore && v > 400) v = 200;
                    if (!pore && v < 400) v = 900;
                }
        }
        for (size_t p = 0; p < kVoxels; ++p) d.roi[p] = d.ct[p] >= 400 ? 1 : 0;
        const char* env = std::getenv("KZ_ROI_BENCH_DIR");
        const std::string dir = env && *env ? env : "/tmp/kz_roi_slice";
        std::filesystem::create_directories(dir);
        kz_bench::write_raw(dir + "/ct_512x512x300_s16.raw", d.ct.data(), kVoxels * sizeof(int16_t));
        kz_bench::write_raw(dir + "/roi_512x512x300_u8.raw", d.roi.data(), kVoxels);
        return d;
    }();
    return d;
}

using kz_bench::find;

void volume(const char* name, int dtype, const void* values) { kz_bench::volume(name, kNx, kNy, kNz, dtype, values); }

// The editor on the CT and ROI volumes; built once.
void network() {
    static const bool built = [] {
        kz_bench::start_program();
        const Data& d = data();
        volume("ct", DTYPE_SHORT, d.ct.data());
        volume("roi", DTYPE_BYTE, d.roi.data());
        kz::kit::load_v_text("group CtInfo { int pm = 1; int mmx_val[2] = {-1000, 3000}; }; CtInfo ctm;\n"
                             "KroiForm roiform { thres = {0, 0, 0, 0, 0, 0, 0};\n"
                             "  all_thval = {400, 32767, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; };\n"
                             "roi_2d_control ed { in_org => <-.ct; in_ctm => <-.ctm; roi_data => <-.roi; "
                             "status => <-.roiform; roigrp = 1; areaval = 3; fine_areaval = 50; };",
                             "bench");
        kz::kit::run_updates();
        return true;
    }();
    (void)built;
}

void restore_roi() {
    char* p = nullptr;
    int type = DTYPE_BYTE;
    xp_long n = 0;
    FLDget_node_data_n(find("roi"), 0, &type, &p, &n, OM_GET_ARRAY_WR);
    std::memcpy(p, data().roi.data(), kVoxels);
    ARRfree(p);
}

void set_int(const char* path, int v) { OMset_int_val(find(path), v); }

// One slab run of clean-up step `step` over every plane along `axis`.
void BM_SlabStep(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0)), axis = static_cast<int>(state.range(1));
    network();
    set_int("ed.axis", axis);
    set_int("ed.data", 2);
    set_int("ed.thick1", 0);
    set_int("ed.thick2", 100000);
    kz::kit::run_updates();
    const std::string trigger = "ed.proc" + std::to_string(step);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore_roi();
        set_int(trigger.c_str(), 0);
        kz::kit::run_updates();
        state.ResumeTiming();
        set_int(trigger.c_str(), ++n);
        kz::kit::run_updates();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVoxels));
    state.SetLabel("proc" + std::to_string(step) + " axis " + std::to_string(axis));
}

// The whole-volume threshold copy (group 1 from CT 400 upward, confirmation answered yes) over the 300 planes
// along axis 2, without (apaint 0) and with hole filling of every plane (apaint 1).
void BM_WholeCopy(benchmark::State& state) {
    const int apaint = static_cast<int>(state.range(0));
    network();
    kz::kit::set_yesno_handler([](const char*, const char*) { return 1; });
    int lo[7] = {400, 0, 0, 0, 0, 0, 0}, hi[7] = {32767, 0, 0, 0, 0, 0, 0};
    OMset_array(find("ed.thres_min"), OM_TYPE_INT, lo, 7, OM_SET_ARRAY_COPY);
    OMset_array(find("ed.thres_max"), OM_TYPE_INT, hi, 7, OM_SET_ARRAY_COPY);
    set_int("ed.axis", 2);
    set_int("ed.data", 0);
    set_int("ed.apaint", apaint);
    kz::kit::run_updates();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        set_int("ed.reset_all", 0);
        kz::kit::run_updates();
        state.ResumeTiming();
        set_int("ed.reset_all", ++n);
        kz::kit::run_updates();
    }
    kz::kit::set_yesno_handler(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVoxels));
    state.SetLabel(apaint ? "copy with hole filling" : "copy");
}

}  // namespace

BENCHMARK(BM_WholeCopy)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("apaint")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_SlabStep)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7}, {2, 0}})
    ->ArgNames({"step", "axis"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
