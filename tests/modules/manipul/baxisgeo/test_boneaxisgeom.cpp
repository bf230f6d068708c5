// The module "boneaxisgeom" on a small network (a triangle surface as the model, a bone-axis group): the two-,
// three- and six-point axes from picks and typed coordinates, accept, release and delete, the drawing of the
// axes, and the refusals of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"

int KZfunc_boneaxisgeom_lineext(const float* b0, const float* b1, double* line, double* dir, double* a, double* b);

namespace {

class BoneAxisGeom : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("KbaxisForm bax;");
        tri_surface("model", 5);  // box -5 .. 5 on every axis
        add("boneaxisgeom", "g", "in => <-.model; baxisForm => <-.bax;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    int pick(float x, float y, float z) {
        set_array<float>("g.pick_in", OM_TYPE_FLOAT, {x, y, z});
        return last();
    }
    int trigger(const std::string& name, int v = 1) {
        set("g." + name, v);
        return last();
    }
    // The analyst's choice of method (no update of its own).
    void method(int m) { set("g.stock.wk_axistype", m); }
    int last() {
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    std::vector<double> wk(const std::string& name, int from, int n) {
        std::vector<double> v = values("g.stock." + name);
        return std::vector<double>(v.begin() + from, v.begin() + from + n);
    }
    int nnodes(const std::string& f) {
        int n = -1;
        FLDget_nnodes(obj(f), &n);
        return n;
    }
    // Cell counts of the field's cell sets by name.
    int ncells(const std::string& f, const char* name) {
        int nsets = 0;
        FLDget_ncell_sets(obj(f), &nsets);
        for (int i = 0; i < nsets; ++i) {
            OMobj_id cs;
            char buf[64] = "";
            FLDget_cell_set(obj(f), i, &cs);
            FLDget_cell_set_name(cs, buf, sizeof buf);
            const std::string n = buf;
            int c = 0;
            if (n == name && FLDget_ncells(cs, &c) == 1) return c;
        }
        return 0;
    }
    // The colour of a field's first point.
    std::vector<float> colour(const std::string& f) {
        int type = 0, size = 0;
        char* d = nullptr;
        std::vector<float> out;
        if (FLDget_node_data(obj(f), 0, &type, &d, &size, OM_GET_ARRAY_RD) == 1 && d) {
            const float* c = reinterpret_cast<const float*>(d);
            out.assign(c, c + 3);
            ARRfree(d);
        }
        return out;
    }
    static void near(const std::vector<double>& got, const std::vector<double>& want, double tol, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
    }
};

const std::vector<float> kOrange = {1, 0.5f, 0}, kRed = {1, 0, 0}, kYellow = {1, 1, 0};

TEST_F(BoneAxisGeom, TwoPointAxesExtendOverTheBoxWithTheirAngles) {
    struct Case {
        std::vector<float> a, b;
        std::vector<double> start, end, dir;
        double alpha, beta;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {3, 0, 0}, {-6, 0, 0}, {6, 0, 0}, {1, 0, 0}, 0, -90},
        {{0, 0, 0}, {0, 3, 0}, {0, -6, 0}, {0, 6, 0}, {0, 1, 0}, 90, 0},
        {{0, 0, 0}, {0, 0, -3}, {0, 0, 6}, {0, 0, -6}, {0, 0, -1}, 0, -180},
        {{5, 0, 0}, {9, 0, 0}, {-6, 0, 0}, {9, 0, 0}, {1, 0, 0}, 0, -90},  // a pick outside the box stays
    };
    for (const Case& c : cases) {
        ASSERT_EQ(trigger("clear"), 1);
        set("g.clear", 0);
        run();
        ASSERT_EQ(pick(c.a[0], c.a[1], c.a[2]), 1) << messages();
        EXPECT_EQ(geti("g.stock.wk_count"), 1);
        EXPECT_EQ(nnodes("g.out3"), 6);  // yellow diamond at the first point
        EXPECT_EQ(colour("g.out3"), kYellow);
        ASSERT_EQ(pick(c.b[0], c.b[1], c.b[2]), 1) << messages();
        EXPECT_EQ(geti("g.stock.wk_nset"), 1);
        near(wk("wk_point", 0, 3), c.start, 1e-9, "start");
        near(wk("wk_point", 3, 3), c.end, 1e-9, "end");
        near(wk("wk_setpoint", 0, 6), wk("wk_point", 0, 6), 0, "set points");
        near(wk("wk_vector", 0, 3), c.dir, 1e-12, "direction");
        EXPECT_NEAR(wk("wk_alpha", 0, 1)[0], c.alpha, 1e-7);
        EXPECT_NEAR(wk("wk_beta", 0, 1)[0], c.beta, 1e-7);
        // scoord and ecoord show the picks, not the extended ends
        near(values("g.scoord"), {c.a[0], c.a[1], c.a[2]}, 0, "scoord");
        near(values("g.ecoord"), {c.b[0], c.b[1], c.b[2]}, 0, "ecoord");
        EXPECT_EQ(nnodes("g.out3"), 18);
        EXPECT_EQ(ncells("g.out3", "Tri"), 32);
        EXPECT_EQ(colour("g.out3"), kOrange);
        EXPECT_TRUE(reports().empty()) << messages();
    }

