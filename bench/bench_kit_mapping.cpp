// Mapping algorithms on a box of about one million tetrahedra (55^3 cubes, six tetrahedra each) with the
// scalar field "distance from the box centre": iso-surface, cut and external faces. Processor times are those
// of all threads.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/grid_mesh.h"
#include "threads/threads.h"
#include "util_map.h"

namespace {

// Times three mesh algorithms on one shared tetrahedral box and reports the size of their output
// as counters. data() builds the mesh and its node distances on first use, and the benchmarks call
// it before their timed loops, so construction is not timed. The iso-surface and cut runs turn the
// node pairs they get back into coordinates with get_param and eval_coord. mesh points at cs and
// at arrays owned by m, so a Data must stay where it was built.
struct Data {
    kz_test::GridMesh m;
    std::vector<float> val;
    kz::util::CellSet cs;
    kz::util::Mesh mesh;
    Data() {
        const int n = 55;
        m = kz_test::grid_mesh(n, n, n, true, 1.0f / n);
        val.resize(m.nnodes);
        for (int64_t i = 0; i < m.nnodes; ++i) {
            // Spacing 1/55 makes the box a unit cube, so values run from near 0 at the centre to
            // about 0.866 at a corner; the level 0.35 used below is a sphere that stays clear of
            // the sides, 0.5 away.
            double x = m.coord[i * 3] - 0.5, y = m.coord[i * 3 + 1] - 0.5, z = m.coord[i * 3 + 2] - 0.5;
            val[i] = static_cast<float>(std::sqrt(x * x + y * y + z * z));
        }
        cs = {kz::util::kTet, 4, m.ncells, m.conn.data()};
        mesh = {m.nnodes, 3, m.coord.data(), &cs, 1};
    }
};

const Data& data() {
    static Data d;
    return d;
}

void BM_IsoSurface(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        kz::util::IsoResult r;
        kz::util::iso(d.mesh, 4, d.val.data(), 0.35, true, false, r);
        // coordinates of the new nodes, as the kit's caller computes them
        const int64_t n = static_cast<int64_t>(r.node_a.size());
        std::vector<float> t(n), p(n * 3);
        kz::util::get_param(n, 4, d.val.data(), 0.35, r.node_a.data(), r.node_b.data(), t.data());
        kz::util::eval_coord(3, d.m.coord.data(), n, r.node_a.data(), r.node_b.data(), t.data(), p.data());
        benchmark::DoNotOptimize(p.data());
        state.counters["triangles"] = static_cast<double>(r.tris.size() / 3);
    }
    state.counters["cells"] = static_cast<double>(d.m.ncells);
    state.counters["kz_threads"] = kz::thread_count();  // the cells are split over all of them
}
BENCHMARK(BM_IsoSurface)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Cut(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        kz::util::CutResult r;
        kz::util::cut(d.mesh, 4, d.val.data(), 0.35, -1, r);
        const int64_t n = static_cast<int64_t>(r.node_a.size());
        // Kept nodes come first and new ones follow: with 10 kept and 4 new, p has 42 floats and
        // eval_coord starts writing at float 30.
        std::vector<float> t(n), p((r.kept.size() + n) * 3);
        kz::util::gather(static_cast<int64_t>(r.kept.size()), r.kept.data(), d.m.coord.data(), 3 * sizeof(float), p.data());
        kz::util::get_param(n, 4, d.val.data(), 0.35, r.node_a.data(), r.node_b.data(), t.data());
        kz::util::eval_coord(3, d.m.coord.data(), n, r.node_a.data(), r.node_b.data(), t.data(),
                             p.data() + r.kept.size() * 3);
        benchmark::DoNotOptimize(p.data());
        state.counters["tets"] = static_cast<double>(r.conn[kz::util::kSlotTet].size() / 4);
    }
    state.counters["kz_threads"] = kz::thread_count();  // the cells are split over all of them
}
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ExternalFaces(benchmark::State& state) {
    const Data& d = data();
    const int fn[4] = {3, 3, 3, 3};
    // Three local node numbers a face; the faces leave out corner 3, 1, 2 and 0 in turn.
    const int64_t ft[12] = {1, 2, 0, 2, 3, 0, 3, 1, 0, 1, 3, 2};
    for (auto _ : state) {
        std::vector<kz::util::FaceSet> sets;
        kz::util::external_faces(d.m.nnodes, d.m.ncells, 4, d.m.conn.data(), 4, fn, fn, ft, sets);
        benchmark::DoNotOptimize(sets.data());
        // Six sides of 55 x 55 squares, two triangles each, should give 36,300 faces; the empty
        // check guards sets[0].
        state.counters["faces"] = static_cast<double>(sets.empty() ? 0 : sets[0].src_cell.size());
    }
    state.counters["kz_threads"] = 1;
}
BENCHMARK(BM_ExternalFaces)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
