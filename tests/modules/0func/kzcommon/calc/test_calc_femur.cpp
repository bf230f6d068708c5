#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/KZcalc_femur.h"
#include "calc/KZcalc_stat.h"
#include "femur_model.h"

using kz_test::Femur;

TEST(CalcFemur, HeadNeckAndShaftOfASyntheticFemur) {
    Femur f;
    const double d[3] = {0, 0, -1}, p0[3] = {0, 0, 0};
    float h[3] = {-40, 0, 108}, c[3] = {0, 0, 0}, stat[2] = {0, 0};
    ASSERT_EQ(KZcalc_bone_head(f.count(), f.pts.data(), nullptr, 0, nullptr, d, p0, h, c, stat), 1);
    // h goes onto the axis 15 back along d from its projection.
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 0);
    EXPECT_EQ(h[2], 123);
    // The centre search runs on a 1 mm lattice (at most 0.87 mm off), and the final mean over the
    // head sample lacks the cap where the neck joins (half-angle 27 degrees), which pulls it about
    // 1 mm away from the neck: 1.5 mm covers both. The radius is the mean distance of a sample that
    // also holds neck points next to the head, a little above 22.
    EXPECT_LT(std::hypot(c[0] - Femur::kHead[0], c[1] - Femur::kHead[1], c[2] - Femur::kHead[2]), 1.5);
    EXPECT_NEAR(stat[0], Femur::kRadius, 0.5);
    EXPECT_GT(stat[1], 0);

    // Neck: the axis point 15 above the start of segment 3, the direction along the neck axis
    // (within 5 degrees: the centre's 1 mm offset seen over the 20-30 mm of the neck shell).
    double vectors[15] = {0, 0, -1}, parts[30] = {0};
    parts[20] = 85;
    std::vector<int32_t> list(f.count());
    for (int32_t i = 0; i < f.count(); i++) list[i] = i;
    float a[3], n[3];
    ASSERT_EQ(KZcalc_bone_neck(0, nullptr, f.pts.data(), f.count(), list.data(), vectors, parts, a, c, stat, n), 1);
    EXPECT_EQ(a[2], 100);
    const double cosang = vectors[6] * 0.8 + vectors[7] * 0 + vectors[8] * -0.6;
    EXPECT_GT(cosang, std::cos(5 * 3.14159265358979 / 180));
    EXPECT_NEAR(std::hypot(vectors[6], vectors[7], vectors[8]), 1, 1e-6);
    // N lies on the neck, 25 beyond the mean of the shell points.
    EXPECT_LT(std::hypot(n[0] - 2, n[1], n[2] - 94.5), 3);

    // Shaft axis through the slab centroids of the shaft rings: the z axis.
    const double down[3] = {0, 0, -1};
    const float ref[3] = {0, 0, 70};
    double ax, ay, bx, by;
    ASSERT_EQ(KZcalc_least_square_3dz2(f.pts.data(), f.count(), static_cast<int32_t>(f.shaft_end), list.data(), down,
                                       ref, &ax, &ay, &bx, &by), 1);
    EXPECT_NEAR(ax, 0, 1e-4);
    EXPECT_NEAR(ay, 0, 1e-4);
    EXPECT_NEAR(bx, 0, 1e-3);
    EXPECT_NEAR(by, 0, 1e-3);
}

