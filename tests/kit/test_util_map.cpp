// Mapping algorithms on small meshes with known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "grid_mesh.h"
#include "test_util.h"
#include "threads/threads.h"
#include "util_map.h"
#include "util_mat.h"

using namespace kz::util;

namespace {

const int kTetFaceN[4] = {3, 3, 3, 3};
const int64_t kTetFaces[12] = {1, 2, 0, 2, 3, 0, 3, 1, 0, 1, 3, 2};

struct Vec { double x, y, z; };
Vec at(const std::vector<float>& c, int64_t i) { return {c[i * 3], c[i * 3 + 1], c[i * 3 + 2]}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double tet_volume(const std::vector<float>& c, const int64_t* t) {
    Vec a = at(c, t[0]);
    return std::fabs(dot(cross(sub(at(c, t[1]), a), sub(at(c, t[2]), a)), sub(at(c, t[3]), a))) / 6.0;
}

// Coordinates of a cut's output nodes: kept nodes, then new nodes interpolated on their edges.
std::vector<float> cut_coords(const CutResult& r, const std::vector<float>& coord, const std::vector<float>& val,
                              double level) {
    std::vector<float> out;
    for (int64_t k : r.kept) out.insert(out.end(), coord.begin() + k * 3, coord.begin() + k * 3 + 3);
    const int64_t n = static_cast<int64_t>(r.node_a.size());
    std::vector<float> t(n), p(n * 3);
    get_param(n, 4, val.data(), level, r.node_a.data(), r.node_b.data(), t.data());
    eval_coord(3, coord.data(), n, r.node_a.data(), r.node_b.data(), t.data(), p.data());
    out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(UtilExternalFaces, TetrahedraKeepTheirFaceOrder) {
    const int64_t one[4] = {0, 1, 2, 3};
    std::vector<FaceSet> sets;
    ASSERT_TRUE(external_faces(4, 1, 4, one, 4, kTetFaceN, kTetFaceN, kTetFaces, sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].face_type, 3);
    EXPECT_EQ(sets[0].conn, (std::vector<int64_t>{1, 2, 0, 2, 3, 0, 3, 1, 0, 1, 3, 2}));

    // two tetrahedra sharing the face 1-2-3: that face disappears from both
    const int64_t two[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    ASSERT_TRUE(external_faces(5, 2, 4, two, 4, kTetFaceN, kTetFaceN, kTetFaces, sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].conn.size(), 18u);
    EXPECT_EQ(sets[0].src_cell, (std::vector<int64_t>{0, 0, 0, 1, 1, 1}));
    for (size_t f = 0; f < 6; ++f) {
        std::set<int64_t> face(sets[0].conn.begin() + f * 3, sets[0].conn.begin() + f * 3 + 3);
        EXPECT_NE(face, (std::set<int64_t>{1, 2, 3}));
    }
}

TEST(UtilExternalFaces, GridSurfacesAndBadInput) {
    // 3x2x2 cubes as tetrahedra: the outside is 2·(3·2 + 3·2 + 2·2) unit squares of 2 triangles
    auto m = kz_test::grid_mesh(3, 2, 2, true);
    std::vector<FaceSet> sets;
    ASSERT_TRUE(external_faces(m.nnodes, m.ncells, 4, m.conn.data(), 4, kTetFaceN, kTetFaceN, kTetFaces, sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].conn.size() / 3, 2u * 2 * (6 + 6 + 4));
    // every outer triangle lies on the box surface
    for (size_t f = 0; f < sets[0].conn.size() / 3; ++f) {
        std::map<int, int> on;
        for (int k = 0; k < 3; ++k) {
            Vec p = at(m.coord, sets[0].conn[f * 3 + k]);
            on[0] += p.x == 0 || p.x == 3;
            on[1] += p.y == 0 || p.y == 2;
            on[2] += p.z == 0 || p.z == 2;
        }
        EXPECT_TRUE(on[0] == 3 || on[1] == 3 || on[2] == 3);
    }

    // hexahedra with quad faces: two cubes side by side give 10 quads
    auto h = kz_test::grid_mesh(2, 1, 1, false);
    const int qn[6] = {4, 4, 4, 4, 4, 4};
    const int64_t hex_faces[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
    ASSERT_TRUE(external_faces(h.nnodes, h.ncells, 8, h.conn.data(), 6, qn, qn, hex_faces, sets));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].face_type, 4);
    EXPECT_EQ(sets[0].conn.size(), 40u);

    // a node index outside the mesh, a face position outside the cell, a face of 5 corners: refused
    const int64_t bad[4] = {0, 1, 2, 9};
    EXPECT_FALSE(external_faces(4, 1, 4, bad, 4, kTetFaceN, kTetFaceN, kTetFaces, sets));
    const int64_t badpos[12] = {1, 2, 0, 2, 3, 0, 3, 1, 0, 1, 3, 4};
    EXPECT_FALSE(external_faces(4, 1, 4, bad, 4, kTetFaceN, kTetFaceN, badpos, sets));
    const int five[1] = {5};
    EXPECT_FALSE(external_faces(4, 1, 4, bad, 1, five, five, kTetFaces, sets));
}

TEST(UtilIso, LinearFieldThroughCubeOfTetrahedra) {
    // f = x + y + z over the unit cube; the level 1.5 cuts a regular hexagon of area 3·sqrt(3)/4
    auto m = kz_test::grid_mesh(4, 4, 4, true, 0.25f);
    std::vector<float> val(m.nnodes);
    for (int64_t i = 0; i < m.nnodes; ++i) val[i] = m.coord[i * 3] + m.coord[i * 3 + 1] + m.coord[i * 3 + 2];
    CellSet cs{kTet, 4, m.ncells, m.conn.data()};
    Mesh mesh{m.nnodes, 3, m.coord.data(), &cs, 1};
    IsoResult r;
    ASSERT_TRUE(iso(mesh, 4, val.data(), 1.5, true, true, r));
    EXPECT_TRUE(r.lines.empty());
    const int64_t n = static_cast<int64_t>(r.node_a.size());
    std::vector<float> t(n), p(n * 3);
    get_param(n, 4, val.data(), 1.5, r.node_a.data(), r.node_b.data(), t.data());
    eval_coord(3, m.coord.data(), n, r.node_a.data(), r.node_b.data(), t.data(), p.data());
    for (int64_t i = 0; i < n; ++i) {
        EXPECT_LT(r.node_a[i], r.node_b[i]);
        EXPECT_NEAR(p[i * 3] + p[i * 3 + 1] + p[i * 3 + 2], 1.5, 1e-5);
    }
    double area = 0;
    std::map<std::pair<int64_t, int64_t>, int> edge_use;
    for (size_t f = 0; f < r.tris.size() / 3; ++f) {
        const int64_t* tr = &r.tris[f * 3];
        Vec nrm = cross(sub(at(p, tr[1]), at(p, tr[0])), sub(at(p, tr[2]), at(p, tr[0])));
        area += std::sqrt(dot(nrm, nrm)) / 2;
        if (dot(nrm, nrm) > 1e-12) {
            EXPECT_GT(dot(nrm, {1, 1, 1}), 0) << "triangles face the higher values";
        }
        for (int k = 0; k < 3; ++k) {
            int64_t a = tr[k], b = tr[(k + 1) % 3];
            ++edge_use[{std::min(a, b), std::max(a, b)}];
        }
    }
    EXPECT_NEAR(area, 3 * std::sqrt(3.0) / 4, 1e-4);
    // watertight: an edge used once lies on the cube's surface, no edge is used more than twice
    for (const auto& [e, uses] : edge_use) {
        EXPECT_LE(uses, 2);
        if (uses == 1) {
            Vec a = at(p, e.first), b = at(p, e.second);
            bool on_face = false;
            for (double c : {0.0, 1.0})
                on_face = on_face || (std::fabs(a.x - c) < 1e-6 && std::fabs(b.x - c) < 1e-6) ||
                          (std::fabs(a.y - c) < 1e-6 && std::fabs(b.y - c) < 1e-6) ||
                          (std::fabs(a.z - c) < 1e-6 && std::fabs(b.z - c) < 1e-6);
            EXPECT_TRUE(on_face);
        }
    }
    ASSERT_EQ(r.src.size(), 1u);
    EXPECT_EQ(r.src[0].size(), r.tris.size() / 3);
    EXPECT_TRUE(std::is_sorted(r.src[0].begin(), r.src[0].end()));

    // the same level through hexahedra (split internally) gives the same surface
    auto hx = kz_test::grid_mesh(4, 4, 4, false, 0.25f);
    CellSet hs{kHex, 8, hx.ncells, hx.conn.data()};
    Mesh hmesh{hx.nnodes, 3, hx.coord.data(), &hs, 1};
    IsoResult rh;
    ASSERT_TRUE(iso(hmesh, 4, val.data(), 1.5, true, false, rh));
    EXPECT_EQ(rh.tris.size(), r.tris.size());
    EXPECT_EQ(rh.node_a.size(), r.node_a.size());

    // and through the implicit cells of a structured grid, as cubes: the same plane, of fewer triangles
    Mesh grid{hx.nnodes, 3, hx.coord.data(), nullptr, 0, 3, {5, 5, 5}};
    IsoResult rg;
    ASSERT_TRUE(iso(grid, 4, val.data(), 1.5, true, true, rg));
    EXPECT_LT(rg.tris.size(), rh.tris.size());
    ASSERT_EQ(rg.src.size(), 1u);
    EXPECT_EQ(rg.src[0].size(), rg.tris.size() / 3);
    {
        const int64_t ng = static_cast<int64_t>(rg.node_a.size());
        std::vector<float> tg(ng), pg(ng * 3);
        get_param(ng, 4, val.data(), 1.5, rg.node_a.data(), rg.node_b.data(), tg.data());
        eval_coord(3, hx.coord.data(), ng, rg.node_a.data(), rg.node_b.data(), tg.data(), pg.data());
        double grid_area = 0;
        for (size_t f = 0; f < rg.tris.size() / 3; ++f) {
            const int64_t* tr = &rg.tris[f * 3];
            const Vec nrm = cross(sub(at(pg, tr[1]), at(pg, tr[0])), sub(at(pg, tr[2]), at(pg, tr[0])));
            grid_area += std::sqrt(dot(nrm, nrm)) / 2;
            EXPECT_GE(dot(nrm, {1, 1, 1}), 0) << "triangles face the higher values";
        }
        EXPECT_NEAR(grid_area, 3 * std::sqrt(3.0) / 4, 1e-4);
        for (int64_t i = 0; i < ng; ++i) EXPECT_NEAR(pg[i * 3] + pg[i * 3 + 1] + pg[i * 3 + 2], 1.5, 1e-5);
    }
    // the bottom plane as a 2D grid gives iso-lines; a grid whose dims do not match its nodes is refused
    Mesh plane{25, 3, hx.coord.data(), nullptr, 0, 2, {5, 5, 0}};
    IsoResult rl;
    ASSERT_TRUE(iso(plane, 4, val.data(), 0.6, false, false, rl));
    EXPECT_FALSE(rl.lines.empty());
    for (size_t i = 0; i < rl.node_a.size(); ++i) {
        float t = (0.6f - val[rl.node_a[i]]) / (val[rl.node_b[i]] - val[rl.node_a[i]]);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
    }
    Mesh bad{24, 3, hx.coord.data(), nullptr, 0, 2, {5, 5, 0}};
    EXPECT_FALSE(iso(bad, 4, val.data(), 0.6, false, false, rl));
}

namespace {

// What a grid's iso-surface must be, checked on the result alone: every new node on a grid edge (a < b, one step
// along x, y or z) whose ends lie on different sides of the level, one node per edge, at the level by linear
// interpolation; every triangle of three different nodes; the surface closed and consistently oriented: each
// edge between two nodes used by exactly two triangles in opposite directions, but for edges on the grid's
// outer faces (used once); each triangle's source cell holds its three nodes' edges. Returns the edge count.
template <class T>
int64_t check_grid_surface(const Mesh& grid, const T* val, double level, const IsoResult& r) {
    const int64_t nx = grid.grid_dims[0], ny = grid.grid_dims[1], plane = nx * ny;
    const int64_t n = static_cast<int64_t>(r.node_a.size());
    EXPECT_EQ(r.node_b.size(), r.node_a.size());
    std::set<std::pair<int64_t, int64_t>> edges;
    auto ijk = [&](int64_t v) { return std::array<int64_t, 3>{v % nx, v / nx % ny, v / plane}; };
    for (int64_t i = 0; i < n; ++i) {
        const int64_t a = r.node_a[i], b = r.node_b[i];
        EXPECT_TRUE(b - a == 1 || b - a == nx || b - a == plane) << "node " << i;
        EXPECT_TRUE(a >= 0 && b < grid.nnodes);
        if (a < 0 || b >= grid.nnodes) return 0;
        EXPECT_NE(double(val[a]) > level, double(val[b]) > level) << "node " << i << " on an edge not cut";
        EXPECT_TRUE(edges.insert({a, b}).second) << "two nodes on the edge " << a << "-" << b;
        const double t = (level - double(val[a])) / (double(val[b]) - double(val[a]));
        EXPECT_TRUE(t >= 0 && t <= 1);
    }
    std::map<std::pair<int64_t, int64_t>, int> directed;
    const size_t nt = r.tris.size() / 3;
    for (size_t f = 0; f < nt; ++f) {
        const int64_t* t = &r.tris[f * 3];
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(t[k] >= 0 && t[k] < n);
            if (t[k] < 0 || t[k] >= n) return 0;
            EXPECT_NE(t[k], t[(k + 1) % 3]);
            ++directed[{t[k], t[(k + 1) % 3]}];
        }
        if (!r.src.empty() && r.src[0].size() == nt) {
            const auto c = r.src[0][f];
            const int64_t ci = c % (nx - 1), cj = c / (nx - 1) % (ny - 1), ck = c / ((nx - 1) * (ny - 1));
            for (int k = 0; k < 3; ++k)
                for (int64_t e : {r.node_a[t[k]], r.node_b[t[k]]}) {
                    const auto p = ijk(e);
                    EXPECT_TRUE(p[0] - ci >= 0 && p[0] - ci <= 1 && p[1] - cj >= 0 && p[1] - cj <= 1 &&
                                p[2] - ck >= 0 && p[2] - ck <= 1)
                        << "triangle " << f << " outside its source cell " << c;
                }
        }
    }
    int64_t nedges = 0;
    for (const auto& [e, uses] : directed) {
        const int back = directed.count({e.second, e.first}) ? directed.at({e.second, e.first}) : 0;
        if (e.first < e.second || back == 0) ++nedges;
        EXPECT_EQ(uses, 1) << "edge " << e.first << "-" << e.second << " run the same way twice";
        if (back == 1) continue;
        // used once: all four grid nodes of its two ends on one outer face of the grid
        bool outer = false;
        for (int axis = 0; axis < 3 && !outer; ++axis)
            for (int64_t side : {int64_t(0), grid.grid_dims[axis] - 1}) {
                bool all = true;
                for (int64_t v : {r.node_a[e.first], r.node_b[e.first], r.node_a[e.second], r.node_b[e.second]})
                    all = all && ijk(v)[axis] == side;
                outer = outer || all;
            }
        EXPECT_TRUE(outer) << "edge " << e.first << "-" << e.second << " used once inside the grid";
    }
    return nedges;
}

// The grid mesh of nodes on axes (x fastest), and the positions of a result's new nodes.
struct AxisGrid {
    std::vector<float> axis[3];
    Mesh mesh;
    AxisGrid(int n0, int n1, int n2, float h, bool x_backwards = false) {
        const int n[3] = {n0, n1, n2};
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < n[a]; ++i) axis[a].push_back(h * float(a == 0 && x_backwards ? n[a] - 1 - i : i));
        mesh.nnodes = int64_t(n0) * n1 * n2;
        mesh.grid_ndim = 3;
        for (int a = 0; a < 3; ++a) {
            mesh.grid_dims[a] = n[a];
            mesh.axis[a] = axis[a].data();
            mesh.axis_n[a] = n[a];
        }
    }
    Vec pos(int64_t v) const {
        float p[3] = {0, 0, 0};  // a coordinate the mesh does not have stays 0
        mesh.position(v, p);
        return {p[0], p[1], p[2]};
    }
};

std::vector<float> positions(const Mesh& m, const std::vector<float>& val, double level, const IsoResult& r) {
    const int64_t n = static_cast<int64_t>(r.node_a.size());
    std::vector<float> t(n), p(n * 3);
    get_param(n, 4, val.data(), level, r.node_a.data(), r.node_b.data(), t.data());
    eval_coord(m, n, r.node_a.data(), r.node_b.data(), t.data(), p.data());
    return p;
}

}  // namespace

TEST(UtilIso, GridCubesGiveAClosedOrientedSurface) {
    // a ball and a torus inside the grid (no outer face cut): every edge used twice, the Euler characteristic of
    // a sphere (2) and of a torus (0), triangles facing the higher values (inside), the ball's volume close to
    // 4/3 pi r^3; on a grid whose x axis runs backwards too (its cells left-handed)
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "x axis backwards" : "axes forwards");
        AxisGrid g(26, 24, 28, 0.5f, backwards);
        const Vec c = {6.1, 5.7, 6.6};
        struct Shape { const char* name; int euler; double volume; };
        for (const Shape& s : {Shape{"ball", 2, 4.0 / 3.0 * M_PI * 125.0}, Shape{"torus", 0, 0.0}}) {
            SCOPED_TRACE(s.name);
            std::vector<float> val(g.mesh.nnodes);
            for (int64_t v = 0; v < g.mesh.nnodes; ++v) {
                const Vec p = sub(g.pos(v), c);
                if (s.euler == 2) val[v] = float(5.0 - std::sqrt(dot(p, p)));
                else val[v] = float(1.5 - std::hypot(std::hypot(p.x, p.y) - 3.5, p.z));
            }
            IsoResult r;
            ASSERT_TRUE(iso(g.mesh, 4, val.data(), 0.0, true, true, r));
            const int64_t e = check_grid_surface(g.mesh, val.data(), 0.0, r);
            const int64_t nv = static_cast<int64_t>(r.node_a.size()), nf = static_cast<int64_t>(r.tris.size() / 3);
            EXPECT_GT(nf, 500);
            EXPECT_EQ(nv - e + nf, s.euler);
            const std::vector<float> p = positions(g.mesh, val, 0.0, r);
            double volume = 0;
            for (int64_t f = 0; f < nf; ++f) {
                const Vec a = at(p, r.tris[f * 3]), b = at(p, r.tris[f * 3 + 1]), d = at(p, r.tris[f * 3 + 2]);
                const Vec nrm = cross(sub(b, a), sub(d, a));
                volume += dot(a, cross(b, d)) / 6.0;
                if (dot(nrm, nrm) < 1e-10) continue;
                // inside lies against the normal's direction for a surface whose normals point outwards
                const Vec m = {(a.x + b.x + d.x) / 3 - c.x, (a.y + b.y + d.y) / 3 - c.y, (a.z + b.z + d.z) / 3 - c.z};
                Vec in = {-m.x, -m.y, -m.z};
                if (s.euler == 0) {
                    const double rho = std::hypot(m.x, m.y);
                    in = {m.x / rho * 3.5 - m.x, m.y / rho * 3.5 - m.y, -m.z};
                }
                EXPECT_GT(dot(nrm, in), 0) << "triangle " << f << " does not face the higher values";
            }
            // normals towards the inside: the divergence sum gives minus the enclosed volume
            if (s.volume > 0) {
                EXPECT_NEAR(-volume / s.volume, 1.0, 0.02);
            }
            for (int64_t i = 0; i < nv; ++i) {
                const Vec q = sub(at(p, i), c);
                if (s.euler == 2) {
                    EXPECT_NEAR(std::sqrt(dot(q, q)), 5.0, 0.05);
                }
            }
        }
    }
}

