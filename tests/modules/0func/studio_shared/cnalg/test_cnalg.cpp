#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "cnalg/KZcnalg.h"

namespace {

struct Mesh {
    std::vector<float> pts;
    std::vector<int32_t> tri;
    int add(float x, float y, float z) {
        pts.insert(pts.end(), {x, y, z});
        return static_cast<int>(pts.size() / 3 - 1);
    }
};

// Axis-aligned box [lo, hi]^3 whose faces are split into m x m squares, each cut along a diagonal.
Mesh grid_cube(float lo, float hi, int m) {
    Mesh mesh;
    std::map<std::array<int, 3>, int> ids;
    auto vid = [&](int i, int j, int k) {
        auto key = std::array<int, 3>{i, j, k};
        auto it = ids.find(key);
        if (it != ids.end()) return it->second;
        const float s = (hi - lo) / static_cast<float>(m);
        const int id = mesh.add(lo + s * i, lo + s * j, lo + s * k);
        ids[key] = id;
        return id;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side <= m; side += m)
            for (int a = 0; a < m; ++a)
                for (int b = 0; b < m; ++b) {
                    auto at = [&](int u, int v) {
                        int c[3];
                        c[axis] = side;
                        c[(axis + 1) % 3] = u;
                        c[(axis + 2) % 3] = v;
                        return vid(c[0], c[1], c[2]);
                    };
                    const int p00 = at(a, b), p10 = at(a + 1, b), p11 = at(a + 1, b + 1), p01 = at(a, b + 1);
                    mesh.tri.insert(mesh.tri.end(), {p00, p10, p11, p00, p11, p01});
                }
    return mesh;
}

// Sphere of radius r around the origin from a latitude-longitude grid.
Mesh sphere(float r, int nlat, int nlon) {
    Mesh mesh;
    const double pi = 3.14159265358979323846;
    const int north = mesh.add(0, 0, r);
    std::vector<int> ring;
    for (int i = 1; i < nlat; ++i)
        for (int j = 0; j < nlon; ++j) {
            const double th = pi * i / nlat, ph = 2 * pi * j / nlon;
            mesh.add(static_cast<float>(r * std::sin(th) * std::cos(ph)), static_cast<float>(r * std::sin(th) * std::sin(ph)),
                     static_cast<float>(r * std::cos(th)));
        }
    const int south = mesh.add(0, 0, -r);
    auto id = [&](int i, int j) { return 1 + (i - 1) * nlon + (j % nlon); };
    for (int j = 0; j < nlon; ++j) {
        mesh.tri.insert(mesh.tri.end(), {north, id(1, j), id(1, j + 1)});
        mesh.tri.insert(mesh.tri.end(), {south, id(nlat - 1, j + 1), id(nlat - 1, j)});
        for (int i = 1; i < nlat - 1; ++i)
            mesh.tri.insert(mesh.tri.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
    return mesh;
}

void add(CrossingNumberAlgorithm& c, const Mesh& m) {
    c.add_surface(m.pts.data(), static_cast<int64_t>(m.pts.size() / 3), m.tri.data(), static_cast<int64_t>(m.tri.size() / 3));
}

int g_reports = 0;
void count_report(const std::string&) { ++g_reports; }

}  // namespace

TEST(CrossingNumber, RaysThroughEdgesAndVerticesCountOnce) {
    CrossingNumberAlgorithm c;
    add(c, grid_cube(0, 1, 1));  // 12 triangles
    const float inside[][3] = {{0.5f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.7f, 0.7f}, {0.9f, 0.25f, 0.25f}};
    for (auto& p : inside) EXPECT_EQ(c.index_of_point(p), 0) << p[0] << "," << p[1] << "," << p[2];
    const float outside[][3] = {{1.5f, 0.5f, 0.5f}, {0.5f, -0.1f, 0.5f}, {0.5f, 0.5f, 2.0f}};
    for (auto& p : outside) EXPECT_EQ(c.index_of_point(p), -1);

    // Faces split into 2 x 2 squares: the ray from the centre meets the vertex shared by six triangles.
    CrossingNumberAlgorithm g;
    add(g, grid_cube(0, 1, 2));
    const float on_grid[][3] = {{0.5f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.25f}, {0.1f, 0.25f, 0.75f}};
    for (auto& p : on_grid) EXPECT_EQ(g.index_of_point(p), 0) << p[0] << "," << p[1] << "," << p[2];
    // A point on the surface counts its face: on the face x = 0 it sees that face and x = 1.
    const float on_face[3] = {1.0f, 0.3f, 0.3f};
    EXPECT_EQ(g.index_of_point(on_face), 0);
}

TEST(CrossingNumber, AgreesWithTheDistanceOnASphere) {
    const float r = 10.0f;
    Mesh m = sphere(r, 60, 90);  // 10,680 triangles: a 10 x 10 x 10 grid
    CrossingNumberAlgorithm c;
    add(c, m);
    EXPECT_EQ(c.grid(0).counts[0], 10);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-12.0f, 12.0f);
    std::vector<float> pts;
    std::vector<int> want;
    while (want.size() < 4000) {
        const float p[3] = {u(rng), u(rng), u(rng)};
        const float d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (std::fabs(d - r) < 0.2f) continue;  // the facets lie within 0.2 of the sphere
        pts.insert(pts.end(), p, p + 3);
        want.push_back(d < r ? 0 : -1);
    }
    // Points whose ray passes exactly through mesh vertices and edges' end points.
    for (size_t v = 0; v < m.pts.size() / 3; ++v) {
        const float y = m.pts[v * 3 + 1], z = m.pts[v * 3 + 2];
        if (y * y + z * z > 0.8f * r * r) continue;
        pts.insert(pts.end(), {0.0f, y, z});
        want.push_back(0);
    }
    std::vector<int32_t> got(want.size(), 99);
    ASSERT_EQ(c.thread_index_of_point(pts.data(), static_cast<int64_t>(want.size()), 3, got.data()), 1);
    int wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) wrong += got[i] != want[i];
    EXPECT_EQ(wrong, 0);
}

