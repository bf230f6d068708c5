// Noise filters of float slices: median, box means, Gaussians, bilateral, and Gaussian kernels.
// Every filter copies the source and recomputes the pixels whose window lies inside the slice.
#include "KZimgs.h"
#include "KZimgs_lanes.h"
#include "isa/isa.h"
#include "threads/threads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// Vector loads, stores, minima and maxima are plain expressions (macros), never calls: a 32-byte
// vector passed to or returned from a function has another calling convention in the AVX2 build
// of a function than in its plain build, which compilers refuse or warn about.
#define KZ_VEC_INLINE inline __attribute__((always_inline))

namespace kz {
namespace {

using f4 = float __attribute__((vector_size(16)));
using f8 = float __attribute__((vector_size(32)));
using f16 = float __attribute__((vector_size(64)));
// Unaligned views of float and double arrays.
using f4u = float __attribute__((vector_size(16), aligned(4), may_alias));
using f8u = float __attribute__((vector_size(32), aligned(4), may_alias));
using d8 = double __attribute__((vector_size(64)));
using d8u = double __attribute__((vector_size(64), aligned(8), may_alias));
using i8x32 = int32_t __attribute__((vector_size(32)));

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
// One pass over the rows: each source row is turned once into doubles in a ring of the window's k rows (padded
// with a zero vector at either end, so that every row length takes the same path), and a result row is taken
// from the ring vector by vector of eight pixels. For a vector, the window's rows y - d and y + d are added up
// (row y alone for d = 0), and the column sums C_a = sum over d of w(a, d) x those row sums are taken for every
// horizontal distance a; the pixel's sum is C_0 + the C_a of the pixels a to its left and a to its right, which
// are lanes of this vector's and the neighbouring vectors' column sums (a lane shift of two vectors). The three
// vectors' column sums stay in registers as the row is walked; nothing but the ring is stored.
//
// That short sum lies within 12 units of 2^-53 of sum |pixel| x weight of the exact sum, the row-major sum within
// 50; so the row-major sum lies within e = 128 x 2^-53 x (largest |pixel| of the window's rows) x (sum of the
// weights) of the short one. Where the short sum minus e and plus e round to the same single (same bits), the
// row-major sum rounds to it too, rounding being monotonic. The other pixels (results next to a rounding boundary
// of single, next to zero, or in rows with an infinity, which makes e infinite) get the row-major sum itself, in
// the same vector lanes. A short sum that is NaN (a NaN in the window, or infinities of both signs) is taken as it
// is: the row-major sum is NaN then too (fused multiply-adds in the short sum only shrink its error). Every form of
// it (AVX-512 and AVX2 where isa() allows them, and the plain one) gives the same results, bit for bit but for
// which NaN a NaN result is.
struct GaussWork {
    int64_t len = 0;              // doubles of a ring row (the row rounded up to eight, and eight either side)
    double* ring = nullptr;       // the k source rows of the window (in store, aligned)
    double* sums = nullptr;       // the column sums of a row, m + 1 rows as long as the ring's (in store, aligned)
    std::vector<double> store;
    float top[7] = {};            // largest |pixel| of each ring row
};

// The vectors of N lanes the result rows are taken in: N doubles, their N floats and N 32-bit lanes.
using d4 = double __attribute__((vector_size(32)));
using d4u = double __attribute__((vector_size(32), aligned(8), may_alias));
using i4x32 = int32_t __attribute__((vector_size(16)));
template <int N>
struct GaussLanes;
template <>
struct GaussLanes<8> {
    using D = d8;
    using Du = d8u;
    using F = f8;
    using I = i8x32;
};
using d2 = double __attribute__((vector_size(16)));
using d2u = double __attribute__((vector_size(16), aligned(8), may_alias));
using f2 = float __attribute__((vector_size(8)));
using i2x32 = int32_t __attribute__((vector_size(8)));
template <>
struct GaussLanes<2> {
    using D = d2;
    using Du = d2u;
    using F = f2;
    using I = i2x32;
};
template <>
struct GaussLanes<4> {
    using D = d4;
    using Du = d4u;
    using F = f4;
    using I = i4x32;
};

// Source row y into ring slot y % k as doubles, from index 8 on, zeros after it, N floats at a time (four for
// two lanes: a register of floats, both of its halves converted by the instruction itself, where the compiler
// converts a vector of two floats one by one, and one of four to four doubles through memory); its largest
// |pixel| (NaN left out, infinity kept).
template <int M, int N>
KZ_VEC_INLINE void ring_row(const float* src, int64_t nx, int64_t y, GaussWork& g) {
    constexpr int P = N < 4 ? 4 : N;
    using D = typename GaussLanes<P>::D;
    using F = typename GaussLanes<P>::F;
    using I = typename GaussLanes<P>::I;
    constexpr int K = 2 * M + 1;
    const float* row = src + y * nx;
    double* r = g.ring + (y % K) * g.len + 8;
    F top = {};
    int64_t x = 0;
    for (; x + P <= nx; x += P) {
        F v;
        std::memcpy(&v, row + x, sizeof(F));
        top = KZ_VMAX(top, reinterpret_cast<F>(reinterpret_cast<I>(v) & 0x7fffffff));
#if defined(__SSE2__)
        if constexpr (P != N) {
            const __m128 q = reinterpret_cast<__m128>(v);
            _mm_store_pd(r + x, _mm_cvtps_pd(q));
            _mm_store_pd(r + x + 2, _mm_cvtps_pd(_mm_movehl_ps(q, q)));
            continue;
        }
#endif
        *reinterpret_cast<D*>(r + x) = __builtin_convertvector(v, D);
    }
    float t = 0.0f;
    for (int l = 0; l < P; ++l) t = KZ_VMAX(t, top[l]);
    for (; x < nx; ++x) {
        t = KZ_VMAX(t, std::fabs(row[x]));
        r[x] = row[x];
    }
    g.top[y % K] = t;
}

// Whether any lane of N 32-bit lanes is set: or'ed down to one 64-bit word.
using u64x2 = uint64_t __attribute__((vector_size(16)));
using u64x4 = uint64_t __attribute__((vector_size(32)));
template <class I>
KZ_VEC_INLINE bool any_lane(const I& b) {
    if constexpr (sizeof(I) == 32) {
        const u64x4 q = reinterpret_cast<u64x4>(b);
        const u64x2 h = __builtin_shufflevector(q, q, 0, 1) | __builtin_shufflevector(q, q, 2, 3);
        return (h[0] | h[1]) != 0;
    } else if constexpr (sizeof(I) == 16) {
        const u64x2 q = reinterpret_cast<u64x2>(b);
        return (q[0] | q[1]) != 0;
    } else {
        return reinterpret_cast<uint64_t>(b) != 0;
    }
}

// A product kept apart from the sum it goes into: the compiler may not fuse them into one step (which rounds
// once instead of twice), as it may elsewhere in this file.
#define KZ_ROUNDED(p) __asm__("" : "+m"(p))

// The row-major sum of the vector of pixels from x on (index x of the ring rows, padding included).
template <int M, int N>
KZ_VEC_INLINE void row_major_sum(const double* const* rows, const double* table, int64_t x,
                                 typename GaussLanes<N>::D& acc) {
    using D = typename GaussLanes<N>::D;
    using Du = typename GaussLanes<N>::Du;
    constexpr int K = 2 * M + 1;
    acc = D{};
    for (int dy = 0; dy < K; ++dy)
        for (int dx = 0; dx < K; ++dx) {
            D p = *reinterpret_cast<const Du*>(rows[dy] + x + dx - M) * table[(dx - M) * (dx - M) + (dy - M) * (dy - M)];
            KZ_ROUNDED(p);
            acc += p;
        }
}

// The column sums c[a] of the vector at index x of the ring rows; w[i * (M + 1) + j] is the weight at (i, j) and
// (j, i) for i <= j: the same weight read from one place, so that the compiler keeps it in one register.
template <int M, class D>
KZ_VEC_INLINE void column_sums(const double* const* rows, const D* w, int64_t x, D* c) {
    D v[M + 1];
    v[0] = *reinterpret_cast<const D*>(rows[M] + x);
    for (int d = 1; d <= M; ++d)
        v[d] = *reinterpret_cast<const D*>(rows[M - d] + x) + *reinterpret_cast<const D*>(rows[M + d] + x);
    for (int a = 0; a <= M; ++a) {
        c[a] = v[0] * w[a];
        for (int d = 1; d <= M; ++d) c[a] += v[d] * w[std::min(a, d) * (M + 1) + std::max(a, d)];
    }
}

// Lane i of the result: lane i - A of the two vectors (before, here) in a row plus lane i + A of (here, after).
template <int A, class D, size_t... L>
KZ_VEC_INLINE void both_sides(const D& before, const D& here, const D& after, D& sum, std::index_sequence<L...>) {
    constexpr int N = sizeof...(L);
    sum = __builtin_shufflevector(before, here, (static_cast<int>(L) + N - A)...) +
          __builtin_shufflevector(here, after, (static_cast<int>(L) + A)...);
}

// The result vector of pixels x .. x + N - 1 from its short sum s: where s - e rounds as s + e (same bits), that is
// the result. The quick pass writes it and or's the lanes that are not certified into seen; the careful pass
// writes the row-major sum where a lane is not. In a vector at either end of the row (not inner) only the lanes
// that get a result count, and the frame's pixels keep the source row's values.
template <int M, int N, bool Careful>
KZ_VEC_INLINE void finish_vector(typename GaussLanes<N>::D s, const typename GaussLanes<N>::D& e, int64_t x,
                                 bool inner, int64_t nx, const double* const* rows, const double* table,
                                 const float* row, float* out, typename GaussLanes<N>::I& seen) {
    using F = typename GaussLanes<N>::F;
    using I = typename GaussLanes<N>::I;
    F o = __builtin_convertvector(s - e, F);
    const F hi = __builtin_convertvector(s + e, F);
    I bad = reinterpret_cast<I>(o) ^ reinterpret_cast<I>(hi);
    if (!inner) {
        I lane;
        for (int l = 0; l < N; ++l) lane[l] = l;
        bad &= (lane + static_cast<int32_t>(x) >= M) & (lane + static_cast<int32_t>(x) < static_cast<int32_t>(nx - M));
    }
    if (Careful) {
        if (any_lane(bad)) {
            row_major_sum<M, N>(rows, table, x + 8, s);
            o = __builtin_convertvector(s, F);
        }
    } else {
        seen |= bad;
    }
    if (inner) {
        std::memcpy(out + x, &o, sizeof(F));
    } else {
        for (int l = 0; l < N && x + l < nx; ++l) out[x + l] = x + l >= M && x + l < nx - M ? o[l] : row[x + l];
    }
}

// One result row from the ring rows (the window's rows in order), and the frame's first and last m pixels of it
// from the source row, in vectors of N pixels. The quick pass writes every vector's short sum rounded from below
// and returns the lanes where it is not certified (or'ed over the row: a branch per vector cost more than the
// sums); the careful pass tests every vector and writes the row-major sum where it is not certified.
template <int M, int N, bool Careful>
KZ_VEC_INLINE void gauss_row(const double* const* rows, const double* table, const typename GaussLanes<N>::D* w,
                             const typename GaussLanes<N>::D& e, int64_t nx, int64_t blocks, const float* ahead,
                             const float* row, float* out, typename GaussLanes<N>::I& any) {
    using D = typename GaussLanes<N>::D;
    using I = typename GaussLanes<N>::I;
    constexpr auto lanes = std::make_index_sequence<N>();
    I seen = {};  // in a register over the row, handed out at its end
    D before[M + 1] = {}, here[M + 1], after[M + 1];
    column_sums<M>(rows, w, 8, here);
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t x = N * b;  // the vector's first pixel; index x + 8 in the ring rows
        if (!Careful && x % 16 == 0) __builtin_prefetch(ahead + x);
        column_sums<M>(rows, w, x + 8 + N, after);
        D s = here[0], t;
        both_sides<1>(before[1], here[1], after[1], t, lanes);
        s += t;
        if constexpr (M >= 2) {
            both_sides<2>(before[2], here[2], after[2], t, lanes);
            s += t;
        }
        if constexpr (M >= 3) {
            both_sides<3>(before[3], here[3], after[3], t, lanes);
            s += t;
        }
        for (int a = 0; a <= M; ++a) {
            before[a] = here[a];
            here[a] = after[a];
        }
        finish_vector<M, N, Careful>(s, e, x, x >= M && x + N <= nx - M, nx, rows, table, row, out, seen);
    }
    any = seen;
}

// The result vector b of a row from the stored column sums (a row of them for each horizontal distance, indexed
// as the ring rows): the lanes x - a and x + a by unaligned loads; in the quick pass written from below and its
// uncertified lanes or'ed into seen, in the careful pass with the row-major sum where it is not certified.
template <int M, int N, bool Careful, bool Inner>
KZ_VEC_INLINE void stored_block(const double* const* rows, const double* table, const typename GaussLanes<N>::D& e,
                                int64_t nx, int64_t len, const double* sums, const float* row, float* out,
                                int64_t b, typename GaussLanes<N>::I& seen) {
    using D = typename GaussLanes<N>::D;
    using Du = typename GaussLanes<N>::Du;
    const int64_t x = N * b, i = x + 8;
    D s = *reinterpret_cast<const D*>(sums + i);
    for (int a = 1; a <= M; ++a)
        s += *reinterpret_cast<const Du*>(sums + a * len + i - a) + *reinterpret_cast<const Du*>(sums + a * len + i + a);
    finish_vector<M, N, Careful>(s, e, x, Inner || (x >= M && x + N <= nx - M), nx, rows, table, row, out, seen);
}

// The same row as gauss_row in two passes, with the column sums stored instead of shifted across lanes (the shifts
// take the same pipes as the multiplications on processors with AVX2 but not AVX-512): the quick pass stores every
// vector's column sums, then takes the result vectors from them; the careful pass reads the stored sums again.
// The same sums in the same order as gauss_row's. (Taking each result vector a few vectors behind its column
// sums in one pass took half as long again.)
template <int M, int N, bool Careful>
KZ_VEC_INLINE void gauss_row_stored(const double* const* rows, const double* table,
                                    const typename GaussLanes<N>::D* w, const typename GaussLanes<N>::D& e,
                                    int64_t nx, int64_t blocks, int64_t len, double* sums, const float* ahead,
                                    const float* row, float* out, typename GaussLanes<N>::I& any) {
    using D = typename GaussLanes<N>::D;
    using I = typename GaussLanes<N>::I;
    if (!Careful)
        for (int64_t i = 0; i + N <= len; i += N) {
            D c[M + 1];
            column_sums<M>(rows, w, i, c);
            for (int a = 0; a <= M; ++a) *reinterpret_cast<D*>(sums + a * len + i) = c[a];
        }
    I seen = {};
    // the vectors with a pixel of the frame at either end of the row, and those between them without the test
    const int64_t inner_from = std::min<int64_t>(blocks, (M + N - 1) / N);
    const int64_t inner_to = std::max<int64_t>(inner_from, (nx - M) / N);
    for (int64_t b = 0; b < inner_from; ++b)
        stored_block<M, N, Careful, false>(rows, table, e, nx, len, sums, row, out, b, seen);
    for (int64_t b = inner_from; b < inner_to; ++b) {
        if (!Careful && b % (16 / N) == 0) __builtin_prefetch(ahead + N * b);
        stored_block<M, N, Careful, true>(rows, table, e, nx, len, sums, row, out, b, seen);
    }
    for (int64_t b = inner_to; b < blocks; ++b)
        stored_block<M, N, Careful, false>(rows, table, e, nx, len, sums, row, out, b, seen);
    any = seen;
}

// The quick pass of gauss_row_stored for two lanes (SSE2): the column sums stored, then the inner result vectors
// two a step, each turned into singles by the instruction itself (the compiler takes a vector of two floats apart
// lane by lane); the same sums in the same order. Returns whether any lane of the row is not certified. (One
// pass with the column sums shifted across lanes instead of stored took a fifth longer for 3 x 3.)
template <int M>
KZ_VEC_INLINE bool quick_row_two_lanes(const double* const* rows, const double* table, const d2* w, const d2& e,
                                       int64_t nx, int64_t blocks, int64_t len, double* sums, const float* ahead,
                                       const float* row, float* out) {
#if defined(__SSE2__)
    // two vectors a step but for the 7 x 7 window, whose 16 weights and sums fill the 16 registers with one
    constexpr int S = M < 3 ? 2 : 1;
    for (int64_t i = 0; i + 2 * S <= len; i += 2 * S) {
        d2 c[S][M + 1];
        for (int q = 0; q < S; ++q) column_sums<M>(rows, w, i + 2 * q, c[q]);
        for (int q = 0; q < S; ++q)
            for (int a = 0; a <= M; ++a) *reinterpret_cast<d2*>(sums + a * len + i + 2 * q) = c[q][a];
    }
    i2x32 seen = {};
    const int64_t inner_from = std::min<int64_t>(blocks, (M + 1) / 2);
    const int64_t inner_to = std::max<int64_t>(inner_from, (nx - M) / 2);
    for (int64_t b = 0; b < inner_from; ++b)
        stored_block<M, 2, false, false>(rows, table, e, nx, len, sums, row, out, b, seen);
    __m128i seen4 = _mm_setzero_si128();
    int64_t b = inner_from;
    for (; b + 2 <= inner_to; b += 2) {
        __builtin_prefetch(ahead + 2 * b);
        const int64_t i = 2 * b + 8;
        d2 s0 = *reinterpret_cast<const d2*>(sums + i), s1 = *reinterpret_cast<const d2*>(sums + i + 2);
        for (int a = 1; a <= M; ++a) {
            const double* c = sums + a * len + i;
            s0 += *reinterpret_cast<const d2u*>(c - a) + *reinterpret_cast<const d2u*>(c + a);
            s1 += *reinterpret_cast<const d2u*>(c + 2 - a) + *reinterpret_cast<const d2u*>(c + 2 + a);
        }
        const __m128 lo0 = _mm_cvtpd_ps(s0 - e), lo1 = _mm_cvtpd_ps(s1 - e);
        seen4 = _mm_or_si128(seen4, _mm_xor_si128(_mm_castps_si128(lo0), _mm_castps_si128(_mm_cvtpd_ps(s0 + e))));
        seen4 = _mm_or_si128(seen4, _mm_xor_si128(_mm_castps_si128(lo1), _mm_castps_si128(_mm_cvtpd_ps(s1 + e))));
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * b), lo0);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * b + 2), lo1);
    }
    for (; b < inner_to; ++b) stored_block<M, 2, false, true>(rows, table, e, nx, len, sums, row, out, b, seen);
    for (b = inner_to; b < blocks; ++b)
        stored_block<M, 2, false, false>(rows, table, e, nx, len, sums, row, out, b, seen);
    seen4 = _mm_or_si128(seen4, _mm_unpackhi_epi64(seen4, seen4));
    return any_lane(seen) || _mm_cvtsi128_si64(seen4) != 0;
