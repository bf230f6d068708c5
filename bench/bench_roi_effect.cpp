// The 3D filter extraction of roi_effect on a CT-sized volume: the whole step through the module's update
// (512 x 512 x 300 CT slices, x spacing 0.5 and z spacing 1.0, so k = 2 and 599 grid slices; Gaussian 3 x 3,
// Laplacian kind 1, merge mode 0 with weight 1, vote 1, extraction from 400 up), its parts measured alone
// (the plane cuts of the three passes; cuts and filter chain; cuts, filters and thresholding into the bit
// volume; the three pass files and the vote merge) and the preview of the largest region.
//
// The data: two bone-like tubes (cortex 1300, marrow 120, soft tissue 30) with Gaussian noise from a fixed seed,
// written as a raw file (int16 little-endian, x fastest) into $KZ_ROI_EFFECT_BENCH_DIR (default
// /tmp/kz_roi_effect) so that bench/compare_roi_effect.py works on the same data.
#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "imgs/KZimgs.h"
#include "bench_kit.h"
#include "manipul/roi_eff/roi_effect.h"
#include "vols/KZvols.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300, kK = 2, kNzg = (kNz - 1) * kK + 1;
constexpr size_t kVoxels = static_cast<size_t>(kNx) * kNy * kNz;
constexpr float kDx = 0.5f, kDz = 1.0f;
// The larger tube: centre and the middle of its cortex.
constexpr float kCx = 170, kCy = 256, kOuter = 62, kInner = 34;

std::string folder() {
    const char* env = std::getenv("KZ_ROI_EFFECT_BENCH_DIR");
    return env && *env ? env : "/tmp/kz_roi_effect";
}

const std::vector<int16_t>& ct() {
    static const std::vector<int16_t> v = [] {
        std::mt19937 rng(20261217);
        std::vector<int16_t> d =
            kz_bench::tube_ct(kNx, kNy, kNz, {{kCx, kCy, kOuter, kInner}, {350, 250, 48, 24}}, 0.0f, rng);
        const std::string dir = folder();
        std::filesystem::create_directories(dir);
        kz_bench::write_raw(dir + "/ct_512x512x300_s16.raw", d.data(), d.size() * sizeof(int16_t));
        return d;
    }();
    return v;
}

using kz_bench::find;

void set_int(const char* path, int v) { OMset_int_val(find(path), v); }

// The module on the CT volume (a rectilinear field) with the benchmark's filter settings; built once.
void network() {
    static const bool built = [] {
        kz_bench::start_program();
        const std::string dir = folder() + "/work";
        std::filesystem::create_directories(dir);
        kz_bench::rect_volume("ct", kNx, kNy, kNz, kDx, kDz, DTYPE_SHORT, ct().data());
        kz::kit::load_v_text(
            "group CtInfo { int pm = 1; int mmx_val[2] = {-1000, 3000}; }; CtInfo ctm;\n"
            "group FilterInfo { int p1_clamp = 0; float p1_clampval[2] = {0, 100}; int p2_process = 1;\n"
            "  int p2_insert = 1; int p2_smooth = 1; int p2_edge = 1; int p3_merge = 0; double p3_mergeval = 1;\n"
            "  int p4_bitmerge = 1; int p5_linkmode = 0; int p6_setmode = 0; }; FilterInfo filt;\n"
            "roi_effect ef { in_org => <-.ct; in_ctm => <-.ctm; in_filter => <-.filt; tmpdir = \"" +
                dir + "\"; md1_threstype = 0; md1_thresval = 400; dispmode = 1; };",
            "bench");
        kz::kit::run_updates();
        return true;
    }();
    (void)built;
}

// The whole extraction step, confirmation answered yes.
void BM_Extraction(benchmark::State& state) {
    network();
    kz::kit::set_yesno_handler([](const char*, const char*) { return 1; });
    int n = 0;
    for (auto _ : state) {
        set_int("ef.md1_gocalc", ++n);
        kz::kit::run_updates();
    }
    kz::kit::set_yesno_handler(nullptr);
    // the voxels of the extraction result, for the comparison script
    int32_t d[3], bd[3], k = 0;
    double *x = nullptr, *y = nullptr, *z = nullptr;
    unsigned char* bits = nullptr;
    int64_t voxels = 0;
    const std::string org = folder() + "/work/org_xyz.xyz";
    if (KZvols_files_roibit_read(org.c_str(), d, bd, &k, &x, &y, &z, &bits) == 1)
        for (int64_t i = 0; i < static_cast<int64_t>(bd[0]) * bd[1] * bd[2]; ++i) voxels += __builtin_popcount(bits[i]);
    std::free(x), std::free(y), std::free(z), std::free(bits);
    state.counters["voxels"] = static_cast<double>(voxels);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNx * kNy * kNzg * 3);
}

