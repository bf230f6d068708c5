// Conversions between 16-bit, float, 8-bit and bit images, plane extraction and resizing.
#include "KZimgs.h"
#include "isa/isa.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kz {
namespace {

// Widens before multiplying, so large slices do not overflow 32 bits. An empty or negative size
// gives 0, which the callers' loops take as nothing to do.
inline int64_t npix(KimgDims d) { return (d.nx < 1 || d.ny < 1) ? 0 : static_cast<int64_t>(d.nx) * d.ny; }

// The bits 0xFFFF give -1 when sign is set and 65535 when it is 0.
inline int32_t sval(int sign, int16_t v) { return sign ? static_cast<int32_t>(v) : static_cast<int32_t>(static_cast<uint16_t>(v)); }

// Lower and upper clamp bounds of a window; false when no clamp applies.
bool clamp_bounds(int kind, const float* window, const int* range, float& lo, float& hi) {
    // Kind 1 takes the window as percentages of range, kind 2 as plain values. On false, lo and hi
    // are left untouched.
    if ((kind != 1 && kind != 2) || !window) return false;
    // The two window ends may come in either order.
    float wlo = std::min(window[0], window[1]);
    float whi = std::max(window[0], window[1]);
    if (kind == 1) {
        if (!range) return false;
        const double span = static_cast<double>(static_cast<float>(range[1]) - static_cast<float>(range[0]));
        // With range -1000..1000 the span is 2000, so a window of 20..80 percent becomes about
        // -600..600.
        wlo = static_cast<float>(wlo * 0.01 * span + range[0]);
        whi = static_cast<float>(whi * 0.01 * span + range[0]);
    }
    lo = wlo;
    hi = whi;
    return true;
}

inline float clampv(float v, float lo, float hi) {
    // NaN fails both comparisons and passes through unchanged.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Rows are padded to whole bytes: 8 pixels take 1 byte, 10 take 2.
inline int64_t row_bytes(int32_t nx) { return (static_cast<int64_t>(nx) + 7) / 8; }

// Bit k of i reversed (bit 0 becomes bit 7): lane order of a compare mask to the image's bit order.
constexpr std::array<unsigned char, 256> bit_reversed() {
    std::array<unsigned char, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        // Bit k moves to bit 7 - k, so 0x03 becomes 0xC0.
        for (unsigned k = 0; k < 8; ++k) r |= ((i >> k) & 1u) << (7 - k);
        t[i] = static_cast<unsigned char>(r);
    }
    return t;
}
// Built at compile time, so pack_row pays only one lookup for eight pixels.
constexpr std::array<unsigned char, 256> kReversed = bit_reversed();

// Returns exactly 0 or 1, which pack_row shifts and or_column negates. NaN gives 0. The single &
// evaluates both comparisons without a branch.
inline unsigned inside(float v, float lo, float hi) { return static_cast<unsigned>(v >= lo) & static_cast<unsigned>(v <= hi); }

#if defined(__SSE2__)
// Lanes of four values inside [lo, hi] as the low four bits (lane 0 in bit 0); NaN is outside.
inline unsigned inside4(const float* p, __m128 lo, __m128 hi) {
    const __m128 v = _mm_loadu_ps(p);
    return static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(v, lo), _mm_cmple_ps(v, hi))));
}
#endif

// Packs one row of values into bits, most significant bit first; a partial last byte keeps 0s.
void pack_row(const float* v, int32_t n, float lo, float hi, unsigned char* out) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
    // The two masks put pixel 0 in bit 0 and pixel 7 in bit 7, while the image wants pixel 0 in
    // bit 7, hence the table. If only pixels 0 and 1 are inside, the mask 0x03 is stored as 0xC0.
    for (; x + 8 <= n; x += 8) out[x >> 3] = kReversed[inside4(v + x, vlo, vhi) | inside4(v + x + 4, vlo, vhi) << 4];
#endif
    // Finishes the row, or does all of it without SSE2. For n = 10 the last byte has e = 2 and
    // fills only bits 7 and 6. The byte is assigned, not merged, so its old content is lost.
    for (; x < n; x += 8) {
        unsigned m = 0;
        const int32_t e = std::min(n - x, 8);
        for (int32_t k = 0; k < e; ++k) m |= inside(v[x + k], lo, hi) << (7 - k);
        out[x >> 3] = static_cast<unsigned char>(m);
    }
}

