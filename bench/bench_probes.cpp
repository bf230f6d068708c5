// One update of the result probe probe_solv on a result of about one million tetrahedra (55 × 55 × 55 cubes of
// six each, 998,250 solids, 175,616 nodes, solver version 2): one picked node, 1,000 picked solids spread over
// the mesh, and every solid picked. Each update gathers the result, builds the text and the highlight field.
// With KZ_PROBE_BENCH_DIR set the mesh and the probed places (the node's position, the solids' centres) are
// written there for bench/compare_probe_vtk.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/grid_mesh.h"
#include "ev.h"
#include "fld.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"

namespace {

constexpr int kN = 55;

OMobj_id obj(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW); }

template <class T>
void dump(const char* name, const std::vector<T>& v) {
    // Without the variable nothing is written. The files are bare values in the machine's byte
    // order with no header, so a reader has to know the type and count beforehand.
    const char* dir = std::getenv("KZ_PROBE_BENCH_DIR");
    if (!dir) return;
    const std::string p = std::string(dir) + "/" + name;
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
        std::fwrite(v.data(), sizeof(T), v.size(), f);
        std::fclose(f);
    }
}

// One mesh serves both the result field and the selection, so the element and node numbers that
// pick() chooses refer to the field the probe reads.
const kz_test::GridMesh& mesh() {
    static const kz_test::GridMesh m = kz_test::grid_mesh(kN, kN, kN, true);
    return m;
}

void setup() {
    static bool done = [] {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        if (kz::studio::load_program_types() != 1) std::abort();
        // The probe is linked to an empty result and an empty selection. The code below fills the
        // result once, and pick() fills the selection before each benchmark.
        if (kz::kit::load_v_text("KresultBase result; KmodelForm pick; probe_solv probe { in => <-.result; "
                                 "model_in => <-.pick; };",
                                 "bench") != 1)
            std::abort();
        const kz_test::GridMesh& m = mesh();
        OMobj_id f = obj("result");
        // The setters take writable pointers, hence the copy of the const mesh data.
        // OM_SET_ARRAY_COPY makes the field keep its own copy, so the local vectors here may go
        // out of scope.
        std::vector<float> xyz = m.coord;
        FLDset_nnodes(f, m.nnodes);
        FLDset_nspace(f, 3);
        FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY);
        std::vector<float> disp(xyz.size());
        // The displacement is a thousandth of the position, so a node at x = 10 moves by 0.01 in
        // x.
        for (size_t i = 0; i < disp.size(); ++i) disp[i] = 0.001f * xyz[i];
        FLDset_node_data_ncomp(f, 1);
        FLDset_node_data_comp(f, 0, 3, "displacement", "");
        FLDset_node_data(f, 0, reinterpret_cast<char*>(disp.data()), DTYPE_FLOAT, static_cast<xp_long>(disp.size()),
                         OM_SET_ARRAY_COPY);
        // Each of the four groups gets two entries with a three-component vector each. For k = 3
        // the indices are 3 and 300, with vectors (1, 2, 3) and (4, 5, 6).
        for (int k = 1; k <= 4; ++k) {
            OMobj_id l = obj(("result.L" + std::to_string(k) + "_data").c_str());
            std::vector<int> idx = {k, 100 * k};
            std::vector<float> v = {1, 2, 3, 4, 5, 6};
            FLDset_nnodes(l, 2);
            FLDset_node_data_ncomp(l, 2);
            FLDset_node_data_comp(l, 0, 1, "node_index", "");
            FLDset_node_data(l, 0, reinterpret_cast<char*>(idx.data()), DTYPE_INT, 2, OM_SET_ARRAY_COPY);
            FLDset_node_data_comp(l, 1, 3, "vec", "");
            FLDset_node_data(l, 1, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY);
        }
        // Clearing the sets first makes the added tetrahedron set number 0, which is the one
        // fetched next.
        FLDset_ncell_sets(f, 0);
        FLDadd_cell_set(f, "Tetra");
        OMobj_id cs;
        FLDget_cell_set(f, 0, &cs);
        FLDset_ncells(cs, m.ncells);
        std::vector<xp_long> conn(m.conn.begin(), m.conn.end());
        FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
        // Components 0 to 8 are floats, the first two with three values per solid and the others
        // with one. Component 9 holds integers and is set separately below.
        FLDset_cell_data_ncomp(cs, 10);
        for (int c = 0; c < 9; ++c) {
            const int width = c < 2 ? 3 : 1;
            std::vector<float> v(static_cast<size_t>(width * m.ncells));
            // The whole part tells the component and the fraction the place: value 1500 of
            // component 4 is 4 + 500e-6 = 4.0005. The index i counts values, so in a three-wide
            // component solid e starts at 3e.
            for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(c) + 1e-6f * static_cast<float>(i % 1000);
            FLDset_cell_data_comp(cs, c, width, "", "");
            FLDset_cell_data(cs, c, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, static_cast<xp_long>(v.size()),
                             OM_SET_ARRAY_COPY);
        }
        std::vector<int> codes(static_cast<size_t>(m.ncells));
        for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<int>(i % 4);
        FLDset_cell_data_comp(cs, 9, 1, "index", "");
        FLDset_cell_data(cs, 9, reinterpret_cast<char*>(codes.data()), DTYPE_INT, static_cast<xp_long>(codes.size()),
                         OM_SET_ARRAY_COPY);
        OMset_int_val(obj("result.solver_version"), 2);
        // Settles everything the filling has queued, so none of it falls into a timed update.
        kz::kit::run_until_idle();
        dump("coords_f32.raw", m.coord);
        dump("tets_i64.raw", m.conn);
        return true;
    }();
    (void)done;
}

