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
using d4 = double __attribute__((vector_size(32)));
using f8 = float __attribute__((vector_size(32)));
// Unaligned views of float and double arrays.
using f4u = float __attribute__((vector_size(16), aligned(4), may_alias));
using f8u = float __attribute__((vector_size(32), aligned(4), may_alias));
using d4u = double __attribute__((vector_size(32), aligned(8), may_alias));

#define KZ_LOAD4(p) (*reinterpret_cast<const f4u*>(p))
#define KZ_STORE4(p, v) (*reinterpret_cast<f4u*>(p) = (v))
#define KZ_LOAD8(p) (*reinterpret_cast<const f8u*>(p))
#define KZ_STORE8(p, v) (*reinterpret_cast<f8u*>(p) = (v))
#define KZ_LOAD4D(p) (*reinterpret_cast<const d4u*>(p))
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
// not fit or whole is set (filters that keep source values inside).
bool prepare(KimgDims d, int m, const float* src, float* dst, bool whole = false) {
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
    for (int64_t y = m; y < ny - m; ++y) {
        std::memcpy(dst + y * nx, src + y * nx, static_cast<size_t>(m) * sizeof(float));
        std::memcpy(dst + y * nx + nx - m, src + y * nx + nx - m, static_cast<size_t>(m) * sizeof(float));
    }
    return true;
}

// Weighted window sum, products and sum in double, rounded to single, window in row-major order.
// Sixteen pixels go side by side in independent accumulators, each pixel with the same order of
// additions as alone; the AVX2 build of it is chosen at run time where the processor has it.
// ring holds k rows of nx doubles: the source rows of the window, converted once per row.
__attribute__((target_clones("avx2", "default"))) void weighted_window(KimgDims d, int m, const double* w,
                                                                         const float* src, float* dst, double* ring) {
    const int64_t nx = d.nx, ny = d.ny, k = 2 * m + 1;
    auto convert_row = [&](int64_t row) {
        double* r = ring + (row % k) * nx;
        const float* s = src + row * nx;
        for (int64_t x = 0; x < nx; ++x) r[x] = s[x];
    };
    for (int64_t row = 0; row < k - 1 && row < ny; ++row) convert_row(row);
    for (int64_t y = m; y < ny - m; ++y) {
        convert_row(y + m);
        int64_t x = m;
        for (; x + 32 <= nx - m; x += 32) {
            d4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
            for (int64_t dy = -m; dy <= m; ++dy) {
                const double* s = ring + ((y + dy) % k) * nx + x;
                const double* wr = w + (dy + m) * k + m;
                for (int64_t dx = -m; dx <= m; ++dx) {
                    const double wt = wr[dx];
                    a0 += KZ_LOAD4D(s + dx) * wt;
                    a1 += KZ_LOAD4D(s + dx + 4) * wt;
                    a2 += KZ_LOAD4D(s + dx + 8) * wt;
                    a3 += KZ_LOAD4D(s + dx + 12) * wt;
                    a4 += KZ_LOAD4D(s + dx + 16) * wt;
                    a5 += KZ_LOAD4D(s + dx + 20) * wt;
                    a6 += KZ_LOAD4D(s + dx + 24) * wt;
                    a7 += KZ_LOAD4D(s + dx + 28) * wt;
                }
            }
            float* o = dst + y * nx + x;
            KZ_STORE4(o, __builtin_convertvector(a0, f4));
            KZ_STORE4(o + 4, __builtin_convertvector(a1, f4));
            KZ_STORE4(o + 8, __builtin_convertvector(a2, f4));
            KZ_STORE4(o + 12, __builtin_convertvector(a3, f4));
            KZ_STORE4(o + 16, __builtin_convertvector(a4, f4));
            KZ_STORE4(o + 20, __builtin_convertvector(a5, f4));
            KZ_STORE4(o + 24, __builtin_convertvector(a6, f4));
            KZ_STORE4(o + 28, __builtin_convertvector(a7, f4));
        }
        for (; x + 16 <= nx - m; x += 16) {
            d4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
            for (int64_t dy = -m; dy <= m; ++dy) {
                const double* s = ring + ((y + dy) % k) * nx + x;
                const double* wr = w + (dy + m) * k + m;
                for (int64_t dx = -m; dx <= m; ++dx) {
                    const double wt = wr[dx];
                    a0 += KZ_LOAD4D(s + dx) * wt;
                    a1 += KZ_LOAD4D(s + dx + 4) * wt;
                    a2 += KZ_LOAD4D(s + dx + 8) * wt;
                    a3 += KZ_LOAD4D(s + dx + 12) * wt;
                }
            }
            float* o = dst + y * nx + x;
            KZ_STORE4(o, __builtin_convertvector(a0, f4));
            KZ_STORE4(o + 4, __builtin_convertvector(a1, f4));
            KZ_STORE4(o + 8, __builtin_convertvector(a2, f4));
            KZ_STORE4(o + 12, __builtin_convertvector(a3, f4));
        }
        for (; x + 4 <= nx - m; x += 4) {
            d4 a0 = {0, 0, 0, 0};
            for (int64_t dy = -m; dy <= m; ++dy) {
                const float* s = src + (y + dy) * nx + x;
                const double* wr = w + (dy + m) * k + m;
                for (int64_t dx = -m; dx <= m; ++dx) a0 += __builtin_convertvector(KZ_LOAD4(s + dx), d4) * wr[dx];
            }
            KZ_STORE4(dst + y * nx + x, __builtin_convertvector(a0, f4));
        }
        for (; x < nx - m; ++x) {
            double acc = 0.0;
            for (int64_t dy = -m; dy <= m; ++dy) {
                const float* s = src + (y + dy) * nx + x;
                const double* wr = w + (dy + m) * k + m;
                for (int64_t dx = -m; dx <= m; ++dx) acc += static_cast<double>(s[dx]) * wr[dx];
            }
            dst[y * nx + x] = static_cast<float>(acc);
        }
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
        int64_t x = 0;
        for (; x + 8 <= nx; x += 8) {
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
    if (!kz::prepare(dims, 1, src, dst)) return;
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
    const int k = 2 * m + 1;
    double w[49];
    for (int dy = -m; dy <= m; ++dy)
        for (int dx = -m; dx <= m; ++dx) w[(dy + m) * k + dx + m] = table[dx * dx + dy * dy];
    std::vector<double> ring(static_cast<size_t>(k) * static_cast<size_t>(dims.nx));
    kz::weighted_window(dims, m, w, src, dst, ring.data());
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
