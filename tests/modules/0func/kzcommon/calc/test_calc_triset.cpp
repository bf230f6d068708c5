/*
 * Checks mesh helpers that work on index lists: growing a point set over triangles, extracting
 * boundary loops, and computing normals, centroids and membership. The expansion and hole
 * functions hand back arrays through pointers, which the caller releases with Kfree. The meshes
 * have just a few triangles, so every expected value can be followed by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/KZcalc_triset.h"
#include "misc/KZmisc.h"

TEST(CalcTriset, RingExpansion) {
    // Two triangles share edge 1-2, so point 3 is two rings away from point 0. The seed is marked
    // 1 and ring r is marked r + 1, with 0 for points not reached: one ring gives 1, 2, 2, 0 and a
    // second one marks point 3 with 3.
    const int32_t strip[6] = {0, 1, 2, 2, 1, 3};
    unsigned char* m = nullptr;
    ASSERT_EQ(KZcalc_geoms_tri_point2expand(4, 2, strip, 0, 1, &m), 1);
    EXPECT_EQ(std::vector<int>(m, m + 4), (std::vector<int>{1, 2, 2, 0}));
    Kfree(&m);
    ASSERT_EQ(KZcalc_geoms_tri_point2expand(4, 2, strip, 0, 2, &m), 1);
    EXPECT_EQ(m[3], 3);
    Kfree(&m);
    ASSERT_EQ(KZcalc_geoms_tri_point2expand(4, 2, strip, 0, 0, &m), 1);
    EXPECT_EQ(std::vector<int>(m, m + 4), (std::vector<int>{1, 0, 0, 0}));
    Kfree(&m);
    // A seed of -1 is accepted and marks nothing, while a ring count of 250 or -1, or no points at
    // all, is refused.
    ASSERT_EQ(KZcalc_geoms_tri_point2expand(4, 2, strip, -1, 3, &m), 1);
    EXPECT_EQ(std::vector<int>(m, m + 4), (std::vector<int>{0, 0, 0, 0}));
    Kfree(&m);
    EXPECT_EQ(KZcalc_geoms_tri_point2expand(4, 2, strip, 0, 250, &m), -1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(KZcalc_geoms_tri_point2expand(4, 2, strip, 0, -1, &m), -1);
    EXPECT_EQ(KZcalc_geoms_tri_point2expand(0, 2, strip, 0, 1, &m), -1);
}

TEST(CalcTriset, HolesOfSurfaces) {
    // counts holds the number of edges per loop, and edges holds their node pairs loop after loop.
    // In the square the diagonal runs 2 to 0 in one triangle and 0 to 2 in the other, so it
    // cancels and four edges remain. The open flag is 1 in the case that has a closed loop beside
    // edges that never close; the unclosed pair alone gives 0.
    struct Case {
        std::vector<int32_t> tris;
        std::vector<int32_t> counts, edges;
        int32_t open;
    } cases[] = {
        {{0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0}, {}, {}, 0},           // closed tetrahedron
        {{4, 5, 6}, {3}, {4, 5, 5, 6, 6, 4}, 0},                     // one triangle
        {{0, 1, 2, 0, 2, 3}, {4}, {0, 1, 1, 2, 2, 3, 3, 0}, 0},      // square
        {{0, 1, 2, 10, 11, 12}, {3, 3}, {0, 1, 1, 2, 2, 0, 10, 11, 11, 12, 12, 10}, 0},
        // A pair sharing an edge in the same direction: its boundary never closes.
        {{0, 1, 2, 0, 1, 3}, {}, {}, 0},
        {{0, 1, 2, 10, 11, 12, 10, 11, 13}, {3}, {0, 1, 1, 2, 2, 0}, 1},
    };
    for (const auto& c : cases) {
        int32_t nloop = -1, open = -1;
        int32_t *counts = nullptr, *edges = nullptr;
        ASSERT_EQ(KZcalc_geoms_tri_hole(static_cast<int32_t>(c.tris.size() / 3), c.tris.data(), &nloop, &counts,
                                        &edges, &open), 1);
        ASSERT_EQ(nloop, static_cast<int32_t>(c.counts.size()));
        EXPECT_EQ(open, c.open);
        // Without loops the arrays may be null, so they are not read.
        if (nloop > 0) {
            EXPECT_EQ(std::vector<int32_t>(counts, counts + nloop), c.counts);
            EXPECT_EQ(std::vector<int32_t>(edges, edges + c.edges.size()), c.edges);
        }
        Kfree(&counts);
        Kfree(&edges);
    }
    int32_t nloop, open, *counts = nullptr, *edges = nullptr;
    ASSERT_EQ(KZcalc_geoms_tri_hole(0, nullptr, &nloop, &counts, &edges, &open), 1);
    EXPECT_EQ(nloop, 0);
    EXPECT_EQ(counts, nullptr);
}

TEST(CalcTriset, NormalsCentroidsAndMembership) {
    const float coords[15] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, 1, 0};
    const float above[3] = {1, 1, 5};
    const int32_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    float n[3];
    KZcalc_geoms_lines_norm(coords, above, 4, lines, n);
    // Each side gives (A - P) x (B - A) = a unit vector with z 2 / sqrt(104); the mean is not renormalised.
    EXPECT_NEAR(n[2], 2 / std::sqrt(104.0), 1e-6);
    // Opposite sides cancel: edge 0-1 gives (0, -10, 2) and edge 2-3 gives (0, 10, 2) before
    // scaling.
    EXPECT_NEAR(n[0], 0, 1e-6);
    EXPECT_NEAR(n[1], 0, 1e-6);
    // An edge from a node to itself has no direction, and the result falls back to (0, 0, 1).
    const int32_t none[2] = {0, 0};
    KZcalc_geoms_lines_norm(coords, above, 1, none, n);
    EXPECT_EQ(n[2], 1);
    EXPECT_EQ(n[0], 0);

    const int32_t list[4] = {0, 1, 2, 3};
    float c[3];
    KZcalc_geoms_centre(coords, 4, list, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 1);
    KZcalc_geoms_centre(coords, 0, list, c);
    EXPECT_EQ(c[0], 0);
    int32_t node;
    // Both nodes are equally far from their midpoint (1, 1, 0), and the first in the list wins.
    // With node 4 added, it lies exactly on the centroid and is chosen.
    const int32_t two[2] = {2, 0};
    KZcalc_geoms_centre_nlist(coords, 2, two, &node);
    EXPECT_EQ(node, 2);
    const int32_t five[5] = {0, 1, 2, 3, 4};
    KZcalc_geoms_centre_nlist(coords, 5, five, &node);
    EXPECT_EQ(node, 4);
    KZcalc_geoms_centre_nlist(coords, 0, five, &node);
    EXPECT_EQ(node, -1);

    const int32_t tri[3] = {3, 7, 9};
    EXPECT_EQ(KZcalc_geoms_tri_includes_node(tri, 7), 1);
    EXPECT_EQ(KZcalc_geoms_tri_includes_node(tri, 8), 0);
    // List entries that match a corner are counted, not distinct corners: 3, 3, 3 passes although
    // 7 and 9 are absent. Callers that need real containment must pass lists without duplicates.
    const int32_t l1[5] = {1, 9, 3, 4, 7}, l2[3] = {9, 3, 4}, l3[3] = {3, 3, 3};
    EXPECT_EQ(KZcalc_geoms_nodes_include_tri(5, l1, tri), 1);
    EXPECT_EQ(KZcalc_geoms_nodes_include_tri(3, l2, tri), 0);
    EXPECT_EQ(KZcalc_geoms_nodes_include_tri(3, l3, tri), 1);
    EXPECT_EQ(KZcalc_geoms_nodes_include_tri(0, l1, tri), 0);
}
