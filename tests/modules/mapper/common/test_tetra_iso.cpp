// The tetrahedral iso-surface pass: the single-voxel octahedra of the two parities, the orientation of every
// triangle, the closed surface of a voxelised ball, the empty cases, the same surface on any number of threads
// and whole or plane by plane, and the sliver test deciding as the full measurement does.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>

#include "calc/KZcalc_geom.h"
#include "mapper/common/tetra_iso.h"
#include "module_fixture.h"

namespace {

struct Surface {
    int npoints = 0, ntris = 0;
    std::vector<float> xyz;
    std::vector<int> tris;
    bool operator==(const Surface&) const = default;
};

// Runs with KZ_THREADS set to n, restoring it afterwards.
template <class F>
auto with_threads(const char* n, F&& f) {
    const char* before = std::getenv("KZ_THREADS");
    const std::string saved = before ? before : "";
    setenv("KZ_THREADS", n, 1);
    auto r = f();
    if (before) setenv("KZ_THREADS", saved.c_str(), 1);
    else unsetenv("KZ_THREADS");
    return r;
}

// FNV-1a over bytes.
uint64_t digest(const void* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    return h;
}

// A volume the level crosses everywhere: smooth waves with noise, on an uneven grid.
struct Waves {
    int nx = 23, ny = 19, nz = 41;
    std::vector<float> v, x, y, z;
    Waves() {
        std::mt19937 rng(144);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    v.push_back(std::sin(0.7f * i) + std::cos(0.5f * j) * std::sin(0.3f * k) + noise(rng));
        auto axis = [&](int n, std::vector<float>& a) {
            float at = -3.0f;
            for (int i = 0; i < n; ++i) a.push_back(at += 0.5f + 0.25f * static_cast<float>(rng() % 3));
        };
        axis(nx, x), axis(ny, y), axis(nz, z);
    }
};

// Hands out the planes of a volume through a copy of each, so that a plane given earlier than the last two
// is overwritten.
class CopiedPlanes : public KtetraPlanes {
public:
    CopiedPlanes(const float* v, size_t plane) : v_(v), plane_(plane), buf_(3, std::vector<float>(plane)) {}
    const float* plane(int64_t k) override {
        std::vector<float>& b = buf_[static_cast<size_t>(k) % 3];
        std::copy_n(v_ + static_cast<size_t>(k) * plane_, plane_, b.begin());
        std::fill(buf_[static_cast<size_t>(k + 1) % 3].begin(), buf_[static_cast<size_t>(k + 1) % 3].end(), -7.0f);
        return b.data();
    }

private:
    const float* v_;
    size_t plane_;
    std::vector<std::vector<float>> buf_;
};

}  // namespace

class TetraIsoTest : public KitFixture {
protected:
    Surface pass(int nx, int ny, int nz, const std::vector<float>& values, float level) {
        std::vector<float> x(nx), y(ny), z(nz);
        for (int i = 0; i < nx; ++i) x[i] = static_cast<float>(i);
        for (int j = 0; j < ny; ++j) y[j] = static_cast<float>(j);
        for (int k = 0; k < nz; ++k) z[k] = static_cast<float>(k);
        return pass(nx, ny, nz, x, y, z, values, level, false);
    }
    Surface pass(int nx, int ny, int nz, const std::vector<float>& x, const std::vector<float>& y,
                 const std::vector<float>& z, const std::vector<float>& values, float level, bool by_planes) {
        const std::string name = "surf" + std::to_string(++fields_);
        Surface s;
        const size_t plane = static_cast<size_t>(nx) * ny;
        const float* v = values.data();
        if (by_planes)
            EXPECT_EQ(KZtetra_isosurface_planes(nx, ny, nz, x.data(), y.data(), z.data(),
                                                [v, plane] { return std::make_unique<CopiedPlanes>(v, plane); },
                                                level, made(name), &s.npoints, &s.ntris),
                      1);
        else
            EXPECT_EQ(KZtetra_isosurface(nx, ny, nz, x.data(), y.data(), z.data(), v, level, made(name),
                                         &s.npoints, &s.ntris),
                      1);
        float* c = nullptr;
        xp_long n = 0;
        if (FLDget_coord_n(obj(name), &c, &n, OM_GET_ARRAY_RD) == 1 && c) s.xyz.assign(c, c + n);
        if (c) ARRfree(c);
        OMobj_id cs;
        int ns = 0;
        FLDget_ncell_sets(obj(name), &ns);
        if (ns > 0 && FLDget_cell_set(obj(name), 0, &cs) == 1) {
            int* conn = nullptr;
            xp_long m = 0;
            if (FLDget_node_connect_n(cs, &conn, &m, OM_GET_ARRAY_RD) == 1 && conn) s.tris.assign(conn, conn + m);
            if (conn) ARRfree(conn);
        }
        return s;
    }
    OMobj_id made(const std::string& name) {
        load("Field " + name + ";");
        return obj(name);
    }
    int fields_ = 0;
    // The triangle's normal (right hand, in vertex order) points away from `inside`.
    static bool faces_away(const Surface& s, size_t t, const float* inside) {
        const float* p[3];
        for (int e = 0; e < 3; ++e) p[e] = s.xyz.data() + 3 * s.tris[3 * t + e];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double d = 0;
        for (int a = 0; a < 3; ++a) d += nrm[a] * ((p[0][a] + p[1][a] + p[2][a]) / 3.0 - inside[a]);
        return d > 0;
    }
};

