/*
 * Checks the contact functions on small meshes, mostly with results that can be worked out by
 * hand. KZcalc_touch_presort sorts the triangles of one surface into the cells of a KtouchGrid,
 * and KZcalc_touch_length then measures a second surface against that grid, so the presort must
 * come first and one grid can serve several measurements. Gap arrays and node lists come back
 * through pointers that the tests release with Kfree before the next call fills them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "calc/KZcalc_contact.h"
#include "misc/KZmisc.h"
#include "test_util.h"

namespace {

// Frees the triangle data, the radii and each cell's own list; the struct itself stays with the
// caller.
void release(KtouchGrid* g) {
    Kfree(&g->tridata);
    Kfree(&g->triradius);
    for (auto& c : g->cell) Kfree(&c);
}

// Unit square at z = 0 facing +z, and one at z = 0.5 facing -z.
const float kLow[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const int32_t kLowTris[6] = {0, 1, 2, 0, 2, 3};
const float kHigh[12] = {0, 0, 0.5f, 0, 1, 0.5f, 1, 1, 0.5f, 1, 0, 0.5f};
const int32_t kHighTris[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

TEST(CalcContact, PresortOfOneTriangleFillsEveryCell) {
    KtouchGrid g;
    const float c[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int32_t t[3] = {0, 1, 2};
    ASSERT_EQ(KZcalc_touch_presort(1, c, t, &g), 1);
    for (int i = 0; i < 729; i++) {
        ASSERT_EQ(g.ncell[i], 1);
        EXPECT_EQ(g.cell[i][0], 0);
    }
    // Ten edges bound the nine cells of an axis, reaching 0.1 beyond the triangle: x from 0 to 1
    // gives -0.1 and 1.1, and the flat z range still ends at 0.1, so the cells have thickness.
    EXPECT_FLOAT_EQ(g.edge[0][0], -0.1f);
    EXPECT_FLOAT_EQ(g.edge[0][9], 1.1f);
    EXPECT_FLOAT_EQ(g.edge[2][9], 0.1f);
    // From the centroid (1/3, 1/3, 0) to the farthest corner (1, 0, 0): sqrt(4/9 + 1/9).
    EXPECT_NEAR(g.triradius[0], std::sqrt(5.0) / 3, 1e-6);
    release(&g);
    EXPECT_EQ(KZcalc_touch_presort(0, c, t, &g), 0);
    EXPECT_EQ(g.tridata, nullptr);
    EXPECT_EQ(g.edge[1][4], 4);
}

TEST(CalcContact, SignedGapsBetweenFacingSquares) {
    KtouchGrid g;
    ASSERT_EQ(KZcalc_touch_presort(2, kHigh, kHighTris, &g), 1);
    const float o[3] = {0, 0, 0};
    int32_t cnt;
    float sum, vec[3], ang[3], *gaps = nullptr;
    const float one = 1, short_limit = 0.4f;
    ASSERT_EQ(KZcalc_touch_length(&g, 2, kLow, kLowTris, o, nullptr, &one, &cnt, &sum, vec, ang, &gaps), 1);
    EXPECT_EQ(cnt, 2);
    // Facing surfaces that do not touch give negative gaps here, while the sum is +1, the two
    // magnitudes 0.5 + 0.5.
    EXPECT_NEAR(gaps[0], -0.5, 1e-6);
    EXPECT_NEAR(gaps[1], -0.5, 1e-6);
    EXPECT_NEAR(sum, 1, 1e-6);
    EXPECT_NEAR(vec[2], 1, 1e-6);
    EXPECT_NEAR(vec[0], 0, 1e-6);
    Kfree(&gaps);

    ASSERT_EQ(KZcalc_touch_length(&g, 2, kLow, kLowTris, o, nullptr, &short_limit, &cnt, &sum, vec, ang, &gaps), 1);
    EXPECT_EQ(cnt, 0);
    // The distance 0.5 lies beyond the limit 0.4, so nothing is counted and the slot holds the
    // limit itself instead of a distance.
    EXPECT_EQ(gaps[0], short_limit);
    Kfree(&gaps);

    const unsigned char mask[2] = {0, 1};
    ASSERT_EQ(KZcalc_touch_length(&g, 2, kLow, kLowTris, o, mask, &one, &cnt, &sum, vec, ang, &gaps), 1);
    EXPECT_EQ(cnt, 1);
    // A masked-off triangle keeps its slot, filled with the limit, so gaps stays indexed by
    // triangle number.
    EXPECT_EQ(gaps[0], one);
    EXPECT_NEAR(gaps[1], -0.5, 1e-6);
    Kfree(&gaps);

    // A triangle standing across the squares: its probe misses, the nearest centroid gives the gap.
    const float side[9] = {0.5f, 0, 0.2f, 0.5f, 1, 0.2f, 0.5f, 0.5f, 0.7f};
    const int32_t st[3] = {0, 1, 2};
    ASSERT_EQ(KZcalc_touch_length(&g, 1, side, st, o, nullptr, &one, &cnt, &sum, vec, ang, &gaps), 1);
    EXPECT_EQ(cnt, 1);
    // The centroid (0.5, 0.5, 1.1/3) is equally far from both centroids of the upper square, (1/3,
    // 2/3, 0.5) and (2/3, 1/3, 0.5): 1/6 off in x and in y, about 0.271 in all.
    const double want = std::sqrt(2.0 / 36 + std::pow(0.5 - 1.1 / 3, 2));
    EXPECT_NEAR(std::fabs(gaps[0]), want, 1e-5);
    Kfree(&gaps);

    EXPECT_EQ(KZcalc_touch_length(&g, 0, kLow, kLowTris, o, nullptr, &one, &cnt, &sum, vec, ang, &gaps), 0);
    EXPECT_EQ(gaps, nullptr);
    release(&g);
}

// Two wavy sheets of 40 x 40 nodes, the upper one 0.6 above and waving differently, every fifth of its triangles
// masked off: its gaps and sums, on one thread and on four (the triangles measured in parts), are the same
// bytes, and the same as the one-at-a-time measure gave (pinned).
TEST(CalcContact, GapsAndSumsOfWavySheetsOnAnyThreads) {
    auto sheet = [](float lift, float phase, std::vector<float>& xyz, std::vector<int32_t>& tri) {
        const int n = 40;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float x = i * 0.25f, y = j * 0.25f;
                xyz.insert(xyz.end(), {x, y, lift + 0.4f * std::sin(x / 1.3f + phase) * std::cos(y / 1.7f)});
            }
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int32_t a = i + j * n, b = a + 1, c = a + n, d = c + 1;
                tri.insert(tri.end(), {a, b, d, a, d, c});
            }
    };
    std::vector<float> base_xyz, move_xyz;
    std::vector<int32_t> base_tri, move_tri;
    sheet(0, 0, base_xyz, base_tri);
    sheet(0.6f, 0.9f, move_xyz, move_tri);
    const int32_t nb = static_cast<int32_t>(base_tri.size() / 3), nm = static_cast<int32_t>(move_tri.size() / 3);
    std::vector<unsigned char> mask(nm);
    for (int32_t q = 0; q < nm; ++q) mask[q] = q % 5 != 2;
    auto measure = [&](const char* threads) {
        kz_test::ThreadSetting setting(threads);
        KtouchGrid g;
        EXPECT_EQ(KZcalc_touch_presort(nb, base_xyz.data(), base_tri.data(), &g), 1);
        const float o[3] = {5, 5, 0}, limit = 0.75f;
        int32_t cnt = 0;
        float sum = 0, vec[3], ang[3], *gaps = nullptr;
        EXPECT_EQ(KZcalc_touch_length(&g, nm, move_xyz.data(), move_tri.data(), o, mask.data(), &limit, &cnt, &sum,
                                      vec, ang, &gaps),
                  1);
        // FNV-1a over the gaps, the count and the sums
        uint64_t h = 1469598103934665603ull;
        // The hash carries on from call to call, so the order of the mix calls is part of the
        // pinned value. Working on bytes, it also tells 0.0 from -0.0.
        auto mix = [&](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
        };
        mix(gaps, sizeof(float) * nm);
        mix(&cnt, sizeof cnt);
        mix(&sum, sizeof sum);
        mix(vec, sizeof vec);
        mix(ang, sizeof ang);
        // Keeps the hash from covering trivial data: of 3042 triangles, more than 760 must have
        // been measured. The mask alone drops 608.
        EXPECT_GT(cnt, nm / 4);
        EXPECT_LT(cnt, nm);
        Kfree(&gaps);
        release(&g);
        return h;
    };
    const uint64_t one = measure("1");
    EXPECT_EQ(measure("4"), one);
    EXPECT_EQ(one, 1224434203086183408ull);
}

TEST(CalcContact, DegreeAndPiercedTriangles) {
    const float o[3] = {0, 0, 0}, p[3] = {1, 0, 0}, q[3] = {0, 1, 0};
    double a[3];
    KZcalc_touch_degree(o, p, q, a);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
    // Radians, turning from the second argument to the third around the first; swapping the two
    // flips the sign.
    EXPECT_NEAR(a[2], M_PI / 2, 1e-12);
    KZcalc_touch_degree(o, q, p, a);
    EXPECT_NEAR(a[2], -M_PI / 2, 1e-12);

    const unsigned char all[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
    const float seg[6] = {0.7f, 0.2f, 0, 0.7f, 0.2f, 1};
    int32_t cnt = -1, *tl = nullptr, *rl = nullptr;
    // The segment rises at x = 0.7, y = 0.2. Triangle 0 covers the half with y > x and triangle 1
    // the half with x > y, so only triangle 1 is pierced.
    ASSERT_EQ(KZcalc_touch_extract(2, kHigh, kHighTris, all, seg, &cnt, &tl, &rl), 1);
    ASSERT_EQ(cnt, 1);
    EXPECT_EQ(tl[0], 1);
    EXPECT_EQ(rl[0], 9);
    Kfree(&tl);
    Kfree(&rl);
    EXPECT_EQ(KZcalc_touch_extract(2, kHigh, kHighTris, none, seg, &cnt, &tl, &rl), 0);
    const float tiny[6] = {0.7f, 0.2f, 0, 0.7f, 0.2f, 1e-6f};
    EXPECT_EQ(KZcalc_touch_extract(2, kHigh, kHighTris, all, tiny, &cnt, &tl, &rl), -1);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(tl, nullptr);
    EXPECT_EQ(rl, nullptr);
}

TEST(CalcContact, SurfaceNodeSelections) {
    // Nodes 0-5; node 1 belongs to no triangle.
    const float values[6] = {10, 0, 5, 40, 30, 20};
    const int32_t tris[6] = {0, 2, 3, 3, 4, 5};
    int32_t cnt, *list = nullptr;
    const float b25 = 25;
    ASSERT_EQ(KZcalc_touch_surfnode_zrange(6, 2, values, tris, 2, &b25, &cnt, &list), 1);
    EXPECT_EQ(std::vector<int32_t>(list, list + cnt), (std::vector<int32_t>{0, 2, 5}));
    Kfree(&list);
    const float b15 = 15;
    // In mode 3 the bound is no plain lower limit: node 5 holds 20, above 15, yet is left out,
    // while nodes 3 and 4 (40 and 30) lie within 15 of the highest value.
    ASSERT_EQ(KZcalc_touch_surfnode_zrange(6, 2, values, tris, 3, &b15, &cnt, &list), 1);
    EXPECT_EQ(std::vector<int32_t>(list, list + cnt), (std::vector<int32_t>{3, 4}));
    Kfree(&list);
    ASSERT_EQ(KZcalc_touch_surfnode_zrange(6, 2, values, tris, 4, &b15, &cnt, &list), 1);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(list, nullptr);

    // The three lowest values belong to nodes 1, 2 and 0, but node 1 is in no triangle, so asking
    // for three yields two. The list is ordered by value, not by node number.
    ASSERT_EQ(KZcalc_touch_surfnode_znum(6, 2, values, tris, 0, 3, &cnt, &list), 1);
    EXPECT_EQ(std::vector<int32_t>(list, list + cnt), (std::vector<int32_t>{2, 0}));
    Kfree(&list);
    ASSERT_EQ(KZcalc_touch_surfnode_znum(6, 2, values, tris, 1, 2, &cnt, &list), 1);
    EXPECT_EQ(std::vector<int32_t>(list, list + cnt), (std::vector<int32_t>{3, 4}));
    Kfree(&list);
    // More extreme nodes asked for than exist: all surface nodes, no read past the values.
    ASSERT_EQ(KZcalc_touch_surfnode_znum(6, 2, values, tris, 1, 100, &cnt, &list), 1);
    EXPECT_EQ(cnt, 5);
    Kfree(&list);

    // Inside the plane z = 0 facing up: the surface nodes with z >= 0.
    const float coords[18] = {0, 0, 1, 0, 0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 3, 0, 0, -2};
    const float plane[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    const int32_t pt[3] = {0, 1, 2};
    // Node 3 lies in the plane and counts as inside; node 1, at z = 2, is left out because no
    // triangle uses it.
    ASSERT_EQ(KZcalc_touch_surfnode_tetrain(6, 2, coords, tris, 1, plane, pt, &cnt, &list), 1);
    EXPECT_EQ(std::vector<int32_t>(list, list + cnt), (std::vector<int32_t>{0, 3, 4}));
    Kfree(&list);
}
