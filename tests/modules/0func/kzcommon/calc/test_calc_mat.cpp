/*
 * Checks the 4x4 rotation, scale and product routines against results worked by hand. A matrix is
 * 16 values stored row by row and acts on row vectors, so the translation sits in elements 12 to
 * 14 and the left operand of a product acts first. Angles are in degrees. The tests either read
 * single elements, push a point through a built matrix, or multiply two matrices and compare the
 * product with the identity or a reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "calc/KZcalc_mat.h"

namespace {

// Treats p as the row vector (x, y, z, 1) and ignores the fourth column of m. out must not be the
// same array as p, because out[0] is written before p[0] is read again for out[1].
void apply(const KmatD m, const double p[3], double out[3]) {
    for (int j = 0; j < 3; j++) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

// Steps of 5 hit the diagonal: elements 0, 5, 10 and 15.
void expect_identity(const KmatD m, double tol) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0 : 0.0, tol) << "element " << i;
}

}  // namespace

TEST(CalcMat, ZeroAngleGivesExactIdentityInEveryBuilder) {
    const float f0 = 0.f;
    const double d0 = 0.0;
    KmatF mf;
    KmatD md, id;
    KZcalc_dmat_init(id);
    // The lambdas capture by reference, so each call looks at the matrix built just before it.
    // EXPECT_EQ counts -0.0 as equal to 0.0, so a builder that negates a zero sine still passes.
    auto same_f = [&] { for (int i = 0; i < 16; i++) EXPECT_EQ(mf[i], float(id[i])); };
    auto same_d = [&] { for (int i = 0; i < 16; i++) EXPECT_EQ(md[i], id[i]); };
    KZcalc_rot_xrot_matrix(&f0, mf); same_f();
    KZcalc_rot_yrot_matrix(&f0, mf); same_f();
    KZcalc_rot_zrot_matrix(&f0, mf); same_f();
    KZcalc_rot_zrotrev_matrix(&f0, mf); same_f();
    KZcalc_rot_xrot_matrixd(&d0, md); same_d();
    KZcalc_rot_zrotrev_matrixfd(&f0, md); same_d();
    KZcalc_rot_xyrot_matrix_rev(&f0, &f0, md); same_d();
    KZcalc_rot_zyrot_matrixd(&d0, &d0, md); same_d();
    KZcalc_rot_xyzrot_matrix(md, 0.f, 0.f, 0.f); same_d();
}

TEST(CalcMat, DegreeFactorIsTheElevenDigitValue) {
    // 90 * 0.01745329251 falls short of pi/2, so the cosine is not an exact zero.
    const double a90 = 90.0, a180 = 180.0;
    KmatD m;
    KZcalc_rot_zrot_matrixd(&a90, m);
    EXPECT_NEAR(m[0], 8.949e-10, 1e-13);
    EXPECT_NEAR(m[5], 8.949e-10, 1e-13);
    // The sine can be compared exactly: it misses 1 by about half of (8.949e-10)^2, or 4e-19, far
    // below the spacing of doubles near 1.
    EXPECT_EQ(m[1], 1.0);
    EXPECT_EQ(m[4], -1.0);
    KZcalc_rot_zrot_matrixd(&a180, m);
    EXPECT_NEAR(m[1], 1.790e-09, 1e-12);
    const float f90 = 90.f;
    KmatF mf;
    KZcalc_rot_zrot_matrix(&f90, mf);
    // The cosine is expected to be computed in double and rounded to float once. Doing the angle
    // in float would lose the small 9e-10 remainder.
    EXPECT_EQ(mf[0], static_cast<float>(std::cos(90.0 * 0.01745329251)));
}

TEST(CalcMat, ElementaryRotationsAreRightHanded) {
    // The tolerance of 1e-8 further down leaves room for the 9e-10 error of the degree factor at
    // 90 degrees.
    const double a = 90.0;
    struct Case { void (*build)(const double*, KmatD); double p[3], q[3]; } cases[] = {
        {KZcalc_rot_zrot_matrixd, {1, 0, 0}, {0, 1, 0}},
        {KZcalc_rot_xrot_matrixd, {0, 1, 0}, {0, 0, 1}},
        {KZcalc_rot_yrot_matrixd, {0, 0, 1}, {1, 0, 0}},
        {KZcalc_rot_zrotrev_matrixd, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        KmatD m;
        c.build(&a, m);
        double out[3];
        apply(m, c.p, out);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(out[j], c.q[j], 1e-8);
    }
}

TEST(CalcMat, TwoAndThreeAxisBuildersFollowTheOrderInTheirName) {
    // Each case rotates by 90 about both axes; the first letter of the name acts first.
    const float n = 90.f;
    // The points are chosen so that the wrong order shows. In the first case, turning about y
    // first would leave (0,1,0) alone, and x would then give (0,0,1) instead of (1,0,0).
    struct Case { void (*build)(const float*, const float*, KmatD); double p[3], q[3]; } cases[] = {
        {KZcalc_rot_xyrot_matrix, {0, 1, 0}, {1, 0, 0}},   // x: y->z, then y: z->x
        {KZcalc_rot_yxrot_matrix, {1, 0, 0}, {0, 1, 0}},   // y: x->-z, then x: -z->y
        {KZcalc_rot_zxrot_matrix, {1, 0, 0}, {0, 0, 1}},   // z: x->y, then x: y->z
        {KZcalc_rot_zyrot_matrix, {0, 1, 0}, {0, 0, 1}},   // z: y->-x, then y: -x->z
    };
    for (const auto& c : cases) {
        KmatD m;
        c.build(&n, &n, m);
        double out[3];
        apply(m, c.p, out);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(out[j], c.q[j], 1e-8);
    }
    // Angles come in alphabetical order: zx takes (ax, az).
    const float ax = 90.f, az = 0.f;
    KmatD zx, x;
    KZcalc_rot_zxrot_matrix(&ax, &az, zx);
    KZcalc_rot_xrot_matrixfd(&ax, x);
    // With az = 0 the z step must leave the x rotation unchanged bit for bit, even in the signs of
    // its zeros. Swapped angles would give a 90 degree turn about z instead.
    EXPECT_EQ(std::memcmp(zx, x, sizeof(x)), 0);
    // x, y, z in that order: (0,1,0) -x-> (0,0,1) -y-> (1,0,0) -z-> (0,1,0).
    KmatD xyz;
    KZcalc_rot_xyzrot_matrix(xyz, 90.f, 90.f, 90.f);
    const double p[3] = {0, 1, 0};
    double out[3];
    apply(xyz, p, out);
    EXPECT_NEAR(out[0], 0, 1e-8);
    EXPECT_NEAR(out[1], 1, 1e-8);
    EXPECT_NEAR(out[2], 0, 1e-8);
}

TEST(CalcMat, OrderMattersAndReverseBuildersInvert) {
    const float ax = 20.f, ay = 30.f;
    KmatD xy, yx;
    KZcalc_rot_xyrot_matrix(&ax, &ay, xy);
    KZcalc_rot_yxrot_matrix(&ax, &ay, yx);
    // Element 2 is -sin(30) = -0.5 for x then y, but -sin(30) * cos(20), about -0.470, for y then
    // x.
    EXPECT_GT(std::fabs(xy[2] - yx[2]), 1e-3);

    using F = void (*)(const float*, const float*, KmatD);
    const F pairs[][2] = {{KZcalc_rot_xyrot_matrix, KZcalc_rot_xyrot_matrix_rev},
                          {KZcalc_rot_yxrot_matrix, KZcalc_rot_yxrot_matrix_rev},
                          {KZcalc_rot_zxrot_matrix, KZcalc_rot_zxrot_matrix_rev},
                          {KZcalc_rot_zyrot_matrix, KZcalc_rot_zyrot_matrix_rev}};
    for (const auto& pr : pairs) {
        KmatD f, r, prod;
        // Both builders of a pair get the same angles in the same order; the reverse one does the
        // negating and reordering itself.
        pr[0](&ax, &ay, f);
        pr[1](&ax, &ay, r);
        KZcalc_dmat_mul(f, r, prod);
        expect_identity(prod, 1e-12);
    }
    const double dx = -35.5, dz = 123.25;
    KmatD f, r, prod;
    KZcalc_rot_zxrot_matrixd(&dx, &dz, f);
    KZcalc_rot_zxrot_matrixd_rev(&dx, &dz, r);
    KZcalc_dmat_mul(r, f, prod);
    expect_identity(prod, 1e-12);

    const float a = 37.f, na = -37.f;
    KmatF rev, neg;
    KZcalc_rot_zrotrev_matrix(&a, rev);
    KZcalc_rot_zrot_matrix(&na, neg);
    EXPECT_EQ(std::memcmp(rev, neg, sizeof(rev)), 0);
}

TEST(CalcMat, ProductScaleAndIdentity) {
    KmatD a, id, out;
    // Multiples of 0.5 are exact in binary, so products with the identity can be compared byte by
    // byte. The fourth column is not (0,0,0,1), so all 16 elements take part.
    for (int i = 0; i < 16; i++) a[i] = i * 0.5 - 3.0;
    KZcalc_dmat_init(id);
    KZcalc_dmat_mul(id, a, out);
    EXPECT_EQ(std::memcmp(out, a, sizeof(a)), 0);
    KZcalc_dmat_mul(a, id, out);
    EXPECT_EQ(std::memcmp(out, a, sizeof(a)), 0);

    // Translation row then scale: (1,1,1) + (1,2,3) scaled by 2.
    const float two = 2.f;
    KmatF t, s, ts;
    KZcalc_mat_init(t);
    t[12] = 1; t[13] = 2; t[14] = 3;
    KZcalc_rot_scale_matrix(&two, s);
    EXPECT_EQ(s[15], 1.f);
    EXPECT_EQ(s[12] + s[13] + s[14], 0.f);
    // t acts first, so its shift is scaled too: 1 * 2 = 2 in element 12. The product s * t would
    // keep 1, 2, 3 there.
    KZcalc_mat_mul(t, s, ts);
    EXPECT_EQ(ts[12], 2.f);
    EXPECT_EQ(ts[13], 4.f);
    EXPECT_EQ(ts[14], 6.f);
    EXPECT_EQ(ts[0], 2.f);

    // Writing the product over an operand gives the same result as into a third matrix.
    KmatD b, ref;
    const double ang = 33.0;
    KZcalc_rot_yrot_matrixd(&ang, b);
    KZcalc_dmat_mul(a, b, ref);
    // Every element of a result row needs the whole old row of a, so the routine may not overwrite
    // a row while it still reads from it.
    KZcalc_dmat_mul(a, b, a);
    EXPECT_EQ(std::memcmp(a, ref, sizeof(a)), 0);
}
