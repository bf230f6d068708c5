// The module "surf_mesh" on a small network: a project's ROI file written at test time, the mesh-block group
// linked to the module, triggers set, the loop run until idle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "surfmesh_util.h"
#include "test_util.h"

namespace {

// The fixture joins a mesh-block group "mb" to the module "sm" and gives it a freshly written ROI
// file. A test sets parameters, changes a trigger, calls run_once() for one update, and then
// compares the block group, the information lines and the reported messages. Regions count from 1
// and slots from 0, so region 3 is found in fields[2], roigrp[2] and capa_org[2].
class SurfMeshModule : public ModuleTest {
protected:
    // The base fixture comes up first, since load(), add() and set() work on its network. The file
    // is written before the module learns its name.
    void SetUp() override {
        ModuleTest::SetUp();
        // The expected information lines are the English ones; without this variable the module
        // writes Japanese, as the last test checks.
        setenv("XP_LANG", "C", 1);
        // regions 1 (a ball) and 3 (a box) in a 24^3 volume
        ASSERT_EQ(surfmesh_test::write_roi(dir.file("proj.roi"), 24, 24, 24,
                                           [](int i, int j, int k) {
                                               unsigned char v = 0;
                                               if (surfmesh_test::ball(8, 8, 8, 5.0)(i, j, k)) v |= 1;
                                               // Bit 2 is region 3. The inclusive ranges give 7 x 9
                                               // x 15 = 945 voxels. The ball ends at x = 13 and the
                                               // box starts at x = 14, so no voxel carries both
                                               // bits.
                                               if (i >= 14 && i <= 20 && j >= 12 && j <= 20 && k >= 4 && k <= 18)
                                                   v |= 4;
                                               return v;
                                           }),
                  1);
        // The group is loaded ahead of "sm", whose iout link names it.
        load("KmultiBase mb;");
        add("surf_mesh", "sm", "iout => <-.mb;");
        // Holds the module still until the end of SetUp, so that these writes do not add a run to
        // the single one that run_once() expects.
        Quiet q(obj("sm"));
        set("sm.filename", dir.file("proj.sys"));
        // Entry n is the size for region n: region 1 gets 1.5 and region 3 gets 2.0. Entry 0
        // belongs to no region, and its 0 is accepted.
        set_array<double>("sm.size", OM_TYPE_DOUBLE, {0, 1.5, 1.5, 2.0, 1.5, 1.5, 1.5, 1.5});
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the setting would otherwise carry over
        // into tests that run later.
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }

    // Runs until idle; the result of the module's one update.
    int run_once() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        // -1 differs from the module's own results 0 and 1, so a run that did not happen cannot
        // pass for a failed or a successful one.
        return ran.empty() ? -1 : ran[0].result;
    }
    std::vector<std::string> info_lines() {
        std::vector<std::string> out;
        OMobj_id arr = obj("sm.info.information");
        // ninfo bounds the loop, so entries of the array beyond the current count are not
        // compared.
        for (int i = 0; i < geti("sm.info.ninfo"); ++i) {
            char* s = nullptr;
            if (OMget_str_array_val(arr, i, &s, 0) == 1 && s) out.emplace_back(s);
            // The string is handed over to the caller, hence the free on each pass; it is harmless
            // when s stayed null.
            std::free(s);
        }
        return out;
    }
    std::vector<int> ints(const std::string& path) {
        std::vector<int> out;
        for (double v : values(path)) out.push_back(static_cast<int>(v));
        return out;
    }
    int slot_nodes(int s) {
        // -1 remains if the call sets no count, which keeps an unreadable slot apart from an empty
        // one with 0 nodes.
        int n = -1;
        FLDget_nnodes(obj("mb.fields[" + std::to_string(s) + "]"), &n);
        return n;
    }
    // Returns the node numbers of the slot's first cell set, three per triangle, so callers divide
    // the size by 3. A slot without a cell set gives an empty list.
    std::vector<int> slot_tris(int s) {
        OMobj_id cs = OMnull_obj;
        std::vector<int> out;
        if (FLDget_cell_set(obj("mb.fields[" + std::to_string(s) + "]"), 0, &cs) != 1) return out;
        xp_long* c = nullptr;
        xp_long n = 0;
        if (FLDget_node_connect_w(cs, &c, &n, OM_GET_ARRAY_RD) == 1) out.assign(c, c + n);
        // The numbers are copied into out before the array is released.
        ARRfree(c);
        return out;
    }

    kz_test::TempDir dir;
};

