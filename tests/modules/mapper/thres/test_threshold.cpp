// threshold on small meshes with known answers: node data clipped in every mode, merged, whole cells by cell
// data.
#include <gtest/gtest.h>

#include <cmath>

#include "mapper/thres/thres.h"
#include "modules/mapper/filter_fixture.h"

namespace {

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
        if (k.mode == 3) {
            for (size_t i = 0; i < m.nodes(); ++i) EXPECT_FALSE(m.xyz[3 * i] > 1.5001f && m.xyz[3 * i] < 2.4999f);
        }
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

}  // namespace
