// The node-selection module "cond_roi" on a small network: a 5 × 5 triangle grid (node j·5 + i at (i, j, 0)),
// the load and constraint groups and the selection field it writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/manipul/cond_util.h"

namespace {

// Each label is a single control byte, not a digit, so the tests compare bytes. The label and the
// status number are separate: a shrink that leaves nodes carries kRep while its status is 3.
const std::string kAdd("\x01"), kRep("\x02"), kDel("\x03");

class CondRoi : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        load("KforceForm force; KlimitForm limit;");
        grid_surface("surf", 5, 5);
        add("cond_roi", "cr", "in => <-.surf; in_force => <-.force; in_limit => <-.limit;");
    }
    OMobj_id cr() { return obj("cr"); }
    // The switches are set under Quiet because the tests rely on the next change outside such a
    // scope being the event the module reacts to. A switch set without it could count as a change
    // of its own.
    void params(int menu, int dir_mode, int menu0_mode, int menu0_smode) {
        Quiet q(cr());
        set("cr.menu", menu);
        set("cr.dir_mode", dir_mode);
        set("cr.menu0_mode", menu0_mode);
        set("cr.menu0_smode", menu0_smode);
    }
    // Deliberately not under Quiet: the pick is itself the event. All three values are needed,
    // since a two-value pick_in counts as no point.
    void pick(float x, float y, float z = 0) { set_array("cr.pick_in", OM_TYPE_FLOAT, std::vector<float>{x, y, z}); }
    // Moving the rectangle is no event here; the step starts when roi_append, roi_replace or
    // roi_delete is set to 1 afterwards.
    void rect(float x0, float y0, float x1, float y1) {
        Quiet q(cr());
        set_array("cr.roi_min", OM_TYPE_FLOAT, std::vector<float>{x0, y0});
        set_array("cr.roi_max", OM_TYPE_FLOAT, std::vector<float>{x1, y1});
    }
    // A sentinel in the selection field and the status of case 0, to see what a run touched.
    void sentinel() {
        Quiet q(cr());
        // Node 77 does not exist in the 25-node grid and label 9 is none of the three labels, so
        // finding them after a run proves the field was left alone. Status 99 with a last argument
        // of 1 does the same for load case 0.
        put_selection("cr.out", 9, {77});
        ASSERT_EQ(KZvacs_set_force_inform(obj("force"), 0, 99, 1), 1);
    }
    int inf_id() {
        int id = -1, acc = -1;
        EXPECT_EQ(KZvacs_get_force_inform(obj("force"), 0, &id, &acc), 1);
        // 99 means the sentinel is still there. Any other number was written by the module, which
        // must then also have turned the second value from the sentinel's 1 to 0.
        if (id != 99) {
            EXPECT_EQ(acc, 0);
        }
        return id;
    }
    // One event must run the module exactly once, even when several inputs changed together. The
    // fallback -99 matches none of the results expected in these tests, so a missing run also
    // fails the caller's check.
    int run_once() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u) << messages();
        return ran.empty() ? -99 : ran[0].result;
    }
};

TEST_F(CondRoi, FirstRunResetsAndCountsNodes) {
    EXPECT_EQ(geti("cr.nnodes"), 25);
    Selection s = selection("cr.out");
    EXPECT_EQ(s.nnodes, 0);
    EXPECT_EQ(s.label, "");
}

