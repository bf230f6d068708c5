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
    // an undefined or out-of-range axis keeps the plane and draws nothing
    const double before = getr("pk.offset");
    set("pk.baxis_degree", 90.0);
    set("pk.baxis_no", 9);
    run();
    EXPECT_EQ(getr("pk.offset"), before);
    EXPECT_EQ(nnodes(), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
