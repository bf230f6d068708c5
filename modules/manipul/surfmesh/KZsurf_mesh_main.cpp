// The ROI surface mesher: the region is sampled by trilinear interpolation on a grid of the element size, every
// grid cell is cut into five tetrahedra, the tetrahedra inside the region are kept and their free faces become
// the surface, which is then relaxed and freed of crossings.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "misc/KZmodule.h"
#include "threads/threads.h"
#include "KZsurf_mesh.h"
#include "vols/KZvols.h"

namespace {

void report(const char* text) { KZmodule_error(KZSURF_MESH_NAME, text); }

void progress(int percent) {
    int stop = 0;
    OMstatus_check(percent, nullptr, &stop);
}

// The largest grid the mesher builds (grid points); a larger one is refused before anything is allocated.
constexpr double kMaxGridPoints = 2147483648.0;

// One tetrahedron of a cell: its corners, the four grid points probed by the neighbour check (offsets from the
// cell's lowest corner), its faces (corner triples, normal out of the tetrahedron), and per face the cell across it
// (offset) and that cell's tetrahedron bit.
struct Tetra {
    int corners[4];
    int probes[4][3];
    int faces[4][3];
    int ncell[4][3];
    unsigned char nbit[4];
};

// [parity][tetrahedron]: bits 0x01, 0x02, 0x04, 0x08 are the corner tetrahedra, 0x10 the central one.
constexpr Tetra kTetra[2][5] = {
    {
        // even
        {{0, 1, 3, 4}, {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 1, 1}}, {{0, 1, 4}, {0, 4, 3}, {0, 3, 1}, {1, 3, 4}},
         {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 0}}, {0x08, 0x01, 0x04, 0x10}},
        {{3, 4, 6, 7}, {{0, 1, 2}, {0, 2, 1}, {-1, 1, 1}, {1, 0, 0}}, {{7, 4, 6}, {7, 6, 3}, {7, 3, 4}, {4, 3, 6}},
         {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}}, {0x08, 0x04, 0x02, 0x10}},
        {{1, 4, 5, 6}, {{1, 0, 2}, {1, -1, 1}, {2, 0, 1}, {0, 1, 0}}, {{5, 6, 4}, {5, 4, 1}, {5, 1, 6}, {6, 1, 4}},
         {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, 0}}, {0x01, 0x02, 0x04, 0x10}},
        {{1, 2, 3, 6}, {{2, 1, 0}, {1, 1, -1}, {1, 2, 0}, {0, 0, 1}}, {{2, 6, 1}, {2, 1, 3}, {2, 3, 6}, {6, 3, 1}},
         {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}}, {0x08, 0x02, 0x01, 0x10}},
        {{1, 3, 4, 6}, {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}}, {{3, 1, 4}, {4, 6, 3}, {4, 1, 6}, {1, 3, 6}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0x01, 0x02, 0x04, 0x08}},
    },
    {
        // odd
        {{0, 1, 2, 5}, {{1, -1, 0}, {1, 0, -1}, {2, 0, 0}, {0, 1, 1}}, {{1, 5, 0}, {1, 0, 2}, {1, 2, 5}, {5, 2, 0}},
         {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 0}}, {0x08, 0x04, 0x01, 0x10}},
        {{2, 5, 6, 7}, {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {0, 0, 0}}, {{6, 5, 2}, {6, 2, 7}, {6, 7, 5}, {5, 7, 2}},
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {0x02, 0x04, 0x08, 0x10}},
        {{0, 4, 5, 7}, {{0, 0, 2}, {-1, 0, 1}, {0, -1, 1}, {1, 1, 0}}, {{4, 5, 7}, {4, 7, 0}, {4, 0, 5}, {5, 0, 7}},
         {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}}, {0x01, 0x04, 0x02, 0x10}},
        {{0, 2, 3, 7}, {{-1, 1, 0}, {0, 2, 0}, {0, 1, -1}, {1, 0, 1}}, {{3, 0, 7}, {3, 7, 2}, {3, 2, 0}, {0, 2, 7}},
         {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}}, {0x08, 0x01, 0x02, 0x10}},
        {{0, 2, 5, 7}, {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, 1, 0}}, {{0, 2, 5}, {5, 2, 7}, {0, 5, 7}, {0, 7, 2}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0x01, 0x02, 0x04, 0x08}},
    },
};

