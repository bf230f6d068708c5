// Field library: a field of one million tetrahedra built through the FLD calls and read back, its mesh
// information, and an iso-surface of a uniform volume field through the mesh information.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kit.h"
#include "util.h"

namespace {

constexpr xp_long kCells = 1000000;

// Nodes, coordinates and one cell set of kCells tetrahedra (a strip) through the FLD calls.
OMobj_id build_tets(OMobj_id f) {
    const xp_long ncells = kCells, nnodes = ncells + 3;
    FLDset_nnodes(f, nnodes);
    FLDset_nspace(f, 3);
    float* xyz = nullptr;
    xp_long n = 0;
    FLDget_coord_n(f, &xyz, &n, OM_GET_ARRAY_WR);
    for (xp_long i = 0; i < n; ++i) xyz[i] = static_cast<float>(i % 1000);
    ARRfree(xyz);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tet");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, ncells);
    auto* conn = static_cast<xp_long*>(ARRalloc(nullptr, DTYPE_LONG, 4 * ncells, 0));
    for (xp_long c = 0; c < ncells; ++c)
        for (int k = 0; k < 4; ++k) conn[4 * c + k] = c + k;
    FLDset_node_connect_w(cs, conn, 4 * ncells, OM_SET_ARRAY_FREE);
    return cs;
}

void BM_MillionTetField(benchmark::State& state) {
    kz::kit::reset();
    kz::kit::load_v_text("Field f;");
    OMobj_id f = OMfind_str_subobj(OMroot_obj(), "f", OM_OBJ_RD);
    for (auto _ : state) {
        OMobj_id cs = build_tets(f);
        xp_long n = 0;
        FLDset_node_data_ncomp(f, 1);
        FLDset_node_data_comp(f, 0, 1, "value", "");
        int type = DTYPE_FLOAT;
        char* data = nullptr;
        FLDget_node_data_n(f, 0, &type, &data, &n, OM_GET_ARRAY_WR);
        for (xp_long i = 0; i < n; ++i) reinterpret_cast<float*>(data)[i] = static_cast<float>(i);
        ARRfree(data);
        // read back
        xp_long* rc = nullptr;
        FLDget_node_connect_w(cs, &rc, &n, OM_GET_ARRAY_RD);
        xp_long sum = 0;
        for (xp_long i = 0; i < n; i += 4) sum += rc[i];
        ARRfree(rc);
        const float* rx = nullptr;
        FLDget_coord_n(f, const_cast<float**>(&rx), &n, OM_GET_ARRAY_RD);
        double s = 0;
        for (xp_long i = 0; i < n; i += 3) s += rx[i];
        ARRfree(const_cast<float*>(rx));
        float lo, hi;
        FLDget_node_data_minmax(f, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi));
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_MillionTetField)->Unit(benchmark::kMillisecond);

// The mesh information that the mapping routines take: a snapshot of a field of one million tetrahedra.
void BM_MeshInfoMillionTets(benchmark::State& state) {
    kz::kit::reset();
    kz::kit::load_v_text("Field f;");
    OMobj_id f = OMfind_str_subobj(OMroot_obj(), "f", OM_OBJ_RD);
    build_tets(f);
    for (auto _ : state) {
        void* info = nullptr;
        FLDget_mesh_info(f, &info);
        benchmark::DoNotOptimize(info);
        FLDfree_mesh_info(info);
    }
}
BENCHMARK(BM_MeshInfoMillionTets)->Unit(benchmark::kMillisecond);

// An iso-surface of a uniform volume field of 160^3 nodes through the mesh information (no connectivity):
// the sphere of the distance from the centre.
void BM_UniformGridIsoSurface(benchmark::State& state) {
    kz::kit::reset();
    kz::kit::load_v_text("Field_Unif vol;");
    OMobj_id f = OMfind_str_subobj(OMroot_obj(), "vol", OM_OBJ_RD);
    const int n = 160;
    int dims[3] = {n, n, n};
    FLDset_dims(f, dims);
    float corners[6] = {0, 0, 0, 1, 1, 1};
    FLDset_points(f, corners, 2, OM_SET_ARRAY_COPY);
    std::vector<float> val(static_cast<size_t>(n) * n * n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                double x = i / (n - 1.0) - 0.5, y = j / (n - 1.0) - 0.5, z = k / (n - 1.0) - 0.5;
                val[(static_cast<size_t>(k) * n + j) * n + i] = static_cast<float>(std::sqrt(x * x + y * y + z * z));
            }
    double zero = 0;
    for (auto _ : state) {
        void* info = nullptr;
        FLDget_mesh_info(f, &info);
        xp_long nn = 0, nl = 0, nt = 0;
        xp_long *a = nullptr, *b = nullptr, *lines = nullptr, *tris = nullptr;
        UTILisosurf(info, val.data(), DTYPE_FLOAT, 0, &zero, 0.35, &nn, &a, &b, &nl, &lines, nullptr, &nt, &tris,
                    nullptr, nullptr, nullptr);
        std::vector<float> t(static_cast<size_t>(nn)), p(static_cast<size_t>(nn) * 3);
        UTILget_param(nn, DTYPE_FLOAT, val.data(), 0.35, a, b, t.data());
        UTILeval_coord(info, nn, a, b, t.data(), p.data());
        benchmark::DoNotOptimize(p.data());
        state.counters["triangles"] = static_cast<double>(nt);
        for (void* q : {(void*)a, (void*)b, (void*)lines, (void*)tris}) ARRfree(q);
        FLDfree_mesh_info(info);
    }
}
BENCHMARK(BM_UniformGridIsoSurface)->Unit(benchmark::kMillisecond);

}  // namespace