TEST(UtilIso, GridCubesStayClosedOnAmbiguousAndRandomValues) {
    // random values (many faces with two above corners on a diagonal, cells of every code), values on the level,
    // all of one type, in several types, and a volume of every code of a cell: the surface is closed and
    // oriented, and the same on one thread and on several, where the layers are split into slabs (also where
    // the layers next to a slab's edge cut nothing), and from the above-level flags of float values made by the
    // caller
    const int nx = 9, ny = 5, nz = 40;  // cells, not a multiple of 64 along x
    auto hx = kz_test::grid_mesh(nx, ny, nz, false, 1.0f);
    // uneven: the grid folds over itself along z, its triangles consistently oriented all the same
    for (int64_t i = 0; i < hx.nnodes; ++i) hx.coord[i * 3 + 2] *= 0.5f + 0.1f * float(i % 3);
    Mesh grid{hx.nnodes, 3, hx.coord.data(), nullptr, 0, 3, {nx + 1, ny + 1, nz + 1}};
    uint32_t seed = 12345;
    auto rnd = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    std::vector<float> noise(hx.nnodes), flat(hx.nnodes, 2.0f), on_level(hx.nnodes), tenths(hx.nnodes),
        gaps(hx.nnodes), codes(hx.nnodes);
    std::vector<int16_t> shorts(hx.nnodes);
    const int64_t plane = int64_t(nx + 1) * (ny + 1);
    for (int64_t i = 0; i < hx.nnodes; ++i) {
        noise[i] = float(rnd() % 1000) / 1000.0f;
        const int64_t k = i / plane;  // slices 3-5 and 9-10 above the level: their layers cut nothing
        gaps[i] = (k >= 3 && k <= 5) || k == 9 || k == 10 ? 1.0f : noise[i];
        on_level[i] = float(rnd() % 3) * 0.5f;  // 0, 0.5 or 1 against the level 0.5
        tenths[i] = float(rnd() % 3) * 0.1f;    // 0, 0.1f (above the double 0.1) or 0.2f
        shorts[i] = int16_t(rnd() % 7) - 3;
        codes[i] = float(rnd() & 1);
    }
    struct Case { const char* name; int dtype; const void* values; double level; };
    const Case cases[] = {{"noise", 4, noise.data(), 0.5},
                          {"0 and 1 at random", 4, codes.data(), 0.5},
                          {"level between two floats, values equal to its float", 4, tenths.data(), 0.1},
                          {"values on the level", 4, on_level.data(), 0.5},
                          {"all above", 4, flat.data(), 0.5},
                          {"layers that cut nothing", 4, gaps.data(), 0.5},
                          {"short values", 2, shorts.data(), 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsoResult one;
        {
            kz_test::ThreadSetting setting("1");
            ASSERT_TRUE(iso(grid, c.dtype, c.values, c.level, true, true, one));
        }
        if (c.dtype == 4) check_grid_surface(grid, static_cast<const float*>(c.values), c.level, one);
        else check_grid_surface(grid, static_cast<const int16_t*>(c.values), c.level, one);
        if (c.values != flat.data()) EXPECT_GT(one.tris.size(), 50u);
        else EXPECT_TRUE(one.tris.empty());
        EXPECT_TRUE(one.lines.empty());
        for (const char* threads : {"3", "5", "8"}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads);
            kz_test::ThreadSetting setting(threads);
            IsoResult many;
            ASSERT_TRUE(iso(grid, c.dtype, c.values, c.level, true, true, many));
            EXPECT_EQ(many.node_a, one.node_a);
            EXPECT_EQ(many.node_b, one.node_b);
            EXPECT_EQ(many.tris, one.tris);
            EXPECT_EQ(many.src, one.src);
            if (c.dtype != 4) continue;
            // the same from the flags a caller made of the values row by row
            const int64_t words = iso_row_words(nx + 1);
            std::vector<uint64_t> above(static_cast<size_t>(words * (ny + 1) * (nz + 1)), ~uint64_t(0));
            for (int64_t r = 0; r < (ny + 1) * (nz + 1); ++r)
                iso_above_row(static_cast<const float*>(c.values) + r * (nx + 1), nx + 1, c.level,
                              above.data() + r * words);
            IsoResult flagged;
            ASSERT_TRUE(iso(grid, c.dtype, c.values, c.level, true, true, flagged, above.data()));
            EXPECT_EQ(flagged.node_a, one.node_a);
            EXPECT_EQ(flagged.node_b, one.node_b);
            EXPECT_EQ(flagged.tris, one.tris);
            EXPECT_EQ(flagged.src, one.src);
        }
    }
    // every one of the 256 codes in a cell of its own, in a row of cells inside a box of 0: each cell's surface
    // closes against its neighbours'
    const int64_t X = 257 * 2 + 2;
    std::vector<float> each(size_t(X * 4 * 4), 0.0f), row_coord;
    Mesh row{int64_t(each.size()), 3, nullptr, nullptr, 0, 3, {X, 4, 4}};
    for (int64_t v = 0; v < row.nnodes; ++v)
        for (float q : {float(v % X), float(v / X % 4), float(v / (4 * X))}) row_coord.push_back(q);
    row.coord = row_coord.data();
    static const int dx[8] = {0, 1, 1, 0, 0, 1, 1, 0}, dy[8] = {0, 0, 1, 1, 0, 0, 1, 1}, dz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int code = 0; code < 256; ++code)
        for (int q = 0; q < 8; ++q)
            if (code >> q & 1) each[size_t(2 * code + 1 + dx[q] + X * (1 + dy[q] + 4 * (1 + dz[q])))] = 1.0f;
    IsoResult r;
    ASSERT_TRUE(iso(row, 4, each.data(), 0.5, true, false, r));
    check_grid_surface(row, each.data(), 0.5, r);
    EXPECT_GT(r.tris.size(), 1000u);
}

TEST(UtilIso, LinesOnSurfaceCells) {
    // two triangles and a quad with a saddle: f = 1 at corners 0 and 2 of the quad, 0 at 1 and 3
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0};
    const std::vector<int64_t> tris = {0, 1, 2, 1, 4, 2};
    const std::vector<int64_t> quad = {0, 1, 2, 3};
    CellSet sets[2] = {{kTri, 3, 2, tris.data()}, {kQuad, 4, 1, quad.data()}};
    Mesh mesh{5, 3, coord.data(), sets, 2};
    const int32_t val[5] = {1, 0, 1, 0, 0};  // int32 values, as the slicing modules pass them
    IsoResult r;
    ASSERT_TRUE(iso(mesh, 3, val, 0.5, false, true, r));
    ASSERT_EQ(r.src.size(), 2u);
    EXPECT_EQ(r.src[0], (std::vector<int64_t>{0, 1}));
    // the quad's centre value 0.5 is not above the level: corners 0 and 2 are cut off
    EXPECT_EQ(r.src[1], (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(r.lines.size(), 8u);
    // edges 0-1 and 1-2 are shared by a triangle and the quad: one node each
    EXPECT_EQ(r.node_a.size(), 5u);  // on edges 0-1, 1-2, 2-4, 2-3, 3-0
}

namespace {

// FNV-1a over the words of a result's lists, to pin whole results in a test.
struct Digest {
    uint64_t h = 1469598103934665603ULL;
    template <class List>
    void add(const List& v) {
        for (int64_t x : v) {
            for (int b = 0; b < 8; ++b) h = (h ^ (static_cast<uint64_t>(x) >> (8 * b) & 0xff)) * 1099511628211ULL;
        }
        h = (h ^ 0x5a) * 1099511628211ULL;  // list end
    }
};

uint64_t digest(const IsoResult& r) {
    Digest d;
    d.add(r.node_a);
    d.add(r.node_b);
    d.add(r.tris);
    d.add(r.lines);
    for (const auto& s : r.src) d.add(s);
    return d.h;
}

// Runs f with KZ_THREADS set to threads, then restores the setting.
template <class F>
void with_threads(const char* threads, F&& f) {
    const char* old = std::getenv("KZ_THREADS");
    const std::string keep = old ? old : "";
    setenv("KZ_THREADS", threads, 1);
    f();
    if (old) setenv("KZ_THREADS", keep.c_str(), 1);
    else unsetenv("KZ_THREADS");
}

// Tetrahedra in shuffled order (an edge's cells lie anywhere in the list), hexahedra, triangles and quads on
// shared nodes, random values: every part of a split run meets edges that earlier parts made.
struct RandomMixedMesh {
    static constexpr int nx = 30, ny = 24, nz = 20;
    kz_test::GridMesh tm = kz_test::grid_mesh(nx, ny, nz, true, 0.1f);
    kz_test::GridMesh hm = kz_test::grid_mesh(nx, ny, nz, false, 0.1f);
    std::vector<int64_t> tris, quads;
    CellSet sets[4];
    Mesh mesh;
    std::vector<float> noise;
    std::vector<int16_t> shorts;

    RandomMixedMesh(const RandomMixedMesh&) = delete;  // the mesh points into the object
    RandomMixedMesh() {
        uint32_t seed = 130;
        auto rnd = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int64_t c = tm.ncells - 1; c > 0; --c) {
            const int64_t o = static_cast<int64_t>(rnd() % static_cast<uint32_t>(c + 1));
            std::swap_ranges(tm.conn.begin() + c * 4, tm.conn.begin() + c * 4 + 4, tm.conn.begin() + o * 4);
        }
        for (auto& x : tm.coord) x += static_cast<float>(rnd() % 1000) * 2e-5f;  // uneven, still valid cells
        // triangles and quads on the faces z = const of every third layer of cubes
        for (int k = 0; k <= nz; k += 3)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const int64_t a = i + (nx + 1) * (j + int64_t(ny + 1) * k);
                    const int64_t q[4] = {a, a + 1, a + nx + 2, a + nx + 1};
                    if ((i + j) % 2) quads.insert(quads.end(), q, q + 4);
                    else tris.insert(tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
                }
        const int64_t nhex = hm.ncells / 3;  // the first third of the hexahedra
        sets[0] = {kTet, 4, tm.ncells, tm.conn.data()};
        sets[1] = {kTri, 3, static_cast<int64_t>(tris.size() / 3), tris.data()};
        sets[2] = {kHex, 8, nhex, hm.conn.data()};
        sets[3] = {kQuad, 4, static_cast<int64_t>(quads.size() / 4), quads.data()};
        mesh = {tm.nnodes, 3, tm.coord.data(), sets, 4};
        noise.resize(tm.nnodes);
        shorts.resize(tm.nnodes);
        for (int64_t i = 0; i < tm.nnodes; ++i) {
            noise[i] = static_cast<float>(rnd() % 1000) / 1000.0f;
            shorts[i] = static_cast<int16_t>(rnd() % 7) - 3;
        }
    }
};

}  // namespace