TEST_F(TetraIsoTest, OneInsideVoxelGivesTheOctahedronOfItsParity) {
    struct Case {
        int i, j, k, points, tris;
    } cases[] = {{2, 2, 2, 6, 8}, {2, 2, 3, 18, 32}, {3, 2, 1, 6, 8}, {1, 2, 2, 18, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j << "," << c.k);
        std::vector<float> v(5 * 5 * 5, 0.0f);
        v[static_cast<size_t>(c.i + 5 * (c.j + 5 * c.k))] = 1.0f;
        const Surface s = pass(5, 5, 5, v, 0.5f);
        EXPECT_EQ(s.npoints, c.points);
        EXPECT_EQ(s.ntris, c.tris);
        ASSERT_EQ(s.tris.size(), static_cast<size_t>(3 * c.tris));
        const float centre[3] = {static_cast<float>(c.i), static_cast<float>(c.j), static_cast<float>(c.k)};
        for (size_t t = 0; t < static_cast<size_t>(c.tris); ++t) EXPECT_TRUE(faces_away(s, t, centre)) << t;
    }
}

TEST_F(TetraIsoTest, VoxelisedBallIsClosedAndEveryEmptyCaseWritesNoTriangle) {
    const int n = 12;
    std::vector<float> v(n * n * n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                v[static_cast<size_t>(i + n * (j + n * k))] =
                    std::hypot(i - 5.5f, j - 5.2f, k - 5.7f) < 4.0f ? 1.0f : 0.0f;
    const Surface s = pass(n, n, n, v, 0.5f);
    ASSERT_GT(s.ntris, 0);
    std::map<std::pair<int, int>, int> uses;
    for (size_t t = 0; t < s.tris.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const int a = s.tris[t + e], b = s.tris[t + (e + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    for (auto& [edge, count] : uses) EXPECT_EQ(count, 2) << edge.first << "-" << edge.second;

    for (float fill : {0.0f, 1.0f}) {
        const Surface none = pass(4, 4, 4, std::vector<float>(64, fill), 0.5f);
        EXPECT_EQ(none.ntris, 0);
        EXPECT_TRUE(none.tris.empty());
    }
    const Surface line = pass(1, 4, 4, std::vector<float>(16, 1.0f), 0.5f);  // one sample along x: no cube
    EXPECT_EQ(line.ntris, 0);
    Surface empty;
    load("Field e;");
    EXPECT_EQ(KZtetra_isosurface(0, 4, 4, nullptr, nullptr, nullptr, nullptr, 0.5f, obj("e"), &empty.npoints,
                                 &empty.ntris),
              1);
    EXPECT_EQ(empty.npoints, 0);
}

// The surface of a volume crossed everywhere, on one thread, on several (slabs joined at many planes) and read
// plane by plane, is the same point for point and triangle for triangle, and the one it always was.
TEST_F(TetraIsoTest, SameSurfaceOnAnyThreadsAndReadPlaneByPlane) {
    const Waves w;
    const Surface one = with_threads("1", [&] { return pass(w.nx, w.ny, w.nz, w.x, w.y, w.z, w.v, 0.2f, false); });
    ASSERT_GT(one.ntris, 1000);
    ASSERT_EQ(one.xyz.size(), static_cast<size_t>(3 * one.npoints));
    ASSERT_EQ(one.tris.size(), static_cast<size_t>(3 * one.ntris));
    const uint64_t h = digest(one.tris.data(), one.tris.size() * sizeof(int),
                              digest(one.xyz.data(), one.xyz.size() * sizeof(float)));
    EXPECT_EQ(one.npoints, 16881);
    EXPECT_EQ(one.ntris, 31598);
    EXPECT_EQ(h, 16106024835105932316ull);
    for (const char* threads : {"1", "3", "8"})
        for (bool by_planes : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, by planes " << by_planes);
            const Surface s =
                with_threads(threads, [&] { return pass(w.nx, w.ny, w.nz, w.x, w.y, w.z, w.v, 0.2f, by_planes); });
            EXPECT_TRUE(s == one);
        }
}

// The quick sliver test keeps and drops exactly what the full measurement does, near every limit: tiny
// triangles about the area limit, needles about the aspect limit, nearly flat ones, and ordinary ones.
TEST(TetraKeepTriangle, DecidesAsTheFullMeasurement) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto direction = [&](double* d) {
        double n = 0;
        for (int q = 0; q < 3; ++q) d[q] = unit(rng) - 0.5, n += d[q] * d[q];
        for (int q = 0; q < 3; ++q) d[q] /= std::sqrt(n);
    };
    struct Family {
        const char* name;
        double scale_lo, scale_hi;   // longest side, log-uniform
        double ratio_lo, ratio_hi;   // apex height over the base length, log-uniform
        double apex_lo, apex_hi;     // apex position along the base (0 over the first end, 1 over the other)
        double origin;               // where the triangles lie
        bool drops;                  // some of them are slivers
    } families[] = {
        {"ordinary", 1e-2, 1e3, 0.05, 2.0, -0.5, 1.5, 0.0, false},
        {"area about 1e-10", 1e-6, 1e-4, 1e-3, 2.0, 0.0, 1.0, 0.0, true},
        {"needles about the aspect limit", 1e-3, 1e2, 0.008, 0.012, -0.01, 0.01, 0.0, true},
        {"nearly flat", 1e-1, 1e2, 1e-9, 1e-2, 0.1, 0.9, 0.0, true},
        {"far from the origin", 1e-2, 1.0, 1e-3, 1.0, -0.2, 1.2, 500.0, false},
    };
    float reference_kept = 0;
    for (const Family& f : families) {
        int kept = 0, dropped = 0;
        for (int n = 0; n < 40000; ++n) {
            const double len = f.scale_lo * std::pow(f.scale_hi / f.scale_lo, unit(rng));
            const double h = len * f.ratio_lo * std::pow(f.ratio_hi / f.ratio_lo, unit(rng));
            const double at = f.apex_lo + (f.apex_hi - f.apex_lo) * unit(rng);
            double u[3], w[3];
            direction(u), direction(w);
            double d = 0;
            for (int q = 0; q < 3; ++q) d += u[q] * w[q];
            double nrm = 0;
            for (int q = 0; q < 3; ++q) w[q] -= d * u[q], nrm += w[q] * w[q];
            float tri[9];
            for (int q = 0; q < 3; ++q) {
                const double o = f.origin + unit(rng) * 2.0 * len;
                tri[q] = static_cast<float>(o);
                tri[3 + q] = static_cast<float>(o + len * u[q]);
                tri[6 + q] = static_cast<float>(o + at * len * u[q] + h * w[q] / std::sqrt(nrm));
            }
            float area = 0, aspect = 0;
            KZcalc_measure_tri_sizeaspect(tri, &area, &aspect);
            const bool keep = !(area < 1e-20f || aspect > 99.0f);
            ASSERT_EQ(KZtetra_keep_triangle(tri), keep) << f.name << " " << n;
            (keep ? kept : dropped) += 1;
        }
        reference_kept += static_cast<float>(kept);
        // every family has both answers, so that its limit is really tried
        EXPECT_GT(kept, 0) << f.name;
        if (f.drops) {
            EXPECT_GT(dropped, 0) << f.name;
        }
    }
    EXPECT_GT(reference_kept, 0);
}

namespace {

// One tetrahedron's corners, keys, marks and values, triangulated into a builder of its own or a shared one.
struct Tet {
    float corners[4][3];
    int32_t keys[4];
    unsigned char marks[4];
    float values[4];
};

Tet make_tet(const float (*corners)[3], const int32_t* keys, const float* values, float level) {
    Tet t{};
    for (int c = 0; c < 4; ++c) {
        std::copy_n(corners[c], 3, t.corners[c]);
        t.keys[c] = keys[c];
        t.values[c] = values[c];
        t.marks[c] = !(values[c] < level);
    }
    return t;
}

int triangulate(const Tet& t, float level, KgeomEdgeHash** hash, KgeomBuilder* b) {
    int inside = 0, made = -1;
    for (unsigned char m : t.marks) inside += m;
    EXPECT_EQ(KZtetra_triangulate(t.corners, inside, t.keys, t.marks, t.values, level, hash, b, &made), 1);
    return made;
}

struct Hash {
    KgeomEdgeHash* table[KGEOM_HASH_SIZE];
    Hash() { KZgeom_hash_init_edge(table); }
    ~Hash() { KZgeom_hash_free_edge(table); }
};
struct Builder {
    KgeomBuilder* b = KZgeom_create(0);
    ~Builder() { KZgeom_free(b); }
};

// the handedness of the pass's tetrahedra (an even cube's first: corners 0, 1, 4, 3), stretched unevenly
const float kUnitTet[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 1.5f}, {0, 3, 0}};

}  // namespace

// Every case of inside corners: one triangle for one or three inside, two sharing a diagonal for two; each point
// on an edge from an inside corner to an outside one where the values, linear along the edge, meet the level;
// every normal facing from the inside corners to the outside ones.
TEST(TetraTriangulate, EveryCaseCutsTheCrossedEdgesFacingOutwards) {
    const float level = 0.4f;
    const int32_t keys[4] = {10, 3, 27, 15};
    for (int code = 1; code < 15; ++code) {
        SCOPED_TRACE(code);
        float values[4];
        for (int c = 0; c < 4; ++c) values[c] = (code >> c & 1) ? 0.9f + 0.1f * c : -0.2f * c;
        const Tet t = make_tet(kUnitTet, keys, values, level);
        Hash h;
        Builder b;
        const int inside = __builtin_popcount(code);
        const int made = triangulate(t, level, h.table, b.b);
        ASSERT_EQ(made, inside == 2 ? 2 : 1);
        ASSERT_EQ(b.b->point_count, inside == 2 ? 4 : 3);
        ASSERT_EQ(b.b->lists[KGEOM_TRI].count, made);
        // each point: on a crossed edge, where the level is
        for (int p = 0; p < b.b->point_count; ++p) {
            const float* at = b.b->points + 3 * p;
            int on = 0;
            for (int a = 0; a < 4; ++a)
                for (int c = 0; c < 4; ++c) {
                    if (!(code >> a & 1) || (code >> c & 1)) continue;
                    const float s = (level - values[a]) / (values[c] - values[a]);
                    float d = 0;
                    for (int q = 0; q < 3; ++q) d += std::fabs(at[q] - (kUnitTet[a][q] + s * (kUnitTet[c][q] - kUnitTet[a][q])));
                    on += d < 1e-5f;
                }
            EXPECT_EQ(on, 1) << "point " << p;
        }
        float in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
        for (int c = 0; c < 4; ++c)
            for (int q = 0; q < 3; ++q) ((code >> c & 1) ? in : out)[q] += kUnitTet[c][q] / static_cast<float>((code >> c & 1) ? inside : 4 - inside);
        for (int n = 0; n < made; ++n) {
            const int32_t* tri = b.b->lists[KGEOM_TRI].nodes + 3 * n;
            const float* p0 = b.b->points + 3 * tri[0];
            const float* p1 = b.b->points + 3 * tri[1];
            const float* p2 = b.b->points + 3 * tri[2];
            const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            EXPECT_GT(nrm[0] * (out[0] - in[0]) + nrm[1] * (out[1] - in[1]) + nrm[2] * (out[2] - in[2]), 0) << n;
        }
        if (made == 2) {
            const int32_t* tri = b.b->lists[KGEOM_TRI].nodes;
            int shared = 0;
            for (int e = 0; e < 3; ++e)
                for (int f = 0; f < 3; ++f) shared += tri[e] == tri[3 + f];
            EXPECT_EQ(shared, 2);
        }
    }
}

// Two tetrahedra sharing a grid edge make its point once, at the same place whichever order they meet its keys
// in (the second meets it from its outside end); a triangle collapsed onto a corner at the level is dropped
// while its points stay.
TEST(TetraTriangulate, SharedEdgesMakeOnePointAndSliversAreDropped) {
    const float level = 0.5f;
    const float first[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int32_t k1[4] = {0, 1, 2, 3};
    const float v1[4] = {1.0f, 0.2f, 0.0f, 0.3f};  // corner 0 alone inside: its first point is on keys 0-1
    const float second[4][3] = {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    const int32_t k2[4] = {1, 0, 5, 6};
    const float v2[4] = {0.2f, 1.0f, 0.9f, 0.8f};  // all but corner 0 inside: its first point is on keys 1-0
    Hash h;
    Builder b;
    EXPECT_EQ(triangulate(make_tet(first, k1, v1, level), level, h.table, b.b), 1);
    ASSERT_EQ(b.b->point_count, 3);
    const std::vector<float> before(b.b->points, b.b->points + 9);
    EXPECT_EQ(triangulate(make_tet(second, k2, v2, level), level, h.table, b.b), 1);
    EXPECT_EQ(b.b->point_count, 5);
    EXPECT_EQ(std::vector<float>(b.b->points, b.b->points + 9), before);
    const int32_t* tri = b.b->lists[KGEOM_TRI].nodes + 3;
    EXPECT_EQ(tri[0], 0);
    EXPECT_EQ(std::min(tri[1], tri[2]), 3);
    Hash alone_h;
    Builder alone;
    EXPECT_EQ(triangulate(make_tet(second, k2, v2, level), level, alone_h.table, alone.b), 1);
    EXPECT_EQ(std::vector<float>(alone.b->points, alone.b->points + 3), std::vector<float>(before.begin(), before.begin() + 3));

    // corner 0 inside at exactly the level, the others far below: every point falls on corner 0
    Hash h2;
    Builder b2;
    const float flat[4] = {level, -1.0f, -2.0f, -3.0f};
    EXPECT_EQ(triangulate(make_tet(first, k1, flat, level), level, h2.table, b2.b), 0);
    EXPECT_EQ(b2.b->point_count, 3);
    EXPECT_EQ(b2.b->lists[KGEOM_TRI].count, 0);
}

// The pass over a whole volume makes, point for point and triangle for triangle, what the cube loop does by
// calling the per-tetrahedron step for every crossed tetrahedron of every cube in order.
TEST_F(TetraIsoTest, PassIsTheStepOverEveryCrossedTetrahedron) {
    const Waves w;
    const float level = 0.2f;
    const Surface s = with_threads("3", [&] { return pass(w.nx, w.ny, w.nz, w.x, w.y, w.z, w.v, level, false); });
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    static const int split[2][5][4] = {{{0, 1, 4, 3}, {7, 4, 6, 3}, {5, 6, 4, 1}, {2, 6, 1, 3}, {4, 1, 6, 3}},
                                       {{1, 5, 0, 2}, {6, 5, 2, 7}, {4, 5, 7, 0}, {3, 0, 7, 2}, {0, 5, 7, 2}}};
    Hash h;
    Builder b;
    int ntris = 0;
    for (int k = 0; k + 1 < w.nz; ++k)
        for (int j = 0; j + 1 < w.ny; ++j)
            for (int i = 0; i + 1 < w.nx; ++i)
                for (const auto& tet : split[(i + j + k) % 2]) {
                    float c[4][3], v[4];
                    int32_t keys[4];
                    for (int q = 0; q < 4; ++q) {
                        const int* o = corner[tet[q]];
                        c[q][0] = w.x[i + o[0]], c[q][1] = w.y[j + o[1]], c[q][2] = w.z[k + o[2]];
                        keys[q] = (i + o[0]) + w.nx * ((j + o[1]) + w.ny * (k + o[2]));
                        v[q] = w.v[static_cast<size_t>(keys[q])];
                    }
                    const Tet t = make_tet(c, keys, v, level);
                    const int inside = t.marks[0] + t.marks[1] + t.marks[2] + t.marks[3];
                    if (inside >= 1 && inside <= 3) ntris += triangulate(t, level, h.table, b.b);
                }
    ASSERT_GT(ntris, 1000);
    EXPECT_EQ(s.npoints, b.b->point_count);
    EXPECT_EQ(s.ntris, ntris);
    EXPECT_TRUE(s.xyz == std::vector<float>(b.b->points, b.b->points + 3 * b.b->point_count));
    const int32_t* tris = b.b->lists[KGEOM_TRI].nodes;
    EXPECT_TRUE(s.tris == std::vector<int>(tris, tris + 3 * ntris));
}