// Offsets of the cell corners 0-7 from the cell's lowest corner.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

int parity(int i, int j, int k) { return (i % 2 + j % 2 + k % 2) % 2; }

int64_t grid_index(const int32_t* d, int64_t i, int64_t j, int64_t k) { return i + d[0] * (j + d[1] * k); }

// A bit of the volume at indexes already inside it.
inline int bit_at(const PRJform_roibit* r, int32_t x, int32_t y, int32_t z) {
    const int64_t byte = x / 8 + int64_t{r->rowbytes} * (y + int64_t{r->nrow} * z);
    return (r->bits[byte] & (0x80u >> (x % 8))) ? 1 : 0;
}

// Index and fraction of each grid coordinate of one axis in the voxel coordinates c[0..n-1].
void locate_axis(const double* c, int n, const float* g, int ng, int32_t* index, float* frac) {
    for (int m = 0; m < ng; ++m) {
        const double t = g[m];
        index[m] = n - 1;
        frac[m] = 0.0f;
        for (int a = 0; a + 1 < n; ++a) {
            if (c[a] <= t && t <= c[a + 1]) {
                index[m] = a;
                const double w = c[a + 1] - c[a];
                frac[m] = w > 0.0 ? static_cast<float>((t - c[a]) / w) : 0.0f;
                break;
            }
        }
    }
}

// The box of the set voxels (voxel indexes, inclusive); empty (lo > hi) when no voxel is set.
void set_voxel_box(const PRJform_roibit* r, int32_t* lo, int32_t* hi) {
    for (int a = 0; a < 3; ++a) lo[a] = INT32_MAX, hi[a] = -1;
    for (int32_t k = 0; k < r->dims[2]; ++k)
        for (int32_t j = 0; j < r->dims[1]; ++j) {
            const unsigned char* b = r->bits + r->rowbytes * (j + int64_t{r->nrow} * k);
            for (int32_t q = 0; q < r->rowbytes; ++q) {
                if (!b[q]) continue;
                for (int bit = 0; bit < 8; ++bit) {
                    const int32_t i = 8 * q + bit;
                    if (i >= r->dims[0] || !(b[q] & (0x80u >> bit))) continue;
                    lo[0] = std::min(lo[0], i), hi[0] = std::max(hi[0], i);
                    lo[1] = std::min(lo[1], j), hi[1] = std::max(hi[1], j);
                    lo[2] = std::min(lo[2], k), hi[2] = std::max(hi[2], k);
                }
            }
        }
}

// Runs body(lo, hi) over [0, n) in slices of at least min_per_slice on the common threads (the calling thread
// takes one slice).
template <class F>
void parallel_slices(int64_t n, int64_t min_per_slice, F body) {
    kz::run_parts(kz::parts_for(n, min_per_slice), n, [&](int64_t lo, int64_t hi, int) { body(lo, hi); });
}

// The trilinear value from the eight voxel bits b[dz][dy][dx] and the fractions: the weights of the set
// bits summed in one fixed order.
inline float interp8(const int b[2][2][2], float fx, float fy, float fz) {
    const float gx = 1.0f - fx, gy = 1.0f - fy, gz = 1.0f - fz;
    float v = 0.0f;
    v += gx * gy * gz * static_cast<float>(b[0][0][0]);
    v += fx * gy * gz * static_cast<float>(b[0][0][1]);
    v += gx * fy * gz * static_cast<float>(b[0][1][0]);
    v += fx * fy * gz * static_cast<float>(b[0][1][1]);
    v += gx * gy * fz * static_cast<float>(b[1][0][0]);
    v += fx * gy * fz * static_cast<float>(b[1][0][1]);
    v += gx * fy * fz * static_cast<float>(b[1][1][0]);
    v += fx * fy * fz * static_cast<float>(b[1][1][1]);
    return v;
}

