// threshold, iso, isoline, cut, step_fringe and glyph on small meshes with known answers.
#include <algorithm>
#include <cmath>
#include <functional>

#include "../mapper_fixture.h"
#include "mapper/thres/thres.h"

namespace {

class FilterTest : public MapperTest {
protected:
    void SetUp() override {
        MapperTest::SetUp();
        load("int dummy;");
    }
    // A block of nx unit cubes along x of tetrahedra with node data: each component a function of x.
    OMobj_id block(const std::string& name, int nx, std::vector<std::function<float(float)>> comps) {
        OMobj_id f = tet_mesh(name, nx, 1, 1);
        int nn = 0;
        FLDget_nnodes(f, &nn);
        float* c = nullptr;
        int size = 0;
        FLDget_coord(f, &c, &size, OM_GET_ARRAY_RD);
        std::vector<float> xs(nn);
        for (int i = 0; i < nn; ++i) xs[i] = c[3 * i];
        ARRfree(c);
        EXPECT_EQ(FLDset_node_data_ncomp(f, static_cast<int>(comps.size())), 1);
        for (size_t k = 0; k < comps.size(); ++k) {
            std::vector<float> v(nn);
            for (int i = 0; i < nn; ++i) v[i] = comps[k](xs[i]);
            EXPECT_EQ(FLDset_node_data_comp(f, static_cast<int>(k), 1, ("c" + std::to_string(k)).c_str(), "mm"), 1);
            EXPECT_EQ(FLDset_node_data(f, static_cast<int>(k), reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, nn,
                                       OM_SET_ARRAY_COPY),
                      1);
        }
        return f;
    }
    static float x(float v) { return v; }
    int rerun(const std::string& name) {
        int r = -99;
        for (auto& k : run())
            if (k.name == name) r = k.result;
        return r;
    }
    std::pair<float, float> xrange(const Mesh& m) {
        float lo = 1e30f, hi = -1e30f;
        for (size_t i = 0; i < m.nodes(); ++i) {
            lo = std::min(lo, m.xyz[3 * i]);
            hi = std::max(hi, m.xyz[3 * i]);
        }
        return {lo, hi};
    }
};

// ---------------- threshold ----------------

TEST_F(FilterTest, ThresholdClipsNodeDataInEveryMode) {
    block("f", 3, {x});
    add("threshold", "th", "in => <-.f; level1 = 1.5; level2 = 2.5;");
    struct Case {
        int mode;
        double l1, l2;
        float lo, hi;
    };
    const Case cases[] = {{0, 1.5, 2.5, 0, 1.5f}, {1, 1.5, 2.5, 1.5f, 3}, {2, 1.5, 2.5, 1.5f, 2.5f},
                          {2, 2.5, 1.5, 1.5f, 2.5f}, {3, 2.5, 1.5, 0, 3}};
    for (const Case& k : cases) {
        set("th.mode", k.mode);
        set("th.level1", k.l1);
        set("th.level2", k.l2);
        EXPECT_EQ(rerun("th"), 1);
        SCOPED_TRACE("mode " + std::to_string(k.mode));
        Mesh m = mesh("th.out");
        ASSERT_GT(m.nodes(), 0u);
        const auto [lo, hi] = xrange(m);
        EXPECT_NEAR(lo, k.lo, 1e-5);
        EXPECT_NEAR(hi, k.hi, 1e-5);
        const std::vector<float> v = node_values("th.out");
        ASSERT_EQ(v.size(), m.nodes());
        for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], m.xyz[3 * i], 1e-5);  // data = x, interpolated
        if (k.mode == 3)
            for (size_t i = 0; i < m.nodes(); ++i) EXPECT_FALSE(m.xyz[3 * i] > 1.5001f && m.xyz[3 * i] < 2.4999f);
        EXPECT_EQ(geti("th.info.cell_type"), 0);
        EXPECT_TRUE(mesh("th.stock1").xyz.empty());
    }
    // two node-data components: nothing
    block("g", 1, {x, x});
    load("th.in => <-.g;");
    EXPECT_EQ(rerun("th"), 1);
    EXPECT_TRUE(mesh("th.out").xyz.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(FilterTest, ThresholdMergeConvertsNodeValues) {
    // two clip results of one tetrahedron each, with double and int node data
    load("Field a; Field b; Field m;");
    auto one = [&](const char* name, int type, const void* values) {
        OMobj_id f = obj(name);
        std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        FLDset_nnodes(f, 4);
        FLDset_nspace(f, 3);
        FLDset_coord(f, xyz.data(), 12, OM_SET_ARRAY_COPY);
        FLDset_ncell_sets(f, 0);
        FLDadd_cell_set(f, "Tet");
        OMobj_id cs = cell_set(f, 0);
        FLDset_ncells(cs, 1);
        std::vector<xp_long> c = {0, 1, 2, 3};
        FLDset_node_connect_w(cs, c.data(), 4, OM_SET_ARRAY_COPY);
        FLDset_node_data_ncomp(f, 1);
        FLDset_node_data_comp(f, 0, 1, "", "");
        FLDset_node_data(f, 0, static_cast<char*>(const_cast<void*>(values)), type, 4, OM_SET_ARRAY_COPY);
    };
    const double dv[4] = {0.5, 1.5, 2.5, 3.5};
    const int iv[4] = {7, 8, 9, 10};
    one("a", DTYPE_DOUBLE, dv);
    one("b", DTYPE_INT, iv);
    ASSERT_EQ(KZfunc_threshold_merge(obj("a"), obj("b"), obj("m")), 1);
    EXPECT_EQ(node_values("m"), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f, 7, 8, 9, 10}));
    EXPECT_EQ(mesh("m").conn, (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6, 7}}));
}

