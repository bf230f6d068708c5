// The process calculator KZprocvis_calc in contact mode with every solid of a model of about one million
// tetrahedra picked (55 × 55 × 55 cubes of six each, 998,250 solids, 175,616 nodes): the surface faces collected
// and ordered, the contact nodes classified, areas and pressures summed. The contact group's slave side is the
// model's bottom (z = 0), where every node carries a contact force. With KZ_PROCVIS_BENCH_DIR set the mesh is
// written there for bench/compare_procvis_vtk.py.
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

// The object network is built once by setup(), and the benchmark then times repeated runs of the
// calculator on it. The calculator holds references to the result, geom and pick objects, so
// setup() feeds it by filling those three with arrays copied from local vectors. The program types
// have to be loaded before the text that instantiates them, and that text before obj() can find a
// path. Each timed pass writes calc.execute and lets the kit run until idle, and the face count
// read back afterwards decides whether the run counts as valid.
constexpr int kN = 55;

OMobj_id obj(const char* path) { return OMfind_str_subobj(OMroot_obj(), path, OM_OBJ_RW); }

template <class T>
void set_array(const char* path, int type, std::vector<T> v) {
    // The element type is passed separately from T, so the caller must keep the two in agreement.
    // The size counts elements, not bytes. The array is handed over in copy mode because v ends
    // with this call.
    OMset_array(obj(path), type, v.data(), static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY);
}

template <class T>
void dump(const char* name, const std::vector<T>& v) {
    // Without the variable nothing is written, so an ordinary run leaves no files. The output is
    // the bare elements in host byte order with no header, so a reader must know type and shape
    // beforehand.
    const char* dir = std::getenv("KZ_PROCVIS_BENCH_DIR");
    if (!dir) return;
    const std::string p = std::string(dir) + "/" + name;
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
        std::fwrite(v.data(), sizeof(T), v.size(), f);
        std::fclose(f);
    }
}

