// The direction editors "force_direction" and "force_sub_direction" on one network: a triangle grid, the bone
// axes, the load group and a picked-point field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/manipul/cond_util.h"
#include "manipul/forc_dir/KZforce_direction.h"

namespace {

// Both editors work on the same load group, so a change to a case can run either of them. Tests
// therefore ask for the result of one module by name and read the outcome back from the group
// rather than from the panel alone.
class ForceDir : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KforceForm force; KbaxisForm axes; Field pick;");
        grid_surface("surf", 5, 5);
        // force_direction needs the surface for normals and node positions and the picked point
        // for node pairs. force_sub_direction takes only the bone axes and the group.
        add("force_direction", "fd",
            "in => <-.surf; baxs_in => <-.axes; roi_in => <-.pick; forceForm => <-.force;");
        add("force_sub_direction", "fs", "baxs_in => <-.axes; forceForm => <-.force;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        CondTest::TearDown();
    }
    OMobj_id force() { return obj("force"); }
    int run_one(const std::string& name) {
        // Runs everything that is due and keeps the result of the named module, the last one if it
        // ran more than once. -99 means that it did not run.
        auto ran = run();
        int result = -99;
        for (auto& r : ran)
            if (r.name == name) result = r.result;
        return result;
    }
    void quiet(const std::string& module, const std::string& path, double v) {
        // Mutes the named module while the value is written, so that several panel values can be
        // prepared and a later plain set acts as the one change.
        Quiet q(obj(module));
        set(path, v);
    }
    void quiet(const std::string& module, const std::string& path, int v) {
        Quiet q(obj(module));
        set(path, v);
    }
    KforceCase kase(int i = 0) {
        KforceCase c;
        EXPECT_TRUE(KZforce_case_get("test", force(), i, c));
        return c;
    }
    // Replaces the whole case, so tests start from kase() when the other fields are to be kept.
    void put(const KforceCase& c, int i = 0) { ASSERT_TRUE(KZforce_case_set("test", force(), i, c)); }
    std::pair<int, int> status(int i = 0) {
        int id = -1, acc = -1;
        EXPECT_EQ(KZvacs_get_force_inform(force(), i, &id, &acc), 1);
        return {id, acc};
    }
    static void expect_vec(const double* v, std::vector<double> want, double tol = 1e-9) {
        // Only as many components as want holds are compared. A list of 12 therefore checks the
        // first three rows of a 4 x 4 frame and leaves the last one out.
        for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(v[k], want[k], tol) << "component " << k;
    }
    // Bone-axis group 0 defined with segment 0 from a to b and angles alpha0, beta0.
    void define_axis(std::vector<double> a, std::vector<double> b, double alpha0, double beta0) {
        // Room for five segments: two end points of three coordinates, one vector and two angles
        // each. Only segment 0 is filled and the rest stays 0.
        double point[30] = {}, vector[15] = {}, alpha[5] = {alpha0}, beta[5] = {beta0};
        for (int k = 0; k < 3; ++k) point[k] = a[k], point[3 + k] = b[k];
        int calc[5] = {1, 0, 0, 0, 0};
        ASSERT_EQ(KZvacs_set_baxis_parts(obj("axes"), 0, 1, point, vector, alpha, beta), 1);
        ASSERT_EQ(KZvacs_set_baxis_calc(obj("axes"), calc), 1);
        run();  // both editors read the case anew
    }
};