// Which step one event runs, by the panel's switches and what changed.
TEST_F(CondRoi, StepChoiceTable) {
    // Node 12 is the stored selection that the expand and shrink rows start from. Expanding adds
    // the nodes sharing a triangle with it: 6 and 18 along the diagonal, but not 8 and 16.
    // Shrinking removes it, as its neighbours are not selected.
    put_force_nodes("force", 0, {12});
    struct Row {
        const char* what;
        int menu, dir_mode, menu0_mode, menu0_smode;
        std::function<void()> change;
        std::string label;  // "\t" = field untouched, "" = reset
        // For an untouched field this is the sentinel's {77}. An empty list is checked by its
        // count alone.
        std::vector<int> list;
        int inf_id;
    };
    // The nearest grid node to (2.1, 1.9) is (2, 2), which is number 2·5 + 2 = 12.
    auto pick12 = [this] { pick(2.1f, 1.9f); };
    const std::string keep("\x09");
    const std::vector<Row> rows = {
        {"view pick of the direction page", 1, 3, 0, 0, pick12, kRep, {12}, 99},
        {"pick of the node page", 2, 0, 0, 0, pick12, kRep, {12}, 1},
        {"menu 1 without dir_mode 3", 1, 0, 0, 0, pick12, keep, {77}, 99},
        {"menu 3", 3, 3, 0, 0, pick12, keep, {77}, 99},
        {"restricted pick wins over menu0_mode", 0, 0, 1, 1, pick12, kRep, {12}, 0},
        {"area pick adds", 0, 0, 0, 0, pick12, kAdd, {12}, 1},
        {"area pick removes", 0, 0, 0, 0, [this] { set("cr.pick_mode", 1), pick(2.1f, 1.9f); }, kDel, {12}, 3},
        {"area pick mode 2", 0, 0, 0, 0, [this] { set("cr.pick_mode", 2), pick(2.1f, 1.9f); }, keep, {77}, 99},
        {"rectangle append", 0, 0, 1, 0, [this] { set("cr.roi_append", 1); }, kAdd, {12}, 1},
        {"rectangle replace", 0, 0, 1, 0, [this] { set("cr.roi_replace", 1); }, kRep, {12}, 2},
        {"rectangle delete", 0, 0, 1, 0, [this] { set("cr.roi_delete", 1); }, kDel, {12}, 3},
        {"append trigger set to 0", 0, 0, 1, 0, [this] { set("cr.roi_append", 0); }, keep, {77}, 99},
        {"pick on the rectangle page", 0, 0, 1, 0, pick12, keep, {77}, 99},
        {"expand", 0, 0, 2, 0, [this] { set("cr.one_expans", 1); }, kAdd, {6, 7, 11, 12, 13, 17, 18}, 1},
        {"shrink selecting nothing", 0, 0, 2, 0, [this] { set("cr.one_shrink", 1); }, keep, {}, 3},
        {"new surface with a pick", 2, 0, 0, 0, [this] { set("surf.nspace", 3), pick(2.1f, 1.9f); }, "", {}, 99},
        {"active switched on with a trigger", 0, 0, 1, 0,
         [this] {
             {
                 // Switching off must stay quiet so that switching on is the change the run sees.
                 // The append trigger arrives in the same run and is swallowed by the reset, so
                 // the status stays 99.
                 Quiet q(cr());
                 set("cr.active", 0);
             }
             set("cr.active", 1), set("cr.roi_append", 1);
         },
         "", {}, 99},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        params(r.menu, r.dir_mode, r.menu0_mode, r.menu0_smode);
        {
            // Earlier rows leave pick_mode at 1 or 2, which would turn the next area pick into a
            // removal or into nothing.
            Quiet q(cr());
            set("cr.pick_mode", 0);
            set("cr.pick_area", 0);
        }
        // Strictly inside this rectangle lies node 12 alone, so the rectangle rows and the pick
        // rows expect the same list.
        rect(1.5f, 1.5f, 2.5f, 2.5f);
        // Must come after the switches and before the row's change, so that any difference found
        // below comes from that change.
        sentinel();
        r.change();
        EXPECT_EQ(run_once(), 1);
        EXPECT_TRUE(reports().empty()) << messages();
        Selection s = selection("cr.out");
        // Label and count are checked separately because a shrink that selects nothing sets the
        // count to 0 but leaves the old label in place.
        if (r.label == keep) {
            EXPECT_EQ(s.label, keep);
            EXPECT_EQ(s.nnodes, static_cast<int>(r.list.size()));
            if (!r.list.empty()) {
                EXPECT_EQ(s.list, r.list);
            }
        } else if (r.label.empty()) {
            EXPECT_EQ(s.nnodes, 0);
            EXPECT_EQ(s.label, "");
        } else {
            ASSERT_EQ(s.label.size(), 1u);
            EXPECT_EQ(static_cast<int>(s.label[0]), static_cast<int>(r.label[0]));  // the byte, not a digit
            EXPECT_EQ(s.nnodes, static_cast<int>(r.list.size()));
            if (!r.list.empty()) {
                EXPECT_EQ(s.list, r.list);
            }
        }
        EXPECT_EQ(inf_id(), r.inf_id);
        clear_records();
    }
}

// The point is off the plane by 4, which adds equally to the distance of every node, so (3, 1)
// still wins: 1·5 + 3 = 8. The coordinates written are the node's own, with z = 0, not those of
// the point.
TEST_F(CondRoi, SingleNodePickWritesItsCoordinates) {
    params(2, 0, 0, 0);
    pick(3.2f, 0.9f, 4.0f);
    ASSERT_EQ(run_once(), 1);
    Selection s = selection("cr.out");
    EXPECT_EQ(s.list, std::vector<int>{8});
    EXPECT_EQ(geti("cr.out.nspace"), 3);
    EXPECT_EQ(values("cr.out.coordinates.values"), (std::vector<double>{3, 1, 0}));
}

