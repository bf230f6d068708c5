// The slice views of ROI editing on a 512 x 512 x 300 CT volume (two bone-like tubes with noise) and its ROI of
// seven groups: the CT view with the ROI outlines across each axis at the middle plane (BM_CtView/axis) and the
// full-depth slab view across z (BM_Slab), each one update of slicer_roiedit; the volume slicer across each axis
// (BM_VolumeSlice/axis, slice_volume) and the reduced bricks of the whole volume at factor 0 (BM_Bricks,
// down_brick: 1,138,688 nodes). The views report the outline segments they drew ("segments").
//
// When $KZ_SLICER_BENCH_DIR names a folder, the CT and ROI volumes are written there (x fastest) as
// ct_512x512x300_i16.raw and roi_512x512x300_u8.raw so that bench/compare_slicers.py does the same slices, windows,
// slab maxima and outline segments with numpy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arr.h"
#include "bench_kit.h"
#include "om.h"

int KZslicer_roiedit_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZslicer_volume_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZdown_brick_update(OMobj_id obj, unsigned event_mask, int seq_num);

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;

OMobj_id network() {
    static const OMobj_id module = [] {
        kz_bench::start_program();
        std::mt19937 rng(7);
        std::vector<unsigned char> roi(static_cast<size_t>(kNx) * kNy * kNz, 0);
        const std::vector<int16_t> ct =
            kz_bench::tube_ct(kNx, kNy, kNz, {{180, 256, 90, 55}, {360, 240, 60, 30}}, 20.0f, rng,
                              [&](size_t o, int i, int j, float& v, bool cortex) {
                                  // seven groups: the cortex (1), the marrow (2) and five boxes of their own
                                  unsigned char b = cortex ? 1 : (v > 100.0f ? 2 : 0);
                                  for (int g = 0; g < 5; ++g)
                                      if (i >= 40 + 90 * g && i < 100 + 90 * g && j >= 400 && j < 470) b |= 4u << g;
                                  roi[o] = b;
                              });
        kz_bench::rect_volume("ct", kNx, kNy, kNz, 0.5f, 1.0f, DTYPE_SHORT, ct.data());
        kz_bench::rect_volume("roi", kNx, kNy, kNz, 0.5f, 1.0f, DTYPE_BYTE, roi.data());
        // the CT's value range recorded on the field, as its reader knows it (else the kit scans the whole volume
        // for it at every copy of the range)
        {
            const OMobj_id f = kz_bench::find("ct");
            int16_t lo = -200, hi = 1600;
            FLDset_node_data_minmax(f, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi), DTYPE_SHORT);
            float* mn = nullptr;
            float* mx = nullptr;
            if (FLDget_node_data_minmax_vec(f, 0, &mn, &mx, OM_GET_ARRAY_WR) == 1 && mn && mx) mn[0] = lo, mx[0] = hi;
            if (mn) ARRfree(mn);
            if (mx) ARRfree(mx);
        }
        if (const char* dir = std::getenv("KZ_SLICER_BENCH_DIR")) {
            std::filesystem::create_directories(dir);
            kz_bench::write_raw(std::string(dir) + "/ct_512x512x300_i16.raw", ct.data(), ct.size() * sizeof(int16_t));
            kz_bench::write_raw(std::string(dir) + "/roi_512x512x300_u8.raw", roi.data(), roi.size());
        }
        if (kz::kit::load_v_text("KctmForm ctm { dims = {512, 512, 300}; dpixel = 78643200; pm = 1;\n"
                                 "  mmx_val = {-200, 1600}; iminmax = {0, 511}; jminmax = {0, 511}; kminmax = {0, 299};"
                                 " }; KfilterForm fil;\n"
                                 "slicer_roiedit s { org_in => <-.ct; ctm_in => <-.ctm; roi_in => <-.roi; "
                                 "fil_in => <-.fil; min = 0; max = 1500; };\n"
                                 "slice_volume v { in => <-.ct; };\n"
                                 "down_brick b { in => <-.ct; form_in => <-.ctm; factor = 0; min = 0; max = 1500; };",
                                 "bench") != 1)
            std::abort();
        return kz_bench::find("s");
    }();
    return module;
}

void set(OMobj_id m, const char* name, int v) { OMset_name_int_val(m, OMstr_to_name(name), v); }

// The outline segments the view drew (two nodes each).
void segments(benchmark::State& state, OMobj_id m) {
    xp_long nn = 0;
    FLDget_nnodes_n(OMfind_subobj(m, OMstr_to_name("geo_out"), OM_OBJ_RD), &nn);
    state.counters["segments"] = static_cast<double>(nn / 2);
}

void BM_CtView(benchmark::State& state) {
    const OMobj_id m = network();
    const int axis = static_cast<int>(state.range(0));
    set(m, "dselect", 0);
    set(m, "axis", axis);
    set(m, "plane", (axis == 2 ? kNz : kNx) / 2);
    for (auto _ : state)
        if (KZslicer_roiedit_update(m, 0, 0) != 1) state.SkipWithError("CT view failed");
    segments(state, m);
}

void BM_Slab(benchmark::State& state) {
    const OMobj_id m = network();
    set(m, "dselect", 2);
    set(m, "axis", 2);
    set(m, "thick1", 0);
    set(m, "thick2", kNz - 1);
    for (auto _ : state)
        if (KZslicer_roiedit_update(m, 0, 0) != 1) state.SkipWithError("slab view failed");
    segments(state, m);
}

void BM_VolumeSlice(benchmark::State& state) {
    network();
    const OMobj_id m = kz_bench::find("v");
    const int axis = static_cast<int>(state.range(0));
    set(m, "axis", axis);
    set(m, "plane", (axis == 2 ? kNz : kNx) / 2);
    for (auto _ : state)
        if (KZslicer_volume_update(m, 0, 0) != 1) state.SkipWithError("volume slice failed");
}

void BM_Bricks(benchmark::State& state) {
    network();
    const OMobj_id m = kz_bench::find("b");
    for (auto _ : state)
        if (KZdown_brick_update(m, 0, 0) != 1) state.SkipWithError("bricks failed");
    xp_long nn = 0;
    FLDget_nnodes_n(kz_bench::find("b.out"), &nn);
    state.counters["nodes"] = static_cast<double>(nn);
}

}  // namespace

BENCHMARK(BM_VolumeSlice)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bricks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CtView)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Slab)->Unit(benchmark::kMillisecond)->UseRealTime();