inline int row_bit(const unsigned char* row, int32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

}  // namespace

float KZfunc_surf_mesh_bitinterp(int i, int j, int k, float fx, float fy, float fz, const PRJform_roibit* roibit) {
    const int i1 = std::min(i + 1, roibit->dims[0] - 1);
    const int j1 = std::min(j + 1, roibit->dims[1] - 1);
    const int k1 = std::min(k + 1, roibit->dims[2] - 1);
    const int b[2][2][2] = {{{KZvols_roibit_get(roibit, i, j, k), KZvols_roibit_get(roibit, i1, j, k)},
                             {KZvols_roibit_get(roibit, i, j1, k), KZvols_roibit_get(roibit, i1, j1, k)}},
                            {{KZvols_roibit_get(roibit, i, j, k1), KZvols_roibit_get(roibit, i1, j, k1)},
                             {KZvols_roibit_get(roibit, i, j1, k1), KZvols_roibit_get(roibit, i1, j1, k1)}}};
    return interp8(b, fx, fy, fz);
}

int KZfunc_surf_mesh_makevol(const PRJform_roibit* roibit, const double* size, int32_t* dims, float** xs, float** ys,
                             float** zs, float** values, double* roivol) {
    *xs = *ys = *zs = *values = nullptr;
    const int32_t n[3] = {roibit->dims[0], roibit->dims[1], roibit->dims[2]};
    const double* c[3] = {roibit->x, roibit->y, roibit->z};
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || !roibit->bits || !c[0] || !c[1] || !c[2]) {
        report("memory allocation failure!");
        return -1;
    }

    // 1-2. voxels of the region and its volume (first spacing in x and y, mean spacing in z; an axis of one voxel
    // has no spacing)
    int64_t count = 0;
    const int full = n[0] / 8, rest = n[0] % 8;
    const unsigned char last_mask = static_cast<unsigned char>(0xFF00u >> rest);
    for (int64_t row = 0; row < int64_t{n[1]} * n[2]; ++row) {
        const unsigned char* b = roibit->bits + row * roibit->rowbytes;
        for (int q = 0; q < full; ++q) count += __builtin_popcount(b[q]);
        if (rest) count += __builtin_popcount(b[full] & last_mask);
    }
    const double dx = n[0] > 1 ? c[0][1] - c[0][0] : 0.0;
    const double dy = n[1] > 1 ? c[1][1] - c[1][0] : 0.0;
    const double dz = n[2] > 1 ? (c[2][n[2] - 1] - c[2][0]) / (n[2] - 1) : 0.0;
    *roivol = dx * dy * dz * static_cast<double>(count);

    // 3. grid point counts, refused before any allocation when the grid would pass its bound
    float e[3];
    double total = 1.0;
    for (int a = 0; a < 3; ++a) {
        e[a] = static_cast<float>(c[a][n[a] - 1] - c[a][0]);
        const double q = std::trunc(static_cast<double>(e[a]) / *size) + 1.0;
        if (!(q < kMaxGridPoints)) {
            report("memory allocation failure!");
            return -1;
        }
        dims[a] = std::max(2, static_cast<int32_t>(q));
        total *= dims[a];
    }
    if (total > kMaxGridPoints) {
        report("memory allocation failure!");
        return -1;
    }

    // 4. arrays
    float* g[3] = {nullptr, nullptr, nullptr};
    int32_t* index[3] = {nullptr, nullptr, nullptr};
    float* frac[3] = {nullptr, nullptr, nullptr};
    float* vals = static_cast<float*>(std::malloc(static_cast<size_t>(total) * sizeof(float)));
    bool ok = vals != nullptr;
    for (int a = 0; a < 3; ++a) {
        g[a] = static_cast<float*>(std::malloc(static_cast<size_t>(dims[a]) * sizeof(float)));
        index[a] = static_cast<int32_t*>(std::malloc(static_cast<size_t>(dims[a]) * sizeof(int32_t)));
        frac[a] = static_cast<float*>(std::malloc(static_cast<size_t>(dims[a]) * sizeof(float)));
        ok = ok && g[a] && index[a] && frac[a];
    }
    if (!ok) {
        std::free(vals);
        for (int a = 0; a < 3; ++a) {
            std::free(g[a]);
            std::free(index[a]);
            std::free(frac[a]);
        }
        report("memory allocation failure!");
        return -1;
    }

    // 5. grid coordinates and where they fall in the voxel coordinates
    for (int a = 0; a < 3; ++a) {
        const float first = static_cast<float>(c[a][0]);
        for (int m = 0; m < dims[a]; ++m)
            g[a][m] = static_cast<float>(m) * e[a] / static_cast<float>(dims[a] - 1) + first;
        locate_axis(c[a], n[a], g[a], dims[a], index[a], frac[a]);
    }

    // 6. values, x fastest; the rows of five z layers at a time are shared out among threads. A grid point whose
    // eight voxels all lie outside the box of the set voxels is 0 without interpolation.
    int32_t lo_set[3], hi_set[3];
    set_voxel_box(roibit, lo_set, hi_set);
    auto near_box = [&](int a, int m) {
        const int32_t q = index[a][m];
        return q + 1 >= lo_set[a] && q <= hi_set[a];
    };
    const int64_t layer = int64_t{dims[0]} * dims[1];
    for (int k0 = 0; k0 < dims[2]; k0 += 5) {
        const int k1 = std::min(dims[2], k0 + 5);
        // slices of about 16,384 grid points
        parallel_slices(int64_t{k1 - k0} * dims[1], std::max(1, 16384 / dims[0]), [&](int64_t lo, int64_t hi) {
            for (int64_t r = lo; r < hi; ++r) {
                const int k = k0 + static_cast<int>(r / dims[1]);
                const int j = static_cast<int>(r % dims[1]);
                float* out = vals + layer * k + int64_t{dims[0]} * j;
                if (!(near_box(1, j) && near_box(2, k))) {
                    std::fill(out, out + dims[0], 0.0f);
                    continue;
                }
                // the four voxel rows around the grid row, the neighbours clamped into the volume as the
                // single-point interpolation clamps them
                const int32_t vj = index[1][j], vk = index[2][k];
                const int32_t vj1 = std::min(vj + 1, n[1] - 1), vk1 = std::min(vk + 1, n[2] - 1);
                auto voxel_row = [&](int32_t y, int32_t z) {
                    return roibit->bits + int64_t{roibit->rowbytes} * (y + int64_t{roibit->nrow} * z);
                };
                const unsigned char* rows[2][2] = {{voxel_row(vj, vk), voxel_row(vj1, vk)},
                                                   {voxel_row(vj, vk1), voxel_row(vj1, vk1)}};
                for (int i = 0; i < dims[0]; ++i) {
                    if (!near_box(0, i)) {
                        out[i] = 0.0f;
                        continue;
                    }
                    const int32_t x = index[0][i], x1 = std::min(x + 1, n[0] - 1);
                    int b[2][2][2];
                    int any = 0;
                    for (int dz = 0; dz < 2; ++dz)
                        for (int dy = 0; dy < 2; ++dy) {
                            b[dz][dy][0] = row_bit(rows[dz][dy], x);
                            b[dz][dy][1] = row_bit(rows[dz][dy], x1);
                            any |= b[dz][dy][0] | b[dz][dy][1];
                        }
                    out[i] = any ? interp8(b, frac[0][i], frac[1][j], frac[2][k]) : 0.0f;
                }
            }
        });
        progress(k0 * 100 / dims[2]);
    }

    // 7.
    for (int a = 0; a < 3; ++a) {
        std::free(index[a]);
        std::free(frac[a]);
    }
    *xs = g[0];
    *ys = g[1];
    *zs = g[2];
    *values = vals;
    return 1;
}

