/*
 * Checks the small geometry measures on shapes with known answers and on degenerate input. Failure
 * shows in two ways: some functions return -1, others just write a fixed default, and the first
 * test pins which outputs are overwritten and which stay untouched. The later tests cover normals,
 * signed distances, areas, volumes, the sharing of area among nodes, and the measures in the
 * plane.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc/KZcalc_geom.h"

TEST(CalcGeom, DegenerateInputsKeepTheirDefaults) {
    const float a[3] = {1, 2, 3}, near[3] = {1, 2, 3.000001f};
    float len = -1, v[3] = {9, 9, 9};
    KZcalc_measure_leng(a, a, &len);
    EXPECT_EQ(len, 0.0f);
    // Coinciding points return -1 but still write the direction (0, 0, 1), so a caller that goes
    // on holds a unit vector rather than a division by zero.
    EXPECT_EQ(KZcalc_measure_point2nvect(a, a, v), -1);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(KZcalc_measure_point2nvect(a, near, v), -1);  // squared 1e-12 < 1e-10
    EXPECT_EQ(v[0], 0.0f);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(KZcalc_measure_vector_norm(zero, v), -1);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 1.0f);
    // collinear triangle: the caller's normal stays exactly as it was
    const float line[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    float n[3] = {7, 8, 9};
    EXPECT_EQ(KZcalc_measure_unit_norm(line, n), -1);
    EXPECT_EQ(n[0], 7.0f);
    EXPECT_EQ(n[2], 9.0f);
    float box[6];
    KZcalc_measure_extent(0, nullptr, box);
    // With no points the box runs from -1 to 1 on each axis, minima first, and the centre below is
    // its middle, 0.
    const float want[6] = {-1, -1, -1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], want[i]);
    float c[3] = {5, 5, 5};
    KZcalc_measure_extent_centre(0, nullptr, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[2], 0.0f);
    float area = 1, aspect = 0;
    KZcalc_measure_tri_sizeaspect(line, &area, &aspect);
    EXPECT_EQ(area, 0.0f);
    EXPECT_EQ(aspect, 100.0f);
    const float tet2[12] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    float vol = 5;
    // Corners 0 and 1 coincide, so the volume is 0 and the aspect takes the same default of 100 as
    // the collinear triangle.
    EXPECT_EQ(KZcalc_measure_tetra_sizeaspect(tet2, &vol, &aspect), -1);
    EXPECT_EQ(vol, 0.0f);
    EXPECT_EQ(aspect, 100.0f);
}

TEST(CalcGeom, NormalsDistancesAreasAndVolumes) {
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float n[3];
    ASSERT_EQ(KZcalc_measure_unit_norm(tri, n), 1);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    const float pts[6] = {0, 0, 1, 0.3f, 0.2f, -1};
    float d[2];
    ASSERT_EQ(KZcalc_measure_length_point2plane_loop(2, pts, tri, d), 1);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    EXPECT_FLOAT_EQ(d[1], -1.0f);
    float a;
    KZcalc_measure_tri_size(tri, &a);
    EXPECT_FLOAT_EQ(a, 0.5f);
    const float tet[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    double v;
    ASSERT_EQ(KZcalc_measure_tetra_sizefd(tet, &v), 1);
    // The factor must be written as 0.3333333333: EXPECT_DOUBLE_EQ allows only 4 units in the last
    // place, and a true 1/3 differs already in the eleventh digit.
    EXPECT_DOUBLE_EQ(v, 0.5 * 1 * 0.3333333333);
    const float coords[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int tets[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    double total;
    KZcalc_measure_tetra_sizefd_list(2, tets, coords, &total);
    // The same tetrahedron listed twice counts twice; repeats are not merged.
    EXPECT_DOUBLE_EQ(total, 2 * 0.5 * 0.3333333333);

    const float equi[9] = {0, 0, 0, 1, 0, 0, 0.5f, std::sqrt(3.0f) / 2, 0};
    float area, aspect;
    KZcalc_measure_tri_sizeaspect(equi, &area, &aspect);
    EXPECT_NEAR(aspect, 1.0f, 1e-6);
    const float iso[9] = {0, 0, 0, 2, 0, 0, 1, 3, 0};
    KZcalc_measure_tri_sizeaspect(iso, &area, &aspect);
    // The sides are 2, sqrt(10) and sqrt(10), so the aspect is longest over shortest, about 1.58.
    EXPECT_NEAR(aspect, std::sqrt(10.0) / 2, 1e-6);
    EXPECT_NEAR(area, 3.0f, 1e-5);
}

TEST(CalcGeom, NodeAreaSharesOnlyFullyListedTriangles) {
    const float coords[9] = {0, 0, 0, 2, 0, 0, 0, 1, 0};  // area 1
    const int tri[3] = {0, 1, 2};
    const int all[3] = {0, 1, 2}, missing[2] = {0, 1}, twice[4] = {2, 0, 1, 2};
    double areas[4], total;
    ASSERT_EQ(KZcalc_measure_node_area(3, 1, coords, tri, 3, all, areas, &total), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(areas[i], 1.0 / 3, 1e-7);
    EXPECT_NEAR(total, 1.0, 1e-6);
    ASSERT_EQ(KZcalc_measure_node_area(3, 1, coords, tri, 2, missing, areas, &total), 1);
    EXPECT_EQ(areas[0], 0.0);
    EXPECT_EQ(total, 0.0);
    ASSERT_EQ(KZcalc_measure_node_area(3, 1, coords, tri, 4, twice, areas, &total), 1);
    // The areas follow positions in the list, not node numbers: node 2 stands at positions 0 and
    // 3, and both receive its full third.
    EXPECT_NEAR(areas[0], 1.0 / 3, 1e-7);
    EXPECT_NEAR(areas[3], 1.0 / 3, 1e-7);
    // a node number beyond the nodes is never used as an index
    const int bad[3] = {0, 1, 7};
    const int listbad[3] = {0, 1, 7};
    ASSERT_EQ(KZcalc_measure_node_area(3, 1, coords, bad, 3, listbad, areas, &total), 1);
    EXPECT_EQ(total, 0.0);
}

TEST(CalcGeom, PlaneMeasures) {
    float p[2] = {1, 0};
    const float c[2] = {0, 0};
    const float deg = 90;
    KZcalc_measure2d_rotate(&deg, c, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-6);
    EXPECT_NEAR(p[1], 1.0f, 1e-6);
    const double slope = 1, icpt = 0, q[2] = {1, 0};
    double l;
    KZcalc_measure2d_linpoint_lengd(&slope, &icpt, q, &l);
    // Perpendicular distance from (1, 0) to the line y = x: |1 * 1 + 0 - 0| / sqrt(1 + 1).
    EXPECT_DOUBLE_EQ(l, 1 / std::sqrt(2.0));
    const float a[2] = {0, 0}, b[2] = {3, 4};
    float u[2];
    ASSERT_EQ(KZcalc_measure2d_point2nvect(a, b, u), 1);
    EXPECT_FLOAT_EQ(u[0], 0.6f);
    ASSERT_EQ(KZcalc_measure2d_point2nvect(a, a, u), -1);
    EXPECT_EQ(u[1], 1.0f);
}