TEST(CrossingNumber, SurfacesAreAnsweredInOrderOfAddition) {
    const Mesh outer = grid_cube(-2, 2, 1), inner = grid_cube(-1, 1, 1), empty;
    const float deep[3] = {0.1f, 0.2f, 0.3f}, between[3] = {1.5f, 0.2f, 0.3f};
    CrossingNumberAlgorithm a;
    add(a, empty);  // no triangles: takes no index
    add(a, outer);
    add(a, inner);
    EXPECT_EQ(a.surface_count(), 2);
    EXPECT_EQ(a.index_of_point(deep), 0);
    EXPECT_EQ(a.index_of_point(between), 0);
    CrossingNumberAlgorithm b;
    add(b, inner);
    add(b, outer);
    EXPECT_EQ(b.index_of_point(deep), 0);
    EXPECT_EQ(b.index_of_point(between), 1);
}

TEST(CrossingNumber, GridSizeFollowsTheTriangleCountWithinItsBudget) {
    struct Case {
        int64_t ntri;
        int cells;
    } cases[] = {{9999, 1}, {10000, 10}, {1000000, CrossingNumberAlgorithm::kMaxCellsPerAxis}};
    for (const auto& k : cases) {
        // small separate triangles laid out on a square
        std::vector<float> pts;
        std::vector<int64_t> tri;
        for (int64_t j = 0; j < k.ntri; ++j) {
            const float x = static_cast<float>(j % 100), y0 = static_cast<float>((j / 100) % 100),
                        z = static_cast<float>(j / 10000);
            pts.insert(pts.end(), {x, y0, z, x + 0.5f, y0, z, x, y0 + 0.5f, z + 0.5f});
            tri.insert(tri.end(), {j * 3, j * 3 + 1, j * 3 + 2});
        }
        CrossingNumberAlgorithm c;
        c.add_surface(pts.data(), k.ntri * 3, tri.data(), k.ntri);
        EXPECT_EQ(c.grid(0).counts[0], k.cells) << k.ntri;
        // a point on the box maximum lands in the last cell, never past it
        const float corner[3] = {99.5f, 0.0f, 0.5f};
        EXPECT_EQ(c.index_of_point(corner), -1);
    }
    // One long thin sheet of triangles that each span the whole box: the grid gets coarser
    // instead of holding every triangle in every cell.
    std::vector<float> pts;
    std::vector<int64_t> tri;
    for (int64_t j = 0; j < 200000; ++j) {
        const float z = static_cast<float>(j) * 1e-5f;
        pts.insert(pts.end(), {0, 0, z, 1000, 0, z, 0, 1000, z});
        tri.insert(tri.end(), {j * 3, j * 3 + 1, j * 3 + 2});
    }
    CrossingNumberAlgorithm c;
    c.add_surface(pts.data(), 600000, tri.data(), 200000);
    EXPECT_LT(c.grid(0).counts[0], 100);
    EXPECT_LE(static_cast<int64_t>(c.grid(0).cells.size()), CrossingNumberAlgorithm::kMaxGridEntries);
}

TEST(CrossingNumber, ThreadChunksAndBadCounts) {
    CrossingNumberAlgorithm c;
    add(c, grid_cube(0, 1, 1));
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i) pts.insert(pts.end(), {0.5f, 0.05f + 0.09f * i, 0.5f});
    std::vector<int32_t> res(10, 7);
    EXPECT_EQ(c.thread_index_of_point(pts.data(), 10, -1, res.data()), -1);
    EXPECT_EQ(res[0], 7);  // untouched
    EXPECT_EQ(c.thread_index_of_point(pts.data(), 0, 4, res.data()), 1);
    for (int k : {0, 1, 4, 8, 16}) {
        std::fill(res.begin(), res.end(), 7);
        EXPECT_EQ(c.thread_index_of_point(pts.data(), 10, k, res.data()), 1);
        for (int v : res) EXPECT_EQ(v, 0) << "threads " << k;
    }
    CrossingNumberAlgorithm* p = CNA_create();
    const Mesh m = grid_cube(0, 1, 1);
    CNA_call_add_surface(p, m.pts.data(), static_cast<int>(m.pts.size() / 3), m.tri.data(), static_cast<int>(m.tri.size() / 3));
    const float q[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(CNA_call_index_of_point(p, q), 0);
    EXPECT_EQ(CNA_call_thread_index_of_point(p, pts.data(), 10, -2, res.data()), -1);
    CNA_delete(p);
    CNA_delete(nullptr);
}