TEST_F(SurfMeshModule, AllRegionsMeshedInOrderWithTheirInformation) {
    set("sm.grpno", 0);
    set("sm.go_calc", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_TRUE(reports().empty()) << messages();

    // grpno 0 takes all regions found in the file; region 2 and regions 4 to 7 have no voxels and
    // stay unflagged.
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(ints("mb.mstype"), (std::vector<int>(7, 0)));
    const auto org = values("mb.capa_org"), cal = values("mb.capa_cal");
    // The ball's volume is about 523.6, and counting voxels on a coarse grid may miss it by up to
    // 10 percent.
    EXPECT_NEAR(org[0], 4.0 / 3.0 * M_PI * 125.0, 0.1 * 4.0 / 3.0 * M_PI * 125.0);
    // The box has flat faces on the grid, so its 945 unit voxels give the volume exactly.
    EXPECT_DOUBLE_EQ(org[2], 7.0 * 9.0 * 15.0);
    EXPECT_GT(cal[0], 0.0);
    EXPECT_GT(cal[2], 0.0);
    EXPECT_EQ(geti("sm.errorNo"), 0);
    for (int s : {0, 2}) EXPECT_TRUE(surfmesh_test::closed_and_oriented(slot_tris(s))) << s;
    EXPECT_EQ(slot_nodes(1), 0);

    // Node and triangle counts depend on the mesher, so the expected text is built from the stored
    // surfaces instead of fixed numbers.
    const int n0 = slot_nodes(0), n2 = slot_nodes(2);
    const int t0 = static_cast<int>(slot_tris(0).size() / 3), t2 = static_cast<int>(slot_tris(2).size() / 3);
    EXPECT_EQ(info_lines(), (std::vector<std::string>{
                                "### Info. of Surface Mesh ###",
                                "No.1 node=" + std::to_string(n0) + " tri=" + std::to_string(t0) + " ROI Mesh/1.50(mm)",
                                "No.3 node=" + std::to_string(n2) + " tri=" + std::to_string(t2) + " ROI Mesh/2.00(mm)",
                            }));
    EXPECT_EQ(geti("sm.info.meshok"), 1);
    EXPECT_EQ(ints("sm.info.grpflag"), (std::vector<int>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(geti("mb.total_grp"), 2);
    EXPECT_EQ(geti("mb.total_nnodes"), n0 + n2);
    // Stays 0 in the list view although meshes exist; the next test gets 1 with a single meshed
    // region selected.
    EXPECT_EQ(geti("sm.info.clear_act"), 0);
}

TEST_F(SurfMeshModule, SingleRegionViewAndClear) {
    set("sm.grpno", 3);
    set("sm.go_calc", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{0, 0, 1, 0, 0, 0, 0}));
    const auto org = values("mb.capa_org"), cal = values("mb.capa_cal");
    char ratio[64];
    // The ratio is a percentage with one decimal: a meshed volume of 900 against 945 would read
    // 95.2.
    std::snprintf(ratio, sizeof ratio, "%.1f", cal[2] * 100.0 / org[2]);
    EXPECT_EQ(info_lines(), (std::vector<std::string>{
                                "### Info. of Surface Mesh ###", "Generation Type: ROI-Mesh",
                                "Number of Nodes：" + std::to_string(slot_nodes(2)),
                                "Number of Triangles：" + std::to_string(slot_tris(2).size() / 3),
                                std::string("Volume Ratio to ROI (rough calculation)：") + ratio}));
    EXPECT_EQ(geti("sm.info.clear_act"), 1);

    // clearing the region's slot
    set("sm.go_clear", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>(7, 0)));
    EXPECT_EQ(slot_nodes(2), 0);
    // The region is still selected, so the five-line view remains, now with zero counts and a
    // ratio of 0.0.
    EXPECT_EQ(info_lines(), (std::vector<std::string>{"### Info. of Surface Mesh ###", "Generation Type: ROI-Mesh",
                                                      "Number of Nodes：0", "Number of Triangles：0",
                                                      "Volume Ratio to ROI (rough calculation)：0.0"}));
    EXPECT_EQ(geti("sm.info.clear_act"), 0);
    EXPECT_EQ(geti("sm.info.meshok"), 0);

    // an iso-surface block made elsewhere shows its type and no ratio; a region without mesh in the list view
    // shows asterisks and its size
    {
        // Changes the block type without a run; the grpno change after the block causes the one
        // update that is counted.
        Quiet q(obj("sm"));
        set_array<int>("mb.mstype", OM_TYPE_INT, {0, 0, 1, 0, 0, 0, 0});
    }
    set("sm.grpno", 0);
    ASSERT_EQ(run_once(), 1) << messages();
    // The list takes its regions from the ROI file, not from the flags: region 3 appears although
    // its slot was cleared.
    EXPECT_EQ(info_lines(), (std::vector<std::string>{"### Info. of Surface Mesh ###",
                                                      "No.1 ********* ROI Mesh(1.50mm)",
                                                      "No.3 ********* ROI Mesh(2.00mm)"}));
    set("sm.grpno", 3);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(info_lines(), (std::vector<std::string>{"### Info. of Surface Mesh ###", "Generation Type: Iso-surface",
                                                      "Number of Nodes：0", "Number of Triangles：0"}));
}

TEST_F(SurfMeshModule, TriggersAndTheErrorNumber) {
    // a trigger changed to 0 meshes nothing, but the information is rewritten
    {
        // 7 is a marker set without a run, to show later whether the module wrote errorNo.
        Quiet q(obj("sm"));
        set("sm.errorNo", 7);
    }
    set("sm.go_calc", 0);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>(7, 0)));
    EXPECT_EQ(info_lines(), (std::vector<std::string>{"### Info. of Surface Mesh ###",
                                                      "No.1 ********* ROI Mesh(1.50mm)",
                                                      "No.3 ********* ROI Mesh(2.00mm)"}));
    // a run in which every region succeeds leaves errorNo as it was
    set("sm.go_calc", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(geti("sm.errorNo"), 7);
    // a region too thin to keep a tetrahedron: its slot is switched off and errorNo tells why
    set_array<double>("sm.size", OM_TYPE_DOUBLE, {0, 40.0, 1.5, 2.0, 1.5, 1.5, 1.5, 1.5});
    set("sm.grpno", 1);
    set("sm.go_calc", 2);
    // A size of 40 exceeds the 24-voxel volume. The update still returns 1, so this outcome shows
    // in errorNo and the flags, not in the result.
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(geti("sm.errorNo"), 1);
    // Region 3 keeps its flag from the run before, because a calculation for one region leaves the
    // other slots alone.
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(slot_nodes(0), 0);
    EXPECT_EQ(geti("sm.info.clear_act"), 0);
}