#else
    i2x32 bad;
    gauss_row_stored<M, 2, false>(rows, table, w, e, nx, blocks, len, sums, ahead, row, out, bad);
    return any_lane(bad);
#endif
}

template <int M, int N, bool Stored>
KZ_VEC_INLINE void gauss_rows(KimgDims d, const double* table, const float* src, float* dst, GaussWork& g) {
    using D = typename GaussLanes<N>::D;
    using I = typename GaussLanes<N>::I;
    constexpr int K = 2 * M + 1;
    const int64_t nx = d.nx, ny = d.ny;
    const int64_t blocks = (nx + N - 1) / N;
    D w[(M + 1) * (M + 1)];
    double weights = 0.0;
    for (int dd = 0; dd <= M; ++dd)
        for (int a = 0; a <= M; ++a) {
            w[dd * (M + 1) + a] = D{} + table[dd * dd + a * a];
            weights += table[dd * dd + a * a] * (dd ? 2 : 1) * (a ? 2 : 1);
        }
    for (int64_t y = 0; y < K - 1; ++y) ring_row<M, N>(src, nx, y, g);
    for (int64_t y = M; y < ny - M; ++y) {
        ring_row<M, N>(src, nx, y + M, g);
        const double* rows[K];
        for (int dy = 0; dy < K; ++dy) rows[dy] = g.ring + ((y - M + dy) % K) * g.len;
        float top = 0.0f;
        for (int dy = 0; dy < K; ++dy) top = KZ_VMAX(top, g.top[dy]);
        const D e = D{} + (static_cast<double>(top) * weights * 0x1p-46 + 0x1p-1000);
        // the source row two rows after the one just turned into doubles is fetched into the cache as the row's
        // sums go, a vector's stretch of it each
        const float* ahead = src + std::min(y + M + 2, ny - 1) * nx;
        I bad;
        if constexpr (Stored) {
            bool again;
            if constexpr (N == 2) {
                again = quick_row_two_lanes<M>(rows, table, w, e, nx, blocks, g.len, g.sums, ahead, src + y * nx,
                                               dst + y * nx);
            } else {
                gauss_row_stored<M, N, false>(rows, table, w, e, nx, blocks, g.len, g.sums, ahead, src + y * nx,
                                              dst + y * nx, bad);
                again = any_lane(bad);
            }
            if (again)
                gauss_row_stored<M, N, true>(rows, table, w, e, nx, blocks, g.len, g.sums, ahead, src + y * nx,
                                             dst + y * nx, bad);
        } else {
            gauss_row<M, N, false>(rows, table, w, e, nx, blocks, ahead, src + y * nx, dst + y * nx, bad);
            if (any_lane(bad))
                gauss_row<M, N, true>(rows, table, w, e, nx, blocks, ahead, src + y * nx, dst + y * nx, bad);
        }
    }
}

