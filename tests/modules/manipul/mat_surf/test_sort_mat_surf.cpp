// KZsort_mat_surf: material codes of the solid kinds from the first rule whose surface encloses each kind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "manipul/mat_surf/mat_surf.h"
#include "misc/KZcheck.h"
#include "modules/manipul/matcode_fixture.h"

namespace {

// A rule: surface type, group, sub-part, material type, number.
struct R {
    // With surf 0, group is an ROI slot; with surf 1, group and sub pick a sub-part of an imported
    // group. In the cases below, mat 0 to 2 give the code 10 * mat + number, so mat 1 with number
    // 2 gives 12, while mat 3 gives 100, the same code as a kind that no rule encloses.
    int surf, group, sub, mat, number;
};

class MatSurf : public MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        kz::install_check_reporter();
    }
    // Four unit cubes along x, one kind each (kind 4 has no solid; the first solid's kind 9 is no kind);
    // mesh-block slots: ROI 0 around cubes 0-1, ROI 1 around cube 1, ROI 2 around cube 3, ROI 5 without a
    // triangle set; imported group 1 with sub-part 0 around cube 2 and sub-part 1 around all four cubes.
    void start() {
        tet_mesh("mesh", 4, 1, 1);
        std::vector<int> sokind;
        // Each cube consists of six tetrahedra, so cube c fills six entries with its kind.
        for (int c = 0; c < 4; ++c) sokind.insert(sokind.end(), 6, c);
        // Kind 0 still has five other solids, so it must get its code although its first solid is
        // skipped.
        sokind[0] = 9;
        // The 4 x 1 x 1 grid has 5 * 2 * 2 = 20 nodes. The codes start at -1, which tells an
        // untouched kind from one that was given 100.
        geom("geom", 20, {-1, -1, -1, -1, -1}, sokind);
        load("KmultiBase mb;");
        // This box ends at 2.5, halfway through cube 2, and the cases expect kind 2 to stay at
        // 100: a cube that is cut does not count as enclosed.
        roi_box(0, -0.5f, 2.5f);
        roi_box(1, 0.9f, 2.1f);
        roi_box(2, 2.9f, 4.1f);
        std::vector<float> xyz;
        std::vector<int64_t> tri;
        // The order of the two boxes sets the sub-part numbers, because sub-parts are found by
        // adding up the node and triangle counts of those before them.
        add_box(xyz, tri, 1.9f, 3.1f);
        add_box(xyz, tri, -1.0f, 5.0f);
        put_tris("mb.fields[8]", xyz, tri);
        std::vector<int> nodearr(20, 0), shellarr(20, 0);
        // A box has 8 nodes and 12 triangles. The remaining entries are 0, so a sub-part such as 7
        // has no surface.
        nodearr[0] = nodearr[1] = 8;
        shellarr[0] = shellarr[1] = 12;
        // The rule's group is the index into impParts, so group 1 is impParts[1], and its surface
        // is in slot 8.
        set_ints("mb.impParts[1].nodearr", nodearr);
        set_ints("mb.impParts[1].shellarr", shellarr);
        m = add("KZsort_mat_surf", "ms", "surf_mesh => <-.mb; mesh => <-.mesh; mat_conf => <-.geom;");
    }
    static void add_box(std::vector<float>& xyz, std::vector<int64_t>& tri, float x0, float x1) {
        // In y and z the box stands 0.2 outside the unit cubes, so x alone decides which cubes it
        // encloses.
        const float lo[3] = {x0, -0.2f, -0.2f}, hi[3] = {x1, 1.2f, 1.2f};
        box(xyz, tri, lo, hi);
    }
    void roi_box(int slot, float x0, float x1) {
        std::vector<float> xyz;
        std::vector<int64_t> tri;
        add_box(xyz, tri, x0, x1);
        put_tris("mb.fields[" + std::to_string(slot) + "]", xyz, tri);
    }
    void rules(const std::vector<R>& list) {
        Quiet q(m);
        // The size is set first so that every rule[i] written below exists, and so that a shorter
        // list drops the rules of the case before.
        ASSERT_EQ(OMset_array_size(obj("ms.rule"), static_cast<xp_long>(list.size())), 1);
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string r = "ms.rule[" + std::to_string(i) + "].";
            set(r + "surf.type", list[i].surf);
            set(r + "surf.group", list[i].group);
            set(r + "surf.sub", list[i].sub);
            set(r + "mat.type", list[i].mat);
            set(r + "mat.number", list[i].number);
        }
    }
    // One run: go raised (after a 0 that runs nothing); the run's result.
    int go() {
        set("ms.go", 0);
        // The results of this run are dropped; the value returned comes from the run after go
        // becomes 1.
        run();
        set("ms.go", 1);
        auto ran = run();
        // -99 means that nothing ran; the module's own results in these tests are 1, 0 and -1.
        return ran.empty() ? -99 : ran.back().result;
    }
    // Set by start(), which must therefore come before rules().
    OMobj_id m;
};