TEST_F(SurfMeshModule, FailureAfterARegionKeepsTheRegionsDone) {
    // region 3's grid is too large to build: region 1, already meshed, stays flagged with its surface
    set_array<double>("sm.size", OM_TYPE_DOUBLE, {0, 1.5, 1.5, 1e-5, 1.5, 1.5, 1.5, 1.5});
    set("sm.go_calc", 1);
    // 1e-5 is positive and passes the size check, so the failure comes while region 3 is being
    // built, after region 1 was stored.
    EXPECT_EQ(run_once(), 0);
    // Messages run from the innermost function outward, and the order is part of the check.
    EXPECT_EQ(reports(), (std::vector<std::string>{" surf_mesh : Error!! memory allocation failure!",
                                                   " surf_mesh : Error!! KZfunc_surf_mesh_makevol",
                                                   " surf_mesh : Error!! KZfunc_surf_mesh_main",
                                                   " surf_mesh : Error!! KZfunc_surf_mesh"}));
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_GT(values("mb.capa_cal")[0], 0.0);
    EXPECT_GT(slot_nodes(0), 0);
    EXPECT_EQ(slot_nodes(2), 0);
    // The totals cover the finished region even though the update returned 0.
    EXPECT_EQ(geti("mb.total_grp"), 1);
    EXPECT_EQ(geti("mb.total_nnodes"), slot_nodes(0));
}

TEST_F(SurfMeshModule, RefusedValuesChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int mode, grpno;
        std::vector<double> size;
        std::vector<std::string> reports;
    };
    // A bad mode or grpno gives one message, a bad size two, as the calculation adds its own. In
    // the zero-size case region 1 has a valid size, yet nothing is flagged: sizes are checked
    // before any region is meshed.
    const std::vector<Case> cases = {
        {"mode 3", 3, 0, {0, 1.5, 1.5, 2, 1, 1, 1, 1}, {" surf_mesh : Error!! get parameter(mode)"}},
        {"mode -1", -1, 0, {0, 1.5, 1.5, 2, 1, 1, 1, 1}, {" surf_mesh : Error!! get parameter(mode)"}},
        {"grpno 8", 0, 8, {0, 1.5, 1.5, 2, 1, 1, 1, 1}, {" surf_mesh : Error!! get parameter(grpno)"}},
        {"zero size of region 3", 0, 0, {0, 1.5, 0, 0, 1, 1, 1, 1},
         {" surf_mesh : Error!! get parameter(size)", " surf_mesh : Error!! KZfunc_surf_mesh"}},
        {"NaN size of region 1", 0, 1, {0, nan, 1, 1, 1, 1, 1, 1},
         {" surf_mesh : Error!! get parameter(size)", " surf_mesh : Error!! KZfunc_surf_mesh"}},
        {"negative size", 0, 3, {0, 1, 1, -2, 1, 1, 1, 1},
         {" surf_mesh : Error!! get parameter(size)", " surf_mesh : Error!! KZfunc_surf_mesh"}},
    };
    // Counts up so that go_calc gets a new value in each round.
    int trigger = 1;
    for (const Case& c : cases) {
        clear_records();
        {
            // The inner block ends the quiet time before go_calc is set; otherwise the trigger
            // would fall into it as well.
            Quiet q(obj("sm"));
            set("sm.mode", c.mode);
            set("sm.grpno", c.grpno);
            set_array<double>("sm.size", OM_TYPE_DOUBLE, c.size);
        }
        set("sm.go_calc", trigger++);
        EXPECT_EQ(run_once(), 0) << c.what;
        EXPECT_EQ(reports(), c.reports) << c.what;
        EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>(7, 0))) << c.what;
    }
}

