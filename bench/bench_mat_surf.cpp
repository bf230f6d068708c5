// Material assignment by rules on a large model: seven ROI rules whose surfaces are closed lat-long
// ellipsoids of about 200,000 triangles each (three nested, four disjoint) and a model of about 1,000,000
// tetrahedra in 20 kinds (bands of distance from the centre). One upd of KZsort_mat_surf from "go" to
// kind2prop, and its parts: private copies of the slots, a fresh inside test answering the 20 points, the grid
// builds a query of many points would make, the walk for representatives and the test on built grids, on 1
// thread and on all processors (0: KZ_THREADS, else every processor). Also the rebuild of edit_materialextend's stock on the model.
//
// With KZ_BENCH_DATA set to a folder, the surfaces, the representative points and our answers are written
// there as raw little-endian files (surfN_points.f32, surfN_tris.i64, points.f32, ours.i32) for
// bench/compare_mat_surf_vtk.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cnalg/KZcnalg.h"
#include "kit.h"
#include "../tests/grid_mesh.h"
#include "manipul/edt_mate/edt_mate.h"
#include "manipul/mat_surf/mat_surf.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kLat = 317, kLon = 317;  // 2 * 317 * 316 = 200,344 triangles
constexpr int kCubes = 55;             // 55^3 cubes of six tetrahedra: 998,250 tetrahedra
constexpr float kHalf = 80.0f;
constexpr int kKinds = 20;

struct Ellipsoid {
    float c[3], r[3];
};
const Ellipsoid kSurfaces[7] = {
    {{0, 0, 0}, {70, 60, 50}},     {{0, 0, 0}, {45, 40, 35}},     {{0, 0, 0}, {20, 18, 16}},
    {{-60, -60, 60}, {12, 10, 8}}, {{60, -60, 60}, {12, 10, 8}}, {{-60, 60, -60}, {12, 10, 8}},
    {{60, 60, -60}, {12, 10, 8}},
};

void ellipsoid(const Ellipsoid& e, std::vector<float>& xyz, std::vector<int64_t>& tri) {
    auto put = [&](double th, double ph) {
        xyz.push_back(static_cast<float>(e.c[0] + e.r[0] * std::sin(th) * std::cos(ph)));
        xyz.push_back(static_cast<float>(e.c[1] + e.r[1] * std::sin(th) * std::sin(ph)));
        xyz.push_back(static_cast<float>(e.c[2] + e.r[2] * std::cos(th)));
    };
    put(0, 0);
    for (int i = 1; i < kLat; ++i)
        for (int j = 0; j < kLon; ++j) put(M_PI * i / kLat, 2 * M_PI * j / kLon);
    const int64_t south = static_cast<int64_t>(xyz.size() / 3);
    put(M_PI, 0);
    auto v = [](int i, int j) { return int64_t{1} + int64_t(i - 1) * kLon + (j % kLon); };
    for (int j = 0; j < kLon; ++j) {
        tri.insert(tri.end(), {0, v(1, j), v(1, j + 1), south, v(kLat - 1, j + 1), v(kLat - 1, j)});
        for (int i = 1; i < kLat - 1; ++i)
            tri.insert(tri.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
    }
}

OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RD); }

