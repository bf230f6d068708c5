// draw_forcedit on the octahedron: state colours, arrows that follow the node values, the selection reported or
// 0s when grp_no names no case, the sub-load colours, the local axes, and the loaded triangles with sel_area.
#include "../load_fixture.h"

namespace {

// Checks what is drawn and reported while loads are edited. Cases are built with load(), stored
// with put() and drawn by go("fe"); the results are spread over out_arrow, out_arrow2 for the
// sub-loads, out_rot for axes and moment symbols, out_area0 to out_area2 for the loaded triangles,
// and out_info. Parameters and cases stay in force until overwritten, so the order of the steps in
// a test matters. colour() reads one point's colour, and the point numbers follow from 19 points
// per arrow, 6 per diamond and 78 per axis symbol.
class DrawForcedit : public LoadDisplayTest {
protected:
    void SetUp() override {
        LoadDisplayTest::SetUp();
        add("draw_forcedit", "fe", "in => <-.surf; force_in => <-.fc;");
        set("fe.scale", 10.0);
        set("fe.scale2", 2.0);
    }
    static Case load(std::vector<int> nodes, std::vector<double> values, int type = 0, int accept = 1) {
        Case c;
        c.nodes = std::move(nodes);
        c.values = std::move(values);
        c.type = type;
        c.accept = accept;
        return c;
    }
    std::vector<float> colour(const std::string& path, size_t point) {
        const std::vector<float> d = data(path);
        // Too little data gives an empty vector, so the comparison fails with a message instead of
        // reading past the end.
        if (d.size() < point * 3 + 3) return {};
        return {d[point * 3], d[point * 3 + 1], d[point * 3 + 2]};
    }
};

TEST_F(DrawForcedit, StateColours) {
    struct Row {
        int type, accept, grp_no;
        std::vector<float> rgb;
    };
    // An accepted case takes its colour from its type. When it is not selected each component
    // moves halfway to white: red {1, 0, 0} becomes {1, 0.5, 0.5}. A case with accept 0 ignores
    // its type and is yellow when selected, white when not.
    for (const Row& r : {Row{0, 1, 0, {1, 0, 0}}, Row{1, 1, 0, {0, 1, 1}}, Row{2, 1, 0, {1, 0, 1}},
                         Row{3, 1, 0, {0, 1, 0}}, Row{0, 1, 1, {1, 0.5f, 0.5f}}, Row{3, 1, 1, {0.5f, 1, 0.5f}},
                         Row{0, 0, 0, {1, 1, 0}}, Row{2, 0, 1, {1, 1, 1}}}) {
        put(0, load({0}, {1}, r.type, r.accept));
        // Case 1 is there to be selected in place of case 0. The arrow of case 0 comes first
        // either way, so point 0 always shows the case under test.
        put(1, load({2}, {1}));
        set("fe.all", 1);
        set("fe.grp_no", r.grp_no);
        ASSERT_EQ(go("fe"), 1) << messages();
        EXPECT_EQ(colour("fe.out_arrow", 0), r.rgb) << r.type << r.accept << r.grp_no;
    }
}

TEST_F(DrawForcedit, ArrowLengthFollowsTheValue) {
    // nodes 0, 1, 2 lie at z = 0: each arrow reaches z = -length; mid value (2 + 6) / 2 = 4
    struct Row {
        int norm, centre;
        std::vector<double> values;
        std::vector<float> lengths;
    };
    // Length is scale * value / mid value: 10 * 2 / 4 = 5, 10 * 6 / 4 = 15 and 10 * 4 / 4 = 10.
    // With norm 1 the values do not count. The values -1, 1, 1 have mid value 0, which cannot be
    // divided by, so the plain scale is used.
    for (const Row& r : {Row{0, 0, {2, 6, 4}, {5, 15, 10}}, Row{1, 0, {2, 6, 4}, {10, 10, 10}},
                         Row{0, 0, {-1, 1, 1}, {10, 10, 10}}}) {  // mid value 0: length scale
        put(0, load({0, 1, 2}, r.values));
        set("fe.norm", r.norm);
        set("fe.centre", r.centre);
        ASSERT_EQ(go("fe"), 1) << messages();
        const Mesh m = mesh("fe.out_arrow");
        ASSERT_EQ(m.nodes(), 3u * 19);
        for (size_t g = 0; g < 3; ++g) {
            const auto z = extent(m, g * 19, 19, 2);
            EXPECT_NEAR(-z.first, r.lengths[g], 1e-4) << r.norm << " glyph " << g;
        }
    }
}

TEST_F(DrawForcedit, CentreForcesEqualArrowsAndZeroGivesDiamond) {
    // By its value the arrow of node 4 would be 10 * 8 / 4 = 20 long, since the mid value is (0 +
    // 8) / 2 = 4. Centre overrides norm 0 and makes it 10, from z = 1 down to -9.
    put(0, load({0, 1, 2, 3, 4}, {1, 1, 0, 1, 8}));  // node 4 is the centre node
    set("fe.norm", 0);
    set("fe.centre", 1);
    ASSERT_EQ(go("fe"), 1) << messages();
    const Mesh m = mesh("fe.out_arrow");
    // Four diamonds come first, so the arrow starts at point 24.
    ASSERT_EQ(m.nodes(), 4u * 6 + 19);
    const auto z = extent(m, 4 * 6, 19, 2);
    EXPECT_NEAR(z.first, 1 - 10, 1e-4);
}

TEST_F(DrawForcedit, SelectionReportedOrZeros) {
    Case c = load({0, 2, 4}, {1, 1, 1});
    c.inf_id = 7;
    c.subnum = 2;
    put(0, c);
    // This run fills out_info from a real case; without it the 0s below could not be told from
    // values that were never written.
    ASSERT_EQ(go("fe"), 1) << messages();
    EXPECT_EQ(geti("fe.out_info.sel_nd"), 3);
    EXPECT_EQ(geti("fe.out_info.inf_id"), 7);
    EXPECT_EQ(geti("fe.out_info.accept"), 1);
    EXPECT_EQ(geti("fe.out_info.subnum"), 2);
    // Nodes 0, 2 and 4 form one face with edges of length sqrt(2), whose area is sqrt(3) / 2.
    EXPECT_NEAR(getr("fe.out_info.sel_area"), std::sqrt(3.0) / 2, 1e-6);
    for (int grp_no : {5, -1, 25}) {
        set("fe.grp_no", grp_no);
        for (int sub : {0, 1}) {
            set("fe.active_sub", sub);
            ASSERT_EQ(go("fe"), 1) << messages();
            for (const char* name : {"sel_nd", "inf_id", "accept", "subnum"})
                EXPECT_EQ(geti(std::string("fe.out_info.") + name), 0) << name << grp_no;
            EXPECT_EQ(getr("fe.out_info.sel_area"), 0.0);
            EXPECT_EQ(mesh("fe.out_arrow").nodes(), 0u);
            EXPECT_EQ(mesh("fe.out_area0").nodes(), 0u);
        }
    }
    // A selection that names no case counts as a normal state, so nothing may be reported as an
    // error.
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DrawForcedit, LoadedTrianglesAndTheirValues) {
    // only triangles (0 2 4) and (2 1 4) have all three nodes loaded; node 40 is outside the mesh
    Case c = load({0, 2, 4, 1, 40}, {1, 1, 1, 1, 1});
    // area and weight run parallel to the node list: node 4 stands third and so has area 4 and
    // weight 10. Triangle (0 2 4) therefore shows {2, 3, 4} and {8, 9, 10}.
    c.area = {2, 3, 4, 5, 6};
    c.weight = {8, 9, 10, 11, 12};
    struct Row {
        int type, uniform, weighting;
        std::vector<float> area, weight;
    };
    // A flag that is off gives 1 at every corner, and type 2 gives 1 even with both flags on.
    for (const Row& r : {Row{0, 1, 1, {2, 3, 4}, {8, 9, 10}}, Row{0, 0, 0, {1, 1, 1}, {1, 1, 1}},
                         Row{2, 1, 1, {1, 1, 1}, {1, 1, 1}}}) {
        c.type = r.type;
        c.flags = {r.uniform, r.weighting, 0};
        put(0, c);
        set("fe.vis_area", 1);
        set("fe.vis_weit", 1);
        ASSERT_EQ(go("fe"), 1) << messages();
        EXPECT_NEAR(getr("fe.out_info.sel_area"), std::sqrt(3.0), 1e-6);
        // Each triangle has its own three corners: nodes 2 and 4 belong to both triangles but
        // appear twice, hence 6 points and not 4.
        EXPECT_EQ(mesh("fe.out_area0").nodes(), 6u);
        EXPECT_EQ(mesh("fe.out_area0").cells("Tri").size(), 6u);
        const std::vector<float> a = data("fe.out_area1"), w = data("fe.out_area2");
        ASSERT_EQ(a.size(), 6u);
        ASSERT_EQ(w.size(), 6u);
        EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 3), r.area) << r.type << r.uniform;
        EXPECT_EQ(std::vector<float>(w.begin(), w.begin() + 3), r.weight) << r.type << r.weighting;
    }
    // no triangle fully loaded: no area
    put(0, load({0, 1}, {1, 1}));
    ASSERT_EQ(go("fe"), 1) << messages();
    EXPECT_EQ(getr("fe.out_info.sel_area"), 0.0);
    EXPECT_EQ(mesh("fe.out_area0").nodes(), 0u);
    EXPECT_EQ(mesh("fe.out_area1").nodes(), 0u);
}