// Sets bit m of byte i * stride of col for every value i of v inside [lo, hi]; never clears a bit.
void or_column(const float* v, int64_t n, float lo, float hi, unsigned char m, int64_t stride, unsigned char* col) {
    int64_t i = 0;
#if defined(__SSE2__)
    // Stride 1 means that a bit row is one byte wide (nx up to 8), so the target bytes are
    // adjacent and 16 can be updated at once.
    if (stride == 1) {
        const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
        const __m128i vm = _mm_set1_epi8(static_cast<char>(m));
        auto in4 = [&](const float* p) {
            const __m128 x = _mm_loadu_ps(p);
            return _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(x, vlo), _mm_cmple_ps(x, vhi)));
        };
        for (; i + 16 <= n; i += 16) {
            // Compare lanes are all ones or all zeros, that is -1 or 0, and signed saturation
            // keeps both values while narrowing from 32 to 16 to 8 bits. Each value thus ends as
            // one byte of 0xFF or 0x00, in order.
            const __m128i w = _mm_packs_epi16(_mm_packs_epi32(in4(v + i), in4(v + i + 4)),
                                              _mm_packs_epi32(in4(v + i + 8), in4(v + i + 12)));
            auto* c = reinterpret_cast<__m128i*>(col + i);
            _mm_storeu_si128(c, _mm_or_si128(_mm_loadu_si128(c), _mm_and_si128(w, vm)));
        }
    } else {
        // bytes far apart: only those of values inside are touched
        const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
        for (; i + 4 <= n; i += 4)
            for (unsigned k = inside4(v + i, vlo, vhi); k != 0; k &= k - 1)
                col[(i + __builtin_ctz(k)) * stride] |= m;
    }
#endif
    // 0u - 1 is all ones and keeps m, 0u - 0 is zero and sets nothing, so no branch is needed.
    for (; i < n; ++i) col[i * stride] |= static_cast<unsigned char>(m & (0u - inside(v[i], lo, hi)));
}

}  // namespace
}  // namespace kz

// Grades the two values one by one in steps of 0.25 and their sum in steps of 0.5. For a = 0.3 and
// b = 0.6 the sum 0.9 gives class 1, and the parts are 1 and 2. Either output may be null, but a
// and b are read unconditionally.
void KZimgs_image_pixeltype(KimgDims, const double* a, const double* b, int* cls, int* parts) {
    // A value on a threshold falls into the upper class, so 0.25 gives 1.
    auto q = [](double v) { return v < 0.25 ? 0 : v < 0.5 ? 1 : v < 0.75 ? 2 : 3; };
    const double s = *a + *b;
    if (cls) *cls = s < 0.5 ? 0 : s < 1.0 ? 1 : s < 1.5 ? 2 : 3;
    if (parts) {
        parts[0] = q(*a);
        parts[1] = q(*b);
    }
}

// Takes two passes, since the scale needs the minimum and maximum of the whole slice first. An
// empty slice returns before vmin and vmax are written.
void KZimgs_image_s2char_mmxreset(KimgDims dims, int sign, const int16_t* src, unsigned char* dst, int* vmin,
                                  int* vmax) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return;
    int32_t mn = kz::sval(sign, src[0]), mx = mn;
    for (int64_t i = 1; i < n; ++i) {
        const int32_t v = kz::sval(sign, src[i]);
        mn = std::min(mn, v);
        mx = std::max(mx, v);
    }
    if (vmin) *vmin = mn;
    if (vmax) *vmax = mx;
    // Samples from 100 to 610 give a scale of 0.5, so 301 becomes 100.5 and is cut to 100. A
    // constant slice would divide by zero; it uses 1 instead and comes out all 0.
    const float scale = mx > mn ? static_cast<float>(255.0 / (mx - mn)) : 1.0f;
    for (int64_t i = 0; i < n; ++i)
        dst[i] = static_cast<unsigned char>(static_cast<int32_t>(static_cast<float>(kz::sval(sign, src[i]) - mn) * scale));
}

void KZimgs_image_s2float(KimgDims dims, int sign, const int16_t* src, float* dst) {
    const int64_t n = kz::npix(dims);
    // The sign is tested once outside the loops, which keeps each loop a plain conversion.
    if (sign) {
        for (int64_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]);
    } else {
        for (int64_t i = 0; i < n; ++i) dst[i] = static_cast<float>(static_cast<uint16_t>(src[i]));
    }
}