TEST_F(CondRoi, RestrictedPickTakesOnlyMarkedNodes) {
    std::vector<unsigned char> marks(25, 0);
    marks[12] = 1;
    // Refilling the surface counts as a new surface. The run that follows uses up that reset,
    // which would otherwise take precedence over the pick.
    fill_grid(obj("surf"), 5, 5, 1.0f, 0, marks);
    ASSERT_EQ(run_once(), 1);  // a new surface: reset
    params(0, 0, 0, 1);
    sentinel();
    pick(1, 1);  // nearest node 6 is not marked: field kept, status 0 all the same
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").label, "\x09");
    EXPECT_EQ(inf_id(), 0);
    pick(2, 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").list, std::vector<int>{12});
}

// Type 0 grows over shared triangles, type 1 by distance with the limit included: with length 1,
// nodes 1 and 5 are exactly 1 away and node 6 is about 1.41. Lists do not build up from case to
// case; kAdd only labels what should be done with the nodes.
TEST_F(CondRoi, AreaPickGrowsByRingsOrDistance) {
    params(0, 0, 0, 0);
    struct Case {
        int type, area;
        double leng;
        float x, y;
        std::vector<int> list;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0.1f, 0.1f, {0}},                       // the seed alone
        {0, 1, 0, 0.1f, 0.1f, {0, 1, 5, 6}},              // node 0's triangles (0,1,6) and (0,6,5)
        {0, 2, 0, 0.1f, 0.1f, {0, 1, 2, 5, 6, 7, 10, 11, 12}},
        {1, 0, 1.0, 0, 0, {0, 1, 5}},                     // within 1 of the point, diagonal 6 is not
        {1, 0, 0.0, 0.5f, 0.5f, {0}},                     // the seed even when farther than the limit
        {1, 0, 2.0, 0, 0, {0, 1, 2, 5, 6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " area " << c.area << " leng " << c.leng);
        {
            Quiet q(cr());
            set("cr.pick_type", c.type);
            set("cr.pick_area", c.area);
            set("cr.pick_leng", c.leng);
        }
        pick(c.x, c.y);
        ASSERT_EQ(run_once(), 1);
        Selection s = selection("cr.out");
        EXPECT_EQ(s.list, c.list);
        EXPECT_EQ(s.label, kAdd);
    }
}

// Both nodes are 0.5 away, so a search that replaced its best node on an equal distance would
// return 1 instead.
TEST_F(CondRoi, NearestNodeTieGoesToTheFirstConnectivityEntry) {
    params(2, 0, 0, 0);
    pick(0.5f, 0.0f);  // nodes 0 and 1 equally near; the first triangle is (0, 1, 6)
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").list, std::vector<int>{0});
}

TEST_F(CondRoi, RectangleIsStrictSkipsUnusedNodesAndFollowsTheView) {
    // Node 25 is counted in nnodes and lies within the first rectangle, so its absence from the
    // list shows that selection goes through the triangles.
    fill_grid(obj("surf"), 5, 5, 1.0f, 1);  // node 25 at (0.5, 0.5, 5) is used by no triangle
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("cr.nnodes"), 26);
    params(0, 0, 1, 0);
    rect(0, 0, 1.5f, 1.5f);  // nodes on x = 0 or y = 0 lie on the edge
    set("cr.roi_append", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    EXPECT_EQ(selection("cr.out").list, std::vector<int>{6});
    EXPECT_EQ(geti("cr.clear"), 1);

    // a view turned by 90 degrees about z and moved: X = -y + 10, Y = x
    {
        Quiet q(cr());
        // Points multiply the matrix as rows, giving (-y, x). Then xlate 4 and dcenter 6 are both
        // added to X, so node 4 at (4, 0) lands on (10, 4), the middle of the next rectangle.
        set_array("cr.roi_xform.mat", OM_TYPE_FLOAT,
                  std::vector<float>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        set_array("cr.roi_xform.xlate", OM_TYPE_FLOAT, std::vector<float>{4, 0, 0});
        set_array("cr.roi_xform.dcenter", OM_TYPE_FLOAT, std::vector<float>{6, 0, 0});
    }
    rect(9.5f, 3.5f, 10.5f, 4.5f);  // y = 0 and x = 4: node 4 only
    set("cr.roi_replace", 1);
    ASSERT_EQ(run_once(), 1);
    Selection s = selection("cr.out");
    EXPECT_EQ(s.list, std::vector<int>{4});
    EXPECT_EQ(s.label, kRep);

    rect(3, 3, 1, 1);  // corners the wrong way round: nothing
    set("cr.roi_delete", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").nnodes, 0);
}

TEST_F(CondRoi, WrongCornersEndTheEventBeforeTheReset) {
    params(0, 0, 1, 0);
    sentinel();
    {
        Quiet q(cr());
        // Three values make the lower corner invalid. The surface change below would normally
        // reset the field, yet the sentinel label survives, and the run still returns 1 without a
        // reset.
        set_array("cr.roi_min", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0});
    }
    set("surf.nspace", 3);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").label, "\x09");
    {
        Quiet q(cr());
        set_array("cr.roi_min", OM_TYPE_FLOAT, std::vector<float>{0, 0});
        set_array("cr.roi_max", OM_TYPE_FLOAT, std::vector<float>{1});  // short upper corner: no rectangle
    }
    set("cr.roi_append", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").label, "\x09");
    EXPECT_EQ(inf_id(), 99);
}

TEST_F(CondRoi, ShortPickIsNoPoint) {
    params(2, 0, 0, 0);
    sentinel();
    set_array("cr.pick_in", OM_TYPE_FLOAT, std::vector<float>{1, 1});
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").label, "\x09");
    EXPECT_EQ(inf_id(), 99);
}

TEST_F(CondRoi, ExpandAndShrinkOfLoadAndConstraintCases) {
    params(0, 0, 2, 0);
    // a 3 × 3 block of nodes 6..18 plus a number of another model (99) that lies outside this surface
    put_force_nodes("force", 0, {6, 7, 8, 11, 12, 13, 16, 17, 18, 99});
    set("cr.one_shrink", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    Selection s = selection("cr.out");
    // Node 12 is the one node whose triangle neighbours 6, 7, 11, 13, 17 and 18 are all selected.
    // Number 99 exceeds this surface's nodes and must be skipped, not used as an index.
    EXPECT_EQ(s.list, std::vector<int>{12});
    EXPECT_EQ(s.label, kRep);
    EXPECT_EQ(geti("cr.clear"), 1);

    // constraint case 2 holds corner node 24; the status still goes into load case 2
    {
        Quiet q(cr());
        set("cr.mode", 1);
        set("cr.one_select", 2);
        // The node count is set before the list pointer is fetched, since the list takes its
        // length from it. The pointer is released once the node has been written.
        ASSERT_EQ(KZvacs_set_limit_nnodes(obj("limit"), 2, 1), 1);
        int* p = nullptr;
        ASSERT_EQ(KZvacs_setp_limit_nlists(obj("limit"), 2, &p), 1);
        p[0] = 24;
        KZvacs_free_array(p);
    }
    set("cr.one_expans", 1);
    ASSERT_EQ(run_once(), 1);
    s = selection("cr.out");
    // Corner node 24 belongs to the two triangles of the last square, (18, 19, 24) and (18, 24,
    // 23).
    EXPECT_EQ(s.list, (std::vector<int>{18, 19, 23, 24}));
    EXPECT_EQ(s.label, kAdd);
    int id = 0, acc = 1;
    ASSERT_EQ(KZvacs_get_force_inform(obj("force"), 2, &id, &acc), 1);
    EXPECT_EQ(id, 1);

    // a case without nodes: field untouched, status and "clear" written
    {
        Quiet q(cr());
        set("cr.one_select", 3);
        set("cr.clear", 0);
        put_selection("cr.out", 9, {77});
    }
    set("cr.one_shrink", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").label, "\x09");
    EXPECT_EQ(geti("cr.clear"), 1);
    ASSERT_EQ(KZvacs_get_force_inform(obj("force"), 3, &id, &acc), 1);
    EXPECT_EQ(id, 3);
}

TEST_F(CondRoi, FailuresAreReported) {
    // a surface with two cell sets: the pick fails
    ASSERT_EQ(FLDadd_cell_set(obj("surf"), "Tri"), 1);
    ASSERT_EQ(run_once(), 1);  // the reset reads no cells
    params(2, 0, 0, 0);
    pick(1, 1);
    // The reports run from the innermost check outwards, so their order is part of what is tested.
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" cond_roi : Error!! input (ncell_sets != 1)",
                                                   " cond_roi : Error!! KZfunc_cond_roi_getin",
                                                   " cond_roi : Error!! KZfunc_cond_roi_onepick"}));
    clear_records();

    // the load case index outside the group: the status write fails before the step
    {
        Quiet q(cr());
        set("cr.one_select", 25);
    }
    pick(1, 1);
    // The surface still has two cell sets and would fail the pick as well. A single report
    // therefore shows that the status is written first and that its failure ends the event.
    EXPECT_EQ(run_once(), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" cond_roi : Error!! KZvacs_set_force_inform"}));
}

TEST_F(CondRoi, InactiveDoesNothing) {
    {
        Quiet q(cr());
        set("cr.active", 0);
    }
    sentinel();
    set("surf.nspace", 3);
    // The module is still called and returns 1, but the surface change, which would otherwise
    // reset the field, has no effect.
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cr.out").label, "\x09");
}

}  // namespace
