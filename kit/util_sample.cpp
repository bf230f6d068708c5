// Resampling of regular arrays and glyph placement.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>
#include <immintrin.h>

#include "fld_range.h"
#include "isa/isa.h"
#include "threads/threads.h"
#include "util_detail.h"
#include "util_map.h"

namespace kz::util {

namespace {

struct AxisMap {
    std::vector<int64_t> i0;
    std::vector<float> w;  // weight of sample i0 + 1
};

// Output sample i sits at input position i (nin - 1) / (nout - 1); one output sample takes position 0.
AxisMap axis_map(int64_t nin, int64_t nout) {
    AxisMap m;
    m.i0.resize(static_cast<size_t>(nout));
    m.w.resize(static_cast<size_t>(nout));
    for (int64_t i = 0; i < nout; ++i) {
        double pos = nout > 1 ? static_cast<double>(i) * static_cast<double>(nin - 1) / static_cast<double>(nout - 1) : 0.0;
        int64_t j = static_cast<int64_t>(std::floor(pos));
        if (j > nin - 2) j = nin - 2;
        if (j < 0) j = 0;
        double w = pos - static_cast<double>(j);
        if (nin == 1) w = 0.0;
        m.i0[i] = j;
        m.w[i] = static_cast<float>(w);
    }
    return m;
}

template <class T>
T from_double(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        double r = std::nearbyint(v);
        if (r <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
        if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(r);
    }
}

// Integer types whose samples round by the sum trick below (every value well inside 2^51).
template <class T>
constexpr bool kSmallInt = std::is_integral_v<T> && sizeof(T) <= 4;

// v rounded to the nearest integer, ties to even (as nearbyint in the default rounding), clamped to T's range.
// v is an interpolation between values of T, so it lies within T's range and the clamp may follow the rounding,
// on integers (a branch-free step, unlike a comparison of doubles); adding and taking off 1.5 x 2^52 leaves v
// rounded in the current rounding, as nearbyint does, without a call.
template <class T>
inline T round_small(double v) {
    constexpr double big = 0x1.8p52;
    v = (v + big) - big;
    using I = std::conditional_t<std::is_signed_v<T> || sizeof(T) < 4, int32_t, int64_t>;
    constexpr I lo = std::numeric_limits<T>::lowest(), hi = std::numeric_limits<T>::max();
    I i = static_cast<I>(v);
    i = i < lo ? lo : i;
    i = i > hi ? hi : i;
    return static_cast<T>(i);
}

// Samples of one component (veclen 1) of a small integer or floating type, an output row at a time: the four
// input rows' x interpolations first (the same sums the sample-by-sample form takes), then the y and z
// interpolations and the rounding across the row, which the compiler turns into vector code.
// The body is inlined into an AVX2 form and a plain form of each type, and the caller picks one by what the
// processor has (GCC's and clang's own clones do not take function templates alike, so the choice is ours).
// An output row's samples [x0, x1): with pairs, their input pairs are side by side (xi[x + 1] = xi[x] + 2), so that
// the pairs are read as one stretch of the row, in vectors.
struct XRun {
    int64_t x0, x1;
    bool pairs;
};

// The runs of an output row: the stretches of at least eight samples whose pairs lie side by side, and the rest.
std::vector<XRun> x_runs(const std::vector<int32_t>& xi, int32_t step_x) {
    std::vector<XRun> runs;
    const int64_t n = static_cast<int64_t>(xi.size());
    int64_t x = 0, rest = 0;
    while (x < n) {
        int64_t e = x + 1;
        while (step_x == 1 && e < n && xi[static_cast<size_t>(e)] == xi[static_cast<size_t>(e - 1)] + 2) ++e;
        if (e - x >= 8) {
            if (rest < x) runs.push_back({rest, x, false});
            runs.push_back({x, e, true});
            rest = e;
        }
        x = e;
    }
    if (rest < n) runs.push_back({rest, n, false});
    return runs;
}

template <class T>
[[gnu::always_inline]] inline void resample_rows_body(
    const int64_t* din, const int64_t* dout, const T* in, T* out, const int32_t* xi, const double* xw,
    const std::vector<XRun>& runs, const AxisMap& my, const AxisMap& mz, int64_t z0, int64_t z1, uint8_t bit) {
    const int64_t nx = dout[0], sy = din[0], sz = din[0] * din[1];
    const int32_t step_x = din[0] > 1 ? 1 : 0;
    const int64_t step_y = din[1] > 1 ? sy : 0, step_z = din[2] > 1 ? sz : 0;
    std::vector<double> buf(static_cast<size_t>(4 * nx)), wide(static_cast<size_t>(din[0]));
    double* r00 = buf.data();
    double* r10 = r00 + nx;
    double* r01 = r10 + nx;
    double* r11 = r01 + nx;
    T* o = out + z0 * nx * dout[1];
    for (int64_t z = z0; z < z1; ++z) {
        const double wz = mz.w[static_cast<size_t>(z)];
        const int64_t bz = mz.i0[static_cast<size_t>(z)] * sz;
        for (int64_t y = 0; y < dout[1]; ++y, o += nx) {
            const double wy = my.w[static_cast<size_t>(y)];
            const T* p = in + bz + my.i0[static_cast<size_t>(y)] * sy;
            const T* rows[4] = {p, p + step_y, p + step_z, p + step_z + step_y};
            double* to[4] = {r00, r10, r01, r11};
            for (int r = 0; r < 4; ++r) {
                // the row in double first (one conversion of each entry, in vectors), then the interpolation
                // picks its pairs from it
                const T* __restrict row = rows[r];
                double* __restrict rd = wide.data();
                if constexpr (std::is_same_v<T, uint8_t>) {
                    if (bit) {
                        for (int64_t i = 0; i < din[0]; ++i) rd[i] = static_cast<double>((row[i] & bit) != 0);
                    } else {
                        for (int64_t i = 0; i < din[0]; ++i) rd[i] = static_cast<double>(row[i]);
                    }
                } else {
                    for (int64_t i = 0; i < din[0]; ++i) rd[i] = static_cast<double>(row[i]);
                }
                double* __restrict t = to[r];
                for (const XRun& run : runs) {
                    if (run.pairs) {
                        const double* __restrict q = rd + xi[run.x0];
                        const double* __restrict w = xw + run.x0;
                        double* __restrict u = t + run.x0;
                        for (int64_t k = 0; k < run.x1 - run.x0; ++k) {
                            const double a = q[2 * k], b = q[2 * k + 1];
                            u[k] = a + w[k] * (b - a);
                        }
                        continue;
                    }
                    for (int64_t x = run.x0; x < run.x1; ++x) {
                        const double a = rd[xi[x]], b = rd[xi[x] + step_x];
                        t[x] = a + xw[x] * (b - a);
                    }
                }
            }
            T* __restrict d = o;
            for (int64_t x = 0; x < nx; ++x) {
                const double c0 = r00[x] + wy * (r10[x] - r00[x]);
                const double c1 = r01[x] + wy * (r11[x] - r01[x]);
                const double v = c0 + wz * (c1 - c0);
                if constexpr (kSmallInt<T>)
                    d[x] = round_small<T>(v);
                else
                    d[x] = static_cast<T>(v);
            }
        }
    }
}

#define KZ_RESAMPLE_ROWS_ARGS                                                                                \
    const int64_t *din, const int64_t *dout, const T *in, T *out, const int32_t *xi, const double *xw,       \
        const std::vector<XRun> &runs, const AxisMap &my, const AxisMap &mz, int64_t z0, int64_t z1, uint8_t bit
template <class T>
__attribute__((target("avx2"))) void resample_rows_avx2(KZ_RESAMPLE_ROWS_ARGS) {
    resample_rows_body<T>(din, dout, in, out, xi, xw, runs, my, mz, z0, z1, bit);
}
template <class T>
void resample_rows_plain(KZ_RESAMPLE_ROWS_ARGS) {
    resample_rows_body<T>(din, dout, in, out, xi, xw, runs, my, mz, z0, z1, bit);
}
template <class T>
void resample_rows(KZ_RESAMPLE_ROWS_ARGS) {
    const bool avx2 = kz::isa_has(kz::Isa::avx2);
    (avx2 ? resample_rows_avx2<T> : resample_rows_plain<T>)(din, dout, in, out, xi, xw, runs, my, mz, z0, z1, bit);
}
#undef KZ_RESAMPLE_ROWS_ARGS

// The smallest and the largest of n values folded into mn and mx (NaNs never taken).
template <class T>
void fold_range(const T* p, int64_t n, T& mn, T& mx) {
    T lo, hi;
    kz::kit::detail::scan_values<T, false>(p, n, T{}, lo, hi);
    mn = lo < mn ? lo : mn;
    mx = hi > mx ? hi : mx;
}

// The output planes are shared out among threads; every sample is computed alone, so the result does not depend
// on their number. With range, each part also folds the input planes from the first one its first output plane
// reads up to the first one of the next part's (the parts so cover every input plane once), each just before the
// output plane that reads it.
template <class T>
void resample_typed(const int64_t* din, const int64_t* dout, int veclen, const T* in, T* out, double* range) {
    const AxisMap mx = axis_map(din[0], dout[0]), my = axis_map(din[1], dout[1]), mz = axis_map(din[2], dout[2]);
    const int64_t sx = veclen, sy = din[0] * veclen, sz = din[0] * din[1] * veclen;
    const int64_t step_x = din[0] > 1 ? sx : 0, step_y = din[1] > 1 ? sy : 0, step_z = din[2] > 1 ? sz : 0;
    const int64_t plane = dout[0] * dout[1] * veclen;
    const bool by_rows = veclen == 1 && (kSmallInt<T> || std::is_floating_point_v<T>) && din[0] <= INT32_MAX;
    std::vector<int32_t> xi;
    std::vector<double> xw;
    std::vector<XRun> runs;
    if (by_rows) {
        xi.assign(mx.i0.begin(), mx.i0.end());
        xw.assign(mx.w.begin(), mx.w.end());
        runs = x_runs(xi, din[0] > 1 ? 1 : 0);
    }
    const int parts = static_cast<int>(std::min<int64_t>(dout[2], kz::parts_for(plane * dout[2], int64_t{1} << 16)));
    // per part: its input planes' smallest and largest value
    std::vector<T> part_lo(static_cast<size_t>(std::max(parts, 1)), kz::kit::detail::top<T>());
    std::vector<T> part_hi(part_lo.size(), kz::kit::detail::bottom<T>());
    // the first input plane output plane z reads (all of them for z past the last)
    auto first_plane = [&](int64_t z) { return z < dout[2] ? mz.i0[static_cast<size_t>(z)] : din[2]; };
    auto planes = [&](int64_t z0, int64_t z1, int part) {
        T* o = out + z0 * plane;
        for (int64_t z = z0; z < z1; ++z) {
            if (range)
                for (int64_t k = first_plane(z); k < first_plane(z + 1); ++k)
                    fold_range(in + k * sz, sz, part_lo[static_cast<size_t>(part)], part_hi[static_cast<size_t>(part)]);
            if (by_rows) {
                resample_rows<T>(din, dout, in, out, xi.data(), xw.data(), runs, my, mz, z, z + 1, 0);
                o += plane;
                continue;
            }
            const double wz = mz.w[z];
            const int64_t bz = mz.i0[z] * sz;
            for (int64_t y = 0; y < dout[1]; ++y) {
                const double wy = my.w[y];
                const int64_t by = bz + my.i0[y] * sy;
                for (int64_t x = 0; x < dout[0]; ++x) {
                    const double wx = mx.w[x];
                    const int64_t b = by + mx.i0[x] * sx;
                    for (int k = 0; k < veclen; ++k) {
                        const T* p = in + b + k;
                        double c00 = p[0] + wx * (static_cast<double>(p[step_x]) - p[0]);
                        double c10 = p[step_y] + wx * (static_cast<double>(p[step_y + step_x]) - p[step_y]);
                        double c01 = p[step_z] + wx * (static_cast<double>(p[step_z + step_x]) - p[step_z]);
                        double c11 = p[step_z + step_y] +
                                     wx * (static_cast<double>(p[step_z + step_y + step_x]) - p[step_z + step_y]);
                        double c0 = c00 + wy * (c10 - c00);
                        double c1 = c01 + wy * (c11 - c01);
                        *o++ = from_double<T>(c0 + wz * (c1 - c0));
                    }
                }
            }
        }
    };
    kz::run_parts(std::max(parts, 1), dout[2], planes);
    if (!range) return;
    T lo = kz::kit::detail::top<T>(), hi = kz::kit::detail::bottom<T>();
    for (size_t p = 0; p < part_lo.size(); ++p) {
        lo = part_lo[p] < lo ? part_lo[p] : lo;
        hi = part_hi[p] > hi ? part_hi[p] : hi;
    }
    range[0] = range[1] = 0;
    if (lo <= hi) range[0] = static_cast<double>(lo), range[1] = static_cast<double>(hi);
}

}  // namespace

namespace {

// The sample of flags: a and b the flags of a row's input pair, w the weight of b (w1 = 1 - w), then the y and z
// interpolations of the four rows as resample_rows_body takes them; the rounded result of values between 0 and 1
// is 1 exactly above 0.5 (a tie goes to the even 0).
inline uint8_t flag_sample(const bool (&a)[4], const bool (&b)[4], double w, double w1, double wy, double wz) {
    double t[4];
    for (int r = 0; r < 4; ++r) t[r] = a[r] ? (b[r] ? 1.0 : w1) : (b[r] ? w : 0.0);
    const double c0 = t[0] + wy * (t[1] - t[0]);
    const double c1 = t[2] + wy * (t[3] - t[2]);
    return c0 + wz * (c1 - c0) > 0.5;
}

// Eight samples whose input pairs lie side by side from byte i of each row (sixteen bytes a row), w and w1 their
// eight weights: the same doubles as flag_sample, four samples to a vector.
__attribute__((target("avx2,bmi2"))) void flag_samples8_avx2(const uint8_t* const* rows, int64_t i, uint8_t bit,
                                                              const double* w, const double* w1, double wy,
                                                              double wz, uint8_t* o) {
    const __m128i m = _mm_set1_epi8(static_cast<char>(bit));
    // the flags of the even bytes (a) to the low eight, of the odd ones (b) to the high eight
    const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256d one = _mm256_set1_pd(1.0), nil = _mm256_setzero_pd();
    const __m256d vw[2] = {_mm256_loadu_pd(w), _mm256_loadu_pd(w + 4)};
    const __m256d vw1[2] = {_mm256_loadu_pd(w1), _mm256_loadu_pd(w1 + 4)};
    __m256d t[4][2];
    for (int r = 0; r < 4; ++r) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + i));
        // 0xff where a bit of the mask is set
        v = _mm_xor_si128(_mm_cmpeq_epi8(_mm_and_si128(v, m), _mm_setzero_si128()), _mm_set1_epi8(-1));
        v = _mm_shuffle_epi8(v, split);
        const __m128i flags[4] = {v, _mm_srli_si128(v, 4), _mm_srli_si128(v, 8), _mm_srli_si128(v, 12)};
        for (int h = 0; h < 2; ++h) {
            const __m256d a = _mm256_castsi256_pd(_mm256_cvtepi8_epi64(flags[h]));
            const __m256d b = _mm256_castsi256_pd(_mm256_cvtepi8_epi64(flags[2 + h]));
            t[r][h] = _mm256_blendv_pd(_mm256_blendv_pd(nil, vw[h], b), _mm256_blendv_pd(vw1[h], one, b), a);
        }
    }
    const __m256d vy = _mm256_set1_pd(wy), vz = _mm256_set1_pd(wz), half = _mm256_set1_pd(0.5);
    unsigned bits = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256d c0 = _mm256_add_pd(t[0][h], _mm256_mul_pd(vy, _mm256_sub_pd(t[1][h], t[0][h])));
        const __m256d c1 = _mm256_add_pd(t[2][h], _mm256_mul_pd(vy, _mm256_sub_pd(t[3][h], t[2][h])));
        const __m256d v = _mm256_add_pd(c0, _mm256_mul_pd(vz, _mm256_sub_pd(c1, c0)));
        bits |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(v, half, _CMP_GT_OQ))) << (4 * h);
    }
    const uint64_t bytes = _pdep_u64(bits, 0x0101010101010101ULL);
    std::memcpy(o, &bytes, 8);
}

