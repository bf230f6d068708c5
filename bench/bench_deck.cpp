// The solver deck's card routines on a large model: NODE cards and SOLID cards per second, written through the
// numbered unit into a scratch deck.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "deck/KZdeck.h"

namespace {

// Both benchmarks write to this one path in the system's temporary folder and delete it after
// their timed loop, so two runs at once would collide.
std::string scratch_deck() { return (std::filesystem::temp_directory_path() / "kz_bench_EXEC.INP").string(); }

void BM_DeckNodes(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<float> coords(3 * static_cast<size_t>(n));
    // Coordinates repeat every 977 values in steps of 0.125, from -40 (k = 0) to 82 (k = 976), so
    // the cards carry negative and positive numbers of varying width.
    for (size_t k = 0; k < coords.size(); ++k) coords[k] = 0.125f * static_cast<float>(k % 977) - 40.0f;
    const std::string path = scratch_deck();
    const int32_t len = static_cast<int32_t>(path.size());
    for (auto _ : state) {
        int32_t flag = 0;
        // Open and close are inside the timed loop, so the rate includes their cost as well as the
        // cards'.
        KZdeck_open_new(path.c_str(), &len, &flag);
        KZdeck_write_nodes(&n, coords.data(), &flag);
        KZdeck_close(&flag);
    }
    state.SetItemsProcessed(state.iterations() * n);
    std::remove(path.c_str());
}
BENCHMARK(BM_DeckNodes)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DeckSolids(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> tets(4 * static_cast<size_t>(n)), rubber(static_cast<size_t>(n), 0);
    // Because 7919 shares no factor with 200000, a solid's four node indices are distinct: the
    // first gets 0, 7919, 15838, 23757. The product passes 32 bits at 500,000 solids, so it is
    // formed in size_t before the remainder narrows it.
    for (size_t k = 0; k < tets.size(); ++k) tets[k] = static_cast<int32_t>((k * 7919) % 200000);
    const std::string path = scratch_deck();
    const int32_t len = static_cast<int32_t>(path.size());
    for (auto _ : state) {
        int32_t flag = 0;
        KZdeck_open_new(path.c_str(), &len, &flag);
        KZdeck_write_solids(&n, rubber.data(), tets.data(), &flag);
        KZdeck_close(&flag);
    }
    state.SetItemsProcessed(state.iterations() * n);
    std::remove(path.c_str());
}
BENCHMARK(BM_DeckSolids)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace
