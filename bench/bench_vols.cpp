// Region fills and slab projections on CT-sized volumes (512 x 512 x planes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vols/KZvols.h"

namespace {

// A 0/1 volume holding a ball that fills most of the box.
std::vector<unsigned char> ball(int n, int nz) {
    std::vector<unsigned char> v(static_cast<size_t>(n) * n * nz);
    const double r = 0.45 * n, cz = nz / 2.0, c = n / 2.0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dz = (z - cz) * n / nz;
                v[x + static_cast<size_t>(n) * (y + static_cast<size_t>(n) * z)] =
                    (x - c) * (x - c) + (y - c) * (y - c) + dz * dz < r * r;
            }
    return v;
}

void BM_PaintRoiInMemory(benchmark::State& state) {
    const int nz = static_cast<int>(state.range(0));
    const int32_t dims[3] = {512, 512, nz};
    const auto src = ball(512, nz);
    const unsigned char nv = 128;
    for (auto _ : state) {
        state.PauseTiming();
        auto v = src;
        state.ResumeTiming();
        KZvols_paint_roi(dims, 256, 256, nz / 2, &nv, v.data());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{512} * 512 * nz);
}
BENCHMARK(BM_PaintRoiInMemory)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ExtractThroughWorkingFile(benchmark::State& state) {
    const int nz = static_cast<int>(state.range(0));
    const int32_t dims[3] = {512, 512, nz}, bdims[3] = {64, 512, nz};
    const auto v = ball(512, nz);
    std::vector<unsigned char> bits(static_cast<size_t>(64) * 512 * nz);
    const unsigned char one = 1;
    KZvols_roibit_pack(v.data(), 3, dims, &one, bits.data());
    std::vector<double> x(512), y(512), z(nz);
    const std::string out = "/tmp/kz_bench_vols.xyz";
    for (auto _ : state)
        KZvols_paint_roibit_write(bits.data(), dims, bdims, 1, x.data(), y.data(), z.data(), 0, 256, 256, nz / 2,
                                  out.c_str());
    std::remove(out.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t{512} * 512 * nz);
}
BENCHMARK(BM_ExtractThroughWorkingFile)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ProjectionAcrossZ(benchmark::State& state) {
    const int nz = 500;
    std::vector<int16_t> ct(static_cast<size_t>(512) * 512 * nz);
    for (size_t i = 0; i < ct.size(); ++i) ct[i] = static_cast<int16_t>((i * 2654435761u) >> 20);
    const int32_t xr[2] = {0, 511}, yr[2] = {0, 511}, zr[2] = {0, nz - 1};
    for (auto _ : state) {
        int32_t od[2];
        int16_t* img = nullptr;
        KZvols_slice_short_mip(512, 512, nz, ct.data(), 1, xr, yr, zr, 2, 0, nz - 1, od, &img);
        benchmark::DoNotOptimize(img);
        std::free(img);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{512} * 512 * nz);
}
BENCHMARK(BM_ProjectionAcrossZ)->Unit(benchmark::kMillisecond);

}  // namespace
