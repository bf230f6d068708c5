// Noise filters of float slices: median, box means, Gaussians, bilateral, and Gaussian kernels.
// Every filter copies the source and recomputes the pixels whose window lies inside the slice.
#include "KZimgs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Vector loads, stores, minima and maxima are plain expressions (macros), never calls: a 32-byte
// vector passed to or returned from a function has another calling convention in the AVX2 build
// of a function than in its plain build, which compilers refuse or warn about.
#define KZ_VEC_INLINE inline __attribute__((always_inline))

namespace kz {
namespace {

using f4 = float __attribute__((vector_size(16)));
using f8 = float __attribute__((vector_size(32)));
// Unaligned views of float and double arrays.
using f4u = float __attribute__((vector_size(16), aligned(4), may_alias));
using f8u = float __attribute__((vector_size(32), aligned(4), may_alias));
using d8 = double __attribute__((vector_size(64)));
using d8u = double __attribute__((vector_size(64), aligned(8), may_alias));

#define KZ_LOAD4(p) (*reinterpret_cast<const f4u*>(p))
#define KZ_STORE4(p, v) (*reinterpret_cast<f4u*>(p) = (v))
#define KZ_LOAD8(p) (*reinterpret_cast<const f8u*>(p))
#define KZ_STORE8(p, v) (*reinterpret_cast<f8u*>(p) = (v))
#define KZ_LOAD8D(p) (*reinterpret_cast<const d8u*>(p))
// Element-wise for vectors, as for scalars.
#define KZ_VMIN(a, b) ((b) < (a) ? (b) : (a))
#define KZ_VMAX(a, b) ((a) < (b) ? (b) : (a))
#define KZ_MED3(a, b, c) KZ_VMAX(KZ_VMIN(a, b), KZ_VMIN(KZ_VMAX(a, b), c))

template <class T>
KZ_VEC_INLINE void sort3(T& a, T& b, T& c) {
    T lo = KZ_VMIN(a, b), hi = KZ_VMAX(a, b);
    a = lo;
    b = hi;
    lo = KZ_VMIN(b, c);
    c = KZ_VMAX(b, c);
    b = lo;
    lo = KZ_VMIN(a, b);
    b = KZ_VMAX(a, b);
    a = lo;
}

// Tells whether the window of half-width m fits into the slice, and copies src to dst where the filter leaves
// the source value: the frame of width m that the window cannot cover, or the whole slice when the window does
// not fit or whole is set (filters that keep source values inside). A filter whose row loop copies the first and
// last m pixels of the rows it filters itself (while the row is in the cache) clears columns: then only the top
// and bottom rows of the frame are copied here.
bool prepare(KimgDims d, int m, const float* src, float* dst, bool whole = false, bool columns = true) {
    if (d.nx < 1 || d.ny < 1 || !src || !dst) return false;
    const int64_t nx = d.nx, ny = d.ny;
    const bool fits = nx >= 2 * m + 1 && ny >= 2 * m + 1;
    if (dst == src) return fits;
    if (!fits || whole || m == 0) {
        std::memcpy(dst, src, static_cast<size_t>(nx * ny) * sizeof(float));
        return fits;
    }
    std::memcpy(dst, src, static_cast<size_t>(m * nx) * sizeof(float));
    std::memcpy(dst + (ny - m) * nx, src + (ny - m) * nx, static_cast<size_t>(m * nx) * sizeof(float));
    for (int64_t y = m; y < ny - m && columns; ++y) {
        std::memcpy(dst + y * nx, src + y * nx, static_cast<size_t>(m) * sizeof(float));
        std::memcpy(dst + y * nx + nx - m, src + y * nx + nx - m, static_cast<size_t>(m) * sizeof(float));
    }
    return true;
}

// Weighted window sum of the Gaussians: every product in double, rounded, then added to the pixel's sum in
// row-major order of the window (starting from 0), the sum rounded to single at the end. These are the results;
// the work below gets them faster and bit for bit.
//
// The eight lanes of a vector hold pixels a stripe apart: the n = nx - 2m pixels of a row that get a window are
// cut into eight stripes of s = ceil(n / 8) pixels, lane l holding stripe l. Each source row is turned once into
// that layout (lanes[j][l] = row[l * s + j], in double), so the window's neighbours of a vector of pixels are
// whole vectors of it, read without crossing their alignment. Rows of fewer than 64 such pixels take the plain
// loop.
//
// A pixel's sum is first taken the short way: the four pixels (+-a, +-d) of one weight added up, times the
// weight, in double (products and sums fused where the processor can). Both that and the row-major sum lie
// within 68 units of 2^-53 of sum |pixel| x weight of the exact sum; the row-major sum then lies within e = 128 x 2^-53 x (largest |pixel| of the window's rows) x (sum of
// the weights) of the short one. Where the short sum minus e and plus e round to the same single (same bits,
// not NaN), the row-major sum rounds to it too, rounding being monotonic. The other pixels (results next to a
// rounding boundary of single, next to zero, or not finite) get the row-major sum itself, in the same vector
// lanes. Every build of it (AVX-512 and AVX2 where the processor has them, chosen at run time, and the plain
// one) gives the same bits.
struct GaussWork {
    int64_t s = 0, len = 0;       // stripe length, vectors of a source row in the stripe layout
    d8* ring = nullptr;           // the k source rows of the window in the stripe layout (in store, aligned)
    std::vector<double> store;
    std::vector<float> row, out;  // a source row padded with zeros; a result row in stripe order
    std::vector<float> row_max;   // largest |pixel| of each source row
};

// Transposes 8 x 8 floats: lane l of vector k becomes lane k of vector l.
KZ_VEC_INLINE void transpose8(f8* v) {
    f8 t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(v[i], v[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(v[i], v[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4)
        for (int h = 0; h < 2; ++h) {
            u[i + 2 * h] = __builtin_shufflevector(t[i + h], t[i + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 2 * h + 1] = __builtin_shufflevector(t[i + h], t[i + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int k = 0; k < 4; ++k) {
        v[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        v[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Source row y into ring slot y % k in the stripe layout, and its largest |pixel|. Lanes whose part lies inside
// the row read it in place, the others a copy padded with zeros.
template <int M>
KZ_VEC_INLINE void stripe_row(const float* src, int64_t nx, int64_t y, GaussWork& g) {
    constexpr int K = 2 * M + 1;
    using i8x32 = int32_t __attribute__((vector_size(32)));
    const float* row = src + y * nx;
    int inside = 0;  // lanes 0 .. inside - 1 read the row in place
    while (inside < 8 && inside * g.s + g.len <= nx) ++inside;
    const int64_t from = inside * g.s;
    std::memcpy(g.row.data() + from, row + from, static_cast<size_t>(nx - from) * sizeof(float));
    const float* lane[8];
    for (int l = 0; l < 8; ++l) lane[l] = (l < inside ? row : g.row.data()) + l * g.s;
    f8 top = {};
    d8* r = g.ring + (y % K) * g.len;
    for (int64_t j = 0; j < g.len; j += 8) {
        f8 v[8];
        for (int l = 0; l < 8; ++l) {
            v[l] = KZ_LOAD8(lane[l] + j);
            top = KZ_VMAX(top, reinterpret_cast<f8>(reinterpret_cast<i8x32>(v[l]) & 0x7fffffff));  // never NaN
        }
        transpose8(v);
        for (int i = 0; i < 8; ++i) r[j + i] = __builtin_convertvector(v[i], d8);
    }
    float t = 0.0f;
    for (int l = 0; l < 8; ++l) t = KZ_VMAX(t, top[l]);
    g.row_max[static_cast<size_t>(y)] = t;
}

// Whether any lane of eight 32-bit lanes is set: the halves or'ed, then the two 64-bit words of the result.
using u64x2 = uint64_t __attribute__((vector_size(16)));
using u64x4 = uint64_t __attribute__((vector_size(32)));
#define KZ_ANY8(b)                                                                                             \
    ({                                                                                                         \
        const u64x4 q_ = reinterpret_cast<u64x4>(b);                                                           \
        const u64x2 h_ = __builtin_shufflevector(q_, q_, 0, 1) | __builtin_shufflevector(q_, q_, 2, 3);       \
        (h_[0] | h_[1]) != 0;                                                                                  \
    })

// A product kept apart from the sum it goes into: the compiler may not fuse them into one step (which rounds
// once instead of twice), as it may elsewhere in this file.
#define KZ_ROUNDED(p) __asm__("" : "+m"(p))

// The row-major sum of the pixel vector whose window starts at vector c of the window's rows.
template <int M>
KZ_VEC_INLINE void row_major_sum(const d8* const* rows, const double* table, int64_t c, d8& acc) {
    constexpr int K = 2 * M + 1;
    acc = d8{};
    for (int dy = 0; dy < K; ++dy)
        for (int dx = 0; dx < K; ++dx) {
            d8 p = rows[dy][c + dx] * table[(dx - M) * (dx - M) + (dy - M) * (dy - M)];
            KZ_ROUNDED(p);
            acc += p;
        }
}

// Eight vectors of pixels from j on: their sums, written in row order (lane l from out[l] on). The window's rows
// y - d and y + d are added up as they are read (row y alone for d = 0), never stored: that pass over the rows
// cost more than the adds; w[d * (m + 1) + a] is the weight at distance (a, d).
template <int M>
KZ_VEC_INLINE void gauss_block(const d8* const* rows, const double* table, const d8* w,
                               const d8& e, int64_t j, float* const* out) {
    using i8x32 = int32_t __attribute__((vector_size(32)));
    d8 a[8];
    // row by row of the window, each vector of the row read once for the eight sums
#pragma GCC unroll 4
    for (int d = 0; d <= M; ++d) {
        d8 p[8 + 2 * M];
#pragma GCC unroll 14
        for (int i = 0; i < 8 + 2 * M; ++i) p[i] = d ? rows[M - d][j + i] + rows[M + d][j + i] : rows[M][j + i];
#pragma GCC unroll 8
        for (int u = 0; u < 8; ++u) {
            if (d == 0)
                a[u] = p[u + M] * w[0];
            else
                a[u] += p[u + M] * w[d * (M + 1)];
#pragma GCC unroll 4
            for (int k = 1; k <= M; ++k) a[u] += (p[u + M - k] + p[u + M + k]) * w[d * (M + 1) + k];
        }
    }
    // where the sum minus e rounds as the sum plus e, that is the result
    f8 o[8];
    i8x32 bad = {};
#pragma GCC unroll 8
    for (int u = 0; u < 8; ++u) {
        o[u] = __builtin_convertvector(a[u] - e, f8);
        const f8 hi = __builtin_convertvector(a[u] + e, f8);
        bad |= (reinterpret_cast<i8x32>(o[u]) != reinterpret_cast<i8x32>(hi)) | (hi != hi);
    }
    if (KZ_ANY8(bad)) {
        for (int u = 0; u < 8; ++u) {
            const f8 hi = __builtin_convertvector(a[u] + e, f8);
            const i8x32 b = (reinterpret_cast<i8x32>(o[u]) != reinterpret_cast<i8x32>(hi)) | (hi != hi);
            if (KZ_ANY8(b)) {
                row_major_sum<M>(rows, table, j + u, a[u]);
                o[u] = __builtin_convertvector(a[u], f8);
            }
        }
    }
    transpose8(o);
    for (int l = 0; l < 8; ++l) KZ_STORE8(out[l] + j, o[l]);
}

template <int M>
KZ_VEC_INLINE void gauss_rows(KimgDims d, const double* table, const float* src, float* dst, GaussWork& g) {
    constexpr int K = 2 * M + 1;
    const int64_t nx = d.nx, ny = d.ny, n = nx - 2 * M;
    if (g.s < 8) {
        for (int64_t y = M; y < ny - M; ++y)
            for (int64_t x = M; x < nx - M; ++x) {
                double acc = 0.0;
                for (int dy = -M; dy <= M; ++dy)
                    for (int dx = -M; dx <= M; ++dx) {
                        double p = static_cast<double>(src[(y + dy) * nx + x + dx]) * table[dx * dx + dy * dy];
                        KZ_ROUNDED(p);
                        acc += p;
                    }
                dst[y * nx + x] = static_cast<float>(acc);
            }
        return;
    }
    d8 w[(M + 1) * (M + 1)];
    double weights = 0.0;
    for (int dd = 0; dd <= M; ++dd)
        for (int k = 0; k <= M; ++k) {
            w[dd * (M + 1) + k] = d8{} + table[dd * dd + k * k];
            weights += table[dd * dd + k * k] * (dd ? 2 : 1) * (k ? 2 : 1);
        }
    for (int64_t y = 0; y < K - 1; ++y) stripe_row<M>(src, nx, y, g);
    // the source row four rows after the one striped is fetched into the cache a few lines a block, among the
    // sums: fetched all at once, the lines waited on one another
    const int64_t lines = (nx + 15) / 16, blocks = (g.s + 7) / 8, per_block = (lines + blocks - 1) / blocks;
    for (int64_t y = M; y < ny - M; ++y) {
        stripe_row<M>(src, nx, y + M, g);
        const d8* rows[K];
        for (int dy = 0; dy < K; ++dy) rows[dy] = g.ring + ((y - M + dy) % K) * g.len;
        float top = 0.0f;
        for (int dy = 0; dy < K; ++dy) top = KZ_VMAX(top, g.row_max[static_cast<size_t>(y - M + dy)]);
        const d8 e = d8{} + (static_cast<double>(top) * weights * 0x1p-46 + 0x1p-1000);
        // the last block overlaps the one before it when s is no multiple of 8: the same pixels, the same sums
        // lanes whose stripe lies inside the row write it in place, the others into g.out, copied after
        float* out[8];
        for (int l = 0; l < 8; ++l) out[l] = (l * g.s + g.s <= n ? dst + y * nx + M : g.out.data()) + l * g.s;
        const float* ahead = src + std::min(y + M + 4, ny - 1) * nx;
        for (int64_t j = 0, line = 0; j < g.s; j += 8) {
            for (const int64_t end = std::min(line + per_block, lines); line < end; ++line)
                __builtin_prefetch(ahead + line * 16);
            gauss_block<M>(rows, table, w, e, std::min(j, g.s - 8), out);
        }
        for (int64_t l = 0; l < 8; ++l)
            if (l * g.s + g.s > n && l * g.s < n)
                std::memcpy(dst + y * nx + M + l * g.s, g.out.data() + l * g.s,
                            static_cast<size_t>(n - l * g.s) * sizeof(float));
    }
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void weighted_window(KimgDims d, int m,
                                                                                    const double* table,
                                                                                    const float* src, float* dst,
                                                                                    GaussWork& g) {
    switch (m) {
    case 1: gauss_rows<1>(d, table, src, dst, g); break;
    case 2: gauss_rows<2>(d, table, src, dst, g); break;
    case 3: gauss_rows<3>(d, table, src, dst, g); break;
    default: break;
    }
}

// Box mean: the window summed in single precision in row-major order, divided by its count.
void box_mean(KimgDims d, int m, const float* src, float* dst) {
    const int64_t nx = d.nx, ny = d.ny;
    const float div = static_cast<float>((2 * m + 1) * (2 * m + 1));
    for (int64_t y = m; y < ny - m; ++y) {
        int64_t x = m;
        for (; x + 4 <= nx - m; x += 4) {
            f4 acc = {0, 0, 0, 0};
            for (int64_t dy = -m; dy <= m; ++dy) {
                const float* s = src + (y + dy) * nx + x;
                for (int64_t dx = -m; dx <= m; ++dx) acc += KZ_LOAD4(s + dx);
            }
            KZ_STORE4(dst + y * nx + x, acc / div);
        }
        for (; x < nx - m; ++x) {
            float acc = 0.0f;
            for (int64_t dy = -m; dy <= m; ++dy) {
                const float* s = src + (y + dy) * nx + x;
                for (int64_t dx = -m; dx <= m; ++dx) acc += s[dx];
            }
            dst[y * nx + x] = acc / div;
        }
    }
}

// Weights of the Gaussian types by squared distance.
const double* gauss_table(int type, int& m) {
    static const double t1[19] = {0.331911, 0.122103, 0.044919};
    static const double t2[19] = {0.092198, 0.071804, 0.055921, 0, 0.033918, 0.026415, 0, 0, 0.012478};
    static const double t3[19] = {0.032434, 0.03043,  0.02855, 0, 0.025131, 0.023578, 0, 0, 0.019472, 0.018269,
                                  0.017141, 0,        0,       0.014156, 0, 0, 0, 0, 0.010291};
    switch (type) {
    case 1: m = 1; return t1;
    case 2: m = 2; return t2;
    case 3: m = 3; return t3;
    default: return nullptr;
    }
}

}  // namespace
}  // namespace kz

void KZimgs_image_kernel2d(int r, const double* sigma, double* kernel) {
    if (r < 0 || !sigma || !kernel) return;
    const int k = 2 * r + 1;
    const double s = *sigma;
    double sum = 0.0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const double w = (dx == 0 && dy == 0) ? 1.0 : std::exp((dx * dx + dy * dy) / (s * (-2.0) * s));
            kernel[(dy + r) * k + (dx + r)] = w;
            sum += w;
        }
    const double inv = 1.0 / sum;
    for (int i = 0; i < k * k; ++i) kernel[i] *= inv;
}

// 3 x 3 median: each column of three is sorted once and shared by the three windows that hold
// it; the median of nine is then the median of (largest low, median of middles, smallest high).
namespace kz {
namespace {
__attribute__((target_clones("avx2", "default"))) void median_rows(KimgDims dims, const float* src, float* dst,
                                                                     float* lo, float* mid, float* hi) {
    const int64_t nx = dims.nx, ny = dims.ny;
    for (int64_t y = 1; y < ny - 1; ++y) {
        const float* a = src + (y - 1) * nx;
        const float* b = a + nx;
        const float* c = b + nx;
        // the row four rows after the newest one into the cache as the sorts go, each vector's stretch of it:
        // fetched all at once, the lines waited on one another
        const float* ahead = src + std::min(y + 5, ny - 1) * nx;
        int64_t x = 0;
        for (; x + 8 <= nx; x += 8) {
            __builtin_prefetch(ahead + x);
            f8 p = KZ_LOAD8(a + x), q = KZ_LOAD8(b + x), r = KZ_LOAD8(c + x);
            sort3(p, q, r);
            KZ_STORE8(lo + x, p);
            KZ_STORE8(mid + x, q);
            KZ_STORE8(hi + x, r);
        }
        for (; x < nx; ++x) {
            float p = a[x], q = b[x], r = c[x];
            sort3(p, q, r);
            lo[x] = p;
            mid[x] = q;
            hi[x] = r;
        }
        float* d = dst + y * nx;
        d[0] = b[0];  // the frame's columns
        d[nx - 1] = b[nx - 1];
        x = 1;
        for (; x + 8 <= nx - 1; x += 8) {
            const f8 l = KZ_VMAX(KZ_VMAX(KZ_LOAD8(lo + x - 1), KZ_LOAD8(lo + x)), KZ_LOAD8(lo + x + 1));
            const f8 h = KZ_VMIN(KZ_VMIN(KZ_LOAD8(hi + x - 1), KZ_LOAD8(hi + x)), KZ_LOAD8(hi + x + 1));
            const f8 m = KZ_MED3(KZ_LOAD8(mid + x - 1), KZ_LOAD8(mid + x), KZ_LOAD8(mid + x + 1));
            KZ_STORE8(d + x, KZ_MED3(l, m, h));
        }
        for (; x < nx - 1; ++x) {
            const float l = KZ_VMAX(KZ_VMAX(lo[x - 1], lo[x]), lo[x + 1]);
            const float h = KZ_VMIN(KZ_VMIN(hi[x - 1], hi[x]), hi[x + 1]);
            const float m = KZ_MED3(mid[x - 1], mid[x], mid[x + 1]);
            d[x] = KZ_MED3(l, m, h);
        }
    }
}
}  // namespace
}  // namespace kz

void KZimgs_image_smooth_median(KimgDims dims, const float* src, float* dst) {
    if (!kz::prepare(dims, 1, src, dst, false, false)) return;
    const size_t nx = static_cast<size_t>(dims.nx);
    std::vector<float> lo(nx), mid(nx), hi(nx);
    kz::median_rows(dims, src, dst, lo.data(), mid.data(), hi.data());
}

void KZimgs_image_smooth_average(KimgDims dims, int mode, const float* src, float* dst) {
    const int m = mode == 0 ? 1 : mode == 1 ? 2 : -1;
    if (!kz::prepare(dims, m < 0 ? 0 : m, src, dst) || m < 0) return;
    kz::box_mean(dims, m, src, dst);
}

void KZimgs_image_smooth_gauss(KimgDims dims, int type, const float* src, float* dst) {
    int m = 0;
    const double* table = kz::gauss_table(type, m);
    if (!kz::prepare(dims, m, src, dst) || !table) return;
    kz::GaussWork g;
    const int64_t n = int64_t{dims.nx} - 2 * m;
    g.s = (n + 7) / 8;
    if (g.s >= 8) {
        g.len = (g.s + 2 * m + 7) / 8 * 8;
        g.store.resize(static_cast<size_t>((2 * m + 1) * g.len + 1) * 8);
        const uintptr_t at = reinterpret_cast<uintptr_t>(g.store.data());
        g.ring = reinterpret_cast<kz::d8*>(g.store.data() + (64 - at % 64) % 64 / sizeof(double));
        g.row.assign(static_cast<size_t>(7 * g.s + g.len + 8), 0.0f);
        g.row_max.resize(static_cast<size_t>(dims.ny));
        g.out.resize(static_cast<size_t>(8 * g.s));
    }
    kz::weighted_window(dims, m, table, src, dst, g);
}

// Bilateral filter; a pixel whose neighbour weights all vanish keeps its source value.
void KZimgs_image_smooth_bilateral(KimgDims dims, int type, const float* src, float* dst) {
    static const double sigmas[4] = {0.7, 1.4, 2.8, 5.6};
    static const double divisors[4] = {50, 200, 800, 1800};
    const int m = (type >= 1 && type <= 4) ? type : 0;
    if (!kz::prepare(dims, m, src, dst, true) || m == 0) return;
    const int k = 2 * m + 1;
    std::vector<double> spatial(static_cast<size_t>(k * k)), w(static_cast<size_t>(k * k));
    KZimgs_image_kernel2d(m, &sigmas[m - 1], spatial.data());
    const double D = divisors[m - 1];
    const int64_t nx = dims.nx, ny = dims.ny;
    for (int64_t y = m; y < ny - m; ++y)
        for (int64_t x = m; x < nx - m; ++x) {
            const float c = src[y * nx + x];
            double sum = 0.0;
            for (int dy = -m; dy <= m; ++dy) {
                const float* s = src + (y + dy) * nx + x;
                for (int dx = -m; dx <= m; ++dx) {
                    const int i = (dy + m) * k + dx + m;
                    if (dx == 0 && dy == 0) {
                        w[static_cast<size_t>(i)] = 0.0;
                        continue;
                    }
                    const float diff = s[dx] - c;
                    const float sq = diff * diff;
                    const double wi = std::exp(-static_cast<double>(sq) / D) * spatial[static_cast<size_t>(i)];
                    w[static_cast<size_t>(i)] = wi;
                    sum += wi;
                }
            }
            if (!(sum > 0.0)) continue;  // nothing to average: keep the source value
            float acc = 0.0f;
            for (int dy = -m; dy <= m; ++dy) {
                const float* s = src + (y + dy) * nx + x;
                for (int dx = -m; dx <= m; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const double wn = w[static_cast<size_t>((dy + m) * k + dx + m)] / sum;
                    acc = static_cast<float>(acc + static_cast<double>(s[dx]) * wn);
                }
            }
            dst[y * nx + x] = acc;
        }
}
