// KZrw_rawtoroi's update: the list of result labels and existing ROI groups, the assignment with its two
// previews, the apply into the ROI volume, and the updates refused before a result was read.
#include <gtest/gtest.h>

#include "aiseg_fixture.h"

namespace {

// Voxel (i, j, k) of the 4 x 3 x 2 grid.
constexpr int at(int i, int j, int k) { return i + 4 * j + 12 * k; }

// ROI: group 1 on row j = 0 of both slices, group 3 on row j = 2 of slice 1.
AisegTest::Bytes groups_1_and_3() {
    AisegTest::Bytes b(AisegTest::n, 0);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) b[at(i, 0, k)] = 1;
    for (int i = 0; i < 4; ++i) b[at(i, 2, 1)] = 4;
    return b;
}

// Labels on row j = 1 of slice 0 (a), row j = 1 of slice 1 (b) and row j = 2 of slice 0 (c).
std::vector<int> three_rows(int a, int b, int c) {
    std::vector<int> l(AisegTest::n, 0);
    for (int i = 0; i < 4; ++i) l[at(i, 1, 0)] = a, l[at(i, 1, 1)] = b, l[at(i, 2, 0)] = c;
    return l;
}

// The byte of each of the four labelled rows and the two ROI rows, by row (j, k) taken at i = 0.
std::vector<int> rows(const AisegTest::Bytes& b) {
    return {b[at(0, 0, 0)], b[at(0, 1, 0)], b[at(0, 2, 0)], b[at(0, 0, 1)], b[at(0, 1, 1)], b[at(0, 2, 1)]};
}

