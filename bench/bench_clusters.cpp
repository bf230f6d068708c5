// Element clusters and surface-only node values on a model of 997,272 tetrahedra in four separate blocks of
// 27 x 27 x 57 unit cubes of six (blocks 30 apart along x and y), one float value per node (its x):
// group_cluster's numbering with the outer-surface flags, and extract_facenode's outer triangles with the
// values kept on the surface. bench/compare_clusters_vtk.py runs vtkConnectivityFilter (all regions) and
// vtkDataSetSurfaceFilter on the same grid in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/grid_mesh.h"
#include "bench_kit.h"

int KZfunc_group_cluster(OMobj_id in, OMobj_id out);
int KZfunc_extract_facenode(OMobj_id in, OMobj_id out);

namespace {

constexpr int kNx = 27, kNy = 27, kNz = 57;

OMobj_id at(const char* path) { return kz_bench::find(path); }

int64_t build() {
    static int64_t ncells = 0;
    if (ncells) return ncells;
    kz_bench::start_program();
    kz::kit::load_v_text("Field model; KclusterForm clusters; Field faces;", "bench");
    kz_test::GridMesh b = kz_test::grid_mesh(kNx, kNy, kNz, true);
    std::vector<float> xyz, value;
    std::vector<xp_long> conn;
    for (int block = 0; block < 4; ++block) {
        const int64_t first = static_cast<int64_t>(xyz.size() / 3);
        for (int64_t i = 0; i < b.nnodes; ++i) {
            const float x = b.coord[3 * i] + 30.0f * (block % 2), y = b.coord[3 * i + 1] + 30.0f * (block / 2);
            xyz.insert(xyz.end(), {x, y, b.coord[3 * i + 2]});
            value.push_back(x);
        }
        for (int64_t v : b.conn) conn.push_back(v + first);
    }
    OMobj_id f = at("model");
    const xp_long nn = static_cast<xp_long>(value.size());
    FLDset_nnodes(f, nn);
    FLDset_nspace(f, 3);
    FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tetra");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    ncells = static_cast<int64_t>(conn.size() / 4);
    FLDset_ncells(cs, ncells);
    FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 1, "x", "");
    FLDset_node_data(f, 0, reinterpret_cast<char*>(value.data()), DTYPE_FLOAT, nn, OM_SET_ARRAY_COPY);
    return ncells;
}

void GroupCluster(benchmark::State& state) {
    state.counters["solids"] = static_cast<double>(build());
    for (auto _ : state)
        if (KZfunc_group_cluster(at("model"), at("clusters")) != 1) state.SkipWithError("group_cluster failed");
    int n = 0;
    OMget_name_int_val(at("clusters"), OMstr_to_name("ncluster"), &n);
    state.counters["clusters"] = n;
}

void ExtractFacenode(benchmark::State& state) {
    state.counters["solids"] = static_cast<double>(build());
    for (auto _ : state)
        if (KZfunc_extract_facenode(at("model"), at("faces")) != 1) state.SkipWithError("extract_facenode failed");
    OMobj_id cs;
    int n = 0;
    FLDget_cell_set(at("faces"), 0, &cs);
    FLDget_ncells(cs, &n);
    state.counters["faces"] = n;
}

}  // namespace

BENCHMARK(GroupCluster)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractFacenode)->Unit(benchmark::kMillisecond);
