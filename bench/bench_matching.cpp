// One model matching's offset search with five point pairs: five candidate rotations, 1,000,000 offsets each,
// five distances per offset (25,000,000 distances). The points are fixed; the benchmark writes them to
// $TMPDIR/kz_bench_matching.txt (the five face-1 points, then per candidate the five shifted face-2 points, one
// point per line) so that bench/compare_matching.py runs the same search with numpy in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "manipul/mat_ctl/mat_ctl_search.h"

namespace {

struct Pairs {
    float p1[5][3] = {{10, 20, 30}, {14, 21, 29}, {11, 26, 31}, {15, 24, 35}, {9, 23, 33}};
    float base[5][5][3];
    Pairs() {
        // each candidate: the face-1 points moved by a small offset and a per-point wobble
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 5; ++k)
                for (int c = 0; c < 3; ++c)
                    base[i][k][c] = p1[k][c] + 0.37f * (i - 2) + 0.13f * static_cast<float>((k * 7 + c * 3 + i) % 5) - 0.2f;
    }
    void write() const {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kz_bench_matching.txt";
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            for (const auto& p : p1) std::fprintf(f, "%.9g %.9g %.9g\n", p[0], p[1], p[2]);
            for (const auto& cand : base)
                for (const auto& p : cand) std::fprintf(f, "%.9g %.9g %.9g\n", p[0], p[1], p[2]);
            std::fclose(f);
        }
    }
};

void MatchFivePairs(benchmark::State& state) {
    static const Pairs pairs;
    pairs.write();
    KZmatch_best best{};
    for (auto _ : state) {
        best = KZmatching_control_search(5, pairs.p1, pairs.base);
        benchmark::DoNotOptimize(best);
    }
    state.counters["i"] = best.i;
    state.counters["ix"] = best.ix;
    state.counters["iy"] = best.iy;
    state.counters["distances"] = 25e6;
}
BENCHMARK(MatchFivePairs)->Unit(benchmark::kMillisecond);

}  // namespace
