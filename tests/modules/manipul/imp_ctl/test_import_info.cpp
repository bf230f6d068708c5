// The information and visibility steps of "import_control" and the split of the import groups into one mesh
// per part (KZsplit_imp_meshes) on the same network.
#include "import_control_fixture.h"

namespace {

class ImportInfo : public ImportControlTest {
protected:
    // The flags come back in the order of the names in the loop, and the expected vectors in the
    // tests below depend on that order.
    std::vector<int> switches() {
        std::vector<int> out;
        for (const char* s : {"act_add", "act_del", "act_chg1", "act_chg2", "act_rel", "act_vis"})
            out.push_back(geti(std::string("ic.out_info.") + s));
        return out;
    }
};

TEST_F(ImportInfo, SwitchesFollowTheSurfaceTheGroupAndThePart) {
    current(0);
    // Only part 2 gets a label, so the list checked further down shows a given name between the
    // numbered names import1-1 and import1-3.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(add_part(1, i == 1 ? "pelvis" : ""), 1);
    ASSERT_EQ(add_part(2), 1);
    ASSERT_EQ(add_part(2), 1);
    struct Case {
        int g, k;
        std::vector<int> sw;
        int nnodes, nsub;
    };
    // Each part is a cube of 8 nodes, so three parts give 24 nodes and two give 16. nsub is the
    // number of parts plus one for the "All" line, which stays even with no group or an empty one.
    // For the group of two taken as a whole (k = 0), act_chg2 and act_rel are off.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0, 0, 0}, 0, 1},   // no group
        {1, 2, {1, 1, 1, 1, 1, 1}, 24, 4},  // a part of three
        {2, 0, {1, 1, 1, 0, 0, 1}, 16, 3},  // a group of two parts as a whole
        {3, 0, {1, 0, 0, 0, 0, 0}, 0, 1},   // an empty group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        // With 5 as the first argument a change of "added" stores no part: group 1 is named here
        // and again below, yet it still lists three parts.
        act(5, "added", c.g, c.k);
        EXPECT_EQ(switches(), c.sw);
        EXPECT_EQ(geti("ic.out_info.nnodes"), c.nnodes);
        EXPECT_EQ(geti("ic.out_info.nsubinfo"), c.nsub);
        EXPECT_EQ(lines("ic.out_info.subinform", "ic.out_info.nsubinfo")[0], "All");
    }
    act(5, "added", 1, 2);
    EXPECT_EQ(lines("ic.out_info.inform", "ic.out_info.ninfo"),
              std::vector<std::string>({"### Import Group ###", "No.1 Imported(Total Sub No.=3) Visible",
                                        "No.2 Imported(Total Sub No.=2) Visible", "No.3 (None)", "No.4 (None)",
                                        "No.5 (None)", "No.6 (None)", "No.7 (None)"}));
    EXPECT_EQ(lines("ic.out_info.subinform", "ic.out_info.nsubinfo"),
              std::vector<std::string>({"All", "Sub NO.1 (import1-1)", "Sub NO.2 (pelvis)", "Sub NO.3 (import1-3)"}));
    // the marker of part 2: its axis and three lines through its centre across the ROI box (0..2)
    int nn = 0;
    // Four lines of two nodes each make the 8 nodes.
    ASSERT_EQ(FLDget_nnodes(obj("ic.out"), &nn), 1);
    EXPECT_EQ(nn, 8);
    float lo[3], hi[3];
    ASSERT_EQ(FLDget_coord_extent(obj("ic.out"), lo, hi), 1);
    // The part itself ends at x = 1, so an upper limit of 2 shows that the lines span the box and
    // not just the part.
    EXPECT_EQ(hi[0], 2.0f);

    // an empty current surface: add and the changes are off
    ASSERT_EQ(KZvacs_set_surfbase_size(obj("surf"), 0, 0), 1);
    act(5, "added", 1, 2);
    // Delete, release and visibility stay on, because the selected part is still stored in the
    // group.
    EXPECT_EQ(switches(), std::vector<int>({0, 1, 0, 0, 1, 1}));

