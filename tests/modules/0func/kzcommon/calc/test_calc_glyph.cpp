/*
 * Checks the point, colour, segment and face arrays that the glyph builders write into buffers
 * supplied by the caller, whose sizes here match the fixed counts of each glyph. Selected points
 * are compared with coordinates worked out from the size argument. For closed solids,
 * expect_closed_outward tests that neighbouring faces are wound alike, and the sign of volume then
 * tells outward from inward, which the edge test alone cannot do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "calc/KZcalc_glyph.h"

namespace {

void expect_point(const float* p, int i, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(p[3 * i], x, tol) << "point " << i;
    EXPECT_NEAR(p[3 * i + 1], y, tol) << "point " << i;
    EXPECT_NEAR(p[3 * i + 2], z, tol) << "point " << i;
}

// Every edge of a closed triangle surface is used once in each direction.
void expect_closed_outward(const int32_t* tris, int n) {
    // Holds directed edges. Two neighbouring faces wound alike run along their shared edge in
    // opposite directions, so a second insert of the same direction means a flipped or surplus
    // face, and a missing reverse means a hole.
    std::set<std::pair<int, int>> half;
    for (int t = 0; t < n; t++)
        for (int e = 0; e < 3; e++)
            EXPECT_TRUE(half.insert({tris[3 * t + e], tris[3 * t + (e + 1) % 3]}).second) << "triangle " << t;
    for (const auto& h : half) EXPECT_TRUE(half.count({h.second, h.first})) << h.first << "-" << h.second;
}

// Signed volume of a closed surface: positive when the faces turn outwards.
double volume(const float* p, const int32_t* tris, int n) {
    double v = 0;
    for (int t = 0; t < n; t++) {
        const float* a = p + 3 * tris[3 * t];
        const float* b = p + 3 * tris[3 * t + 1];
        const float* c = p + 3 * tris[3 * t + 2];
        // Adds the signed tetrahedron a . (b x c) / 6 between each face and the origin. On a
        // closed surface the parts outside cancel, so the result does not depend on where the
        // solid lies.
        v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
    }
    return v;
}

}  // namespace

TEST(CalcGlyph, OctahedraAndTetrahedron) {
    const float two = 2, eight = 8;
    float p[3 * 6], c[3 * 6];
    int32_t s[2 * 14], polys[5 * 8];
    KZcalc_geocrt_diamond_line(&two, p, c, s);
    const float wire[6][3] = {{0, 0, -1}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 6; i++) expect_point(p, i, wire[i][0], wire[i][1], wire[i][2]);
    for (int i = 0; i < 6; i++) expect_point(c, i, 1, 1, 0);
    // After the 12 outer edges, the last two segments are the diagonals of the middle square.
    EXPECT_EQ(s[2 * 12], 1);
    EXPECT_EQ(s[2 * 12 + 1], 3);
    EXPECT_EQ(s[2 * 13], 2);
    EXPECT_EQ(s[2 * 13 + 1], 4);

    KZcalc_geocrt_diamond_polygon(&two, p, polys);
    const float solid[6][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; i++) expect_point(p, i, solid[i][0], solid[i][1], solid[i][2]);
    int32_t tris[3 * 8];
    for (int i = 0; i < 8; i++) {
        // Each face takes five numbers: the corner count, the corners, and a 0 in the unused
        // fourth place of a triangle.
        EXPECT_EQ(polys[5 * i], 3);
        EXPECT_EQ(polys[5 * i + 4], 0);
        for (int j = 0; j < 3; j++) tris[3 * i + j] = polys[5 * i + 1 + j];
    }
    expect_closed_outward(tris, 8);
    EXPECT_GT(volume(p, tris, 8), 0);

    const float centre[3] = {1, 2, 3}, half = 0.5f;
    KZcalc_geocrt_wd_diamond(centre, &half, p, tris);
    // Here the size is the distance from centre to corner, 1 + 0.5 = 1.5, whereas the two builders
    // above take the full width.
    expect_point(p, 0, 1.5f, 2, 3);
    expect_point(p, 5, 1, 2, 2.5f);
    expect_closed_outward(tris, 8);

    float t[12];
    KZcalc_geocrt_tetra(&eight, t);
    for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(std::fabs(t[i]), 1);
    const float one = 1;
    KZcalc_geocrt_tetra(&one, t);
    // The size is no linear scale: size 8 puts the corners at +-1, where no edge can be longer
    // than 2 * sqrt(3), yet size 1 gives this edge length 1.
    EXPECT_NEAR(std::hypot(t[3] - t[0], t[4] - t[1], t[5] - t[2]), 1, 1e-6);
}

TEST(CalcGlyph, AxisArrowsAndRotationSymbol) {
    const float two = 2;
    float p[3 * 78], c[3 * 78];
    int32_t s[2 * 72];
    KZcalc_geocrt_rgbarrows_line(&two, p, c, s);
    expect_point(p, 1, 1, 0, 0);
    expect_point(p, 2, 0.8f, 0.2f, 0);
    expect_point(p, 11, 0.8f, 0, 0.3f);   // ring point 5 of x
    expect_point(p, 26 + 2, 0.2f, 0.8f, 0);
    expect_point(p, 26 + 6, 0.3f, 0.8f, 0);
    expect_point(p, 52 + 1, 0, 0, 1);
    expect_point(p, 52 + 5, 0, -0.2f, 0.8f);
    expect_point(p, 52 + 11, 0, 0.3f, 0.8f);
    expect_point(c, 25, 1, 0, 0);
    expect_point(c, 26, 0, 1, 0);
    expect_point(c, 77, 0, 0, 1);
    // Each axis has 26 points and 24 segments, and the indices run on through all three: x ends at
    // point 25, y starts at 26 and z at 52.
    EXPECT_EQ(s[2 * 23], 24);   // last x segment joins 24 and 25
    EXPECT_EQ(s[2 * 23 + 1], 25);
    EXPECT_EQ(s[2 * 24], 26);   // y shaft
    EXPECT_EQ(s[2 * 71 + 1], 77);

    float r[3 * 27], rc[3 * 27];
    int32_t rs[2 * 15];
    KZcalc_geocrt_rotate_arrow(&two, r, rc, rs);
    expect_point(r, 1, -1, 0, -0.2f);
    expect_point(r, 9 + 3, -0.2f, -1.1f, -0.2f);
    expect_point(r, 18 + 7, 0, -0.2f, 1.1f);
    expect_point(rc, 17, 0, 1, 0);
    // The z part: segments 10 to 14, five for each axis, joining points from 18 on, nine for each
    // axis.
    const int32_t want[10] = {18, 19, 18, 20, 21, 22, 23, 24, 25, 26};
    for (int i = 0; i < 10; i++) EXPECT_EQ(rs[20 + i], want[i]);
}

TEST(CalcGlyph, Arrows) {
    const float one = 1, ten = 10;
    float p[3 * 19];
    int32_t s[10], polys[60];
    KZcalc_geocrt_arrow_line(&ten, p, s);
    expect_point(p, 1, 0, 0, 10);
    expect_point(p, 4, -1, 0, 6);
    const int32_t segs[10] = {0, 1, 1, 2, 1, 3, 1, 4, 1, 5};
    for (int i = 0; i < 10; i++) EXPECT_EQ(s[i], segs[i]);

    KZcalc_geocrt_arrow_polygon(&one, p, polys);
    // Both start at the opposite end of the expected range, so the points themselves must reach -1
    // and 0.
    float zmin = 0, zmax = -1;
    for (int i = 0; i < 19; i++) {
        zmin = std::min(zmin, p[3 * i + 2]);
        zmax = std::max(zmax, p[3 * i + 2]);
    }
    EXPECT_EQ(zmin, -1);
    EXPECT_EQ(zmax, 0);
    // This point lies 0.3 from the origin, 20 degrees off the -z axis, at 60 degrees around it:
    // 0.3 * cos(20) = 0.281908.
    expect_point(p, 14, 0.051303f, 0.088859f, -0.281908f);
    const int32_t head5[5] = {3, 0, 18, 13, 0}, quad5[5] = {4, 6, 1, 7, 12};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(polys[5 * 5 + i], head5[i]);
        EXPECT_EQ(polys[5 * 11 + i], quad5[i]);
    }
}

TEST(CalcGlyph, CylinderBetweenTwoPoints) {
    const float ends[6] = {1, 2, 3, 1, 2, 7}, r = 0.5f;
    float p[3 * 18];
    int32_t t[3 * 32];
    KZcalc_geocrt_wd_cylind(ends, &r, p, t);
    expect_point(p, 0, 1, 2, 3);
    expect_point(p, 1, 1, 2, 7);
    // Points 0 and 1 are the end centres, 2 to 9 the first circle and 10 to 17 the second, in
    // steps of 45 degrees, so point 4 is a quarter turn after point 2.
    expect_point(p, 2, 1.5f, 2, 3);
    expect_point(p, 4, 1, 2.5f, 3);
    expect_point(p, 10, 1.5f, 2, 7);
    expect_closed_outward(t, 32);
    EXPECT_GT(volume(p, t, 32), 0);

    // A slanted cylinder: every circle point lies at the radius from its end, across the axis.
    const float e2[6] = {-1, 4, 2, 3, 1, -5};
    KZcalc_geocrt_wd_cylind(e2, &r, p, t);
    expect_point(p, 1, 3, 1, -5, 1e-5f);
    const float ax[3] = {4, -3, -7};
    for (int k = 0; k < 16; k++) {
        const float* c = k < 8 ? e2 : e2 + 3;
        const float d[3] = {p[3 * (2 + k)] - c[0], p[3 * (2 + k) + 1] - c[1], p[3 * (2 + k) + 2] - c[2]};
        EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 0.5, 1e-5);
        EXPECT_NEAR(d[0] * ax[0] + d[1] * ax[1] + d[2] * ax[2], 0, 1e-4);
    }
    EXPECT_GT(volume(p, t, 32), 0);

    const float same[6] = {1, 2, 3, 1, 2, 3};
    KZcalc_geocrt_wd_cylind(same, &r, p, t);
    // Ends that coincide give no axis direction; both circles then lie flat at z = 3. The
    // comparison would also fail on NaN.
    for (int k = 2; k < 18; k++) EXPECT_NEAR(p[3 * k + 2], 3, 1e-6);
}
