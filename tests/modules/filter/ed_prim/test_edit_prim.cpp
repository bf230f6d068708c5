// The primitive tool editor "edit_prim" on a network with the tool creation: a model mesh, the tool's base
// group, its transform record and its pick-display record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ixport/KZixport.h"
#include "modules/filter/common/tool_editor_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

class EditPrim : public ToolEditorTest {
protected:
    void SetUp() override {
        ToolEditorTest::SetUp();
        editor = "ep";
        load("KprimBase prim; KmatrixForm mat; KpickDraw draw; Field model;");
        field("model", {0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 50});
        add("create_prim", "cp", "prim_out => <-.prim;");
        add("edit_prim", "ep", "mesh_in => <-.model; prim_in => <-.prim; mat_out => <-.mat; pdraw_out => <-.draw;");
        // a new model resets the transform to the origin; a new tool is then placed by "init" (1)
        near(values("mat.trans"), {0, 0, 0});
        set("cp.tool0_param.diameter", 12.0);
        run();
    }
    void modes(int mode, int sub0, int sub1 = 0, int sub3 = 0) {
        set("ep.mat_mode", mode);
        set("ep.mat_mode0", sub0);
        set("ep.mat_mode1", sub1);
        set("ep.mat_mode3", sub3);
        EXPECT_EQ(result(), 1) << messages();
    }
};

