// draw_forcdisp on the octahedron: the glyph geometry (arrow, diamond, direction, tip or tail on the node), the
// node indexes outside the mesh, the two-node markers, the moment symbol and the information text in both
// languages with its units.
#include "../load_fixture.h"

namespace {

// Checks the load glyphs point by point, together with the information text about the selected
// case. load() builds a Case, a test adjusts its fields, put() stores it under a case number and
// go("fd") runs the module. The arrows, diamonds and markers are then read from fd.out1, the
// moment symbol from fd.out2 and the text from fd.out_info. Glyph points lie one glyph after
// another, 19 for an arrow and 6 for a diamond, and the offsets in the checks rest on that order.
class DrawForcdisp : public LoadDisplayTest {
protected:
    void SetUp() override {
        LoadDisplayTest::SetUp();
        add("draw_forcdisp", "fd", "in => <-.surf; force_in => <-.fc;");
        set("fd.scale", 10.0);
        set("fd.scale2", 2.0);
    }
    // total becomes the first of the three sums, the one shown as the total load; fields not set
    // here keep the defaults of Case.
    Case load(std::vector<int> nodes, std::vector<double> values, double total = 5) {
        Case c;
        c.nodes = std::move(nodes);
        c.values = std::move(values);
        c.sums = {total, 0, 0};
        return c;
    }
};

TEST_F(DrawForcdisp, ArrowTipOrTailOnTheNode) {
    struct Row {
        int display_type;
        std::vector<double> units;
        float zlo, zhi;
    };
    // node 4 at (0, 0, 1), arrow length 10; a null direction leaves the arrow along +z
    for (const Row& r : {Row{0, {0, 0, 1}, -9, 1}, Row{1, {0, 0, 1}, 1, 11}, Row{0, {0, 0, 0}, -9, 1},
                         Row{0, {0, 0, -3}, 1, 11}}) {
        // With display_type 0 the tip is on the node, so the arrow spans z = 1 - 10 = -9 to 1;
        // with 1 the tail is there and it spans 1 to 11. The direction (0, 0, -3) turns the arrow
        // over but does not make it three times as long.
        Case c = load({4}, {5});
        c.display_type = r.display_type;
        c.units = r.units;
        put(0, c);
        ASSERT_EQ(go("fd"), 1) << messages();
        const Mesh m = mesh("fd.out1");
        ASSERT_EQ(m.nodes(), 19u);
        const auto z = extent(m, 0, 19, 2);
        EXPECT_NEAR(z.first, r.zlo, 1e-4) << r.display_type;
        EXPECT_NEAR(z.second, r.zhi, 1e-4) << r.display_type;
        EXPECT_EQ(m.cells("Tri").size(), 6u * 3);
        EXPECT_EQ(m.cells("Quad").size(), 6u * 4);
    }
}

TEST_F(DrawForcdisp, ArrowHeadByTheTemplateNumbers) {
    put(0, load({4}, {5}));
    ASSERT_EQ(go("fd"), 1) << messages();
    const Mesh m = mesh("fd.out1");
    ASSERT_EQ(m.nodes(), 19u);
    float rmax = 0, zhead = 0;
    for (size_t k = 0; k < 19; ++k) {
        const auto p = point(m, k);
        const float r = std::hypot(p[0], p[1]);
        // The widest point belongs to the arrow head, so its height tells where the head begins.
        if (r > rmax) rmax = r, zhead = p[2];
    }
    // The template is for an arrow of length 1, so scale 10 gives a head radius of 1.02606 and a
    // head base 2.81908 below the tip at z = 1, at z = -1.81908.
    EXPECT_NEAR(rmax, 0.102606f * 10, 1e-4);
    EXPECT_NEAR(zhead, 1 - 0.281908f * 10, 1e-4);
    const std::vector<float> rgb = data("fd.out1");
    ASSERT_EQ(rgb.size(), 19u * 3);
    EXPECT_EQ((std::vector<float>(rgb.begin(), rgb.begin() + 3)), (std::vector<float>{1, 0, 0}));
}

TEST_F(DrawForcdisp, ZeroValueGivesDiamondCarryingTheValue) {
    put(0, load({4}, {0}));
    set("fd.centre", 1);
    set("fd.mode", 1);
    ASSERT_EQ(go("fd"), 1) << messages();
    const Mesh m = mesh("fd.out1");
    ASSERT_EQ(m.nodes(), 6u);
    EXPECT_EQ(m.cells("Tri").size(), 8u * 3);
    // The corners lie scale2 = 2 from node 4 at (0, 0, 1): x from -2 to 2, z from 1 - 2 = -1 to 1
    // + 2 = 3.
    const auto x = extent(m, 0, 6, 0), z = extent(m, 0, 6, 2);
    EXPECT_NEAR(x.first, -2, 1e-5);
    EXPECT_NEAR(x.second, 2, 1e-5);
    EXPECT_NEAR(z.first, -1, 1e-5);
    EXPECT_NEAR(z.second, 3, 1e-5);
    // One float per point instead of a colour of three, because centre and mode are both 1.
    EXPECT_EQ(data("fd.out1"), std::vector<float>(6, 0.0f));
}

TEST_F(DrawForcdisp, CentreAndModeChooseArrowsAndData) {
    // nodes 0-3 around the centroid (0, 0, 0.2): node 4 is nearest
    put(0, load({0, 1, 2, 3, 4}, {1, 1, 1, 1, 3}));
    // With centre 1 only node 4 keeps its arrow and the other four become diamonds, 4 * 6 + 19 =
    // 43 points. Mode 1 gives one value per point only together with centre 1; the first row has
    // mode 1 without it and still gets three floats per point.
    struct Row {
        int centre, mode;
        size_t points;
        size_t values;
    };
    for (const Row& r : {Row{0, 1, 5 * 19, 5 * 19 * 3}, Row{1, 1, 4 * 6 + 19, 4 * 6 + 19}, Row{1, 0, 4 * 6 + 19, (4 * 6 + 19) * 3}}) {
        set("fd.centre", r.centre);
        set("fd.mode", r.mode);
        ASSERT_EQ(go("fd"), 1) << messages();
        EXPECT_EQ(mesh("fd.out1").nodes(), r.points) << r.centre << r.mode;
        EXPECT_EQ(data("fd.out1").size(), r.values) << r.centre << r.mode;
    }
    // with mode 1 the centre arrow's points carry its value
    EXPECT_EQ(data("fd.out1").size(), (4u * 6 + 19) * 3);
}

TEST_F(DrawForcdisp, GlyphsKeepTheirOwnPointsAndNodesOutsideTheMeshAreSkipped) {
    // The octahedron has nodes 0 to 5, so 99, -1 and also 6, the first index past the end, draw
    // nothing. Two arrows remain, 2 * 19 = 38 points.
    put(0, load({0, 99, -1, 4, 6}, {1, 1, 1, 1, 1}));
    ASSERT_EQ(go("fd"), 1) << messages();
    const Mesh m = mesh("fd.out1");
    ASSERT_EQ(m.nodes(), 38u);
    const std::vector<int> tri = m.cells("Tri");
    ASSERT_EQ(tri.size(), 12u * 3);
    for (size_t c = 0; c < 12; ++c) {
        // The first arrow's six triangles must use points 0 to 18 and the second's 19 to 37; a
        // connection list without the point offset would draw the first arrow twice.
        const bool second = c >= 6;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(tri[c * 3 + k] >= 19, second) << c;
    }
    // the text counts the case's own node count
    EXPECT_EQ(texts("fd.out_info.infolist")[2], "Number of Loaded Nodes:( 5 / 5 )");
}

TEST_F(DrawForcdisp, TwoNodeMarkersAreLargerDiamonds) {
    Case c = load({4}, {5});
    c.flags = {0, 0, 1};
    // The entries count from 1, so 1 means node 0.
    c.nodenum = {1, 0};  // node 0 at (1, 0, 0); 0 draws nothing
    put(0, c);
    put(1, c);
    set("fd.grp_no", 1);
    ASSERT_EQ(go("fd"), 1) << messages();
    const Mesh m = mesh("fd.out1");
    // Each case gives an arrow and one marker, 25 points. The markers therefore start at 19 and at
    // 25 + 19 = 44: white for case 0, yellow for case 1, which grp_no selects.
    ASSERT_EQ(m.nodes(), 2u * (19 + 6));
    const auto x = extent(m, 19, 6, 0);
    // The marker's corners lie 1.3 * scale2 = 2.6 from the node at x = 1, so it spans -1.6 to 3.6.
    EXPECT_NEAR(x.first, 1 - 2.6, 1e-5);
    EXPECT_NEAR(x.second, 1 + 2.6, 1e-5);
    const std::vector<float> rgb = data("fd.out1");
    EXPECT_EQ((std::vector<float>(rgb.begin() + 19 * 3, rgb.begin() + 19 * 3 + 3)), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ((std::vector<float>(rgb.begin() + 44 * 3, rgb.begin() + 44 * 3 + 3)), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(texts("fd.out_info.infolist")[3], "Load Direction:Two Nodes (1 -> 0)");
}

TEST_F(DrawForcdisp, MomentSymbolOfTheSelectedCase) {
    Case c = load({4}, {5});
    c.type = 1;
    c.rotate = {1, 2, 3};
    put(0, c);
    set("fd.unit_load", 1);
    set("fd.unit_mome", 1);
    ASSERT_EQ(go("fd"), 1) << messages();
    const Mesh m = mesh("fd.out2");
    // Three axes of 26 points and 24 lines each; point 26 is thus the first of the second axis,
    // the green one.
    ASSERT_EQ(m.nodes(), 78u);
    EXPECT_EQ(m.cells("Line").size(), 72u * 2);
    // length 2 scale2 = 4, beside the node at the offset (0, 0, -1.1) x scale (a translational load is set)
    const auto x = extent(m, 0, 26, 0);
    EXPECT_NEAR(x.first, -2, 1e-4);
    EXPECT_NEAR(x.second, 2, 1e-4);
    EXPECT_NEAR(m.xyz[2], 1 - 11, 1e-4);
    const std::vector<float> rgb = data("fd.out2");
    EXPECT_EQ((std::vector<float>(rgb.begin() + 26 * 3, rgb.begin() + 26 * 3 + 3)), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(geti("fd.out_info.ftype"), 1);
    const auto t = texts("fd.out_info.infolist");
    ASSERT_EQ(geti("fd.out_info.ninfo"), 5);
    EXPECT_EQ(t[3], "Status of Load:On");
    // The units multiply by about 9.807: 5 gives 49.03 N, and the rotations 1, 2 and 3 give 9.807,
    // 19.61 and 29.42, printed with four significant digits.
    EXPECT_EQ(t[4], "Total Load:49.03(N) xrot(9.807) yrot(19.61) zrot(29.42) (N mm)");
}

TEST_F(DrawForcdisp, InformationTextsInBothLanguages) {
    Case c = load({4, 2}, {5, 5}, 10);
    c.subnum = 3;
    c.flags = {1, 0, 0};
    c.subflag[1] = 1;
    // subunit holds three numbers per sub-load, so index 3 is the x part of the second one, which
    // the text calls No.02.
    c.subunit[3] = 1;
    put(0, c);
    put(1, load({0}, {1}));
    set("fd.unit_load", 1);
    ASSERT_EQ(go("fd"), 1) << messages();
    EXPECT_EQ(geti("fd.out_info.ftype"), 0);
    EXPECT_EQ(geti("fd.out_info.ninfo"), 3 + 8);  // follows subnum though one sub-load is set
    const std::vector<std::string> en = {"[ Info. of Selected Load Group ]", "Load Type: Load",
                                         "Number of Loaded Nodes:( 2 / 3 )", "Load Direction:(0.000,0.000,1.000)",
                                         "Uniform Load:On", "Arbitrary Weighting:Off", "Total Load:98.07(N)",
                                         "Number of Additional Load:3", "  Additional Load Direction:No.02(1.000,0.000,0.000)"};
    const auto t = texts("fd.out_info.infolist");
    // ninfo is 11 but only nine lines have text; the two places left by the sub-loads that are not
    // set stay empty.
    ASSERT_EQ(t.size(), en.size() + 2);
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + en.size()), en);
    EXPECT_EQ(t.back(), "");

    // The language comes from the environment and not from a parameter of the module. grp_no is
    // written away and back, so case 0 is still the one described.
    setenv("XP_LANG", "ja", 1);
    set("fd.grp_no", 1);
    set("fd.grp_no", 0);
    ASSERT_EQ(go("fd"), 1) << messages();
    const auto j = texts("fd.out_info.infolist");
    EXPECT_EQ(j[0], "【 選択グループ荷重点情報 】");
    // The lines keep their places in both languages: 4 is the uniform load and 5 the weighting, as
    // in the English list.
    EXPECT_EQ(j[4], "単位面積処理：あり");
    EXPECT_EQ(j[5], "任意重み指定：なし");
}

TEST_F(DrawForcdisp, OtherTypesAndNothingSelected) {
    Case d = load({4}, {1});
    d.type = 2;
    d.displace = 0.25;
    put(0, d);
    Case p = load({4}, {1}, 2);
    p.type = 3;
    put(1, p);
    Case hidden = load({2}, {1});
    hidden.visible = 0;
    put(2, hidden);
    // The second number in "( 1 / 2 )" is the sum over cases 0 and 1 only; the hidden case and the
    // empty one add nothing, and all = 0 does not lower it.
    put(3, Case{});  // no nodes: not drawn, not counted
    set("fd.all", 0);
    set("fd.unit_pres", 4);
    struct Row {
        int grp_no, ftype;
        std::vector<std::string> lines;
    };
    const std::string head = "[ Info. of Selected Load Group ]";
    // Type 3 shows its sum of 2 as 2 * 9.807 = 19.61. A hidden or empty selection leaves just the
    // heading and ftype -1.
    for (const Row& r : {Row{0, 2, {head, "Load Type: Forced Displacement", "Number of Loaded Nodes:( 1 / 2 )",
                                    "Load Direction:(0.000,0.000,1.000)", "Forced Displacement(mm):0.25(mm)",
                                    "Number of Additional Load:0"}},
                         Row{1, 3, {head, "Type 3", "Number of Loaded Nodes:( 1 / 2 )", "Pressure19.61(MPa(N/mm2))"}},
                         Row{2, -1, {head}}, Row{3, -1, {head}}}) {
        set("fd.grp_no", r.grp_no);
        ASSERT_EQ(go("fd"), 1) << messages();
        EXPECT_EQ(geti("fd.out_info.ftype"), r.ftype) << r.grp_no;
        EXPECT_EQ(texts("fd.out_info.infolist"), r.lines) << r.grp_no;
    }
}

TEST_F(DrawForcdisp, InactiveClearsTheDrawingsAndKeepsTheText) {
    Case c = load({4}, {5});
    // Type 1 makes the first run fill fd.out2 as well, so the inactive run has both drawings to
    // clear. The ftype of 1 seen at the end is left from that first run.
    c.type = 1;
    put(0, c);
    ASSERT_EQ(go("fd"), 1) << messages();
    ASSERT_EQ(mesh("fd.out2").nodes(), 78u);
    set("fd.active", 0);
    ASSERT_EQ(go("fd"), 1) << messages();
    EXPECT_EQ(mesh("fd.out1").nodes(), 0u);
    EXPECT_EQ(mesh("fd.out2").nodes(), 0u);
    EXPECT_EQ(geti("fd.out_info.ftype"), 1);
}

}  // namespace