void KZimgs_image_s2float_crop(KimgDims dims, int sign, const int* xr, const int* yr, const int16_t* src, float* dst) {
    // Both ranges are inclusive and must lie inside the slice in ascending order; otherwise dst is
    // left untouched.
    if (kz::npix(dims) == 0 || xr[0] < 0 || yr[0] < 0 || xr[1] >= dims.nx || yr[1] >= dims.ny || xr[1] < xr[0] ||
        yr[1] < yr[0])
        return;
    const int64_t w = xr[1] - xr[0] + 1;
    for (int64_t y = yr[0]; y <= yr[1]; ++y) {
        const int16_t* s = src + y * dims.nx + xr[0];
        // The output is packed without gaps: columns 2..5 give w = 4, and source row yr[0] becomes
        // row 0.
        float* d = dst + (y - yr[0]) * w;
        for (int64_t x = 0; x < w; ++x) d[x] = static_cast<float>(kz::sval(sign, s[x]));
    }
}

void KZimgs_image_s2float_clamp(KimgDims dims, int sign, const int* range, int kind, const float* window,
                                const int16_t* src, float* dst) {
    // Converts everything first, so dst holds the plain values when no clamp applies. The bounds
    // are then in the same units as the converted samples.
    KZimgs_image_s2float(dims, sign, src, dst);
    float lo = 0, hi = 0;
    if (!kz::clamp_bounds(kind, window, range, lo, hi)) return;
    const int64_t n = kz::npix(dims);
    for (int64_t i = 0; i < n; ++i) dst[i] = kz::clampv(dst[i], lo, hi);
}

namespace kz {
namespace {

template <bool Signed>
inline float cvt(int16_t v) {
    if constexpr (Signed) return static_cast<float>(v);
    else return static_cast<float>(static_cast<uint16_t>(v));
}

// One row of a cut: n values at stride S (1 or s) from row a, or t * (b - a) + a between rows a and b, clamped to
// [lo, hi] when asked.
template <bool Signed, bool Clamp, bool Lerp, bool Unit>
[[gnu::always_inline]] inline void cut_row(const int16_t* __restrict a, const int16_t* __restrict b, int64_t s,
                                           int64_t n, float t, float lo, float hi, float* __restrict d) {
    // In the Unit case the stride is a compile-time 1, so the compiler sees a contiguous loop it
    // can vectorise.
    const int64_t st = Unit ? 1 : s;
    for (int64_t i = 0; i < n; ++i) {
        // Rows a and b may be the same memory because both are only read, but d must not overlap
        // them.
        const float va = cvt<Signed>(a[i * st]);
        float val = va;
        // With t = 0.25, a sample of 100 here and 200 in the next slice give 125.
        if constexpr (Lerp) val = t * (cvt<Signed>(b[i * st]) - va) + va;
        if constexpr (Clamp) val = clampv(val, lo, hi);
        d[i] = val;
    }
}

template <bool Signed, bool Clamp>
[[gnu::always_inline]] inline void cut_row_as(const int16_t* a, const int16_t* b, int64_t s, int64_t n, bool lerp,
                                              float t, float lo, float hi, float* d) {
    // The stride and lerp choices are made once per row, so the sample loop in cut_row carries no
    // tests for them.
    if (s == 1) {
        if (lerp) cut_row<Signed, Clamp, true, true>(a, b, 1, n, t, lo, hi, d);
        else cut_row<Signed, Clamp, false, true>(a, b, 1, n, t, lo, hi, d);
    } else {
        if (lerp) cut_row<Signed, Clamp, true, false>(a, b, s, n, t, lo, hi, d);
        else cut_row<Signed, Clamp, false, false>(a, b, s, n, t, lo, hi, d);
    }
}

// A plane cut as rows: row r starts at first + r * step in slice z(r) (fraction f(r) / sub towards the next slice,
// which is clamped to the volume), n values at stride s.
struct CutRows {
    // Borrowed from the caller and only read.
    const int16_t* volume;
    // plane is the number of samples in one slice, and sub the number of steps from one slice to
    // the next.
    int64_t plane, nz, sub;
    int64_t rows, n, s;
    int64_t first, step;     // offset of row 0 in its slice and from one row to the next within a slice
    int64_t z0, zfix, ffix;  // rows over z from z0 (sub rows a slice), else every row in slice zfix at ffix
    bool over_z;
};

template <bool Signed, bool Clamp>
[[gnu::always_inline]] inline void cut_rows_as(const CutRows& c, float lo, float hi, float* d) {
    // d advances by n for each row, so the result is a dense image of n columns and rows lines.
    for (int64_t r = 0; r < c.rows; ++r, d += c.n) {
        // With z0 = 10 and sub = 4, row 6 lies in slice 11 at f = 2, which gives t = 0.5.
        const int64_t z = c.over_z ? c.z0 + r / c.sub : c.zfix;
        const int64_t f = c.over_z ? r % c.sub : c.ffix;
        const int64_t zn = z + 1 < c.nz ? z + 1 : z;
        // When the rows run over z, each starts at the same offset in its slice and only z moves;
        // otherwise z is fixed and step moves the start.
        const int16_t* a = c.volume + c.plane * z + c.first + (c.over_z ? 0 : r * c.step);
        // At the last slice of the volume zn equals z, so b is a and the interpolation returns the
        // slice's own value.
        const int16_t* b = a + c.plane * (zn - z);
        const float t = static_cast<float>(f) / static_cast<float>(c.sub);
        // At f = 0 the copying variant is chosen and row b is never read.
        cut_row_as<Signed, Clamp>(a, b, c.s, c.n, f != 0, t, lo, hi, d);
    }
}

// Turns the run-time flags into template arguments once per cut. Since everything down to cut_row
// is always_inline, the loops are compiled into the calling function, with the instruction set
// that function is built for.
[[gnu::always_inline]] inline void cut_rows_each(const CutRows& c, bool sign, bool clamp, float lo, float hi,
                                                 float* d) {
    if (sign) {
        if (clamp) cut_rows_as<true, true>(c, lo, hi, d);
        else cut_rows_as<true, false>(c, lo, hi, d);
    } else {
        if (clamp) cut_rows_as<false, true>(c, lo, hi, d);
        else cut_rows_as<false, false>(c, lo, hi, d);
    }
}
// Makes cut_rows, the name called by the plane cut below, from cut_rows_each. The last two lists
// are the parameters and the matching arguments and must stay in the same order.
KZ_ISA_AVX2_OR_PLAIN(void, cut_rows, cut_rows_each,
                     (const CutRows& c, bool sign, bool clamp, float lo, float hi, float* d),
                     (c, sign, clamp, lo, hi, d))

}  // namespace
}  // namespace kz

