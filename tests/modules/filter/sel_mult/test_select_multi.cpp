// select_multi ("sm") over the mesh-block group "mb": the full copy of the usable blocks when "mb" changes, the
// copy of the blocks marked as used when "changed" is set.
#include <string>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using Ints = std::vector<int>;

// Builds "mb" from 14 slots, of which roigrp flags slots 0 to 6 and impgrp slots 7 to 13, and then
// adds "sm". Adding it already makes the first full copy, so the tests start from a filled
// "sm.out". From there they change the flags of "mb", or write the used lists in "sm.info" and set
// "changed", and compare flags and node counts.
class SelectMulti : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiBase mb;");
        // slots 0, 2 and 7 usable; slot 1 with two cell sets, slot 3 without nodes
        block(0, 1, 3);
        block(1, 2, 3);
        block(2, 1, 4);
        block(3, 1, 0);
        block(7, 1, 5);
        set_array("mb.mstype", OM_TYPE_INT, Ints{3, 4, 5, 6, 7, 8, 9});
        flags({1, 1, 1, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0});
        add("select_multi", "sm", "in => <-.mb;");
    }
    OMobj_id slot(const char* group, int k) {
        OMobj_id f = OMnull_obj;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(KZvacs_get_mblock_field(obj(group), k, &f), 1);
        return f;
    }
    // A block of `nsets` triangle sets over `nnodes` nodes on a line.
    void block(int k, int nsets, int nnodes) {
        OMobj_id f = slot("mb", k);
        std::vector<float> xyz;
        for (int i = 0; i < nnodes; ++i) xyz.insert(xyz.end(), {float(i), float(k), 0.0f});
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_nnodes(f, nnodes), 1);
        if (nnodes > 0) {
            ASSERT_EQ(FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
        }
        // Removing the old sets first leaves the block with exactly nsets of them, and the index s
        // below then matches the set just added.
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        for (int s = 0; s < nsets; ++s) {
            ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
            OMobj_id cs;
            ASSERT_EQ(FLDget_cell_set(f, s, &cs), 1);
            ASSERT_EQ(FLDset_ncells(cs, 1), 1);
            std::vector<xp_long> conn = {0, 1, 2};
            ASSERT_EQ(FLDset_node_connect_w(cs, conn.data(), 3, OM_SET_ARRAY_COPY), 1);
        }
    }
    void flags(const Ints& roi, const Ints& imp) {
        set_array("mb.roigrp", OM_TYPE_INT, roi);
        set_array("mb.impgrp", OM_TYPE_INT, imp);
    }
    Ints ints(const std::string& path) {
        const std::vector<double> v = values(path);
        return Ints(v.begin(), v.end());
    }
    // Node counts of the 14 slots of "out".
    Ints out_nodes() {
        Ints n;
        for (int k = 0; k < 14; ++k) {
            // Starting from -1 keeps a count that was never written apart from the 0 of an empty
            // slot.
            int c = -1;
            FLDget_nnodes(slot("sm.out", k), &c);
            n.push_back(c);
        }
        return n;
    }
    // Writes the lists the selective copy reads. They take effect only once "changed" is set as
    // well.
    void marks(const Ints& bone, const Ints& impl) {
        set_array("sm.info.used_bone", OM_TYPE_INT, bone);
        set_array("sm.info.used_impl", OM_TYPE_INT, impl);
    }
};

// Slots 1 and 3 are flagged in "mb" too, but two cell sets or no nodes make them unusable, so the
// copy clears their flags.
const Ints kFull = {1, 0, 1, 0, 0, 0, 0};
const Ints kImp = {1, 0, 0, 0, 0, 0, 0};

TEST_F(SelectMulti, AChangedGroupCopiesEveryUsableBlock) {
    EXPECT_EQ(ints("sm.out.roigrp"), kFull);
    EXPECT_EQ(ints("sm.out.impgrp"), kImp);
    EXPECT_EQ(ints("sm.out.mstype"), (Ints{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(out_nodes(), (Ints{3, 0, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}));
    for (const char* list : {"act_bone", "used_bone"}) EXPECT_EQ(ints(std::string("sm.info.") + list), kFull);
    for (const char* list : {"act_impl", "used_impl"}) EXPECT_EQ(ints(std::string("sm.info.") + list), kImp);
    OMobj_id cs;
    ASSERT_EQ(FLDget_cell_set(slot("sm.out", 7), 0, &cs), 1);
    int ncells = 0;
    EXPECT_EQ(FLDget_ncells(cs, &ncells), 1);
    EXPECT_EQ(ncells, 1);
    // The three copied blocks are slots 0, 2 and 7.
    EXPECT_EQ(geti("sm.out.total_grp"), 3);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SelectMulti, TheMarkedBlocksOnly) {
    marks({1, 0, 0, 0, 1, 0, 0}, kImp);  // slot 4 is marked but holds nothing
    set("sm.changed", 1);
    auto runs = run();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, 1);
    EXPECT_EQ(ints("sm.out.roigrp"), (Ints{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints("sm.out.impgrp"), kImp);
    // Slot 2 is usable but not marked, so its four nodes from the full copy must be gone.
    EXPECT_EQ(out_nodes(), (Ints{3, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints("sm.info.act_bone"), kFull);  // "info" is not written
    EXPECT_EQ(ints("sm.info.used_bone"), (Ints{1, 0, 0, 0, 1, 0, 0}));

    // "changed" going back to 0 does nothing
    marks(kFull, kImp);
    set("sm.changed", 0);
    run();
    EXPECT_EQ(ints("sm.out.roigrp"), (Ints{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SelectMulti, AGroupChangeWinsOverTheMarks) {
    // With nothing marked, a selective copy would leave "out" empty, so the flags expected below
    // can only come from the full copy.
    marks(Ints(7, 0), Ints(7, 0));
    set("sm.changed", 1);
    flags({1, 1, 1, 1, 0, 0, 0}, Ints(7, 0));
    auto runs = run();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(ints("sm.out.roigrp"), kFull);
    EXPECT_EQ(ints("sm.out.impgrp"), Ints(7, 0));
    EXPECT_EQ(ints("sm.info.used_bone"), kFull);
    // The full copy also rewrites the used lists, replacing the marks set above. Slot 7 still
    // holds its block, but its flag in "mb" is now 0.
    EXPECT_EQ(ints("sm.info.used_impl"), Ints(7, 0));
}

TEST_F(SelectMulti, AnUnreadableMarkListFailsTheSelectiveCopy) {
    // The minus sign deletes the member from "info", so reading the list fails.
    load("sm { info { -used_impl; }; };");
    clear_records();
    set("sm.changed", 1);
    auto runs = run();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, 0);
    // The first report names the list that could not be read, the second the step that failed
    // because of it.
    EXPECT_EQ(reports(), (std::vector<std::string>{" select_multi : Error!! get parameter(used_impl)",
                                                   " select_multi : Error!! KZfunc_select_multi_changed"}));
}

}  // namespace
