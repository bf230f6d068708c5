/*
 * Checks quaternion conversion and interpolation, scale handling of matrices, line crossings, and
 * the moving of points, axes and directions by a registration. Quaternions are stored as x, y, z,
 * w. Inputs are small enough to work out by hand, and output variables are often preset to an odd
 * value such as 9 or 7 to show that a refused case leaves them alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_quat.h"

namespace {
const double kPi = 3.14159265358979323846;
}

TEST(CalcQuat, MatrixRoundTripsAndInterpolation) {
    const float s15 = static_cast<float>(std::sin(15 * kPi / 180)), c15 = static_cast<float>(std::cos(15 * kPi / 180));
    // A quaternion holds half the angle, so 15 degrees here means a 30 degree turn about x. q2 has
    // length 2 and must give the same matrix.
    const float q[4] = {s15, 0, 0, c15}, q2[4] = {2 * s15, 0, 0, 2 * c15};
    KmatF m, m2, rx;
    const float a30 = 30;
    KZcalc_quaternion_to_matrix(q, m);
    KZcalc_quaternion_to_matrix(q2, m2);
    KZcalc_rot_xrot_matrix(&a30, rx);
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m[i], rx[i], 1e-6);
        EXPECT_NEAR(m2[i], rx[i], 1e-6);
    }
    const float zero[4] = {0, 0, 0, 0};
    // A zero quaternion cannot be normalised; it gives the identity.
    KZcalc_quaternion_to_matrix(zero, m);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], i % 5 == 0 ? 1 : 0);

    // The largest component is w, x, y and z in turn in the first four cases, so recovery may not
    // rely on dividing by one fixed component. All have w > 0, because q and -q give the same
    // matrix and only one sign can be compared.
    const float cases[][4] = {{0.1026f, 0.2052f, 0.3078f, 0.9234f}, {0.9778f, 0.1397f, 0.1397f, 0.0698f},
                              {0.1195f, 0.9562f, 0.239f, 0.1195f},  {0.1077f, 0.2154f, 0.9691f, 0.0538f},
                              {0, 0, 0, 1}};
    for (const auto& c : cases) {
        float back[4];
        KZcalc_quaternion_to_matrix(c, m);
        KZcalc_quaternion_to_quat(m, back);
        const float n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(back[i], c[i] / n, 1e-5);
    }

    float out[4];
    // The same rotation with the opposite sign. Interpolation has to flip it and stay at cases[0],
    // even at t = 1. The angle between the ends is then 0, where the usual spherical formula would
    // divide by its sine.
    const float neg[4] = {-0.1026f, -0.2052f, -0.3078f, -0.9234f};
    for (float t : {0.f, 0.3f, 1.f}) {
        KZcalc_quaternion_interpolation(cases[0], cases[0], &t, out);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(out[i], cases[0][i], 1e-6);
        KZcalc_quaternion_interpolation(cases[0], neg, &t, out);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(out[i], cases[0][i], 1e-6);
    }
    const float id[4] = {0, 0, 0, 1};
    const float z90[4] = {0, 0, static_cast<float>(std::sin(kPi / 4)), static_cast<float>(std::cos(kPi / 4))};
    const float half = 0.5f;
    // Halfway to 90 degrees is 45, stored as the half angle pi/8. An average without normalising
    // would give 0.354 in z instead of 0.383.
    KZcalc_quaternion_interpolation(id, z90, &half, out);
    EXPECT_NEAR(out[2], std::sin(kPi / 8), 1e-6);
    EXPECT_NEAR(out[3], std::cos(kPi / 8), 1e-6);
}

TEST(CalcQuat, ScaleNormaliseRescale) {
    KmatF m = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}, out;
    float s = 0;
    // 3 is the mean of the axis lengths 2, 3 and 4; the cube root of the determinant would be
    // 2.88.
    EXPECT_FLOAT_EQ(KZcalc_geomat_2scale(m, &s), 3);
    EXPECT_FLOAT_EQ(s, 3);
    const float two = 2;
    KZcalc_geomat_rescale(m, &two, m);
    EXPECT_EQ(m[0], 4);
    EXPECT_EQ(m[10], 8);
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[14], 3);
    EXPECT_EQ(m[15], 1);
    // Leaves the first row null. It comes back with a 1 in its third element instead of being
    // divided by zero, while the translation is kept.
    m[0] = 0;
    KZcalc_geomat_normalize(m, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[5], 1);
    EXPECT_EQ(out[13], 2);
}

TEST(CalcQuat, Crossings) {
    // Each segment is x1, y1, x2, y2. The first is extended past its end, the second is not, and
    // the fraction runs along the second. In the fifth case the line y = x/2 meets x = 3 at y =
    // 1.5, and 1.5 / 4 = 0.375. Parallel lines and a second segment of zero length return -1.
    struct Case { float a[4], b[4]; int rc; float frac; } cases[] = {
        {{0, 0, 1, 1}, {0, 1, 1, 0}, 1, 0.5f},     {{0, 0, 0.1f, 0.1f}, {0, 1, 1, 0}, 1, 0.5f},
        {{0, 0, 1, 1}, {0, 1, 0.2f, 0.8f}, -1, 9}, {{0, 0, 1, 1}, {0, 1, 1, 2}, -1, 9},
        {{0, 0, 1, 0.5f}, {3, 0, 3, 4}, 1, 0.375f}, {{0, 0, 1, 1}, {2, 2, 2, 2}, -1, 9},
    };
    for (const auto& c : cases) {
        float f = 9;
        EXPECT_EQ(KZcalc_cross(c.a, c.b, &f), c.rc);
        EXPECT_NEAR(f, c.frac, 1e-6);
    }

    const float tri[9] = {0, 0, 0, 3, 0, 0, 0, 3, 0};
    // Angles are in radians. The expected vectors run from the centroid (1,1,0) to the edge of the
    // triangle, with angle 0 pointing to -x here.
    const float a1[2] = {0, static_cast<float>(kPi / 2)}, a2[2] = {static_cast<float>(kPi / 4), static_cast<float>(3 * kPi / 4)};
    float out[6];
    ASSERT_EQ(KZcalc_cross_tri_vector(tri, 2, a1, out), 1);
    const float w1[6] = {-1, 0, 0, 0, -1, 0};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(out[i], w1[i], 1e-5);
    ASSERT_EQ(KZcalc_cross_tri_vector(tri, 2, a2, out), 1);
    const float w2[6] = {-1, -1, 0, 1, -1, 0};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(out[i], w2[i], 1e-5);
    EXPECT_EQ(KZcalc_cross_tri_vector(tri, 0, a1, nullptr), 1);
    // A triangle with a null edge is refused rather than producing NaN.
    const float bad[9] = {0, 0, 0, 0, 0, 0, 0, 3, 0};
    float keep[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(KZcalc_cross_tri_vector(bad, 2, a1, keep), -1);
    EXPECT_EQ(keep[0], 7);

    // The lines pass each other at a distance of 1, so the nearest position counts: x = 3 is 0.3
    // along a, and y = 0 is 0.5 along b. For far the position would be 2, which is limited to
    // 0.99.
    const double a[6] = {0, 0, 0, 10, 0, 0}, b[6] = {3, -5, 1, 3, 5, 1}, far[6] = {20, -5, 1, 20, 5, 1};
    double f;
    KZcalc_cross_about_minpos(0, a, b, &f);
    EXPECT_NEAR(f, 0.3, 1e-12);
    KZcalc_cross_about_minpos(1, a, b, &f);
    EXPECT_NEAR(f, 0.5, 1e-12);
    KZcalc_cross_about_minpos(0, a, far, &f);
    EXPECT_NEAR(f, 0.99, 1e-12);
}

TEST(CalcQuat, Registration) {
    KmatD id;
    KZcalc_dmat_init(id);
    const double shift[3] = {1, 0, 0}, centre[3] = {5, -7, 9};
    float pts[6] = {1, 2, 3, -4, 5, -6};
    // With an identity rotation the centre cancels out and only the shift remains.
    KZcalc_regist_vector(id, shift, centre, 2, pts);
    EXPECT_EQ(pts[0], 2);
    EXPECT_EQ(pts[3], -3);
    EXPECT_EQ(pts[4], 5);

    // Rotation by 90 about z around (1, 0, 0), then a shift of (0, 0, 10).
    KmatD rz;
    const double a90 = 90;
    KZcalc_rot_zrot_matrixd(&a90, rz);
    const double c[3] = {1, 0, 0}, t[3] = {0, 0, 10};
    // First end: (2,0,0) minus the centre is (1,0,0), turned to (0,1,0), plus centre and shift
    // gives (1,1,10).
    double axis[6] = {2, 0, 0, 2, 0, 5}, dir[3], ax, ay;
    KZcalc_regist_baxis(rz, t, c, axis, dir, &ax, &ay);
    EXPECT_NEAR(axis[0], 1, 1e-6);
    EXPECT_NEAR(axis[1], 1, 1e-6);
    EXPECT_NEAR(axis[2], 10, 1e-6);
    EXPECT_NEAR(axis[5], 15, 1e-6);
    EXPECT_NEAR(dir[2], 1, 1e-6);
    EXPECT_NEAR(ax, 0, 1e-4);
    EXPECT_NEAR(ay, 0, 1e-4);
    double flat[6] = {1, 1, 1, 1, 1, 1};
    KZcalc_regist_baxis(rz, t, c, flat, dir, &ax, &ay);
    EXPECT_EQ(dir[0], 0);
    EXPECT_EQ(dir[2], 1);

    double fdir[3] = {1, 0, 0};
    KmatD orient;
    KZcalc_dmat_init(orient);
    // A direction is only turned, without centre or shift. orient starts as the identity, so it
    // must end up equal to rz.
    KZcalc_regist_force(rz, t, c, fdir, orient);
    EXPECT_NEAR(fdir[0], 0, 1e-6);
    EXPECT_NEAR(fdir[1], 1, 1e-6);
    EXPECT_NEAR(fdir[2], 0, 1e-6);
    for (int i = 0; i < 16; i++) EXPECT_EQ(orient[i], rz[i]);
}