// Describes the requested plane in a CutRows and lets cut_rows fill dst. For axis 2, position
// counts steps of 1 / sub slice from z0; for axes 1 and 0 it counts whole rows or columns from the
// box edge. A bad size, box, axis or position returns without writing dst.
void KZimgs_image_s2float_custom(int axis, int position, int sub, int kind, const float* window, KimgDims dims,
                                 const int* box, int sign, const int16_t* volume, const int* range, float* dst) {
    const int64_t nx = dims.nx, ny = dims.ny, nz = dims.nz;
    if (nx < 1 || ny < 1 || nz < 1 || sub < 1 || position < 0) return;
    const int64_t x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
    if (x0 < 0 || y0 < 0 || z0 < 0 || x1 >= nx || y1 >= ny || z1 >= nz || x1 < x0 || y1 < y0 || z1 < z0) return;
    // value at (x, y) between slice z and z + 1 at fraction f / sub: t * (next - v) + v with t = f / sub, the next
    // slice clamped to the volume so that the last slice never reads past its end; f = 0 is the slice itself
    float lo = 0, hi = 0;
    const bool clamp = kz::clamp_bounds(kind, window, range, lo, hi);
    // Zeroed first, because the axis 0 and 1 branches leave zfix, ffix and step unset; those are
    // not used when over_z is true.
    kz::CutRows c{};
    c.volume = volume;
    c.plane = nx * ny;
    c.nz = nz;
    c.sub = sub;
    // The last slice adds a single row: z0 = 2, z1 = 5 and sub = 4 give 13 rows, and row 12 falls
    // exactly on slice 5.
    const int64_t rows = (z1 - z0) * sub + 1;
    if (axis == 2) {
        // Position 9 with sub = 4 and z0 = 2 selects slice 4 at fraction 1 / 4.
        const int64_t z = z0 + position / sub;
        if (z > z1) return;
        c.over_z = false;
        c.zfix = z;
        c.ffix = position % sub;
        c.rows = y1 - y0 + 1;
        c.n = x1 - x0 + 1;
        c.s = 1;
        c.first = x0 + nx * y0;
        c.step = nx;
    } else if (axis == 1) {
        const int64_t y = y0 + position;
        if (y > y1) return;
        c.over_z = true;
        c.z0 = z0;
        c.rows = rows;
        c.n = x1 - x0 + 1;
        c.s = 1;
        c.first = x0 + nx * y;
    } else if (axis == 0) {
        const int64_t x = x0 + position;
        if (x > x1) return;
        c.over_z = true;
        c.z0 = z0;
        c.rows = rows;
        c.n = y1 - y0 + 1;
        // A row of this cut runs along y, so neighbouring values are a whole image row apart.
        c.s = nx;
        c.first = x + nx * y0;
    } else {
        return;
    }
    kz::cut_rows(c, sign != 0, clamp, lo, hi, dst);
}

