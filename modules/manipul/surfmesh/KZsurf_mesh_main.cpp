// The ROI surface mesher: the region is sampled by trilinear interpolation on a grid of the element size, every
// grid cell is cut into five tetrahedra, the tetrahedra inside the region are kept and their free faces become
// the surface, which is then relaxed and freed of crossings.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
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

// Set bits of a 64-bit word.
inline int bits_of(uint64_t w) {
    w = w - ((w >> 1) & 0x5555555555555555ull);
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

// The number of set voxels and the box of the set voxels (voxel indexes, inclusive; empty, lo > hi, when no voxel
// is set), in one pass over the rows on the common threads. Bits past the last voxel of a row are not counted.
void count_and_box(const PRJform_roibit* r, int64_t* count, int32_t* lo, int32_t* hi) {
    const int32_t nx = r->dims[0], ny = r->dims[1];
    const int64_t rows = int64_t{ny} * r->dims[2];
    const int full = nx / 8, rest = nx % 8;
    const unsigned char last_mask = static_cast<unsigned char>(0xFF00u >> rest);
    const int nbytes = full + (rest ? 1 : 0);
    struct Part {
        int64_t count = 0;
        int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {-1, -1, -1};
    };
    const int parts = kz::parts_for(rows, 4096);
    std::vector<Part> part(static_cast<size_t>(parts));
    kz::run_parts(parts, rows, [&](int64_t r0, int64_t r1, int pi) {
        Part& pt = part[static_cast<size_t>(pi)];
        for (int64_t row = r0; row < r1; ++row) {
            const unsigned char* b = r->bits + row * r->rowbytes;
            auto byte = [&](int q) { return q < full ? b[q] : static_cast<unsigned char>(b[q] & last_mask); };
            int q = 0;
            int64_t n = 0;
            for (; q + 8 <= full; q += 8) {
                uint64_t w;
                std::memcpy(&w, b + q, 8);
                n += bits_of(w);
            }
            for (; q < nbytes; ++q) n += bits_of(byte(q));
            if (n == 0) continue;
            pt.count += n;
            int first = 0, last = nbytes - 1;
            while (!byte(first)) ++first;
            while (!byte(last)) --last;
            const int32_t x0 = 8 * first + __builtin_clz(static_cast<unsigned>(byte(first))) - 24;
            const int32_t x1 = 8 * last + 7 - __builtin_ctz(static_cast<unsigned>(byte(last)));
            const int32_t j = static_cast<int32_t>(row % ny), k = static_cast<int32_t>(row / ny);
            pt.lo[0] = std::min(pt.lo[0], x0), pt.hi[0] = std::max(pt.hi[0], x1);
            pt.lo[1] = std::min(pt.lo[1], j), pt.hi[1] = std::max(pt.hi[1], j);
            pt.lo[2] = std::min(pt.lo[2], k), pt.hi[2] = std::max(pt.hi[2], k);
        }
    });
    *count = 0;
    for (int a = 0; a < 3; ++a) lo[a] = INT32_MAX, hi[a] = -1;
    for (const Part& pt : part) {
        *count += pt.count;
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], pt.lo[a]), hi[a] = std::max(hi[a], pt.hi[a]);
    }
}

// Runs body(lo, hi) over [0, n) in slices of at least min_per_slice on the common threads (the calling thread
// takes one slice).
template <class F>
void parallel_slices(int64_t n, int64_t min_per_slice, F body) {
    kz::run_parts(kz::parts_for(n, min_per_slice), n, [&](int64_t lo, int64_t hi, int) { body(lo, hi); });
}

