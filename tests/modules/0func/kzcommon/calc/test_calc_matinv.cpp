/*
 * Checks matrix inversion, the splitting of a rotation into angles, and the building of rotations
 * from directions, frames and angle pairs. Expected values come from hand calculation, from the
 * rotation builders, or from a round trip through the opposite function. Vectors are rows
 * multiplied from the left, so the rows of a rotation are the images of the x, y and z axes. Null
 * vectors, singular matrices and entries slightly out of range have defined results, which are
 * tested as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"

namespace {

// Leaves out the translation row, since directions and axes only turn. out must be a different
// array from v.
void row_times(const double v[3], const KmatD m, double out[3]) {
    for (int j = 0; j < 3; j++) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
}

// Used to feed the functions that take only float matrices; comparisons after it need wider
// tolerances because of the rounding.
void to_float(const KmatD d, KmatF f) {
    for (int i = 0; i < 16; i++) f[i] = static_cast<float>(d[i]);
}

}  // namespace

TEST(CalcMatInv, InverseDeterminantAndMinors) {
    KmatD r, inv;
    KZcalc_rot_xyzrot_matrix(r, 23.f, -41.f, 67.f);
    // The translation is set to show that the inverse covers the 3x3 part only. The result has 0,
    // 0, 0 in elements 12 to 14, not the shift that would undo (5, -6, 7).
    r[12] = 5;
    r[13] = -6;
    r[14] = 7;
    double det = 0;
    KZcalc_dmat_inverse(r, inv, &det);
    EXPECT_NEAR(det, 1, 1e-12);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(inv[4 * i + j], r[4 * j + i], 1e-12);
    EXPECT_EQ(inv[12], 0);
    EXPECT_EQ(inv[13], 0);
    EXPECT_EQ(inv[14], 0);
    EXPECT_EQ(inv[15], 1);

    // A general matrix: inverse times matrix is the identity; the float form agrees.
    KmatD g = {2, 1, 0, 0, -1, 3, 0.5, 0, 0.25, 0, 4, 0, 0, 0, 0, 1}, prod;
    KZcalc_dmat_inverse(g, inv, &det);
    // Expansion along the first row: 2 * (3*4 - 0.5*0) - 1 * (-1*4 - 0.5*0.25) = 24 + 4.125 =
    // 28.125.
    EXPECT_NEAR(det, 2 * 12 - 1 * (-4 - 0.125) + 0 - 0 * 0.5, 1e-12);
    KZcalc_dmat_mul(g, inv, prod);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(prod[i], i % 5 == 0 ? 1 : 0, 1e-12);
    KmatF gf, invf;
    float detf;
    // All entries of g are exact in float, so the conversion loses nothing and the minor of gf
    // below can be compared with ==.
    to_float(g, gf);
    KZcalc_mat_inverse(gf, invf, &detf);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(invf[i], inv[i], 1e-6);
    double d2;
    KZcalc_dmat_inverse_det(g, &d2);
    // Exact equality requires the function that returns only the determinant to arrive at the very
    // same double as the full inverse.
    EXPECT_EQ(d2, det);

    // Zero rotation part: identity and determinant 0.
    KmatD z = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1};
    // A singular matrix does not fail loudly: the output is a plain identity, with the translation
    // cleared too. The determinant 0 tells it apart from the inverse of a real identity, whose
    // determinant is 1.
    KZcalc_dmat_inverse(z, inv, &det);
    EXPECT_EQ(det, 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(inv[i], i % 5 == 0 ? 1 : 0);

    KmatD id;
    KZcalc_dmat_init(id);
    double mnr;
    EXPECT_EQ(KZcalc_dmat_inverse_detmod(id, 0, 0, &mnr), 1);
    EXPECT_EQ(mnr, 1);
    EXPECT_EQ(KZcalc_dmat_inverse_detmod(id, 0, 1, &mnr), 0);
    // Row 1, column 2 of g leaves (2, 1 / 0.25, 0): 2*0 - 1*0.25.
    float mf;
    // The result is the bare minor, returned and also stored. A cofactor would carry the sign of
    // (-1)^(1+2) and be +0.25 here.
    EXPECT_EQ(KZcalc_mat_inverse_detmod(gf, 1, 2, &mf), -0.25f);
    EXPECT_EQ(mf, -0.25f);
}

TEST(CalcMatInv, AppendedRotationActsAfterTheTransform) {
    KmatF m;
    KZcalc_mat_init(m);
    m[12] = 1;
    m[13] = 2;
    m[14] = 3;
    const float zero = 0, z90 = 90;
    KmatF keep;
    for (int i = 0; i < 16; i++) keep[i] = m[i];
    KZcalc_mat_xyzrot(&zero, &zero, &zero, m);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], keep[i]);
    // The rotation is multiplied on the right, in place, so the translation turns with it: (1,2,3)
    // becomes (-2,1,3). Multiplied on the left it would have stayed (1,2,3).
    KZcalc_mat_xyzrot(&zero, &zero, &z90, m);
    EXPECT_NEAR(m[12], -2, 1e-6);
    EXPECT_NEAR(m[13], 1, 1e-6);
    EXPECT_NEAR(m[14], 3, 1e-6);
}

TEST(CalcMatInv, DecompositionIntoThreeAngles) {
    // The third angle comes back with the opposite sign to the one given to the builder, and -150
    // about x comes back as 210. At 90 about y the x and z turns share one axis and only 30 - 10 =
    // 20 can be recovered, so ax is reported as 0 and az as -20.
    struct Case { float x, y, z, ax, ay, az; } cases[] = {
        {23, 41, 67, 23, 41, -67}, {-150, 20, 170, 210, 20, -170}, {10, 90, 30, 0, 90, -20},
    };
    for (const auto& c : cases) {
        KmatD md;
        KmatF m;
        KZcalc_rot_xyzrot_matrix(md, c.x, c.y, c.z);
        to_float(md, m);
        float ax, ay, az;
        KZcalc_geomat_2xyz(m, &ax, &ay, &az);
        EXPECT_NEAR(ax, c.ax, 1e-3);
        EXPECT_NEAR(ay, c.ay, 1e-3);
        EXPECT_NEAR(az, c.az, 1e-3);
    }
    // Entries a rounding step outside [-1, 1] still give angles, not NaN.
    KmatF m = {1, 0, 0, 0, 0, 0, std::nextafter(1.f, 2.f), 0, 0, -1, 0, 0, 0, 0, 0, 1};
    float ax, ay, az;
    KZcalc_geomat_2xyz(m, &ax, &ay, &az);
    EXPECT_NEAR(ax, 90, 1e-3);
    EXPECT_EQ(ay, 0);
    // Element 2 holds -sin(ay), here one step below -1, so this also meets the case where x and z
    // share an axis.
    KmatF n = {0, 0, std::nextafter(-1.f, -2.f), 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    KZcalc_geomat_2xyz(n, &ax, &ay, &az);
    EXPECT_FALSE(std::isnan(ax) || std::isnan(ay) || std::isnan(az));
    EXPECT_NEAR(ay, 90, 1e-3);
}

TEST(CalcMatInv, DirectionToDirection) {
    KmatD m;
    // from and to are opposite, so no single rotation axis is given by them, and their lengths
    // differ because only direction counts. nul is so short that it is treated as having no
    // direction, which yields the identity.
    const double from[3] = {0, 0, -2}, to[3] = {0, 0, 1}, nul[3] = {0, 0, 1e-11};
    KZcalc_mat_2vectcalc(from, to, m);
    const double mz[3] = {0, 0, -1};
    double o[3];
    row_times(mz, m, o);
    EXPECT_NEAR(o[0], 0, 1e-8);
    EXPECT_NEAR(o[1], 0, 1e-8);
    EXPECT_NEAR(o[2], 1, 1e-8);
    KZcalc_mat_2vectcalc(nul, to, m);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], i % 5 == 0 ? 1 : 0);

    // From the z axis the rows are a frame whose third row is the target.
    const double z[3] = {0, 0, 1}, t[3] = {0.3, 0.5, 0.8};
    // Many rotations carry z onto t. This pins down the one whose first row has no y part; h is
    // the length of u projected on the xz plane.
    const double l = std::sqrt(0.98), u[3] = {0.3 / l, 0.5 / l, 0.8 / l}, h = std::hypot(u[0], u[2]);
    KZcalc_mat_2vectcalc(z, t, m);
    const double want[9] = {u[2] / h, 0, -u[0] / h, -u[0] * u[1] / h, h, -u[1] * u[2] / h, u[0], u[1], u[2]};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(m[4 * i + j], want[3 * i + j], 1e-8);

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> r(-2, 2);
    for (int it = 0; it < 100; it++) {
        const double a[3] = {r(rng), r(rng), r(rng)}, b[3] = {r(rng), r(rng), r(rng)};
        KZcalc_mat_2vectcalc(a, b, m);
        row_times(a, m, o);
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        // A rotation keeps the length, so o is divided by the length of a and not by that of b.
        for (int j = 0; j < 3; j++) EXPECT_NEAR(o[j] / la, b[j] / lb, 1e-8);
    }
}

TEST(CalcMatInv, FrameToFrame) {
    KmatD m;
    const double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    KZcalc_mat_2coordsystemd(a, a, m);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], i % 5 == 0 ? 1 : 0, 1e-9);
    // b is a turned by 90 about z.
    const float af[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, bf[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    KmatD rz;
    const double n90 = 90;
    KZcalc_rot_zrot_matrixd(&n90, rz);
    // The matrix leads from the first frame to the second: x of af lands on (0,1,0). Swapped
    // arguments would give a turn of -90.
    KZcalc_mat_2coordsystemf(af, bf, m);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], rz[i], 1e-6);

    // Random right-handed frames: each axis of a lands on the same axis of b.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> r(-180, 180);
    for (int it = 0; it < 50; it++) {
        KmatD fa, fb;
        KZcalc_rot_xyzrot_matrix(fa, r(rng), r(rng), r(rng));
        KZcalc_rot_xyzrot_matrix(fb, r(rng), r(rng), r(rng));
        // Elements 3 and 7 are skipped because they belong to the fourth column. A frame is nine
        // values, one axis after another.
        const double da[9] = {fa[0], fa[1], fa[2], fa[4], fa[5], fa[6], fa[8], fa[9], fa[10]};
        const double db[9] = {fb[0], fb[1], fb[2], fb[4], fb[5], fb[6], fb[8], fb[9], fb[10]};
        KZcalc_mat_2coordsystemd(da, db, m);
        for (int k = 0; k < 3; k++) {
            double o[3];
            row_times(da + 3 * k, m, o);
            for (int j = 0; j < 3; j++) EXPECT_NEAR(o[j], db[3 * k + j], 1e-5);
        }
    }
}

TEST(CalcMatInv, BoneAxisAnglesAndDirections) {
    const float ref[2] = {17, -29}, alpha = 35, beta = 120;
    float dir[3];
    KZcalc_alphabeta_2_xyz(ref, &alpha, &beta, dir);
    EXPECT_NEAR(dir[0], 0.05854, 1e-5);
    EXPECT_NEAR(dir[1], 0.71452, 1e-5);
    EXPECT_NEAR(dir[2], 0.69716, 1e-5);
    // Doubling the vector shows that the way back to the angles does not depend on its length.
    const float twice[3] = {2 * dir[0], 2 * dir[1], 2 * dir[2]};
    float a, b;
    KZcalc_xyz_2_alphabeta(ref, twice, &a, &b);
    EXPECT_NEAR(a, 35, 1e-3);
    EXPECT_NEAR(b, 120, 1e-3);

    const double refd[2] = {17, -29}, ad = 35, bd = 120;
    double dird[3], a2, b2;
    KZcalc_alphabeta_2_xyzd(refd, &ad, &bd, dird);
    EXPECT_NEAR(dird[0], 0.05854, 1e-5);
    EXPECT_NEAR(dird[1], 0.71452, 1e-5);
    EXPECT_NEAR(dird[2], 0.69716, 1e-5);
    KZcalc_xyz_2_alphabetad(refd, dird, &a2, &b2);
    EXPECT_NEAR(a2, 35, 1e-7);
    EXPECT_NEAR(b2, 120, 1e-7);

    // With a zero reference, a is the angle from the z axis and b the angle in the xy plane
    // counted from x: (0,-1,0) gives 90 and -90. On the z axis itself b has no meaning and is set
    // to 0, as both angles are for a null vector.
    struct Case { float d[3]; float a, b; } cases[] = {
        {{0, 0, 1}, 0, 0}, {{0, -1, 0}, 90, -90}, {{0, 0, 0}, 0, 0}, {{-1, 0, 0}, 90, 180}, {{0, 0, -3}, 180, 0},
    };
    const float r0[2] = {0, 0};
    const double r0d[2] = {0, 0};
    for (const auto& c : cases) {
        KZcalc_xyz_2_alphabeta(r0, c.d, &a, &b);
        EXPECT_NEAR(a, c.a, 1e-3);
        EXPECT_NEAR(b, c.b, 1e-3);
        const double dd[3] = {c.d[0], c.d[1], c.d[2]};
        KZcalc_xyz_2_alphabetad(r0d, dd, &a2, &b2);
        EXPECT_NEAR(a2, c.a, 1e-6);
        EXPECT_NEAR(b2, c.b, 1e-6);
    }
}
