/*
 * Checks the functions that find rotation angles and those that apply rotations to nodes, and uses
 * each group to test the other. Angles found for a vector are handed to the matching node
 * rotation, which must bring the vector onto the wanted axis. Node rotations are in turn compared
 * with the matrices of the same name and with values worked by hand. Nodes are stored as x, y, z
 * triples, turned about a given centre, and several calls work in place. Degenerate vectors,
 * collinear points and empty node lists are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"

namespace {

// len is compared with its sign, so a vector that ends up on the negative half of the axis fails.
template <class T>
void expect_on_axis(const T* w, int axis, double len, double tol) {
    for (int j = 0; j < 3; j++) EXPECT_NEAR(w[j], j == axis ? len : 0.0, tol) << "component " << j;
}

}  // namespace

TEST(CalcRotDir, PlaneThroughThreePoints) {
    const double p[9] = {1, 2, 3, 4, -1, 2, 0.5, 0.5, 5};
    double pl[4], len = -1;
    // The edges from the first point are (3,-3,-1) and (-0.5,-1.5,2), and their cross product is
    // the normal (-7.5,-5.5,-6). The fourth value is the normal times the first point: -7.5 - 11 -
    // 18 = -36.5.
    ASSERT_EQ(KZcalc_rot_3point_func(p, pl, &len), 1);
    EXPECT_DOUBLE_EQ(pl[0], -7.5);
    EXPECT_DOUBLE_EQ(pl[1], -5.5);
    EXPECT_DOUBLE_EQ(pl[2], -6);
    EXPECT_DOUBLE_EQ(pl[3], -36.5);
    EXPECT_NEAR(len, 11.0679718, 1e-7);
    double u[4];
    // The normal is now divided by its length, and the fourth value has the opposite sign: 36.5 /
    // 11.068 = 3.298. Here the plane reads n*x + d = 0, while the first form reads n*x = d, so the
    // two results cannot be swapped.
    ASSERT_EQ(KZcalc_rot_3point_func2(p, u), 1);
    EXPECT_NEAR(u[0], -0.67763, 1e-5);
    EXPECT_NEAR(u[1], -0.49693, 1e-5);
    EXPECT_NEAR(u[2], -0.54210, 1e-5);
    EXPECT_NEAR(u[3], 3.29780, 1e-5);

    // Collinear: the first form writes its four values but not the length, the second nothing.
    const double c[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    double keep[4] = {9, 9, 9, 9};
    len = 42;
    EXPECT_EQ(KZcalc_rot_3point_func(c, pl, &len), -1);
    EXPECT_EQ(len, 42);
    EXPECT_EQ(pl[0], 0);
    EXPECT_EQ(pl[3], 0);
    EXPECT_EQ(KZcalc_rot_3point_func2(c, keep), -1);
    EXPECT_EQ(keep[0], 9);
    EXPECT_EQ(keep[3], 9);
}

TEST(CalcRotDir, AngleBetweenVectors) {
    // The last two cases sit at the ends of the range. A cosine rounded slightly past 1 or -1 has
    // no arc cosine and would give NaN there.
    struct Case { float a[3], b[3]; float deg; } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 90}, {{1, 1, 0}, {1, 0, 0}, 45}, {{1, 2, 3}, {-2, -4, -6}, 180},
        {{0.1f, 0.2f, 0.3f}, {0.3f, 0.6f, 0.9f}, 0},
    };
    for (const auto& c : cases) {
        float deg = -1;
        ASSERT_EQ(KZcalc_rot_2vector_deg(c.a, c.b, &deg), 1);
        EXPECT_NEAR(deg, c.deg, 2e-3);
        double ad[3] = {c.a[0], c.a[1], c.a[2]}, bd[3] = {c.b[0], c.b[1], c.b[2]}, dd = -1;
        ASSERT_EQ(KZcalc_rot_2vector_degd(ad, bd, &dd), 1);
        EXPECT_NEAR(dd, c.deg, 1e-5);
    }
    // A length of 1e-11 counts as null in either position. The return value is -1 and the angle is
    // still written, as 0.
    const float z[3] = {0, 0, 1e-11f}, x[3] = {1, 0, 0};
    float deg = 5;
    EXPECT_EQ(KZcalc_rot_2vector_deg(z, x, &deg), -1);
    EXPECT_EQ(deg, 0);
    deg = 5;
    EXPECT_EQ(KZcalc_rot_2vector_deg(x, z, &deg), -1);
    EXPECT_EQ(deg, 0);
}

TEST(CalcRotDir, SingleAngleSignRulesOnAxisVectors) {
    using F = void (*)(const float*, float*);
    using D = void (*)(const double*, double*);
    // Expected angles for +x, -x, +y, -y, +z, -z; a 9 marks a negative zero.
    struct Case { F f; D d; float want[6]; } cases[] = {
        {KZcalc_rot_vec2xaxis_ydeg, KZcalc_rot_vec2xaxis_ydegd, {0, 180, 0, 0, 90, -90}},
        {KZcalc_rot_vec2xaxis_zdeg, KZcalc_rot_vec2xaxis_zdegd, {9, -180, -90, 90, 0, 0}},
        {KZcalc_rot_vec2yaxis_xdeg, KZcalc_rot_vec2yaxis_xdegd, {0, 0, 9, -180, -90, 90}},
        {KZcalc_rot_vec2yaxis_zdeg, KZcalc_rot_vec2yaxis_zdegd, {90, -90, 0, 180, 0, 0}},
        {KZcalc_rot_vec2zaxis_xdeg, KZcalc_rot_vec2zaxis_xdegd, {0, 0, 90, -90, 0, 180}},
        {KZcalc_rot_vec2zaxis_ydeg, KZcalc_rot_vec2zaxis_ydegd, {-90, 90, 0, 0, 9, -180}},
    };
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int c = 0; c < 6; c++) {
        for (int k = 0; k < 6; k++) {
            float got;
            cases[c].f(axes[k], &got);
            const double vd[3] = {axes[k][0], axes[k][1], axes[k][2]};
            double gotd;
            cases[c].d(vd, &gotd);
            const float want = cases[c].want[k];
            // -0.0 compares equal to 0.0, so the sign bit has to be looked at separately. 9 is
            // free as a marker because the real angles here are multiples of 90.
            if (want == 9) {
                EXPECT_TRUE(got == 0 && std::signbit(got)) << "function " << c << " axis " << k;
                EXPECT_TRUE(gotd == 0 && std::signbit(gotd)) << "function " << c << " axis " << k;
            } else {
                EXPECT_NEAR(got, want, 1e-4) << "function " << c << " axis " << k;
                EXPECT_NEAR(gotd, want, 1e-6) << "function " << c << " axis " << k;
            }
        }
    }
    // The degenerate test is on the squared in-plane length.
    double below[3] = {0.99e-10, 5, 0}, above[3] = {1.01e-10, 5, 0}, deg;
    KZcalc_rot_vec2zaxis_ydegd(below, &deg);
    EXPECT_EQ(deg, 0);
    KZcalc_rot_vec2zaxis_ydegd(above, &deg);
    EXPECT_NEAR(deg, -90, 1e-6);
}

TEST(CalcRotDir, TwoAngleFunctionsLandOnTheTargetAxis) {
    float ax, ay;
    const float v[3] = {0.3f, 0.5f, 0.8f};
    // The turn about y comes first: atan(0.3 / 0.8) = 20.56, negated. It leaves (0, 0.5, 0.854),
    // and atan(0.5 / 0.854) = 30.34 about x brings that onto z. The results are still returned
    // with ax before ay.
    KZcalc_rot_vec2zaxis_yxdeg(v, &ax, &ay);
    EXPECT_NEAR(ax, 30.34, 5e-3);
    EXPECT_NEAR(ay, -20.56, 5e-3);
    const float examples[3][3] = {{0, -1, 0}, {-1, 0, 0}, {0, 0, 0}};
    const float want[3][2] = {{-90, 0}, {0, 90}, {0, 0}};
    for (int k = 0; k < 3; k++) {
        KZcalc_rot_vec2zaxis_yxdeg(examples[k], &ax, &ay);
        EXPECT_NEAR(ax, want[k][0], 1e-4);
        EXPECT_NEAR(ay, want[k][1], 1e-4);
    }
    // The way back has both angles negated and the order reversed, x before y.
    KZcalc_rot_axis2vec_xydeg(v, &ax, &ay);
    EXPECT_NEAR(ax, -30.34, 5e-3);
    EXPECT_NEAR(ay, 20.56, 5e-3);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    const double od[3] = {0, 0, 0};
    const float of[3] = {0, 0, 0};
    for (int it = 0; it < 200; it++) {
        const double vd[3] = {u(rng), u(rng), u(rng)};
        const float vf[3] = {float(vd[0]), float(vd[1]), float(vd[2])};
        const double len = std::sqrt(vd[0] * vd[0] + vd[1] * vd[1] + vd[2] * vd[2]);
        double a, b, wd[3];
        float fa, fb, wf[3];
        // The finder and the rotation of a pair share the argument order, so a and b pass straight
        // through.
        KZcalc_rot_vec2zaxis_yxdegd(vd, &a, &b);
        KZcalc_rot_yxrot_noded(1, vd, od, &a, &b, wd);
        expect_on_axis(wd, 2, len, 1e-8 * len);
        KZcalc_rot_vec2yaxis_zxdegd(vd, &a, &b);
        KZcalc_rot_zxrot_noded(1, vd, od, &a, &b, wd);
        expect_on_axis(wd, 1, len, 1e-8 * len);
        KZcalc_rot_vec2xaxis_zydegd(vd, &a, &b);
        KZcalc_rot_zyrot_noded(1, vd, od, &a, &b, wd);
        expect_on_axis(wd, 0, len, 1e-8 * len);
        KZcalc_rot_vec2zaxis_yxdeg(vf, &fa, &fb);
        KZcalc_rot_yxrot_node(1, vf, of, &fa, &fb, wf);
        // The tolerance grows with the vector; the added 1e-6 keeps it from vanishing for a very
        // short one.
        expect_on_axis(wf, 2, len, 2e-5 * len + 1e-6);
        KZcalc_rot_vec2yaxis_zxdeg(vf, &fa, &fb);
        KZcalc_rot_zxrot_node(1, vf, of, &fa, &fb, wf);
        expect_on_axis(wf, 1, len, 2e-5 * len + 1e-6);
        KZcalc_rot_vec2xaxis_zydeg(vf, &fa, &fb);
        KZcalc_rot_zyrot_node(1, vf, of, &fa, &fb, wf);
        expect_on_axis(wf, 0, len, 2e-5 * len + 1e-6);
        // The z axis turned by the inverse pair gives the unit vector.
        const double zd[3] = {0, 0, 1};
        KZcalc_rot_axis2vec_xydegd(vd, &a, &b);
        KZcalc_rot_xyrot_noded(1, zd, od, &a, &b, wd);
        for (int j = 0; j < 3; j++) EXPECT_NEAR(wd[j], vd[j] / len, 1e-8);
    }
}

TEST(CalcRotNode, WorkedExampleOfTwoAngleRotationsAndDepth) {
    const float p[3] = {1, 2, 3}, q[3] = {0.5f, -1, 2}, x = 23, y = 41;
    float o[3], depth;
    // The offset p - q is (0.5, 3, 1). Turning by 23 about x gives (0.5, 2.371, 2.093), then 41
    // about y gives (1.750, 2.371, 1.251). Adding q back yields the expected values.
    KZcalc_rot_xyrot_node(1, p, q, &x, &y, o);
    EXPECT_NEAR(o[0], 2.25029, 1e-5);
    EXPECT_NEAR(o[1], 1.37078, 1e-5);
    EXPECT_NEAR(o[2], 3.25135, 1e-5);
    KZcalc_rot_yxrot_node(1, p, q, &x, &y, o);
    EXPECT_NEAR(o[0], 1.53341, 1e-5);
    EXPECT_NEAR(o[1], 1.59480, 1e-5);
    EXPECT_NEAR(o[2], 3.56495, 1e-5);
    // Depth is measured from the centre: 3.56495 - 2 = 1.56495.
    KZcalc_rot_yxrot_node_z(1, p, q, &x, &y, &depth);
    EXPECT_NEAR(depth, 1.56495, 1e-5);
    // The opposite depth negates both angles but keeps the order y then x.
    const float nx = -x, ny = -y;
    float opp, neg;
    // This is therefore not the inverse of the yx rotation, which would have to turn about x
    // first.
    KZcalc_rot_yxrot_node_z_opp(1, p, q, &x, &y, &opp);
    KZcalc_rot_yxrot_node_z(1, p, q, &nx, &ny, &neg);
    EXPECT_EQ(opp, neg);
}

TEST(CalcRotNode, NodeRotationsAgreeWithTheMatrixBuilders) {
    const float p[6] = {1, 2, 3, -4, 0.5f, 7}, q[3] = {0.5f, -1, 2};
    const float ax = 23, ay = -41, az = 112;
    float a[6], b[6];
    KmatD m;
    KZcalc_rot_xyzrot_node(2, p, q, &ax, &ay, &az, a);
    KZcalc_rot_xyzrot_matrix(m, ax, ay, az);
    KZcalc_rot_rot_base(m, 2, p, q, b);
    // Exact equality means the node function must give the same bits as building the matrix and
    // applying it, so a change to the arithmetic of one has to be made in the other.
    for (int i = 0; i < 6; i++) EXPECT_EQ(a[i], b[i]);
    KZcalc_rot_zxrot_node(2, p, q, &ax, &az, a);
    KZcalc_rot_zxrot_matrix(&ax, &az, m);
    KZcalc_rot_rot_base(m, 2, p, q, b);
    for (int i = 0; i < 6; i++) EXPECT_EQ(a[i], b[i]);
    // Single-axis rotations against their matrices (float matrix, in place).
    KmatF mf;
    KZcalc_rot_zrot_node(2, p, q, &az, a);
    KZcalc_rot_zrot_matrix(&az, mf);
    // rotchangef overwrites its nodes, so b must hold the input beforehand.
    for (int i = 0; i < 6; i++) b[i] = p[i];
    KZcalc_rot_rotchangef(mf, q, 2, b);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(a[i], b[i], 1e-5);
    // Scaled rotation: s times the rotated offset.
    const float s = 2.5f;
    KZcalc_rot_xyrot_node(2, p, q, &ax, &ay, a);
    KZcalc_rot_xysrot_node(2, p, q, &ax, &ay, &s, b);
    // i % 3 picks the centre coordinate that belongs to component i. The centre itself is not
    // scaled.
    for (int i = 0; i < 6; i++) EXPECT_NEAR(b[i] - q[i % 3], s * (a[i] - q[i % 3]), 1e-5);
}

TEST(CalcRotNode, InPlaceCentreInsideTheArrayAndEmptyInput) {
    // Rotating in place about the first node: every node turns about where node 0 was.
    float nodes[6] = {1, 1, 0, 2, 1, 0};
    const float a = 90;
    KmatD m;
    KZcalc_rot_zrot_matrixfd(&a, m);
    // Node 0 serves as the centre and is also rewritten. Node 1 has the offset (1,0,0), which
    // turns to (0,1,0) and lands at (1,2,0).
    KZcalc_rot_rotchange(m, nodes, 2, nodes);
    EXPECT_NEAR(nodes[0], 1, 1e-6);
    EXPECT_NEAR(nodes[1], 1, 1e-6);
    EXPECT_NEAR(nodes[3], 1, 1e-6);
    EXPECT_NEAR(nodes[4], 2, 1e-6);
    float pts[6] = {1, 1, 0, 2, 1, 0};
    KZcalc_rot_zrot_node(2, pts, pts, &a, pts);
    EXPECT_NEAR(pts[3], 1, 1e-6);
    EXPECT_NEAR(pts[4], 2, 1e-6);

    // No node: nothing is read or written.
    const float c[3] = {0, 0, 0}, one = 1;
    // The null pointers make any access to the nodes visible as a crash. A negative count is
    // treated like 0.
    KZcalc_rot_xyzrot_node(0, nullptr, c, &a, &a, &a, nullptr);
    KZcalc_rot_xrot_node(-1, nullptr, c, &a, nullptr);
    KZcalc_rot_rotchange(m, c, 0, nullptr);
    KZcalc_rot_rotranscale_node(0, nullptr, nullptr, c, &one, c, nullptr);
    KZcalc_rot_scale_node(0, nullptr, c, &one);
}

TEST(CalcRotNode, MatrixTransformsShiftsAndScales) {
    const double p[6] = {1, 2, 3, -4, 0.5, 7}, q[3] = {0.25, -1, 2};
    KmatD m;
    KZcalc_rot_xyzrot_matrix(m, 33.f, -71.f, 12.f);
    double r[6], back[6];
    KZcalc_rot_rot_based(m, 2, p, q, r);
    // Takes the same matrix as the forward call and undoes it about the same centre; no inverse
    // has to be built first.
    KZcalc_rot_rot_based_reverse(m, 2, r, q, back);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(back[i], p[i], 1e-12);

    // Rotate about the centre, then scale about it, then shift.
    const float az = 90, t[3] = {10, 0, 0}, c[3] = {1, 1, 1}, in[3] = {1, 0, 0};
    KmatF mf;
    KZcalc_rot_zrot_matrix(&az, mf);
    float o[3];
    const float two = 2, one = 1;
    // (1,0,0) minus the centre is (0,-1,-1), turned to (1,0,-1), doubled to (2,0,-2). Adding the
    // centre gives (3,1,-1) and the shift (13,1,-1). Scaling after the shift would have made x 23.
    KZcalc_rot_rotranscale_node(1, in, mf, t, &two, c, o);
    EXPECT_NEAR(o[0], 13, 1e-5);
    EXPECT_NEAR(o[1], 1, 1e-5);
    EXPECT_NEAR(o[2], -1, 1e-5);
    // With scale 1 the result has to match the version without a scale below.
    KZcalc_rot_rotranscale_node(1, in, mf, t, &one, c, o);
    EXPECT_NEAR(o[0], 12, 1e-5);
    EXPECT_NEAR(o[1], 1, 1e-5);
    EXPECT_NEAR(o[2], 0, 1e-5);
    KZcalc_rot_rotrans_node(1, in, mf, t, c, o);
    EXPECT_NEAR(o[0], 12, 1e-5);
    EXPECT_NEAR(o[1], 1, 1e-5);
    KmatD md;
    const double td[3] = {10, 0, 0}, cd[3] = {1, 1, 1};
    KZcalc_rot_zrot_matrixfd(&az, md);
    // Mixed precision: float nodes with a double matrix, shift and centre.
    KZcalc_rot_rotrans_nodefd(1, in, md, td, cd, o);
    EXPECT_NEAR(o[0], 12, 1e-5);
    EXPECT_NEAR(o[1], 1, 1e-5);
    EXPECT_NEAR(o[2], 0, 1e-5);

    float nodes[6] = {1, 2, 3, 4, 5, 6};
    const float sx = 1, sy = 1, sz = 0, s3 = 3;
    // A factor of 0 is allowed and flattens the nodes onto the plane of the centre: 1 + 0 * (3 -
    // 1) = 1.
    KZcalc_rot_scalexyz_node(2, nodes, c, &sx, &sy, &sz);
    EXPECT_EQ(nodes[2], 1);
    EXPECT_EQ(nodes[5], 1);
    EXPECT_EQ(nodes[3], 4);
    // Continues from the flattened nodes, as both calls work in place: 1 + 3 * (4 - 1) = 10 and 1
    // + 3 * (5 - 1) = 13, while z stays at the centre.
    KZcalc_rot_scale_node(2, nodes, c, &s3);
    EXPECT_EQ(nodes[3], 10);
    EXPECT_EQ(nodes[4], 13);
    EXPECT_EQ(nodes[5], 1);
}
