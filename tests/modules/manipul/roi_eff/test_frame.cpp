// The frame of roi_effect: dispatch, init, the stored point and the point display.
#include <gtest/gtest.h>

#include <fstream>

#include "filter3d_fixture.h"
#include "geom/KZgeom.h"

namespace {

// Runs the module through its parameters on a small volume whose body spans x 2..9 and y 2..7 on
// all three CT slices, then checks the files, state flags and point displays it leaves. SetUp
// gives each test a fresh volume and network but no extraction, so a test that needs a result
// triggers it first, and a preview comes after an extraction. The last test skips the module and
// calls the drawing function on a hand-made bit volume.
class FrameTest : public Filter3dTest {
protected:
    void SetUp() override {
        Filter3dTest::SetUp();
        rect_ct(12, 10, 3, boxes(12, 10, 3, {{2, 2, 0, 9, 7, 2}}, 500), 2.7f);
        network();
    }
};

TEST_F(FrameTest, InitDeletesTheFiveFilesAndClearsTheState) {
    ASSERT_EQ(extract(0, 100), 1);
    ASSERT_EQ(preview(5, 5, 2.7f), 1);
    std::ofstream(dir + "/other.xyz") << "kept";
    // Four bit files from the extraction, img_xyz from the preview and the foreign other.xyz make
    // six.
    EXPECT_EQ(files().size(), 6u);
    EXPECT_EQ(trigger("md1_clear"), 1) << messages();
    EXPECT_EQ(files(), std::set<std::string>{"other.xyz"});
    EXPECT_EQ(flag("stk_org"), 0);
    EXPECT_EQ(flag("stk_img"), 0);
    EXPECT_TRUE(points("ef.out").empty());
    EXPECT_TRUE(points("ef.out2").empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(FrameTest, PickIsStoredOnlyWhenActiveAndDrawnEveryUpdate) {
    set_array("ef.md2_pickin", OM_TYPE_FLOAT, std::vector<float>{1, 2, 3});
    run();
    EXPECT_EQ(flag("pick_set"), 0);
    EXPECT_TRUE(points("ef.out3").empty());
    set("ef.md2_pickact", 1);
    set_array("ef.md2_pickin", OM_TYPE_FLOAT, std::vector<float>{4, 5, 6});
    run();
    EXPECT_EQ(flag("pick_set"), 1);
    EXPECT_EQ(values("ef.stock.pick_val"), (std::vector<double>{4, 5, 6}));
    // an update without a step redraws the marker from the stock
    KZgeom_init_output(obj("ef.out3"));
    set("ef.md2_pickact", 0);
    set_array("ef.md2_pickin", OM_TYPE_FLOAT, std::vector<float>{7, 8, 9});
    // The new position still causes one run, but with pickact at 0 the stock keeps 4, 5, 6, and
    // the emptied marker output is filled from there.
    ASSERT_EQ(run().size(), 1u);
    EXPECT_EQ(values("ef.stock.pick_val"), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(points("ef.out3"), (std::vector<std::array<float, 3>>{{4, 5, 6}}));
}

TEST_F(FrameTest, OnlyTheFirstTriggerOfOneUpdateRuns) {
    set("ef.md1_thresval", 100);
    set("ef.md1_gocalc", 1);
    set("ef.md2_preview", 1);
    set("ef.redraw", 1);
    // The extraction asks for confirmation during run(), so the answer has to be set beforehand.
    answer(true);
    auto runs = run();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(flag("stk_org"), 1);
    // redraw shows the stored result again after the display was cleared
    KZgeom_init_output(obj("ef.out"));
    EXPECT_EQ(trigger("redraw"), 1);
    EXPECT_FALSE(points("ef.out").empty());
    EXPECT_TRUE(points("ef.out2").empty());
}

// A 12 x 12 square of 5 grid slices (k = 2) filled at x, y 2..9, plus voxels at x 0 and 11 that lie outside
// the drawn band of every step.
TEST_F(FrameTest, DispmodeSamplesInPlaneAndAlongZ) {
    const int32_t dims[3] = {12, 12, 5}, bdims[3] = {2, 12, 5};
    std::vector<unsigned char> bits(2 * 12 * 5, 0);
    // Rows take 2 bytes and slices 24, with the lowest x in the highest bit: put(11, 5, 1) sets
    // mask 0x10 in byte 24 + 10 + 1 = 35.
    auto put = [&](int i, int j, int r) { bits[static_cast<size_t>(r * 24 + j * 2 + i / 8)] |= 0x80 >> (i % 8); };
    for (int r = 0; r < 5; ++r) {
        for (int j = 2; j <= 9; ++j)
            for (int i = 2; i <= 9; ++i) put(i, j, r);
        put(0, 5, r);
        put(11, 5, r);
    }
    std::vector<double> x(12), y(12), z(5);
    // Coordinates equal the voxel indices, so the x bounds checked below read directly as columns;
    // z divided by 10 is the grid slice.
    for (int i = 0; i < 12; ++i) x[i] = y[i] = i;
    for (int r = 0; r < 5; ++r) z[r] = r * 10.0;
    struct Row {
        int dispmode;
        int points;
        // The outline of the 8 x 8 square has 4 * 8 - 4 = 28 points. With k = 2 only grid slices
        // 0, 2 and 4 can appear, hence z 0, 20 and 40. Mode 9 draws the same as mode 0.
        std::set<float> zs;
    } rows[] = {{0, 3 * 28, {0, 20, 40}}, {9, 3 * 28, {0, 20, 40}}, {3, 3 * 12, {0, 20, 40}},
                {1, 2 * 12, {0, 40}},     {2, 3, {0}},               {4, 3 * 3, {0, 20, 40}}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.dispmode);
        const std::string name = "disp" + std::to_string(r.dispmode);
        // A separate field for each mode keeps points of an earlier row out of the count.
        load("Field " + name + ";");
        OMobj_id out = obj(name);
        KZfunc_roi_effect_bitdraw(dims, bdims, 2, x.data(), y.data(), z.data(), bits.data(), r.dispmode, out);
        int n = 0;
        ASSERT_EQ(FLDget_nnodes(out, &n), 1);
        EXPECT_EQ(n, r.points);
        float* c = nullptr;
        xp_long size = 0;
        ASSERT_EQ(FLDget_coord_n(out, &c, &size, OM_GET_ARRAY_RD), 1);
        std::set<float> zs;
        for (xp_long i = 0; i + 2 < size; i += 3) {
            zs.insert(c[i + 2]);
            EXPECT_GE(c[i], 2.0f);
            EXPECT_LE(c[i], 9.0f);
        }
        // The checks in the loop are EXPECTs, so a failing point still reaches this release.
        ARRfree(c);
        EXPECT_EQ(zs, r.zs);
    }
}

}  // namespace
