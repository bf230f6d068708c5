// The tetrahedral iso-surface pass: the single-voxel octahedra of the two parities, the orientation of every
// triangle, the closed surface of a voxelised ball, the empty cases, the same surface on any number of threads
// and whole or plane by plane, and the sliver test deciding as the full measurement does.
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