    // a full group cannot take another part; adding to it changes nothing and reports nothing
    current(0);
    // The three parts from the start and these 17 fill the group to 20.
    for (int i = 0; i < 17; ++i) ASSERT_EQ(add_part(1), 1);
    EXPECT_EQ(geti("mb.impgrp[0]"), 20);
    // The call still returns 1 when nothing is added, so only the unchanged count below shows that
    // the part was not taken.
    ASSERT_EQ(add_part(1), 1);
    EXPECT_EQ(geti("mb.impgrp[0]"), 20);
    check_layout(1);
    act(5, "added", 1, 20);
    EXPECT_EQ(switches(), std::vector<int>({0, 1, 1, 1, 1, 1}));
    // no marker above part 20
    act(5, "added", 1, 21);
    ASSERT_EQ(FLDget_nnodes(obj("ic.out"), &nn), 1);
    EXPECT_EQ(nn, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ImportInfo, VisibilitySwitchesTwiceAndJapaneseLines) {
    current(0);
    ASSERT_EQ(add_part(3), 1);
    // The colour is read before the group is hidden, to compare it after the group has been hidden
    // and shown again.
    const auto colour = values(slot(3) + ".one_color");
    ASSERT_EQ(act(6, "vissw", 3, 0), 1);
    EXPECT_EQ(geti(slot(3) + ".visible"), 0);
    setenv("XP_LANG", "japanese", 1);
    act(5, "added", 3, 0);
    // Entry 0 is the heading, so entry 3 is the line of group 3.
    EXPECT_EQ(lines("ic.out_info.inform", "ic.out_info.ninfo")[3], "No.3 インポート済(サブ番号計=1) 不可視");
    EXPECT_EQ(lines("ic.out_info.subinform", "ic.out_info.nsubinfo"),
              std::vector<std::string>({"すべて対象", "サブ番号1 (import3-1)"}));
    ASSERT_EQ(act(6, "vissw", 3, 0), 1);
    EXPECT_EQ(geti(slot(3) + ".visible"), 1);
    EXPECT_EQ(values(slot(3) + ".one_color"), colour);
    // adding to a hidden group shows it again
    ASSERT_EQ(act(6, "vissw", 3, 0), 1);
    // The step before has hidden the group again; without it this add would start from a visible
    // group and prove nothing.
    ASSERT_EQ(add_part(3), 1);
    EXPECT_EQ(geti(slot(3) + ".visible"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ImportInfo, WithoutARoiFieldTheInformationStays) {
    load("Field noroi;");
    // This second module shares the surface and the mesh block with "ic" but takes its ROI from an
    // empty field.
    load("import_control ic2 { roi_in => <-.noroi; surf_in => <-.surf; iout => <-.mb; };");
    run();
    current(0);
    set("ic2.out_info.act_add", 7);
    set("ic2.grpno", 1);
    run();
    // The switches are otherwise 0 or 1, so a 7 that survives the run shows that the module wrote
    // no information.
    EXPECT_EQ(geti("ic2.out_info.act_add"), 7);
    EXPECT_TRUE(reports().empty()) << messages();
}

class SplitMeshes : public ImportControlTest {
protected:
    void SetUp() override {
        ImportControlTest::SetUp();
        add("KZsplit_imp_meshes", "sp", "multiBase => <-.mb;");
    }
    // Gives -1 for a mesh without a cell set and -2 if an existing set cannot be read, so the
    // checks for an empty mesh do not pass on a set that fails to read.
    int ncells(int k) {
        int n = 0, sets = 0;
        const std::string m = "sp.meshes[" + std::to_string(k) + "]";
        if (FLDget_ncell_sets(obj(m), &sets) != 1 || sets < 1) return -1;
        OMobj_id cs;
        if (FLDget_cell_set(obj(m), 0, &cs) != 1 || FLDget_ncells(cs, &n) != 1) return -2;
        return n;
    }
    std::vector<int> tris(int k) {
        OMobj_id cs;
        std::vector<int> out;
        if (FLDget_cell_set(obj("sp.meshes[" + std::to_string(k) + "]"), 0, &cs) != 1) return out;
        int* t = nullptr;
        int n = 0;
        // The connectivity is copied into the vector before the array is freed below.
        if (FLDget_node_connect(cs, &t, &n, OM_GET_ARRAY_RD) == 1) out.assign(t, t + n);
        ARRfree(t);
        return out;
    }
};

TEST_F(SplitMeshes, EveryPartGetsItsTrianglesOverTheGroupNodes) {
    for (int i = 0; i < 3; ++i) {
        current(3.0f * i);
        ASSERT_EQ(add_part(2), 1);
    }
    run();
    const std::vector<int> group = field_tris(2);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        // The meshes lie in runs of 20 per group, so group 2 starts at (2 - 1) * 20 = 20 and its
        // part j is mesh 20 + j.
        EXPECT_EQ(ncells(20 + j), 12);
        // A part has 12 triangles, or 36 indexes, and they still count from the group's first
        // node, not from the part's own.
        EXPECT_EQ(tris(20 + j), std::vector<int>(group.begin() + 36 * j, group.begin() + 36 * (j + 1)));
        int nn = 0;
        ASSERT_EQ(FLDget_nnodes(obj("sp.meshes[" + std::to_string(20 + j) + "]"), &nn), 1);
        EXPECT_EQ(nn, 24);
        float lo[3], hi[3];
        ASSERT_EQ(FLDget_coord_extent(obj("sp.meshes[" + std::to_string(20 + j) + "]"), lo, hi), 1);
        // The cubes start at 0, 3 and 6, so the group ends at 6 + 1 = 7, also for the mesh of the
        // first part.
        EXPECT_EQ(hi[0], 7.0f);  // the group's nodes
    }
    EXPECT_EQ(ncells(23), -1);  // entries beyond the parts
    EXPECT_EQ(ncells(0), -1);   // an empty group
    // a triangle count beyond the field stops at its last triangle
    {
        OMobj_id sh = obj("mb.impParts[1].shellarr");
        // The third part starts at triangle 24 and now claims 30, up to 54, but the field has only
        // 36, so 36 - 24 = 12 remain.
        std::vector<int> v = {12, 12, 30};
        v.resize(20, 0);
        ASSERT_EQ(OMset_array(sh, OM_TYPE_INT, v.data(), 20, OM_SET_ARRAY_COPY), 1);
    }
    run();
    EXPECT_EQ(ncells(22), 12);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