    // an update pick replaces the nearer extended end; typed coordinates make an axis in any state
    ASSERT_EQ(pick(8, 1, 0), 1);
    near(wk("wk_setpoint", 3, 3), {8, 1, 0}, 1e-6, "end moved");
    set_array<float>("g.scoord", OM_TYPE_FLOAT, {0, 0, -1});
    set_array<float>("g.ecoord", OM_TYPE_FLOAT, {0, 0, 1});
    ASSERT_EQ(trigger("set_coords"), 1);
    near(wk("wk_point", 0, 6), {0, 0, -6, 0, 0, 6}, 1e-9, "typed");

    // a second pick on the first is refused and picking starts again
    trigger("clear", 2);
    ASSERT_EQ(pick(1, 1, 1), 1);
    clear_records();
    EXPECT_EQ(pick(1, 1, 1), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" boneaxisgeom : Error!! Point is same coordinates !!",
                                                   " boneaxisgeom : Error!! KZfunc_boneaxisgeom_2point"}));
}

TEST_F(BoneAxisGeom, LineExtensionCountsItsStepsAndRefusesWhatCannotBeCounted) {
    const float lo[3] = {-1e6f, -1e6f, -1e6f}, hi[3] = {1e6f, 1e6f, 1e6f};
    double line[6] = {0, 0, 0, 0.5, 0, 0}, dir[3], a, b;
    ASSERT_EQ(KZfunc_boneaxisgeom_lineext(lo, hi, line, dir, &a, &b), 1);
    EXPECT_EQ(line[0], -1000001);
    EXPECT_EQ(line[3], 1000000.5);
    // a box too large to walk in unit steps, and non-finite points
    const float huge0[3] = {-1e20f, -1e20f, -1e20f}, huge1[3] = {1e20f, 1e20f, 1e20f};
    double l2[6] = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(KZfunc_boneaxisgeom_lineext(huge0, huge1, l2, dir, &a, &b), -1);
    double l3[6] = {0, 0, 0, NAN, 0, 0};
    EXPECT_EQ(KZfunc_boneaxisgeom_lineext(lo, hi, l3, dir, &a, &b), -1);
    EXPECT_EQ(reports().size(), 2u);
    double l4[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(KZfunc_boneaxisgeom_lineext(lo, hi, l4, dir, &a, &b), -1);
    EXPECT_EQ(reports().back(), " boneaxisgeom : Error!! Point is same coordinates !!");
}

TEST_F(BoneAxisGeom, ThreePointPlaneAxisTiltAndRefusals) {
    method(1);
    pick(0, 0, 0);
    pick(1, 0, 0);
    ASSERT_EQ(pick(0, 1, 0), 1) << messages();
    near(wk("wk_vector", 0, 3), {0, 0, 1}, 1e-12, "normal");
    EXPECT_GT(wk("wk_point", 2, 1)[0], 0);  // the start on the +z side
    EXPECT_EQ(nnodes("g.out3"), 18);
    EXPECT_EQ(ncells("g.out2", "Line"), 6);  // triangle edges and centroid lines

    // a tilt of 90 degrees about edge 0 turns P2 up and the normal to -y
    set("g.md2_degree", 90.0);
    ASSERT_EQ(last(), 1) << messages();
    near(wk("wk_setpoint", 6, 3), {0, 0, 1}, 1e-9, "P2");
    near(wk("wk_vector", 0, 3), {0, -1, 0}, 1e-9, "tilted normal");
    EXPECT_EQ(geti("g.status"), 0);
    // an edge outside 0-2 is refused and changes nothing
    set("g.md2_line", 3);
    set("g.md2_degree", 45.0);
    EXPECT_EQ(last(), 0);
    near(wk("wk_setpoint", 6, 3), {0, 0, 1}, 1e-9, "unchanged");
    EXPECT_EQ(reports().front(), " boneaxisgeom : Error!! md2_line is out of range (0 - 2).");
    set("g.md2_line", 0);
    run();

    // reversed order: the normal turns over
    trigger("clear");
    pick(0, 0, 0);
    pick(0, 1, 0);
    ASSERT_EQ(pick(1, 0, 0), 1);
    near(wk("wk_vector", 0, 3), {0, 0, -1}, 1e-12, "reversed");

    // distinct collinear points and coincident points: refused, picking restarts
    trigger("clear", 2);
    pick(0, 0, 0);
    pick(1, 0, 0);
    clear_records();
    EXPECT_EQ(pick(2, 0, 0), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" boneaxisgeom : Error!! KZcalc_measure_unit_normd",
                                                   " boneaxisgeom : Error!! KZfunc_boneaxisgeom_plane",
                                                   " boneaxisgeom : Error!! KZfunc_boneaxisgeom_3point"}));
    EXPECT_EQ(geti("g.stock.wk_count"), 0);
}

