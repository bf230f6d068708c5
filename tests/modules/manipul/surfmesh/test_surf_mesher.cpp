// The ROI surface mesher and the relaxation with crossing repair, called directly on synthetic regions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "manipul/surfmesh/KZsurf_mesh.h"
#include "module_fixture.h"
#include "surfmesh_util.h"
#include "test_util.h"

using surfmesh_test::BitVolume;

namespace {

class SurfMesher : public KitFixture {
protected:
    OMobj_id field() {
        load("Mesh out;");
        return obj("out");
    }
    // The field's points and triangles.
    void read_surface(OMobj_id f, std::vector<float>& xyz, std::vector<int>& tris) {
        xyz.clear();
        tris.clear();
        int nn = 0, ns = 0;
        ASSERT_EQ(FLDget_nnodes(f, &nn), 1);
        if (nn == 0) return;
        float* c = nullptr;
        int n = 0;
        ASSERT_EQ(FLDget_coord(f, &c, &n, OM_GET_ARRAY_RD), 1);
        xyz.assign(c, c + n);
        ARRfree(c);
        ASSERT_EQ(FLDget_ncell_sets(f, &ns), 1);
        ASSERT_EQ(ns, 1);
        OMobj_id cs = OMnull_obj;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        char name[32] = {};
        FLDget_cell_set_name(cs, name, sizeof name);
        EXPECT_STREQ(name, "Tri");
        xp_long* conn = nullptr;
        xp_long m = 0;
        ASSERT_EQ(FLDget_node_connect_w(cs, &conn, &m, OM_GET_ARRAY_RD), 1);
        tris.assign(conn, conn + m);
        ARRfree(conn);
    }
};

// The raw surface of a region, before relaxation: grid, kept tetrahedra and boundary faces.
struct Raw {
    int32_t dims[3] = {};
    int32_t counts[3] = {};
    double roivol = 0;
    KgeomBuilder* b = nullptr;
    explicit Raw(const PRJform_roibit& r, double size) {
        float *xs, *ys, *zs, *values;
        EXPECT_EQ(KZfunc_surf_mesh_makevol(&r, &size, dims, &xs, &ys, &zs, &values, &roivol), 1);
        std::vector<unsigned char> mask(static_cast<size_t>(dims[0] - 1) * (dims[1] - 1) * (dims[2] - 1));
        KZfunc_surf_mesh_extrtri(dims, values, mask.data());
        b = KZgeom_create(0);
        EXPECT_EQ(KZfunc_surf_mesh_maketri(dims, xs, ys, zs, mask.data(), b, counts), 1);
        std::free(xs), std::free(ys), std::free(zs), std::free(values);
    }
    ~Raw() { KZgeom_free(b); }
    std::vector<float> points() const { return {b->points, b->points + 3 * b->point_count}; }
    std::vector<int> tris() const {
        const auto& l = b->lists[KGEOM_TRI];
        return {l.nodes, l.nodes + 3 * l.count};
    }
};

// The grid values of a region with a fractional element size (between voxel positions): the same bits
// whether one thread or eight sample them.
TEST_F(SurfMesher, GridValuesOnAnyThreads) {
    const BitVolume v(512, 40, 12, [](int i, int j, int k) { return (i * 7 + j * 3 + k * 5) % 11 < 5 || (i / 40 + j / 9) % 3 == 0; },
                      0.5);
    const double size = 0.35;
    auto values = [&](const char* threads) {
        const kz_test::ThreadSetting setting(threads);
        int32_t dims[3];
        float *xs, *ys, *zs, *vals;
        double roivol;
        EXPECT_EQ(KZfunc_surf_mesh_makevol(&v.r, &size, dims, &xs, &ys, &zs, &vals, &roivol), 1);
        std::vector<float> out(vals, vals + static_cast<size_t>(dims[0]) * dims[1] * dims[2]);
        std::free(xs), std::free(ys), std::free(zs), std::free(vals);
        return out;
    };
    const std::vector<float> one = values("1"), eight = values("8");
    ASSERT_EQ(one.size(), eight.size());
    EXPECT_EQ(std::memcmp(one.data(), eight.data(), one.size() * sizeof(float)), 0);
    int fractional = 0;
    for (float x : one) fractional += x > 0.0f && x < 1.0f;
    EXPECT_GT(fractional, 1000);
}

// FNV-1a over bytes.
uint64_t digest(const void* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    return h;
}

// A bent shaft with a head and two knuckles in a volume of 0.5 x 0.5 x 1.0 voxels, like a small femur.
struct SmallFemur {
    BitVolume v;
    SmallFemur()
        : v(140, 110, 90, [](int i, int j, int k) {
              const double x = 0.5 * i, y = 0.5 * j, z = 1.0 * k;
              const double sx = 30.0 + 0.08 * (z - 10.0), sy = 27.0;
              const auto sq = [](double a) { return a * a; };
              const bool shaft = z >= 10.0 && z <= 72.0 && sq(x - sx) + sq(y - sy) <= sq(7.0);
              const bool head = sq(x - 42.0) + sq(y - 27.0) + sq(z - 76.0) <= sq(11.0);
              const bool knuckles = sq(x - 24.0) + sq(y - 27.0) + sq(z - 11.0) <= sq(9.0) ||
                                    sq(x - 37.0) + sq(y - 29.0) + sq(z - 10.0) <= sq(8.5);
              return shaft || head || knuckles;
          }, 0.5) {
        for (size_t k = 0; k < v.z.size(); ++k) v.z[k] = static_cast<double>(k);
    }
};

// The raw surface and the relaxed one of a femur-like region, pinned, and the same on one thread or many.
TEST_F(SurfMesher, FemurSurfacesArePinnedAndTheSameOnAnyThreads) {
    const SmallFemur femur;
    struct Case {
        double size;
        uint64_t values;  // the grid values
        int raw_points, raw_tris;
        uint64_t raw, relaxed;
    };
    const Case cases[] = {
        {1.0, 10430848574554632307ull, 4692, 9380, 2197036561735068103ull, 366833166500555535ull},
        {0.7, 8385666218824103781ull, 10099, 20194, 4294003190497462993ull, 7289609924297196742ull},
    };
    OMobj_id f = field();
    for (const Case& c : cases) {
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << ", " << threads << " threads");
            const kz_test::ThreadSetting setting(threads);
            {
                int32_t dims[3];
                float *xs, *ys, *zs, *vals;
                double size = c.size, roivol;
                ASSERT_EQ(KZfunc_surf_mesh_makevol(&femur.v.r, &size, dims, &xs, &ys, &zs, &vals, &roivol), 1);
                EXPECT_EQ(digest(vals, sizeof(float) * dims[0] * dims[1] * dims[2]), c.values);
                std::free(xs), std::free(ys), std::free(zs), std::free(vals);
            }
            const Raw raw(femur.v.r, c.size);
            const std::vector<float> rp = raw.points();
            const std::vector<int> rt = raw.tris();
            EXPECT_EQ(static_cast<int>(rp.size() / 3), c.raw_points);
            EXPECT_EQ(static_cast<int>(rt.size() / 3), c.raw_tris);
            EXPECT_EQ(digest(rt.data(), rt.size() * sizeof(int), digest(rp.data(), rp.size() * sizeof(float))), c.raw);
            double size = c.size, roivol = 0, meshvol = 0;
            int err = -1;
            ASSERT_EQ(KZfunc_surf_mesh_main(&femur.v.r, &size, f, &roivol, &meshvol, &err), 1);
            ASSERT_EQ(err, 0);
            std::vector<float> xyz;
            std::vector<int> tris;
            read_surface(f, xyz, tris);
            EXPECT_EQ(tris, rt);
            EXPECT_NE(xyz, rp);
            uint64_t h = digest(tris.data(), tris.size() * sizeof(int), digest(xyz.data(), xyz.size() * sizeof(float)));
            h = digest(&meshvol, sizeof meshvol, digest(&roivol, sizeof roivol, h));
            EXPECT_EQ(h, c.relaxed);
        }
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SurfMesher, SingleCellKeepsOnlyItsCentralTetrahedron) {
    // a 2x2x2 block of voxels on a unit grid: one cell with eight inside corners, nothing around it
    BitVolume v(6, 6, 6, [](int i, int j, int k) { return i >= 2 && i <= 3 && j >= 2 && j <= 3 && k >= 2 && k <= 3; });
    {
        Raw raw(v.r, 1.0);
        EXPECT_EQ(raw.dims[0], 6);
        EXPECT_EQ(raw.counts[0], 0);
        EXPECT_EQ(raw.counts[1], 1);
        EXPECT_EQ(raw.counts[2], 1);
        EXPECT_DOUBLE_EQ(raw.roivol, 8.0);
        // cell (2, 2, 2) is even: the central tetrahedron joins corners 1, 3, 4, 6; its faces in table order
        EXPECT_EQ(raw.points(), (std::vector<float>{2, 3, 2, 3, 2, 2, 2, 2, 3, 3, 3, 3}));
        EXPECT_EQ(raw.tris(), (std::vector<int>{0, 1, 2, 2, 3, 0, 2, 1, 3, 1, 0, 3}));
        EXPECT_TRUE(surfmesh_test::closed_and_oriented(raw.tris()));
        EXPECT_GT(surfmesh_test::signed_volume(raw.points(), raw.tris()), 0.0);
    }
    OMobj_id f = field();
    double size = 1.0, roivol = 0, meshvol = 0;
    int err = -1;
    ASSERT_EQ(KZfunc_surf_mesh_main(&v.r, &size, f, &roivol, &meshvol, &err), 1);
    EXPECT_EQ(err, 0);
    EXPECT_DOUBLE_EQ(meshvol, 1.0 * (0.33333334 + 0.4));
    std::vector<float> xyz;
    std::vector<int> tris;
    read_surface(f, xyz, tris);
    EXPECT_EQ(xyz.size(), 12u);
    EXPECT_EQ(tris.size(), 12u);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SurfMesher, BallGivesAClosedOutwardSurfaceNearItsVolume) {
    BitVolume v(24, 24, 24, surfmesh_test::ball(11.5, 11.5, 11.5, 8.0));
    OMobj_id f = field();
    for (double size : {1.5, 2.0}) {
        double roivol = 0, meshvol = 0;
        int err = -1;
        ASSERT_EQ(KZfunc_surf_mesh_main(&v.r, &size, f, &roivol, &meshvol, &err), 1);
        ASSERT_EQ(err, 0) << size;
        std::vector<float> xyz;
        std::vector<int> tris;
        read_surface(f, xyz, tris);
        EXPECT_TRUE(surfmesh_test::closed_and_oriented(tris)) << size;
        const double vol = surfmesh_test::signed_volume(xyz, tris);
        const double ball = 4.0 / 3.0 * M_PI * 8.0 * 8.0 * 8.0;
        EXPECT_GT(vol, 0.8 * ball) << size;
        EXPECT_LT(vol, 1.1 * ball) << size;
        EXPECT_NEAR(roivol, ball, 0.05 * ball);
        // relaxation moved the points off the grid towards the boundary
        Raw raw(v.r, size);
        EXPECT_EQ(raw.points().size(), xyz.size());
        EXPECT_NE(raw.points(), xyz);
        EXPECT_LT(surfmesh_test::signed_volume(raw.points(), raw.tris()), vol);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SurfMesher, GridEdgeCases) {
    // an empty region keeps nothing: err 1, empty field, meshvol 0
    BitVolume empty(6, 6, 6, [](int, int, int) { return false; });
    OMobj_id f = field();
    double size = 1.0, roivol = -1, meshvol = -1;
    int err = -1;
    ASSERT_EQ(KZfunc_surf_mesh_main(&empty.r, &size, f, &roivol, &meshvol, &err), 1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(meshvol, 0.0);
    EXPECT_EQ(roivol, 0.0);
    int nn = -1;
    FLDget_nnodes(f, &nn);
    EXPECT_EQ(nn, 0);

    // a size beyond the extent still gives the first and last coordinate
    BitVolume full(4, 4, 4, [](int, int, int) { return true; });
    {
        Raw raw(full.r, 50.0);
        EXPECT_EQ(raw.dims[0], 2);
        EXPECT_EQ(raw.dims[2], 2);
        // one cell whose probes all lie on the last grid layer or outside: nothing is kept
        EXPECT_EQ(raw.counts[0] + raw.counts[1], 0);
    }

    // a grid of more than 2^31 points is refused before anything is allocated
    size = 1e-4;
    ASSERT_EQ(KZfunc_surf_mesh_main(&full.r, &size, f, &roivol, &meshvol, &err), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" surf_mesh : Error!! memory allocation failure!",
                                                    " surf_mesh : Error!! KZfunc_surf_mesh_makevol"}));
}

