// The imported surface editor "edit_surf" on one network: a model mesh, the surface's base and offset groups,
// the bone axes, a view plane, the transform record and the pick-display record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ixport/KZixport.h"
#include "modules/filter/common/tool_editor_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

class EditSurf : public ToolEditorTest {
protected:
    void SetUp() override {
        ToolEditorTest::SetUp();
        editor = "es";
        load("KsurfBase surf; KsurfOffset soff; KbaxisForm axes; KmatrixForm mat; KpickDraw draw; Field model; "
             "Field plane;");
        field("model", {0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 50});
        field("plane", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
        ASSERT_EQ(KZvacs_set_surfbase_size(obj("surf"), 3, 1), 1);
        set_array("surf.coord", OM_TYPE_FLOAT, Floats{0, 0, 0, 1, 0, 0, 0, 1, 0});
        set_array("surf.tri_list", OM_TYPE_INT, std::vector<int>{0, 1, 2});
        set_array("soff.cent_base", OM_TYPE_FLOAT, Floats{5, 5, 5});
        set_array("soff.disp_base", OM_TYPE_FLOAT, Floats{5, 5, 6});  // the surface's axis along +z
        add("edit_surf", "es",
            "mesh_in => <-.model; surf_in => <-.surf; soff_in => <-.soff; baxis_in => <-.axes; plane_in => <-.plane; "
            "mat_iout => <-.mat; sdraw_out => <-.draw;");
    }
    void transform(Floats t, float s = 1) {
        set_array("mat.trans", OM_TYPE_FLOAT, t);
        set_array("mat.matrix", OM_TYPE_FLOAT, Floats{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        set("mat.scale", static_cast<double>(s));
    }
    void modes(int mode, int sub0, int sub1 = 0, int sub2 = 0, int sub3 = 0) {
        set("es.mat_mode", mode);
        set("es.mat_mode0", sub0);
        set("es.mat_mode1", sub1);
        set("es.mat_mode2", sub2);
        set("es.mat_mode3", sub3);
        EXPECT_EQ(result(), 1) << messages();
    }
    void place(Floats a) {
        Quiet q(obj("es"));
        set("es.abs_x", double(a[0])), set("es.abs_y", double(a[1])), set("es.abs_z", double(a[2]));
    }
};

TEST_F(EditSurf, NewModelOrSurfaceShowsThePresentTransform) {
    transform({1, 2, 3}, 2);
    set_array("surf.coord", OM_TYPE_FLOAT, Floats{0, 0, 0, 2, 0, 0, 0, 2, 0});  // the surface changed
    ASSERT_EQ(result(), 1) << messages();
    near(values("mat.trans"), {1, 2, 3});
    EXPECT_EQ(getr("es.mat_scale"), 2);
    near(xlate(), {1, 2, 3});
    near(absolute(), {6, 7, 8});  // where the centre is shown: k + t
    EXPECT_EQ(values("draw.visible"), (D{1, 1, 0}));
    // a model without nodes: nothing to refresh, the same scale and position shown
    ASSERT_EQ(FLDset_nnodes(obj("model"), 0), 1);
    ASSERT_EQ(result(), 1) << messages();
    EXPECT_EQ(getr("mat.scale"), 2);
    EXPECT_EQ(getr("es.mat_scale"), 2);
    near(absolute(), {6, 7, 8});
}

TEST_F(EditSurf, PlacementInsideTheModelBox) {
    transform({1, 2, 3}, 2);
    place({100, 0, 50});  // on the box's bounds: inside
    ASSERT_EQ(fire("meshin_trans", 1), 1) << messages();
    near(values("mat.trans"), {1, 2, 3});
    EXPECT_EQ(getr("es.mat_scale"), 1);
    place({100.5f, 0, 50});
    ASSERT_EQ(fire("meshin_trans", 2), 1);
    near(values("mat.trans"), {45, 95, 20});  // box centre (50, 100, 25) less k
    EXPECT_EQ(getr("mat.scale"), 1);
    near(absolute(), {50, 100, 25});
    near(xlate(), {45, 95, 20});
    ASSERT_EQ(fire("meshin_trans", 3), 1);  // now inside: stays
    near(values("mat.trans"), {45, 95, 20});
}

TEST_F(EditSurf, LocalTurnsAboutTheSurfaceAxesAndScale) {
    // local z along world x: a z turn (reverse sense) about world x takes y onto -z
    set_array("soff.local_xvec", OM_TYPE_FLOAT, Floats{0, 1, 0});
    set_array("soff.local_yvec", OM_TYPE_FLOAT, Floats{0, 0, 1});
    set_array("soff.local_zvec", OM_TYPE_FLOAT, Floats{1, 0, 0});
    modes(1, 0, 0);
    ASSERT_EQ(fire("mat_zrot", 90.0), 1) << messages();
    near(row(1), {0, 0, -1});
    near(row(0), {1, 0, 0});
    // local y along world z: a y turn about world z takes x onto +y
    transform({0, 0, 0});
    ASSERT_EQ(fire("mat_yrot", 90.0), 1);
    near(row(0), {0, 1, 0});
    // a turn of 0 leaves the rotation
    ASSERT_EQ(fire("mat_xrot", 0.0), 1);
    near(row(0), {0, 1, 0});
    // any scale is taken as it is, only in the scale mode
    modes(2, 0, 0, 0);
    set("es.mat_scale", -3.0);
    ASSERT_EQ(fire("mat_scalego", 1), 1);
    EXPECT_EQ(getr("mat.scale"), -3);
    modes(0, 0);
    set("es.mat_scale", 5.0);
    ASSERT_EQ(fire("mat_scalego", 2), 1);
    EXPECT_EQ(getr("mat.scale"), -3);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditSurf, BoneAxisOrientation) {
    double point[30] = {0, 0, 0, 0, 10, 0}, vec[15] = {}, alpha[5] = {}, beta[5] = {};
    ASSERT_EQ(KZvacs_set_baxis_parts(obj("axes"), 1, 1, point, vec, alpha, beta), 1);
    modes(3, 0, 0, 0, 1);
    set("es.baxis_select", 1);
    ASSERT_EQ(fire("baxis_go", 1), 1);  // not defined yet: nothing
    near(row(2), {0, 0, 1});
    const int calc[5] = {0, 1, 0, 0, 0};
    ASSERT_EQ(KZvacs_set_baxis_calc(obj("axes"), calc), 1);
    ASSERT_EQ(fire("baxis_go", 2), 1) << messages();
    near(row(2), {0, 1, 0});  // the surface's axis (+z) along the segment
    set("es.baxis_rev", 1);
    ASSERT_EQ(fire("baxis_go", 3), 1);
    near(row(2), {0, -1, 0});
    // an index outside the five groups does nothing
    set("es.baxis_select", 7);
    set("es.baxis_rev", 0);
    ASSERT_EQ(fire("baxis_go", 4), 1);
    near(row(2), {0, -1, 0});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditSurf, ViewPlaneMovesAndTurns) {
    ASSERT_EQ(fire("view_wtrans", 2.0), 1) << messages();
    near(values("mat.trans"), {2, 0, 0});
    ASSERT_EQ(fire("view_ttrans", 3.0), 1);  // the reversed normal is -z
    near(values("mat.trans"), {2, 0, -3});
    near(absolute(), {7, 5, 2});  // the centre k + t moved with it
    ASSERT_EQ(fire("view_htrans", std::sqrt(2.0)), 1);  // along p2 - p0 = (1, 1, 0)
    near(values("mat.trans"), {3, 1, -3});
    set("es.view_visible", 0);
    ASSERT_EQ(fire("view_wtrans", 9.0), 1);
    near(values("mat.trans"), {3, 1, -3});
    set("es.view_visible", 1);
    // the view turn is in the ordinary sense, the editor's z turn in the reverse one
    field("plane", {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1});
    ASSERT_EQ(fire("view_hrot", 90.0), 1);  // about p2 - p0 = +z
    near(row(0), {0, 1, 0});
    // a view turn comes after the present rotation: about the first edge, +x as it lies in the world, the x axis
    // already turned onto +y goes on to +z
    ASSERT_EQ(fire("view_frot", 90.0), 1);
    near(row(0), {0, 0, 1});
    transform({0, 0, 0});
    modes(1, 0, 1);
    ASSERT_EQ(fire("mat_zrot", 90.0), 1);
    near(row(0), {0, -1, 0});
    // a plane whose first corners lie on one line changes nothing
    field("plane", {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0});
    ASSERT_EQ(fire("view_wtrans", 4.0), 1);
    ASSERT_EQ(fire("view_wrot", 30.0), 1);
    near(values("mat.trans"), {0, 0, 0});
    near(row(0), {0, -1, 0});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditSurf, TwoPicksShowTheirPointsAndFilesKeepTheScale) {
    modes(3, 0, 0, 0, 0);
    ASSERT_EQ(pick({0, 20, 0}), 1);
    near(absolute(), {0, 20, 0});
    ASSERT_EQ(pick({0, 20, 1e-6f}), 1);  // too close for a direction: refused, the second pick shown
    near(absolute(), {0, 20, 1e-6});
    EXPECT_EQ(geti("draw.npick"), 1);
    ASSERT_EQ(pick({0, 0, 0}), 1);
    near(row(2), {0, 1, 0});
    near(values("mat.trans"), {-5, 15, -5});  // the centre onto the first pick
    near(absolute(), {0, 20, 0});

    kz_test::TempDir dir;
    KregistXform r;
    KZixport_init_regist(&r);
    r.xlate[0] = 1, r.scale = 2;
    const std::string in = dir.file("surf.xform");
    ASSERT_EQ(KZixport_write_regist(in.c_str(), &r), 1);
    ASSERT_EQ(fire("mat_inname", in), 1) << messages();
    EXPECT_EQ(getr("mat.scale"), 2);
    EXPECT_EQ(getr("es.mat_scale"), 2);
    near(absolute(), {6, 5, 5});
    const std::string out = dir.file("back.xform");
    ASSERT_EQ(fire("mat_otname", out), 1);
    KregistXform back;
    ASSERT_EQ(KZixport_read_regist(out.c_str(), &back), 1);
    EXPECT_EQ(back.scale, 2.0f);
    EXPECT_EQ(back.xlate[0], 1.0f);
    EXPECT_NE(kz_test::read_text(out).find("SCALE\n2.000000"), std::string::npos);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