int KZfunc_surf_mesh_chktri(const int32_t* dims, int i, int j, int k, const int (*probes)[3], const float* values,
                            int* keep) {
    int inside = 0;
    for (int p = 0; p < 4; ++p) {
        const int x = i + probes[p][0], y = j + probes[p][1], z = k + probes[p][2];
        if (x < 0 || y < 0 || z < 0 || x > dims[0] - 2 || y > dims[1] - 2 || z > dims[2] - 2) continue;
        if (values[grid_index(dims, x, y, z)] >= 0.5f) ++inside;
    }
    *keep = inside >= 2 ? 1 : 0;
    return 1;
}

int KZfunc_surf_mesh_extrtri(const int32_t* dims, const float* values, unsigned char* cellmask) {
    const int cx = dims[0] - 1, cy = dims[1] - 1, cz = dims[2] - 1;
    // grid rows (j, k) holding an inside point: the corners of a tetrahedron lie on at least three of the four
    // rows of its cell (two rows hold only coplanar corners), so a cell row with fewer such rows keeps nothing
    std::vector<unsigned char> row_in(static_cast<size_t>(dims[1]) * dims[2], 0);
    for (int64_t r = 0; r < int64_t{dims[1]} * dims[2]; ++r) {
        const float* v = values + r * dims[0];
        for (int i = 0; i < dims[0] && !row_in[static_cast<size_t>(r)]; ++i) row_in[static_cast<size_t>(r)] = v[i] >= 0.5f;
    }
    auto row = [&](int j, int k) { return row_in[static_cast<size_t>(j + int64_t{dims[1]} * k)] != 0; };
    for (int k = 0; k < cz; ++k) {
        for (int j = 0; j < cy; ++j) {
            unsigned char* cells = cellmask + int64_t{cx} * (j + int64_t{cy} * k);
            if (row(j, k) + row(j + 1, k) + row(j, k + 1) + row(j + 1, k + 1) < 3) {
                std::memset(cells, 0, static_cast<size_t>(cx));
                continue;
            }
            for (int i = 0; i < cx; ++i) {
                unsigned char& mask = cells[i];
                mask = 0;
                const int par = parity(i, j, k);
                bool in[8];
                for (int q = 0; q < 8; ++q)
                    in[q] = values[grid_index(dims, i + kCorner[q][0], j + kCorner[q][1], k + kCorner[q][2])] >= 0.5f;
                for (int t = 0; t < 5; ++t) {
                    const Tetra& tet = kTetra[par][t];
                    if (!(in[tet.corners[0]] && in[tet.corners[1]] && in[tet.corners[2]] && in[tet.corners[3]]))
                        continue;
                    int keep = 0;
                    KZfunc_surf_mesh_chktri(dims, i, j, k, tet.probes, values, &keep);
                    if (keep) mask = static_cast<unsigned char>(mask | (1u << t));
                }
            }
        }
        if (k % 5 == 0) progress(k * 100 / cz);
    }
    return 1;
}