TEST_F(SurfMesher, FacesBetweenKeptTetrahedraAreNeverEmitted) {
    // a 3x3x3 block of cells: a face shared by two kept tetrahedra (in one cell or across cells) would appear
    // twice, once in each direction, and break the edge pairing; the enclosed volume is that of the kept ones
    BitVolume v(10, 10, 10, [](int i, int j, int k) { return i >= 2 && i <= 5 && j >= 2 && j <= 5 && k >= 2 && k <= 5; });
    Raw raw(v.r, 1.0);
    const auto xyz = raw.points();
    const auto tris = raw.tris();
    EXPECT_TRUE(surfmesh_test::closed_and_oriented(tris));
    EXPECT_EQ(raw.counts[0] + raw.counts[1], 27 * 5 - 4);  // four block corners lose their corner tetrahedron
    EXPECT_NEAR(surfmesh_test::signed_volume(xyz, tris), raw.counts[0] / 6.0 + raw.counts[1] / 3.0, 1e-4);
    for (float c : xyz) EXPECT_TRUE(c >= 2.0f && c <= 5.0f);
}

// ---- relaxation and crossing repair on hand-made surfaces ----

KgeomBuilder* surface(const std::vector<float>& xyz, const std::vector<int>& tris) {
    KgeomBuilder* b = KZgeom_create(0);
    KZgeom_add_points(b, xyz.data(), nullptr, static_cast<int>(xyz.size() / 3));
    KZgeom_add_trilists(b, tris.data(), static_cast<int>(tris.size() / 3));
    return b;
}