TEST_F(FilterTest, ThresholdKeepsWholeCellsByCellData) {
    OMobj_id f = result(1, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{"Tri", {0, 1, 2, 1, 3, 2, 0, 1, 3, 0, 2, 3}, 3}}, "f");
    comp<float>(f, 0, "stress", 1, {1.0f, 2.0f, std::nanf(""), 3.0f});
    add("threshold", "th", "in => <-.f; level1 = 2; level2 = 1;");
    struct Case {
        int mode;
        int kept;
        std::vector<float> values;
    };
    const Case cases[] = {{0, 2, {1, 2}}, {1, 2, {2, 3}}, {2, 2, {1, 2}}, {3, 3, {1, 2, 3}}, {7, 0, {}}};
    for (const Case& k : cases) {
        set("th.mode", k.mode);
        EXPECT_EQ(rerun("th"), 1);
        SCOPED_TRACE("mode " + std::to_string(k.mode));
        EXPECT_EQ(geti("th.info.cell_type"), 1);
        EXPECT_EQ(geti("th.info.all_ncells"), 4);
        EXPECT_EQ(geti("th.info.ext_ncells"), k.kept);
        Mesh m = mesh("th.out");
        EXPECT_EQ(m.nodes(), 4u);  // every node
        if (k.kept == 0) {
            EXPECT_TRUE(m.sets.empty());
            continue;
        }
        EXPECT_EQ(m.cells("Tri").size(), 3u * k.kept);
        int type = DTYPE_FLOAT, size = 0;
        char* p = nullptr;
        ASSERT_EQ(FLDget_cell_data(cell_set(obj("th.out"), 0), 0, &type, &p, &size, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(std::vector<float>(reinterpret_cast<float*>(p), reinterpret_cast<float*>(p) + size), k.values);
        ARRfree(p);
    }
    // cell data that are not float
    OMobj_id g = result(1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{"Tri", {0, 1, 2}, 3}}, "g");
    comp<int>(g, 0, "code", 1, {1});
    load("th.in => <-.g;");
    EXPECT_EQ(rerun("th"), 0);
    EXPECT_EQ(reports(), chain("threshold", {"data-type is not FLOAT.", "KZfunc_threshold_cell", "KZfunc_threshold"}));
}

// ---------------- iso ----------------

