// A box of nx × ny × nz unit-spaced cubes (spacing h), as hexahedra or as six tetrahedra per cube around
// the cube's diagonal 0-6 (conforming between neighbours). Used by the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

namespace kz_test {

struct GridMesh {
    int64_t nnodes = 0;
    std::vector<float> coord;
    std::vector<int64_t> conn;
    int64_t ncells = 0;
};

inline GridMesh grid_mesh(int nx, int ny, int nz, bool tets, float h = 1.0f) {
    GridMesh m;
    auto id = [&](int i, int j, int k) { return int64_t(i) + int64_t(nx + 1) * (j + int64_t(ny + 1) * k); };
    m.nnodes = int64_t(nx + 1) * (ny + 1) * (nz + 1);
    m.coord.reserve(m.nnodes * 3);
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                m.coord.push_back(i * h);
                m.coord.push_back(j * h);
                m.coord.push_back(k * h);
            }
    static const int ring[7] = {1, 2, 3, 7, 4, 5, 1};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int64_t c[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                      id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                if (!tets) {
                    m.conn.insert(m.conn.end(), c, c + 8);
                    ++m.ncells;
                    continue;
                }
                for (int t = 0; t < 6; ++t) {
                    m.conn.push_back(c[0]);
                    m.conn.push_back(c[ring[t]]);
                    m.conn.push_back(c[ring[t + 1]]);
                    m.conn.push_back(c[6]);
                    ++m.ncells;
                }
            }
    return m;
}

}  // namespace kz_test
