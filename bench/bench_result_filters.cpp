// The result filter modules against the kit routines they wrap, on the box of 998,250 tetrahedra of
// bench_kit_mapping (55^3 cubes, six tetrahedra each) with the node data "distance from the box centre":
// iso with two carried cell-data components against the bare iso-surface, and threshold mode 2 (two clips)
// against the two bare cuts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/grid_mesh.h"
#include "arr.h"
#include "fld.h"
#include "kit.h"
#include "mapper/iso/iso.h"
#include "mapper/thres/thres.h"
#include "registry.h"
#include "studio.h"
#include "utilmap/KZutilmap.h"

namespace {

// One shared network holds the input field f and the output objects, and each benchmark looks them
// up by name from the root. The first call of network() builds it, so a benchmark can also be run
// alone, and calling it before the timed loop keeps the construction out of the measurement. The
// module benchmarks and the bare ones use the same input and the same levels, so their times can
// be set against each other. The outputs are reused from pass to pass.
OMobj_id find(const char* n) { return OMfind_str_subobj(OMroot_obj(), n, OM_OBJ_RW); }

// The field "f" (node data and two cell-data components) and the outputs, made once.
struct Network {
    // The program types must be loaded before the text below, which declares the fields as well as
    // two small groups for the node parameters and the cell counts.
    Network() {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        kz::studio::load_program_types();
        kz::kit::load_v_text("Field f; Field out; Field s1; Field s2; group Knparam { long nnodes = 0; long min_node[]; "
                             "long max_node[]; float tpar[]; }; Knparam np; group Kinfo { int cell_type = 0; "
                             "int all_ncells = 0; int ext_ncells = 0; }; Kinfo info;",
                             "bench");
        const int n = 55;
        // A spacing of 1/55 gives the box sides of length 1, which puts its centre at 0.5 on each
        // axis.
        kz_test::GridMesh m = kz_test::grid_mesh(n, n, n, true, 1.0f / n);
        OMobj_id f = find("f");
        FLDset_nnodes(f, m.nnodes);
        FLDset_nspace(f, 3);
        FLDset_coord(f, m.coord.data(), static_cast<xp_long>(m.coord.size()), OM_SET_ARRAY_COPY);
        FLDset_ncell_sets(f, 0);
        FLDadd_cell_set(f, "Tet");
        OMobj_id cs;
        FLDget_cell_set(f, 0, &cs);
        FLDset_ncells(cs, m.ncells);
        std::vector<xp_long> conn(m.conn.begin(), m.conn.end());
        FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
        std::vector<float> val(m.nnodes);
        for (int64_t i = 0; i < m.nnodes; ++i) {
            const double x = m.coord[i * 3] - 0.5, y = m.coord[i * 3 + 1] - 0.5, z = m.coord[i * 3 + 2] - 0.5;
            // As 55 is odd, the centre lies inside a cube and no node has distance 0: the nearest
            // ones are about 0.016 away, the corners about 0.866. The levels 0.2 and 0.35 used
            // below are under 0.5, so both spheres lie wholly within the box.
            val[i] = static_cast<float>(std::sqrt(x * x + y * y + z * z));
        }
        FLDset_node_data_ncomp(f, 1);
        FLDset_node_data_comp(f, 0, 1, "distance", "");
        FLDset_node_data(f, 0, reinterpret_cast<char*>(val.data()), DTYPE_FLOAT, m.nnodes, OM_SET_ARRAY_COPY);
        FLDset_cell_data_ncomp(cs, 2);
        std::vector<float> a(m.ncells), b(3 * m.ncells);
        // Component a is a scalar repeating 0 to 96, while b has three values per cell, all 1,
        // hence the array of 3 × ncells.
        for (int64_t c = 0; c < m.ncells; ++c) a[c] = static_cast<float>(c % 97), b[3 * c] = b[3 * c + 1] = b[3 * c + 2] = 1.0f;
        FLDset_cell_data_comp(cs, 0, 1, "a", "");
        FLDset_cell_data(cs, 0, reinterpret_cast<char*>(a.data()), DTYPE_FLOAT, m.ncells, OM_SET_ARRAY_COPY);
        FLDset_cell_data_comp(cs, 1, 3, "b", "");
        FLDset_cell_data(cs, 1, reinterpret_cast<char*>(b.data()), DTYPE_FLOAT, 3 * m.ncells, OM_SET_ARRAY_COPY);
    }
};

const Network& network() {
    static Network n;
    return n;
}

void BM_IsoModuleTwoCarried(benchmark::State& state) {
    network();
    // The indices name b first and then a, the reverse of their order in the field.
    const int carry[2] = {1, 0};
    for (auto _ : state) benchmark::DoNotOptimize(KZfunc_iso(find("f"), 1, 0.35, find("out"), find("np"), 2, carry));
    int n = 0, ntri = 0;
    OMobj_id cs;
    FLDget_nnodes(find("out"), &n);
    // Without a cell set in the output the triangle count stays 0.
    if (FLDget_cell_set(find("out"), 0, &cs) == 1) FLDget_ncells(cs, &ntri);
    state.counters["nodes"] = n;
    state.counters["triangles"] = ntri;
}
BENCHMARK(BM_IsoModuleTwoCarried)->Unit(benchmark::kMillisecond);

void BM_IsoBareRoutine(benchmark::State& state) {
    network();
    for (auto _ : state) {
        void* mesh = nullptr;
        char* values = nullptr;
        int type = 0, size = 0;
        // The values and the mesh description are fetched anew in every pass because both are
        // released at its end, so this cost is timed too.
        FLDget_node_data(find("f"), 0, &type, &values, &size, OM_GET_ARRAY_RD);
        FLDget_mesh_info(find("f"), &mesh);
        int nn = 0, nl = 0, nt = 0;
        float* coords = nullptr;
        xp_long *lines = nullptr, *tris = nullptr;
        const double level = 0.35;
        KZutilmap_isosurface(mesh, values, type, &level, &nn, &coords, &nl, &lines, &nt, &tris, nullptr, nullptr,
                             find("np"));
        benchmark::DoNotOptimize(coords);
        // The pointers begin as null and are released only if set. Without this each pass would
        // leave its arrays allocated.
        for (void* p : {static_cast<void*>(coords), static_cast<void*>(lines), static_cast<void*>(tris),
                        static_cast<void*>(values)})
            if (p) ARRfree(p);
        FLDfree_mesh_info(mesh);
    }
}
BENCHMARK(BM_IsoBareRoutine)->Unit(benchmark::kMillisecond);

void BM_ThresholdModuleMode2(benchmark::State& state) {
    network();
    // The two clips keep the shell between the levels: a value of 0.3 stays, 0.1 falls to the
    // lower level and 0.4 to the upper.
    const double levels[2] = {0.2, 0.35};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            KZfunc_threshold(find("f"), 2, levels, find("s1"), find("s2"), find("out"), find("info")));
    int n = 0;
    FLDget_nnodes(find("out"), &n);
    state.counters["nodes"] = n;
}
BENCHMARK(BM_ThresholdModuleMode2)->Unit(benchmark::kMillisecond);

// The two clips of mode 2 by the bare cut routine: at or above the lower level, then at or below the upper one.
void BM_ThresholdBareCuts(benchmark::State& state) {
    network();
    const double lo = 0.2, hi = 0.35;
    for (auto _ : state) {
        // The second cut takes s1 as its input, so this one has to run first. The argument after
        // the level chooses the side kept: 1 for at or above, -1 for at or below.
        KZutilmap_cut(find("f"), 0, 1, &lo, 1, 0, 0, nullptr, nullptr, find("s1"));
        KZutilmap_cut(find("s1"), 0, 1, &hi, -1, 0, 0, nullptr, nullptr, find("out"));
    }
}
BENCHMARK(BM_ThresholdBareCuts)->Unit(benchmark::kMillisecond);

}  // namespace
