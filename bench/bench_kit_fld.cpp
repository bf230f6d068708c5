// Field library: a field of one million tetrahedra built through the FLD calls and read back.
#include <benchmark/benchmark.h>

#include "kit.h"

namespace {

void BM_MillionTetField(benchmark::State& state) {
    kz::kit::reset();
    kz::kit::load_v_text("Field f;");
    OMobj_id f = OMfind_str_subobj(OMroot_obj(), "f", OM_OBJ_RD);
    const xp_long ncells = 1000000, nnodes = ncells + 3;
    for (auto _ : state) {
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

}  // namespace
