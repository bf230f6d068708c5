// draw_prim and draw_surf on a small network: the shape copied and placed by its "xform", the placed marker and
// axis lines, and the picked points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/drw_prim/drw_prim.h"
#include "mapper/drw_surf/drw_surf.h"
#include "module_fixture.h"

namespace {

// Corner i takes floats 3i to 3i + 2. Corners 0 to 3 go round the face z = 0 and 4 to 7 lie above
// them in the same order, so the first 12 floats are a unit square by themselves, which SetUp
// reuses for the surface.
const std::vector<float> kCube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};

// Both modules read the same "mat" and "pick", so an edit to the matrix form runs both, while an
// edit to "prim" runs draw_prim alone. The tests check this through the length of results().
class PlacedShape : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KprimBase prim; KsurfBase surf; KsurfOffset soff; KmatrixForm mat; KpickDraw pick;");
        // a cube of one hexahedron and one tetrahedron; a centre marker of two points and one line at (5, 0, 0);
        // an offset marker of two points and one line at (0, 0, 3)
        set("prim.nnodes", 8);
        set_array("prim.coord", OM_TYPE_FLOAT, kCube);
        set("prim.nhexa", 1);
        set_array("prim.hexa_list", OM_TYPE_INT, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7});
        // draw_prim finds its markers in the shape object itself and draw_surf in the separate
        // offset object, so both get the same values.
        markers("prim");
        markers("soff");
        set("surf.nnodes", 4);
        set_array("surf.coord", OM_TYPE_FLOAT, std::vector<float>(kCube.begin(), kCube.begin() + 12));
        set("surf.ntri", 2);
        set_array("surf.tri_list", OM_TYPE_INT, std::vector<int>{0, 1, 2, 0, 2, 3});
        add("draw_prim", "dp", "prim_in => <-.prim; mat_in => <-.mat; pdraw_in => <-.pick;");
        add("draw_surf", "ds", "surf_in => <-.surf; soff_in => <-.soff; mat_in => <-.mat; sdraw_in => <-.pick;");
    }
    void markers(const std::string& g) {
        set(g + ".cent_nnodes", 2);
        set(g + ".cent_nlines", 1);
        set_array(g + ".cent_base", OM_TYPE_FLOAT, std::vector<float>{5, 0, 0});
        // Marker points are relative to their base: the second one stands at (5, 0, 0) + (1, 0, 0)
        // = (6, 0, 0) before the placement.
        set_array(g + ".cent_coord", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0, 1, 0, 0});
        set_array(g + ".cent_color", OM_TYPE_FLOAT, std::vector<float>{1, 0, 0, 1, 0, 0});
        set_array(g + ".cent_lists", OM_TYPE_INT, std::vector<int>{0, 1});
        set(g + ".disp_nnodes", 2);
        set(g + ".disp_nlines", 1);
        set_array(g + ".disp_base", OM_TYPE_FLOAT, std::vector<float>{0, 0, 3});
        set_array(g + ".disp_coord", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0, 0, 1, 0});
        set_array(g + ".disp_color", OM_TYPE_FLOAT, std::vector<float>{0, 1, 0, 0, 1, 0});
        set_array(g + ".disp_lists", OM_TYPE_INT, std::vector<int>{0, 1});
    }
    // The result of each module that ran, draw_prim's first.
    std::vector<int> results() {
        // -99 stands for "did not run" and is dropped below, so a list of one entry does not say
        // by itself which module it came from.
        int dp = -99, ds = -99;
        for (auto& m : run()) (m.name == "dp" ? dp : ds) = m.result;
        std::vector<int> r;
        for (int x : {dp, ds})
            if (x != -99) r.push_back(x);
        return r;
    }
    int64_t nnodes(const std::string& f) {
        // Starting at -1 keeps a count that was never written from passing as an empty field,
        // which the tests expect as 0.
        xp_long n = -1;
        FLDget_nnodes_n(obj(f), &n);
        return n;
    }
    std::vector<std::string> sets(const std::string& f) {
        int n = 0;
        std::vector<std::string> out;
        FLDget_ncell_sets(obj(f), &n);
        for (int i = 0; i < n; ++i) {
            OMobj_id cs;
            char name[64] = {};
            FLDget_cell_set(obj(f), i, &cs);
            FLDget_cell_set_name(cs, name, sizeof name);
            out.emplace_back(name);
        }
        return out;
    }
    std::vector<float> floats(const std::string& path) {
        std::vector<float> out;
        // Narrowed to float so that whole vectors can be compared with float literals by exact
        // equality.
        for (double d : values(path)) out.push_back(static_cast<float>(d));
        return out;
    }
};

}  // namespace