void KZimgs_image_f2char(KimgDims dims, const float* src, int lo, int hi, unsigned char* dst) {
    const int64_t n = kz::npix(dims);
    // The difference is taken in 64 bits because hi - lo can exceed the int range. An empty or
    // reversed window uses 1 and avoids a division by zero.
    const float scale = hi > lo ? 255.0f / static_cast<float>(static_cast<int64_t>(hi) - lo) : 1.0f;
    const float flo = static_cast<float>(lo);
    for (int64_t i = 0; i < n; ++i) {
        const float t = std::trunc((src[i] - flo) * scale);
        // The order of the tests matters: NaN fails both and ends as 0. For a window of 0..510 the
        // scale is 0.5, so 301 gives 150, while 600 is held at 255.
        dst[i] = static_cast<unsigned char>(t > 255.0f ? 255.0f : t >= 0.0f ? t : 0.0f);
    }
}

void KZimgs_image_f2char_mmxreset(KimgDims dims, const float* src, unsigned char* dst, float* vmin, float* vmax) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return;
    float mn = src[0], mx = src[0];
    for (int64_t i = 1; i < n; ++i) {
        mn = std::min(mn, src[i]);
        mx = std::max(mx, src[i]);
    }
    if (vmin) *vmin = mn;
    if (vmax) *vmax = mx;
    // A nearly constant slice keeps scale 1, which avoids dividing by a vanishing range.
    const float scale = (mx - mn) > 1e-10 ? 255.0f / (mx - mn) : 1.0f;
    for (int64_t i = 0; i < n; ++i)
        dst[i] = static_cast<unsigned char>(static_cast<int64_t>((src[i] - mn) * scale));
}

void KZimgs_image_f2char_custom(KimgDims dims, const float* src, int lo, int hi, const unsigned char* value,
                                unsigned char* dst) {
    const int64_t n = kz::npix(dims);
    const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
    // A null value stands for 0, which makes the whole output 0.
    const unsigned char v = value ? *value : 0;
    // Both bounds are inclusive, and pixels outside, NaN included, are set to 0 rather than kept.
    for (int64_t i = 0; i < n; ++i) dst[i] = (src[i] >= flo && src[i] <= fhi) ? v : 0;
}

void KZimgs_image_f2short(KimgDims dims, int sign, const float* src, int16_t* dst) {
    const int64_t n = kz::npix(dims);
    for (int64_t i = 0; i < n; ++i) {
        // Cuts towards zero before the limits are tested, so 1.7 becomes 1 and -1.7 becomes -1.
        const double t = std::trunc(static_cast<double>(src[i]));
        if (sign) {
            // The limits are tested before the cast, since converting an out-of-range double to an
            // integer is undefined.
            dst[i] = t >= 32768.0 ? int16_t{32767} : t <= -32768.0 ? int16_t{-32768} : static_cast<int16_t>(t);
        } else {
            const uint16_t u = t > 65535.0 ? uint16_t{65535} : t < 0.0 ? uint16_t{0} : static_cast<uint16_t>(t);
            // Unsigned results keep their bit pattern in the signed array: 40000 is stored as
            // -25536 and reads back as 40000 with sign 0.
            dst[i] = static_cast<int16_t>(u);
        }
    }
}