TEST_F(MatSurf, EveryKindTakesTheFirstEnclosingRule) {
    struct Case {
        const char* what;
        std::vector<R> rules;
        std::vector<int> kind2prop;
    };
    // Kind 4 has no solid and stays at 100 in every case. In the case with ROI 2, kind 3 takes
    // that rule first and gets 100, although sub-part 1 also encloses it. In the last case only
    // the fifth rule has a surface; kind 1 must get that rule's 12 and not the code of a skipped
    // rule, such as 4.
    const Case cases[] = {
        {"no rules", {}, {100, 100, 100, 100, 100}},
        {"the rule nearer the top wins", {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 1}}, {0, 0, 100, 100, 100}},
        {"... and moving it up changes the result", {{0, 1, 0, 1, 1}, {0, 0, 0, 0, 0}}, {0, 11, 100, 100, 100}},
        {"bone 1, other 2, not used; imported sub-parts",
         {{0, 2, 0, 3, -1}, {1, 1, 0, 0, 0}, {1, 1, 1, 1, 1}},
         {11, 11, 0, 100, 100}},
        {"rubber 3 around everything", {{1, 1, 1, 2, 2}}, {22, 22, 22, 22, 100}},
        {"rules without a surface keep the others aligned",
         {{0, 5, 0, 0, 4}, {1, 1, 7, 0, 5}, {0, 9, 0, 0, 6}, {2, 0, 0, 0, 7}, {0, 1, 0, 1, 2}},
         {100, 12, 100, 100, 100}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rules(c.rules);
        EXPECT_EQ(go(), 1);
        EXPECT_EQ(ints("geom.kind2prop"), c.kind2prop);
        EXPECT_EQ(geti("ms.end"), 1);
        EXPECT_EQ(geti("ms.interrupt"), 0);
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(MatSurf, ARuleOfAnUnknownMaterialGivesMinusOne) {
    start();
    rules({{0, 1, 0, 8, 0}});
    // The run itself still succeeds: the unknown type 8 only gives -1 to kind 1, the one kind
    // inside ROI 1, and leaves a report.
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(ints("geom.kind2prop"), (std::vector<int>{100, -1, 100, 100, 100}));
    EXPECT_EQ(reports(), (std::vector<std::string>{"mat_surf.cpp: In function `mat2number':\n"
                                                   "mat_surf.cpp:69: error: !!\"Invalid Material Type\"\n"}));
}

TEST_F(MatSurf, StatusStepsAndAStopAtEachOfThem) {
    start();
    rules({{0, 0, 0, 0, 0}, {0, 1, 0, 1, 1}, {0, 2, 0, 0, 3}});
    std::vector<std::pair<int, std::string>> steps;
    int stop_at = -1;
    kz::kit::set_status_sink([&](int percent, const std::string& text) {
        // The size is compared before the step is stored, so it equals the index of the current
        // step. With stop_at at -1 it never matches and the run goes to its end.
        if (static_cast<int>(steps.size()) == stop_at) kz::kit::request_stop(true);
        steps.emplace_back(percent, text);
    });
    EXPECT_EQ(go(), 1);
    // With three rules the index phase reports 100 * i / 3 for i = 0 to 3, that is 0, 33, 66 and
    // 100. Two more steps follow, six in all, which is the bound of the loop below.
    const std::vector<std::pair<int, std::string>> want = {
        {0, "表面インデックスを計算中"}, {33, "表面インデックスを計算中"}, {66, "表面インデックスを計算中"},
        {100, "表面インデックスを計算中"}, {1, "材料を割り当て中"}, {100, ""}};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(ints("geom.kind2prop"), (std::vector<int>{0, 0, 100, 3, 100}));

    for (stop_at = 0; stop_at < 6; ++stop_at) {
        SCOPED_TRACE(stop_at);
        // The codes go back to -1 in each round, so that codes left by an earlier run cannot be
        // taken for a result of this one.
        set_ints("geom.kind2prop", {-1, -1, -1, -1, -1});
        steps.clear();
        EXPECT_EQ(go(), 0);
        // the status is reset; nothing is written before the codes are known, the last step keeps them
        ASSERT_EQ(static_cast<int>(steps.size()), stop_at + 2);
        // A stop at step 2 leaves the steps 0, 33 and 66 and this reset, so 2 + 2 = 4 entries.
        EXPECT_EQ(steps.back(), (std::pair<int, std::string>{0, ""}));
        const std::vector<int> unset = {-1, -1, -1, -1, -1}, done = {0, 0, 100, 3, 100};
        // Step 5 is reported after the codes are written, so a stop there returns 0 but keeps
        // them.
        EXPECT_EQ(ints("geom.kind2prop"), stop_at < 5 ? unset : done);
        EXPECT_EQ(geti("ms.end"), 1);
        EXPECT_EQ(geti("ms.interrupt"), 0);
    }
    // go set to 0 runs nothing but still ends the call
    set("ms.end", 0);
    set("ms.go", 0);
    steps.clear();
    run();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(geti("ms.end"), 1);
}

TEST_F(MatSurf, AMeshWithoutOneSolidSetFails) {
    start();
    rules({{0, 0, 0, 0, 0}});
    OMobj_id mesh = obj("mesh");
    // Two tetrahedron sets leave no single one to take the solids from. The result is -1, unlike
    // the 0 of a stopped run.
    ASSERT_EQ(FLDadd_cell_set(mesh, "Tet"), 1);  // a second set of 4-node cells
    EXPECT_EQ(go(), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" sort_mat_surf : Error!! Field have no tri cell set"}));
    clear_records();
    ASSERT_EQ(FLDset_ncell_sets(mesh, 0), 1);
    EXPECT_EQ(go(), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"mat_surf.cpp: In function `KZsort_mat_surf::upd':\n"
                                                   "mat_surf.cpp:112: error: mesh.ncell_sets == 0\n"}));
    // Both failures come before any code is written, so the values from start() are still there.
    EXPECT_EQ(ints("geom.kind2prop"), (std::vector<int>{-1, -1, -1, -1, -1}));
}