void put_cells(OMobj_id f, int64_t nnodes, const std::vector<float>& xyz, const char* type,
               const std::vector<int64_t>& conn, int per) {
    FLDset_nnodes(f, nnodes);
    FLDset_nspace(f, 3);
    std::vector<float> c = xyz;
    FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, type);
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / per);
    std::vector<xp_long> v(conn.begin(), conn.end());
    FLDset_node_connect_w(cs, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

void set_ints(const char* path, std::vector<int> v) {
    OMset_array(find(path), OM_TYPE_INT, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

// The network once per process: mesh blocks, rules, model, geometry group, the rule module and the editor.
struct Network {
    std::vector<std::vector<float>> points;
    std::vector<std::vector<int64_t>> tris;
    std::vector<int> sokind;
    std::vector<float> reps;  // representative points, 3 per kind
    Network() {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        kz::studio::load_program_types();
        kz::kit::load_v_text("KmultiBase mb; Field model; KgeomBeforeForm geom;");
        for (int s = 0; s < 7; ++s) {
            points.emplace_back();
            tris.emplace_back();
            ellipsoid(kSurfaces[s], points.back(), tris.back());
            const std::string slot = "mb.fields[" + std::to_string(s) + "]";
            put_cells(find(slot.c_str()), static_cast<int64_t>(points.back().size() / 3), points.back(), "Tri",
                      tris.back(), 3);
        }
        const float h = 2 * kHalf / kCubes;
        kz_test::GridMesh g = kz_test::grid_mesh(kCubes, kCubes, kCubes, true, h);
        for (float& x : g.coord) x -= kHalf;
        const float rmax = std::sqrt(3.0f) * kHalf;
        for (int64_t c = 0; c < g.ncells; ++c) {
            const int64_t cube = c / 6;
            const int i = static_cast<int>(cube % kCubes), j = static_cast<int>((cube / kCubes) % kCubes),
                      k = static_cast<int>(cube / (int64_t{kCubes} * kCubes));
            const float x = (i + 0.5f) * h - kHalf, y = (j + 0.5f) * h - kHalf, z = (k + 0.5f) * h - kHalf;
            sokind.push_back(std::min(kKinds - 1, static_cast<int>(std::sqrt(x * x + y * y + z * z) / rmax * kKinds)));
        }
        put_cells(find("model"), g.nnodes, g.coord, "Tet", g.conn, 4);
        const std::vector<int64_t> first = kz::mat_surf::representatives(sokind.data(), g.ncells, kKinds);
        for (int64_t cell : first)
            for (int a = 0; a < 3; ++a) {
                float s = 0;
                for (int v = 0; v < 4; ++v) s += g.coord[static_cast<size_t>(3 * g.conn[4 * cell + v] + a)];
                reps.push_back(s / 4.0f);
            }
        // the group: one shell triangle and one key are enough for the stock's rebuild
        OMobj_id geom = find("geom");
        OMset_name_int_val(geom, OMstr_to_name("nnodes"), static_cast<int>(g.nnodes));
        OMset_name_int_val(geom, OMstr_to_name("nsolid"), static_cast<int>(g.ncells));
        OMset_name_int_val(geom, OMstr_to_name("nkind"), kKinds);
        OMset_name_int_val(geom, OMstr_to_name("nshell"), 1);
        OMset_name_int_val(geom, OMstr_to_name("nneighb"), 1);
        OMset_name_int_val(geom, OMstr_to_name("nshkey"), 1);
        set_ints("geom.sokind", sokind);
        set_ints("geom.kind2prop", std::vector<int>(kKinds, -1));
        set_ints("geom.shkind", {0});
        set_ints("geom.shneighbor", {-1});
        set_ints("geom.shkeylists", {0, -1, -1});
        OMobj_id model = find("model");
        FLDadd_cell_set(model, "Tri");
        OMobj_id cs;
        FLDget_cell_set(model, 1, &cs);
        FLDset_ncells(cs, 1);
        xp_long one[3] = {0, 1, 2};
        FLDset_node_connect_w(cs, one, 3, OM_SET_ARRAY_COPY);

        kz::kit::load_v_text("KZsort_mat_surf ms { surf_mesh => <-.mb; mesh => <-.model; mat_conf => <-.geom; };");
        OMobj_id rules = find("ms.rule");
        OMset_array_size(rules, 7);
        for (int r = 0; r < 7; ++r) {
            const std::string p = "ms.rule[" + std::to_string(r) + "].";
            OMset_int_val(find((p + "surf.group").c_str()), r);
            OMset_int_val(find((p + "mat.type").c_str()), r < 3 ? 0 : 1);
            OMset_int_val(find((p + "mat.number").c_str()), r);
        }
        kz::kit::load_v_text("edit_materialextend me;");
        kz::kit::run_until_idle();
    }
    void write(const char* dir, const std::vector<int32_t>& ours) const {
        auto dump = [&](const std::string& name, const void* p, size_t bytes) {
            if (FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
                std::fwrite(p, 1, bytes, f);
                std::fclose(f);
            }
        };
        for (int s = 0; s < 7; ++s) {
            dump("surf" + std::to_string(s) + "_points.f32", points[s].data(), points[s].size() * sizeof(float));
            dump("surf" + std::to_string(s) + "_tris.i64", tris[s].data(), tris[s].size() * sizeof(int64_t));
        }
        dump("points.f32", reps.data(), reps.size() * sizeof(float));
        dump("ours.i32", ours.data(), ours.size() * sizeof(int32_t));
    }
};

Network& net() {
    static Network n;
    return n;
}

void BM_Upd(benchmark::State& state) {
    Network& n = net();
    OMobj_id go = find("ms.go");
    int v = 0;
    for (auto _ : state) {
        OMset_int_val(go, ++v);
        kz::kit::run_until_idle();
    }
    std::vector<int> codes(kKinds);
    int* p = nullptr;
    xp_long count = 0;
    int type = OM_TYPE_INT;
    OMget_array_sz_n(find("geom.kind2prop"), &type, reinterpret_cast<void**>(&p), &count, OM_GET_ARRAY_RD);
    int inside = 0;
    for (xp_long i = 0; i < count; ++i) inside += p[i] != 100;
    ARRfree(p);
    state.counters["kinds_inside"] = inside;
    (void)n;
}
BENCHMARK(BM_Upd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Copies(benchmark::State& state) {
    net();
    for (auto _ : state) {
        for (int s = 0; s < 7; ++s) {
            const std::string slot = "mb.fields[" + std::to_string(s) + "]";
            OMobj_id f = find(slot.c_str()), cs;
            float* xyz = nullptr;
            xp_long* conn = nullptr;
            xp_long n = 0;
            FLDget_coord_n(f, &xyz, &n, OM_GET_ARRAY_COPY);
            FLDget_cell_set(f, 0, &cs);
            FLDget_node_connect_w(cs, &conn, &n, OM_GET_ARRAY_COPY);
            benchmark::DoNotOptimize(conn[0]);
            ARRfree(xyz);
            ARRfree(conn);
        }
    }
}
BENCHMARK(BM_Copies)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh inside test for the seven surfaces, then the 20 points: what one upd asks of it (grids only when
// the points pay for them). Argument: threads (0: every processor).
void BM_AddAndTest(benchmark::State& state) {
    Network& n = net();
    std::vector<int32_t> found(kKinds);
    for (auto _ : state) {
        CrossingNumberAlgorithm cna;
        for (int s = 0; s < 7; ++s)
            cna.add_surface(n.points[s].data(), static_cast<int64_t>(n.points[s].size() / 3), n.tris[s].data(),
                            static_cast<int64_t>(n.tris[s].size() / 3));
        cna.thread_index_of_point(n.reps.data(), kKinds, static_cast<int>(state.range(0)), found.data());
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_AddAndTest)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The seven surfaces with every grid made, as a query of many points has them made.
void BM_Grids(benchmark::State& state) {
    Network& n = net();
    for (auto _ : state) {
        CrossingNumberAlgorithm cna;
        for (int s = 0; s < 7; ++s) {
            cna.add_surface(n.points[s].data(), static_cast<int64_t>(n.points[s].size() / 3), n.tris[s].data(),
                            static_cast<int64_t>(n.tris[s].size() / 3));
            benchmark::DoNotOptimize(cna.grid(s).cells.data());
        }
    }
}
BENCHMARK(BM_Grids)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Walk(benchmark::State& state) {
    Network& n = net();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kz::mat_surf::representatives(n.sokind.data(), static_cast<int64_t>(n.sokind.size()), kKinds));
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The test of the 20 points on surfaces that have their grids.
void BM_Test(benchmark::State& state) {
    Network& n = net();
    CrossingNumberAlgorithm cna;
    for (int s = 0; s < 7; ++s) {
        cna.add_surface(n.points[s].data(), static_cast<int64_t>(n.points[s].size() / 3), n.tris[s].data(),
                        static_cast<int64_t>(n.tris[s].size() / 3));
        cna.grid(s);
    }
    std::vector<int32_t> found(kKinds);
    for (auto _ : state) cna.thread_index_of_point(n.reps.data(), kKinds, static_cast<int>(state.range(0)), found.data());
    if (const char* dir = std::getenv("KZ_BENCH_DATA")) n.write(dir, found);
}
BENCHMARK(BM_Test)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StockRebuild(benchmark::State& state) {
    net();
    OMobj_id in = find("model"), iout = find("geom"), stock = find("me.stock");
    int r = 0;
    for (auto _ : state) r = KZfunc_edit_materialextend_init(in, iout, stock);
    state.counters["result"] = r;
}
BENCHMARK(BM_StockRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