TEST_F(PlacedShape, ShapeCellSetsAndTheirPlacement) {
    struct Row {
        int ntetra;
        std::vector<std::string> sets;
    };
    // The tetrahedra come before the hexahedra in the output, and a kind with a count of 0 gets no
    // cell set at all.
    for (const Row& r : {Row{0, {"Hex"}}, Row{1, {"Tetra", "Hex"}}}) {
        set("prim.ntetra", r.ntetra);
        if (r.ntetra) set_array("prim.tetra_list", OM_TYPE_INT, std::vector<int>{0, 1, 3, 4});
        EXPECT_EQ(results(), std::vector<int>{1});
        EXPECT_EQ(sets("dp.out_geom"), r.sets);
        EXPECT_EQ(coords("dp.out_geom"), kCube);
    }
    // a new scale: the nodes stay, the "xform" and the lines follow
    set("mat.scale", 2.0);
    // The placement is T(p) = scale * (p - centre) + centre + trans, with the centre marker's base
    // (5, 0, 0) as the fixed point of the scaling. For p = (6, 0, 0) this gives 2 * 1 + 5 = 7 in x
    // and 0 + 1 in z, that is (7, 0, 1).
    set_array("mat.trans", OM_TYPE_FLOAT, std::vector<float>{0, 0, 1});
    EXPECT_EQ(results(), (std::vector<int>{1, 1}));
    EXPECT_EQ(coords("dp.out_geom"), kCube);
    // The matrix holds the scale on its diagonal (entries 0, 5 and 10); the translation and the
    // centre are kept apart in "xlate" and "center".
    EXPECT_EQ(floats("dp.out_geom.xform.mat"), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(floats("dp.out_geom.xform.xlate"), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(floats("dp.out_geom.xform.center"), (std::vector<float>{5, 0, 0}));
    // centre points T(base + c): (5, 0, 1) and (7, 0, 1); offset type 0 about the centre base
    std::vector<float> lines = coords("dp.out_geom2");
    // Four points of three floats: the centre marker's two first, then the offset marker's two.
    // The size is asserted because the slices below would otherwise run past the end.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(std::vector<float>(lines.begin(), lines.begin() + 6), (std::vector<float>{5, 0, 1, 7, 0, 1}));
    // T(0, 0, 3) has x = 2 * (0 - 5) + 5 = -5 and z = 2 * 3 + 1 = 7; the second point, (0, 1, 3),
    // differs by 2 in y.
    EXPECT_EQ(std::vector<float>(lines.begin() + 6, lines.end()), (std::vector<float>{-5, 0, 7, -5, 2, 7}));
    // type 1: the offset vector (0, 1, 0) drawn twice as long from T(disp_base)
    set("pick.type", 1);
    run();
    lines = coords("dp.out_geom2");
    ASSERT_EQ(lines.size(), 12u);
    // With this marker and scale 2, both types end in the same two points.
    EXPECT_EQ(std::vector<float>(lines.begin() + 6, lines.end()), (std::vector<float>{-5, 0, 7, -5, 2, 7}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PlacedShape, SwitchesPicksAndBadNodes) {
    set_array("pick.visible", OM_TYPE_INT, std::vector<int>{0, 0, 0});
    set("prim.ntetra", 0);
    // Having everything hidden is a success: the modules return 1 and leave empty fields.
    EXPECT_EQ(results(), (std::vector<int>{1, 1}));
    for (const char* f : {"dp.out_geom", "dp.out_geom2", "dp.out_geom3"}) EXPECT_EQ(nnodes(f), 0) << f;
    EXPECT_EQ(floats("dp.out_geom.xform.mat"), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    set_array("pick.visible", OM_TYPE_INT, std::vector<int>{1, 1, 1});
    set_array("pick.picks", OM_TYPE_FLOAT, std::vector<float>{1, 2, 3, 4, 5, 6});
    set("pick.pick_radii", 0.5);
    struct Row {
        int npick;
        int64_t nodes;
        std::vector<std::string> sets;
    };
    // One pick gives a point and two give a line. A count of 7 is cut to two nodes, which is all
    // that the six floats of "picks" hold.
    for (const Row& r : {Row{0, 0, {}}, Row{1, 1, {"Point"}}, Row{2, 2, {"Line"}}, Row{7, 2, {"Line"}}}) {
        SCOPED_TRACE(r.npick);
        set("pick.npick", r.npick);
        run();
        EXPECT_EQ(nnodes("dp.out_geom3"), r.nodes);
        EXPECT_EQ(sets("dp.out_geom3"), r.sets);
        if (r.nodes) {
            EXPECT_EQ(floats("dp.out_geom3.node_data[0].values")[0], 0.5f);
        }
    }
    // a cell naming a node the solid does not have: nothing is shown
    clear_records();
    // With 8 nodes the valid indices are 0 to 7, so 8 is the first one out of range.
    set_array("prim.hexa_list", OM_TYPE_INT, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8});
    EXPECT_EQ(results(), std::vector<int>{0});
    // The shape drawn by the earlier runs must be gone after the failure, not left standing.
    EXPECT_EQ(nnodes("dp.out_geom"), 0);
    EXPECT_EQ(reports()[0], " draw_prim : Error!! create Object");
}

TEST_F(PlacedShape, SurfaceAxisLine) {
    // without the axis switched on no line is drawn
    set("mat.scale", 1.0);
    run();
    EXPECT_EQ(sets("ds.out_geom"), std::vector<std::string>{"Tri"});
    // The axis switch governs the whole line output of draw_surf: the centre and offset markers
    // are set here too, yet they do not appear.
    EXPECT_EQ(nnodes("ds.out_geom2"), 0);
    set("soff.axis_on", 1);
    set_array("soff.axis_coord", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0, 0, 0, 10});
    run();
    const std::vector<float> lines = coords("ds.out_geom2");
    ASSERT_EQ(lines.size(), 18u);
    // The axis is lengthened by half its length at each end: from z = 0 to 10 it becomes -5 to 15.
    // It follows the two markers, so it is the last of three point pairs.
    EXPECT_EQ(std::vector<float>(lines.end() - 6, lines.end()), (std::vector<float>{0, 0, -5, 0, 0, 15}));
    EXPECT_EQ(std::vector<float>(lines.begin(), lines.begin() + 6), (std::vector<float>{5, 0, 0, 6, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// Each step alone writes its own part: the shape, its "xform", the lines, the picks.
TEST_F(PlacedShape, EachStepAloneWritesItsOwnPart) {
    // The switches stay off for the whole test. The steps called directly below draw all the same,
    // so visibility is decided outside them.
    set_array("pick.visible", OM_TYPE_INT, std::vector<int>{0, 0, 0});
    set_array("pick.picks", OM_TYPE_FLOAT, std::vector<float>{1, 2, 3, 4, 5, 6});
    set("pick.npick", 2);
    set("mat.scale", 2.0);
    run();  // every output emptied
    const OMobj_id prim = obj("prim"), mat = obj("mat"), pick = obj("pick");
    const OMobj_id o1 = obj("dp.out_geom"), o2 = obj("dp.out_geom2"), o3 = obj("dp.out_geom3");
    ASSERT_EQ(nnodes("dp.out_geom"), 0);
    EXPECT_EQ(KZfunc_draw_prim_cp1(prim, mat, pick, o1, o2, o3), 1);
    EXPECT_EQ(sets("dp.out_geom"), std::vector<std::string>{"Hex"});
    // The scale is already 2, but copying the shape does not place it; the matrix changes with the
    // chg1 step.
    EXPECT_EQ(floats("dp.out_geom.xform.mat")[0], 1.0f);
    EXPECT_EQ(KZfunc_draw_prim_chg1(prim, mat, pick, o1, o2, o3), 1);
    EXPECT_EQ(floats("dp.out_geom.xform.mat")[0], 2.0f);
    // Placing the shape does not touch the lines, so a changed matrix needs the cp2 step as well.
    EXPECT_EQ(nnodes("dp.out_geom2"), 0);
    EXPECT_EQ(KZfunc_draw_prim_cp2(prim, mat, pick, o1, o2, o3), 1);
    EXPECT_EQ(nnodes("dp.out_geom2"), 4);
    EXPECT_EQ(nnodes("dp.out_geom3"), 0);
    KZfunc_draw_prim_picks(prim, mat, pick, o1, o2, o3);
    EXPECT_EQ(sets("dp.out_geom3"), std::vector<std::string>{"Line"});

    const OMobj_id s1 = obj("ds.out_geom"), s2 = obj("ds.out_geom2"), s3 = obj("ds.out_geom3");
    EXPECT_EQ(KZfunc_draw_surf_cp1(obj("surf"), obj("soff"), mat, pick, s1, s2, s3), 1);
    EXPECT_EQ(sets("ds.out_geom"), std::vector<std::string>{"Tri"});
    EXPECT_EQ(KZfunc_draw_surf_chg1(obj("surf"), obj("soff"), mat, pick, s1, s2, s3), 1);
    // Entry 5 is the second diagonal element, the scale in y.
    EXPECT_EQ(floats("ds.out_geom.xform.mat")[5], 2.0f);
    EXPECT_EQ(KZfunc_draw_surf_cp2(obj("surf"), obj("soff"), mat, pick, s1, s2, s3), 1);
    // Having no line to draw still counts as success, as the return value of 1 above shows.
    EXPECT_EQ(nnodes("ds.out_geom2"), 0);  // the axis is off
    KZfunc_draw_surf_picks(obj("surf"), obj("soff"), mat, pick, s1, s2, s3);
    EXPECT_EQ(nnodes("ds.out_geom3"), 2);
    EXPECT_TRUE(reports().empty()) << messages();
}