TEST_F(BoneAxisGeom, SixPointPairFractions) {
    method(2);
    const float q[6][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 2}, {2, 0, 2}};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(pick(q[i][0], q[i][1], q[i][2]), 1);
    EXPECT_EQ(ncells("g.out2", "Line"), 3);  // two pair lines and the line between their midpoints
    EXPECT_EQ(ncells("g.out2", "Point"), 1);
    ASSERT_EQ(pick(q[5][0], q[5][1], q[5][2]), 1) << messages();
    // pair points (1,0,0), (1,2,0), (1,0,2): the plane x = 1
    near(wk("wk_vector", 0, 3), {1, 0, 0}, 1e-12, "normal");
    struct Step {
        int perc;
        double want;
    };
    for (const Step s : {Step{45, 0.95}, Step{10, 1.0}, Step{-200, 0.0}}) {
        set("g.md3_perc", s.perc);
        ASSERT_EQ(last(), 1) << messages();
        EXPECT_NEAR(wk("wk_perc", 0, 1)[0], s.want, 1e-12);
    }
    // the pair point on the first point of pair 0: (0,0,0), (1,2,0), (1,0,2)
    const double n = std::sqrt(6.0);
    near(wk("wk_vector", 0, 3), {2 / n, -1 / n, -1 / n}, 1e-9, "shifted");
    set("g.md3_line", -1);
    set("g.md3_perc", 5);
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(wk("wk_perc", 0, 1)[0], 0.0);
}

TEST_F(BoneAxisGeom, AcceptReleaseDeleteAndTheDrawing) {
    pick(0, 0, 0);
    pick(3, 0, 0);
    ASSERT_EQ(trigger("accept"), 1);
    EXPECT_EQ(values("bax.axis_calc"), (std::vector<double>{1, 0, 0, 0, 0}));
    near(values("bax.parts[0].point"), {-6, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0,
                                        0, 0, 0, 1},
         0, "part");
    EXPECT_EQ(geti("bax.parts[0].axistype"), 0);
    EXPECT_NEAR(values("bax.parts[0].beta")[0], -90, 1e-7);
    EXPECT_EQ(geti("g.stock.wk_nset"), 0);
    EXPECT_EQ(nnodes("g.out1"), 18);
    EXPECT_EQ(colour("g.out1"), kRed);
    EXPECT_EQ(nnodes("g.out3"), 0);

    // release: the part is free again and its axis is in the work state, ready to be edited
    set("g.accept", 0);
    run();
    ASSERT_EQ(trigger("release"), 1);
    EXPECT_EQ(values("bax.axis_calc")[0], 0);
    EXPECT_EQ(geti("g.stock.wk_nset"), 1);
    near(wk("wk_setpoint", 0, 6), {-6, 0, 0, 6, 0, 0}, 0, "released");
    EXPECT_EQ(nnodes("g.out1"), 0);
    ASSERT_EQ(trigger("accept"), 1);
    EXPECT_EQ(values("bax.axis_calc")[0], 1);

    // accept after a method switch is refused with status 3
    set("g.accept", 0);
    run();
    pick(0, 0, 0);
    pick(0, 0, 3);
    method(1);
    ASSERT_EQ(trigger("accept"), 1);
    EXPECT_EQ(geti("g.status"), 3);
    EXPECT_EQ(values("bax.parts[0].point")[0], -6);

    // delete: asked, "no" keeps the part, "yes" frees it
    answer(false);
    ASSERT_EQ(trigger("delete"), 1);
    EXPECT_EQ(values("bax.axis_calc")[0], 1);
    set("g.delete", 0);
    run();
    answer(true);
    ASSERT_EQ(trigger("delete"), 1);
    EXPECT_EQ(questions, (std::vector<std::string>{"Delete selected axis?", "Delete selected axis?"}));
    EXPECT_EQ(values("bax.axis_calc")[0], 0);
    EXPECT_EQ(geti("g.stock.wk_axistype"), 0);  // the deleted part's method

    // an axis number outside 0-4 changes nothing and draws no accepted axis
    set("g.delete", 0);
    set("g.baxis_no", 7);
    run();
    EXPECT_EQ(trigger("accept", 2), 1);
    EXPECT_EQ(values("bax.axis_calc"), (std::vector<double>(5, 0)));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(BoneAxisGeom, ShortPickArrayIsNoPickAndSwitchedOffKeepsTheDrawing) {
    // a pick linked from a two-value array: reported, no pick
    load("float short_pick[2] = {1, 2};");
    add("boneaxisgeom", "g2", "in => <-.model; baxisForm => <-.bax; pick_in => <-.short_pick;");
    set_array<float>("short_pick", OM_TYPE_FLOAT, {3, 4});
    run();
    EXPECT_EQ(reports(), std::vector<std::string>{" boneaxisgeom : Error!! get parameter(pick_in)"});
    EXPECT_EQ(geti("g2.stock.wk_count"), 0);

    pick(0, 0, 0);
    EXPECT_EQ(nnodes("g.out3"), 6);
    set("g.active", 0);
    EXPECT_EQ(last(), 1);
    EXPECT_EQ(nnodes("g.out3"), 6);
}

}  // namespace