void flag_samples8_plain(const uint8_t* const* rows, int64_t i, uint8_t bit, const double* w, const double* w1,
                         double wy, double wz, uint8_t* o) {
    for (int k = 0; k < 8; ++k) {
        bool a[4], b[4];
        for (int r = 0; r < 4; ++r) a[r] = rows[r][i + 2 * k] & bit, b[r] = rows[r][i + 2 * k + 1] & bit;
        o[k] = flag_sample(a, b, w[k], w1[k], wy, wz);
    }
}

}  // namespace

BitSummary::BitSummary(const int64_t* dims, const uint8_t* in) : in_(in) {
    const int64_t tile[3] = {kTileX, kTileY, kTileZ};
    for (int a = 0; a < 3; ++a) {
        dims_[a] = std::max<int64_t>(dims[a], 0);
        nt_[a] = (dims_[a] + tile[a] - 1) / tile[a];
    }
    const size_t n = static_cast<size_t>(nt_[0] * nt_[1] * nt_[2]);
    all_.assign(n, 0xff);
    any_.assign(n, 0);
    done_ = std::make_unique<std::once_flag[]>(static_cast<size_t>(std::max<int64_t>(nt_[2], 1)));
}

void BitSummary::need(int64_t tz) const {
    std::call_once(done_[static_cast<size_t>(tz)], [&] { sum_layer(tz); });
}

