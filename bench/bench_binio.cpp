// Throughput of the field-by-field reader on a large float array.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "futil/KZbinio.h"

static void BM_ReadFloatArray(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string path = "/tmp/kz_bench_binio.bin";
    std::vector<float> data(n, 1.0f);
    // With the argument 1 << 22 this is 4,194,304 floats, a file of 16 MiB.
    kz::write_file_atomic(path, data.data(), n * sizeof(float));
    for (auto _ : state) {
        // A new reader per pass starts again at the front of the file; its construction is
        // therefore timed with the read.
        kz::BinReader r(path);
        r.f32s(data.data(), n);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * sizeof(float)));
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadFloatArray)->Arg(1 << 22);