TEST_F(ForceDir, XyzComponentsGiveDirectionFrameAndGlobalAngles) {
    // The length 2 must not matter: the direction (2, 0, 0) is stored as the unit vector (1, 0,
    // 0), and the panel then shows 1.
    quiet("fd", "fd.fx_val", 2.0);
    quiet("fd", "fd.fz_val", 0.0);
    set("fd.fxyz_set", 1);
    ASSERT_EQ(run_one("fd"), 1) << messages();
    KforceCase c = kase();
    expect_vec(c.units, {1, 0, 0});
    // The direction is found again in entries 8 to 10, the third row of the frame, here 1, 0, 0.
    expect_vec(c.matrix, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});  // x, y axes of the frame to d
    EXPECT_EQ(status(), std::make_pair(0, 0));
    EXPECT_DOUBLE_EQ(getr("fd.fx_val"), 1);
    EXPECT_NEAR(getr("fd.fa_val"), 90, 1e-6);  // from +z
    EXPECT_NEAR(getr("fd.fb_val"), 0, 1e-6);   // azimuth from +x
    EXPECT_EQ(geti("fd.updateList"), 1);

    // an unusable direction: the message, nothing stored, still success
    quiet("fd", "fd.fx_val", 0.0);
    set("fd.fxyz_set", 1);
    // An unusable vector counts as a user's mistake and not as a failure of the module. The result
    // is therefore 1, and only the message tells that the stored direction was kept.
    ASSERT_EQ(run_one("fd"), 1);
    EXPECT_EQ(reports(), std::vector<std::string>{" force_direction : Error!! Inappropriate XYZ direction."});
    expect_vec(kase().units, {1, 0, 0});
    clear_records();

    // a Forced Displacement case with x free: (1, 0, 0) loses its only component
    c = kase();
    c.type = 2;
    put(c);
    set_array("fd.disp_free", OM_TYPE_INT, std::vector<int>{1, 0, 0});
    quiet("fd", "fd.fx_val", 1.0);
    set("fd.fxyz_set", 1);
    ASSERT_EQ(run_one("fd"), 1);
    // With x free, (1, 0, 0) becomes (0, 0, 0), which is refused like the zero vector above.
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(values("fd.disp_free"), (std::vector<double>{0, 0, 0}));  // taken back from the case
}

TEST_F(ForceDir, FrameTurnsAndBoneAxisButtons) {
    quiet("fd", "fd.selectMode", 2);
    set("fd.fa2_val", 90.0);
    ASSERT_EQ(run_one("fd"), 1) << messages();
    // A turn by +90 degrees about x takes +z to (0, -sin 90, cos 90) = (0, -1, 0).
    expect_vec(kase().units, {0, -1, 0});

    put(KforceCase{});  // identity frame again
    KforceCase c = kase();
    // Entries 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
    c.matrix[0] = c.matrix[5] = c.matrix[10] = c.matrix[15] = 1;
    put(c);
    set("fd.ft2_val", 30.0);
    ASSERT_EQ(run_one("fd"), 1);
    c = kase();
    // The turn is about the direction itself, so only the first two rows of the frame change and
    // the direction stays +z.
    expect_vec(c.units, {0, 0, 1});
    // The factor turns degrees into radians. Its rounding is far below the 1e-9 allowed in the
    // comparison.
    const double s = std::sin(30 * 0.01745329251), k = std::cos(30 * 0.01745329251);
    expect_vec(c.matrix, {k, -s, 0, 0, s, k, 0, 0, 0, 0, 1, 0});

    set("fd.changeBaxis1", 1);
    ASSERT_EQ(run_one("fd"), 1);
    // With the axis choice the panel starts with, button 1 gives -z and button 2 gives +z.
    expect_vec(kase().units, {0, 0, -1});
    set("fd.changeBaxis2", 1);
    ASSERT_EQ(run_one("fd"), 1);
    expect_vec(kase().units, {0, 0, 1});
    EXPECT_NEAR(getr("fd.fa_val"), 0, 1e-9);

    // a group index outside 0..5 acts as a group that is not defined
    set("fd.selectBaxis", 7);
    ASSERT_EQ(run_one("fd"), 1);
    set("fd.changeBaxis1", 1);
    ASSERT_EQ(run_one("fd"), 1);
    // Button 1 gave -z earlier in this test, so a direction still at +z shows that the button did
    // nothing for the undefined group.
    expect_vec(kase().units, {0, 0, 1});
}

