// The cost of a condition transfer: the nearest target node of every sample point. 20 load cases of 5,000
// source nodes each, in multi mode (each case's nodes plus seven points per triangle wholly inside the case:
// about 73,000 points a case, 1.46 million in all), onto a wavy target surface of 200,704 nodes whose nodes are
// all triangle corners. BM_TransferIndex is the grid index (build included) that the module uses;
// BM_LinearScan times the Part's linear scan on the first 200 points, for scale.
//
// The target nodes and the sample points are written as raw little-endian float32 xyz (target.f32, points.f32)
// into $KZ_CUSTOM_BENCH_DIR (default /tmp/kz_custom_cond) for bench/compare_custom_cond.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "manipul/cust_con/KZcustom_cond.h"
#include "manipul/cust_con/KZnear_index.h"

namespace {

constexpr int kTarget = 448;                    // 448 × 448 = 200,704 target nodes, 1 apart
constexpr int kCaseX = 50, kCaseY = 100;        // a case: 50 × 100 = 5,000 source nodes
constexpr int kCasesX = 4, kCasesY = 5;         // 20 cases side by side
constexpr float kSrcStep = 2.2f;                // source spacing: the cases cover the target

struct Data {
    std::vector<float> target, points;
};

void write_raw(const std::string& path, const std::vector<float>& v) {
    const std::string tmp = path + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        const bool ok = std::fwrite(v.data(), sizeof(float), v.size(), f) == v.size();
        if (std::fclose(f) == 0 && ok) std::rename(tmp.c_str(), path.c_str());
    }
}

const Data& data() {
    static const Data d = [] {
        Data d;
        auto height = [](float x, float y) { return 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.04f); };
        for (int j = 0; j < kTarget; ++j)
            for (int i = 0; i < kTarget; ++i)
                d.target.insert(d.target.end(), {float(i), float(j), height(float(i), float(j))});
        // Each case a block of the source grid, triangles (a, b, d), (a, d, c) of every square in the block.
        for (int cy = 0; cy < kCasesY; ++cy)
            for (int cx = 0; cx < kCasesX; ++cx) {
                auto node = [&](int i, int j) {
                    const float x = (cx * kCaseX + i) * kSrcStep * 0.5f + 1.3f, y = (cy * kCaseY + j) * kSrcStep * 0.45f + 0.7f;
                    return std::vector<float>{x, y, height(x, y) + 0.2f};
                };
                for (int j = 0; j < kCaseY; ++j)
                    for (int i = 0; i < kCaseX; ++i) {
                        auto p = node(i, j);
                        d.points.insert(d.points.end(), p.begin(), p.end());
                    }
                for (int j = 0; j + 1 < kCaseY; ++j)
                    for (int i = 0; i + 1 < kCaseX; ++i) {
                        const auto a = node(i, j), b = node(i + 1, j), c = node(i, j + 1), e = node(i + 1, j + 1);
                        const std::vector<float>* tris[2][3] = {{&a, &b, &e}, {&a, &e, &c}};
                        for (auto& tr : tris) {
                            const float *A = tr[0]->data(), *B = tr[1]->data(), *C = tr[2]->data();
                            float q[7][3];
                            for (int k = 0; k < 3; ++k) {
                                const float m1 = (A[k] + B[k]) / 2, m2 = (B[k] + C[k]) / 2, m3 = (C[k] + A[k]) / 2;
                                q[0][k] = m1, q[1][k] = m2, q[2][k] = m3, q[3][k] = (A[k] + m1 + m3) / 3;
                                q[4][k] = (B[k] + m2 + m1) / 3, q[5][k] = (C[k] + m3 + m2) / 3;
                                q[6][k] = (m1 + m2 + m3) / 3;
                            }
                            for (auto& p : q) d.points.insert(d.points.end(), p, p + 3);
                        }
                    }
            }
        const char* env = std::getenv("KZ_CUSTOM_BENCH_DIR");
        const std::string dir = env && *env ? env : "/tmp/kz_custom_cond";
        std::filesystem::create_directories(dir);
        write_raw(dir + "/target.f32", d.target);
        write_raw(dir + "/points.f32", d.points);
        return d;
    }();
    return d;
}

void BM_TransferIndex(benchmark::State& state) {
    const Data& d = data();
    const int n = static_cast<int>(d.target.size() / 3);
    const int npts = static_cast<int>(d.points.size() / 3);
    std::vector<unsigned char> flags(static_cast<size_t>(n), 1);
    for (auto _ : state) {
        KZnearIndex index;
        index.build(n, d.target.data(), flags.data());
        long sum = 0;
        for (int k = 0; k < npts; ++k) sum += index.nearest(d.points.data() + 3L * k);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points"] = npts;
    state.counters["nodes"] = n;
}
BENCHMARK(BM_TransferIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_LinearScan(benchmark::State& state) {
    const Data& d = data();
    const int n = static_cast<int>(d.target.size() / 3);
    std::vector<unsigned char> flags(static_cast<size_t>(n), 1);
    for (auto _ : state) {
        long sum = 0;
        for (int k = 0; k < 200; ++k) {
            int node = -1;
            KZfunc_custom_cond_nearnode(n, d.target.data(), flags.data(), d.points.data() + 3L * k, &node);
            sum += node;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond);

}  // namespace