TEST(UtilIso, RandomFieldGivesTheSameResultOnAnyNumberOfThreads) {
    RandomMixedMesh rm;
    auto& tm = rm.tm;
    const Mesh& mesh = rm.mesh;
    const std::vector<float>& noise = rm.noise;
    const std::vector<int16_t>& shorts = rm.shorts;
    const int nx = RandomMixedMesh::nx, ny = RandomMixedMesh::ny, nz = RandomMixedMesh::nz;
    // a 2D grid over the same nodes: rows of nx + 1, one after another
    const Mesh plane{tm.nnodes, 3, tm.coord.data(), nullptr, 0, 2, {nx + 1, int64_t(ny + 1) * (nz + 1), 0}};

    // digests of the results of the one-thread run, taken before the run was split over threads
    struct Case {
        const char* name;
        const Mesh* mesh;
        int dtype;
        const void* values;
        double level;
        bool surfaces, sources;
        uint64_t pinned;
    };
    const Case cases[] = {
        {"surfaces and lines, float", &mesh, 4, noise.data(), 0.5, true, true, 9706985916172520424ULL},
        {"surfaces and lines, no sources", &mesh, 4, noise.data(), 0.3, true, false, 5068666397167949490ULL},
        {"lines only", &mesh, 4, noise.data(), 0.5, false, true, 631780696774029649ULL},
        {"short values on the level", &mesh, 2, shorts.data(), 0.0, true, true, 7981755505341526563ULL},
        {"2D grid", &plane, 4, noise.data(), 0.5, false, true, 4935088337505379299ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IsoResult one;
        with_threads("1", [&] { ASSERT_TRUE(iso(*c.mesh, c.dtype, c.values, c.level, c.surfaces, c.sources, one)); });
        EXPECT_GT(one.node_a.size(), 100u);
        EXPECT_EQ(digest(one), c.pinned);
        for (const char* threads : {"2", "3", "8", "13"}) {
            SCOPED_TRACE(threads);
            IsoResult many;
            with_threads(threads,
                         [&] { ASSERT_TRUE(iso(*c.mesh, c.dtype, c.values, c.level, c.surfaces, c.sources, many)); });
            EXPECT_EQ(many.node_a, one.node_a);
            EXPECT_EQ(many.node_b, one.node_b);
            EXPECT_EQ(many.tris, one.tris);
            EXPECT_EQ(many.lines, one.lines);
            EXPECT_EQ(many.src, one.src);
        }
    }

    // a node id out of range deep inside the tetrahedra, or in a set that gives no output, is refused on any
    // number of threads, with an empty result
    for (int64_t bad : {int64_t(-1), tm.nnodes}) {
        for (const auto& [where, surfaces] : {std::pair{tm.conn.size() * 3 / 4, true}, {tm.conn.size() / 2, false}}) {
            const int64_t keep = tm.conn[where];
            tm.conn[where] = bad;
            for (const char* threads : {"1", "8"}) {
                SCOPED_TRACE(threads);
                IsoResult r;
                r.tris.push_back(1);
                with_threads(threads, [&] { EXPECT_FALSE(iso(mesh, 4, noise.data(), 0.5, surfaces, true, r)); });
                EXPECT_TRUE(r.tris.empty() && r.node_a.empty() && r.lines.empty() && r.src.empty());
            }
            tm.conn[where] = keep;
        }
    }
}

TEST(UtilCut, RandomFieldGivesTheSameCutAndBandOnAnyNumberOfThreads) {
    // the node flags and id checks that cuts and bands share with iso-surfaces run on several threads
    RandomMixedMesh rm;
    auto cut_digest = [&](int dtype, const void* values, double level, int side) {
        CutResult r;
        EXPECT_TRUE(cut(rm.mesh, dtype, values, level, side, r));
        EXPECT_GT(r.node_a.size(), 100u);
        Digest d;
        d.add(r.kept);
        d.add(r.node_a);
        d.add(r.node_b);
        for (const auto& c : r.conn) d.add(c);
        for (const auto& c : r.src) d.add(c);
        d.add(r.set_count);
        return d.h;
    };
    auto band_digest = [&](double lo, double hi) {
        BandResult r;
        EXPECT_TRUE(band(rm.mesh, 4, rm.noise.data(), lo, hi, r));
        EXPECT_GT(r.nnew, 100);
        Digest d;
        d.add(r.kept);
        d.add(std::vector<int64_t>{r.nnew});
        std::vector<int64_t> bits(r.coord.size());
        for (size_t i = 0; i < bits.size(); ++i) {
            uint32_t b;
            std::memcpy(&b, &r.coord[i], 4);
            bits[i] = b;
        }
        d.add(bits);
        for (const auto& c : r.conn) d.add(c);
        return d.h;
    };
    // digests of today's results, taken before the flags and checks were split over threads
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        with_threads(threads, [&] {
            EXPECT_EQ(cut_digest(4, rm.noise.data(), 0.5, 1), 9194978456672469626ULL);
            EXPECT_EQ(cut_digest(4, rm.noise.data(), 0.5, -1), 6099563511210610369ULL);
            EXPECT_EQ(cut_digest(2, rm.shorts.data(), 0.0, 1), 3955773003735470246ULL);
            EXPECT_EQ(band_digest(0.3, 0.6), 1108125578287830118ULL);
        });
    }
}

TEST(UtilCut, PlaneThroughHexahedra) {
    // two unit cubes along x, f = x, cut at 0.25
    auto h = kz_test::grid_mesh(2, 1, 1, false);
    std::vector<float> val(h.nnodes);
    for (int64_t i = 0; i < h.nnodes; ++i) val[i] = h.coord[i * 3];
    CellSet cs{kHex, 8, h.ncells, h.conn.data()};
    Mesh mesh{h.nnodes, 3, h.coord.data(), &cs, 1};

    struct Case { int side; double volume; size_t whole_hex; };
    for (Case c : {Case{1, 1.75, 1}, Case{-1, 0.25, 0}}) {
        CutResult r;
        ASSERT_TRUE(cut(mesh, 4, val.data(), 0.25, c.side, r));
        EXPECT_EQ(r.conn[kSlotHex].size() / 8, c.whole_hex);
        auto p = cut_coords(r, h.coord, val, 0.25);
        const int64_t nk = static_cast<int64_t>(r.kept.size());
        double vol = 0;
        for (size_t i = 0; i < r.conn[kSlotTet].size() / 4; ++i) vol += tet_volume(p, &r.conn[kSlotTet][i * 4]);
        vol += static_cast<double>(c.whole_hex);
        EXPECT_NEAR(vol, c.volume, 1e-6) << "side " << c.side;
        for (int64_t i = 0; i < static_cast<int64_t>(p.size() / 3); ++i) {
            if (i >= nk) EXPECT_NEAR(p[i * 3], 0.25, 1e-6);
            else EXPECT_TRUE(c.side > 0 ? p[i * 3] >= 0.25 : p[i * 3] <= 0.25);
        }
        // kept nodes ascending, every output node used
        EXPECT_TRUE(std::is_sorted(r.kept.begin(), r.kept.end()));
        std::set<int64_t> used;
        for (auto& l : r.conn) used.insert(l.begin(), l.end());
        EXPECT_EQ(used.size(), p.size() / 3);
        // per input set and slot counts match the output and the source lists
        for (int sl = 0; sl < kNumSlots; ++sl) {
            EXPECT_EQ(r.set_count[sl], static_cast<int64_t>(r.src[sl].size()));
        }
        EXPECT_EQ(r.src[kSlotHex], c.whole_hex ? std::vector<int64_t>{1} : std::vector<int64_t>{});
    }
}

