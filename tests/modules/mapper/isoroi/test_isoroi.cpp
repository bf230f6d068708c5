// isoroi on a ROI file written at test time (groups 1 and 3): the surfaces in their slots with the slots marked,
// "info", clearing, and the refused mode and group.
#include "module_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

// Writes a small ROI file, lets isoroi turn its voxel groups into surfaces and checks the slots of
// the KmultiBase object it fills. SetUp writes the file and links the module; a test sets the
// filename, calls run() and then fires go_calc or go_clear through trigger(). Results are read
// from mb and from s.info. A test that needs other contents changes r and rewrites the file before
// it sets the filename.
class IsoRoiTest : public ModuleTest {
protected:
    kz_test::TempDir dir;
    std::string base;
    kz_fixture::Roi r;
    void SetUp() override {
        ModuleTest::SetUp();
        r.dims[0] = 8, r.dims[1] = 7, r.dims[2] = 6;
        r.dij[0] = r.dij[1] = 1.0;
        for (int k = 0; k < 6; ++k) r.dk.push_back(k);
        r.ctm_i[1] = 7, r.ctm_j[1] = 6, r.ctm_k[1] = 5;
        r.grpflag[0] = r.grpflag[2] = 1;
        r.regions.assign(8 * 7 * 6, 0);
        // Group g is bit g - 1 of a voxel, so this box of 4 x 3 x 2 = 24 voxels sets bit 0 for
        // group 1. The index runs fastest in i, then j, then k: the voxel (6, 5, 4) below lands at
        // 6 + 8 x (5 + 7 x 4) = 270.
        for (int k = 2; k <= 3; ++k)
            for (int j = 2; j <= 4; ++j)
                for (int i = 2; i <= 5; ++i) r.regions[static_cast<size_t>(i + 8 * (j + 7 * k))] = 0x01;
        r.regions[static_cast<size_t>(6 + 8 * (5 + 7 * 4))] = 0x04;  // group 3: one voxel
        base = dir.file("prj");
        ASSERT_TRUE(kz_fixture::write_roi(base + ".roi", r));
        load("KmultiBase mb;");
        add("isoroi", "s", "iout => <-.mb; smooth = 0; oversize = 1;");
    }
    int trigger(const char* name) {
        set(std::string("s.") + name, geti(std::string("s.") + name) + 1);
        // Gives the result of s from this run, or -999 when s did not run, which can't be confused
        // with the 0 and 1 the tests expect.
        for (auto& r : run())
            if (r.name == "s") return r.result;
        return -999;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
};

TEST_F(IsoRoiTest, GroupsOfTheFileBecomeSurfacesInTheirSlots) {
    set("s.filename", base);
    run();
    EXPECT_EQ(ints("s.info.grpflag"), (std::vector<int>{1, 0, 1, 0, 0, 0, 0}));
    ASSERT_EQ(trigger("go_calc"), 1) << messages();
    EXPECT_EQ(geti("s.sync_out"), 1);
    const auto roigrp = ints("mb.roigrp"), mstype = ints("mb.mstype");
    EXPECT_EQ(roigrp, (std::vector<int>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(mstype, (std::vector<int>{1, 0, 1, 0, 0, 0, 0}));
    const auto nnodes = ints("s.info.nnodes"), nshell = ints("s.info.nshell");
    // Eight entries serve seven groups: index 0 holds the sum and group g sits at index g, whereas
    // roigrp and mstype keep group g at g - 1.
    ASSERT_EQ(nnodes.size(), 8u);
    EXPECT_GT(nnodes[1], 0);
    EXPECT_GT(nnodes[3], 0);
    EXPECT_EQ(nnodes[0], nnodes[1] + nnodes[3]);
    EXPECT_EQ(nshell[0], nshell[1] + nshell[3]);
    EXPECT_EQ(nnodes[2], 0);
    EXPECT_TRUE(reports().empty()) << messages();

    set("s.grpno", 3);
    ASSERT_EQ(trigger("go_clear"), 1) << messages();
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints("s.info.nnodes")[3], 0);
}

TEST_F(IsoRoiTest, AFlaggedGroupWithoutVoxelsGetsAnEmptySlotBesideTheOthers) {
    r.grpflag[1] = 1;  // group 2 is in the file's header but holds no voxel
    // SetUp has already written the file without this flag, so it is written again before the
    // module is given its name.
    ASSERT_TRUE(kz_fixture::write_roi(base + ".roi", r));
    set("s.filename", base);
    run();
    ASSERT_EQ(trigger("go_calc"), 1) << messages();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("s.sync_out"), 1);
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{1, 1, 1, 0, 0, 0, 0}));
    const auto nnodes = ints("s.info.nnodes"), nshell = ints("s.info.nshell");
    EXPECT_GT(nnodes[1], 0);
    EXPECT_EQ(nnodes[2], 0);
    EXPECT_EQ(nshell[2], 0);
    EXPECT_GT(nnodes[3], 0);
    EXPECT_EQ(nnodes[0], nnodes[1] + nnodes[3]);
    EXPECT_EQ(geti("mb.total_grp"), 2);  // the empty slot is no mesh of the totals
}

TEST_F(IsoRoiTest, ModeOrGroupOutOfRangeIsRefusedAndChangesNothing) {
    set("s.filename", base);
    run();
    for (auto p : {std::pair{"mode", 3}, std::pair{"grpno", 8}}) {
        set("s.mode", 0);
        set("s.grpno", 0);
        set(std::string("s.") + p.first, p.second);
        clear_records();
        set("s.sync_out", 0);
        EXPECT_EQ(trigger("go_calc"), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" isoroi : Error!! get parameter(") + p.first + ")"}));
        EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(geti("s.sync_out"), 0);
    }
    set("s.grpno", 0);
    set("s.filename", dir.file("missing"));
    run();
    // Whatever setting the missing name reported is dropped here, so the check below sees the
    // messages of go_calc alone.
    clear_records();
    EXPECT_EQ(trigger("go_calc"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" isoroi : Error!! KZforms_read_roi_head",
                                                   " isoroi : Error!! KZfunc_isoroi_calc"}));
}