// Writes one plane of values into a bit volume with rb bytes per row and ny rows per slice. The
// image is nx * ny, nx * nz or ny * nz values for axis 2, 1 or 0. Axes 2 and 1 replace whole bit
// rows; axis 0 only adds bits to one column.
void KZimgs_image_f2bit_volume_custom(KimgDims dims, int axis, int position, const float* image, int lo, int hi,
                                      unsigned char* bits) {
    const int64_t nx = dims.nx, ny = dims.ny, nz = dims.nz;
    if (nx < 1 || ny < 1 || nz < 1 || position < 0) return;
    const int64_t rb = kz::row_bytes(dims.nx);
    const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
    if (axis == 2) {
        if (position >= nz) return;
        for (int64_t y = 0; y < ny; ++y)
            kz::pack_row(image + y * nx, dims.nx, flo, fhi, bits + rb * (y + ny * position));
    } else if (axis == 1) {
        if (position >= ny) return;
        // Each image row goes to the same y in the next slice, so the targets lie ny bit rows
        // apart.
        for (int64_t z = 0; z < nz; ++z)
            kz::pack_row(image + z * nx, dims.nx, flo, fhi, bits + rb * (position + ny * z));
    } else if (axis == 0) {
        if (position >= nx) return;
        // Position 10 gives the mask 0x20 in byte 1, matching the order of pack_row.
        const unsigned char m = static_cast<unsigned char>(0x80u >> (position & 7));
        // The image index y + ny * z is also the bit row's number in the volume, so one stride of
        // rb covers all slices.
        kz::or_column(image, ny * nz, flo, fhi, m, rb, bits + position / 8);
    }
}

// Inserts interpolated samples between the source pixels, which keep their values. The caller must
// provide dst for the enlarged size, separate from src. An unknown mode or an empty slice writes
// neither dst nor the new sizes.
void KZimgs_image_upsize(KimgDims dims, const float* src, int mode, int* new_nx, int* new_ny, float* dst) {
    const int64_t nx = dims.nx, ny = dims.ny;
    if (nx < 1 || ny < 1) return;
    switch (mode) {
    case 0:
        std::memcpy(dst, src, static_cast<size_t>(nx * ny) * sizeof(float));
        *new_nx = dims.nx;
        *new_ny = dims.ny;
        return;
    case 1: {
        // Only the gaps between pixels get a new sample, so 5 columns become 9.
        const int64_t mx = 2 * nx - 1;
        for (int64_t y = 0; y < ny; ++y) {
            const float* s = src + y * nx;
            float* d = dst + y * mx;
            // The source pixels must be in place first, because the midpoints are computed from d.
            for (int64_t x = 0; x < nx; ++x) d[2 * x] = s[x];
            for (int64_t x = 0; x + 1 < nx; ++x) d[2 * x + 1] = (d[2 * x] + d[2 * x + 2]) * 0.5f;
        }
        *new_nx = static_cast<int>(mx);
        *new_ny = dims.ny;
        return;
    }
    case 2: {
        const int64_t my = 2 * ny - 1;
        for (int64_t y = 0; y < ny; ++y) std::memcpy(dst + 2 * y * nx, src + y * nx, static_cast<size_t>(nx) * sizeof(float));
        for (int64_t y = 0; y + 1 < ny; ++y) {
            const float* a = dst + 2 * y * nx;
            const float* b = a + 2 * nx;
            float* d = dst + (2 * y + 1) * nx;
            for (int64_t x = 0; x < nx; ++x) d[x] = (a[x] + b[x]) * 0.5f;
        }
        *new_nx = dims.nx;
        *new_ny = static_cast<int>(my);
        return;
    }
    case 3: {
        const int64_t mx = 2 * nx - 1, my = 2 * ny - 1;
        // Source pixels land on even columns and even rows. The next passes fill the even rows,
        // then the even columns of the odd rows.
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x) dst[2 * x + mx * 2 * y] = src[x + nx * y];
        for (int64_t y = 0; y < my; y += 2)
            for (int64_t x = 1; x < mx; x += 2) dst[x + mx * y] = (dst[x - 1 + mx * y] + dst[x + 1 + mx * y]) * 0.5f;
        for (int64_t y = 1; y < my; y += 2)
            for (int64_t x = 0; x < mx; x += 2)
                dst[x + mx * y] = (dst[x + mx * (y - 1)] + dst[x + mx * (y + 1)]) * 0.5f;
        // Must come last, as each centre averages four neighbours made by the passes before.
        // Corners 0, 10 over 20, 30 give edges 5, 10, 20 and 25 and a centre of 15.
        for (int64_t y = 1; y < my; y += 2)
            for (int64_t x = 1; x < mx; x += 2)
                dst[x + mx * y] = (dst[x + mx * (y - 1)] + dst[x + mx * (y + 1)] + dst[x - 1 + mx * y] +
                                   dst[x + 1 + mx * y]) *
                                  0.25f;
        *new_nx = static_cast<int>(mx);
        *new_ny = static_cast<int>(my);
        return;
    }
    case 4: {
        // Each gap gets two new samples, so 4 columns become 10.
        const int64_t mx = 3 * nx - 2, my = 3 * ny - 2;
        auto at = [&](int64_t x, int64_t y) -> float& { return dst[x + mx * y]; };
        for (int64_t y = 0; y < ny; ++y)
            for (int64_t x = 0; x < nx; ++x) at(3 * x, 3 * y) = src[x + nx * y];
        auto lerp = [](float a, float b, double t) { return static_cast<float>(a + static_cast<double>(b - a) * t); };
        // The weights are 4/9, 2/9, 2/9 and 1/9 to five decimals, the bilinear shares of a point
        // one third away from its nearest corner. The nearest corner goes first and the farthest
        // last; 90 there and 0 elsewhere gives about 40.
        auto mix = [](float w4, float w2a, float w2b, float w1) {
            return static_cast<float>(w4 * 0.44444 + w2a * 0.22222 + w2b * 0.22222 + w1 * 0.11111);
        };
        // Works cell by cell from src. An edge shared by two cells is written twice with the same
        // values, so the order of the cells does not matter.
        for (int64_t y = 0; y + 1 < ny; ++y)
            for (int64_t x = 0; x + 1 < nx; ++x) {
                const float tl = src[x + nx * y], tr = src[x + 1 + nx * y];
                const float bl = src[x + nx * (y + 1)], br = src[x + 1 + nx * (y + 1)];
                const int64_t X = 3 * x, Y = 3 * y;
                at(X + 1, Y) = lerp(tl, tr, 0.33333);
                at(X + 2, Y) = lerp(tl, tr, 0.66666);
                at(X + 1, Y + 3) = lerp(bl, br, 0.33333);
                at(X + 2, Y + 3) = lerp(bl, br, 0.66666);
                at(X, Y + 1) = lerp(tl, bl, 0.33333);
                at(X, Y + 2) = lerp(tl, bl, 0.66666);
                at(X + 3, Y + 1) = lerp(tr, br, 0.33333);
                at(X + 3, Y + 2) = lerp(tr, br, 0.66666);
                at(X + 1, Y + 1) = mix(tl, tr, bl, br);
                at(X + 2, Y + 1) = mix(tr, tl, br, bl);
                at(X + 1, Y + 2) = mix(bl, tl, br, tr);
                at(X + 2, Y + 2) = mix(br, tr, bl, tl);
            }
        *new_nx = static_cast<int>(mx);
        *new_ny = static_cast<int>(my);
        return;
    }
    default:
        return;
    }
}