TEST(MatSurfParts, SubPartRunsAndRepresentatives) {
    // three sub-parts of 3, 4 and 3 nodes and 1, 2 and 1 triangles, one after another
    std::vector<float> xyz(30);
    // Node n starts at value 3 * n, so the first coordinate of a sub-part tells which node it
    // starts at.
    for (int i = 0; i < 30; ++i) xyz[i] = static_cast<float>(i);
    const std::vector<int64_t> tri = {0, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9};
    const int nodearr[3] = {3, 4, 3}, shellarr[3] = {1, 2, 1};
    auto s = kz::mat_surf::sub_part(xyz.data(), 10, tri.data(), 4, nodearr, shellarr, 3, 1);
    // Sub-part 1 starts after 3 nodes and 1 triangle. Its triangles 3 4 5 and 4 5 6 are lowered by
    // 3 to count from its own first node, and its 4 nodes give 12 coordinates from 9 on.
    EXPECT_EQ(s.triangles, (std::vector<int64_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(s.points.front(), 9.0f);
    EXPECT_EQ(s.points.size(), 12u);
    EXPECT_EQ(kz::mat_surf::sub_part(xyz.data(), 10, tri.data(), 4, nodearr, shellarr, 3, 0).triangles,
              (std::vector<int64_t>{0, 1, 2}));
    // runs beyond the slot, a sub-part beyond the list, triangles reaching into another sub-part
    const int long_nodes[3] = {3, 4, 9}, bad_shells[3] = {1, 1, 2};
    // The node counts add up to 3 + 4 + 9 = 16, but the slot has only 10 nodes.
    EXPECT_TRUE(kz::mat_surf::sub_part(xyz.data(), 10, tri.data(), 4, long_nodes, shellarr, 3, 2).triangles.empty());
    EXPECT_TRUE(kz::mat_surf::sub_part(xyz.data(), 10, tri.data(), 4, nodearr, shellarr, 3, 3).triangles.empty());
    // Here sub-part 2 starts at triangle 2, which is 4 5 6, while its own nodes are 7 to 9.
    EXPECT_TRUE(kz::mat_surf::sub_part(xyz.data(), 10, tri.data(), 4, nodearr, bad_shells, 3, 2).triangles.empty());

    const int sokind[6] = {2, -1, 7, 0, 2, 0};
    // The result has one entry per kind: the index of its first solid, or -1 if it has none. Kind
    // 0 gives 3 and not 5, kind 2 gives 0, and the entries -1 and 7 lie outside the four kinds and
    // are skipped.
    EXPECT_EQ(kz::mat_surf::representatives(sokind, 6, 4), (std::vector<int64_t>{3, -1, 0, -1}));
}

}  // namespace