void BitSummary::sum_layer(int64_t tz) const {
    const int64_t nx = dims_[0], ny = dims_[1], whole = nx / kTileX;
    auto fold_and = [](uint64_t v) {
        v &= v >> 32;
        v &= v >> 16;
        return static_cast<uint8_t>(v & v >> 8);
    };
    auto fold_or = [](uint64_t v) {
        v |= v >> 32;
        v |= v >> 16;
        return static_cast<uint8_t>(v | v >> 8);
    };
    for (int64_t z = tz * kTileZ; z < std::min(dims_[2], (tz + 1) * kTileZ); ++z)
        for (int64_t y = 0; y < ny; ++y) {
            const uint8_t* row = in_ + nx * (y + ny * z);
            uint8_t* all = all_.data() + at(0, y / kTileY, tz);
            uint8_t* any = any_.data() + at(0, y / kTileY, tz);
            for (int64_t tx = 0; tx < whole; ++tx) {
                uint64_t lo, hi;
                std::memcpy(&lo, row + kTileX * tx, 8);
                std::memcpy(&hi, row + kTileX * tx + 8, 8);
                all[tx] &= fold_and(lo & hi);
                any[tx] |= fold_or(lo | hi);
            }
            for (int64_t x = whole * kTileX; x < nx; ++x) all[whole] &= row[x], any[whole] |= row[x];
        }
}

