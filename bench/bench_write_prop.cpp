// The property file of a model of about one million tetrahedra (55 x 55 x 55 cubes of six, 2 mm) in a
// 512 x 512 x 300 CT volume (0.4 mm pixels, 0.5 mm slices): the CT sampling alone (17 trilinear samples per
// tetrahedron, as write_prop takes them) and the whole write_prop worker on the object manager.
//
// The CT values (raw little-endian int16, x fastest), the node coordinates (float32 triples) and the
// tetrahedra (int32 quadruples) are written to the folder named by KZ_BENCH_PROP_DIR (default /tmp), as
// kz_bench_prop_ct.raw, kz_bench_prop_nodes.raw and kz_bench_prop_tets.raw, so that
// bench/compare_ct_sampling.py samples the same 17 points per tetrahedron with scipy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "forms/KZforms_mesh.h"
#include "fld.h"
#include "inout/wt_prop/wt_prop.h"
#include "kit.h"
#include "registry.h"
#include "studio.h"
#include "vacs/KZvacs.h"

namespace {

constexpr int kNx = 512, kNy = 512, kNz = 300, kCubes = 55;
constexpr float kDij = 0.4f, kDk = 0.5f, kCell = 2.0f, kOffset = 20.0f;

std::string folder() {
    const char* p = std::getenv("KZ_BENCH_PROP_DIR");
    return p && *p ? p : "/tmp";
}

template <class T>
void write_raw(const std::string& name, const std::vector<T>& v) {
    const std::string path = folder() + "/" + name, tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return;
    const bool ok = std::fwrite(v.data(), sizeof(T), v.size(), f) == v.size();
    if (std::fclose(f) == 0 && ok)
        std::rename(tmp.c_str(), path.c_str());
    else
        std::remove(tmp.c_str());
}

struct Data {
    std::vector<int16_t> ct;
    std::vector<float> cx, cy, cz, nodes;
    std::vector<int> tets;
    Data() {
        ct.resize(size_t(kNx) * kNy * kNz);
        std::mt19937 rng(20261217);
        std::normal_distribution<float> noise(0.0f, 25.0f);
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i) {
                    const double r = std::hypot(i - 256.0, j - 256.0);
                    const float v = r < 90 ? 250.0f : r < 130 ? 1400.0f : r < 200 ? 40.0f : -1000.0f;
                    ct[size_t(i) + size_t(kNx) * (size_t(j) + size_t(kNy) * k)] = int16_t(v + noise(rng));
                }
        for (int i = 0; i < kNx; ++i) cx.push_back(kDij * i);
        for (int j = 0; j < kNy; ++j) cy.push_back(kDij * j);
        for (int k = 0; k < kNz; ++k) cz.push_back(kDk * k);
        const int n = kCubes + 1;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) nodes.insert(nodes.end(), {kOffset + kCell * i, kOffset + kCell * j, kOffset + kCell * k});
        auto node = [n](int i, int j, int k) { return i + n * (j + n * k); };
        static const int ring[7] = {1, 2, 3, 7, 4, 5, 1};  // corners around the diagonal 0-6 of a cube
        for (int k = 0; k < kCubes; ++k)
            for (int j = 0; j < kCubes; ++j)
                for (int i = 0; i < kCubes; ++i) {
                    const int c[8] = {node(i, j, k),         node(i + 1, j, k),     node(i + 1, j + 1, k),
                                      node(i, j + 1, k),     node(i, j, k + 1),     node(i + 1, j, k + 1),
                                      node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
                    for (int t = 0; t < 6; ++t) tets.insert(tets.end(), {c[0], c[ring[t]], c[ring[t + 1]], c[6]});
                }
        write_raw("kz_bench_prop_ct.raw", ct);
        write_raw("kz_bench_prop_nodes.raw", nodes);
        write_raw("kz_bench_prop_tets.raw", tets);
    }
};

const Data& data() {
    static const Data d;
    return d;
}

