// The 3D ROI editor on a CT-sized volume, each case through the module's update: the pick preview of one body,
// the box preview through a rotated view, extract and move of a preview, undo, the outline drawing at factor 0
// and 1, and the separation of the two bodies at their bridge (the number of search passes is printed).
//
// The data: a synthetic 512 x 512 x 300 CT volume with two bone-like tubes (CT 1300) joined by a thin bridge of
// CT 300 along x, noise of 40 (fixed seed), and its ROI volume: group 1 on the tubes' cortex and the bridge,
// group 2 on a block elsewhere. When $KZ_ROI3D_BENCH_DIR names a folder, both are written there as raw files (CT:
// int16 little-endian, ROI: bytes, x fastest) so that bench/compare_roi_3d.py measures the same data.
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
#include "manipul/roi_3d/roi_3d.h"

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
        d.ct = kz_bench::tube_ct(kNx, kNy, kNz, {{170, 256, 62, 34}, {350, 256, 48, 24}}, 0.0f, rng,
                                 [&](size_t o, int i, int j, float& v, bool cortex) {
                                     unsigned char g = cortex ? 1 : 0;
                                     const bool bridge = i > 200 && i < 320 && j >= 254 && j <= 257;
                                     if (!cortex && bridge) v = 300.0f, g = 1;
                                     if (i >= 400 && i < 480 && j >= 30 && j < 90) g = 2;  // another group
                                     d.roi[o] = g;
                                 });
        const char* dir = std::getenv("KZ_ROI3D_BENCH_DIR");
        if (dir && *dir) {
            std::filesystem::create_directories(dir);
            const std::string f = dir;
            kz_bench::write_raw(f + "/ct_512x512x300_s16.raw", d.ct.data(), kVoxels * sizeof(int16_t));
            kz_bench::write_raw(f + "/roi_512x512x300_u8.raw", d.roi.data(), kVoxels);
        }
        return d;
    }();
    return d;
}

using kz_bench::find;

void network() {
    static const bool built = [] {
        kz_bench::start_program();
        const Data& d = data();
        kz_bench::volume("ct", kNx, kNy, kNz, DTYPE_SHORT, d.ct.data());
        kz_bench::volume("roi", kNx, kNy, kNz, DTYPE_BYTE, d.roi.data());
        kz::kit::load_v_text("group View { float mat[16] = {0.866, 0.5, 0, 0, -0.5, 0.866, 0, 0, 0, 0, 1, 0, 0, 0, 0, "
                             "1}; float xlate[3] = {0, 0, 0}; float center[3] = {256, 256, 150};\n"
                             "  float dcenter[3] = {0, 0, 0}; }; View view;\n"
                             "roi_3d_control ed { in => <-.ct; roi_data => <-.roi; roi_xform => <-.view; "
                             "roigrp = 1; des_roigrp = 3; };",
                             "bench");
        kz::kit::run_updates();
        kz::kit::set_yesno_handler([](const char*, const char*) { return 1; });
        return true;
    }();
    (void)built;
}

void set_int(const char* path, int v) { OMset_int_val(find(path), v); }
void set_floats(const char* path, std::vector<float> v) {
    OMset_array(find(path), OM_TYPE_FLOAT, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

// The ROI volume as written, with the preview bit on group 1 voxels (all of them, or only body A) when asked.
void restore_roi(int preview) {
    char* p = nullptr;
    int type = DTYPE_BYTE;
    xp_long n = 0;
    FLDget_node_data_n(find("roi"), 0, &type, &p, &n, OM_GET_ARRAY_WR);
    const auto& r = data().roi;
    for (size_t o = 0; o < kVoxels; ++o) {
        const size_t i = o % kNx;
        const bool mark = (r[o] & 1) && (preview == 2 || (preview == 1 && i < 240));
        p[o] = static_cast<char>(mark ? r[o] | 128 : r[o]);
    }
    ARRfree(p);
}

// Fires a trigger of the editor (timed), after resetting it and restoring the volume (not timed).
template <class Setup>
void fire(benchmark::State& state, const char* trigger, Setup setup) {
    network();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        set_int(trigger, 0);
        setup();
        kz::kit::run_updates();
        state.ResumeTiming();
        set_int(trigger, ++n);
        kz::kit::run_updates();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVoxels));
}

void BM_Pick(benchmark::State& state) {
    fire(state, "ed.preview", [] {
        restore_roi(0);
        set_int("ed.mode", 0);
        set_floats("ed.stock.pick_val", {170 + 48, 256, 150, 0, 0, 0});
        set_int("ed.stock.pick_set", 1);
    });
}

void BM_Box(benchmark::State& state) {
    fire(state, "ed.preview", [] {
        restore_roi(0);
        set_int("ed.mode", 1);
        set_floats("ed.stock.box_val", {-120, -80, 60, 90});
        set_int("ed.stock.box_set", 1);
        set_int("ed.stock.pick_set", 0);
    });
}

void BM_Operation(benchmark::State& state) {
    const char* trigger = state.range(0) == 0 ? "ed.extract" : "ed.trans";
    fire(state, trigger, [] {
        set_int("ed.mode", 0);
        restore_roi(1);
    });
    state.SetLabel(state.range(0) == 0 ? "extract" : "move");
}

void BM_Undo(benchmark::State& state) {
    fire(state, "ed.undo", [] { restore_roi(1); });
}

void BM_Draw(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(0));
    fire(state, "ed.refresh", [factor] {
        restore_roi(1);
        set_int("ed.factor", factor);
    });
    state.SetLabel("factor " + std::to_string(factor));
}

void BM_Separation(benchmark::State& state) {
    fire(state, "ed.preview", [] {
        restore_roi(2);
        set_int("ed.mode", 2);
        set_int("ed.stock.exec_flag", 1);
        set_floats("ed.stock.pick_val", {170 + 48, 256, 150, 350 - 40, 256, 150});
        set_int("ed.stock.pick_set", 2);
    });
    state.counters["passes"] = kz::roi3d::last_search_passes();
    std::fprintf(stderr, "separation: %d search passes\n", kz::roi3d::last_search_passes());
}

}  // namespace

#define KZ_ROI3D_BENCH(b) b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
KZ_ROI3D_BENCH(BENCHMARK(BM_Pick));
KZ_ROI3D_BENCH(BENCHMARK(BM_Box));
KZ_ROI3D_BENCH(BENCHMARK(BM_Operation)->Arg(0)->Arg(1)->ArgName("op"));
KZ_ROI3D_BENCH(BENCHMARK(BM_Undo));
KZ_ROI3D_BENCH(BENCHMARK(BM_Draw)->Arg(0)->Arg(1)->ArgName("factor"));
KZ_ROI3D_BENCH(BENCHMARK(BM_Separation));
