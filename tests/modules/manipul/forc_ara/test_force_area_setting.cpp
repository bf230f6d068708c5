// The load-case editor "force_area_setting" on a small network: a triangle grid, the load group and a selection
// field as cond_roi writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "modules/manipul/cond_util.h"

namespace {

// Each test changes a panel value or the selection, lets the network run once and reads the result
// from the panel "fa" and from the load group "force". Case 0 is the one edited unless a test
// selects another.
class ForceArea : public CondTest {
protected:
    void SetUp() override {
        // The base class must prepare the network before anything can be loaded into it, and
        // TearDown undoes the steps in reverse order. The language is fixed early, as one test
        // compares the text of a question.
        CondTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KforceForm force; Field sel;");
        // Five nodes to a row, so 0, 1, 5 and 6 are the corners of one grid square.
        grid_surface("surf", 5, 5);
        // The connections name surf, sel and force, so these have to exist before the module is
        // added.
        add("force_area_setting", "fa", "in => <-.surf; roi_in => <-.sel; forceForm => <-.force;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        CondTest::TearDown();
    }
    OMobj_id fa() { return obj("fa"); }
    OMobj_id force() { return obj("force"); }
    int run_once() {
        auto ran = run();
        // One change must cause exactly one run. A result of -99 stands for no run at all, so it
        // cannot be mistaken for the module's 0 or 1.
        EXPECT_EQ(ran.size(), 1u) << messages();
        return ran.empty() ? -99 : ran[0].result;
    }
    void quiet(const std::string& path, int v) {
        // The guard lives until the function returns and so covers the write. Tests use this to
        // prepare values, leaving the next plain set as the one change the module is to act on.
        Quiet q(fa());
        set(path, v);
    }
    void quiet(const std::string& path, double v) {
        Quiet q(fa());
        set(path, v);
    }
    void select(int code, const std::vector<int>& nodes) {
        // Code 1 adds nodes to the case, 2 replaces them and 3 removes them. With the ramp menu
        // open, code 1 picks ramp nodes instead.
        put_selection("sel", code, nodes);
        ASSERT_EQ(run_once(), 1) << messages();
    }
    std::vector<double> arr(int (*getp)(OMobj_id, int, double**), int i = 0) {
        int n = 0;
        std::vector<double> out;
        // A case without nodes gives an empty vector and the getter is not called. Otherwise the
        // node count is the length of the array, which is copied and then released.
        if (KZvacs_get_force_nnodes(force(), i, &n) != 1 || n < 1) return out;
        double* p = nullptr;
        EXPECT_EQ(getp(force(), i, &p), 1);
        if (p) out.assign(p, p + n);
        KZvacs_free_array(p);
        return out;
    }
    std::vector<double> loads(int i = 0) { return arr(KZvacs_getp_force_para, i); }
    std::vector<double> areas(int i = 0) { return arr(KZvacs_getp_force_area, i); }
    std::vector<double> weights(int i = 0) { return arr(KZvacs_getp_force_weight, i); }
    struct Param {
        int type = 0, flags[3] = {0, 0, 0}, nnodes = 0, subnum = 0;
        // units, matrix, rotate and sums have no initial value, so a Param should come from
        // param() before it is changed and stored.
        double units[3], matrix[16], rotate[3], displace = 0, sums[3];
    };
    Param param(int i = 0) {
        Param p;
        EXPECT_EQ(KZvacs_get_force_param(force(), i, &p.type, p.flags, &p.nnodes, &p.subnum, p.units, p.matrix,
                                         p.rotate, &p.displace, p.sums),
                  1);
        return p;
    }
    void put_param(int i, const Param& p) {
        // Stores the whole parameter set of the case at once. Tests read it, change a few fields
        // and write it back, so that the others keep their values.
        ASSERT_EQ(KZvacs_set_force_param(force(), i, p.type, p.flags, p.nnodes, p.subnum, p.units, p.matrix,
                                         p.rotate, &p.displace, p.sums),
                  1);
    }
    std::pair<int, int> status(int i = 0) {
        // Both start at -1, so a call that leaves them alone does not look like status 0. The pair
        // is the status number and the accepted flag.
        int id = -1, acc = -1;
        EXPECT_EQ(KZvacs_get_force_inform(force(), i, &id, &acc), 1);
        return {id, acc};
    }
    static double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }
};

TEST_F(ForceArea, SelectingACaseLoadsThePanelAndLaterEventsStillCount) {
    // Case 1 is filled directly in the group, so the panel can show these values only if selecting
    // the case reads them.
    Param p = param(1);
    p.flags[0] = 1;
    p.displace = 2.5;
    p.sums[0] = 50;
    put_param(1, p);
    ASSERT_EQ(KZvacs_set_force_name(force(), 1, "knee"), 1);
    // A pick count other than 0 is put in first; otherwise the 0 expected after the selection
    // would prove nothing.
    quiet("fa.weight_stock.md0_nnodes", 1);
    set("fa.selectNo", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("fa.usedArea"), 1);
    EXPECT_DOUBLE_EQ(getr("fa.mag_val"), 50);
    EXPECT_DOUBLE_EQ(getr("fa.disp_val"), 2.5);
    EXPECT_EQ(gets("fa.load_name"), "knee");
    EXPECT_EQ(geti("fa.weight_stock.md0_nnodes"), 0);
    // Reading a case into the panel is not an edit, so the list is not marked for an update.
    EXPECT_EQ(geti("fa.updateList"), 0);

    // the panel values the module wrote are not the user's: the next change is taken for what it is
    set("fa.weight_type", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("fa.updateList"), 1);
    EXPECT_EQ(param(1).flags[0], 1);
    EXPECT_EQ(status(1).first, 0);

    // a total differing by 1e-11 is not rewritten
    quiet("fa.mag_val", 50 + 1e-11);
    set("fa.selectNo", 1);
    ASSERT_EQ(run_once(), 1);
    // Compared exactly: had the module written the stored 50 over the panel value, the tiny
    // difference would be gone.
    EXPECT_EQ(getr("fa.mag_val"), 50 + 1e-11);
}

TEST_F(ForceArea, NodeSetEditsSpreadTheTotal) {
    set("fa.mag_val", 100.0);
    ASSERT_EQ(run_once(), 1);
    // The total is stored even though there is no node yet to carry it; it is spread once nodes
    // arrive.
    EXPECT_EQ(param().sums[0], 100);
    EXPECT_EQ(status().first, 0);  // no nodes: no status

    select(1, {0, 1, 5, 6});  // one square, two triangles of area 0.5
    // The switch comes on by itself when an empty case receives its first nodes.
    EXPECT_EQ(geti("fa.normalize"), 1);
    EXPECT_EQ(loads(), (std::vector<double>{25, 25, 25, 25}));
    std::vector<double> a = areas();
    ASSERT_EQ(a.size(), 4u);
    // A triangle gives a third of its area to each corner. Node 0 lies on both triangles, 2 x 0.5
    // / 3 = 1/3, and node 1 on one, 0.5 / 3 = 1/6.
    EXPECT_NEAR(a[0], 1.0 / 3, 1e-6);  // two triangles
    EXPECT_NEAR(a[1], 1.0 / 6, 1e-6);  // one
    EXPECT_NEAR(param().sums[1], 1.0, 1e-6);

    quiet("fa.normalize", 0);
    select(2, {7, 9});
    select(1, {4, 7});
    // The second selection replaces the four old nodes. The third appends 4 only, because 7 is
    // already in the case, and the earlier order is kept.
    EXPECT_EQ(force_nodes("force", 0), (std::vector<int>{7, 9, 4}));
    EXPECT_EQ(weights(), (std::vector<double>{1, 1, 1}));
    EXPECT_NEAR(sum(loads()), 100, 1e-9);
    EXPECT_EQ(geti("fa.normalize"), 0);  // the case had nodes
    EXPECT_EQ(geti("fa.updateList"), 1);

    select(3, {9, 7});
    EXPECT_EQ(force_nodes("force", 0), std::vector<int>{4});
    // The total belongs to the case, not to its nodes, so the one that is left carries all 100.
    EXPECT_EQ(loads(), std::vector<double>{100});
    select(3, {4});
    EXPECT_EQ(param().nnodes, 0);
    EXPECT_EQ(param().sums[1], 0);
}

TEST_F(ForceArea, AreaSharesAndTheirUndefinedCase) {
    select(1, {0, 1, 5, 6});
    set("fa.mag_val", 90.0);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(status(), std::make_pair(9, 0));
    // The case is marked accepted by hand so that the next edit can be seen to withdraw it.
    ASSERT_EQ(KZvacs_set_force_inform(force(), 0, 7, 1), 1);  // accepted
    set("fa.usedArea", 1);
    ASSERT_EQ(run_once(), 1);
    std::vector<double> p = loads();
    ASSERT_EQ(p.size(), 4u);
    // The area of the case is 1, so each load is 90 times the node's own area: 90 / 3 = 30 and 90
    // / 6 = 15.
    EXPECT_NEAR(p[0], 30, 1e-4);
    EXPECT_NEAR(p[1], 15, 1e-4);
    EXPECT_NEAR(sum(p), 90, 1e-9);
    EXPECT_EQ(status(), std::make_pair(6, 0));

    // area and weight together: each node's share is its area times its weight over the sum of those products
    {
        // The setter hands out the array to be filled; it is released once the values are in.
        double* w = nullptr;
        ASSERT_EQ(KZvacs_setp_force_weight(force(), 0, &w), 1);
        const double given[4] = {1, 3, 2, 0.5};
        std::copy(given, given + 4, w);
        KZvacs_free_array(w);
    }
    set("fa.usedWeight", 1);
    ASSERT_EQ(run_once(), 1);
    const std::vector<double> a = areas(), wt = weights();
    ASSERT_EQ(wt, (std::vector<double>{1, 3, 2, 0.5}));
    double saw = 0;
    for (size_t j = 0; j < a.size(); ++j) saw += a[j] * wt[j];
    p = loads();
    ASSERT_EQ(p.size(), 4u);
    // Areas of about 1/3, 1/6, 1/6, 1/3 with weights 1, 3, 2, 0.5 give products that sum to 4/3.
    // The loads are then about 22.5, 33.75, 22.5 and 11.25, together 90.
    for (size_t j = 0; j < p.size(); ++j) EXPECT_NEAR(p[j], 90 * a[j] * wt[j] / saw, 1e-9) << j;
    EXPECT_NEAR(sum(p), 90, 1e-9);
    set("fa.usedWeight", 0);
    ASSERT_EQ(run_once(), 1);

    // nodes that hold no whole triangle have no area: every load 0, no inf or NaN, the case unaccepted
    select(2, {0, 2, 4});
    ASSERT_EQ(KZvacs_set_force_inform(force(), 0, 7, 1), 1);
    set("fa.mag_val", 60.0);
    ASSERT_EQ(run_once(), 1);
    // The areas sum to 0, so a share would be 0 / 0. The total of 60 is not spread evenly instead.
    EXPECT_EQ(loads(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(status().second, 0);
}

TEST_F(ForceArea, TypeChangeAsksFirst) {
    select(1, {0, 1, 2, 3, 4});
    Param p = param();
    // A flag and an angle are set so that their reset after the change of type can be seen.
    p.flags[0] = 1;
    p.rotate[2] = 30;
    put_param(0, p);
    answer(false);
    set("fa.selectType", 2);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(questions, std::vector<std::string>{"If you change load type, set load in this group will be reset, OK?"});
    // After a refusal the panel goes back to the type of the case, and the five nodes stay.
    EXPECT_EQ(geti("fa.selectType"), 0);
    EXPECT_EQ(param().nnodes, 5);

    answer(true);
    set("fa.selectType", 2);
    ASSERT_EQ(run_once(), 1);
    p = param();
    EXPECT_EQ(p.type, 2);
    // Accepting the change empties the case: nodes, flags and angles go, and the status becomes 3,
    // not accepted.
    EXPECT_EQ(p.nnodes, 0);
    EXPECT_EQ(p.flags[0] + p.flags[1] + p.flags[2], 0);
    EXPECT_EQ(p.rotate[2], 0);
    EXPECT_EQ(status(), std::make_pair(3, 0));
    EXPECT_EQ(geti("fa.selectType"), 2);

    // a type-2 case carries its value on every node
    select(1, {0, 1});
    set("fa.disp_val", 0.5);
    ASSERT_EQ(run_once(), 1);
    // Both nodes get the full 0.5. Unlike a total load, the value is not divided among them.
    EXPECT_EQ(loads(), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(status(), std::make_pair(9, 0));
}

TEST_F(ForceArea, WeightStockPicksAndRamp) {
    fill_grid(obj("surf"), 13, 2);  // nodes 0..12 along x, one apart
    // The new grid causes a run of its own. It is taken here so that the selection after it again
    // meets a single run.
    ASSERT_EQ(run_once(), 1);
    select(1, {0, 5, 10, 12});
    set("fa.usedWeight", 1);
    ASSERT_EQ(run_once(), 1);
    set("fa.mag_val", 90.0);
    ASSERT_EQ(run_once(), 1);
    // From here on selections fill the ramp stock, and the nodes of the case stay as they are.
    quiet("fa.menu", 2);
    set("fa.weight_type", 2);
    ASSERT_EQ(run_once(), 1);

    select(1, {3});  // not in the case: nothing
    EXPECT_EQ(geti("fa.weight_stock.md2_nnodes"), 0);
    select(1, {0});
    select(1, {10});
    EXPECT_EQ(geti("fa.weight_stock.md2_nnodes"), 2);
    EXPECT_EQ(geti("fa.weight_stock.md2_nodeno1"), 0);
    EXPECT_EQ(geti("fa.weight_stock.md2_nodeno2"), 10);
    EXPECT_EQ(geti("fa.updateList"), 1);
    quiet("fa.weight_stock.md2_weight2", 3.0);
    set("fa.weightGo", 1);
    ASSERT_EQ(run_once(), 1);
    // The weight goes linearly from 1 at node 0 to 3 at node 10, so node 5 halfway gets 2. Node 12
    // lies beyond the second end and keeps the end value 3.
    EXPECT_EQ(weights(), (std::vector<double>{1, 2, 3, 3}));
    EXPECT_NEAR(sum(loads()), 90, 1e-9);
    // 90 x 2 / (1 + 2 + 3 + 3) = 20.
    EXPECT_NEAR(loads()[1], 20, 1e-9);
    EXPECT_EQ(status(), std::make_pair(9, 0));
    EXPECT_EQ(geti("fa.weight_stock.md2_nnodes"), 0);  // applied: the stock is emptied

    // three picks keep only the third as the first ramp node; equal ramp nodes change nothing
    select(1, {0});
    select(1, {5});
    // The same node may fill both places, so this is a third pick and not a repeat to be ignored:
    // it starts the stock afresh.
    select(1, {5});
    EXPECT_EQ(geti("fa.weight_stock.md2_nnodes"), 1);
    EXPECT_EQ(geti("fa.weight_stock.md2_nodeno1"), 5);
    select(1, {5});
    EXPECT_EQ(geti("fa.weight_stock.md2_weight1"), 2);  // the node's own weight, the weight switch being on
    ASSERT_EQ(KZvacs_set_force_inform(force(), 0, 7, 1), 1);
    set("fa.weightGo", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(weights(), (std::vector<double>{1, 2, 3, 3}));
    // With both ramp nodes equal there is no length to interpolate over. Nothing is applied, so
    // even the accepted mark stays.
    EXPECT_EQ(status(), std::make_pair(7, 1));
}

TEST_F(ForceArea, RefusedSelections) {
    select(1, {1, 2});
    struct Row {
        int code;
        std::vector<int> nodes;
    };
    // Codes 4 and 0 are no known operation, and 99 and -1 are no nodes of the 25-node grid. In {3,
    // 99} node 3 is valid, yet it is not added either: a selection is taken whole or not at all.
    for (const Row& r : std::vector<Row>{{4, {3}}, {0, {3}}, {1, {3, 99}}, {1, {-1}}}) {
        SCOPED_TRACE(r.code);
        put_selection("sel", r.code, r.nodes);
        EXPECT_EQ(run_once(), 0);
        EXPECT_EQ(reports(), std::vector<std::string>{" force_area_setting : Error!! KZfunc_force_area_setting_roi"});
        EXPECT_EQ(force_nodes("force", 0), (std::vector<int>{1, 2}));
        // Without this each row would also see the messages of the rows before it.
        clear_records();
    }
}

TEST_F(ForceArea, RenameCutsTo100) {
    set("fa.load_name", std::string(120, 'x'));
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(gets("fa.load_name"), std::string(100, 'x'));
    // 100 characters and the closing zero.
    char name[101];
    ASSERT_EQ(KZvacs_get_force_name(force(), 0, name), 1);
    EXPECT_EQ(std::string(name), std::string(100, 'x'));
}

TEST_F(ForceArea, InactiveAndOutOfRangeCase) {
    quiet("fa.active", 0);
    set("fa.mag_val", 5.0);
    // An inactive editor still runs and reports success, but it does not mark the list as changed.
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(geti("fa.updateList"), 0);
    quiet("fa.active", 1);
    set("fa.selectNo", 30);
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" force_area_setting : Error!! KZvacs_get_force_param"}));
    clear_records();
    set("fa.mag_val", 6.0);
    // The case number is still 30, so both steps of this run fail and each leaves its message,
    // reading the case first and then storing the total.
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" force_area_setting : Error!! KZvacs_get_force_param",
                                                   " force_area_setting : Error!! KZfunc_force_area_setting_magval"}));
}

}  // namespace