bool BitSampler::init(const int64_t* in_dims, const int64_t* out_dims, const uint8_t* in, uint8_t bit,
                      const BitSummary* summary) {
    if (!in_dims || !out_dims || !in || !bit) return false;
    for (int i = 0; i < 3; ++i) {
        if (in_dims[i] < 1 || out_dims[i] < 1 || in_dims[i] > INT32_MAX) return false;
        din_[i] = in_dims[i];
        dout_[i] = out_dims[i];
    }
    in_ = in;
    bit_ = bit;
    summary_ = summary && summary->covers(din_, in) ? summary : nullptr;
    same_ = din_[0] == dout_[0] && din_[1] == dout_[1] && din_[2] == dout_[2];
    if (same_) return true;
    const AxisMap mx = axis_map(din_[0], dout_[0]), my = axis_map(din_[1], dout_[1]), mz = axis_map(din_[2], dout_[2]);
    xi_.assign(mx.i0.begin(), mx.i0.end());
    xw_.assign(mx.w.begin(), mx.w.end());
    xw1_.resize(xw_.size());
    for (size_t x = 0; x < xw_.size(); ++x) xw1_[x] = 1.0 - xw_[x];
    yi_ = my.i0;
    yw_.assign(my.w.begin(), my.w.end());
    zi_ = mz.i0;
    zw_.assign(mz.w.begin(), mz.w.end());
    runs_.clear();
    for (const XRun& r : x_runs(xi_, din_[0] > 1 ? 1 : 0)) runs_.insert(runs_.end(), {r.x0, r.x1, r.pairs ? 1 : 0});
    return true;
}