// The plane work of the three passes without the module: stage 0 cuts every plane, 1 also runs the filter chain,
// 2 also thresholds into the bit volume.
void BM_Passes(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    const auto& v = ct();
    const int side = kNzg;
    std::vector<float> a(static_cast<size_t>(side) * side), b(a.size()), e(a.size());
    std::vector<unsigned char> bits(static_cast<size_t>((kNx + 7) / 8) * kNy * kNzg);
    const int box[6] = {0, 0, 0, kNx - 1, kNy - 1, kNz - 1}, range[2] = {-1000, 3000};
    const float frange[2] = {-1000, 3000}, window[2] = {0, 100}, weight = 1.0f;
    const KimgDims ctd{kNx, kNy, kNz}, grid{kNx, kNy, kNzg};
    struct Pass {
        int axis, planes, w, h;
    } const passes[3] = {{2, kNzg, kNx, kNy}, {0, kNx, kNy, kNzg}, {1, kNy, kNx, kNzg}};
    for (auto _ : state) {
        for (const Pass& p : passes) {
            std::memset(bits.data(), 0, bits.size());
            const KimgDims pd{p.w, p.h, 1};
            for (int q = 0; q < p.planes; ++q) {
                KZimgs_image_s2float_custom(p.axis, q, kK, 0, window, ctd, box, 1, v.data(), range, a.data());
                if (stage >= 1) {
                    KZimgs_image_smooth_gauss(pd, 1, a.data(), b.data());
                    KZimgs_image_edge_laplace(pd, 1, b.data(), e.data());
                    KZimgs_image_merge_added(pd, 0, &weight, a.data(), frange, e.data(), b.data());
                }
                if (stage >= 2) KZimgs_image_f2bit_volume_custom(grid, p.axis, q, b.data(), 400, INT32_MAX, bits.data());
            }
            benchmark::DoNotOptimize(bits.data());
        }
    }
    state.SetLabel(stage == 0 ? "cut" : stage == 1 ? "cut + filters" : "cut + filters + threshold");
}

// The three pass files written and merged by vote 1, as the step does after its passes.
void BM_BitFiles(benchmark::State& state) {
    const std::string dir = folder() + "/files";
    std::filesystem::create_directories(dir);
    const int32_t dims[3] = {kNx, kNy, kNzg};
    std::vector<double> x(kNx), y(kNy), z(kNzg);
    for (int i = 0; i < kNx; ++i) x[static_cast<size_t>(i)] = y[static_cast<size_t>(i)] = i * kDx;
    for (int r = 0; r < kNzg; ++r) z[static_cast<size_t>(r)] = r * kDz / kK;
    std::vector<unsigned char> bits(static_cast<size_t>((kNx + 7) / 8) * kNy * kNzg);
    std::mt19937 rng(5);
    for (auto& c : bits) c = static_cast<unsigned char>(rng());
    const std::string px = dir + "/tmp_x.xyz", py = dir + "/tmp_y.xyz", pz = dir + "/tmp_z.xyz", po = dir + "/org.xyz";
    for (auto _ : state) {
        for (const std::string* p : {&pz, &px, &py})
            KZvols_files_roibit_write(p->c_str(), dims, kK, x.data(), y.data(), z.data(), bits.data());
        KZvols_files_roibit_merge_read(px.c_str(), py.c_str(), pz.c_str(), 1, po.c_str(), bits.data(),
                                       static_cast<int64_t>(bits.size()));
    }
}

// The preview of the cortex of the larger tube, the largest region of the extraction result.
void BM_PreviewLargest(benchmark::State& state) {
    network();
    kz::kit::set_yesno_handler([](const char*, const char*) { return 1; });
    set_int("ef.md1_gocalc", 1000);
    kz::kit::run_updates();
    kz::kit::set_yesno_handler(nullptr);
    float pick[3] = {(kCx + (kOuter + kInner) / 2) * kDx, kCy * kDx, kNz / 2 * kDz};
    set_int("ef.md2_pickact", 1);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pick[2] = kNz / 2 * kDz + 0.001f * static_cast<float>(n % 2);  // a new value each time, the same voxel
        OMset_array(find("ef.md2_pickin"), OM_TYPE_FLOAT, pick, 3, OM_SET_ARRAY_COPY);
        kz::kit::run_updates();
        state.ResumeTiming();
        set_int("ef.md2_preview", ++n);
        kz::kit::run_updates();
    }
    int img = 0;
    OMget_int_val(find("ef.stock.stk_img"), &img);
    state.counters["found"] = img;
}

}  // namespace

BENCHMARK(BM_Extraction)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->ReportAggregatesOnly(true);
BENCHMARK(BM_Passes)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("stage")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BitFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewLargest)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->ReportAggregatesOnly(true);
