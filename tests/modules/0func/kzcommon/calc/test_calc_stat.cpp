/*
 * Checks array statistics and straight-line fits on inputs small enough to solve by hand. The
 * statistics write zeros when there is nothing to average, whereas a fit without a unique solution
 * returns -1, so callers must test its result. The last test runs the axis fit on a synthetic
 * tilted tube whose line is known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/KZcalc_stat.h"

TEST(CalcStat, ArrayStatistics) {
    const float v[3] = {3, -1, 2};
    float r = 9, m = 9, s = 9;
    KZcalc_array_fabs(3, v, &r);
    // The sum of the magnitudes would be 6, so signs do matter to this result.
    EXPECT_EQ(r, 4);
    KZcalc_array_fabs(0, nullptr, &r);
    EXPECT_EQ(r, 0);
    KZcalc_array_average(3, v, &m);
    EXPECT_FLOAT_EQ(m, 4.f / 3.f);
    KZcalc_array_average(0, nullptr, &m);
    EXPECT_EQ(m, 0);
    const float two[2] = {1, 3};
    KZcalc_array_stddeflect(2, two, &m, &s);
    EXPECT_EQ(m, 2);
    // The divisor is n, not n - 1: the deviations are -1 and 1, so the result is sqrt(2 / 2) = 1.
    EXPECT_EQ(s, 1);
    KZcalc_array_stddeflect(-1, nullptr, &m, &s);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);

    // In {0, 5, 1} the target 1 gives index 0 although index 2 matches exactly: 1 already lies
    // between 0 and 5 and is nearer to 0. On unsorted data the result is thus not the overall
    // nearest element. Of two equal matches, the first wins.
    struct Case { std::vector<float> v; float t; int32_t want; } cases[] = {
        {{0, 1, 2, 3}, 2.2f, 2}, {{0, 5, 1}, 1, 0}, {{3, 2, 1, 0}, 0.9f, 2}, {{1, 2, 2, 3}, 2, 1}, {{7}, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t idx = -1;
        KZcalc_array_nearist(static_cast<int32_t>(c.v.size()), c.v.data(), &c.t, &idx);
        EXPECT_EQ(idx, c.want);
    }
}

TEST(CalcStat, StraightLineFits) {
    const double x[3] = {0, 1, 2}, y[3] = {1, 3, 5};
    double a = 0, b = 0;
    ASSERT_EQ(KZcalc_least_square(3, x, y, &a, &b), 1);
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, 1, 1e-12);
    const double same[3] = {4, 4, 4};
    // Identical x values leave the slope undefined. The sentinel 77 shows that a refused fit keeps
    // its outputs unchanged.
    a = b = 77;
    EXPECT_EQ(KZcalc_least_square(3, same, y, &a, &b), -1);
    EXPECT_EQ(a, 77);
    EXPECT_EQ(b, 77);
    EXPECT_EQ(KZcalc_least_square(0, nullptr, nullptr, &a, &b), -1);
    const double xs[3] = {1, 3, 5}, zs[3] = {0, 1, 2};
    ASSERT_EQ(KZcalc_least_square_xz(3, xs, zs, &a, &b), 1);
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, 1, 1e-12);
    ASSERT_EQ(KZcalc_least_square_yz(3, xs, zs, &a, &b), 1);
    EXPECT_NEAR(a, 2, 1e-12);

    const float pts[9] = {1, 0, 0, 2, -1, 1, 3, -2, 2};  // x = z + 1, y = -z
    double ax, ay, bx, by;
    ASSERT_EQ(KZcalc_least_square_3dz(3, pts, &ax, &ay, &bx, &by), 1);
    EXPECT_NEAR(ax, 1, 1e-12);
    EXPECT_NEAR(bx, 1, 1e-12);
    EXPECT_NEAR(ay, -1, 1e-12);
    EXPECT_NEAR(by, 0, 1e-12);
    // All z are 5, so x and y cannot be expressed as functions of z.
    const float flat[9] = {1, 0, 5, 2, -1, 5, 3, -2, 5};
    EXPECT_EQ(KZcalc_least_square_3dz(3, flat, &ax, &ay, &bx, &by), -1);
}

TEST(CalcStat, AxisThroughSlabCentroids) {
    // A tilted shaft: rings of 16 points around (0.5 z + 3, -0.2 z + 1) for z = 0 ... 100.
    std::vector<float> c;
    for (int k = 0; k <= 200; k++) {
        const float z = 0.5f * k;
        // Sixteen even steps of pi / 8 make a full circle, so the radius of 5 cancels in each
        // ring's mean and leaves the axis point.
        for (int j = 0; j < 16; j++) {
            const double t = j * M_PI / 8;
            c.push_back(static_cast<float>(0.5 * z + 3 + 5 * std::cos(t)));
            c.push_back(static_cast<float>(-0.2 * z + 1 + 5 * std::sin(t)));
            c.push_back(z);
        }
    }
    const int32_t n = static_cast<int32_t>(c.size() / 3);
    std::vector<int32_t> list(n);
    for (int32_t i = 0; i < n; i++) list[i] = i;
    const double d[3] = {0, 0, -1};
    const float p[3] = {0, 0, 70};
    double ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_EQ(KZcalc_least_square_3dz2(c.data(), n, n, list.data(), d, p, &ax, &ay, &bx, &by), 1);
    EXPECT_NEAR(ax, 0.5, 1e-5);
    EXPECT_NEAR(bx, 3, 1e-4);
    EXPECT_NEAR(ay, -0.2, 1e-5);
    EXPECT_NEAR(by, 1, 1e-4);

    ax = 42;
    EXPECT_EQ(KZcalc_least_square_3dz2(c.data(), n, 0, nullptr, d, p, &ax, &ay, &bx, &by), -1);
    EXPECT_EQ(ax, 42);
}