// Eight samples whose input pairs lie side by side and whose sixteen corners in the four rows are all set or all
// clear are written at once; the other eight-sample stretches of such runs in vectors.
void BitSampler::plane(int64_t z, uint8_t* out) const {
    const uint8_t bit = bit_;
    const BitSummary* const tiles = summary_;
    using T = BitSummary;
    if (same_) {
        // same samples: the flags themselves (a tile's at once where its bit is all set or all clear)
        const int64_t n = din_[0] * din_[1];
        const uint8_t* __restrict from = in_ + z * n;
        uint8_t* __restrict to = out;
        if (!tiles) {
            for (int64_t i = 0; i < n; ++i) to[i] = (from[i] & bit) != 0;
            return;
        }
        const int64_t tz = z / T::kTileZ, nx = din_[0];
        tiles->need(tz);
        for (int64_t y = 0; y < din_[1]; ++y)
            for (int64_t tx = 0; tx < tiles->tiles_x(); ++tx) {
                const int64_t x0 = tx * T::kTileX, x1 = std::min(nx, x0 + T::kTileX), at = y * nx;
                if (!(tiles->any(tx, y / T::kTileY, tz) & bit))
                    std::memset(to + at + x0, 0, static_cast<size_t>(x1 - x0));
                else if (tiles->all(tx, y / T::kTileY, tz) & bit)
                    std::memset(to + at + x0, 1, static_cast<size_t>(x1 - x0));
                else
                    for (int64_t x = x0; x < x1; ++x) to[at + x] = (from[at + x] & bit) != 0;
            }
        return;
    }
    const bool avx2 = kz::isa_has(kz::Isa::avx2);  // AVX2 with BMI2
    const auto samples8 = avx2 ? flag_samples8_avx2 : flag_samples8_plain;
    const int64_t nx = dout_[0], sy = din_[0], sz = din_[0] * din_[1];
    const int64_t step_x = din_[0] > 1 ? 1 : 0, step_y = din_[1] > 1 ? sy : 0, step_z = din_[2] > 1 ? sz : 0;
    const uint64_t all = 0x0101010101010101ULL * bit;
    const double wz = zw_[static_cast<size_t>(z)];
    const int64_t bz = zi_[static_cast<size_t>(z)] * sz;
    auto word = [](const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    // with a summary, per tile column of the four rows of an output row: the bits set in all their bytes, in any
    const int64_t z0 = zi_[static_cast<size_t>(z)], tz[2] = {z0 / T::kTileZ, (z0 + (step_z ? 1 : 0)) / T::kTileZ};
    std::vector<uint8_t> row_all, row_any;
    int64_t row_ty[2] = {-1, -1};  // the tile rows they are of
    uint8_t row_known = 0xff;      // 0 or 1 where every tile column is all clear or all set, else 0xff
    if (tiles) {
        tiles->need(tz[0]);
        tiles->need(tz[1]);
        row_all.resize(static_cast<size_t>(tiles->tiles_x()));
        row_any.resize(row_all.size());
    }
    // 0 or 1 where the bytes [i0, i1] of the four rows all have the bit clear or all have it set, else -1
    auto known = [&](int64_t i0, int64_t i1) {
        const size_t c0 = static_cast<size_t>(i0 / T::kTileX), c1 = static_cast<size_t>(i1 / T::kTileX);
        if (!((row_any[c0] | row_any[c1]) & bit)) return 0;
        if (row_all[c0] & row_all[c1] & bit) return 1;
        return -1;
    };
    for (int64_t y = 0; y < dout_[1]; ++y) {
        const double wy = yw_[static_cast<size_t>(y)];
        const uint8_t* r0 = in_ + bz + yi_[static_cast<size_t>(y)] * sy;
        const uint8_t* rows[4] = {r0, r0 + step_y, r0 + step_z, r0 + step_z + step_y};
        uint8_t* o = out + y * nx;
        if (tiles) {
            const int64_t y0 = yi_[static_cast<size_t>(y)];
            const int64_t ty[2] = {y0 / T::kTileY, (y0 + (step_y ? 1 : 0)) / T::kTileY};
            if (ty[0] != row_ty[0] || ty[1] != row_ty[1]) {
                row_ty[0] = ty[0], row_ty[1] = ty[1];
                const uint8_t *a0 = tiles->all_row(ty[0], tz[0]), *a1 = tiles->all_row(ty[1], tz[0]),
                              *a2 = tiles->all_row(ty[0], tz[1]), *a3 = tiles->all_row(ty[1], tz[1]);
                const uint8_t *n0 = tiles->any_row(ty[0], tz[0]), *n1 = tiles->any_row(ty[1], tz[0]),
                              *n2 = tiles->any_row(ty[0], tz[1]), *n3 = tiles->any_row(ty[1], tz[1]);
                uint8_t every = 0xff, some = 0;  // over the whole row
                for (int64_t tx = 0; tx < tiles->tiles_x(); ++tx) {
                    const uint8_t all = a0[tx] & a1[tx] & a2[tx] & a3[tx], any = n0[tx] | n1[tx] | n2[tx] | n3[tx];
                    row_all[static_cast<size_t>(tx)] = all;
                    row_any[static_cast<size_t>(tx)] = any;
                    every &= all;
                    some |= any;
                }
                row_known = !(some & bit) ? 0 : (every & bit) ? 1 : 0xff;
            }
            // the whole row at once where its four rows' bytes all have the bit set, or all have it clear
            if (row_known <= 1) {
                std::memset(o, row_known, static_cast<size_t>(nx));
                continue;
            }
            // the bytes of the tiles where the bit is mixed asked for at once, so that their misses overlap
            for (int64_t tx = 0; tx < tiles->tiles_x(); ++tx)
                if ((row_any[static_cast<size_t>(tx)] & bit) && !(row_all[static_cast<size_t>(tx)] & bit))
                    for (const uint8_t* r : rows) __builtin_prefetch(r + T::kTileX * tx);
        }
        auto sample = [&](int64_t x) {
            const int64_t i = xi_[static_cast<size_t>(x)];
            if (tiles)
                if (const int k = known(i, i + step_x); k >= 0) {
                    o[x] = static_cast<uint8_t>(k);
                    return;
                }
            bool a[4], b[4];
            for (int r = 0; r < 4; ++r) a[r] = rows[r][i] & bit, b[r] = rows[r][i + step_x] & bit;
            o[x] = flag_sample(a, b, xw_[static_cast<size_t>(x)], xw1_[static_cast<size_t>(x)], wy, wz);
        };
        for (size_t q = 0; q < runs_.size(); q += 3) {
            int64_t x = runs_[q];
            const int64_t x1 = runs_[q + 1];
            if (runs_[q + 2])
                for (; x + 8 <= x1; x += 8) {
                    const int64_t i = xi_[static_cast<size_t>(x)];
                    if (tiles)
                        if (const int k = known(i, i + 15); k >= 0) {
                            std::memset(o + x, k, 8);
                            continue;
                        }
                    uint64_t any = 0, every = ~uint64_t(0);
                    for (const uint8_t* r : rows) {
                        const uint64_t lo = word(r + i), hi = word(r + i + 8);
                        any |= lo | hi;
                        every &= lo & hi;
                    }
                    if (!(any & all))
                        std::memset(o + x, 0, 8);
                    else if ((every & all) == all)
                        std::memset(o + x, 1, 8);
                    else
                        samples8(rows, i, bit, xw_.data() + x, xw1_.data() + x, wy, wz, o + x);
                }
            for (; x < x1; ++x) sample(x);
        }
    }
}

bool resample_bit(const int64_t* in_dims, const int64_t* out_dims, const uint8_t* in, uint8_t bit, uint8_t* out) {
    BitSampler s;
    if (!out || !s.init(in_dims, out_dims, in, bit)) return false;
    const int64_t plane = out_dims[0] * out_dims[1], nz = out_dims[2];
    const int parts = static_cast<int>(std::min<int64_t>(nz, kz::parts_for(plane * nz, int64_t{1} << 16)));
    kz::run_parts(std::max(parts, 1), nz, [&](int64_t z0, int64_t z1, int) {
        for (int64_t z = z0; z < z1; ++z) s.plane(z, out + z * plane);
    });
    return true;
}

bool resample(int ndim, const int64_t* in_dims, const int64_t* out_dims, int veclen, int dtype, const void* in,
              void* out, double* range) {
    if (ndim < 1 || ndim > 3 || !in_dims || !out_dims || veclen < 1 || dtype_size(dtype) == 0) return false;
    if (range && veclen != 1) return false;
    int64_t din[3] = {1, 1, 1}, dout[3] = {1, 1, 1};
    for (int i = 0; i < ndim; ++i) {
        if (in_dims[i] < 1 || out_dims[i] < 1) return false;
        din[i] = in_dims[i];
        dout[i] = out_dims[i];
    }
    if (!in || !out) return false;
    if (din[0] == dout[0] && din[1] == dout[1] && din[2] == dout[2]) {
        // same samples: the input itself (interpolating would only add rounding at the far ends)
        std::memmove(out, in, static_cast<size_t>(din[0] * din[1] * din[2] * veclen) * dtype_size(dtype));
        if (range)
            detail::with_values(dtype, in, [&](auto* p) {
                using T = std::remove_const_t<std::remove_pointer_t<decltype(p)>>;
                T lo = kz::kit::detail::top<T>(), hi = kz::kit::detail::bottom<T>();
                fold_range(p, din[0] * din[1] * din[2], lo, hi);
                range[0] = range[1] = 0;
                if (lo <= hi) range[0] = static_cast<double>(lo), range[1] = static_cast<double>(hi);
            });
        return true;
    }
    bool ok = detail::with_values(dtype, in, [&](auto* p) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(p)>>;
        resample_typed<T>(din, dout, veclen, p, static_cast<T*>(out), range);
    });
    return ok;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

void xform_point(const float* m, const double p[3], double out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}
void xform_dir(const float* m, const double p[3], double out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j];
}