TEST_F(ForceDir, BoneAnglesRoundTripAndUndefinedGroups) {
    OMobj_id axes = obj("axes");
    // A unit vector (0.2304 + 0.36 + 0.4096 = 1) with three different components, so that swapped
    // axes or a lost sign would show after the round trip.
    const double d[3] = {0.48, -0.6, 0.64};
    // The start values are ones the calls would not produce, so it can be told whether an output
    // was written (a and b) or left alone (back).
    double a = -1, b = -1, back[3] = {9, 9, 9};
    // group 0 not defined, and an index outside 0..5: angles (0, 0), direction untouched
    for (int index : {0, 7}) {
        ASSERT_EQ(KZfunc_force_direction_baxis_2alpha(axes, index, d, &a, &b), 1);
        EXPECT_EQ(a + b, 0);
        ASSERT_EQ(KZfunc_force_direction_baxis_2xyz(axes, index, 30, 40, back), 1);
        EXPECT_EQ(back[0], 9);
    }
    // Angle offsets other than 0 make the round trip depend on both conversions using them in the
    // same way.
    define_axis({0, 0, 0}, {0, 0, 10}, 20, -35);
    for (int index : {0, 5}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(KZfunc_force_direction_baxis_2alpha(axes, index, d, &a, &b), 1);
        // The way back goes through the function of the other editor, so the two must agree on
        // what the angles mean.
        ASSERT_EQ(KZfunc_force_sub_direction_baxis_2xyz(axes, index, a, b, back), 1);
        expect_vec(back, {d[0], d[1], d[2]}, 1e-7);
    }

    // the bone-angle edit: (90, 90) against the global axes is +y; a change below 0.01 degree is none
    quiet("fd", "fd.selectMode", 1);
    quiet("fd", "fd.fa_val", 90.0);
    set("fd.fb_val", 90.0);
    ASSERT_EQ(run_one("fd"), 1) << messages();
    // fa is measured from z and fb around it from x: (sin 90 cos 90, sin 90 sin 90, cos 90) = (0,
    // 1, 0).
    expect_vec(kase().units, {0, 1, 0});
    EXPECT_NEAR(getr("fd.fy_val"), 1, 1e-12);
    const KforceCase before = kase();
    set("fd.fb_val", 90.005);
    ASSERT_EQ(run_one("fd"), 1);
    // The tolerance is 0. A turn by 0.005 degree would move x by about 0.00009, so the stored
    // vector must not have been computed anew.
    expect_vec(kase().units, {before.units[0], before.units[1], before.units[2]}, 0);

    // along bone axis group 0 (+z segment)
    set("fd.selectBaxis", 0);
    // The new group has to be read in by a run of its own before the button is pressed.
    ASSERT_EQ(run_one("fd"), 1);
    set("fd.changeBaxis2", 1);
    ASSERT_EQ(run_one("fd"), 1);
    // For a group whose segment points to +z, button 2 gives the opposite direction.
    expect_vec(kase().units, {0, 0, -1});
}

TEST_F(ForceDir, AcceptChecksTheCaseByType) {
    // One accept per row. n1 is the first node of the stored pair (0 for none), and code is the
    // status number expected afterwards.
    struct Row {
        const char* what;
        int type, nnodes, two_nodes;
        double total, displace, rz;
        int n1;
        int code;
    };
    // Each type has its own condition: a total for a load, plus a node pair if the two-node flag
    // is set, an angle for a rotation, a value other than -1 for a displacement. A pressure of
    // 1e-17 counts as none, although it is above 0.
    const std::vector<Row> rows = {
        {"no nodes", 0, 0, 0, 10, 0, 0, 0, 5},
        {"load without total", 0, 2, 0, 0, 0, 0, 0, 4},
        {"two-node load without nodes", 0, 2, 1, 10, 0, 0, 0, 12},
        {"two-node load with nodes", 0, 2, 1, 10, 0, 0, 3, 7},
        {"load, pair cleared", 0, 2, 0, 10, 0, 0, 3, 7},
        {"rotation without values", 1, 2, 0, 10, 0, 0, 0, 8},
        {"rotation", 1, 2, 0, 10, 0, 5, 0, 7},
        {"displacement -1", 2, 2, 0, 0, -1, 0, 0, 10},
        {"displacement", 2, 2, 0, 0, 0.1, 0, 0, 7},
        {"pressure without value", 3, 2, 0, 1e-17, 0, 0, 0, 11},
        {"pressure", 3, 2, 0, 1, 0, 0, 0, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The parentheses matter: this makes nnodes copies of node 1, where braces would make a
        // list of two numbers.
        put_force_nodes("force", 0, std::vector<int>(static_cast<size_t>(r.nnodes), 1));
        KforceCase c = kase();
        c.type = r.type;
        c.flags[2] = r.two_nodes;
        c.sums[0] = r.total;
        c.displace = r.displace;
        c.rotate[2] = r.rz;
        put(c);
        const int pair[2] = {r.n1, r.n1 ? 4 : 0};
        ASSERT_EQ(KZvacs_set_force_nodenum(force(), 0, pair), 1);
        set("fd.accept", 1);
        ASSERT_EQ(run_one("fd"), 1) << messages();
        // 7 is the only status that goes with the accepted flag. Any other number names the reason
        // for the refusal.
        EXPECT_EQ(status(), std::make_pair(r.code, r.code == 7 ? 1 : 0));
        int now[2];
        ASSERT_EQ(KZvacs_get_force_nodenum(force(), 0, now), 1);
        // The pair is dropped only when a load is accepted without the two-node flag, as it then
        // plays no part. Refused cases and other types keep it.
        EXPECT_EQ(now[0], r.type == 0 && r.nnodes > 0 && r.total > 0 && !r.two_nodes ? 0 : r.n1);
    }
    set("fd.cancel", 1);
    ASSERT_EQ(run_one("fd"), 1);
    // The last row left the case accepted, so this shows that cancel withdraws it.
    EXPECT_EQ(status(), std::make_pair(6, 0));

    // an unknown type fails the accept and the rotation values
    KforceCase c = kase();
    c.type = 7;
    put(c);
    set("fd.accept", 1);
    // Unlike a missing value, which only changes the status, a type the editor does not know makes
    // the run itself fail.
    EXPECT_EQ(run_one("fd"), 0);
    set("fd.rz_val", 3.0);
    EXPECT_EQ(run_one("fd"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" force_direction : Error!! KZfunc_force_direction_accept",
                                                   " force_direction : Error!! KZfunc_force_direction_change_rotate"}));
}