void setup() {
    // The initialiser of a function-local static runs once, so later calls neither reset the kit
    // nor build the mesh again.
    static bool done = [] {
        kz::kit::reset();
        KZapp_add_named_funcs(nullptr, nullptr);
        if (kz::studio::load_program_types() != 1) std::abort();
        if (kz::kit::load_v_text("KresultBase result; KgeomAfterForm geom; KmodelForm pick; KZprocvis_calc calc { "
                                 "fld_in => <-.result; geom_in => <-.geom; ext_in => <-.pick; };",
                                 "bench") != 1)
            std::abort();
        const kz_test::GridMesh m = kz_test::grid_mesh(kN, kN, kN, true);
        OMobj_id f = obj("result");
        std::vector<float> xyz = m.coord;
        FLDset_nnodes(f, m.nnodes);
        FLDset_nspace(f, 3);
        FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY);
        std::vector<float> disp(xyz.size(), 0.0f);
        FLDset_node_data_ncomp(f, 1);
        FLDset_node_data_comp(f, 0, 3, "displacement", "");
        FLDset_node_data(f, 0, reinterpret_cast<char*>(disp.data()), DTYPE_FLOAT, static_cast<xp_long>(disp.size()),
                         OM_SET_ARRAY_COPY);
        // the bottom nodes: contact forces, and the slave triangles of the contact group
        const int row = kN + 1;
        std::vector<int> bottom, slave;
        std::vector<float> force;
        for (int j = 0; j < row; ++j)
            for (int i = 0; i < row; ++i) {
                // This takes the nodes of the z = 0 layer to be numbered first, with x running
                // fastest: 56 × 56 = 3,136 nodes, 0 to 3,135.
                bottom.push_back(i + row * j);
                force.insert(force.end(), {0.0f, 0.0f, -1.0f});
            }
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i) {
                const int a = i + row * j;
                // Each square is split along the diagonal from a to a + row + 1. With row = 56,
                // the first square gives triangles 0, 1, 57 and 0, 57, 56.
                slave.insert(slave.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
            }
        OMobj_id l2 = obj("result.L2_data");
        FLDset_nnodes(l2, static_cast<xp_long>(bottom.size()));
        FLDset_node_data_ncomp(l2, 2);
        FLDset_node_data_comp(l2, 0, 1, "node_index", "");
        FLDset_node_data(l2, 0, reinterpret_cast<char*>(bottom.data()), DTYPE_INT, static_cast<xp_long>(bottom.size()),
                         OM_SET_ARRAY_COPY);
        FLDset_node_data_comp(l2, 1, 3, "L2_data", "");
        FLDset_node_data(l2, 1, reinterpret_cast<char*>(force.data()), DTYPE_FLOAT, static_cast<xp_long>(force.size()),
                         OM_SET_ARRAY_COPY);
        // Clearing the cell sets first makes the added one number 0, the index it is fetched by
        // below.
        FLDset_ncell_sets(f, 0);
        FLDadd_cell_set(f, "Tetra");
        OMobj_id cs;
        FLDget_cell_set(f, 0, &cs);
        FLDset_ncells(cs, m.ncells);
        std::vector<xp_long> conn(m.conn.begin(), m.conn.end());
        FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
        const int ns = static_cast<int>(m.ncells);
        OMset_int_val(obj("geom.nnodes"), static_cast<int>(m.nnodes));
        OMset_int_val(obj("geom.nsolid"), ns);
        std::vector<int> bones(10, 0);
        bones[0] = ns;
        set_array("geom.bones_solid", OM_TYPE_INT, bones);
        set_array("geom.soprop", OM_TYPE_INT, std::vector<int>(static_cast<size_t>(ns), 1));
        set_array("geom.ntouchs", OM_TYPE_INT, std::vector<int>{0, 1, 0});
        // Both lists receive the same triangles, so the two counts are equal: 2 × 55 × 55 = 6,050.
        set_array("geom.touchgrp[0].ntouch", OM_TYPE_INT,
                  std::vector<int>{static_cast<int>(slave.size() / 3), static_cast<int>(slave.size() / 3)});
        set_array("geom.touchgrp[0].touchmlist", OM_TYPE_INT, slave);
        set_array("geom.touchgrp[0].touchslist", OM_TYPE_INT, slave);
        std::vector<int> all(static_cast<size_t>(ns));
        for (int i = 0; i < ns; ++i) all[i] = i;
        OMset_int_val(obj("pick.accept"), 1);
        OMset_int_val(obj("pick.nsolid"), ns);
        set_array("pick.so_numbs", OM_TYPE_INT, all);
        set_array("pick.so_group", OM_TYPE_INT, std::vector<int>(static_cast<size_t>(ns), 0));
        set_array("pick.so_lists", OM_TYPE_INT, std::vector<int>(m.conn.begin(), m.conn.end()));
        OMset_int_val(obj("calc.solid_fact"), 1);
        OMset_int_val(obj("calc.calc_mode"), 0);
        // Work set off by the assignments above is finished here, so that the first timed pass
        // does not include it.
        kz::kit::run_until_idle();
        dump("coords_f32.raw", m.coord);
        dump("tets_i64.raw", m.conn);
        return true;
    }();
    (void)done;
}

void BM_ContactAllSolids(benchmark::State& st) {
    setup();
    int trigger = 0;
    for (auto _ : st) {
        // The counter is raised before it is written, so every pass stores a new value, starting
        // with 1.
        OMset_int_val(obj("calc.execute"), ++trigger);
        kz::kit::run_until_idle();
    }
    int ncells = 0;
    OMget_int_val(obj("calc.out_param.ncells"), &ncells);
    // The surface of the box has six sides of 55 × 55 squares with two triangles each, 36,300 in
    // all. ncells starts at 0, so a count that was never filled in is reported as a failure as
    // well.
    if (ncells != 6 * 2 * kN * kN) st.SkipWithError("calculation failed");
    st.counters["faces"] = ncells;
}
BENCHMARK(BM_ContactAllSolids)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