// Rotation (applied as R·v) that takes +x onto the unit vector u.
void rotation_from_x(const double u[3], double r[3][3]) {
    const double c = u[0];
    if (c < -1.0 + 1e-12) {
        const double flip[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = flip[i][j];
        return;
    }
    // axis k = x × u (length sin θ); R = I + [k]x + [k]x² / (1 + c)
    const double kx = 0.0, ky = -u[2], kz = u[1];
    const double K[3][3] = {{0, -kz, ky}, {kz, 0, -kx}, {-ky, kx, 0}};
    double K2[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) K2[i][j] = K[i][0] * K[0][j] + K[i][1] * K[1][j] + K[i][2] * K[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? 1.0 : 0.0) + K[i][j] + K2[i][j] / (1.0 + c);
}

}  // namespace

bool glyph(const GlyphArgs& a) {
    if (a.n < 0 || a.g < 0 || a.in_nspace < 1 || a.in_nspace > 3 || a.glyph_nspace < 1 || a.glyph_nspace > 3 ||
        a.out_nspace < 1 || a.out_nspace > 3)
        return false;
    if (a.n == 0 || a.g == 0) return true;
    if ((!a.in_coord && !(a.in_mesh && a.in_mesh->has_positions())) || !a.dir || !a.glyph_coord || !a.out_coord)
        return false;
    const float* mag = a.mag ? a.mag : a.dir;
    const float* val = a.val ? a.val : a.dir;

    // glyph nodes after the glyph's own transform
    std::vector<double> g(static_cast<size_t>(a.g) * 3, 0.0);
    for (int64_t j = 0; j < a.g; ++j) {
        double p[3] = {0, 0, 0};
        for (int k = 0; k < a.glyph_nspace; ++k) p[k] = a.glyph_coord[j * a.glyph_nspace + k];
        if (a.glyph_xform) xform_point(a.glyph_xform, p, &g[j * 3]);
        else for (int k = 0; k < 3; ++k) g[j * 3 + k] = p[k];
    }

    for (int64_t i = 0; i < a.n; ++i) {
        double p[3] = {0, 0, 0}, d[3], base[3];
        if (a.in_coord) {
            for (int k = 0; k < a.in_nspace; ++k) p[k] = a.in_coord[i * a.in_nspace + k];
        } else {
            float q[3] = {0, 0, 0};
            a.in_mesh->position(i, q);
            for (int k = 0; k < a.in_nspace; ++k) p[k] = q[k];
        }
        for (int k = 0; k < 3; ++k) d[k] = a.dir[i * 3 + k];
        bool is_null = a.has_null && a.dir[i * 3] == a.null_value && a.dir[i * 3 + 1] == a.null_value &&
                       a.dir[i * 3 + 2] == a.null_value;
        if (a.in_xform) {
            xform_point(a.in_xform, p, base);
            double dd[3];
            xform_dir(a.in_xform, d, dd);
            for (int k = 0; k < 3; ++k) d[k] = dd[k];
        } else {
            for (int k = 0; k < 3; ++k) base[k] = p[k];
        }
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float* mv = mag + i * 3;
        const double mlen = std::sqrt(double(mv[0]) * mv[0] + double(mv[1]) * mv[1] + double(mv[2]) * mv[2]);
        double s = a.scale * (a.normalize ? 1.0 : mlen);
        double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        if (is_null || len == 0.0 || !std::isfinite(len)) {
            s = 0.0;
        } else {
            const double u[3] = {d[0] / len, d[1] / len, d[2] / len};
            rotation_from_x(u, r);
        }
        float value = a.null_value;
        if (!is_null) {
            const float* vv = val + i * 3;
            value = static_cast<float>(std::sqrt(double(vv[0]) * vv[0] + double(vv[1]) * vv[1] + double(vv[2]) * vv[2]));
        }
        for (int64_t j = 0; j < a.g; ++j) {
            const double* q = &g[j * 3];
            float* o = a.out_coord + (i * a.g + j) * a.out_nspace;
            for (int k = 0; k < a.out_nspace; ++k)
                o[k] = static_cast<float>(base[k] + s * (r[k][0] * q[0] + r[k][1] * q[1] + r[k][2] * q[2]));
            if (a.out_val) a.out_val[i * a.g + j] = value;
        }
    }
    return true;
}

}  // namespace kz::util
