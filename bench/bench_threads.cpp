// The common thread helper's own cost: a call split over every thread with almost nothing to do, and the
// chains of calls a pass such as a cut or an iso-surface makes, one after another on the same data.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "threads/threads.h"

namespace {

// One call of thread_count() parts that each add one number.
void BM_EmptyCall(benchmark::State& state) {
    const int parts = kz::thread_count();
    std::vector<int64_t> sums(static_cast<size_t>(parts) * 8);
    for (auto _ : state)
        kz::run_parts(parts, parts, [&](int64_t b, int64_t, int p) { sums[static_cast<size_t>(p) * 8] += b; });
    benchmark::DoNotOptimize(sums.data());
    state.counters["threads"] = parts;
}
BENCHMARK(BM_EmptyCall)->UseRealTime();

// Six calls in a row, each summing a 256 KB slice of a block per part: the shape of a pass of a few
// milliseconds made of short steps.
void BM_ChainOfSix(benchmark::State& state) {
    const int parts = kz::thread_count();
    const int64_t n = int64_t(1) << 16;
    std::vector<float> data(static_cast<size_t>(n), 1.0f);
    std::vector<double> sums(static_cast<size_t>(parts) * 8);
    for (auto _ : state)
        for (int k = 0; k < 6; ++k)
            kz::run_parts(parts, n, [&](int64_t b, int64_t e, int p) {
                double s = 0;
                for (int64_t i = b; i < e; ++i) s += data[static_cast<size_t>(i)];
                sums[static_cast<size_t>(p) * 8] += s;
            });
    benchmark::DoNotOptimize(sums.data());
}
BENCHMARK(BM_ChainOfSix)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