TEST(UtilCut, SurfaceAndLineCellsAndBadInput) {
    const std::vector<float> coord = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<int64_t> quad = {0, 1, 2, 3};
    const std::vector<int64_t> line = {0, 1};
    CellSet sets[2] = {{kQuad, 4, 1, quad.data()}, {kLine, 2, 1, line.data()}};
    Mesh mesh{4, 3, coord.data(), sets, 2};
    const float val[4] = {0, 1, 1, 0};  // f = x
    CutResult r;
    ASSERT_TRUE(cut(mesh, 4, val, 0.5, 1, r));
    EXPECT_EQ(r.kept, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(r.node_a.size(), 3u);            // on edges 0-1 and 2-3 and the split diagonal 0-2
    // the kept half of the quad as triangles of total area 0.5
    std::vector<float> v(val, val + 4);
    auto p = cut_coords(r, coord, v, 0.5);
    double area = 0;
    for (size_t i = 0; i < r.conn[kSlotTri].size() / 3; ++i) {
        const int64_t* t = &r.conn[kSlotTri][i * 3];
        Vec n = cross(sub(at(p, t[1]), at(p, t[0])), sub(at(p, t[2]), at(p, t[0])));
        area += std::sqrt(dot(n, n)) / 2;
    }
    EXPECT_NEAR(area, 0.5, 1e-6);
    EXPECT_EQ(r.set_count[0 * kNumSlots + kSlotTri], static_cast<int64_t>(r.conn[kSlotTri].size() / 3));
    EXPECT_EQ(r.conn[kSlotLine].size(), 2u);    // the line shortened, keeping its direction
    EXPECT_EQ(r.set_count[1 * kNumSlots + kSlotLine], 1);
    EXPECT_EQ(r.conn[kSlotLine][1], 0);         // kept node 1 -> output node 0, at the line's end

    const int64_t bad[4] = {0, 1, 2, 7};
    CellSet bs{kQuad, 4, 1, bad};
    Mesh bm{4, 3, coord.data(), &bs, 1};
    EXPECT_FALSE(cut(bm, 4, val, 0.5, 1, r));
    EXPECT_FALSE(cut(mesh, 9, val, 0.5, 1, r));
}

TEST(UtilBand, SlabOfACube) {
    auto m = kz_test::grid_mesh(3, 3, 3, true, 1.0f / 3);
    std::vector<float> val(m.nnodes);
    for (int64_t i = 0; i < m.nnodes; ++i) val[i] = m.coord[i * 3];
    CellSet cs{kTet, 4, m.ncells, m.conn.data()};
    Mesh mesh{m.nnodes, 3, m.coord.data(), &cs, 1};
    BandResult r;
    ASSERT_TRUE(band(mesh, 4, val.data(), 0.2, 0.5, r));
    const int64_t nodes = static_cast<int64_t>(r.kept.size()) + r.nnew;
    ASSERT_EQ(static_cast<int64_t>(r.coord.size()), nodes * 3);
    double vol = 0;
    for (size_t i = 0; i < r.conn[kSlotTet].size() / 4; ++i) vol += tet_volume(r.coord, &r.conn[kSlotTet][i * 4]);
    EXPECT_NEAR(vol, 0.3, 1e-5);
    for (int64_t i = 0; i < nodes; ++i) {
        EXPECT_GE(r.coord[i * 3], 0.2f - 1e-6f);
        EXPECT_LE(r.coord[i * 3], 0.5f + 1e-6f);
    }
    for (int64_t id : r.conn[kSlotTet]) EXPECT_LT(id, nodes);
}

TEST(UtilCellToNode, MeanOfIncidentCells) {
    const std::vector<int64_t> tris = {0, 1, 2, 1, 3, 2};
    CellSet cs{kTri, 3, 2, tris.data()};
    Mesh mesh{5, 3, nullptr, &cs, 1};
    const float cells[2] = {1.0f, 3.0f};
    float nodes[5] = {0, 0, 0, 0, -7};
    ASSERT_TRUE(cell_to_node(mesh, 0, 4, 1, cells, nodes));
    EXPECT_EQ(std::vector<float>(nodes, nodes + 5), (std::vector<float>{1, 2, 2, 3, -7}));
    // vectors and integer types
    const int32_t vec[4] = {1, 10, 2, 20};
    int32_t out[10] = {};
    ASSERT_TRUE(cell_to_node(mesh, 0, 3, 2, vec, out));
    EXPECT_EQ(out[2], 2);  // node 1: (1 + 2) / 2 rounded
    EXPECT_EQ(out[3], 15);
    EXPECT_FALSE(cell_to_node(mesh, 1, 4, 1, cells, nodes));
}

// Cells enough for several threads, double values of very different sizes (so that the order of the additions
// shows in the means), some cells listing a node twice and nodes that no cell uses: every node value exactly as on
// one thread, with the node numbers 64-bit or 32-bit (as a loaded model keeps them, read in place), numbered as a
// grid (the neighbouring cells' nodes near in number) or shuffled (a node's cells anywhere in the list).
TEST(UtilCellToNode, SameMeansOnAnyThreadCountAndEitherConnectivityWidth) {
    auto tm = kz_test::grid_mesh(40, 40, 40, true);
    for (int64_t c = 0; c < tm.ncells; c += 97) tm.conn[c * 4 + 3] = tm.conn[c * 4 + 1];
    std::mt19937 rng(11);
    std::vector<double> cells(static_cast<size_t>(tm.ncells) * 2);
    for (double& v : cells) v = std::ldexp(static_cast<double>(rng() % 100000) - 50000.0, static_cast<int>(rng() % 120) - 60);
    std::vector<int64_t> shuffle(static_cast<size_t>(tm.nnodes));
    for (size_t i = 0; i < shuffle.size(); ++i) shuffle[i] = static_cast<int64_t>(i);
    std::shuffle(shuffle.begin(), shuffle.end(), rng);
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "shuffled" : "grid");
        std::vector<int64_t> conn = tm.conn;
        if (shuffled)
            for (int64_t& id : conn) id = shuffle[static_cast<size_t>(id)];
        std::vector<int32_t> conn32(conn.begin(), conn.end());
        CellSet cs{kTet, 4, tm.ncells, conn.data()};
        CellSet cs32{kTet, 4, tm.ncells, nullptr, conn32.data()};
        for (const int veclen : {1, 2}) {  // (one value a cell goes its own way)
            SCOPED_TRACE(veclen);
            std::vector<std::vector<double>> results;
            for (const CellSet* set : {&cs, &cs32}) {
                const Mesh mesh{tm.nnodes + 3, 3, nullptr, set, 1};
                for (const char* threads : {"1", "3", "8"}) {
                    kz_test::ThreadSetting setting(threads);
                    results.emplace_back(static_cast<size_t>(mesh.nnodes) * veclen, -7.0);
                    ASSERT_TRUE(cell_to_node(mesh, 0, 5, veclen, cells.data(), results.back().data()));
                }
            }
            for (size_t k = 1; k < results.size(); ++k) EXPECT_EQ(results[k], results[0]) << k;
            EXPECT_EQ(results[0].back(), -7.0);
        }
    }
    std::vector<int32_t> conn32(tm.conn.begin(), tm.conn.end());
    CellSet cs32{kTet, 4, tm.ncells, nullptr, conn32.data()};
    std::vector<std::vector<double>> results(1, std::vector<double>(static_cast<size_t>(tm.nnodes + 3) * 2));

    // a 32-bit node number outside the mesh, negative or above it, is refused on any thread count
    for (int32_t bad : {-1, static_cast<int32_t>(tm.nnodes + 3)}) {
        conn32[tm.conn.size() / 2] = bad;
        const Mesh mesh{tm.nnodes + 3, 3, nullptr, &cs32, 1};
        for (const char* threads : {"1", "8"}) {
            kz_test::ThreadSetting setting(threads);
            EXPECT_FALSE(cell_to_node(mesh, 0, 5, 2, cells.data(), results[0].data())) << bad << " " << threads;
        }
    }
}