namespace {

// The surface under construction: points keyed by grid point (one surface point per grid point, in the order of
// first use) and triangles in the order of emission.
struct SurfaceAccum {
    // open-addressing table of grid point index -> surface point, grown before it is half full
    std::vector<int64_t> keys;
    std::vector<int32_t> point_of;
    size_t used = 0;
    std::vector<float> points;
    std::vector<int32_t> tris;

    SurfaceAccum() : keys(1024, -1), point_of(1024, -1) {}
    static size_t slot_of(int64_t key, size_t mask) {
        return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    }
    // The surface point of grid point `key`; the point is appended on first use.
    int32_t point(int64_t key, float x, float y, float z) {
        size_t mask = keys.size() - 1;
        size_t h = slot_of(key, mask);
        while (keys[h] >= 0) {
            if (keys[h] == key) return point_of[h];
            h = (h + 1) & mask;
        }
        if (2 * (used + 1) > keys.size()) {
            grow();
            mask = keys.size() - 1;
            h = slot_of(key, mask);
            while (keys[h] >= 0) h = (h + 1) & mask;
        }
        const int32_t p = static_cast<int32_t>(points.size() / 3);
        keys[h] = key;
        point_of[h] = p;
        ++used;
        points.insert(points.end(), {x, y, z});
        return p;
    }
    void grow() {
        std::vector<int64_t> k2(keys.size() * 2, -1);
        std::vector<int32_t> p2(keys.size() * 2, -1);
        const size_t mask = k2.size() - 1;
        for (size_t q = 0; q < keys.size(); ++q) {
            if (keys[q] < 0) continue;
            size_t h = slot_of(keys[q], mask);
            while (k2[h] >= 0) h = (h + 1) & mask;
            k2[h] = keys[q];
            p2[h] = point_of[q];
        }
        keys.swap(k2);
        point_of.swap(p2);
    }
};

// The free faces of one kept tetrahedron of cell (i, j, k); *nfaces receives how many were emitted.
int addtri(SurfaceAccum& s, const int32_t* dims, const float* xs, const float* ys, const float* zs, int i, int j,
           int k, const Tetra& tet, const unsigned char* cellmask, int* nfaces) {
    const int cx = dims[0] - 1, cy = dims[1] - 1, cz = dims[2] - 1;
    *nfaces = 0;
    for (int f = 0; f < 4; ++f) {
        const int ni = i + tet.ncell[f][0], nj = j + tet.ncell[f][1], nk = k + tet.ncell[f][2];
        if (ni >= 0 && nj >= 0 && nk >= 0 && ni < cx && nj < cy && nk < cz &&
            (cellmask[ni + int64_t{cx} * (nj + int64_t{cy} * nk)] & tet.nbit[f]))
            continue;
        for (int q = 0; q < 3; ++q) {
            const int* off = kCorner[tet.faces[f][q]];
            const int gi = i + off[0], gj = j + off[1], gk = k + off[2];
            s.tris.push_back(s.point(grid_index(dims, gi, gj, gk), xs[gi], ys[gj], zs[gk]));
        }
        ++*nfaces;
    }
    return 1;
}

}  // namespace

