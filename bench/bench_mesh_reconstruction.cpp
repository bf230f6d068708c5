// Reconstruction of a generated tetrahedral mesh of about one million elements: face clusters,
// boundary triangles with the kinds on both sides, and the mesher-output reconstruction (part
// boundaries, distinct pairs and node renumbering).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "filter/KZfilter.h"
#include "filter/KZfilter_ixforms.h"

namespace {

// A cube of n^3 cells, each split into six tetrahedra around its main diagonal (a conforming
// mesh); the kind is 0 for the lower half in x and 1 for the upper half.
struct GridMesh {
    int nnodes = 0, nsolid = 0;
    std::vector<float> coords;
    // solist holds four zero-based node indices per tetrahedron and kind one value, so element e
    // owns solist[4e] to solist[4e + 3] and kind[e]. Both grow together in the constructor, and
    // nsolid is taken from kind at the end.
    std::vector<int> solist, kind;
    explicit GridMesh(int n) {
        const int m = n + 1;
        nnodes = m * m * m;
        coords.resize(3 * static_cast<std::size_t>(nnodes));
        for (int z = 0; z < m; ++z)
            for (int y = 0; y < m; ++y)
                for (int x = 0; x < m; ++x) {
                    const std::size_t i = static_cast<std::size_t>(x + m * (y + m * z));
                    coords[3 * i] = static_cast<float>(x);
                    coords[3 * i + 1] = static_cast<float>(y);
                    coords[3 * i + 2] = static_cast<float>(z);
                }
        // Each row is an order in which to walk the three axes from corner 0 to corner 7 of a
        // cell. Row {1, 2, 4} visits corners 0, 1, 3 and 7. The six orders fill the cell, and
        // because each cell uses the same diagonals, neighbours split their common face alike.
        const int perm[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // Bits 0, 1 and 2 of the corner number step along x, y and z. With n = 56 (m =
                    // 57), corner 5 of the first cell is node 1 + 57 * 57 = 3250.
                    auto node = [&](int bits) {
                        return (x + (bits & 1)) + m * ((y + ((bits >> 1) & 1)) + m * (z + ((bits >> 2) & 1)));
                    };
                    for (const auto& p : perm) {
                        solist.push_back(node(0));
                        solist.push_back(node(p[0]));
                        solist.push_back(node(p[0] | p[1]));
                        solist.push_back(node(7));
                        // For n = 56, cells with x from 0 to 27 get kind 0 and those from 28 to 55
                        // kind 1. With an odd n the middle layer goes to kind 0.
                        kind.push_back(2 * x < n ? 0 : 1);
                    }
                }
        nsolid = static_cast<int>(kind.size());
    }
};

// Built on the first call and then shared read-only, so the three benchmarks work on the same
// input and none of them times its construction.
const GridMesh& mesh() {
    static const GridMesh m(56);  // 56^3 x 6 = 1,053,696 tetrahedra
    return m;
}

void BM_FaceClusters(benchmark::State& state) {
    const GridMesh& m = mesh();
    for (auto _ : state) {
        int nc, *list, *of;
        if (KZfilter_reconstruct_cluster(m.nsolid, m.solist.data(), &nc, &list, &of) != 1) state.SkipWithError("failed");
        benchmark::DoNotOptimize(nc);
        // The call hands over both arrays, so they are freed in every iteration, and the measured
        // time includes that release.
        std::free(list);
        std::free(of);
    }
    state.counters["elements"] = m.nsolid;
}
BENCHMARK(BM_FaceClusters)->Unit(benchmark::kMillisecond);

void BM_BoundaryTriangles(benchmark::State& state) {
    const GridMesh& m = mesh();
    for (auto _ : state) {
        int ns, *sl, *sk;
        if (KZfilter_reconstruct_solid2shell(m.nsolid, m.solist.data(), m.kind.data(), &ns, &sl, &sk) != 1)
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(ns);
        std::free(sl);
        std::free(sk);
    }
    state.counters["elements"] = m.nsolid;
}
BENCHMARK(BM_BoundaryTriangles)->Unit(benchmark::kMillisecond);

void BM_MesherOutputReconstruction(benchmark::State& state) {
    const GridMesh& m = mesh();
    for (auto _ : state) {
        // The reconstruction takes a writable coordinate pointer, so each iteration gets a fresh
        // copy of the shared mesh's coordinates. The copy is made with the timer stopped.
        state.PauseTiming();
        std::vector<float> coords = m.coords;
        state.ResumeTiming();
        int nshell, npairs, *newsol, *shlist, *shpairs, *pairlist;
        if (KZixforms_reconstruct_fidap(m.nnodes, m.nsolid, m.solist.data(), m.kind.data(), coords.data(), &nshell,
                                        &npairs, &newsol, &shlist, &shpairs, &pairlist) != 1)
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(nshell);
        for (int* p : {newsol, shlist, shpairs, pairlist}) std::free(p);
    }
    state.counters["elements"] = m.nsolid;
}
BENCHMARK(BM_MesherOutputReconstruction)->Unit(benchmark::kMillisecond);

}  // namespace
