// Preview of the region at a picked point and its apply to a ROI group.
#include <gtest/gtest.h>

#include "filter3d_fixture.h"

namespace {

// 24 x 20 x 5 CT slices with dz/dx 2.7 (k = 2, 9 grid slices): body A (x 2..4, every slice) and body B
// (x 14..23, y 0..9, CT slices 1..4, so grid slices 1..8), extracted at 500.
class RegionTest : public Filter3dTest {
protected:
    void SetUp() override {
        Filter3dTest::SetUp();
        rect_ct(24, 20, 5, boxes(24, 20, 5, {{2, 5, 0, 4, 15, 4}, {14, 0, 1, 23, 9, 4}}, 1000), 2.7f);
    }
    void extracted(Bytes roi = {}, int roi_nz = 0) {
        network(roi, roi_nz);
        ASSERT_EQ(extract(0, 500), 1) << messages();
        clear_records();
    }
    static bool in_b(int i, int j, int r) { return i >= 14 && j <= 9 && r >= 1; }
};

TEST_F(RegionTest, PreviewCollectsTheRegionAtTheSnappedSeed) {
    extracted();
    struct Row {
        float x, y, z;
        int64_t count;  // voxels of the region; 0: the seed is not extracted
    } rows[] = {
        {18, 4, 10.8f, 10 * 10 * 8},   // inside body B
        {1000, -50, 1000, 10 * 10 * 8},  // outside the grid: snaps to (23, 0, last slice), in body B
        {4.5f, 10, 2.7f, 3 * 11 * 9},  // halfway between x 4 and 5: the lower index, in body A
        {0, 0, 0, 0},                  // not extracted
        {18, 4, 0, 0},                 // grid slice 0 of body B's column holds 0
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.z));
        std::filesystem::remove(file("img_xyz"));
        ASSERT_EQ(preview(r.x, r.y, r.z), 1) << messages();
        EXPECT_EQ(flag("pick_set"), 0);
        EXPECT_TRUE(points("ef.out3").empty());  // the point has been used
        EXPECT_EQ(files().count("img_xyz.tmp"), 0u);
        if (r.count == 0) {
            EXPECT_EQ(flag("stk_img"), 0);
            EXPECT_FALSE(exists(file("img_xyz")));
            EXPECT_TRUE(points("ef.out2").empty());
            continue;
        }
        EXPECT_EQ(flag("stk_img"), 1);
        Bits b = read_bits("img_xyz");
        EXPECT_EQ(std::vector<int>(b.dims, b.dims + 3), (std::vector<int>{24, 20, 9}));
        EXPECT_EQ(b.k, 2);
        EXPECT_EQ(b.count(), r.count);
        EXPECT_FALSE(points("ef.out2").empty());
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(RegionTest, PreviewWithoutStoredPointDoesNothing) {
    extracted();
    set("ef.md2_pickact", 0);
    set_array("ef.md2_pickin", OM_TYPE_FLOAT, std::vector<float>{18, 4, 10.8f});
    run();
    EXPECT_EQ(flag("pick_set"), 0);
    EXPECT_EQ(trigger("md2_preview"), 1);
    EXPECT_EQ(flag("stk_img"), 0);
    EXPECT_FALSE(exists(file("img_xyz")));
}

// The ROI volume holds group 1 on every voxel with an even x and group 2 everywhere; the region of body B is
// applied to group 1, on the grid slices 0, 2, 4, 6 and 8 only.
TEST_F(RegionTest, ApplyReplacesAddsOrDeletesOnTheCtSlices) {
    Bytes start(static_cast<size_t>(24 * 20 * 5));
    for (int q = 0; q < 5; ++q)
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 24; ++i) start[static_cast<size_t>(i + 24 * (j + 20 * q))] = (i % 2 == 0 ? 1 : 0) | 2;
    extracted(start);
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        {
            Quiet q(ef);
            EXPECT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(start.data()), DTYPE_BYTE,
                                       static_cast<xp_long>(start.size()), OM_SET_ARRAY_COPY),
                      1);
        }
        set("filt.p6_setmode", mode);
        set("ef.md2_roigrp", 1);
        ASSERT_EQ(preview(18, 4, 10.8f), 1);
        ASSERT_EQ(trigger("md2_execute"), 1) << messages();
        Bytes roi = roi_bytes();
        for (int q = 0; q < 5; ++q)
            for (int j = 0; j < 20; ++j)
                for (int i = 0; i < 24; ++i) {
                    const unsigned char old = start[static_cast<size_t>(i + 24 * (j + 20 * q))];
                    const bool in = in_b(i, j, 2 * q);
                    const unsigned char want = mode == 0 ? ((old & 2) | (in ? 1 : 0))
                                               : mode == 1 ? (in ? old | 1 : old)
                                                           : (in ? old & ~1 : old);
                    ASSERT_EQ(roi[static_cast<size_t>(i + 24 * (j + 20 * q))], want) << i << " " << j << " " << q;
                }
        EXPECT_EQ(flag("stk_img"), 0);
        EXPECT_EQ(flag("pick_set"), 0);
        EXPECT_TRUE(points("ef.out2").empty());
        EXPECT_TRUE(exists(file("img_xyz")));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// Apply takes whatever region the last preview left, whether or not a preview came since the last apply or