void BM_SampleCt(benchmark::State& state) {
    const Data& d = data();
    const int64_t ntet = int64_t(d.tets.size() / 4);
    double sink = 0;
    for (auto _ : state) {
        // as write_prop does: the CT's axes prepared once, then every tetrahedron sampled
        const kz::ShortGridSampler ct(KimgDims{kNx, kNy, kNz}, d.ct.data(), 1, d.cx.data(), d.cy.data(), d.cz.data());
        for (int64_t t = 0; t < ntet; ++t) {
            float corners[12];
            for (int q = 0; q < 4; ++q) std::memcpy(&corners[3 * q], &d.nodes[3 * size_t(d.tets[4 * t + q])], 12);
            sink += kz::wtprop::ct_mean(ct, corners);
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * ntet);
}
BENCHMARK(BM_SampleCt)->Unit(benchmark::kMillisecond);

void BM_WriteProp(benchmark::State& state) {
    const Data& d = data();
    kz::kit::reset();
    KZapp_add_named_funcs(nullptr, nullptr);
    kz::studio::load_program_types();
    if (kz::kit::load_v_text("Field model; Field_Rect ct { ndim = 3; nspace = 3; nnode_data = 1; node_data_type = 2; };\n"
                             "KgeomAfterForm geom; KsetForm settings; KphanForm phan; KpropForm prop;\n",
                             "bench") != 1)
        return state.SkipWithError("the objects do not load");
    auto find = [](const char* n) { return OMfind_str_subobj(OMroot_obj(), n, OM_OBJ_RW); };
    OMobj_id model = find("model"), ct = find("ct"), geom = find("geom"), prop = find("prop");
    const int nnodes = int(d.nodes.size() / 3), nsolid = int(d.tets.size() / 4);
    std::vector<float> xyz = d.nodes;
    FLDset_nnodes(model, nnodes);
    FLDset_nspace(model, 3);
    FLDset_coord(model, xyz.data(), xp_long(xyz.size()), OM_SET_ARRAY_COPY);
    FLDset_ncell_sets(model, 0);
    FLDadd_cell_set(model, "Tet");
    OMobj_id cs;
    FLDget_cell_set(model, 0, &cs);
    FLDset_ncells(cs, nsolid);
    std::vector<xp_long> conn(d.tets.begin(), d.tets.end());
    FLDset_node_connect_w(cs, conn.data(), xp_long(conn.size()), OM_SET_ARRAY_COPY);
    const int dims[3] = {kNx, kNy, kNz};
    FLDset_dims(ct, dims);
    std::vector<float> pts;
    for (float x : d.cx) pts.insert(pts.end(), {x, 0.0f, 0.0f});
    for (float y : d.cy) pts.insert(pts.end(), {0.0f, y, 0.0f});
    for (float z : d.cz) pts.insert(pts.end(), {0.0f, 0.0f, z});
    FLDset_points(ct, pts.data(), xp_long(pts.size() / 3), OM_SET_ARRAY_COPY);
    FLDset_node_data_comp(ct, 0, 1, "", "signed");
    std::vector<int16_t> v = d.ct;
    FLDset_node_data(ct, 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT, xp_long(v.size()), OM_SET_ARRAY_COPY);
    const int zero3[3] = {0, 0, 0}, zero2[2] = {0, 0};
    KZvacs_set_geom_after_param(geom, nnodes, nsolid, 0, 0, zero3, zero3, 1);
    KZvacs_set_geom_after_truss_param(geom, zero2);
    int* so = nullptr;
    KZvacs_setp_geom_after_soprop(geom, &so);
    for (int i = 0; i < nsolid; ++i) so[i] = 1;
    KZvacs_free_array(so);
    const int laws[6] = {1, 5, 1, 1, 1, 1};
    KZvacs_set_prop_bones_mode(prop, 0, 1);
    KZvacs_set_prop_bones_hvalues(prop, 0, laws);
    const double zero = 0, xs[2] = {0, 0};
    KZvacs_set_phaninf_graph(find("phan"), xs, xs, &zero, &zero, zero2, 0);
    const std::string base = folder() + "/kz_bench_prop.sys";
    PRJform_mesh mesh{};
    std::memcpy(mesh.magic, "MES8.0\0\0", 8);
    KZforms_write_mesh((folder() + "/kz_bench_prop.mesh").c_str(), &mesh);
    for (auto _ : state)
        if (KZfunc_write_prop(model, geom, find("settings"), ct, find("phan"), prop, base.c_str()) != 1)
            return state.SkipWithError("write_prop failed");
    state.SetItemsProcessed(state.iterations() * nsolid);
}
BENCHMARK(BM_WriteProp)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
