// copy_faceextend on a model of about 1,000,000 tetrahedra (55^3 cubes of six) in three material groups of
// equal thirds along x, two of them selected: the merged outer surface of the selection (linkface 1) and the
// outer surface per group (linkface 0), one update of the module each.
//
// With KZ_BENCH_DATA set to a folder, the model's nodes, the selected tetrahedra and our face count are
// written there as raw little-endian files (points.f32, tets.i64, ours.i64) for
// bench/compare_face_copies_vtk.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/grid_mesh.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"
#include "vacs/KZvacs.h"

// Builds one tetrahedral model in the object tree, wires a copy_faceextend module to it and times
// direct calls of the module's update function. The network is built on first use and shared by
// both benchmarks, so each sets linkface for itself before its timed loop. After the loop the
// faces of the module's output are counted for the report, and the merged run can also export its
// input and count for comparison.
int KZcopy_faceextend_update(OMobj_id obj, unsigned event_mask, int seq_num);

namespace {

constexpr int kCubes = 55;  // 998,250 tetrahedra
// One separate bit per group, so a selection is the OR of its groups and a tetrahedron belongs to
// it when the AND with its mark is nonzero.
constexpr int kBone1 = 1, kOther1 = 1 << 10, kRubber1 = 1 << 20;

OMobj_id find(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW); }

struct Network {
    kz_test::GridMesh g;
    std::vector<int> marks;
    Network() {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        kz::studio::load_program_types();
        kz::kit::load_v_text("Field model; KgeomAfterForm geom;");
        g = kz_test::grid_mesh(kCubes, kCubes, kCubes, true);
        OMobj_id f = find("model"), cs;
        FLDset_nnodes(f, g.nnodes);
        FLDset_nspace(f, 3);
        FLDset_coord(f, g.coord.data(), static_cast<xp_long>(g.coord.size()), OM_SET_ARRAY_COPY);
        FLDset_ncell_sets(f, 0);
        FLDadd_cell_set(f, "Tetra");
        FLDget_cell_set(f, 0, &cs);
        FLDset_ncells(cs, g.ncells);
        // The connectivity is widened or copied to the element type the call takes; the vector may
        // die with the constructor because the array is set by copy.
        std::vector<xp_long> conn(g.conn.begin(), g.conn.end());
        FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
        // the groups: thirds of the cubes along x
        int counts[3] = {};
        for (int64_t c = 0; c < g.ncells; ++c) {
            // The cast binds first, so this is integer x * 3 / 55. Cube 18 gives 54 / 55 = 0, cube
            // 19 gives 57 / 55 = 1 and cube 37 gives 111 / 55 = 2: the thirds are 19, 18 and 18
            // cubes wide.
            const int third = static_cast<int>((c / 6) % kCubes) * 3 / kCubes;
            ++counts[third];
            marks.push_back(third == 0 ? kBone1 : third == 1 ? kOther1 : kRubber1);
        }
        const int ngaps[3] = {}, ntouchs[3] = {};
        OMobj_id geom = find("geom");
        KZvacs_set_geom_after_param(geom, static_cast<int>(g.nnodes), static_cast<int>(g.ncells), counts[2], 0, ngaps,
                                    ntouchs, 0);
        int bs[10] = {}, bh[10] = {}, os[10] = {}, oh[10] = {}, rs[10] = {};
        bs[0] = counts[0], os[0] = counts[1], rs[0] = counts[2];
        KZvacs_set_geom_after_items(geom, bs, bh, os, oh, rs);
        OMset_array(find("geom.soprop"), OM_TYPE_INT, marks.data(), static_cast<xp_long>(marks.size()),
                    OM_SET_ARRAY_COPY);
        // 1025 = 1 + 1024, that is kBone1 | kOther1; write() must select by the same bits or the
        // exported tetrahedra no longer match the count.
        kz::kit::load_v_text("copy_faceextend cf { in => <-.model; geom_in => <-.geom; solid_fact = 1025; };");
        kz::kit::run_until_idle();
    }
    void write(const char* dir, int64_t faces) const {
        auto dump = [&](const char* name, const void* p, size_t bytes) {
            if (FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
                std::fwrite(p, 1, bytes, f);
                std::fclose(f);
            }
        };
        std::vector<int64_t> tets;
        for (int64_t c = 0; c < g.ncells; ++c)
            if (marks[c] & (kBone1 | kOther1)) tets.insert(tets.end(), &g.conn[4 * c], &g.conn[4 * c] + 4);
        dump("points.f32", g.coord.data(), g.coord.size() * sizeof(float));
        dump("tets.i64", tets.data(), tets.size() * sizeof(int64_t));
        dump("ours.i64", &faces, sizeof faces);
    }
};

Network& net() {
    static Network n;
    return n;
}

// Sums over every cell set of the output, so the count holds however the faces are divided among
// sets.
int64_t faces_out() {
    int n = 0;
    xp_long total = 0;
    OMobj_id out = find("cf.out");
    FLDget_ncell_sets(out, &n);
    for (int i = 0; i < n; ++i) {
        OMobj_id cs;
        xp_long c = 0;
        FLDget_cell_set(out, i, &cs);
        FLDget_ncells_n(cs, &c);
        total += c;
    }
    return total;
}

void run_copy(benchmark::State& state, int linkface) {
    net();
    OMset_int_val(find("cf.linkface"), linkface);
    // Work queued by the new linkface is finished here, outside the timed loop.
    kz::kit::run_until_idle();
    OMobj_id cf = find("cf");
    for (auto _ : state) {
        if (KZcopy_faceextend_update(cf, 0, 0) != 1) state.SkipWithError("copy_faceextend failed");
    }
    state.counters["faces"] = static_cast<double>(faces_out());
}

void BM_Merged(benchmark::State& state) {
    run_copy(state, 1);
    // Runs after the timed loop, so the export does not count towards the result.
    if (const char* dir = std::getenv("KZ_BENCH_DATA")) net().write(dir, faces_out());
}
BENCHMARK(BM_Merged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerGroup(benchmark::State& state) { run_copy(state, 0); }
BENCHMARK(BM_PerGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
