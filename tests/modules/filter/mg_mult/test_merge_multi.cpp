// merge_multi ("mm") and merge_multi2 ("m2") over one mesh-block group "mb": the reference lists rebuilt in slot
// order, their change event, and the slot flags.
#include <string>
#include <vector>

#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

using Ints = std::vector<int>;

// Slots 0 to 6 belong to roigrp and slots 7 to 13 to impgrp, so impgrp[6] is slot 13. The helpers
// set these flags and translate the module's output references back into slot numbers.
class MergeMulti : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiBase mb;");
    }
    void flags(const Ints& roi, const Ints& imp) {
        set_array("mb.roigrp", OM_TYPE_INT, roi);
        set_array("mb.impgrp", OM_TYPE_INT, imp);
    }
    OMobj_id slot(int k) {
        OMobj_id f = OMnull_obj;
        EXPECT_EQ(KZvacs_get_mblock_field(obj("mb"), k, &f), 1);
        return f;
    }
    // The slots whose fields a list refers to, in list order (-1 for a reference to anything else).
    Ints slots_of(const std::string& list) {
        // References are compared by object identity with each of the 14 slot fields, so a list
        // that points to a wrong object gives -1 instead of passing by its length alone.
        int n = 0;
        EXPECT_EQ(OMget_num_refs(obj(list), &n), 1);
        Ints out;
        for (int i = 0; i < n; ++i) {
            OMobj_id t;
            EXPECT_EQ(OMget_array_ref(obj(list), i, &t), 1);
            int which = -1;
            for (int k = 0; k < 14; ++k)
                if (OMequal_objs(t, slot(k))) which = k;
            out.push_back(which);
        }
        return out;
    }
    Ints ints(const std::string& path) {
        const std::vector<double> v = values(path);
        return Ints(v.begin(), v.end());
    }
    // Whether a run of `name` saw the list's change event.
    static bool saw_event(const std::vector<kz_test::ModuleRun>& runs, const std::string& name) {
        // 3072 is the two bits 1024 and 2048. The comparison demands both; a plain non-zero test
        // would accept either one.
        for (auto& r : runs)
            if (r.name == name && (r.mask & 3072u) == 3072u) return true;
        return false;
    }
};

TEST_F(MergeMulti, OneListOfTheUsedSlotsInSlotOrder) {
    flags({1, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1});
    add("merge_multi", "mm", "in => <-.mb;");
    // This module is here only as a listener: its input is the list, so the event mask of its run
    // shows whether the list announced its change.
    add("mesh_extent", "watch", "fld_in => <-.mm.outitem;");
    EXPECT_EQ(slots_of("mm.outitem"), (Ints{0, 1, 13}));

    flags({0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0});
    auto runs = run();
    ASSERT_FALSE(runs.empty());
    // The merge module has to run before its listener, otherwise the listener would see the old
    // list.
    EXPECT_EQ(runs[0].name, "mm");
    EXPECT_EQ(runs[0].result, 1);
    EXPECT_TRUE(saw_event(runs, "watch"));
    EXPECT_EQ(slots_of("mm.outitem"), (Ints{2, 7}));
    EXPECT_EQ(ints("mm.act_info"), (Ints{0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));

    // With no flag set the list must end up without references, while act_info keeps its 14
    // entries, all zero.
    flags(Ints(7, 0), Ints(7, 0));
    run();
    EXPECT_EQ(slots_of("mm.outitem"), Ints{});
    EXPECT_EQ(ints("mm.act_info"), Ints(14, 0));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MergeMulti, TwoListsForRoiAndImportSlots) {
    flags({0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0});
    add("merge_multi2", "m2", "in => <-.mb;");
    add("mesh_extent", "w1", "fld_in => <-.m2.outitem1;");
    add("mesh_extent", "w2", "fld_in => <-.m2.outitem2;");
    // Only ROI slot 6 is dropped, so the first list shrinks from {2, 6} to {2} while the second
    // still holds slot 7. Both listeners must see the event all the same.
    flags({0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0});
    auto runs = run();
    EXPECT_TRUE(saw_event(runs, "w1"));
    EXPECT_TRUE(saw_event(runs, "w2"));
    EXPECT_EQ(slots_of("m2.outitem1"), (Ints{2}));
    EXPECT_EQ(slots_of("m2.outitem2"), (Ints{7}));
    // Each list has its own seven flags, so import slot 7 appears as entry 0 of act_info2.
    EXPECT_EQ(ints("m2.act_info1"), (Ints{0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(ints("m2.act_info2"), (Ints{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MergeMulti, AShortFlagArrayIsRefusedNotOverrun) {
    flags({1, 0, 0, 0, 0, 0, 0}, Ints(7, 0));
    add("merge_multi", "mm", "in => <-.mb;");
    // Replaces the output array by one of three ints, too short for the 14 flags. The module must
    // fail with a report and leave the three entries at zero, not fill as many as fit.
    load("mm { -act_info; int act_info[3]; };");
    clear_records();
    // Moves the flag from slot 0 to slot 1, which starts the run that meets the short array.
    flags({0, 1, 0, 0, 0, 0, 0}, Ints(7, 0));
    auto runs = run();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" merge_multi : Error!! get parameter(act_info)"}));
    EXPECT_EQ(ints("mm.act_info"), (Ints{0, 0, 0}));
}

}  // namespace