// extraction; without any preview there is nothing to read, and a group outside 1..7 changes nothing.
TEST_F(RegionTest, ApplyTakesTheLastPreviewsRegion) {
    extracted();
    const Bytes none(static_cast<size_t>(24 * 20 * 5), 0);
    Bytes region = none;
    for (int q = 0; q < 5; ++q)
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 24; ++i) region[static_cast<size_t>(i + 24 * (j + 20 * q))] = in_b(i, j, 2 * q) ? 1 : 0;
    set("filt.p6_setmode", 1);
    struct Row {
        const char* name;
        int group;
        bool preview, re_extract, apply_first;
        int result;
        const Bytes& want;
    } rows[] = {
        {"no preview yet", 1, false, false, false, 0, none},
        {"applied again", 1, true, false, true, 1, region},
        {"new extraction", 1, true, true, false, 1, region},
        {"group 0", 0, true, false, false, 1, none},
        {"group 8", 8, true, false, false, 1, none},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        set("ef.md2_roigrp", 1);
        if (r.preview) { ASSERT_EQ(preview(18, 4, 10.8f), 1); }
        if (r.apply_first) { ASSERT_EQ(trigger("md2_execute"), 1); }
        if (r.re_extract) { ASSERT_EQ(extract(0, 500), 1); }
        if (r.apply_first || r.re_extract) { ASSERT_EQ(flag("stk_img"), 0); }  // no preview since
        {
            Quiet q(ef);
            Bytes zero = none;
            ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(zero.data()), DTYPE_BYTE,
                                       static_cast<xp_long>(zero.size()), OM_SET_ARRAY_COPY),
                      1);
        }
        set("ef.md2_roigrp", r.group);
        clear_records();
        EXPECT_EQ(trigger("md2_execute"), r.result);
        EXPECT_EQ(roi_bytes(), r.want);
        if (r.result == 0)
            EXPECT_EQ(reports(), errs({"KZvols_files_roibit_read", "KZfunc_roi_effect_execute"})) << messages();
        else
            EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(RegionTest, ApplyToROIOfOtherSizeIsRefused) {
    extracted(Bytes(static_cast<size_t>(24 * 20 * 4), 0), 4);
    ASSERT_EQ(preview(18, 4, 10.8f), 1);
    EXPECT_EQ(trigger("md2_execute"), 0);
    EXPECT_EQ(reports(), errs({"un'match size ROI & calc-ROI", "KZfunc_roi_effect_execute"}));
    EXPECT_EQ(roi_bytes(), Bytes(static_cast<size_t>(24 * 20 * 4), 0));
    EXPECT_EQ(flag("stk_img"), 1);
}

}  // namespace
