// cell2node_solv with node output on a result of 998,250 tetrahedra (55^3 cubes of six) in ten bone groups (by
// cube, in turn): one update from a parameter change to the node values, with every group selected and with
// half of them (groups 0-4). The values are one element of a three-element stress component. The second argument
// is the width of the result's connectivity: 64 as a network builds it, 32 as the model readers keep a loaded
// file's.
//
// With KZ_BENCH_DATA set to a folder, the mesh, the element values and our node values of the run with every
// group are written there as raw little-endian files (coord.f32, conn.i64, cells.f32, ours.f32) for
// bench/compare_cell2node_vtk.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/grid_mesh.h"
#include "bench_kit.h"

namespace {

constexpr int kCubes = 55;
constexpr int kGroups = 10;

using kz_bench::find;
using kz_bench::set_ints;

struct Network {
    kz_test::GridMesh mesh;
    std::vector<float> stress;  // 3 per cell
    Network() {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        kz::studio::load_program_types();
        kz::kit::load_v_text("KresultBase result; KgeomAfterForm geom;");
        mesh = kz_test::grid_mesh(kCubes, kCubes, kCubes, true, 0.5f);
        kz_bench::tet_field(find("result"), mesh.nnodes, mesh.coord, mesh.conn);
        OMobj_id cs;
        FLDget_cell_set(find("result"), 0, &cs);
        std::vector<int> keys(static_cast<size_t>(mesh.ncells));
        std::vector<int> counts(kGroups, 0);
        stress.resize(static_cast<size_t>(mesh.ncells) * 3);
        for (int64_t i = 0; i < mesh.ncells; ++i) {
            const int g = static_cast<int>((i / 6) % kGroups);
            keys[i] = 1 << g;
            ++counts[g];
            for (int k = 0; k < 3; ++k) stress[3 * i + k] = static_cast<float>((i * 7919 + 104729 * k) % 100003) * 0.01f;
        }
        FLDset_cell_data_ncomp(cs, 1);
        FLDset_cell_data_comp(cs, 0, 3, "ouryoku", "");
        FLDset_cell_data(cs, 0, reinterpret_cast<char*>(stress.data()), DTYPE_FLOAT,
                         static_cast<xp_long>(stress.size()), OM_SET_ARRAY_COPY);
        OMobj_id geom = find("geom");
        OMset_name_int_val(geom, OMstr_to_name("nnodes"), static_cast<int>(mesh.nnodes));
        OMset_name_int_val(geom, OMstr_to_name("nsolid"), static_cast<int>(mesh.ncells));
        set_ints("geom.bones_solid", counts);
        set_ints("geom.soprop", keys);
        kz::kit::load_v_text(
            "cell2node_solv c2n { in => <-.result; geom_in => <-.geom; solid_vec = 1; tonode = 1; select_mmx = 1; };");
        kz::kit::run_until_idle();
    }
    // The result's connectivity at the given width, the same node numbers.
    void set_width(int width) {
        OMobj_id list = find("result.cell_set[0].node_connect_list");
        if (width == 32) {
            std::vector<int> narrow(mesh.conn.begin(), mesh.conn.end());
            OMset_array(list, DTYPE_INT, narrow.data(), static_cast<xp_long>(narrow.size()), OM_SET_ARRAY_COPY);
        } else {
            std::vector<xp_long> wide(mesh.conn.begin(), mesh.conn.end());
            OMset_array(list, DTYPE_LONG, wide.data(), static_cast<xp_long>(wide.size()), OM_SET_ARRAY_COPY);
        }
    }
    void write(const char* dir) const {
        auto dump = [&](const std::string& name, const void* p, size_t bytes) {
            if (FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
                std::fwrite(p, 1, bytes, f);
                std::fclose(f);
            }
        };
        dump("coord.f32", mesh.coord.data(), mesh.coord.size() * sizeof(float));
        dump("conn.i64", mesh.conn.data(), mesh.conn.size() * sizeof(int64_t));
        std::vector<float> element(static_cast<size_t>(mesh.ncells));
        for (size_t i = 0; i < element.size(); ++i) element[i] = stress[3 * i + 1];
        dump("cells.f32", element.data(), element.size() * sizeof(float));
        float* v = nullptr;
        xp_long n = 0;
        int type = DTYPE_FLOAT;
        if (FLDget_node_data_n(find("c2n.out"), 0, &type, reinterpret_cast<char**>(&v), &n, OM_GET_ARRAY_RD) == 1) {
            dump("ours.f32", v, static_cast<size_t>(n) * sizeof(float));
            ARRfree(v);
        }
    }
};

Network& net() {
    static Network n;
    return n;
}

// range(0): the group selection word; range(1): the connectivity's width.
void BM_Cell2NodeSolv(benchmark::State& state) {
    Network& n = net();
    n.set_width(static_cast<int>(state.range(1)));
    OMset_int_val(find("c2n.solid_fact"), static_cast<int>(state.range(0)));
    kz::kit::run_until_idle();
    OMobj_id order = find("c2n.order");
    int v = 0;
    for (auto _ : state) {
        OMset_int_val(order, ++v & 1);  // passed through only: the update runs again on the same data
        kz::kit::run_until_idle();
    }
    xp_long nn = 0;
    FLDget_nnodes_n(find("c2n.out"), &nn);
    state.counters["nodes"] = static_cast<double>(nn);
    if (state.range(0) == (1 << kGroups) - 1 && state.range(1) == 64)
        if (const char* dir = std::getenv("KZ_BENCH_DATA")) n.write(dir);
}
BENCHMARK(BM_Cell2NodeSolv)
    ->ArgsProduct({{(1 << kGroups) - 1, (1 << (kGroups / 2)) - 1}, {64, 32}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