TEST(CrossingNumber, EquationAndLineTriangleRelation) {
    const double m[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
    const double v[3] = {2, 8, 4};
    double ans[3] = {-1, -1, -1};
    ASSERT_EQ(solve_equation(m, v, ans), 1);
    EXPECT_DOUBLE_EQ(ans[0], 1);
    EXPECT_DOUBLE_EQ(ans[1], 2);
    EXPECT_DOUBLE_EQ(ans[2], 3);
    const double sing[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    double keep[3] = {5, 5, 5};
    EXPECT_EQ(solve_equation(sing, v, keep), -1);
    EXPECT_EQ(keep[0], 5);

    const float p[3] = {0.25f, 0.25f, -1.0f};
    const double dz[3] = {0, 0, 1};
    const double tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    double cross[3], t = 0;
    EXPECT_TRUE(CrossingNumberAlgorithm::line_tri_relation(p, dz, tri, cross, &t));
    EXPECT_DOUBLE_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(cross[2], 0.0);
    const float corner[3] = {1.0f, 0.0f, 3.0f};  // a corner counts
    EXPECT_TRUE(CrossingNumberAlgorithm::line_tri_relation(corner, dz, tri, cross, &t));
    const float miss[3] = {0.75f, 0.75f, 0.0f};
    EXPECT_FALSE(CrossingNumberAlgorithm::line_tri_relation(miss, dz, tri, cross, &t));
    // parallel to the triangle: reported through the check reporter
    g_reports = 0;
    kz::set_check_reporter(count_report);
    const double dx[3] = {1, 0, 0};
    EXPECT_FALSE(CrossingNumberAlgorithm::line_tri_relation(p, dx, tri, cross, &t));
    kz::set_check_reporter(nullptr);
    EXPECT_EQ(g_reports, 1);
}

// A few points are answered by testing every triangle, many by the grid, and several threads share the
// points or the surfaces: the answers must not depend on which. Nested surfaces (the first added wins) and
// points whose rays run through mesh vertices and edges.
TEST(CrossingNumber, FewPointsManyPointsAndThreadsGiveOneAnswer) {
    const Mesh surfaces[] = {grid_cube(-4, 4, 2), sphere(10, 60, 90), grid_cube(-11, 11, 3)};
    auto fresh = [&](CrossingNumberAlgorithm& c) {
        for (const Mesh& m : surfaces) add(c, m);
    };
    std::vector<float> pts;
    const Mesh& s = surfaces[1];
    for (size_t v = 0; v < s.pts.size() / 3; v += 37) pts.insert(pts.end(), {0.0f, s.pts[v * 3 + 1], s.pts[v * 3 + 2]});
    for (float y : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f, 11.0f})
        for (float z : {-11.0f, -4.0f, 0.0f, 2.0f, 4.0f}) pts.insert(pts.end(), {-6.0f, y, z});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-12.0f, 12.0f);
    for (int i = 0; i < 100; ++i) pts.insert(pts.end(), {u(rng), u(rng), u(rng)});
    const int64_t n = static_cast<int64_t>(pts.size() / 3);

    // every point on an object of its own: answered without a grid
    std::vector<int32_t> one_by_one(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        CrossingNumberAlgorithm c;
        fresh(c);
        one_by_one[static_cast<size_t>(i)] = c.index_of_point(&pts[static_cast<size_t>(i * 3)]);
    }
    int kinds[4] = {0, 0, 0, 0};
    for (int r : one_by_one) ++kinds[r + 1];
    for (int k : kinds) EXPECT_GT(k, 0);  // each surface answers some point, and some point is in none

    for (int threads : {1, 3, 8}) {
        // all points at once: the grid
        CrossingNumberAlgorithm all;
        fresh(all);
        std::vector<int32_t> got(static_cast<size_t>(n), 99);
        ASSERT_EQ(all.thread_index_of_point(pts.data(), n, threads, got.data()), 1);
        EXPECT_EQ(got, one_by_one) << "grid, threads " << threads;
        // batches of a few points, each on a fresh object: every triangle tested, one surface per thread
        std::fill(got.begin(), got.end(), 99);
        for (int64_t b = 0; b < n; b += 20) {
            CrossingNumberAlgorithm c;
            fresh(c);
            const int64_t m = std::min<int64_t>(20, n - b);
            ASSERT_EQ(c.thread_index_of_point(&pts[static_cast<size_t>(b * 3)], m, threads, &got[static_cast<size_t>(b)]), 1);
        }
        EXPECT_EQ(got, one_by_one) << "few points, threads " << threads;
    }
}
