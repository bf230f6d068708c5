// ctmboard: the boards' extents from the CT region, their quadrilateral counts, and the refused divisions and
// regions.
#include <algorithm>

#include "modules/mapper/slicer_fixture.h"

// Runs ctmboard on one small CT form and checks the boards it places around the region. SetUp
// loads the form before the module, whose input refers to it; the tests then change parameters
// through update, and a value set by one update stays in force for the next. extent reduces the
// output's coordinates to three min/max pairs, while the point counts come from s.info. A refused
// update shows as a result of 0 with its reports, the failing step first and KZfunc_ctmboard_main
// last.
class CtmBoardTest : public SlicerTest {
protected:
    void SetUp() override {
        SlicerTest::SetUp();
        // region x 0..100, y 0..50, z 10..60
        load("KctmForm ctm { dims = {11, 6, 3}; dpixel = 198; dij = {10, 10}; origin = {0, 0}; dk = {10, 35, 60};"
             " iminmax = {0, 10}; jminmax = {0, 5}; kminmax = {0, 2}; };");
        add("ctmboard", "s", "in => <-.ctm;");
    }
    // The coordinate range of the output's points along each axis.
    std::vector<float> extent() {
        float* xyz = nullptr;
        xp_long n = 0;
        std::vector<float> e = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        if (FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD) != 1 || !xyz) return {};
        for (xp_long i = 0; i < n; ++i) {
            // The array is interleaved x, y, z and n counts floats, so i = 5 is the z of the
            // second point and goes to e[4] and e[5].
            const int a = static_cast<int>(i % 3);
            e[2 * a] = std::min(e[2 * a], xyz[i]);
            e[2 * a + 1] = std::max(e[2 * a + 1], xyz[i]);
        }
        ARRfree(xyz);
        return e;
    }
};

TEST_F(CtmBoardTest, BoardsSpanTheirRangesAroundTheRegion) {
    set("s.dn_trans", 5.0);
    set("s.dn_thick", 2.0);
    set("s.dn_offset1", 1.2);
    set("s.up_trans", 5.0);
    set("s.up_thick", 2.0);
    // x is scaled about its centre, 50 +- 50 * 1.2 = -10..110; z is the region's lower end moved
    // out by dn_trans, 10 - 5 = 5, with half of dn_thick on each side.
    ASSERT_EQ(update({{"direction", 3}, {"dn_used", 1}, {"up_used", 0}}), 1) << messages();
    auto e = extent();
    ASSERT_EQ(e.size(), 6u);
    for (auto [got, want] : {std::pair{e[0], -10.0f}, {e[1], 110.0f}, {e[2], 0.0f}, {e[3], 50.0f}, {e[4], 4.0f},
                             {e[5], 6.0f}})
        EXPECT_NEAR(got, want, 1e-4);
    ASSERT_EQ(update({{"dn_used", 0}, {"up_used", 1}}), 1) << messages();
    e = extent();
    for (auto [got, want] : {std::pair{e[0], 0.0f}, {e[1], 100.0f}, {e[4], 64.0f}, {e[5], 66.0f}})
        EXPECT_NEAR(got, want, 1e-4);
    // all divisions 1, both boards: 12 quadrilaterals of 4 points
    ASSERT_EQ(update({{"dn_used", 1}}), 1) << messages();
    EXPECT_EQ(geti("s.info.nnodes"), 48);
    EXPECT_EQ(geti("s.info.ntri"), 0);
    // direction 1, divisions 4, 2, 1: 2 x 5 x 3 nodes a board, 2 (4 + 2 + 8) quadrilaterals
    ASSERT_EQ(update({{"direction", 1}, {"divide1", 4}, {"divide2", 2}, {"divide3", 1}}), 1) << messages();
    EXPECT_EQ(geti("s.info.nnodes"), 2 * 4 * 2 * (4 * 2 + 4 * 1 + 2 * 1));
    ASSERT_EQ(update({{"direction", 0}}), 1);
    EXPECT_EQ(geti("s.info.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(CtmBoardTest, DivisionsBelowOneAndRegionsOutsideTheVolumeAreRefused) {
    EXPECT_EQ(update({{"direction", 2}, {"divide2", 0}}), 0);
    EXPECT_EQ(reports(), errs("ctmboard", {"get parameter(divide2)", "KZfunc_ctmboard_main"}));
    xp_long nn = -1;
    FLDget_nnodes_n(obj("s.out"), &nn);
    EXPECT_EQ(nn, 0);
    set_array("ctm.kminmax", OM_TYPE_INT, std::vector<int>{0, 7});
    clear_records();
    // divide2 is valid again, so the refusal comes from kminmax alone: 7 is past the last slice
    // index, 2.
    EXPECT_EQ(update({{"divide2", 1}}), 0);
    EXPECT_EQ(reports(), errs("ctmboard", {"KZvacs_get_ctminf_minmax", "KZfunc_ctmboard_main"}));
}

// Divisions whose point count does not fit in 64 bits are refused like any other too large board, before
// anything is allocated.
TEST_F(CtmBoardTest, DivisionsBeyondAnyMemoryAreRefused) {
    const int big = 1000000000, most = 2147483647;
    // The first two rows overflow a signed 64-bit count: with both boards, 2 * 4 * 2 * (1e18 +
    // 2e9) is about 1.6e19 points. The last two fit, at about 7e10 and 8e10 points, and are
    // refused all the same.
    const int rows[][3] = {{big, big, 1}, {most, most, most}, {1, 1, most}, {big, 2, 3}};
    for (const auto& d : rows) {
        clear_records();
        EXPECT_EQ(update({{"direction", 3}, {"divide1", d[0]}, {"divide2", d[1]}, {"divide3", d[2]}}), 0);
        EXPECT_EQ(reports(), errs("ctmboard", {"memory allocation failure!", "KZfunc_ctmboard_main"}))
            << d[0] << " " << d[1] << " " << d[2];
    }
    ASSERT_EQ(update({{"divide1", 1}, {"divide2", 1}, {"divide3", 1}}), 1) << messages();
    EXPECT_EQ(geti("s.info.nnodes"), 48);
}
