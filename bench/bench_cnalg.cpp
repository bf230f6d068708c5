// Inside/outside classification of one million points against a closed surface of about
// 200,000 triangles (a latitude-longitude sphere), on 1 to all processors and on KZ_THREADS: the test on a
// surface whose grid is made, and the whole work of a fresh object (surface added, grid made, points tested).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "cnalg/KZcnalg.h"
#include "threads/threads.h"

namespace {

constexpr int kLat = 317, kLon = 317;  // 2 * 317 * 316 = 200,344 triangles
constexpr float kRadius = 50.0f;
constexpr int64_t kPoints = 1000000;

// Both benchmarks share this input: node 0 is the north pole, then come 316 rings of 317 nodes,
// and the south pole is last, 100,174 nodes in all.
struct Scene {
    CrossingNumberAlgorithm cna;
    std::vector<float> pts;
    std::vector<float> v;
    std::vector<int64_t> t;
    Scene() {
        const double pi = 3.14159265358979323846;
        v.reserve(3 * (2 + (kLat - 1) * kLon));
        v.insert(v.end(), {0, 0, kRadius});
        for (int i = 1; i < kLat; ++i)
            for (int j = 0; j < kLon; ++j) {
                const double th = pi * i / kLat, ph = 2 * pi * j / kLon;
                v.insert(v.end(), {static_cast<float>(kRadius * std::sin(th) * std::cos(ph)),
                                   static_cast<float>(kRadius * std::sin(th) * std::sin(ph)),
                                   static_cast<float>(kRadius * std::cos(th))});
            }
        const int64_t south = static_cast<int64_t>(v.size() / 3);
        v.insert(v.end(), {0, 0, -kRadius});
        // Node number on ring i (from 1) at step j; the modulo closes the ring, so id(1, 316) is
        // 317 and id(1, 317) is 1 again.
        auto id = [](int i, int j) { return static_cast<int64_t>(1 + (i - 1) * kLon + (j % kLon)); };
        for (int j = 0; j < kLon; ++j) {
            t.insert(t.end(), {0, id(1, j), id(1, j + 1)});
            // The ring nodes run opposite to the north cap's, so that the triangles of both caps
            // and of the bands between them all wind outward.
            t.insert(t.end(), {south, id(kLat - 1, j + 1), id(kLat - 1, j)});
            for (int i = 1; i < kLat - 1; ++i)
                t.insert(t.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
        cna.add_surface(v.data(), static_cast<int64_t>(v.size() / 3), t.data(), static_cast<int64_t>(t.size() / 3));
        // Making the grid here keeps its cost out of BM_ClassifyMillionPoints.
        cna.grid(0);
        std::mt19937 rng(1);
        // Coordinates span -60 to 60 around a sphere of radius 50, so roughly 30 percent of the
        // points lie inside; the fixed seed repeats the same points in every run.
        std::uniform_real_distribution<float> u(-1.2f * kRadius, 1.2f * kRadius);
        pts.resize(kPoints * 3);
        for (auto& p : pts) p = u(rng);
    }
};

Scene& scene() {
    // Built on the first call, outside the timed loops, and reused for every thread count.
    static Scene s;
    return s;
}

void BM_ClassifyMillionPoints(benchmark::State& state) {
    Scene& s = scene();
    std::vector<int32_t> res(kPoints);
    for (auto _ : state) {
        s.cna.thread_index_of_point(s.pts.data(), kPoints, static_cast<int>(state.range(0)), res.data());
        benchmark::DoNotOptimize(res.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_AddAndClassify(benchmark::State& state) {
    Scene& s = scene();
    std::vector<int32_t> res(kPoints);
    for (auto _ : state) {
        // A fresh object per pass carries over no surface or grid; its destruction is timed too.
        CrossingNumberAlgorithm cna;
        cna.add_surface(s.v.data(), static_cast<int64_t>(s.v.size() / 3), s.t.data(), static_cast<int64_t>(s.t.size() / 3));
        cna.thread_index_of_point(s.pts.data(), kPoints, static_cast<int>(state.range(0)), res.data());
        benchmark::DoNotOptimize(res.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// 1, 2, 4, every processor and KZ_THREADS when it names another count.
void thread_args(benchmark::internal::Benchmark* b) {
    std::vector<int> counts = {1, 2, 4, kz::usable_processors()};
    if (const char* e = std::getenv("KZ_THREADS")) counts.push_back(std::atoi(e));
    // unique drops only neighbouring duplicates, hence the sort: 8 processors with KZ_THREADS=4
    // give 1, 2, 4, 8. Text that atoi reads as 0 is dropped by the test below.
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (int c : counts)
        if (c >= 1) b->Arg(c);
}

}  // namespace

// Wall time is reported because the main thread's CPU time would leave out the work of other
// threads.
BENCHMARK(BM_ClassifyMillionPoints)->Apply(thread_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddAndClassify)->Apply(thread_args)->Unit(benchmark::kMillisecond)->UseRealTime();
