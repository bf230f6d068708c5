// The tetrahedral iso-surface pass: the single-voxel octahedra of the two parities, the orientation of every
// triangle, the closed surface of a voxelised ball, and the empty cases.
#include <cmath>
#include <map>
#include <utility>

#include "mapper/common/tetra_iso.h"
#include "module_fixture.h"

namespace {

struct Surface {
    int npoints = 0, ntris = 0;
    std::vector<float> xyz;
    std::vector<int> tris;
};

}  // namespace

class TetraIsoTest : public KitFixture {
protected:
    Surface pass(int nx, int ny, int nz, const std::vector<float>& values, float level) {
        const std::string name = "surf" + std::to_string(++fields_);
        std::vector<float> x(nx), y(ny), z(nz);
        for (int i = 0; i < nx; ++i) x[i] = static_cast<float>(i);
        for (int j = 0; j < ny; ++j) y[j] = static_cast<float>(j);
        for (int k = 0; k < nz; ++k) z[k] = static_cast<float>(k);
        Surface s;
        EXPECT_EQ(KZtetra_isosurface(nx, ny, nz, x.data(), y.data(), z.data(), values.data(), level, made(name),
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