// Runs body(lo, hi, c) over [0, n) in chunks c of `chunk` items, [c * chunk, (c + 1) * chunk), that the common
// threads take in turn, so that a thread held up elsewhere holds up one chunk only. The calling thread reports the
// share of the chunks done about eight times, as percentages 0, 12, 25, ...
template <class F>
void in_chunks(int64_t n, int64_t chunk, F body) {
    if (n <= 0) return;
    chunk = std::max<int64_t>(1, chunk);
    const int64_t nchunks = (n + chunk - 1) / chunk;
    std::atomic<int64_t> next{0}, finished{0};
    const std::thread::id caller = std::this_thread::get_id();
    int reported = 0;  // eighths
    auto work = [&] {
        const bool reporter = std::this_thread::get_id() == caller;
        for (int64_t c; (c = next.fetch_add(1)) < nchunks;) {
            body(c * chunk, std::min(n, (c + 1) * chunk), c);
            const int64_t f = finished.fetch_add(1) + 1;
            for (; reporter && reported < 8 && f * 8 >= (reported + 1) * nchunks; ++reported)
                progress(reported * 100 / 8);
        }
    };
    const int parts = kz::parts_for(nchunks, 1);
    kz::run_parts(parts, parts, [&](int64_t, int64_t, int) { work(); });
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
    int32_t lo_set[3], hi_set[3];
    try {
        count_and_box(roibit, &count, lo_set, hi_set);
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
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
    unsigned char* near[3] = {nullptr, nullptr, nullptr};
    // zeroed: the grid points away from the region are left as they are
    float* vals = static_cast<float*>(std::calloc(static_cast<size_t>(total), sizeof(float)));
    bool ok = vals != nullptr;
    for (int a = 0; a < 3; ++a) {
        g[a] = static_cast<float*>(std::malloc(static_cast<size_t>(dims[a]) * sizeof(float)));
        index[a] = static_cast<int32_t*>(std::malloc(static_cast<size_t>(dims[a]) * sizeof(int32_t)));
        frac[a] = static_cast<float*>(std::malloc(static_cast<size_t>(dims[a]) * sizeof(float)));
        near[a] = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dims[a])));
        ok = ok && g[a] && index[a] && frac[a] && near[a];
    }
    if (!ok) {
        std::free(vals);
        for (int a = 0; a < 3; ++a) {
            std::free(g[a]);
            std::free(index[a]);
            std::free(frac[a]);
            std::free(near[a]);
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

    // 6. values, x fastest. A grid point whose eight voxels all lie outside the box of the set voxels is 0 without
    // interpolation and is not written (the array starts zeroed, and its pages far from the region are never
    // touched); the grid rows near the box are shared out among threads in chunks of consecutive rows.
    // per axis, the grid points whose voxel interval meets the box, and the span [first, end) that holds them
    int32_t first[3], end[3];
    for (int a = 0; a < 3; ++a) {
        first[a] = dims[a], end[a] = 0;
        for (int32_t m = 0; m < dims[a]; ++m) {
            const int32_t q = index[a][m];
            near[a][m] = q + 1 >= lo_set[a] && q <= hi_set[a];
            if (near[a][m]) first[a] = std::min(first[a], m), end[a] = m + 1;
        }
        if (first[a] >= end[a]) first[a] = end[a] = 0;
    }
    const int64_t layer = int64_t{dims[0]} * dims[1];
    const int32_t nk = end[2] - first[2], nj = end[1] - first[1];
    // chunks of about 16,384 grid points
    const int64_t nrows = int64_t{nk} * nj;
    const int64_t chunk = std::max<int64_t>(1, 16384 / std::max(1, end[0] - first[0]));
    in_chunks(nrows, chunk, [&](int64_t lo, int64_t hi, int64_t) {
        for (int64_t r = lo; r < hi; ++r) {
            const int k = first[2] + static_cast<int>(r / nj);
            const int j = first[1] + static_cast<int>(r % nj);
            if (!near[1][j] || !near[2][k]) continue;
            float* out = vals + layer * k + int64_t{dims[0]} * j;
            // the four voxel rows around the grid row, the neighbours clamped into the volume as the
            // single-point interpolation clamps them
            const int32_t vj = index[1][j], vk = index[2][k];
            const int32_t vj1 = std::min(vj + 1, n[1] - 1), vk1 = std::min(vk + 1, n[2] - 1);
            auto voxel_row = [&](int32_t y, int32_t z) {
                return roibit->bits + int64_t{roibit->rowbytes} * (y + int64_t{roibit->nrow} * z);
            };
            const unsigned char* rows[2][2] = {{voxel_row(vj, vk), voxel_row(vj1, vk)},
                                               {voxel_row(vj, vk1), voxel_row(vj1, vk1)}};
            for (int i = first[0]; i < end[0]; ++i) {
                if (!near[0][i]) continue;
                const int32_t x = index[0][i], x1 = std::min(x + 1, n[0] - 1);
                int b[2][2][2];
                int any = 0;
                for (int dz = 0; dz < 2; ++dz)
                    for (int dy = 0; dy < 2; ++dy) {
                        b[dz][dy][0] = row_bit(rows[dz][dy], x);
                        b[dz][dy][1] = row_bit(rows[dz][dy], x1);
                        any |= b[dz][dy][0] | b[dz][dy][1];
                    }
                if (any) out[i] = interp8(b, frac[0][i], frac[1][j], frac[2][k]);
            }
        }
    });

    // 7.
    for (int a = 0; a < 3; ++a) {
        std::free(index[a]);
        std::free(frac[a]);
        std::free(near[a]);
    }
    *xs = g[0];
    *ys = g[1];
    *zs = g[2];
    *values = vals;
    return 1;
}

namespace {

// Whether at least two of the four probe points of a tetrahedron of cell (i, j, k) are cell corners of the grid
// (not on its last layer) and inside.
inline bool probes_keep(const int32_t* dims, int i, int j, int k, const int (*probes)[3], const float* values) {
    int inside = 0;
    for (int p = 0; p < 4; ++p) {
        const int x = i + probes[p][0], y = j + probes[p][1], z = k + probes[p][2];
        if (x < 0 || y < 0 || z < 0 || x > dims[0] - 2 || y > dims[1] - 2 || z > dims[2] - 2) continue;
        if (values[grid_index(dims, x, y, z)] >= 0.5f) ++inside;
    }
    return inside >= 2;
}

}  // namespace

int KZfunc_surf_mesh_chktri(const int32_t* dims, int i, int j, int k, const int (*probes)[3], const float* values,
                            int* keep) {
    *keep = probes_keep(dims, i, j, k, probes, values) ? 1 : 0;
    return 1;
}

int KZfunc_surf_mesh_extrtri(const int32_t* dims, const float* values, unsigned char* cellmask) {
    const int cx = dims[0] - 1, cy = dims[1] - 1, cz = dims[2] - 1;
    // per grid row (j, k), the first and last inside point (first > last when none): the corners of a kept
    // tetrahedron are inside and lie on at least three of the four rows of its cell (two rows hold only coplanar
    // corners), so a cell row with fewer rows holding inside points keeps nothing, and in the others a cell keeps
    // nothing unless its x or x + 1 is inside on one of its rows
    const int64_t nrows = int64_t{dims[1]} * dims[2];
    std::vector<int32_t> row_first(static_cast<size_t>(nrows)), row_last(static_cast<size_t>(nrows));
    parallel_slices(nrows, std::max(1, 65536 / dims[0]), [&](int64_t lo, int64_t hi) {
        for (int64_t r = lo; r < hi; ++r) {
            const float* v = values + r * dims[0];
            int32_t f = 0, l = dims[0] - 1;
            // runs of 64 outside points at a time
            auto none_in = [&](int32_t at) {
                int any = 0;
                for (int q = 0; q < 64; ++q) any |= v[at + q] >= 0.5f;
                return any == 0;
            };
            while (f + 64 <= dims[0] && none_in(f)) f += 64;
            while (f < dims[0] && !(v[f] >= 0.5f)) ++f;
            while (l - 63 > f && none_in(l - 63)) l -= 64;
            while (l > f && !(v[l] >= 0.5f)) --l;
            row_first[static_cast<size_t>(r)] = f;
            row_last[static_cast<size_t>(r)] = f < dims[0] ? l : -1;
        }
    });
    auto row = [&](int j, int k) { return static_cast<size_t>(j + int64_t{dims[1]} * k); };
    // the grid offsets of the cell corners and of the probes from a cell's lowest corner
    struct Offsets {
        int64_t corner[8];
        int64_t probe[2][5][4];
    } offsets;
    for (int q = 0; q < 8; ++q) offsets.corner[q] = grid_index(dims, kCorner[q][0], kCorner[q][1], kCorner[q][2]);
    for (int par = 0; par < 2; ++par)
        for (int t = 0; t < 5; ++t)
            for (int p = 0; p < 4; ++p) {
                const int* d = kTetra[par][t].probes[p];
                offsets.probe[par][t][p] = grid_index(dims, d[0], d[1], d[2]);
            }
    // chunks of about 16,384 cells
    in_chunks(int64_t{cz} * cy, std::max(1, 16384 / std::max(1, cx)), [&](int64_t lo, int64_t hi, int64_t) {
        for (int64_t rr = lo; rr < hi; ++rr) {
            const int k = static_cast<int>(rr / cy), j = static_cast<int>(rr % cy);
            unsigned char* cells = cellmask + int64_t{cx} * (j + int64_t{cy} * k);
            const size_t r4[4] = {row(j, k), row(j + 1, k), row(j, k + 1), row(j + 1, k + 1)};
            int with = 0;
            int32_t i0 = INT32_MAX, i1 = -1;
            for (size_t r : r4) {
                if (row_last[r] < 0) continue;
                ++with;
                i0 = std::min(i0, row_first[r] - 1), i1 = std::max(i1, row_last[r]);
            }
            i0 = std::max(i0, 0), i1 = std::min(i1, cx - 1);
            if (with < 3 || i0 > i1) {
                std::memset(cells, 0, static_cast<size_t>(cx));
                continue;
            }
            std::memset(cells, 0, static_cast<size_t>(i0));
            std::memset(cells + i1 + 1, 0, static_cast<size_t>(cx - 1 - i1));
            // cells whose probes all lie on cell corners of the grid: the probes by their offsets alone
            const bool inner_row = j >= 1 && j + 2 <= dims[1] - 2 && k >= 1 && k + 2 <= dims[2] - 2;
            const int64_t base_jk = int64_t{dims[0]} * (j + int64_t{dims[1]} * k);
            for (int i = i0; i <= i1; ++i) {
                unsigned char& mask = cells[i];
                mask = 0;
                const int par = parity(i, j, k);
                const float* at = values + base_jk + i;
                bool in[8];
                for (int q = 0; q < 8; ++q) in[q] = at[offsets.corner[q]] >= 0.5f;
                const bool inner = inner_row && i >= 1 && i + 2 <= dims[0] - 2;
                for (int t = 0; t < 5; ++t) {
                    const Tetra& tet = kTetra[par][t];
                    if (!(in[tet.corners[0]] && in[tet.corners[1]] && in[tet.corners[2]] && in[tet.corners[3]]))
                        continue;
                    bool keep;
                    if (inner) {
                        const int64_t* o = offsets.probe[par][t];
                        keep = (at[o[0]] >= 0.5f) + (at[o[1]] >= 0.5f) + (at[o[2]] >= 0.5f) + (at[o[3]] >= 0.5f) >= 2;
                    } else {
                        keep = probes_keep(dims, i, j, k, tet.probes, values);
                    }
                    if (keep) mask = static_cast<unsigned char>(mask | (1u << t));
                }
            }
        }
    });
    return 1;
}

namespace {

// The surface under construction: points keyed by grid point (one surface point per grid point, in the order of
// first use) and triangles in the order of emission.
struct SurfaceAccum {
    // open-addressing table of grid point index -> surface point, grown before it is half full
    struct Slot {
        int64_t key = -1;
        int32_t point = -1;
    };
    std::vector<Slot> slots;
    size_t used = 0;
    std::vector<float> points;
    std::vector<int32_t> tris;

    SurfaceAccum() : slots(1024) {}
    static size_t slot_of(int64_t key, size_t mask) {
        return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    }
    // The surface point of grid point `key`; the point is appended on first use.
    int32_t point(int64_t key, float x, float y, float z) {
        size_t mask = slots.size() - 1;
        size_t h = slot_of(key, mask);
        while (slots[h].key >= 0) {
            if (slots[h].key == key) return slots[h].point;
            h = (h + 1) & mask;
        }
        if (2 * (used + 1) > slots.size()) {
            grow(slots.size() * 2);
            mask = slots.size() - 1;
            h = slot_of(key, mask);
            while (slots[h].key >= 0) h = (h + 1) & mask;
        }
        const int32_t p = static_cast<int32_t>(points.size() / 3);
        slots[h] = {key, p};
        ++used;
        points.insert(points.end(), {x, y, z});
        return p;
    }
    // Room for about `more` further points without growing on the way.
    void reserve(size_t more) {
        size_t size = slots.size();
        while (2 * (used + more) > size) size *= 2;
        if (size > slots.size()) grow(size);
        points.reserve(points.size() + 3 * more);
    }
    void grow(size_t size) {
        std::vector<Slot> s2(size);
        const size_t mask = size - 1;
        for (const Slot& s : slots) {
            if (s.key < 0) continue;
            size_t h = slot_of(s.key, mask);
            while (s2[h].key >= 0) h = (h + 1) & mask;
            s2[h] = s;
        }
        slots.swap(s2);
    }
};

// The free faces of the kept tetrahedra of a run of cell layers, in the order of emission: per face the grid
// points of its three corners, and the counts of kept tetrahedra as KZfunc_surf_mesh_maketri gives them.
struct LayerFaces {
    std::vector<int64_t> corners;
    int32_t counts[3] = {0, 0, 0};
};

void layer_faces(const int32_t* dims, const unsigned char* cellmask, int k0, int k1, LayerFaces& out) {
    const int cx = dims[0] - 1, cy = dims[1] - 1, cz = dims[2] - 1;
    constexpr unsigned char kAll = 0x1F;
    for (int k = k0; k < k1; ++k) {
        for (int j = 0; j < cy; ++j) {
            auto cell_row = [&](int jj, int kk) -> const unsigned char* {
                if (jj < 0 || kk < 0 || jj >= cy || kk >= cz) return nullptr;
                return cellmask + int64_t{cx} * (jj + int64_t{cy} * kk);
            };
            const unsigned char* cells = cell_row(j, k);
            // the rows across the faces of the cells: y - 1, y + 1, z - 1, z + 1
            const unsigned char* across[4] = {cell_row(j - 1, k), cell_row(j + 1, k), cell_row(j, k - 1),
                                              cell_row(j, k + 1)};
            const bool all_rows = across[0] && across[1] && across[2] && across[3];
            // the cell across a face, by its offset; 0 outside the grid
            auto neighbour = [&](int i, const int* d) -> unsigned char {
                if (d[1] == 0 && d[2] == 0) {
                    const int ni = i + d[0];
                    return ni >= 0 && ni < cx ? cells[ni] : 0;
                }
                const unsigned char* r = across[d[1] != 0 ? (d[1] < 0 ? 0 : 1) : (d[2] < 0 ? 2 : 3)];
                return r ? r[i] : 0;
            };
            for (int i = 0; i < cx; ++i) {
                // 32 empty cells at a time
                if (i + 32 <= cx) {
                    uint64_t w[4];
                    std::memcpy(w, cells + i, 32);
                    if (!(w[0] | w[1] | w[2] | w[3])) {
                        i += 31;
                        continue;
                    }
                }
                const unsigned char mask = cells[i];
                if (!mask) continue;
                // a full cell among full cells has no free face
                if (mask == kAll && all_rows && i > 0 && i + 1 < cx && cells[i - 1] == kAll && cells[i + 1] == kAll &&
                    across[0][i] == kAll && across[1][i] == kAll && across[2][i] == kAll && across[3][i] == kAll) {
                    out.counts[0] += 4;
                    out.counts[1] += 1;
                    continue;
                }
                const int par = parity(i, j, k);
                for (int t = 0; t < 5; ++t) {
                    if (!(mask & (1u << t))) continue;
                    const Tetra& tet = kTetra[par][t];
                    int nf = 0;
                    for (int f = 0; f < 4; ++f) {
                        if (neighbour(i, tet.ncell[f]) & tet.nbit[f]) continue;
                        for (int q = 0; q < 3; ++q) {
                            const int* off = kCorner[tet.faces[f][q]];
                            out.corners.push_back(grid_index(dims, i + off[0], j + off[1], k + off[2]));
                        }
                        ++nf;
                    }
                    ++out.counts[t < 4 ? 0 : 1];
                    if (nf > 0) ++out.counts[2];
                }
            }
        }
    }
}

}  // namespace

int KZfunc_surf_mesh_maketri(const int32_t* dims, const float* xs, const float* ys, const float* zs,
                             const unsigned char* cellmask, KgeomBuilder* builder, int32_t* counts) {
    const int cz = dims[2] - 1;
    SurfaceAccum s;
    try {
        // the faces found by chunks of cell layers on the common threads and joined in layer order: the points
        // numbered in the order of first use, as a scan of the cells in order numbers them
        const int64_t cells_per_layer = int64_t{dims[0] - 1} * (dims[1] - 1);
        const int64_t chunk = std::max<int64_t>(1, 65536 / std::max<int64_t>(1, cells_per_layer));
        std::vector<LayerFaces> faces(static_cast<size_t>((cz + chunk - 1) / chunk));
        std::atomic<bool> short_of_memory{false};
        in_chunks(cz, chunk, [&](int64_t lo, int64_t hi, int64_t c) {
            try {
                layer_faces(dims, cellmask, static_cast<int>(lo), static_cast<int>(hi), faces[static_cast<size_t>(c)]);
            } catch (const std::bad_alloc&) {
                short_of_memory = true;
            }
        });
        if (short_of_memory) throw std::bad_alloc();
        size_t corners = 0;
        for (const LayerFaces& f : faces) corners += f.corners.size();
        s.reserve(corners / 3);
        s.tris.reserve(corners);
        for (const LayerFaces& f : faces) {
            for (int c = 0; c < 3; ++c) counts[c] += f.counts[c];
            for (const int64_t g : f.corners) {
                const int64_t gi = g % dims[0], gj = g / dims[0] % dims[1], gk = g / (int64_t{dims[0]} * dims[1]);
                s.tris.push_back(s.point(g, xs[gi], ys[gj], zs[gk]));
            }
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