// Notes of the cells' writer, taken by parts of its own (not cell_to_node's), give every node value exactly as
// no notes do: numbered as a grid (the notes read) or shuffled (spans too long for them: the average takes its own
// first pass), and notes of other cells or with a node outside the mesh are not used.
TEST(UtilCellToNode, WritersNotesGiveTheSameMeans) {
    auto tm = kz_test::grid_mesh(40, 40, 40, true);
    std::mt19937 rng(5);
    std::vector<float> cells(static_cast<size_t>(tm.ncells));
    for (float& v : cells) v = std::ldexp(static_cast<float>(rng() % 100000) - 50000.0f, static_cast<int>(rng() % 60) - 30);
    std::vector<int64_t> shuffle(static_cast<size_t>(tm.nnodes));
    for (size_t i = 0; i < shuffle.size(); ++i) shuffle[i] = static_cast<int64_t>(i);
    std::shuffle(shuffle.begin(), shuffle.end(), rng);
    kz_test::ThreadSetting setting("8");
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "shuffled" : "grid");
        std::vector<int32_t> conn(tm.conn.begin(), tm.conn.end());
        if (shuffled)
            for (int32_t& id : conn) id = static_cast<int32_t>(shuffle[static_cast<size_t>(id)]);
        const CellSet cs{kTet, 4, tm.ncells, nullptr, conn.data()};
        const Mesh mesh{tm.nnodes, 3, nullptr, &cs, 1};
        std::vector<float> plain(static_cast<size_t>(tm.nnodes), -7.0f);
        ASSERT_TRUE(cell_to_node(mesh, 0, 4, 1, cells.data(), plain.data()));
        // notes in 5 parts of the cells, the last cell noted with `last_cell` for its nodes where given
        auto noted = [&](const std::vector<int32_t>& last_cell, int64_t ncells) {
            NodeBlocks nb;
            EXPECT_TRUE(start_node_blocks(nb, tm.nnodes, 5, 1));
            for (int p = 0; p < 5; ++p) {
                NodeBlockNotes<int32_t, 4> notes(nb, p, 4);
                for (int64_t c = kz::part_begin(tm.ncells, 5, p); c < kz::part_begin(tm.ncells, 5, p + 1); ++c)
                    notes.cell(c, c == tm.ncells - 1 && !last_cell.empty() ? last_cell.data() : &conn[4 * c]);
                notes.finish();
            }
            nb.ncells = ncells;
            std::vector<float> out(static_cast<size_t>(tm.nnodes), -7.0f);
            EXPECT_TRUE(cell_to_node(mesh, 0, 4, 1, cells.data(), out.data(), &nb));
            return out;
        };
        EXPECT_EQ(noted({}, tm.ncells), plain);
        // notes that leave the last cell out of its blocks: of other cells, or refused for a node outside the mesh
        EXPECT_EQ(noted({0, 0, 0, 0}, tm.ncells - 1), plain);
        const int32_t* end = &conn[4 * (tm.ncells - 1)];
        for (const int32_t bad : {static_cast<int32_t>(tm.nnodes), -1})
            EXPECT_EQ(noted({end[0], end[1], end[2], bad}, tm.ncells), plain) << bad;
    }
}

// New nodes on edges enough for several threads, between nodes anywhere in the mesh: every edge parameter,
// position and interpolated value of a new node exactly as on one thread, the positions from coordinates and from
// a grid's axes.
TEST(UtilEdgeNodes, SameParametersPositionsAndValuesOnAnyThreadCount) {
    const int64_t nnodes = 4000, n = 50000;
    std::mt19937 rng(5);
    std::vector<float> coord(static_cast<size_t>(nnodes) * 3), values(static_cast<size_t>(nnodes) * 2);
    for (float& c : coord) c = static_cast<float>(rng() % 10000) * 0.01f;
    for (float& v : values) v = static_cast<float>(rng() % 1000) * 0.1f;
    std::vector<int64_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        a[i] = static_cast<int64_t>(rng() % nnodes);
        b[i] = static_cast<int64_t>(rng() % nnodes);
    }
    const float axis[3][20] = {{0, 1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66, 78, 91, 105, 120, 136, 153, 171, 190},
                               {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38},
                               {5, 4, 3, 2, 1, 0, -1, -2, -3, -4}};
    Mesh grid;
    grid.nnodes = 20 * 20 * 10;
    grid.nspace = 3;
    for (int k = 0; k < 3; ++k) grid.axis[k] = axis[k];
    grid.axis_n[0] = 20, grid.axis_n[1] = 20, grid.axis_n[2] = 10;
    std::vector<std::vector<float>> t, pos, gpos, val;
    for (const char* threads : {"1", "8"}) {
        kz_test::ThreadSetting setting(threads);
        t.emplace_back(static_cast<size_t>(n));
        get_param(n, 4, values.data(), 42.5, a.data(), b.data(), t.back().data());
        pos.emplace_back(static_cast<size_t>(n) * 3);
        eval_coord(3, coord.data(), n, a.data(), b.data(), t.back().data(), pos.back().data());
        gpos.emplace_back(static_cast<size_t>(n) * 3);
        eval_coord(grid, n, a.data(), b.data(), t.back().data(), gpos.back().data());
        val.emplace_back(static_cast<size_t>(n) * 2);
        eval_param(n, a.data(), b.data(), t.back().data(), 2, 4, values.data(), val.back().data());
    }
    EXPECT_EQ(t[1], t[0]);
    EXPECT_EQ(pos[1], pos[0]);
    EXPECT_EQ(gpos[1], gpos[0]);
    EXPECT_EQ(val[1], val[0]);
    // the last edge's new node where its parameter puts it
    const float s = t[0].back();
    const int64_t ea = a.back(), eb = b.back();
    EXPECT_EQ(pos[0][static_cast<size_t>(n) * 3 - 1], coord[ea * 3 + 2] + s * (coord[eb * 3 + 2] - coord[ea * 3 + 2]));
}

TEST(UtilResample, LinearWithEndsOnEnds) {
    // 1-D point list of 3 points to 5
    const float pts[9] = {0, 0, 0, 2, 4, 0, 4, 0, 8};
    float out[15];
    const int64_t din1[1] = {3}, dout1[1] = {5};
    ASSERT_TRUE(resample(1, din1, dout1, 3, 4, pts, out));
    EXPECT_EQ(std::vector<float>(out, out + 15), (std::vector<float>{0, 0, 0, 1, 2, 0, 2, 4, 0, 3, 2, 4, 4, 0, 8}));

    // 3-D short volume 2x2x2 to 3x3x3: corners kept, centre the mean
    const int16_t vol[8] = {0, 100, 200, 300, 400, 500, 600, 700};
    int16_t big[27];
    const int64_t din[3] = {2, 2, 2}, dout[3] = {3, 3, 3};
    ASSERT_TRUE(resample(3, din, dout, 1, 2, vol, big));
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[26], 700);
    EXPECT_EQ(big[13], 350);
    EXPECT_EQ(big[1], 50);

    // the same samples in and out give the input itself, even where interpolating would round
    const float wide[3] = {3.0f, 1e30f, 1.0f};
    float same[3];
    ASSERT_TRUE(resample(1, din1, din1, 1, 4, wide, same));
    EXPECT_EQ(std::vector<float>(same, same + 3), std::vector<float>(wide, wide + 3));

    // a single sample in and out
    const uint8_t one[1] = {9};
    uint8_t many[4];
    const int64_t d1[1] = {1}, d4[1] = {4};
    ASSERT_TRUE(resample(1, d1, d4, 1, 1, one, many));
    EXPECT_EQ(many[3], 9);
    const int64_t d0[1] = {0};
    EXPECT_FALSE(resample(1, d0, d4, 1, 1, one, many));
    EXPECT_FALSE(resample(4, din, dout, 1, 1, one, many));
}