// Mode 1 halves slices made by the doubling modes (odd sizes). On an even size the last column
// (row) of the result repeats the last source column (row) instead of reading past the slice.
void KZimgs_image_downsize(KimgDims dims, const void* src, int mode, int* new_nx, int* new_ny, void* dst) {
    const int64_t nx = dims.nx, ny = dims.ny;
    if (nx < 1 || ny < 1) return;
    // Pixels are moved as 32-bit patterns without arithmetic, which is why the same code serves
    // float and int32.
    const auto* s = static_cast<const uint32_t*>(src);
    auto* d = static_cast<uint32_t*>(dst);
    // Modes other than 0 and 1 leave dst and the new sizes untouched.
    if (mode == 0) {
        std::memcpy(d, s, static_cast<size_t>(nx * ny) * sizeof(uint32_t));
        *new_nx = dims.nx;
        *new_ny = dims.ny;
    } else if (mode == 1) {
        // Both 5 and 4 columns give 3: the first takes source columns 0, 2 and 4, the second 0, 2
        // and 3, where the minimum below holds the index inside the row.
        const int64_t mx = nx / 2 + 1, my = ny / 2 + 1;
        for (int64_t y = 0; y < my; ++y) {
            const int64_t sy = std::min(2 * y, ny - 1);
            for (int64_t x = 0; x < mx; ++x) d[x + mx * y] = s[std::min(2 * x, nx - 1) + nx * sy];
        }
        *new_nx = static_cast<int>(mx);
        *new_ny = static_cast<int>(my);
    }
}