TEST_F(ForceDir, TwoPickedNodesGiveTheDirection) {
    quiet("fd", "fd.selectMode", 3);
    // Hands over one picked node the way the field would bring it: a single point with its
    // position, marked by selection code 2. The coordinates are copied into the field, because the
    // local vector ends with the call.
    auto pick = [&](int node, float x, float y) {
        OMobj_id f = obj("pick");
        std::vector<float> xyz = {x, y, 0};
        ASSERT_EQ(FLDset_nnodes(f, 1), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, xyz.data(), 3, OM_SET_ARRAY_COPY), 1);
        put_selection("pick", 2, {node});
        ASSERT_EQ(run_one("fd"), 1) << messages();
    };
    auto nodenum = [&] {
        int n[2];
        EXPECT_EQ(KZvacs_get_force_nodenum(force(), 0, n), 1);
        return std::make_pair(n[0], n[1]);
    };
    pick(0, 0, 0);
    // Node numbers are stored counted from 1, so grid node 0 becomes 1 and a 0 is free to mean an
    // empty place.
    EXPECT_EQ(nodenum(), std::make_pair(1, 0));
    pick(6, 1, 1);
    EXPECT_EQ(nodenum(), std::make_pair(1, 7));
    EXPECT_EQ(values("fd.end_coord"), (std::vector<double>{1, 1, 0}));
    set("fd.node_set", 1);
    ASSERT_EQ(run_one("fd"), 1) << messages();
    KforceCase c = kase();
    // From (0, 0, 0) to (1, 1, 0) the vector is (1, 1, 0), which divided by its length gives
    // sqrt(0.5) twice.
    expect_vec(c.units, {std::sqrt(0.5), std::sqrt(0.5), 0});
    EXPECT_EQ(c.flags[2], 1);
    // A direction given by two nodes switches the sub-directions off. Clearing the pair below
    // switches them on again.
    EXPECT_EQ(geti("fd.stock.sub_active"), 0);
    EXPECT_EQ(geti("fd.activeMode"), 0);
    pick(12, 2, 2);  // a third pick starts a new pair
    EXPECT_EQ(nodenum(), std::make_pair(13, 0));
    set("fd.node_clear", 1);
    ASSERT_EQ(run_one("fd"), 1);
    EXPECT_EQ(nodenum(), std::make_pair(0, 0));
    EXPECT_EQ(kase().flags[2], 0);
    EXPECT_EQ(geti("fd.stock.sub_active"), 1);

    // node positions from the panel's pair; a number beyond the surface keeps its end and is reported
    set_array("fd.nodenum", OM_TYPE_INT, std::vector<int>{3, 99});
    // The surface has 25 nodes. Number 3 is grid node 2 at (2, 0, 0) and is taken, while 99 fails
    // the run but leaves the end point from the pick of node 6.
    EXPECT_EQ(run_one("fd"), 0);
    EXPECT_EQ(values("fd.start_coord"), (std::vector<double>{2, 0, 0}));
    EXPECT_EQ(values("fd.end_coord"), (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(reports(), std::vector<std::string>{" force_direction : Error!! KZfunc_force_direction_change_nodenum"});
}

TEST_F(ForceDir, NormaliseTakesTheInwardMeanNormal) {
    set("fd.push_norm", 1);  // no nodes: +z
    ASSERT_EQ(run_one("fd"), 1) << messages();
    expect_vec(kase().units, {0, 0, 1});
    EXPECT_EQ(status(), std::make_pair(9, 0));

    put_force_nodes("force", 0, {6, 7, 12});
    set("fd.push_norm", 1);
    ASSERT_EQ(run_one("fd"), 1);
    expect_vec(kase().units, {0, 0, -1});  // the grid faces +z
    EXPECT_NEAR(getr("fd.fz_val"), -1, 1e-12);

    // a node with 24 triangles: 20 flat ones, then 4 upright ones facing +x; all of them count
    OMobj_id f = obj("surf");
    std::vector<float> xyz = {0, 0, 0};
    std::vector<int> tri;
    // Narrow wedges around node 0, counterclockwise and so facing +z. The last one ends at 0.3 x
    // 19 + 0.1 = 5.8 radians, short of a full circle, so none overlap.
    for (int t = 0; t < 20; ++t) {
        const float a0 = 0.3f * t, a1 = 0.3f * t + 0.1f;
        const int base = static_cast<int>(xyz.size() / 3);
        xyz.insert(xyz.end(), {std::cos(a0), std::sin(a0), 0, std::cos(a1), std::sin(a1), 0});
        tri.insert(tri.end(), {0, base, base + 1});
    }
    for (int t = 0; t < 4; ++t) {
        const int base = static_cast<int>(xyz.size() / 3);
        xyz.insert(xyz.end(), {0, 1, 0, 0, 0, 1});
        tri.insert(tri.end(), {0, base, base + 1});  // (p1 - p0) x (p2 - p1) = +x
    }
    put_surface(f, static_cast<int>(xyz.size() / 3), xyz, tri);
    put_force_nodes("force", 0, {0});
    set("fd.push_norm", 1);
    ASSERT_EQ(run_one("fd"), 1) << messages();
    // Each triangle counts once with a unit normal: 4 along +x and 20 along +z give (4, 0, 20), of
    // length sqrt(416), turned round to point inward. Weighting by area would give another result,
    // since the upright triangles are about ten times larger than the wedges.
    const double n = std::sqrt(16.0 + 400.0);
    expect_vec(kase().units, {-4 / n, 0, -20 / n}, 1e-6);
}

TEST_F(ForceDir, RotationValuesAndInactive) {
    set("fd.rz_val", 15.0);
    ASSERT_EQ(run_one("fd"), 1);
    expect_vec(kase().rotate, {0, 0, 0});  // a Load case keeps none
    EXPECT_EQ(status(), std::make_pair(0, 0));
    KforceCase c = kase();
    c.type = 1;
    put(c);
    set("fd.rx_val", 5.0);
    ASSERT_EQ(run_one("fd"), 1);
    // The 15 typed while the case was a Load is still in the panel. Changing rx stores all three
    // values together, so it arrives now.
    expect_vec(kase().rotate, {5, 0, 15});

    quiet("fd", "fd.active", 0);
    set("fd.fxyz_set", 1);
    ASSERT_EQ(run_one("fd"), 1);
    // The run of the inactive editor succeeds, and the case keeps what it had.
    expect_vec(kase().rotate, {5, 0, 15});
}

TEST_F(ForceDir, SubDirectionSlots) {
    // nothing while sub_active is 0
    set("fs.subOnoff", 1);
    ASSERT_EQ(run_one("fs"), 1);
    EXPECT_EQ(kase().subnum, 0);
    // Back to 0 without an event, so that the next set to 1 is a change again.
    quiet("fs", "fs.subOnoff", 0);

    // a case without nodes takes no switch
    set("fs.sub_active", 1);
    ASSERT_EQ(run_one("fs"), 1);
    set("fs.subOnoff", 1);
    ASSERT_EQ(run_one("fs"), 1);
    EXPECT_EQ(kase().subnum, 0);
    // The panel switch stays where the user put it, even though the case took nothing.
    EXPECT_EQ(geti("fs.subOnoff"), 1);

    put_force_nodes("force", 0, {1, 2});
    set("fs.subNo", 3);
    ASSERT_EQ(run_one("fs"), 1);
    set("fs.subOnoff", 1);
    ASSERT_EQ(run_one("fs"), 1) << messages();
    set("fs.subNo", 7);
    ASSERT_EQ(run_one("fs"), 1);
    EXPECT_EQ(geti("fs.subOnoff"), 0);  // slot 7 read into the panel
    set("fs.subOnoff", 1);
    ASSERT_EQ(run_one("fs"), 1);
    EXPECT_EQ(kase().subnum, 2);
    // Slots count from 0, so numbers 3 and 7 are on, and subnum is the number of slots that are
    // on.
    EXPECT_EQ(values("fs.stock.sub_flag"), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));

    // XYZ of slot 7; a zero vector fails
    quiet("fs", "fs.fx_val", 0.0);
    quiet("fs", "fs.fy_val", 3.0);
    quiet("fs", "fs.fz_val", 4.0);
    set("fs.fxyz_set", 1);
    ASSERT_EQ(run_one("fs"), 1) << messages();
    // Ten slots with three values of direction and sixteen of frame each, which gives the sizes 30
    // and 160.
    int flag[10], count, list[11];
    double unit[30], mat[160];
    ASSERT_EQ(KZvacs_get_force_subval(force(), 0, flag, unit, mat, &count, list), 1);
    // Slot 7 starts at 7 x 3 = 21, and (0, 3, 4) divided by its length 5 is (0, 0.6, 0.8).
    expect_vec(unit + 21, {0, 0.6, 0.8});
    // One more than the two slots that are on.
    EXPECT_EQ(count, 3);
    quiet("fs", "fs.fy_val", 0.0);
    quiet("fs", "fs.fz_val", 0.0);
    set("fs.fxyz_set", 1);
    // A zero vector makes this editor fail with 0, whereas force_direction only reports it and
    // returns 1.
    EXPECT_EQ(run_one("fs"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" force_sub_direction : Error!! KZcalc_measure_vector_normd",
                                                   " force_sub_direction : Error!! KZfunc_force_sub_direction_change_force"}));
    clear_records();

    // the bone-axis buttons act only in mode 2; there a turn about z keeps the slot's direction
    set("fs.changeBaxis1", 1);
    ASSERT_EQ(run_one("fs"), 1);
    ASSERT_EQ(KZvacs_get_force_subval(force(), 0, flag, unit, mat, &count, list), 1);
    expect_vec(unit + 21, {0, 0.6, 0.8});
    quiet("fs", "fs.selectMode", 2);
    set("fs.ft2_val", 45.0);
    ASSERT_EQ(run_one("fs"), 1);
    ASSERT_EQ(KZvacs_get_force_subval(force(), 0, flag, unit, mat, &count, list), 1);
    expect_vec(unit + 21, {0, 0.6, 0.8});

    // a copy of the main direction and frame
    KforceCase c = kase();
    const double u[3] = {1, 0, 0};
    std::copy(u, u + 3, c.units);
    // The frame is built from the new direction before the case is stored, so that the two fit
    // together when the slot copies them.
    KZforce_frame(u, c.matrix);
    put(c);
    set("fs.sameMaxis", 1);
    ASSERT_EQ(run_one("fs"), 1);
    ASSERT_EQ(KZvacs_get_force_subval(force(), 0, flag, unit, mat, &count, list), 1);
    // The frame of slot 7 starts at 16 x 7. It is a plain copy, so the values must be equal
    // without a tolerance.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(mat[16 * 7 + k], c.matrix[k]);
    EXPECT_EQ(getr("fs.fx_val"), 1);

    // a slot number outside the ten runs nothing
    set("fs.subNo", 12);
    // A slot number out of range is passed over quietly: success and no message.
    EXPECT_EQ(run_one("fs"), 1);
    EXPECT_TRUE(reports().empty());
}

}  // namespace