TEST_F(AisegTest, ListsResultsBesideTheExistingGroupsInEitherLanguage) {
    const std::vector<std::string> seven = {
        "### AI Segmentation Result ###", "NO.1 ---> ROI 1", "NO.2 ---> ROI 2", "NO.3 ---> ROI 3",
        "### Existing ROI ###",           "ROI 1 ---> ROI 1", "ROI 2 (unused) ", "ROI 3 ---> ROI 3",
        "ROI 4 (unused) ",                "ROI 5 (unused) ",  "ROI 6 (unused) ", "ROI 7 (unused) "};
    const std::vector<std::string> seven_ja = {
        "### AIセグメンテーション結果 ###", "NO.1 ---> ROI 1", "NO.2 ---> ROI 2",   "NO.3 ---> ROI 3",
        "### 抽出済みROI ###",             "ROI 1 ---> ROI 1", "ROI 2 (未使用) ", "ROI 3 ---> ROI 3",
        "ROI 4 (未使用) ",                 "ROI 5 (未使用) ",  "ROI 6 (未使用) ", "ROI 7 (未使用) "};
    const std::vector<std::string> one = {"### AI Segmentation Result ###", "NO.1 ---> Use", "NO.2 ---> Use",
                                          "NO.3 ---> Use", "### Existing ROI ###", "NO.1 ---> Use"};
    std::vector<std::string> one_unused = one;
    one_unused.back() = "NO.1 (unused) ";
    Bytes no_group_1 = groups_1_and_3();
    for (auto& v : no_group_1) v &= 254;
    struct Case {
        const char* name;
        const char* lang;
        int roigrpnum;
        Bytes roi;
        std::vector<std::string> list;
        std::vector<int> roinum;
        std::vector<int> preview1, preview2;  // by rows()
    } cases[] = {
        {"7 groups", "C", 7, groups_1_and_3(), seven, {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 4, 0, 2, 0},
         {1, 0, 0, 1, 0, 4}},
        {"7 groups, Japanese", "ja_JP", 7, groups_1_and_3(), seven_ja, {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 4, 0, 2, 0}, {1, 0, 0, 1, 0, 4}},
        {"1 group", "C", 1, groups_1_and_3(), one, {0, 1, 1, 1, 0, 1}, {0, 1, 1, 0, 1, 0}, {1, 0, 0, 1, 0, 0}},
        {"1 group, not present", "C", 1, no_group_1, one_unused, {0, 1, 1, 1, 0, 1}, {0, 1, 1, 0, 1, 0},
         {0, 0, 0, 0, 0, 0}},
    };
    network(groups_1_and_3());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("XP_LANG", c.lang, 1);
        put_roi(c.roi);  // a change of the ROI volume empties the list
        ASSERT_EQ(fire("raw.list_update", 0), 1);
        EXPECT_TRUE(labels().empty());
        EXPECT_EQ(geti("raw.bone_num"), 0);
        quiet_set("raw.roigrpnum", c.roigrpnum);
        ASSERT_EQ(read_result(three_rows(20, 21, 22)), 1) << messages();
        EXPECT_EQ(geti("raw.bone_num"), 3);
        EXPECT_EQ(labels(), c.list);
        EXPECT_EQ(ints("raw.bone_roinum"), c.roinum);
        EXPECT_EQ(geti("raw.list_init"), 0);
        EXPECT_EQ(geti("raw.end"), 1);
        EXPECT_EQ(rows(bytes("raw.roitmp_in")), c.preview1);
        EXPECT_EQ(rows(bytes("raw.roitmp2_in")), c.preview2);
        EXPECT_EQ(bytes("roi"), c.roi);  // nothing applied yet
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AisegTest, AResultSetToNoneIsLeftOutOfTheApply) {
    network(groups_1_and_3());
    ASSERT_EQ(read_result(three_rows(20, 21, 22)), 1);
    ASSERT_EQ(fire("raw.roidisp_toggle_flg", 1), 1);
    EXPECT_EQ(geti("raw.roidisp"), 1);
    ASSERT_EQ(fire("raw.list_sel", 2), 1);
    EXPECT_EQ(geti("raw.roigrp"), 2);
    ASSERT_EQ(fire("raw.roigrp", 0), 1);
    EXPECT_EQ(labels()[2], "NO.2 ---> Not Use");
    EXPECT_EQ(ints("raw.bone_roinum")[2], 0);
    EXPECT_EQ(rows(bytes("raw.roitmp_in")), (std::vector<int>{0, 1, 4, 0, 0, 0}));  // result 2 no longer shown

    ASSERT_EQ(fire("raw.set_roinum", 1), 1);
    EXPECT_EQ(geti("raw.set_roinum"), 0);
    EXPECT_EQ(rows(bytes("roi")), (std::vector<int>{1, 1, 4, 1, 0, 4}));
    EXPECT_EQ(rows(bytes("raw.roitmp2_in")), (std::vector<int>{1, 1, 4, 1, 0, 4}));
    EXPECT_EQ(ints("raw.orglist_arr"), ints("roi.node_data[0].values"));
    EXPECT_EQ(ints("raw.bone_roiold")[2], 0);
    EXPECT_EQ(geti("raw.roigrp"), 0);

    // the apply's own writes do not count as a new ROI volume at the next update
    ASSERT_EQ(fire("raw.list_sel", 1), 1);
    EXPECT_EQ(geti("raw.bone_num"), 3);
    EXPECT_EQ(geti("raw.roigrp"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AisegTest, AnExistingGroupMovesToItsNewGroup) {
    network(groups_1_and_3());
    // BoneType 0: labels 1 and 2 on rows (1, 0) and (1, 1) are results 1 and 2 in groups 1 and 2
    ASSERT_EQ(read_result(three_rows(1, 2, 0), 0), 1);
    ASSERT_EQ(fire("raw.roidisp_toggle_flg", 1), 1);
    ASSERT_EQ(fire("raw.list_sel", 2 + 1 + 3), 1);  // existing group 3
    EXPECT_EQ(geti("raw.roigrp"), 3);
    ASSERT_EQ(fire("raw.roigrp", 5), 1);
    EXPECT_EQ(labels()[6], "ROI 3 ---> ROI 5");
    EXPECT_EQ(rows(bytes("raw.roitmp2_in")), (std::vector<int>{1, 0, 0, 1, 0, 16}));

    ASSERT_EQ(fire("raw.set_roinum", 1), 1);
    EXPECT_EQ(geti("raw.roigrp"), 3);  // the selected existing item's own number
    EXPECT_EQ(rows(bytes("roi")), (std::vector<int>{1, 1, 0, 1, 2, 16}));
    EXPECT_EQ(ints("raw.gflag"), (std::vector<int>{1, 1, 0, 0, 1, 0, 0}));
    const std::vector<std::string> l = labels();
    EXPECT_EQ(l[4], "ROI 1 ---> ROI 1");
    EXPECT_EQ(l[5], "ROI 2 ---> ROI 2");
    EXPECT_EQ(l[6], "ROI 3 (unused) ");
    EXPECT_EQ(l[8], "ROI 5 ---> ROI 5");
    EXPECT_EQ(ints("raw.bone_roinum"), (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AisegTest, NothingBeforeAReadAndNothingOutsideTheList) {
    network(groups_1_and_3());
    const Bytes roi = groups_1_and_3();
    for (const char* trigger : {"raw.roidisp_toggle_flg", "raw.roigrp", "raw.set_roinum", "raw.roidisp_button_flg"}) {
        SCOPED_TRACE(trigger);
        clear_records();
        EXPECT_EQ(fire(trigger, 1), -1);
        EXPECT_EQ(reports(), errs({"KZedit_roiai: Not Exist Extraction Item!"}));
        EXPECT_EQ(bytes("roi"), roi);
        EXPECT_EQ(geti("raw.roidisp"), 0);
    }
    clear_records();

    ASSERT_EQ(read_result(three_rows(20, 21, 22)), 1);
    ASSERT_EQ(fire("raw.roidisp_toggle_flg", 1), 1);
    ASSERT_EQ(fire("raw.list_sel", 3), 1);
    for (int sel : {99, -1, 12}) {
        EXPECT_EQ(fire("raw.list_sel", sel), 1) << sel;
        EXPECT_EQ(geti("raw.roigrp"), 3) << sel;
    }
    // a group change or an apply with nothing valid selected relabels nothing and still applies the list
    ASSERT_EQ(fire("raw.roigrp", 6), 1);
    EXPECT_EQ(ints("raw.bone_roinum"), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7}));
    // a class beyond the list (written from outside) is no result item and is left out
    std::vector<int> cls = ints("raw.list_arr");
    cls[at(3, 2, 1)] = 9;
    set_array("raw.list_arr", OM_TYPE_INT, cls);
    ASSERT_EQ(fire("raw.set_roinum", 1), 1);
    const Bytes after = bytes("roi");
    EXPECT_EQ(rows(after), (std::vector<int>{1, 1, 4, 1, 2, 4}));
    EXPECT_EQ(after[at(3, 2, 1)], 4);
    // with the display switch off a selection only reports progress
    ASSERT_EQ(fire("raw.roidisp_toggle_flg", 0), 1);
    set("raw.end", 0);
    ASSERT_EQ(fire("raw.list_sel", 1), 1);
    EXPECT_EQ(geti("raw.roigrp"), 6);
    EXPECT_EQ(geti("raw.end"), 0);
    EXPECT_TRUE(reports().empty()) << messages();

    // a ROI volume of another grid empties the list; with the editor's check on, the next update is refused
    {
        int dims[3] = {2, 3, 2};
        ASSERT_EQ(FLDset_dims(obj("roi"), dims), 1);
        put_roi(Bytes(12, 0));
    }
    ASSERT_EQ(fire("raw.list_update", 0), 1);
    EXPECT_EQ(geti("raw.bone_num"), 0);
    EXPECT_EQ(ints("raw.list_arr").size(), 0u);
    xp_long nodes = -1;
    EXPECT_EQ(FLDget_nnodes_n(obj("raw.roitmp_in"), &nodes), 1);
    EXPECT_EQ(nodes, 0);
    EXPECT_EQ(ints("raw.dims_val"), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(fire("raw.m2_activate", 1), -1);
    EXPECT_EQ(reports(), errs({"Slice data do not match!"}));
}

// A label pair kept from a hostile run: its Offset is the largest integer, so the box end wraps; the read is
// refused with its read-error report and nothing of the module changes.
TEST_F(AisegTest, AKeptLabelPairWhoseOffsetWrapsIsRefused) {
    network(groups_1_and_3());
    ASSERT_EQ(read_result(three_rows(20, 21, 22)), 1);
    const std::vector<int> before = ints("raw.list_arr");
    clear_records();
    set("raw.in_mhdname", std::string(KZ_TEST_DATA_DIR) + "/fuzz-regress/mhd/offset-wraps/res.mhd");
    EXPECT_EQ(fire("raw.mhd_read", ++reads), -1);
    EXPECT_EQ(reports(), errs({"file read error!", "KZrw_rawtoroi_read_mhd"}));
    EXPECT_EQ(ints("raw.list_arr"), before);
    EXPECT_EQ(gets("raw.read_mhdname"), dir + "/res.mhd");
}

}  // namespace