TEST_F(SurfMeshModule, MissingProjectFiles) {
    // no ROI file: both steps fail on the header
    {
        Quiet q(obj("sm"));
        set("sm.filename", dir.file("other.sys"));
    }
    set("sm.go_calc", 1);
    EXPECT_EQ(run_once(), 0);
    // The last message names the step that failed: here the calculation, and after the grpno
    // change below, which pulls no trigger, the information step.
    EXPECT_EQ(reports(), (std::vector<std::string>{" surf_mesh : Error!! KZforms_read_roi_head",
                                                   " surf_mesh : Error!! KZfunc_surf_mesh"}));
    clear_records();
    set("sm.grpno", 2);
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" surf_mesh : Error!! KZforms_read_roi_head",
                                                   " surf_mesh : Error!! KZfunc_surf_mesh_info"}));
    // no project name: the calculation fails, the information shows that there is no mesh
    clear_records();
    set("sm.filename", "");
    EXPECT_EQ(run_once(), 1);
    EXPECT_EQ(info_lines(), (std::vector<std::string>{"### No Surface Mesh ###"}));
    EXPECT_EQ(ints("sm.info.grpflag"), (std::vector<int>(7, 0)));
    set("sm.go_calc", 2);
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" surf_mesh : Error!! get parameter(filename)",
                                                   " surf_mesh : Error!! KZfunc_surf_mesh"}));
}

TEST_F(SurfMeshModule, RegionOnTheBorderClosesWithTheMarginInJapanese) {
    // Undoes the setting made in SetUp; the module has not run yet, so its first update already
    // uses Japanese.
    unsetenv("XP_LANG");
    // region 1 fills the volume up to its x = 0 face
    ASSERT_EQ(surfmesh_test::write_roi(dir.file("edge.roi"), 12, 12, 12,
                                       [](int i, int j, int k) {
                                           // x runs from 0 to 6, so the region touches the
                                           // volume's face on that side and is clear of the other
                                           // five.
                                           return static_cast<unsigned char>(i <= 6 && j >= 3 && j <= 8 && k >= 3 &&
                                                                             k <= 8);
                                       }),
              1);
    {
        Quiet q(obj("sm"));
        set("sm.filename", dir.file("edge.sys"));
        set("sm.grpno", 1);
        set("sm.oversize", 1);
        set("sm.mode", 1);
    }
    set("sm.go_calc", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(ints("mb.roigrp"), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
    const auto tris = slot_tris(0);
    EXPECT_TRUE(surfmesh_test::closed_and_oriented(tris));
    // the surface reaches below the volume's first x coordinate only through the margin
    float* c = nullptr;
    // n counts floats, not nodes: the loop steps by 3 and reads the x of each node.
    int n = 0;
    ASSERT_EQ(FLDget_coord(obj("mb.fields[0]"), &c, &n, OM_GET_ARRAY_RD), 1);
    float xmin = 1e9f;
    for (int q = 0; q < n; q += 3) xmin = std::min(xmin, c[q]);
    ARRfree(c);
    // The first voxel plane lies at x = 0, so a negative x shows that the surface was closed
    // outside it.
    EXPECT_LT(xmin, 0.0f);
    const auto lines = info_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "### 生成メッシュ情報 ###");
    EXPECT_EQ(lines[1], "生成タイプ：サイズ指定");
    // rfind with position 0 tests for a prefix, leaving the count and the ratio after the label
    // open.
    EXPECT_EQ(lines[2].rfind("生成節点数：", 0), 0u);
    EXPECT_EQ(lines[4].rfind("ＲＯＩ体積比(簡易計算)：", 0), 0u);
}

}  // namespace
