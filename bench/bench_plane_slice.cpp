// Slicing a model of 998,250 tetrahedra (55^3 cubes of six) by a cutting plane, as the network does it:
// plane_dist gives every node its coordinate along the plane's normal, and the kit's iso-surface of those values
// at "dist" is the cut. BM_TurnThenCut turns the plane (plane_dist remakes the node values) and cuts;
// BM_MoveThenCut moves it along its normal (only "dist" changes) and cuts. The argument is the width of the
// connectivity the cut reads: 64 as a network builds it, 32 as the model readers keep a loaded file's.
//
// With KZ_BENCH_DATA set to a folder, the mesh (coord.f32, conn.i64), the two planes (planes.txt: a point and a
// normal per line) and our triangle counts of the last cut after a turn and after a move (ours.i32) are written there for
// bench/compare_plane_slice_vtk.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/grid_mesh.h"
#include "arr.h"
#include "bench_kit.h"
#include "utilmap/KZutilmap.h"

namespace {

using kz_bench::find;

constexpr int kCubes = 55;
constexpr float kH = 0.5f;  // cube size: the model spans 0 .. 27.5

// The plane's 4x4 transform (row vectors, translation in the fourth row): its local z turned to `normal`, its
// origin at `at`. Two turns about x, by `angle` degrees, then about y by half of it.
struct Plane {
    float mat[16];
    float at[3];
    float normal[3];
};

Plane plane(float angle, float height) {
    const float a = angle * 3.14159265f / 180.0f, b = a / 2;
    const float rx[9] = {1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)};
    const float ry[9] = {std::cos(b), 0, -std::sin(b), 0, 1, 0, std::sin(b), 0, std::cos(b)};
    Plane p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int k = 0; k < 3; ++k) s += rx[3 * i + k] * ry[3 * k + j];
            p.mat[4 * i + j] = s;
        }
    const float c = kCubes * kH / 2;
    p.at[0] = c, p.at[1] = c, p.at[2] = height;
    p.mat[12] = p.at[0], p.mat[13] = p.at[1], p.mat[14] = p.at[2];
    p.mat[15] = 1;
    for (int j = 0; j < 3; ++j) p.normal[j] = p.mat[8 + j];
    return p;
}

const Plane kPlanes[2] = {plane(20, 13.0f), plane(35, 14.0f)};

struct Network {
    kz_test::GridMesh mesh;
    std::vector<int> tris = {0, 0};  // triangles of the last cut after a turn, after a move
    Network() {
        kz_bench::start_program();
        kz::kit::load_v_text("Field model; Field_Unif pl { nspace = 3; ndim = 2; }; group Knparam { long nnodes = 0; "
                             "long min_node[]; long max_node[]; float tpar[]; }; Knparam np;",
                             "bench");
        mesh = kz_test::grid_mesh(kCubes, kCubes, kCubes, true, kH);
        kz_bench::tet_field(find("model"), mesh.nnodes, mesh.coord, mesh.conn);
        kz::kit::load_v_text("Field model32;", "bench");
        kz_bench::tet_field(find("model32"), mesh.nnodes, mesh.coord, mesh.conn);
        std::vector<int> narrow(mesh.conn.begin(), mesh.conn.end());
        OMset_array(find("model32.cell_set[0].node_connect_list"), DTYPE_INT, narrow.data(),
                    static_cast<xp_long>(narrow.size()), OM_SET_ARRAY_COPY);
        const int dims[2] = {2, 2};
        FLDset_dims(find("pl"), dims);
        float corners[6] = {-1, -1, 0, 1, 1, 0};
        FLDset_points(find("pl"), corners, 2, OM_SET_ARRAY_COPY);
        FLDset_xform(find("pl"), kPlanes[0].mat);
        kz::kit::load_v_text("plane_dist pd { in => <-.model; plane => <-.pl; };", "bench");
        kz::kit::run_until_idle();
    }
    // The iso-surface of plane_dist's values at "dist" on the model of that connectivity width: its triangle count.
    int cut(int width) {
        void* info = nullptr;
        char* values = nullptr;
        int type = 0, size = 0;
        double level = 0;
        OMget_real_val(find("pd.dist"), &level);
        FLDget_node_data(find("pd.out"), 0, &type, &values, &size, OM_GET_ARRAY_RD);
        FLDget_mesh_info(find(width == 32 ? "model32" : "model"), &info);
        int nn = 0, nl = 0, nt = 0;
        float* coords = nullptr;
        xp_long *lines = nullptr, *tri = nullptr;
        KZutilmap_isosurface(info, values, type, &level, &nn, &coords, &nl, &lines, &nt, &tri, nullptr, nullptr,
                             find("np"));
        benchmark::DoNotOptimize(coords);
        for (void* p : {static_cast<void*>(coords), static_cast<void*>(lines), static_cast<void*>(tri),
                        static_cast<void*>(values)})
            if (p) ARRfree(p);
        FLDfree_mesh_info(info);
        return nt;
    }
    void write(const char* dir) const {
        auto dump = [&](const std::string& name, const void* p, size_t bytes) {
            kz_bench::write_raw(std::string(dir) + "/" + name, p, bytes);
        };
        dump("coord.f32", mesh.coord.data(), mesh.coord.size() * sizeof(float));
        dump("conn.i64", mesh.conn.data(), mesh.conn.size() * sizeof(int64_t));
        dump("ours.i32", tris.data(), tris.size() * sizeof(int));
        std::string text;
        for (const Plane& p : kPlanes) {
            char line[200];
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g\n", p.at[0], p.at[1], p.at[2],
                          p.normal[0], p.normal[1], p.normal[2]);
            text += line;
        }
        dump("planes.txt", text.data(), text.size());
    }
};

Network& network() {
    static Network n;
    return n;
}

void BM_TurnThenCut(benchmark::State& state) {
    Network& n = network();
    int k = 0, nt = 0;
    for (auto _ : state) {
        k ^= 1;
        FLDset_xform(find("pl"), const_cast<float*>(kPlanes[k].mat));
        kz::kit::run_until_idle();
        nt = n.cut(static_cast<int>(state.range(0)));
    }
    state.counters["triangles"] = nt;
    n.tris[0] = nt;
}
BENCHMARK(BM_TurnThenCut)->Arg(64)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveThenCut(benchmark::State& state) {
    Network& n = network();
    FLDset_xform(find("pl"), const_cast<float*>(kPlanes[0].mat));
    kz::kit::run_until_idle();
    int k = 0, nt = 0;
    for (auto _ : state) {
        k ^= 1;
        // along the normal by ±0.25, back and forth
        float m[16];
        for (int i = 0; i < 16; ++i) m[i] = kPlanes[0].mat[i];
        for (int j = 0; j < 3; ++j) m[12 + j] += (k ? 0.25f : 0.0f) * kPlanes[0].normal[j];
        FLDset_xform(find("pl"), m);
        kz::kit::run_until_idle();
        nt = n.cut(static_cast<int>(state.range(0)));
    }
    state.counters["triangles"] = nt;
    n.tris[1] = nt;
    if (const char* dir = std::getenv("KZ_BENCH_DATA")) n.write(dir);
}
BENCHMARK(BM_MoveThenCut)->Arg(64)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
