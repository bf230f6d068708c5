// The volume tools on 512 x 512 x 300 volumes: roi_upsizing mode 1 with the margin on a ROI of three groups
// (one slice inserted between every two, each group's shapes interpolated from their distance maps), and
// downsize factor 1 (halving along x, y and z) of a CT volume of 16-bit values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_kit.h"
#include "vacs/KZvacs.h"

int KZfunc_roi_upsizing_filter_1(OMobj_id in, OMobj_id roi, int oversize, OMobj_id out);
int KZfunc_downsize(OMobj_id in, OMobj_id ctm, int ctm_act, int active, int factor, OMobj_id out);

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300;

// Three groups changing shape from slice to slice (the comparison script builds the same slices): two discs
// whose radii vary with z and a rectangle whose width varies with z.
std::vector<unsigned char> roi_values() {
    std::vector<unsigned char> v(size_t(kNx) * kNy * kNz, 0);
    for (int z = 0; z < kNz; ++z) {
        const int r1 = 60 + z % 40, r2 = 40 + (3 * z) % 30, w3 = 30 + z % 20;
        for (int y = 0; y < kNy; ++y)
            for (int x = 0; x < kNx; ++x) {
                unsigned char b = 0;
                if ((x - 200) * (x - 200) + (y - 256) * (y - 256) < r1 * r1) b |= 1;
                if ((x - 330) * (x - 330) + (y - 256) * (y - 256) < r2 * r2) b |= 2;
                if (x - 256 < w3 && 256 - x < w3 && y - 380 < 20 && 380 - y < 20) b |= 4;
                v[size_t(x) + size_t(kNx) * (size_t(y) + size_t(kNy) * z)] = b;
            }
    }
    return v;
}

std::vector<int16_t> ct_values() {
    std::vector<int16_t> v(size_t(kNx) * kNy * kNz);
    for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t((i * 2654435761u) % 4096 - 1024);
    return v;
}

void BM_RoiUpsizingMode1Margin(benchmark::State& state) {
    kz_bench::start_program();
    {
        const std::vector<unsigned char> v = roi_values();
        kz_bench::rect_volume("roi", kNx, kNy, kNz, 0.4f, 0.5f, DTYPE_BYTE, v.data());
    }
    kz::kit::load_v_text("KroiForm roiform; Field_Rect up { ndim = 3; nspace = 3; node_data_type = 1; };", "bench");
    const int flags[7] = {1, 1, 1, 0, 0, 0, 0};
    KZvacs_set_roinf_group(kz_bench::find("roiform"), flags);
    for (auto _ : state)
        if (KZfunc_roi_upsizing_filter_1(kz_bench::find("roi"), kz_bench::find("roiform"), 1, kz_bench::find("up")) !=
            1)
            state.SkipWithError("roi_upsizing failed");
}

void BM_DownsizeFactor2(benchmark::State& state) {
    kz_bench::start_program();
    {
        const std::vector<int16_t> v = ct_values();
        kz_bench::rect_volume("ct", kNx, kNy, kNz, 0.4f, 0.5f, DTYPE_SHORT, v.data());
    }
    kz::kit::load_v_text("KctmForm ctm; Field_Rect small { ndim = 3; nspace = 3; node_data_type = 2; };", "bench");
    for (auto _ : state)
        if (KZfunc_downsize(kz_bench::find("ct"), kz_bench::find("ctm"), 0, 1, 1, kz_bench::find("small")) != 1)
            state.SkipWithError("downsize failed");
}

}  // namespace

BENCHMARK(BM_RoiUpsizingMode1Margin)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DownsizeFactor2)->Unit(benchmark::kMillisecond)->Iterations(1)->ReportAggregatesOnly(true);
