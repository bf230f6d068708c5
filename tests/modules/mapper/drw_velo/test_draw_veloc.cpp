// draw_veloc on three cubes in two clusters (x <= 1 and x >= 2): the anchor node chosen by row 3 of the matrix,
// the colours of the selected, previewed and other cases, test positions, the rotation symbol, a selection
// outside the five cases and a cluster group of another mesh.
#include "../velo_fixture.h"

namespace {

class DrawVeloc : public VelocDisplayTest {
protected:
    void SetUp() override {
        VelocDisplayTest::SetUp();
        load("KclusterForm cl;");
        std::vector<int> clust;
        for (int n = 0; n < 16; ++n) clust.push_back(n % 4 <= 1 ? 1 : 2);
        std::vector<unsigned char> faces(16, 1);
        faces[5] = 0;  // node (1, 1, 0) of cluster 1 is not on the surface: never drawn
        set("cl.nnodes", 16);
        set("cl.ncluster", 2);
        set_array("cl.nd_faces", OM_TYPE_BYTE, faces);
        set_array("cl.nd_clust", OM_TYPE_INT, clust);
        add("draw_veloc", "dv", "mesh_in => <-.model; cluster_in => <-.cl; veloc_in => <-.vc;");
        set("dv.scale", 10.0);
        for (int i = 0; i < 5; ++i) put(i, Velo{.accept = 0});
    }
};

TEST_F(DrawVeloc, ArrowAtTheAnchorChosenByRowThree) {
    struct Row {
        std::vector<double> row3;
        int display_type;
        std::vector<float> anchor;
    };
    for (const Row& r : {Row{{1, 0, 0}, 0, {0, 0, 0}}, Row{{1, 0, 0}, 1, {1, 0, 0}}, Row{{0, 0, 1}, 1, {0, 0, 1}},
                         Row{{0, -1, 0}, 1, {0, 0, 0}}}) {
        Velo v;
        v.matrix = {1, 0, 0, 0, 0, 1, 0, 0, r.row3[0], r.row3[1], r.row3[2], 0, 0, 0, 0, 1};
        v.display_type = r.display_type;
        put(0, v);
        ASSERT_EQ(go("dv"), 1) << messages();
        const Mesh a = mesh("dv.out_arrow");
        ASSERT_EQ(a.nodes(), 19u);
        // the tip (point 0) on the anchor for display_type 0; the tail ring around it otherwise
        const std::vector<float> at = r.display_type ? std::vector<float>{a.xyz[0], a.xyz[1], a.xyz[2] - 10}
                                                     : std::vector<float>{a.xyz[0], a.xyz[1], a.xyz[2]};
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(at[d], r.anchor[d], 1e-5) << r.display_type << " " << d;
        EXPECT_EQ(mesh("dv.out_area").nodes(), 7u);  // cluster 1 without node 2
    }
}

TEST_F(DrawVeloc, SelectedPreviewedAndOtherCases) {
    struct Row {
        int accept0, select_clus;
        size_t points;
        std::vector<float> first;  // colour of the first point
        int sel_so;
    };
    put(1, Velo{.sequence = 2, .nsolid = 4});
    const std::vector<float> red = {1, 0, 0}, yellow = {1, 1, 0}, pink = {1, 0.5f, 0.5f};
    for (const Row& r : {Row{1, 0, 7 + 8, red, 3}, Row{1, 1, 7 + 8, red, 3}, Row{1, 2, 7 + 8 + 8, red, 3},
                         Row{0, 2, 8 + 8, yellow, 3}, Row{0, 0, 8, pink, 0}}) {
        put(0, Velo{.accept = r.accept0, .inf_id = 5, .nsolid = 3});
        set("dv.selectClus", r.select_clus);
        ASSERT_EQ(go("dv"), 1) << messages();
        EXPECT_EQ(mesh("dv.out_area").nodes(), r.points) << r.accept0 << r.select_clus;
        EXPECT_EQ(colour("dv.out_area", 0), r.first) << r.accept0 << r.select_clus;
        EXPECT_EQ(geti("dv.out_info.sel_so"), r.sel_so);
        EXPECT_EQ(geti("dv.out_info.inf_id"), r.sel_so ? 5 : 0);
    }
    EXPECT_EQ(colour("dv.out_area", 0), pink);
}

TEST_F(DrawVeloc, TestPositionsAndRotationSymbol) {
    Velo v;
    v.units = {1, 0, 0};
    v.magvalue = 2;
    put(0, v);
    set("dv.testFeature", 1);
    set("dv.featureVal", 0.0);
    ASSERT_EQ(go("dv"), 1) << messages();
    Mesh m = mesh("dv.out_area");
    ASSERT_EQ(m.nodes(), 14u);
    EXPECT_EQ(std::vector<float>(m.xyz.begin() + 21, m.xyz.end()), std::vector<float>(m.xyz.begin(), m.xyz.begin() + 21));
    EXPECT_EQ(colour("dv.out_area", 7), (std::vector<float>{0.7f, 0.7f, 0.7f}));
    set("dv.featureVal", 0.5);
    ASSERT_EQ(go("dv"), 1) << messages();
    m = mesh("dv.out_area");
    EXPECT_FLOAT_EQ(m.xyz[21], m.xyz[0] + 1);

    set("dv.selectMode", 2);
    ASSERT_EQ(go("dv"), 1) << messages();
    const Mesh r = mesh("dv.out_rot");
    ASSERT_EQ(r.nodes(), 78u);
    EXPECT_EQ(r.cells("Line").size(), 72u * 2);
    // centred 1.3 scale behind the anchor (0, 0, 0) along the velocity: the x axis line runs from -15.5 to -10.5
    EXPECT_NEAR(r.xyz[0], -13 - 2.5, 1e-4);
    EXPECT_NEAR(r.xyz[3], -13 + 2.5, 1e-4);

    // no speed: points, but no arrow and no symbol
    v.magvalue = 0;
    put(0, v);
    ASSERT_EQ(go("dv"), 1) << messages();
    EXPECT_EQ(mesh("dv.out_area").nodes(), 14u);
    EXPECT_EQ(mesh("dv.out_arrow").nodes(), 0u);
    EXPECT_EQ(mesh("dv.out_rot").nodes(), 0u);
}

TEST_F(DrawVeloc, SelectionOutsideTheCasesAndForeignClusters) {
    put(0, Velo{.inf_id = 3, .nsolid = 2});
    for (int all : {0, 1}) {
        set("dv.selectVelo", 7);
        set("dv.all", all);
        ASSERT_EQ(go("dv"), 1) << messages();
        EXPECT_EQ(mesh("dv.out_area").nodes(), all ? 7u : 0u);
        if (all) { EXPECT_EQ(colour("dv.out_area", 0), (std::vector<float>{1, 0.5f, 0.5f})); }
        EXPECT_EQ(geti("dv.out_info.sel_so"), 0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
    set("cl.nnodes", 8);
    EXPECT_EQ(go("dv"), 0);
    EXPECT_EQ(reports(), chain("draw_veloc", {"un'match nnodes", "KZfunc_draw_veloc_getin", "KZfunc_draw_veloc"}));
    EXPECT_EQ(mesh("dv.out_area").nodes(), 0u);
}

}  // namespace