template <int N, bool Stored>
KZ_VEC_INLINE void weighted_window_each(KimgDims d, int m, const double* table, const float* src, float* dst,
                                        GaussWork& g) {
    switch (m) {
    case 1: gauss_rows<1, N, Stored>(d, table, src, dst, g); break;
    case 2: gauss_rows<2, N, Stored>(d, table, src, dst, g); break;
    case 3: gauss_rows<3, N, Stored>(d, table, src, dst, g); break;
    default: break;
    }
}

// The forms: eight lanes with AVX-512 (one register a vector), four with AVX2 and FMA and two in the plain build
// (SSE2), each one register a vector: eight would take two or four, the row's column sums no longer fit the
// registers, and the lane shifts across registers cost more than the stored sums' loads.
__attribute__((target("avx512f"))) void weighted_window_avx512(KimgDims d, int m, const double* table,
                                                                const float* src, float* dst, GaussWork& g) {
    weighted_window_each<8, false>(d, m, table, src, dst, g);
}
__attribute__((target("avx2,fma"))) void weighted_window_avx2(KimgDims d, int m, const double* table,
                                                               const float* src, float* dst, GaussWork& g) {
    weighted_window_each<4, true>(d, m, table, src, dst, g);
}
void weighted_window_plain(KimgDims d, int m, const double* table, const float* src, float* dst, GaussWork& g) {
    weighted_window_each<2, true>(d, m, table, src, dst, g);
}
void weighted_window(KimgDims d, int m, const double* table, const float* src, float* dst, GaussWork& g) {
    if (isa_has(Isa::avx512)) weighted_window_avx512(d, m, table, src, dst, g);
    else if (isa_has(Isa::avx2)) weighted_window_avx2(d, m, table, src, dst, g);
    else weighted_window_plain(d, m, table, src, dst, g);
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

// 3 x 3 median. Every pixel's result is one expression of its window: each of its three columns (rows y - 1, y,
// y + 1) sorted by sort3 into low, middle and high, then the median of (the largest low, the median of the
// middles, the smallest high), every minimum and maximum taken in the order written here. Which of two values
// that compare equal (-0 and +0) or unordered (a NaN and a number) a pixel takes depends on that order, so the
// forms below differ only in how many pixels they take at once, never in the expression: they give the same bits.
//
// The vector form takes a row in vectors of N pixels from pixel 0 on. Each vector of columns is sorted once and
// kept in registers for the results of the vector before it, itself and the one after it: a pixel's left and right
// columns are the lanes of the neighbouring vectors shifted in by one. The last pixels of a row take one or two
// vectors whose columns are sorted from their own loads (the last one overlapping the vector before it); a row
// narrower than a vector and two pixels takes the plain form, pixel by pixel. The plain form is also the whole
// filter where the processor has neither AVX-512 nor AVX2: the compiler takes it four pixels at a time with SSE,
// faster there than four-lane vectors with shifted lanes.
namespace kz {
namespace {

// Lanes S ... S + n - 1 of the pair (a, b): S = n - 1 puts the column left of each lane of b (a the vector
// before b), S = 1 the column right of each lane of a (b the vector after a).
template <int S, class V, size_t... I>
KZ_VEC_INLINE void lanes_from(const V& a, const V& b, V& out, std::index_sequence<I...>) {
    out = __builtin_shufflevector(a, b, (static_cast<int>(I) + S)...);
}

// The median of a pixel (or a vector of pixels) from its three sorted columns, left, centre and right.
#define KZ_MEDIAN9(l0, m0, h0, l1, m1, h1, l2, m2, h2) \
    KZ_MED3(KZ_VMAX(KZ_VMAX(l0, l1), l2), KZ_MED3(m0, m1, m2), KZ_VMIN(KZ_VMIN(h0, h1), h2))

// The results of pixels x ... x + lanes - 1 of a row (rows a, b, c around it), their columns loaded and sorted here.
template <class V>
KZ_VEC_INLINE void median_at(const float* a, const float* b, const float* c, float* d, int64_t x) {
    V l[3], m[3], h[3];
    for (int k = 0; k < 3; ++k) {
        std::memcpy(&l[k], a + x - 1 + k, sizeof(V));
        std::memcpy(&m[k], b + x - 1 + k, sizeof(V));
        std::memcpy(&h[k], c + x - 1 + k, sizeof(V));
        sort3(l[k], m[k], h[k]);
    }
    const V o = KZ_MEDIAN9(l[0], m[0], h[0], l[1], m[1], h[1], l[2], m[2], h[2]);
    std::memcpy(d + x, &o, sizeof(V));
}

// One result row d from rows a, b, c, in vectors of N pixels (N = 1: the plain form); the row ahead is fetched into
// the cache as the row goes, a line each 16 pixels.
template <class V, int N>
KZ_VEC_INLINE void median_row(const float* a, const float* b, const float* c, const float* ahead, float* d,
                              int64_t nx) {
    int64_t x = 1;
    if (N == 1 || nx < N + 2) {
        for (; x < nx - 1; ++x) median_at<float>(a, b, c, d, x);
    } else {
        if constexpr (N > 1) {
            if (2 * N <= nx) {
                constexpr auto lanes = std::make_index_sequence<N>();
                // the columns of the vector before, this one and the next; lane 0 of the first vector (pixel 0, of
                // the frame) takes zeros for its left column and is written over below
                V pl = {}, pm = {}, ph = {}, l0, m0, h0;
                std::memcpy(&l0, a, sizeof(V));
                std::memcpy(&m0, b, sizeof(V));
                std::memcpy(&h0, c, sizeof(V));
                sort3(l0, m0, h0);
                for (x = 0; x + 2 * N <= nx; x += N) {
                    if (x % 16 == 0) __builtin_prefetch(ahead + x);
                    V l2, m2, h2;
                    std::memcpy(&l2, a + x + N, sizeof(V));
                    std::memcpy(&m2, b + x + N, sizeof(V));
                    std::memcpy(&h2, c + x + N, sizeof(V));
                    sort3(l2, m2, h2);
                    V lb, mb, hb, la, ma, ha;  // left (before) and right (after) columns of each lane
                    lanes_from<N - 1>(pl, l0, lb, lanes);
                    lanes_from<N - 1>(pm, m0, mb, lanes);
                    lanes_from<N - 1>(ph, h0, hb, lanes);
                    lanes_from<1>(l0, l2, la, lanes);
                    lanes_from<1>(m0, m2, ma, lanes);
                    lanes_from<1>(h0, h2, ha, lanes);
                    const V o = KZ_MEDIAN9(lb, mb, hb, l0, m0, h0, la, ma, ha);
                    std::memcpy(d + x, &o, sizeof(V));
                    pl = l0;
                    pm = m0;
                    ph = h0;
                    l0 = l2;
                    m0 = m2;
                    h0 = h2;
                }
            }
            for (; x + N <= nx - 1; x += N) median_at<V>(a, b, c, d, x);
            if (x < nx - 1) median_at<V>(a, b, c, d, nx - 1 - N);
        }
    }
    d[0] = b[0];  // the frame's columns
    d[nx - 1] = b[nx - 1];
}

template <class V, int N>
KZ_VEC_INLINE void median_rows(KimgDims dims, const float* src, float* dst) {
    const int64_t nx = dims.nx, ny = dims.ny;
    for (int64_t y = 1; y < ny - 1; ++y) {
        const float* a = src + (y - 1) * nx;
        // the row four rows after the newest one: fetched all at once, the lines waited on one another
        median_row<V, N>(a, a + nx, a + 2 * nx, src + std::min(y + 5, ny - 1) * nx, dst + y * nx, nx);
    }
}

__attribute__((target("avx512f"))) void median_rows16(KimgDims d, const float* src, float* dst) {
    median_rows<f16, 16>(d, src, dst);
}
__attribute__((target("avx2"))) void median_rows8(KimgDims d, const float* src, float* dst) {
    median_rows<f8, 8>(d, src, dst);
}
void median_rows1(KimgDims d, const float* src, float* dst) { median_rows<float, 1>(d, src, dst); }

}  // namespace
}  // namespace kz

void KZimgs_image_smooth_median(KimgDims dims, const float* src, float* dst) {
    if (!kz::prepare(dims, 1, src, dst, false, false)) return;
    const int lanes = kz::g_median_lanes;
    if (lanes >= 16 && kz::isa_has(kz::Isa::avx512)) kz::median_rows16(dims, src, dst);
    else if (lanes >= 8 && kz::isa_has(kz::Isa::avx2)) kz::median_rows8(dims, src, dst);
    else kz::median_rows1(dims, src, dst);
}

void KZimgs_image_smooth_average(KimgDims dims, int mode, const float* src, float* dst) {
    const int m = mode == 0 ? 1 : mode == 1 ? 2 : -1;
    if (!kz::prepare(dims, m < 0 ? 0 : m, src, dst) || m < 0) return;
    kz::box_mean(dims, m, src, dst);
}

void KZimgs_image_smooth_gauss(KimgDims dims, int type, const float* src, float* dst) {
    int m = 0;
    const double* table = kz::gauss_table(type, m);
    if (!kz::prepare(dims, m, src, dst, false, false) || !table) return;
    // the result rows in bands of 64 at least, one per thread: each band turns its own window rows into doubles
    // (2 m rows more than its own), and every pixel's result is the same whatever the bands
    const int64_t rows = int64_t{dims.ny} - 2 * m;
    const int parts = kz::parts_for(rows, 64);
    kz::run_parts(parts, rows, [&](int64_t first, int64_t end, int) {
        kz::GaussWork g;
        g.len = ((int64_t{dims.nx} + 7) / 8 + 2) * 8;
        const size_t k = static_cast<size_t>(2 * m + 1);
        g.store.assign((k + static_cast<size_t>(m) + 1) * static_cast<size_t>(g.len) + 8, 0.0);
        const uintptr_t at = reinterpret_cast<uintptr_t>(g.store.data());
        g.ring = g.store.data() + (64 - at % 64) % 64 / sizeof(double);
        g.sums = g.ring + k * static_cast<size_t>(g.len);
        // the band's rows as a slice of their own: rows first .. end - 1 of the results and m either side
        const KimgDims band{dims.nx, static_cast<int32_t>(end - first + 2 * m), dims.nz};
        kz::weighted_window(band, m, table, src + first * dims.nx, dst + first * dims.nx, g);
    });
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