int KZfunc_surf_mesh_maketri(const int32_t* dims, const float* xs, const float* ys, const float* zs,
                             const unsigned char* cellmask, KgeomBuilder* builder, int32_t* counts) {
    const int cx = dims[0] - 1, cy = dims[1] - 1, cz = dims[2] - 1;
    SurfaceAccum s;
    try {
        for (int k = 0; k < cz; ++k) {
            for (int j = 0; j < cy; ++j) {
                for (int i = 0; i < cx; ++i) {
                    const unsigned char mask = cellmask[i + int64_t{cx} * (j + int64_t{cy} * k)];
                    if (!mask) continue;
                    const int par = parity(i, j, k);
                    for (int t = 0; t < 5; ++t) {
                        if (!(mask & (1u << t))) continue;
                        int nf = 0;
                        addtri(s, dims, xs, ys, zs, i, j, k, kTetra[par][t], cellmask, &nf);
                        ++counts[t < 4 ? 0 : 1];
                        if (nf > 0) ++counts[2];
                    }
                }
            }
            if (k % 5 == 0) progress(k * 100 / cz);
        }
    } catch (const std::bad_alloc&) {
        report("KZgeom_hash_add_vertex");
        report("KZfunc_surf_mesh_addtri");
        return -1;
    }
    if (s.points.size() / 3 > INT32_MAX || s.tris.size() / 3 > INT32_MAX) {
        report("KZgeom_add_trilist");
        report("KZfunc_surf_mesh_addtri");
        return -1;
    }
    const int np = static_cast<int>(s.points.size() / 3), nt = static_cast<int>(s.tris.size() / 3);
    if (np > 0 && KZgeom_add_points(builder, s.points.data(), nullptr, np) != 1) {
        report("KZgeom_hash_add_vertex");
        report("KZfunc_surf_mesh_addtri");
        return -1;
    }
    if (nt > 0 && KZgeom_add_trilists(builder, s.tris.data(), nt) != 1) {
        report("KZgeom_add_trilist");
        report("KZfunc_surf_mesh_addtri");
        return -1;
    }
    return 1;
}