TEST_F(SurfMesher, CrossingVerdicts) {
    // triangle 0 in the plane z = 0; the others against it
    struct Case {
        const char* what;
        std::vector<float> other;  // three points of the second triangle
        bool share_edge, share_point;
        int expected;  // chkcross of triangle 0
    };
    const std::vector<float> base = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    const std::vector<Case> cases = {
        {"pierces the middle", {1, 1, -1, 1, 1, 1, 2, 2, 1}, false, false, -1},
        {"above, apart", {1, 1, 1, 2, 1, 1, 1, 2, 1}, false, false, 1},
        {"passes beside", {10, 10, -1, 10, 10, 1, 11, 11, 1}, false, false, 1},
        {"shares an edge and folds through", {4, 0, 0, 0, 4, 0, 1, 1, 0}, true, false, 1},
        {"shares a point, its edges from it skipped", {0, 0, 0, 2, 2, 1, 2, 2, -1}, false, true, -1},
        {"shares a point, touches outside", {0, 0, 0, -1, -1, 1, -1, -1, -1}, false, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<float> xyz = base;
        std::vector<int> tris = {0, 1, 2};
        std::vector<int> second;
        for (int q = 0; q < 3; ++q) {
            const float* p = &c.other[3 * q];
            int found = -1;
            if (c.share_edge || c.share_point)
                for (int k = 0; k < 3; ++k)
                    if (xyz[3 * k] == p[0] && xyz[3 * k + 1] == p[1] && xyz[3 * k + 2] == p[2]) found = k;
            if (found < 0) {
                found = static_cast<int>(xyz.size() / 3);
                xyz.insert(xyz.end(), p, p + 3);
            }
            second.push_back(found);
        }
        tris.insert(tris.end(), second.begin(), second.end());
        KgeomBuilder* b = surface(xyz, tris);
        const int32_t order[2] = {0, 1};
        EXPECT_EQ(KZfunc_surf_mesh_chkcross(b, order, 0, 2, 0, 1.0), c.expected) << c.what;
        KZgeom_free(b);
    }
    // a degenerate triangle always counts as crossing
    KgeomBuilder* b = surface({0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 1, 2});
    const int32_t order[1] = {0};
    EXPECT_EQ(KZfunc_surf_mesh_chkcross(b, order, 0, 1, 0, 1.0), -1);
    KZgeom_free(b);
}

TEST_F(SurfMesher, CrossingAmongMoreThanAThousandCandidatesIsFound) {
    // 1500 upright triangles inside the tested triangle's box but beside it (all pass the box test, none
    // crosses); the last one in the window pierces the tested triangle
    std::vector<float> xyz = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    std::vector<int> tris = {0, 1, 2};
    for (int q = 0; q < 1500; ++q) {
        const float y = 3.0f + 0.0005f * q;
        const int p = static_cast<int>(xyz.size() / 3);
        xyz.insert(xyz.end(), {3, y, -0.5f, 3.5f, y, 0.5f, 3.2f, y, 0.5f});
        tris.insert(tris.end(), {p, p + 1, p + 2});
    }
    const int p = static_cast<int>(xyz.size() / 3);
    xyz.insert(xyz.end(), {2, 1, -1, 2, 1, 1, 2.5f, 1.2f, 1});
    tris.insert(tris.end(), {p, p + 1, p + 2});
    KgeomBuilder* b = surface(xyz, tris);
    const int nt = static_cast<int>(tris.size() / 3);
    std::vector<int32_t> order(nt);
    for (int t = 0; t < nt; ++t) order[t] = t;
    EXPECT_EQ(KZfunc_surf_mesh_chkcross(b, order.data(), 1, nt, 0, 1.0), -1);
    EXPECT_EQ(KZfunc_surf_mesh_chkcross(b, order.data(), 1, nt - 1, 0, 1.0), 1);
    KZgeom_free(b);
}

TEST_F(SurfMesher, CrossingAtTheStartStaysUnresolvedAndPointsReturnToTheirStart) {
    // two triangles crossing as given: open borders, nothing moves in the relaxation, the pull-backs end where
    // they began
    const std::vector<float> xyz = {0, 0, 0, 4, 0, 0, 0, 4, 0, 1, 1, -1, 1, 1, 1, 2, 2, 1};
    KgeomBuilder* b = surface(xyz, {0, 1, 2, 3, 4, 5});
    BitVolume v(6, 6, 6, [](int, int, int) { return true; });
    int unresolved = -1;
    OMpush_status_range(40, 100);
    ASSERT_EQ(KZfunc_surf_mesh_movepnt(&v.r, 1.0, b, &unresolved), 1);
    OMpop_status_range();
    EXPECT_EQ(unresolved, 1);
    for (size_t q = 0; q < xyz.size(); ++q) EXPECT_NEAR(b->points[q], xyz[q], 1e-5) << q;
    KZgeom_free(b);

    // apart: no repair, nothing unresolved
    b = surface({0, 0, 0, 4, 0, 0, 0, 4, 0, 1, 1, 5, 2, 1, 5, 1, 2, 5}, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(KZfunc_surf_mesh_movepnt(&v.r, 1.0, b, &unresolved), 1);
    EXPECT_EQ(unresolved, 0);
    KZgeom_free(b);
}

TEST_F(SurfMesher, OnlyPointsOfACleanFanMove) {
    // a closed octahedron in a solid region: every point is movable and is pushed outward;
    // the same octahedron with one triangle missing: the three points on the open border stay
    const std::vector<float> xyz = {3, 0, 0, -3, 0, 0, 0, 3, 0, 0, -3, 0, 0, 0, 3, 0, 0, -3};
    std::vector<int> tris = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    std::vector<float> shifted = xyz;
    for (size_t q = 0; q < shifted.size(); ++q) shifted[q] += 10.0f;
    BitVolume v(21, 21, 21, [](int, int, int) { return true; });
    int unresolved = -1;
    KgeomBuilder* b = surface(shifted, tris);
    ASSERT_EQ(KZfunc_surf_mesh_movepnt(&v.r, 3.0, b, &unresolved), 1);
    EXPECT_EQ(unresolved, 0);
    for (int p = 0; p < 6; ++p) EXPECT_NE(std::vector<float>(b->points + 3 * p, b->points + 3 * p + 3),
                                          std::vector<float>(&shifted[3 * p], &shifted[3 * p] + 3))
                                    << p;
    KZgeom_free(b);

    tris.resize(tris.size() - 3);  // drop triangle 0-3-5
    b = surface(shifted, tris);
    ASSERT_EQ(KZfunc_surf_mesh_movepnt(&v.r, 3.0, b, &unresolved), 1);
    for (int p : {0, 3, 5})
        EXPECT_EQ(std::vector<float>(b->points + 3 * p, b->points + 3 * p + 3),
                  std::vector<float>(&shifted[3 * p], &shifted[3 * p] + 3))
            << p;
    KZgeom_free(b);
}

}  // namespace