// The selection: one node (kind 0) or `count` solids spread evenly over the mesh (kind 2).
void pick(int kind, int64_t count) {
    const kz_test::GridMesh& m = mesh();
    std::vector<int> numbs, group, lists;
    std::vector<float> places;
    if (kind == 0) {
        // The node halfway through the numbering: 175,616 / 2 = 87,808.
        const int64_t node = m.nnodes / 2;
        numbs.push_back(static_cast<int>(node));
        group.push_back(0);
        places.assign(m.coord.begin() + 3 * node, m.coord.begin() + 3 * node + 3);
    } else {
        // For 1,000 of 998,250 solids the step is 998, giving solids 0, 998 and so on up to
        // 997,002. With every solid picked it is 1. The count must lie between 1 and the number of
        // solids: zero would divide by zero, and a larger one would pick solid 0 repeatedly.
        const int64_t step = m.ncells / count;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t e = i * step;
            numbs.push_back(static_cast<int>(e));
            group.push_back(0);
            // The solid's centre is the mean of its four corners. The same loop appends those
            // corners to lists, so the list has four nodes per picked solid in the order of numbs.
            float c[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const int64_t n = m.conn[4 * e + k];
                lists.push_back(static_cast<int>(n));
                for (int j = 0; j < 3; ++j) c[j] += 0.25f * m.coord[3 * n + j];
            }
            places.insert(places.end(), c, c + 3);
        }
    }
    const int n = static_cast<int>(numbs.size());
    OMset_int_val(obj("pick.accept"), 1);
    // The counts of the kinds not picked are set to zero, so a selection left by an earlier
    // benchmark no longer counts.
    OMset_int_val(obj("pick.nnodes"), kind == 0 ? n : 0);
    OMset_int_val(obj("pick.nshell"), 0);
    OMset_int_val(obj("pick.nsolid"), kind == 2 ? n : 0);
    OMset_int_val(obj("pick.ngroup"), 1);
    const char* pre = kind == 0 ? "pick.nd_" : "pick.so_";
    OMset_array(obj((std::string(pre) + "numbs").c_str()), OM_TYPE_INT, numbs.data(), n, OM_SET_ARRAY_COPY);
    OMset_array(obj((std::string(pre) + "group").c_str()), OM_TYPE_INT, group.data(), n, OM_SET_ARRAY_COPY);
    if (kind == 2)
        OMset_array(obj("pick.so_lists"), OM_TYPE_INT, lists.data(), static_cast<xp_long>(lists.size()),
                    OM_SET_ARRAY_COPY);
    // The update caused by the new selection runs here, before the timed loop in probe() begins.
    kz::kit::run_until_idle();
    // The name depends only on the kind and on whether all solids are picked, so any other count
    // also goes to the file named for 1,000.
    dump(kind == 0 ? "places_node_f32.raw" : count == m.ncells ? "places_all_f32.raw" : "places_1000_f32.raw", places);
}

// One update per iteration: the shell layer of the selection changes (solids ignore it), which runs the probe.
void probe(benchmark::State& st, int expected_lines) {
    int plane = 0;
    for (auto _ : st) {
        // The value alternates 1, 0, 1, so each iteration of a run changes it and queues one
        // update.
        plane = 1 - plane;
        OMset_int_val(obj("pick.sh_plane"), plane);
        kz::kit::run_until_idle();
    }
    // Checked once after the loop, so it covers the last update. An unexpected number of text
    // lines marks the benchmark as failed.
    int nnum = 0;
    OMget_int_val(obj("probe.out_info.nnum"), &nnum);
    if (nnum != expected_lines) st.SkipWithError("probe failed");
}

void BM_ProbeNode(benchmark::State& st) {
    setup();
    pick(0, 1);
    probe(st, 22);
}
BENCHMARK(BM_ProbeNode)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ProbeSolids(benchmark::State& st) {
    setup();
    // An argument of 0 stands for every solid. The expected 19 lines are the same for 1,000 solids
    // and for all of them, so the text doesn't grow with the selection.
    pick(2, st.range(0) == 0 ? mesh().ncells : st.range(0));
    probe(st, 19);
}
BENCHMARK(BM_ProbeSolids)->Arg(1000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