int KZfunc_surf_mesh_main(const PRJform_roibit* roibit, const double* size, OMobj_id field, double* roivol,
                          double* meshvol, int* err) {
    *err = 0;
    *roivol = *meshvol = 0.0;
    KZgeom_init_output(field);

    int32_t dims[3] = {0, 0, 0};
    float *xs = nullptr, *ys = nullptr, *zs = nullptr, *values = nullptr;
    OMpush_status_range(0, 20);
    const int made = KZfunc_surf_mesh_makevol(roibit, size, dims, &xs, &ys, &zs, &values, roivol);
    OMpop_status_range();
    if (made != 1) {
        report("KZfunc_surf_mesh_makevol");
        return -1;
    }
    auto free_grid = [&] {
        std::free(xs);
        std::free(ys);
        std::free(zs);
        std::free(values);
        xs = ys = zs = values = nullptr;
    };

    const size_t ncells = static_cast<size_t>(dims[0] - 1) * static_cast<size_t>(dims[1] - 1) *
                          static_cast<size_t>(dims[2] - 1);
    unsigned char* cellmask = static_cast<unsigned char*>(std::malloc(std::max<size_t>(ncells, 1)));
    if (!cellmask) {
        free_grid();
        report("memory allocation failure!");
        return -1;
    }
    OMpush_status_range(20, 30);
    KZfunc_surf_mesh_extrtri(dims, values, cellmask);
    OMpop_status_range();
    std::free(values);
    values = nullptr;

    KgeomBuilder* builder = KZgeom_create(0);
    if (!builder) {
        std::free(cellmask);
        free_grid();
        report("memory allocation failure!");
        return -1;
    }
    int32_t counts[3] = {0, 0, 0};
    OMpush_status_range(30, 40);
    const int built = KZfunc_surf_mesh_maketri(dims, xs, ys, zs, cellmask, builder, counts);
    OMpop_status_range();
    std::free(cellmask);
    if (built != 1) {
        free_grid();
        KZgeom_free(builder);
        report("KZfunc_surf_mesh_maketri");
        return -1;
    }

    // rough volume: a tetrahedron that gave a surface triangle counts once more with 0.4 of the cell
    const float vcf = (xs[1] - xs[0]) * (ys[1] - ys[0]) * (zs[1] - zs[0]);
    const double vc = static_cast<double>(vcf);
    *meshvol = vc * 0.16666666 * counts[0] + vc * 0.33333334 * counts[1] + vc * 0.4 * counts[2];
    free_grid();

    if (counts[0] + counts[1] + counts[2] == 0) {
        *err = 1;
    } else {
        int unresolved = 0;
        OMpush_status_range(40, 100);
        const int moved = KZfunc_surf_mesh_movepnt(roibit, *size, builder, &unresolved);
        OMpop_status_range();
        if (moved != 1) {
            KZgeom_free(builder);
            report("KZfunc_surf_mesh_movepnt");
            return -1;
        }
        if (unresolved)
            *err = 2;
        else
            KZgeom_set_output(field, builder);
    }
    KZgeom_free(builder);
    return 1;
}