// The resampling of one bit of a byte volume gives exactly the samples that resample gives on its 0/1 flags:
// halved, thirded, grown, unchanged, with an axis of one sample; blobs (whole runs of set or clear corners) and
// noise (every sample interpolated), a mask of one bit and of two, on one thread and on several; and the same
// planes from a sampler that skips the tiles a summary of the volume (one for every mask) knows uniform.
TEST(UtilResample, BitOfBytesGivesTheSamplesOfItsFlags) {
    struct Case { int64_t in[3], out[3]; };
    const Case cases[] = {{{130, 64, 40}, {65, 32, 20}}, {{131, 67, 41}, {43, 22, 13}}, {{10, 9, 8}, {19, 17, 15}},
                          {{33, 20, 7}, {33, 20, 7}},   {{1, 20, 8}, {2, 10, 4}},     {{512, 6, 4}, {256, 3, 2}}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const int64_t n = c.in[0] * c.in[1] * c.in[2], m = c.out[0] * c.out[1] * c.out[2];
        for (bool noise : {false, true}) {
            std::vector<uint8_t> vol(static_cast<size_t>(n));
            for (int64_t v = 0; v < n; ++v) {
                const int64_t i = v % c.in[0], j = v / c.in[0] % c.in[1], k = v / (c.in[0] * c.in[1]);
                const bool blob = std::hypot(i - c.in[0] * 0.4, j - c.in[1] * 0.5, k - c.in[2] * 0.6) < c.in[0] * 0.3;
                vol[v] = static_cast<uint8_t>(noise ? rng() : (blob ? 0x25 : 0x5a) ^ (rng() % 64 == 0 ? 0x04 : 0));
            }
            const BitSummary tiles(c.in, vol.data());
            for (uint8_t bit : {uint8_t(1), uint8_t(4), uint8_t(64), uint8_t(0x41)}) {
                SCOPED_TRACE(testing::Message() << c.in[0] << "x" << c.in[1] << "x" << c.in[2] << " to " << c.out[0]
                                                << "x" << c.out[1] << "x" << c.out[2] << (noise ? " noise" : " blobs")
                                                << ", bit " << int(bit));
                std::vector<uint8_t> flags(vol.size()), want(static_cast<size_t>(m));
                for (size_t v = 0; v < vol.size(); ++v) flags[v] = (vol[v] & bit) != 0;
                ASSERT_TRUE(resample(3, c.in, c.out, 1, 1, flags.data(), want.data()));
                for (const char* threads : {"1", "8"}) {
                    kz_test::ThreadSetting setting(threads);
                    std::vector<uint8_t> got(static_cast<size_t>(m), 7);
                    ASSERT_TRUE(resample_bit(c.in, c.out, vol.data(), bit, got.data()));
                    EXPECT_EQ(got, want) << "threads " << threads;
                }
                BitSampler tiled;
                ASSERT_TRUE(tiled.init(c.in, c.out, vol.data(), bit, &tiles));
                std::vector<uint8_t> got(static_cast<size_t>(m), 7);
                const int64_t plane = c.out[0] * c.out[1];
                for (int64_t z = c.out[2] - 1; z >= 0; --z) tiled.plane(z, got.data() + z * plane);
                EXPECT_EQ(got, want) << "with the summary";
            }
        }
    }
    // a face across x near a tile's edge, where eight samples read the first bytes of the next tile
    const int64_t in[3] = {206, 8, 8}, out[3] = {101, 4, 4};
    for (int64_t face = 60; face < 100; ++face) {
        std::vector<uint8_t> vol(static_cast<size_t>(in[0] * in[1] * in[2])), want(static_cast<size_t>(101 * 16));
        std::vector<uint8_t> got(want.size());
        for (size_t v = 0; v < vol.size(); ++v) vol[v] = static_cast<int64_t>(v % 206) >= face;
        ASSERT_TRUE(resample_bit(in, out, vol.data(), 1, want.data()));
        const BitSummary tiles(in, vol.data());
        BitSampler tiled;
        ASSERT_TRUE(tiled.init(in, out, vol.data(), 1, &tiles));
        for (int64_t z = 0; z < 4; ++z) tiled.plane(z, got.data() + 101 * 4 * z);
        EXPECT_EQ(got, want) << "face at " << face;
    }
    // set (or clear) where y and z are both past a tile's edge: output row 1 of plane 1 takes its bit from the
    // fourth of its input rows, in the tile beyond both edges
    for (uint8_t beyond : {uint8_t(1), uint8_t(0)}) {
        const int64_t in4[3] = {40, 16, 16}, out4[3] = {20, 5, 5};
        std::vector<uint8_t> vol(static_cast<size_t>(40 * 16 * 16)), want(static_cast<size_t>(20 * 25)), got(want.size());
        for (size_t v = 0; v < vol.size(); ++v) vol[v] = (v / 40 % 16 >= 4 && v / 640 >= 4) ? beyond : !beyond;
        ASSERT_TRUE(resample_bit(in4, out4, vol.data(), 1, want.data()));
        EXPECT_EQ(want[20 * (1 + 5 * 1) + 3], beyond);
        const BitSummary tiles(in4, vol.data());
        BitSampler tiled;
        ASSERT_TRUE(tiled.init(in4, out4, vol.data(), 1, &tiles));
        for (int64_t z = 0; z < 5; ++z) tiled.plane(z, got.data() + 100 * z);
        EXPECT_EQ(got, want) << "corner";
    }
    const int64_t d[3] = {4, 4, 4}, zero[3] = {4, 0, 4};
    std::vector<uint8_t> a(64), b(64);
    EXPECT_FALSE(resample_bit(d, zero, a.data(), 1, b.data()));
    EXPECT_FALSE(resample_bit(d, d, a.data(), 0, b.data()));
}

// Integer samples are rounded to the nearest integer, halves to even, as nearbyint does.
TEST(UtilResample, IntegerHalvesRoundToEven) {
    const struct {
        int16_t a, b, mid;
    } cases[] = {{0, 1, 0}, {1, 2, 2}, {-1, 0, 0}, {-2, -1, -2}, {0, 3, 2}, {0, 5, 2}, {0, -5, -2}, {-3, 0, -2}};
    const int64_t d2[1] = {2}, d3[1] = {3};
    for (const auto& c : cases) {
        const int16_t in[2] = {c.a, c.b};
        int16_t out[3] = {};
        ASSERT_TRUE(resample(1, d2, d3, 1, 2, in, out));
        EXPECT_EQ(out[1], c.mid) << c.a << " .. " << c.b;
    }
}

// A volume large enough to be split over threads: the same samples on one thread and on several.
TEST(UtilResample, SameSamplesOnAnyThreadCount) {
    const int64_t din[3] = {121, 110, 90}, dout[3] = {61, 55, 45};
    std::vector<int16_t> vol(static_cast<size_t>(din[0] * din[1] * din[2]));
    std::mt19937 rng(5);
    for (int16_t& v : vol) v = static_cast<int16_t>(static_cast<int>(rng() % 4000) - 1000);
    std::vector<std::vector<int16_t>> results;
    for (const char* threads : {"1", "8"}) {
        kz_test::ThreadSetting setting(threads);
        results.emplace_back(static_cast<size_t>(dout[0] * dout[1] * dout[2]), int16_t{-9999});
        ASSERT_TRUE(resample(3, din, dout, 1, 2, vol.data(), results.back().data()));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].front(), vol.front());
    EXPECT_EQ(results[0].back(), vol.back());
}

// Every sample as the trilinear formula gives it, evaluated one sample at a time in double (x first, then y,
// then z; integers rounded by nearbyint and clamped): the row pass must give these bits for every type and grid.
template <class T>
std::vector<T> trilinear_reference(const int64_t* din, const int64_t* dout, const std::vector<T>& in) {
    auto axis = [](int64_t nin, int64_t nout, std::vector<int64_t>& i0, std::vector<double>& w) {
        for (int64_t i = 0; i < nout; ++i) {
            const double pos = nout > 1 ? static_cast<double>(i) * static_cast<double>(nin - 1) / static_cast<double>(nout - 1) : 0.0;
            const int64_t j = std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(std::floor(pos)), nin - 2));
            i0.push_back(j);
            w.push_back(nin == 1 ? 0.0 : static_cast<double>(static_cast<float>(pos - static_cast<double>(j))));
        }
    };
    std::vector<int64_t> ix, iy, iz;
    std::vector<double> wx, wy, wz;
    axis(din[0], dout[0], ix, wx);
    axis(din[1], dout[1], iy, wy);
    axis(din[2], dout[2], iz, wz);
    const int64_t sx = din[0] > 1 ? 1 : 0, sy = din[1] > 1 ? din[0] : 0, sz = din[2] > 1 ? din[0] * din[1] : 0;
    std::vector<T> out;
    for (int64_t z = 0; z < dout[2]; ++z)
        for (int64_t y = 0; y < dout[1]; ++y)
            for (int64_t x = 0; x < dout[0]; ++x) {
                const T* p = in.data() + ix[x] + din[0] * (iy[y] + din[1] * iz[z]);
                auto lx = [&](int64_t o) { return p[o] + wx[x] * (static_cast<double>(p[o + sx]) - p[o]); };
                const double c0 = lx(0) + wy[y] * (lx(sy) - lx(0)), c1 = lx(sz) + wy[y] * (lx(sz + sy) - lx(sz));
                const double v = c0 + wz[z] * (c1 - c0);
                if constexpr (std::is_floating_point_v<T>) {
                    out.push_back(static_cast<T>(v));
                } else {
                    const double r = std::nearbyint(v);
                    out.push_back(r <= std::numeric_limits<T>::lowest() ? std::numeric_limits<T>::lowest()
                                  : r >= std::numeric_limits<T>::max()  ? std::numeric_limits<T>::max()
                                                                         : static_cast<T>(r));
                }
            }
    return out;
}

template <class T>
void expect_trilinear(int dtype, const int64_t* din, const int64_t* dout, int64_t lo, int64_t hi) {
    std::vector<T> in(static_cast<size_t>(din[0] * din[1] * din[2]));
    std::mt19937_64 rng(static_cast<uint64_t>(din[0] * 7 + dout[0]));
    for (T& v : in) v = static_cast<T>(lo + static_cast<int64_t>(rng() % static_cast<uint64_t>(hi - lo + 1)));
    if (std::is_floating_point_v<T>)
        for (T& v : in) v = static_cast<T>(v / 7.0);
    std::vector<T> out(static_cast<size_t>(dout[0] * dout[1] * dout[2]));
    ASSERT_TRUE(resample(3, din, dout, 1, dtype, in.data(), out.data()));
    EXPECT_EQ(out, trilinear_reference(din, dout, in))
        << "dtype " << dtype << ", " << din[0] << "x" << din[1] << "x" << din[2] << " to " << dout[0] << "x"
        << dout[1] << "x" << dout[2];
}

// Reduced, enlarged, flat (one entry along an axis) and odd grids, in every type the row pass takes.
TEST(UtilResample, RowPassGivesTheTrilinearFormula) {
    const struct {
        int64_t din[3], dout[3];
    } grids[] = {{{37, 21, 9}, {19, 11, 5}}, {{5, 4, 3}, {13, 9, 7}}, {{1, 6, 5}, {3, 3, 9}},
                 {{40, 1, 3}, {13, 2, 2}}, {{64, 33, 17}, {22, 12, 6}}, {{3, 3, 3}, {5, 5, 5}},
                 {{40, 9, 7}, {20, 5, 4}}};  // the last: input pairs side by side, with weights between them
    for (const auto& g : grids) {
        expect_trilinear<int16_t>(2, g.din, g.dout, -32768, 32767);
        expect_trilinear<uint8_t>(1, g.din, g.dout, 0, 255);
        expect_trilinear<int32_t>(3, g.din, g.dout, -2000000000, 2000000000);
        expect_trilinear<float>(4, g.din, g.dout, -100000, 100000);
        expect_trilinear<double>(5, g.din, g.dout, -100000, 100000);
    }
}

