// Closed triangle surfaces for the tetrahedral mesher job's tests: a tube like the sample's bone and boxes, with
// the volumes they enclose worked out by hand.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "filter/KZfilter_ixforms.h"

namespace tet_shapes {

struct Shape {
    std::vector<float> xyz;
    std::vector<int> tri;
    int point(float x, float y, float z) {
        xyz.insert(xyz.end(), {x, y, z});
        return static_cast<int>(xyz.size() / 3 - 1);
    }
    void face(int a, int b, int c) { tri.insert(tri.end(), {a, b, c}); }
    bool write(const std::string& path) const {
        return KZixforms_write_stl_binary(path.c_str(), static_cast<int>(tri.size() / 3), xyz.data(), tri.data()) == 1;
    }
};

// A tube along z: regular n-gons of radii ro and ri, height h, triangles facing out of the wall.
inline Shape tube(int n, float ro, float ri, float h) {
    Shape s;
    std::vector<int> o0, o1, i0, i1;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        const float c = static_cast<float>(std::cos(a)), d = static_cast<float>(std::sin(a));
        o0.push_back(s.point(ro * c, ro * d, 0)), o1.push_back(s.point(ro * c, ro * d, h));
        i0.push_back(s.point(ri * c, ri * d, 0)), i1.push_back(s.point(ri * c, ri * d, h));
    }
    for (int k = 0; k < n; ++k) {
        const int m = (k + 1) % n;
        s.face(o0[k], o0[m], o1[m]), s.face(o0[k], o1[m], o1[k]);  // outer wall
        s.face(i0[k], i1[m], i0[m]), s.face(i0[k], i1[k], i1[m]);  // inner wall
        s.face(o1[k], o1[m], i1[m]), s.face(o1[k], i1[m], i1[k]);  // top
        s.face(o0[k], i0[m], o0[m]), s.face(o0[k], i0[k], i0[m]);  // bottom
    }
    return s;
}
inline double tube_volume(int n, double ro, double ri, double h) {
    return h * n / 2.0 * std::sin(2 * M_PI / n) * (ro * ro - ri * ri);
}

// The cuboid from corner o with sides d added to s, its triangles facing out (inward when `inward`), each side
// split along one diagonal or, with `other_diagonal`, the other one.
inline void add_cuboid(Shape& s, const double* o, const double* d, bool inward = false, bool other_diagonal = false) {
    int v[8];
    for (int k = 0; k < 8; ++k)
        v[k] = s.point(static_cast<float>(o[0] + d[0] * (k & 1)), static_cast<float>(o[1] + d[1] * (k >> 1 & 1)),
                       static_cast<float>(o[2] + d[2] * (k >> 2 & 1)));
    static const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : q) {
        const int a = other_diagonal ? 1 : 0;
        const int c0 = v[f[a]], c1 = v[f[a + 1]], c2 = v[f[a + 2]], c3 = v[f[(a + 3) % 4]];
        if (inward) {
            s.face(c0, c2, c1), s.face(c0, c3, c2);
        } else {
            s.face(c0, c1, c2), s.face(c0, c2, c3);
        }
    }
}
// The box [lo, lo + size]^3 added to s, its triangles facing out (inward when `inward`).
inline void add_box(Shape& s, float lo, float size, bool inward = false) {
    const double o[3] = {lo, lo, lo}, d[3] = {size, size, size};
    add_cuboid(s, o, d, inward);
}
inline Shape box(float lo, float size) {
    Shape s;
    add_box(s, lo, size);
    return s;
}
inline Shape cuboid(double x, double y, double z, double dx, double dy, double dz, bool other_diagonal = false) {
    Shape s;
    const double o[3] = {x, y, z}, d[3] = {dx, dy, dz};
    add_cuboid(s, o, d, false, other_diagonal);
    return s;
}
// The box [0, size]^3 with each side split into n x n squares of two triangles, facing out: a surface finer than
// its volume needs.
inline Shape split_box(float size, int n) {
    Shape s;
    // corner o, directions u and v along the side, u x v pointing out
    static const int side[6][3][3] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const auto& f : side) {
        std::vector<int> grid;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                float p[3];
                for (int k = 0; k < 3; ++k) p[k] = size * (f[0][k] + f[1][k] * i / float(n) + f[2][k] * j / float(n));
                grid.push_back(s.point(p[0], p[1], p[2]));
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int a = grid[i * (n + 1) + j], b = grid[(i + 1) * (n + 1) + j];
                const int c = grid[(i + 1) * (n + 1) + j + 1], d = grid[i * (n + 1) + j + 1];
                s.face(a, b, c), s.face(a, c, d);
            }
    }
    return s;
}

// A sphere of radius r about the origin in nlat bands of nlon quadrilaterals (triangles at the poles), facing out:
// 2 nlon (nlat - 1) triangles, the thinnest at the poles.
inline Shape uv_sphere(int nlon, int nlat, float r) {
    Shape s;
    const int north = s.point(0, 0, r);
    for (int i = 1; i < nlat; ++i)
        for (int j = 0; j < nlon; ++j) {
            const double th = M_PI * i / nlat, ph = 2 * M_PI * j / nlon;
            s.point(static_cast<float>(r * std::sin(th) * std::cos(ph)),
                    static_cast<float>(r * std::sin(th) * std::sin(ph)), static_cast<float>(r * std::cos(th)));
        }
    const int south = s.point(0, 0, -r);
    auto at = [&](int i, int j) { return 1 + (i - 1) * nlon + j % nlon; };
    for (int j = 0; j < nlon; ++j) {
        s.face(north, at(1, j), at(1, j + 1));
        s.face(south, at(nlat - 1, j + 1), at(nlat - 1, j));
        for (int i = 1; i < nlat - 1; ++i)
            s.face(at(i, j), at(i + 1, j), at(i + 1, j + 1)), s.face(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
    return s;
}

// The shape moved by (x, y, z) after scaling by f about the origin (in double, then rounded to float).
inline Shape placed(const Shape& s, double f, double x, double y, double z) {
    Shape r = s;
    for (std::size_t i = 0; i < r.xyz.size(); ++i)
        r.xyz[i] = static_cast<float>(static_cast<double>(s.xyz[i]) * f + (i % 3 == 0 ? x : i % 3 == 1 ? y : z));
    return r;
}

}  // namespace tet_shapes
