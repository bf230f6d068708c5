// "roi_ai3d_control": the outline points of what the selected list item brings into its group, on one 7 x 5
// slice with the mapping module's arrays set by the test.
#include <gtest/gtest.h>

#include "manipul/roi_3d/roi_3d.h"
#include "module_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes from_rows(const std::vector<std::string>& rows) {
    Bytes b;
    for (auto& r : rows)
        for (char c : r) b.push_back(c == '.' ? 0 : static_cast<unsigned char>(c - '0'));
    return b;
}

class Ai3d : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // ROI: group 2 on a 2 x 3 block; preview: group 2 on a 3 x 3 block, classes 1 (two rows) and 2
        roi_volume("roi", 7, 5, 1, from_rows({".......", "....22.", "....22.", "....22.", "......."}));
        roi_volume("seg", 7, 5, 1, from_rows({".......", ".222...", ".222...", ".222...", "......."}));
        ed = add("roi_ai3d_control", "ed", "roiorg_in => <-.roi; roiseg_in => <-.seg;");
        classes = from_ints({".......", ".111...", ".111...", ".222...", "......."});
        // the snapshot: the left column of the ROI block was group 1 before (rows 1 and 2)
        snapshot = from_rows({".......", "....3..", "....3..", "....2..", "......."});
        Quiet q(ed);
        set_array("ed.list_arr", OM_TYPE_INT, classes);
        set_array("ed.orglist_arr", OM_TYPE_BYTE, snapshot);
        set("ed.bone_num", 2);
        set("ed.roidisp", 1);
        set("ed.roigrp", 2);
    }
    static std::vector<int> from_ints(const std::vector<std::string>& rows) {
        std::vector<int> v;
        for (unsigned char c : from_rows(rows)) v.push_back(c);
        return v;
    }
    // Sets list_sel and redraws; the numbers of points of out .. out4.
    std::vector<xp_long> draw(int list_sel) {
        {
            Quiet q(ed);
            set("ed.list_sel", list_sel);
            set("ed.refresh", 0);
        }
        set("ed.refresh", 1);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        if (!ran.empty()) { EXPECT_EQ(ran.back().result, 1); }
        std::vector<xp_long> n;
        for (const char* o : {"ed.out", "ed.out2", "ed.out3", "ed.out4"}) {
            xp_long k = -1;
            FLDget_nnodes_n(obj(o), &k);
            n.push_back(k);
        }
        return n;
    }
    OMobj_id ed{};
    std::vector<int> classes;
    Bytes snapshot;
};

TEST_F(Ai3d, DrawsTheSelectedItemInItsGroupColourAndTheRestPlain) {
    // result 1: its six outline voxels coloured, the class-2 row of group 2 plain, the ROI block's outline plain
    EXPECT_EQ(draw(1), (std::vector<xp_long>{0, 6, 6, 3}));
    const std::vector<double> rgb = values("ed.out2.node_data[0].values");
    ASSERT_EQ(rgb.size(), 18u);
    const float* green = kz::roi3d::group_colour(2);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[c], green[c]);
    const std::vector<double> pts = values("ed.out2.coordinates.values");
    ASSERT_EQ(pts.size(), 18u);
    EXPECT_EQ(pts[0], 1);  // (1, 1, 0) first
    EXPECT_EQ(pts[1], 1);
    EXPECT_EQ(geti("ed.mode"), 1);
    EXPECT_EQ(geti("ed.m2_activate"), 1);
    EXPECT_EQ(geti("ed.end"), 1);

    // result 2 (the bottom row): now that row is coloured and the rows of result 1 are plain
    EXPECT_EQ(draw(2), (std::vector<xp_long>{0, 3, 6, 6}));

    // existing group 1 (list item 2 + 1 + 1) assigned to group 2: the ROI voxels that came from group 1 are
    // coloured, the rest of the group's outline plain, every preview voxel of group 2 plain
    EXPECT_EQ(draw(4), (std::vector<xp_long>{2, 0, 4, 9}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// With an existing group selected, a voxel whose ROI byte carries the preview mark (bit 7) is drawn in the group
// colour wherever the group's outline passes it, also just outside the group; one away from the group is not.
TEST_F(Ai3d, APreviewMarkBesideTheSelectedGroupIsDrawnInItsColour) {
    Bytes roi = from_rows({".......", "....22.", "....22.", "....22.", "......."});
    roi[3 + 2 * 7] = 128;  // beside the block
    roi[1 + 2 * 7] = 128;  // two voxels away from it
    ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(roi.data()), DTYPE_BYTE, 35, OM_SET_ARRAY_COPY),
              1);
    EXPECT_EQ(draw(4), (std::vector<xp_long>{3, 0, 4, 9}));
    const std::vector<double> pts = values("ed.out.coordinates.values");
    ASSERT_EQ(pts.size(), 9u);
    bool beside = false;
    for (size_t i = 0; i < pts.size(); i += 3) beside = beside || (pts[i] == 3 && pts[i + 1] == 2);
    EXPECT_TRUE(beside);
    const std::vector<double> rgb = values("ed.out.node_data[0].values");
    ASSERT_EQ(rgb.size(), 9u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[6 + c], kz::roi3d::group_colour(2)[c]);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Ai3d, HeadingsDisplayOffAndMissingArraysDrawNothing) {
    struct Case {
        const char* name;
        int list_sel, roidisp, roigrp;
        bool arrays;
    } cases[] = {
        {"first heading", 0, 1, 2, true}, {"second heading", 3, 1, 2, true}, {"display off", 1, 0, 2, true},
        {"no group", 1, 1, 0, true},      {"no result read", 1, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(draw(1)[1], 6);  // something on the outputs first
        {
            Quiet q(ed);
            set("ed.roidisp", c.roidisp);
            set("ed.roigrp", c.roigrp);
            if (!c.arrays) set_array("ed.list_arr", OM_TYPE_INT, std::vector<int>(10, 1));
        }
        EXPECT_EQ(draw(c.list_sel), (std::vector<xp_long>{0, 0, 0, 0}));
        Quiet q(ed);
        set("ed.roidisp", 1);
        set("ed.roigrp", 2);
        set_array("ed.list_arr", OM_TYPE_INT, classes);
    }
    // refresh back to 0 draws nothing but ends the update
    {
        Quiet q(ed);
        set("ed.end", 0);
    }
    set("ed.refresh", 0);
    run();
    EXPECT_EQ(geti("ed.end"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Ai3d, APreviewShorterThanTheGridIsRefused) {
    roi_volume("small", 2, 5, 1, Bytes(10, 2));
    OMobj_id ed2 = add("roi_ai3d_control", "ed2", "roiorg_in => <-.roi; roiseg_in => <-.small;");
    {
        Quiet q(ed2);
        set_array("ed2.list_arr", OM_TYPE_INT, classes);
        set_array("ed2.orglist_arr", OM_TYPE_BYTE, snapshot);
        set("ed2.bone_num", 2), set("ed2.roidisp", 1), set("ed2.roigrp", 2), set("ed2.list_sel", 1);
    }
    set("ed2.refresh", 1);
    auto ran = run();
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.back().result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" roi_ai3d_control : Error!! FLDget_node_data",
                                                   " roi_ai3d_control : Error!! KZfunc_roi_ai3d_control_getin",
                                                   " roi_ai3d_control : Error!! KZfunc_roi_ai3d_control_draw"}));
}

}  // namespace
