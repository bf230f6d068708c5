// The extraction tool's selections on a model of 998,250 tetrahedra (55^3 unit cubes of six), all solids in
// one material group: the 1,000 solids nearest to the centre, the solids within a radius of 10 of it, the
// solids in a box of 20 x 20 x 20 turned by 30 degrees about z, and the whole set; and by value, the 1,000
// solids of largest equivalent stress and those whose stress lies in a range (solid i carries
// ((i * 7919) mod 1000003) / 1000). Each execute gathers the candidates (and their centres or values) anew, as
// the module does. bench/compare_extract_vtk.py runs VTK's counterparts and numpy's argsort and mask on the
// same grid and values in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../tests/grid_mesh.h"
#include "bench_kit.h"
#include "filter/extract/extract.h"

namespace {

constexpr int kCubes = 55;
constexpr float kCentre = kCubes / 2.0f;

struct Model {
    bool ready = false;
    int nsolid = 0;
};

OMobj_id at(const char* path) { return kz_bench::find(path); }

// The model field, its analysis-model group, a tool transform and an extracted-model group, made once.
const Model& model() {
    static Model m;
    if (m.ready) return m;
    kz_bench::start_program();
    kz::kit::load_v_text("Field model; KgeomAfterForm geom; Xform xform; KmodelForm out;", "bench");
    kz_test::GridMesh g = kz_test::grid_mesh(kCubes, kCubes, kCubes, true);
    OMobj_id f = at("model");
    FLDset_nnodes(f, g.nnodes);
    FLDset_nspace(f, 3);
    FLDset_coord(f, g.coord.data(), static_cast<xp_long>(g.coord.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(f, 0);
    FLDadd_cell_set(f, "Tetra");
    OMobj_id cs;
    FLDget_cell_set(f, 0, &cs);
    FLDset_ncells(cs, g.ncells);
    std::vector<xp_long> conn(g.conn.begin(), g.conn.end());
    FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY);
    m.nsolid = static_cast<int>(g.ncells);
    OMobj_id geom = at("geom");
    OMset_name_int_val(geom, OMstr_to_name("nnodes"), static_cast<int>(g.nnodes));
    OMset_name_int_val(geom, OMstr_to_name("nsolid"), m.nsolid);
    std::vector<int> bones(10, 0);
    bones[0] = m.nsolid;
    OMset_array(OMfind_subobj(geom, OMstr_to_name("bones_solid"), OM_OBJ_RW), OM_TYPE_INT, bones.data(), 10,
                OM_SET_ARRAY_COPY);
    std::vector<int> soprop(static_cast<size_t>(m.nsolid), 1);
    OMset_array(OMfind_subobj(geom, OMstr_to_name("soprop"), OM_OBJ_RW), OM_TYPE_INT, soprop.data(), m.nsolid,
                OM_SET_ARRAY_COPY);
    // a result of solver version 1: principal stresses and strains (3 each) and the equivalent stress
    kz::kit::load_v_text("model { int solver_version = 1; };", "bench");
    FLDset_cell_data_ncomp(cs, 3);
    FLDset_cell_data_comp(cs, 0, 3, "ouryoku", "");
    FLDset_cell_data_comp(cs, 1, 3, "hizumi", "");
    FLDset_cell_data_comp(cs, 2, 1, "so-ouryoku", "");
    std::vector<float> zero(3 * static_cast<size_t>(m.nsolid), 0.0f), stress(static_cast<size_t>(m.nsolid));
    for (int i = 0; i < m.nsolid; ++i) stress[i] = static_cast<float>((int64_t{i} * 7919) % 1000003) / 1000.0f;
    FLDset_cell_data(cs, 0, reinterpret_cast<char*>(zero.data()), DTYPE_FLOAT, 3 * m.nsolid, OM_SET_ARRAY_COPY);
    FLDset_cell_data(cs, 1, reinterpret_cast<char*>(zero.data()), DTYPE_FLOAT, 3 * m.nsolid, OM_SET_ARRAY_COPY);
    FLDset_cell_data(cs, 2, reinterpret_cast<char*>(stress.data()), DTYPE_FLOAT, m.nsolid, OM_SET_ARRAY_COPY);
    m.ready = true;
    return m;
}

// The tool at the centre, turned by deg about z.
void place(float deg) {
    const float a = deg * 0.01745329251f, c = std::cos(a), s = std::sin(a);
    float mat[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float xlate[3] = {kCentre, kCentre, kCentre};
    OMobj_id x = at("xform");
    OMset_array(OMfind_subobj(x, OMstr_to_name("mat"), OM_OBJ_RW), OM_TYPE_FLOAT, mat, 16, OM_SET_ARRAY_COPY);
    OMset_array(OMfind_subobj(x, OMstr_to_name("xlate"), OM_OBJ_RW), OM_TYPE_FLOAT, xlate, 3, OM_SET_ARRAY_COPY);
}

int selected() {
    int n = 0;
    OMget_name_int_val(at("out"), OMstr_to_name("nsolid"), &n);
    return n;
}

void report(benchmark::State& state) {
    state.counters["selected"] = selected();
    state.counters["solids"] = model().nsolid;
}

void Nearest1000(benchmark::State& state) {
    model();
    place(0);
    for (auto _ : state)
        if (KZfunc_extracter_type10so(at("model"), at("geom"), 1, 0, at("xform"), 1000, at("out")) != 1)
            state.SkipWithError("type10so failed");
    report(state);
}

void Radius10(benchmark::State& state) {
    model();
    place(0);
    const float r = 10;
    for (auto _ : state)
        if (KZfunc_extracter_type11so(at("model"), at("geom"), 1, 0, at("xform"), &r, at("out")) != 1)
            state.SkipWithError("type11so failed");
    report(state);
}

void TurnedBox20(benchmark::State& state) {
    model();
    place(30);
    const float box[3] = {20, 20, 20};
    for (auto _ : state)
        if (KZfunc_extracter_type2so(at("model"), at("geom"), 1, 0, at("xform"), box, at("out")) != 1)
            state.SkipWithError("type2so failed");
    report(state);
}

void WholeSet(benchmark::State& state) {
    model();
    for (auto _ : state)
        if (KZfunc_extracter_type3so(at("model"), at("geom"), 1, 0, at("out")) != 1)
            state.SkipWithError("type3so failed");
    report(state);
}

// Solid result code 6 of version 1: the equivalent stress.
void LargestStress1000(benchmark::State& state) {
    model();
    const float range[2] = {0, 0};
    for (auto _ : state)
        if (KZfunc_extracter_type5sosolv(at("model"), at("geom"), 1, 0, 6, 0, 1000, range, at("out")) != 1)
            state.SkipWithError("type5sosolv failed");
    report(state);
}

void StressRange(benchmark::State& state) {
    model();
    const float range[2] = {200, 300};
    for (auto _ : state)
        if (KZfunc_extracter_type5sosolv(at("model"), at("geom"), 1, 0, 6, 4, 0, range, at("out")) != 1)
            state.SkipWithError("type5sosolv failed");
    report(state);
}

}  // namespace

BENCHMARK(LargestStress1000)->Unit(benchmark::kMillisecond);
BENCHMARK(StressRange)->Unit(benchmark::kMillisecond);
BENCHMARK(Nearest1000)->Unit(benchmark::kMillisecond);
BENCHMARK(Radius10)->Unit(benchmark::kMillisecond);
BENCHMARK(TurnedBox20)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeSet)->Unit(benchmark::kMillisecond);