TEST_F(DrawForcedit, SubLoadsLocalAxesAndMomentSymbol) {
    Case c = load({4}, {2});
    c.subnum = 2;
    c.subflag[0] = 1;
    c.subflag[3] = 1;
    c.subunit[0] = 1;
    // Index 11 = 3 * 3 + 2 is the z part of sub-load 3, which so points along -z.
    c.subunit[11] = -1;
    put(0, c);
    put(1, c);
    set("fe.all", 1);
    set("fe.active_sub", 1);
    set("fe.sub_no", 3);
    set("fe.setmode_sub", 2);
    ASSERT_EQ(go("fe"), 1) << messages();
    const Mesh m = mesh("fe.out_arrow2");
    // Two cases with sub-loads 0 and 3 give four arrows. The flags decide what is drawn, as
    // sub-load 3 appears although subnum is 2. The second arrow, from point 19, is the selected
    // sub-load of the selected case and has full green; the others have half.
    ASSERT_EQ(m.nodes(), 4u * 19);
    EXPECT_EQ(colour("fe.out_arrow2", 0), (std::vector<float>{0, 0.5f, 0}));
    EXPECT_EQ(colour("fe.out_arrow2", 19), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(colour("fe.out_arrow2", 38), (std::vector<float>{0, 0.5f, 0}));
    // the selected sub-load's axes: 78 points
    EXPECT_EQ(mesh("fe.out_rot").nodes(), 78u);

    // load display: a Load + Moment case with one node gets the moment symbol in yellow, cyan and magenta
    c.type = 1;
    // Only case 0 becomes type 1; with all = 0 the unchanged case 1 does not matter here.
    put(0, c);
    set("fe.all", 0);
    set("fe.active_sub", 0);
    set("fe.setmode", 2);
    ASSERT_EQ(go("fe"), 1) << messages();
    const Mesh r = mesh("fe.out_rot");
    ASSERT_EQ(r.nodes(), 2u * 78);  // local axes, then the moment symbol
    EXPECT_EQ(r.cells("Line").size(), 2u * 72 * 2);
    EXPECT_EQ(colour("fe.out_rot", 0), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(colour("fe.out_rot", 78), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(colour("fe.out_rot", 78 + 26), (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(colour("fe.out_rot", 78 + 52), (std::vector<float>{1, 0, 1}));
    // moment symbol: length 0.5 scale, at 1.6 scale behind the node along the load
    const auto x = extent(r, 78, 26, 0);
    // The symbol is 0.5 * 10 = 5 long and lies at z = 1 - 1.6 * 10 = -15.
    EXPECT_NEAR(x.second - x.first, 5, 1e-4);
    EXPECT_NEAR(r.xyz[78 * 3 + 2], 1 - 16, 1e-4);
}

TEST_F(DrawForcedit, DirectionNodesAndInactive) {
    Case c = load({4}, {2});
    c.nodenum = {3, 99};  // node 2; 99 is outside the mesh
    put(0, c);
    set("fe.setmode", 3);
    ASSERT_EQ(go("fe"), 1) << messages();
    const Mesh m = mesh("fe.out_arrow");
    ASSERT_EQ(m.nodes(), 19u + 6);
    EXPECT_EQ(colour("fe.out_arrow", 19), (std::vector<float>{1, 1, 0}));
    const auto y = extent(m, 19, 6, 1);
    // The marker's corners lie 1.3 * scale2 = 2.6 to each side of node 2, so it is 5.2 wide.
    EXPECT_NEAR(y.second - y.first, 2 * 2.6, 1e-4);
    set("fe.active", 0);
    ASSERT_EQ(go("fe"), 1) << messages();
    EXPECT_EQ(mesh("fe.out_arrow").nodes(), 0u);
    EXPECT_EQ(mesh("fe.out_area0").nodes(), 0u);
}

}  // namespace