TEST(CalcFemur, EmptySelectionsLeaveTheFitUnchanged) {
    const double d[3] = {0, 0, -1}, p0[3] = {0, 0, 0};
    // Nothing beyond the start plane.
    const float low[6] = {0, 0, 1, 1, 0, 2};
    float h[3] = {0, 0, 50}, c[3] = {7, 7, 7}, stat[2] = {9, 9};
    EXPECT_EQ(KZcalc_bone_head(2, low, nullptr, 0, nullptr, d, p0, h, c, stat), -1);
    EXPECT_EQ(h[2], 65);
    EXPECT_EQ(c[0], 7);
    EXPECT_EQ(stat[0], 9);
    // A single point beyond the plane: no weight to find a direction with.
    const float one[3] = {0, 0, 100};
    EXPECT_EQ(KZcalc_bone_head(1, one, nullptr, 0, nullptr, d, p0, h, c, stat), -1);
    EXPECT_EQ(c[0], 7);

    // No listed node in the neck shell.
    double vectors[15] = {0, 0, -1}, parts[30] = {0};
    parts[20] = 85;
    const float head[3] = {-40, 0, 130}, hs[2] = {22, 1};
    float a[3], n[3] = {5, 5, 5};
    const int32_t l[1] = {0};
    EXPECT_EQ(KZcalc_bone_neck(0, nullptr, one, 1, l, vectors, parts, a, head, hs, n), -1);
    EXPECT_EQ(n[0], 5);
    EXPECT_EQ(vectors[6], 0);
}

TEST(CalcFemur, HeadPointOntoSegmentLine) {
    float p[3] = {5, 5, 3};
    const double seg[6] = {0, 0, 0, 0, 0, 2}, flat[6] = {1, 1, 1, 1, 1, 1};
    const float o[3] = {1, 1, 0};
    ASSERT_EQ(KZcalc_bone_head_rev(p, seg, o), 1);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(KZcalc_bone_head_rev(p, flat, o), -1);
    EXPECT_EQ(p[2], 3);
}

TEST(CalcFemur, Trochanter) {
    // Grid of 2 x 1 nodes per slice, slice k at height k; node 2k at x = 5, node 2k + 1 at x = r[k].
    auto grid = [](const std::vector<float>& r, std::vector<float>& c) {
        c.clear();
        for (size_t k = 0; k < r.size(); k++) {
            c.insert(c.end(), {5, 0, static_cast<float>(k)});
            c.insert(c.end(), {r[k], 0, static_cast<float>(k)});
        }
    };
    const double d[3] = {0, 0, 1}, p0[3] = {0, 0, 0};
    std::vector<float> coords;
    std::vector<int32_t> list(40);
    for (int i = 0; i < 40; i++) list[i] = i;

    // Twelve slices: the peak is slice 10, T = (30, 0, 10); of the cloud points within 100 of T the
    // one farthest from the axis wins; the far point beyond 100 is not considered.
    std::vector<float> r(12, 8);
    r[10] = 30;
    grid(r, coords);
    const int32_t dims12[3] = {2, 1, 12};
    const float cloud[12] = {31, 0, 10, 29, 5, 10, 25, 40, 10, 200, 0, 0};
    float g[3] = {0, 0, 10};
    ASSERT_EQ(KZcalc_trochanter(4, cloud, coords.data(), dims12, 24, list.data(), d, p0, g), 1);
    EXPECT_EQ(g[0], 25);
    EXPECT_EQ(g[1], 40);

    // Sixteen slices with a bump around slice 12: the first smoothed peak above 20.
    std::vector<float> r16(16, 5);
    r16[11] = 22;
    r16[12] = 30;
    r16[13] = 22;
    grid(r16, coords);
    const int32_t dims16[3] = {2, 1, 16};
    const float near[6] = {30, 0, 12.5f, 29, 0, 3};
    float g2[3] = {0, 0, 8};
    ASSERT_EQ(KZcalc_trochanter(2, near, coords.data(), dims16, 32, list.data(), d, p0, g2), 1);
    EXPECT_EQ(g2[0], 30);
    EXPECT_EQ(g2[2], 12.5f);

    // Too few slices for the search from slice 10.
    const int32_t dims10[3] = {2, 1, 10};
    float g3[3] = {1, 2, 3};
    EXPECT_EQ(KZcalc_trochanter(4, cloud, coords.data(), dims10, 20, list.data(), d, p0, g3), -1);
    EXPECT_EQ(g3[0], 1);
}
