// colormap on a small network: the points of the eleven maps, clamped map numbers and the reversal.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

// Drives one module instance per test through points(), which sets the map number and direction,
// runs the network and reads the resulting elements back. One test compares selected points with
// tabulated values, the other covers out-of-range numbers and reversed order. Inputs set by one
// call stay until the next call overwrites them.
class Colormap : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("colormap", "cm");
    }
    // "v1" to "v4" of every element written
    std::vector<std::array<double, 4>> points(int id, int reverse = 0) {
        set("cm.colID", id);
        set("cm.reverse", reverse);
        // If a run executes no module, this loop checks nothing and the output already present is
        // read.
        for (auto& r : run()) EXPECT_EQ(r.result, 1) << messages();
        std::vector<std::array<double, 4>> out;
        const int n = geti("cm.nPoint");
        for (int i = 0; i < n; ++i) {
            const std::string e = "cm.out[" + std::to_string(i) + "].";
            out.push_back({getr(e + "v1"), getr(e + "v2"), getr(e + "v3"), getr(e + "v4")});
        }
        return out;
    }
};

}  // namespace

TEST_F(Colormap, CheckValuesOfTheComputedMaps) {
    struct Row {
        int id;
        size_t n;
        int point;
        double h, s, v;
    };
    // The point column counts from 0, so 19 is the last of map 2's 20 points.
    const Row rows[] = {
        {1, 20, 1, 0.667598, 1, 0.996900}, {1, 20, 8, 0.371006, 1, 0.900365}, {1, 20, 18, 0, 1, 0.999875},
        {4, 10, 0, 0.834494, 1, 0.996900}, {4, 10, 4, 0.501842, 1, 0.903709}, {4, 10, 5, 0.330518, 1, 0.915612},
        {5, 10, 1, 0.834494, 1, 0.996900}, {7, 19, 1, 0.66667, 0.888889, 1},  {7, 19, 9, 0.87778, 0, 1},
        {2, 20, 19, 0, 0, 1},              {3, 8, 0, 0.66667, 0, 0.8},          {6, 8, 7, 0, 0.68, 0.92},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + "/" + std::to_string(r.point));
        const auto p = points(r.id);
        // Must stop the test on a mismatch, since r.point indexes p unchecked below.
        ASSERT_EQ(p.size(), r.n);
        EXPECT_EQ(p[r.point][0], 1.0);
        // The tolerance separates 0.66667 from 2/3, which differ by about 3.3e-6.
        EXPECT_NEAR(p[r.point][1], r.h, 5e-7);
        EXPECT_NEAR(p[r.point][2], r.s, 5e-7);
        EXPECT_NEAR(p[r.point][3], r.v, 5e-7);
    }
}

TEST_F(Colormap, ClampedNumbersAndReversal) {
    using P = std::array<double, 4>;
    auto near = [](const P& a, const P& b) {
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 1e-6) << k;
    };
    auto p = points(-3);
    ASSERT_EQ(p.size(), 3u);
    near(p[0], {1, 0.66667, 1, 1});
    near(p[2], {1, 0, 1, 1});
    p = points(0, 1);
    near(p[0], {1, 0, 1, 1});
    near(p[2], {1, 0.66667, 1, 1});
    p = points(42);
    ASSERT_EQ(p.size(), 2u);
    near(p[0], {1, 0, 0, 0});
    near(p[1], {1, 0, 0, 1});
    // Map 2 ends in {1, 0, 0, 1} unreversed, so reversal puts that point first.
    p = points(2, 1);
    near(p[0], {1, 0, 0, 1});
    for (int id = 0; id <= 10; ++id)
        for (const P& x : points(id, id % 2)) EXPECT_EQ(x[0], 1.0) << id;
    // Out-of-range numbers such as -3 and 42 must leave no report either.
    EXPECT_TRUE(reports().empty()) << messages();
}