TEST_F(EditPrim, NewToolIsPlacedByInit) {
    // "init" 1 (the default): one tenth into the model's box, upright, scale 1
    near(values("mat.trans"), {10, 20, 5});
    near(values("mat.matrix"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(getr("mat.scale"), 1);
    near(xlate(), {10, 20, 5});
    near(absolute(), {10, 20, 5});
    EXPECT_EQ(values("draw.visible"), (D{1, 1, 0}));
    // "init" 0 keeps the transform, "init" 2 puts the tool at the origin
    set("ep.init", 0);
    set("cp.tool_type", 1);
    run();
    near(values("mat.trans"), {10, 20, 5});
    set("ep.init", 2);
    set("cp.tool_type", 2);
    run();
    near(values("mat.trans"), {0, 0, 0});
    near(xlate(), {0, 0, 0});
    // a hidden tool hides the tool and its marks
    set("cp.visible", 0);
    run();
    EXPECT_EQ(values("draw.visible"), (D{0, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPrim, MovesAlongWorldAndTurnedLocalAxes) {
    modes(0, 1);
    ASSERT_EQ(fire("mat_xtrans", 5.0), 1);
    near(values("mat.trans"), {15, 20, 5});
    near(xlate(), {15, 20, 5});
    near(absolute(), {15, 20, 5});
    EXPECT_EQ(geti("draw.type"), 1);
    // a translation in the rotation mode does nothing
    modes(1, 1, 1);
    ASSERT_EQ(fire("mat_ytrans", 5.0), 1);
    near(values("mat.trans"), {15, 20, 5});
    // turns: z 90 takes x onto -y (the reverse sense), x 90 takes y onto +z, y 90 takes z onto +x
    ASSERT_EQ(fire("mat_zrot", 90.0), 1);
    near(row(0), {0, -1, 0});
    modes(0, 0);
    EXPECT_EQ(geti("draw.type"), 0);
    ASSERT_EQ(fire("mat_xtrans", 2.0), 1);  // along the turned local x axis
    near(values("mat.trans"), {15, 18, 5});
    near(absolute(), {15, 18, 5});
    set_array("mat.matrix", OM_TYPE_FLOAT, Floats{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    modes(1, 0, 1);
    ASSERT_EQ(fire("mat_xrot", 90.0), 1);
    near(row(1), {0, 0, 1});
    set_array("mat.matrix", OM_TYPE_FLOAT, Floats{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    ASSERT_EQ(fire("mat_yrot", 90.0), 1);
    near(row(2), {1, 0, 0});
    // local turns come before the present rotation, world turns after it
    modes(1, 0, 0);
    ASSERT_EQ(fire("mat_xrot", 90.0), 1);  // M = Tx Ty: the image of y is y Tx Ty = z Ty = +x
    near(row(1), {1, 0, 0});
    set_array("mat.matrix", OM_TYPE_FLOAT, Floats{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});  // Ty(90)
    modes(1, 0, 1);
    ASSERT_EQ(fire("mat_xrot", 45.0), 1);  // M = Ty Tx: the image of y is y Tx
    near(row(1), {0, std::sqrt(0.5), std::sqrt(0.5)});
    // "active" 0 switches the interactive steps off
    set("ep.active", 0);
    ASSERT_EQ(fire("mat_zrot", 30.0), 1);
    near(row(1), {0, std::sqrt(0.5), std::sqrt(0.5)});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPrim, PicksAndTypedPositionPlaceTheCentre) {
    modes(0, 2);
    ASSERT_EQ(pick({7, 8, 9}), 1);
    near(values("mat.trans"), {7, 8, 9});
    near(absolute(), {7, 8, 9});
    ASSERT_EQ(pick({1, 2}), 1);  // fewer than three values: no pick
    near(values("mat.trans"), {7, 8, 9});
    set("ep.pick_act", 0);
    ASSERT_EQ(pick({3, 3, 3}), 1);
    near(values("mat.trans"), {7, 8, 9});
    set("ep.pick_act", 1);
    modes(0, 3);
    {
        Quiet q(obj("ep"));
        set("ep.abs_x", 1.0), set("ep.abs_y", 2.0), set("ep.abs_z", 3.0);
    }
    ASSERT_EQ(fire("mat_golate", 1), 1);
    near(values("mat.trans"), {1, 2, 3});
    near(xlate(), {1, 2, 3});

    // two picks: the tool's +z axis from the second pick to the first, its centre on the first
    modes(3, 0, 0, 0);
    EXPECT_EQ(geti("draw.type"), 2);
    ASSERT_EQ(pick({10, 0, 0}), 1);
    EXPECT_EQ(geti("draw.npick"), 1);
    EXPECT_EQ(values("draw.visible")[2], 1);
    near(values("mat.trans"), {1, 2, 3});  // not yet
    EXPECT_EQ(pick({10, 0, 0}), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_prim : Error!! Points is same coordinates !!",
                                                   " edit_prim : Error!! KZfunc_edit_prim_picked_matrix"}));
    EXPECT_EQ(geti("draw.npick"), 1);
    clear_records();
    ASSERT_EQ(pick({0, 0, 0}), 1);  // taken as the second
    near(row(2), {1, 0, 0});
    near(values("mat.trans"), {10, 0, 0});
    near(absolute(), {10, 0, 0});
    EXPECT_EQ(geti("draw.npick"), 0);
    EXPECT_EQ(values("draw.visible")[2], 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPrim, MatrixFilesWriteAndReadTheTransform) {
    kz_test::TempDir dir;
    const std::string out = dir.file("tool.xform");
    set("mat.scale", 3.0);
    set("ep.mat_otname", out);
    ASSERT_EQ(result(), 1) << messages();
    const std::string text = kz_test::read_text(out);
    EXPECT_NE(text.find("# DAvezide-xform_V100"), std::string::npos);
    EXPECT_NE(text.find("XLATE\n10.000000 20.000000 5.000000"), std::string::npos) << text;
    KregistXform r;
    ASSERT_EQ(KZixport_read_regist(out.c_str(), &r), 1);
    EXPECT_EQ(r.scale, 3.0f);
    EXPECT_EQ(r.offset[0] + r.center[0], 0.0f);

    // a file with scale 2: translation and matrix taken, scale 1
    KZixport_init_regist(&r);
    r.xlate[0] = 4, r.xlate[1] = 5, r.xlate[2] = 6, r.scale = 2;
    r.matrix[0] = r.matrix[5] = 0, r.matrix[1] = 1, r.matrix[4] = -1;
    const std::string in = dir.file("in.xform");
    ASSERT_EQ(KZixport_write_regist(in.c_str(), &r), 1);
    set("ep.mat_inname", in);
    ASSERT_EQ(result(), 1) << messages();
    near(values("mat.trans"), {4, 5, 6});
    near(row(0), {0, 1, 0});
    EXPECT_EQ(getr("mat.scale"), 1);
    near(xlate(), {4, 5, 6});
    near(absolute(), {4, 5, 6});
    // a file that cannot be read changes nothing; a name of one character does nothing
    set("ep.mat_inname", dir.file("missing.xform"));
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_prim : Error!! file read error !!",
                                                   " edit_prim : Error!! KZfunc_edit_prim_read"}));
    near(values("mat.trans"), {4, 5, 6});
    clear_records();
    set("ep.mat_inname", "x");
    ASSERT_EQ(result(), 1);
    near(absolute(), {4, 5, 6});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditPrim, AFlatModelResetsTheTransformAndFailsThePlacement) {
    modes(0, 1);
    ASSERT_EQ(fire("mat_xtrans", 5.0), 1);
    field("model", {0, 0, 1, 0, 0, 1, 1, 1}, 2);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_prim : Error!! nspace is not 3.",
                                                   " edit_prim : Error!! KZfunc_edit_prim_reset"}));
    near(values("mat.trans"), {0, 0, 0});
}

}  // namespace
