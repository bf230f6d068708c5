// One contour measurement of contour_fitting between two surfaces of about 100,000 triangles each: a wavy base
// sheet and a moving sheet 0.8 above it, waving differently (224 x 224 nodes each, 99,458 triangles), searched
// within 2 model units. The surfaces are written to $TMPDIR/kz_bench_contour_base.bin and _move.bin (int32 node
// count, int32 triangle count, float32 x, y, z per node, int32 three node numbers per triangle) so that
// bench/compare_contour_vtk.py runs VTK's signed vtkDistancePolyDataFilter on the same surfaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "manipul/cfitting/cfitting.h"

namespace {

constexpr int kN = 224;
constexpr float kSize = 100;

struct Sheet {
    std::vector<float> xyz;
    std::vector<int32_t> tri;
    Sheet(float lift, float phase) {
        const float h = kSize / (kN - 1);
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i) {
                const float x = i * h, y = j * h;
                xyz.insert(xyz.end(), {x, y, lift + 1.5f * std::sin(x / 9 + phase) * std::cos(y / 13)});
            }
        for (int j = 0; j + 1 < kN; ++j)
            for (int i = 0; i + 1 < kN; ++i) {
                const int32_t a = i + j * kN, b = a + 1, c = a + kN, d = c + 1;
                tri.insert(tri.end(), {a, b, d, a, d, c});
            }
    }
    int32_t ntri() const { return static_cast<int32_t>(tri.size() / 3); }
    void write(const char* which) const {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kz_bench_contour_" + which + ".bin";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            const int32_t head[2] = {static_cast<int32_t>(xyz.size() / 3), ntri()};
            std::fwrite(head, sizeof head, 1, f);
            std::fwrite(xyz.data(), sizeof(float), xyz.size(), f);
            std::fwrite(tri.data(), sizeof(int32_t), tri.size(), f);
            std::fclose(f);
        }
    }
};

void ContourMeasure(benchmark::State& state) {
    static const Sheet base(0, 0), move(0.8f, 0.3f);
    base.write("base");
    move.write("move");
    std::vector<float> gaps;
    float mean = 0;
    for (auto _ : state) {
        KZcontour_fitting_measure(base.ntri(), base.xyz.data(), base.tri.data(), move.ntri(), move.xyz.data(),
                                  move.tri.data(), 2.0f, gaps, &mean);
        benchmark::DoNotOptimize(gaps.data());
    }
    state.counters["triangles"] = move.ntri();
    state.counters["mean_gap"] = mean;
}
BENCHMARK(ContourMeasure)->Unit(benchmark::kMillisecond);

}  // namespace
