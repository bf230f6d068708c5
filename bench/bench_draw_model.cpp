// The draw step of draw_model on a model of 998,250 tetrahedra (55^3 cubes of six) in four solid groups, slabs
// along x; groups 1 and 2 drop the faces of their common interface (share 1). One draw from a parameter change
// to the four outputs.
//
// With KZ_BENCH_DATA set to a folder, the mesh and the group of every tetrahedron are written there as raw
// little-endian files (coord.f32, conn.i64, group.i32) with our triangle counts per group (ours.i32) for
// bench/compare_draw_model_vtk.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/grid_mesh.h"
#include "bench_kit.h"

namespace {

constexpr int kCubes = 55;

using kz_bench::find;
using kz_bench::set_ints;

struct Network {
    kz_test::GridMesh mesh;
    std::vector<int> group;
    Network() {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        kz::studio::load_program_types();
        kz::kit::load_v_text("Field model; KgeomAfterForm geom;");
        mesh = kz_test::grid_mesh(kCubes, kCubes, kCubes, true, 0.5f);
        kz_bench::tet_field(find("model"), mesh.nnodes, mesh.coord, mesh.conn);
        std::vector<int> keys(static_cast<size_t>(mesh.ncells)), counts(10, 0);
        for (int64_t i = 0; i < mesh.ncells; ++i) {
            const int x = static_cast<int>((i / 6) % kCubes);
            const int g = x * 4 / kCubes;
            group.push_back(g);
            keys[i] = 1 << g;
            ++counts[g];
        }
        OMobj_id geom = find("geom");
        OMset_name_int_val(geom, OMstr_to_name("nnodes"), static_cast<int>(mesh.nnodes));
        OMset_name_int_val(geom, OMstr_to_name("nsolid"), static_cast<int>(mesh.ncells));
        set_ints("geom.bones_solid", counts);
        set_ints("geom.soprop", keys);
        kz::kit::load_v_text("draw_model dm { in => <-.model; geom_in => <-.geom; };");
        std::vector<int> vis(30, 0), share(30, 0);
        for (int g = 0; g < 4; ++g) vis[g] = 1;
        share[1] = share[2] = 1;
        set_ints("dm.stock.vis", vis);
        set_ints("dm.stock.share", share);
        kz::kit::run_until_idle();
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
        dump("group.i32", group.data(), group.size() * sizeof(int));
        std::vector<int> tris;
        int n = 0;
        FLDget_ncell_sets(find("dm.out1"), &n);
        for (int i = 0; i < n; ++i) {
            OMobj_id cs;
            int c = 0;
            FLDget_cell_set(find("dm.out1"), i, &cs);
            FLDget_ncells(cs, &c);
            tris.push_back(c);
        }
        dump("ours.i32", tris.data(), tris.size() * sizeof(int));
    }
};

void BM_DrawModel(benchmark::State& state) {
    static Network n;
    OMobj_id size = find("dm.sphere_size");
    int v = 0;
    for (auto _ : state) {
        OMset_real_val(size, 1.0 + (++v & 1));  // a redraw of the same model
        kz::kit::run_until_idle();
    }
    if (const char* dir = std::getenv("KZ_BENCH_DATA")) n.write(dir);
}
BENCHMARK(BM_DrawModel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