TEST_F(FilterTest, IsoSurfaceCarriesCellData) {
    OMobj_id f = block("f", 3, {x});
    int ncells = 0;
    FLDget_ncells(cell_set(f, 0), &ncells);
    std::vector<float> id(ncells), two(2 * ncells);
    for (int c = 0; c < ncells; ++c) {
        id[c] = static_cast<float>(c);
        two[2 * c] = two[2 * c + 1] = 100.0f + c;
    }
    comp<float>(f, 0, "cell_id", 1, id);
    comp<float>(f, 0, "unused", 1, std::vector<float>(ncells, 5.0f));
    comp<float>(f, 0, "pair", 2, two);
    add("iso", "is", "in => <-.f; level = 1.5; cell_data = {2, 0};");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("is.out");
    ASSERT_GT(m.nodes(), 0u);
    EXPECT_EQ(m.sets, (std::vector<std::string>{"Tri"}));
    for (size_t i = 0; i < m.nodes(); ++i) EXPECT_NEAR(m.xyz[3 * i], 1.5f, 1e-5);
    EXPECT_EQ(geti("is.nparam.nnodes"), static_cast<int>(m.nodes()));
    EXPECT_EQ(values("is.nparam.tpar").size(), m.nodes());
    // component 0 is the input's "pair", component 1 its "cell_id": every triangle from a cell of the middle
    // cube (cells 6-11), with the field-wide range
    OMobj_id cs = cell_set(obj("is.out"), 0);
    char label[32] = {0};
    FLDget_cell_data_label(cs, 0, label, sizeof label);
    EXPECT_STREQ(label, "pair");
    FLDget_cell_data_label(cs, 1, label, sizeof label);
    EXPECT_STREQ(label, "cell_id");
    int type = DTYPE_FLOAT, size = 0;
    char* p = nullptr;
    ASSERT_EQ(FLDget_cell_data(cs, 1, &type, &p, &size, OM_GET_ARRAY_RD), 1);
    const size_t ntri = m.cells("Tri").size() / 3;
    ASSERT_EQ(static_cast<size_t>(size), ntri);
    for (int k = 0; k < size; ++k) {
        const float c = reinterpret_cast<float*>(p)[k];
        EXPECT_TRUE(c >= 6 && c <= 11) << c;
    }
    ARRfree(p);
    float lo = 0, hi = 0;
    ASSERT_EQ(FLDget_cell_data_minmax(cs, 1, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(hi, static_cast<float>(ncells - 1));
    // a negative carry index is skipped, its block filled with 0
    set_array("is.cell_data", OM_TYPE_INT, std::vector<int>{-1, 0});
    EXPECT_EQ(rerun("is"), 1);
    cs = cell_set(obj("is.out"), 0);
    ASSERT_EQ(FLDget_cell_data(cs, 0, &type, &p, &size, OM_GET_ARRAY_RD), 1);
    EXPECT_EQ(static_cast<size_t>(size), ntri);
    for (int k = 0; k < size; ++k) EXPECT_EQ(reinterpret_cast<float*>(p)[k], 0.0f);
    ARRfree(p);
    // off
    set("is.active", 0);
    EXPECT_EQ(rerun("is"), 1);
    EXPECT_TRUE(mesh("is.out").xyz.empty());
    EXPECT_EQ(geti("is.nparam.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(FilterTest, IsoRefusesAVectorComponent) {
    OMobj_id f = tet_mesh("f", 1, 1, 1);
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 3, "", "");
    std::vector<float> v(24, 1.0f);
    FLDset_node_data(f, 0, reinterpret_cast<char*>(v.data()), DTYPE_FLOAT, 24, OM_SET_ARRAY_COPY);
    load("iso is { in => <-.f; };");
    EXPECT_EQ(rerun("is"), 0);
    EXPECT_EQ(reports(), chain("iso", {"component is not scalar, iso is not performed", "KZfunc_iso"}));
}

// ---------------- isoline, cut, step_fringe ----------------

TEST_F(FilterTest, IsolinesAtEvenLevels) {
    // a strip of triangles from x = 0 to 2, data 5 x (0 ... 10)
    OMobj_id f = result(1, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0},
                        {{"Tri", {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}, 3}}, "f");
    const std::vector<float> data = {0, 5, 10, 0, 5, 10};
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 1, "", "");
    FLDset_node_data(f, 0, reinterpret_cast<char*>(const_cast<float*>(data.data())), DTYPE_FLOAT, 6, OM_SET_ARRAY_COPY);
    add("isoline", "il", "in => <-.f; nlevel = 3;");
    EXPECT_TRUE(reports().empty()) << messages();
    std::vector<float> v = node_values("il.out");
    ASSERT_FALSE(v.empty());
    for (float k : v) EXPECT_TRUE(k == 0 || k == 5 || k == 10) << k;
    EXPECT_NE(std::find(v.begin(), v.end(), 5.0f), v.end());
    set("il.nlevel", 1);  // one line at the minimum
    EXPECT_EQ(rerun("il"), 1);
    for (float k : node_values("il.out")) EXPECT_EQ(k, 0.0f);
    set("il.nlevel", 150);
    EXPECT_EQ(rerun("il"), 1);
    EXPECT_LE(mesh("il.out").sets.size(), 100u);
    EXPECT_GE(mesh("il.out").sets.size(), 90u);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(FilterTest, CutAtTheSecondComponentShowsTheFirst) {
    block("f", 3, {[](float v) { return 10 * v; }, x});
    add("cut", "ct", "in => <-.f; level = 1.5; above = 0;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("ct.out");
    ASSERT_GT(m.nodes(), 0u);
    EXPECT_NEAR(xrange(m).second, 1.5f, 1e-5);
    const std::vector<float> v = node_values("ct.out");
    ASSERT_EQ(v.size(), m.nodes());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], 10 * m.xyz[3 * i], 1e-4);
}

TEST_F(FilterTest, StepFringeBandValues) {
    block("f", 4, {x});  // data 0 ... 4
    add("step_fringe", "sf", "in => <-.f; level = {1, 2, 3};");
    EXPECT_TRUE(reports().empty()) << messages();
    auto band_values = [&](const std::string& path) {
        std::vector<float> out;
        Mesh m = mesh(path);
        for (size_t s = 0; s < m.sets.size(); ++s) {
            int type = DTYPE_FLOAT, size = 0;
            char* p = nullptr;
            if (FLDget_cell_data(cell_set(obj(path), static_cast<int>(s)), 0, &type, &p, &size, OM_GET_ARRAY_RD) == 1 &&
                p) {
                out.push_back(reinterpret_cast<float*>(p)[0]);
                ARRfree(p);
            }
        }
        return out;
    };
    EXPECT_EQ(band_values("sf.out"), (std::vector<float>{1.5f, 1.5f, 2.5f, 2.5f}));
    set("sf.outflag", 1);
    EXPECT_EQ(rerun("sf"), 1);
    EXPECT_EQ(band_values("sf.out"), (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(mesh("sf.out2").sets.size(), 2u);
    EXPECT_TRUE(band_values("sf.out2").empty());
    // no levels: one band at the data midpoint
    set("sf.outflag", 0);
    set_array("sf.level", OM_TYPE_FLOAT, std::vector<float>{});
    EXPECT_EQ(rerun("sf"), 1);
    EXPECT_EQ(band_values("sf.out"), (std::vector<float>{2.0f}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// ---------------- glyph ----------------

TEST_F(FilterTest, GlyphCopiesAtEveryNode) {
    // 10 nodes along x with vectors (k, 0, 0); an arrow of 7 nodes in two cell sets
    std::vector<float> xyz;
    for (int k = 0; k < 10; ++k) xyz.insert(xyz.end(), {static_cast<float>(k), 0, 0});
    OMobj_id f = result(1, xyz, {{"Point", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1}}, "f");
    std::vector<float> vec;
    for (int k = 0; k < 10; ++k) vec.insert(vec.end(), {static_cast<float>(k), 0, 0});
    FLDset_node_data_ncomp(f, 1);
    FLDset_node_data_comp(f, 0, 3, "disp", "mm");
    FLDset_node_data(f, 0, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 30, OM_SET_ARRAY_COPY);
    result(1, {0, 0, 0, 0, 0, 1, 0.1f, 0, 0.8f, -0.1f, 0, 0.8f, 0, 0.1f, 0.8f, 0, -0.1f, 0.8f, 0, 0, 0.5f},
           {{"Line", {0, 1}, 2}, {"Tri", {1, 2, 3, 1, 4, 5}, 3}}, "arrow");
    add("glyph", "gl", "in => <-.f; glyph => <-.arrow;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("gl.out");
    EXPECT_EQ(m.nodes(), 70u);
    EXPECT_EQ(m.sets, (std::vector<std::string>{"Line", "Tri"}));
    EXPECT_EQ(m.cells("Line").size(), 2u * 10);
    EXPECT_EQ(m.cells("Tri").size(), 6u * 10);
    EXPECT_EQ(m.cells("Tri")[6], 8);  // copy 1: indexes raised by 7
    int type = DTYPE_LONG, size = 0;
    char* p = nullptr;
    ASSERT_EQ(FLDget_node_data(obj("gl.out"), 1, &type, &p, &size, OM_GET_ARRAY_RD), 1);
    ASSERT_EQ(size, 70);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(reinterpret_cast<int64_t*>(p)[i], i / 7);
    ARRfree(p);
    int id = 0;
    FLDget_node_data_id(obj("gl.out"), 1, &id);
    EXPECT_EQ(id, 671);
    // each copy carries its vector's length; with limit, vectors up to limit_val are suppressed (0 without
    // a null value)
    std::vector<float> v = node_values("gl.out");
    ASSERT_EQ(v.size(), 70u);
    EXPECT_EQ(v[3 * 7], 3.0f);
    set("gl.limit", 1);
    set("gl.limit_val", 3.0);
    EXPECT_EQ(rerun("gl"), 1);
    v = node_values("gl.out");
    ASSERT_EQ(v.size(), 70u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[7 * i], i <= 3 ? 0.0f : static_cast<float>(i)) << i;
    // a component index at the count is refused
    set("gl.glyph_comp", 1);
    EXPECT_EQ(rerun("gl"), 0);
    EXPECT_EQ(reports(), chain("glyph", {"node_data_ncomp is over.", "KZfunc_glyph"}));
}

// A field of points (nodes, no cell sets) takes a copy at every node; each copy's value is its vector's length,
// and the output's range spans the lengths.
TEST_F(FilterTest, GlyphOnAFieldOfPoints) {
    ASSERT_EQ(kz::kit::load_v_text("Field pts;"), 1);
    OMobj_id f = obj("pts");
    ASSERT_EQ(FLDset_nnodes(f, 3), 1);
    ASSERT_EQ(FLDset_nspace(f, 3), 1);
    std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    ASSERT_EQ(FLDset_coord(f, xyz.data(), 9, OM_SET_ARRAY_COPY), 1);
    std::vector<float> vec = {0, 0, -10, 0, 0, -12, 3, 4, 0};
    ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(f, 0, 3, "load", "N"), 1);
    ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 9, OM_SET_ARRAY_COPY), 1);
    result(1, {0, 0, 0, 0, 0, 1}, {{"Line", {0, 1}, 2}}, "arrow");
    add("glyph", "gl", "in => <-.pts; glyph => <-.arrow;");
    EXPECT_TRUE(reports().empty()) << messages();
    Mesh m = mesh("gl.out");
    EXPECT_EQ(m.nodes(), 6u);
    EXPECT_EQ(m.cells("Line").size(), 2u * 3);
    EXPECT_EQ(node_values("gl.out"), (std::vector<float>{10, 10, 12, 12, 5, 5}));
    float lo = 0, hi = 0;
    ASSERT_EQ(FLDget_node_data_minmax(obj("gl.out"), 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
    EXPECT_EQ(lo, 5.0f);
    EXPECT_EQ(hi, 12.0f);
}

}  // namespace