// The input's range found on the way: every input plane counted once, also those no output plane reads (a third
// of the planes at a reduction by three) and on any thread count; NaNs left out; the samples as without it.
TEST(UtilResample, RangeOfTheInputFoundOnTheWay) {
    const struct {
        int64_t din[3], dout[3];
    } grids[] = {{{37, 21, 90}, {19, 11, 45}}, {{64, 33, 61}, {22, 12, 21}}, {{5, 4, 3}, {13, 9, 7}},
                 {{6, 5, 40}, {3, 3, 1}},      {{8, 8, 1}, {4, 4, 1}},        {{9, 7, 5}, {9, 7, 5}}};
    for (const auto& g : grids) {
        const int64_t n = g.din[0] * g.din[1] * g.din[2];
        std::vector<int16_t> in(static_cast<size_t>(n));
        std::mt19937 rng(static_cast<unsigned>(n));
        for (int16_t& v : in) v = static_cast<int16_t>(static_cast<int>(rng() % 2000) - 1000);
        // the extremes in the last plane, which no output plane reads at a reduction by three
        in[static_cast<size_t>(n - 2)] = -30000;
        in[static_cast<size_t>(n - 1 - g.din[0])] = 31000;
        std::vector<int16_t> plain(static_cast<size_t>(g.dout[0] * g.dout[1] * g.dout[2]));
        ASSERT_TRUE(resample(3, g.din, g.dout, 1, 2, in.data(), plain.data()));
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(testing::Message() << g.din[0] << "x" << g.din[1] << "x" << g.din[2] << ", " << threads);
            kz_test::ThreadSetting setting(threads);
            std::vector<int16_t> out(plain.size());
            double range[2] = {-1, -1};
            ASSERT_TRUE(resample(3, g.din, g.dout, 1, 2, in.data(), out.data(), range));
            EXPECT_EQ(range[0], -30000);
            EXPECT_EQ(range[1], 31000);
            EXPECT_EQ(out, plain);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float f[8] = {nan, 2, -3, nan, 5, nan, nan, 1};
    float fo[8];
    const int64_t d2[3] = {2, 2, 2}, d3[3] = {3, 3, 3};
    double range[2] = {-1, -1};
    float big[27];
    ASSERT_TRUE(resample(3, d2, d3, 1, 4, f, big, range));
    EXPECT_EQ(range[0], -3);
    EXPECT_EQ(range[1], 5);
    const float all_nan[2] = {nan, nan};
    const int64_t d1[1] = {2};
    for (const int64_t to : {2, 3}) {  // the input itself, and samples between its own
        const int64_t dto[1] = {to};
        range[0] = range[1] = -1;
        ASSERT_TRUE(resample(1, d1, dto, 1, 4, all_nan, fo, range));
        EXPECT_EQ(range[0], 0) << to;
        EXPECT_EQ(range[1], 0) << to;
    }
    EXPECT_FALSE(resample(3, d2, d3, 2, 4, f, big, range));  // vectors: no range of theirs
}

TEST(UtilGlyph, CopiesDirectedAndSized) {
    const float node[6] = {1, 1, 1, 5, 5, 5};
    const float vec[6] = {0, 2, 0, 0, 0, 0};
    const float arrow[6] = {0, 0, 0, 1, 0, 0};
    float coord[12], val[4];
    GlyphArgs a;
    a.n = 2;
    a.in_coord = node;
    a.dir = a.mag = a.val = vec;
    a.g = 2;
    a.glyph_coord = arrow;
    a.out_coord = coord;
    a.out_val = val;
    ASSERT_TRUE(glyph(a));
    const float want[12] = {1, 1, 1, 1, 3, 1, 5, 5, 5, 5, 5, 5};  // zero vector: zero-sized copy
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(coord[i], want[i], 1e-6) << i;
    EXPECT_EQ(val[0], 2.0f);
    EXPECT_EQ(val[3], 0.0f);

    // normalised and scaled, node moved by the input's transform
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    a.normalize = true;
    a.scale = 0.5;
    a.in_xform = shift;
    ASSERT_TRUE(glyph(a));
    EXPECT_NEAR(coord[3], 11, 1e-6);
    EXPECT_NEAR(coord[4], 1.5, 1e-6);

    // a vector pointing along -x is turned around, not lost
    const float back[6] = {-3, 0, 0, -3, 0, 0};
    a.in_xform = nullptr;
    a.dir = a.mag = a.val = back;
    ASSERT_TRUE(glyph(a));
    EXPECT_NEAR(coord[3], 0.5, 1e-6);
}

TEST(UtilMat, RowVectorTransforms) {
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float near_id[16];
    std::copy(id, id + 16, near_id);
    near_id[5] = 1.0000001f;
    EXPECT_NE(MATmat_is_identity(id), 0);
    EXPECT_NE(MATmat_is_identity(near_id), 0);
    // rotation of 90 degrees about z (x -> y), then a translation by (1, 2, 3)
    const float rot[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float tr[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    float m[16];
    MATmat4_multiply(rot, tr, m);
    EXPECT_EQ(MATmat_is_identity(m), 0);
    const float p[3] = {1, 0, 0};
    float q[3];
    MATvec3_mat4_multiply(p, m, q);
    EXPECT_EQ(std::vector<float>(q, q + 3), (std::vector<float>{1, 3, 3}));
    const float v[2][3] = {{1, 0, 0}, {0, 0, 2}};
    float w[2][3];
    MATxform_vecs(2, v, m, w);
    EXPECT_EQ(std::vector<float>(w[0], w[0] + 3), (std::vector<float>{0, 1, 0}));  // no translation
    EXPECT_EQ(std::vector<float>(w[1], w[1] + 3), (std::vector<float>{0, 0, 2}));
    // a 2D input stays 2D unless the transform lifts it out of z = 0
    EXPECT_EQ(MATmat4_xform_dim(m), 3);  // translation in z
    EXPECT_EQ(MATmat4_xform_dim(rot), 2);
}

TEST(UtilIso, GridCubesOfASmoothedTubeFaceOutOfIt) {
    // a tube of 0/1 voxels meeting the grid's top and bottom, its inner voxels the mean of their 18 neighbours (the
    // ROI reader's values): every triangle faces the higher values (against the tube wall's outward direction on
    // its outer side), on one thread and on several
    const int nx = 70, ny = 64, nz = 50;
    AxisGrid g(nx, ny, nz, 1.0f);
    std::vector<float> bits(g.mesh.nnodes), val(g.mesh.nnodes);
    for (int64_t v = 0; v < g.mesh.nnodes; ++v) {
        const Vec p = g.pos(v);
        const double r = std::hypot(p.x - 34.5 - 3 * std::sin(p.z * 0.1), p.y - 31.0);
        bits[v] = r < 25 && r > 12 - 2 * std::cos(p.z * 0.2) ? 1.0f : 0.0f;
    }
    val = bits;
    for (int64_t v = 0; v < g.mesh.nnodes; ++v) {
        const int64_t i = v % nx, j = v / nx % ny, k = v / (nx * ny);
        if (i == 0 || j == 0 || k == 0 || i == nx - 1 || j == ny - 1 || k == nz - 1) continue;
        int sum = 0;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int far = (dx != 0) + (dy != 0) + (dz != 0);
                    if (far >= 1 && far <= 2) sum += bits[v + dx + nx * (dy + ny * dz)] > 0 ? 1 : 0;
                }
        val[v] = static_cast<float>(sum) * (1.0f / 18.0f);
    }
    for (const char* threads : {"1", "6"}) {
        SCOPED_TRACE(threads);
        kz_test::ThreadSetting setting(threads);
        IsoResult r;
        ASSERT_TRUE(iso(g.mesh, 4, val.data(), 0.5, true, true, r));
        check_grid_surface(g.mesh, val.data(), 0.5, r);
        const std::vector<float> p = positions(g.mesh, val, 0.5, r);
        int64_t wrong = 0, counted = 0;
        for (size_t f = 0; f < r.tris.size() / 3; ++f) {
            const Vec a = at(p, r.tris[f * 3]), b = at(p, r.tris[f * 3 + 1]), d = at(p, r.tris[f * 3 + 2]);
            const Vec nrm = cross(sub(b, a), sub(d, a));
            if (dot(nrm, nrm) < 1e-6) continue;
            const double z = (a.z + b.z + d.z) / 3;
            if (z < 2 || z > nz - 3) continue;  // the ends, cut by the grid
            const Vec m = {(a.x + b.x + d.x) / 3 - 34.5 - 3 * std::sin(z * 0.1), (a.y + b.y + d.y) / 3 - 31.0, 0};
            const double rho = std::hypot(m.x, m.y);
            const double side = rho > 18.5 - std::cos(z * 0.2) ? -1 : 1;  // outer wall: inwards; inner: outwards
            ++counted;
            wrong += side * dot(nrm, m) <= 0;
        }
        EXPECT_GT(counted, 1000);
        EXPECT_EQ(wrong, 0);
    }
}
