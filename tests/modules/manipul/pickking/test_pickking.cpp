// The module "pickking" on a small network: the plane along a coordinate axis, through three picks, by typed
// angles and through a bone axis, with its offset range over the model; refusals of bad picks and ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

class Pickking : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KbaxisForm bax;");
        tri_surface("model", 2);  // box -2 .. 2
        add("pickking", "pk", "in => <-.model; baxisForm => <-.bax;");
    }
    int pick(float x, float y, float z) {
        set_array<float>("pk.pick_in", OM_TYPE_FLOAT, {x, y, z});
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int nnodes() {
        int n = -1;
        FLDget_nnodes(obj("pk.out"), &n);
        return n;
    }
};

TEST_F(Pickking, AxisPlanesSpanTheWidenedExtent) {
    struct Case {
        int mode;
        double rx, ry;
    };
    for (const Case c : {Case{1, -90, 0}, Case{2, 0, 0}, Case{0, 0, 90}}) {
        set("pk.mode", c.mode);
        run();
        EXPECT_NEAR(getr("pk.rotX"), c.rx, 1e-12) << c.mode;
        EXPECT_NEAR(getr("pk.rotY"), c.ry, 1e-12) << c.mode;
        EXPECT_NEAR(getr("pk.minOffset"), -2.00004, 1e-5) << c.mode;
        EXPECT_NEAR(getr("pk.maxOffset"), 2.00004, 1e-5) << c.mode;
        EXPECT_EQ(getr("pk.offset"), 0);
    }
    EXPECT_EQ(nnodes(), 0);
    // a box 10 .. 11, 20 .. 22, 30 .. 34 away from the origin: each side widened by 1/100000 of its own axis
    cell_field("far", {10, 20, 30, 11, 22, 34, 10, 22, 30}, "Tri", 3, {0, 1, 2});
    load("pk { in => <-.far; };");
    const struct {
        int mode;
        double lo, hi;
    } sides[] = {{0, 9.99999, 11.00001}, {1, 19.99998, 22.00002}, {2, 29.99996, 34.00004}};
    for (const auto& c : sides) {
        set("pk.mode", c.mode);
        run();
        EXPECT_NEAR(getr("pk.minOffset"), c.lo, 5e-6) << c.mode;
        EXPECT_NEAR(getr("pk.maxOffset"), c.hi, 5e-6) << c.mode;
    }
}

TEST_F(Pickking, ThreePicksMakeThePlaneAndBadPicksAreRefused) {
    set("pk.mode", 3);
    set("pk.arb_active", 1);
    run();
    ASSERT_EQ(pick(1, 0, 0), 1);
    EXPECT_EQ(geti("pk.stock_no"), 1);
    EXPECT_EQ(nnodes(), 1);
    pick(0, 1, 0);
    ASSERT_EQ(pick(0, 0, 1), 1) << messages();
    EXPECT_NEAR(getr("pk.rotX"), 35.2644, 1e-4);
    EXPECT_NEAR(getr("pk.rotY"), -135, 1e-7);
    EXPECT_NEAR(getr("pk.offset"), -0.57735, 1e-5);
    EXPECT_EQ(geti("pk.stock_no"), 0);
    EXPECT_EQ(nnodes(), 0);

    // a third pick equal to the first, and three distinct picks on one line: refused, the plane stays
    for (const std::vector<float>& third : {std::vector<float>{1, 1, 0}, std::vector<float>{3, 3, 0}}) {
        pick(1, 1, 0);
        pick(2, 2, 0);
        clear_records();
        EXPECT_EQ(pick(third[0], third[1], third[2]), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{" pickking : Error!! Point is same coordinates !!",
                                                       " pickking : Error!! KZfunc_pickking_arb"}));
        EXPECT_EQ(geti("pk.stock_no"), 0);
        EXPECT_NEAR(getr("pk.rotY"), -135, 1e-7);
    }
    // a stock count outside 0-2 changes nothing
    set("pk.stock_no", 7);
    EXPECT_EQ(pick(1, 2, 3), 1);
    EXPECT_EQ(geti("pk.stock_no"), 7);
    EXPECT_NEAR(getr("pk.rotY"), -135, 1e-7);

    // on a box with a corner at the origin, turns about y between 0 and 90 degrees keep the range's low end at 0:
    // a typed angle that moves only the high end still drops the picks
    set("pk.stock_no", 0);
    tet_mesh("box", 1, 2, 4);
    load("pk { in => <-.box; };");
    run();
    set("pk.rotX", 0.0);
    set("pk.rotY", 5.0);
    run();
    EXPECT_EQ(getr("pk.minOffset"), 0);
    ASSERT_EQ(pick(0.5f, 0.5f, 0.5f), 1);
    EXPECT_EQ(geti("pk.stock_no"), 1);
    set("pk.rotY", 10.0);
    run();
    EXPECT_EQ(getr("pk.minOffset"), 0);
    EXPECT_NEAR(getr("pk.maxOffset"), std::sin(10 * 0.01745329251) + 4 * std::cos(10 * 0.01745329251), 1e-5);
    EXPECT_EQ(geti("pk.stock_no"), 0);
}

TEST_F(Pickking, BoneAxisPlaneContainsTheSegment) {
    // axis 2: a segment along z through (1, 0, -1) .. (1, 0, 1), angles of +z
    set_array<int>("bax.axis_calc", OM_TYPE_INT, {0, 0, 1, 0, 0});
    std::vector<double> pt(30, 0);
    pt[0] = 1, pt[2] = -1, pt[3] = 1, pt[5] = 1;
    set_array("bax.parts[2].point", OM_TYPE_DOUBLE, pt);
    set("pk.baxis_no", 2);
    set("pk.mode", 4);
    run();
    // the plane holds both ends: their depth is the offset
    const double a = getr("pk.rotX") * 0.01745329251, b = getr("pk.rotY") * 0.01745329251;
    auto depth = [&](double x, double y, double z) {
        return x * std::sin(b) * std::cos(a) - y * std::sin(a) + z * std::cos(b) * std::cos(a);
    };
    EXPECT_NEAR(depth(1, 0, -1), getr("pk.offset"), 1e-6);
    EXPECT_NEAR(depth(1, 0, 1), getr("pk.offset"), 1e-6);
    EXPECT_EQ(nnodes(), 2);  // the segment drawn as a line
    // the plane's normal turns with "baxis_degree" about the axis: at 0 the plane y = 0 (depth -y), at 90 the
    // plane x = 1 (depth x)
    const struct {
        double degree, rx, ry, offset;
    } turns[] = {{0, 90, 0, 0}, {90, 0, 90, 1}};
    for (const auto& t : turns) {
        set("pk.baxis_degree", t.degree);
        run();
        EXPECT_NEAR(getr("pk.rotX"), t.rx, 1e-6) << t.degree;
        EXPECT_NEAR(getr("pk.rotY"), t.ry, 1e-6) << t.degree;
        EXPECT_NEAR(getr("pk.offset"), t.offset, 1e-6) << t.degree;
        EXPECT_NEAR(getr("pk.minOffset"), -2, 1e-5) << t.degree;
        EXPECT_NEAR(getr("pk.maxOffset"), 2, 1e-5) << t.degree;
    }
    // an undefined or out-of-range axis keeps the plane and draws nothing
    const double before = getr("pk.offset");
    set("pk.baxis_degree", 45.0);
    set("pk.baxis_no", 9);
    run();
    EXPECT_EQ(getr("pk.offset"), before);
    EXPECT_EQ(nnodes(), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
