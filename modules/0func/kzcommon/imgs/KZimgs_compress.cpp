// Lossless difference coding of 16-bit slices.
#include "KZimgs.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kz {
namespace {

inline int64_t pixel_count(KimgDims d) {
    if (d.nx < 1 || d.ny < 1) return 0;
    return static_cast<int64_t>(d.nx) * d.ny;
}

template <bool Signed>
inline int32_t pix(const int16_t* p, int64_t i) {
    if constexpr (Signed) return p[i];
    else return static_cast<uint16_t>(p[i]);
}

template <bool Signed>
int64_t compress_run(const int16_t* px, int64_t n, unsigned char* out) {
    unsigned char* o = out;
    const int32_t first = pix<Signed>(px, 0);
    if (Signed && first < 0) {
        const uint16_t u = static_cast<uint16_t>(-first);
        o[0] = 0x80;
        o[1] = static_cast<unsigned char>(u & 0xFF);
        o[2] = static_cast<unsigned char>(u >> 8);
    } else {
        const uint16_t u = static_cast<uint16_t>(first);
        o[0] = 0x7F;
        o[1] = static_cast<unsigned char>(u & 0xFF);
        o[2] = static_cast<unsigned char>(u >> 8);
    }
    o += 3;
    // one difference: a byte when it lies within -127..126, else a marker and its magnitude
    auto put = [&o](int32_t d) {
        if (d > -128 && d < 127) {
            *o++ = static_cast<unsigned char>(static_cast<int8_t>(d));
        } else {
            const uint16_t u = static_cast<uint16_t>(d < 0 ? -d : d);
            o[0] = d < 0 ? 0x80 : 0x7F;
            o[1] = static_cast<unsigned char>(u & 0xFF);
            o[2] = static_cast<unsigned char>(u >> 8);
            o += 3;
        }
    };
    // Blocks of 16 pixels whose every difference takes one byte (the common case of a CT slice) are written in one
    // go; any other block pixel by pixel. The bytes are the same either way. The differences are taken in 16 bits
    // with saturation (unsigned samples shifted by half their range first, which keeps every difference), so that
    // one beyond the 16-bit range saturates and counts as wide.
    int64_t i = 1;
#if defined(__SSE2__)
    constexpr int64_t kBlock = 16;
    const __m128i flip = _mm_set1_epi16(Signed ? 0 : static_cast<int16_t>(0x8000));
    const __m128i lo = _mm_set1_epi16(-128), hi = _mm_set1_epi16(127);
    for (; i + kBlock <= n; i += kBlock) {
        const __m128i c0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i)), flip);
        const __m128i c1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i + 8)), flip);
        const __m128i p0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i - 1)), flip);
        const __m128i p1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i + 7)), flip);
        const __m128i d0 = _mm_subs_epi16(c0, p0), d1 = _mm_subs_epi16(c1, p1);
        const __m128i ok0 = _mm_and_si128(_mm_cmpgt_epi16(d0, lo), _mm_cmplt_epi16(d0, hi));
        const __m128i ok1 = _mm_and_si128(_mm_cmpgt_epi16(d1, lo), _mm_cmplt_epi16(d1, hi));
        if (_mm_movemask_epi8(_mm_and_si128(ok0, ok1)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packs_epi16(d0, d1));
            o += kBlock;
        } else {
            for (int64_t j = 0; j < kBlock; ++j) put(pix<Signed>(px, i + j) - pix<Signed>(px, i + j - 1));
        }
    }
#endif
    for (; i < n; ++i) put(pix<Signed>(px, i) - pix<Signed>(px, i - 1));
    return o - out;
}

}  // namespace
}  // namespace kz

void KZimgs_image_compress(KimgDims dims, int32_t sign, const int16_t* pixels, unsigned char* out, int32_t* len) {
    const int64_t n = kz::pixel_count(dims);
    int64_t l = 0;
    if (n > 0 && pixels && out) {
        l = sign ? kz::compress_run<true>(pixels, n, out) : kz::compress_run<false>(pixels, n, out);
    }
    if (len) *len = static_cast<int32_t>(l);
}

int64_t KZimgs_image_uncompress(KimgDims dims, int32_t sign, const unsigned char* in, int64_t inlen, int16_t* out) {
    (void)sign;  // the decoded values do not depend on it
    const int64_t n = kz::pixel_count(dims);
    if (n == 0) return 0;
    if (!in || !out || inlen < 1) return -1;
    uint16_t run = 0;
    int64_t pos = 0;
    int64_t i = 0;
    // Fast part: while every remaining token surely fits, no per-token length check is needed.
    while (i < n) {
        const int64_t safe = (inlen - pos) / 3;  // tokens that fit whatever their length
        if (safe <= 0) break;
        int64_t end = i + safe;
        if (end > n) end = n;
        for (; i < end; ++i) {
            const unsigned char b = in[pos];
            if (b == 0x7F) {
                run = static_cast<uint16_t>(run + (in[pos + 1] | (in[pos + 2] << 8)));
                pos += 3;
            } else if (b == 0x80) {
                run = static_cast<uint16_t>(run - (in[pos + 1] | (in[pos + 2] << 8)));
                pos += 3;
            } else {
                run = static_cast<uint16_t>(run + static_cast<int8_t>(b));
                pos += 1;
            }
            out[i] = static_cast<int16_t>(run);
        }
    }
    // Tail: checked token by token.
    for (; i < n; ++i) {
        if (pos >= inlen) return -1;
        const unsigned char b = in[pos];
        if (b == 0x7F || b == 0x80) {
            if (inlen - pos < 3) return -1;
            const uint16_t u = static_cast<uint16_t>(in[pos + 1] | (in[pos + 2] << 8));
            run = static_cast<uint16_t>(b == 0x7F ? run + u : run - u);
            pos += 3;
        } else {
            run = static_cast<uint16_t>(run + static_cast<int8_t>(b));
            pos += 1;
        }
        out[i] = static_cast<int16_t>(run);
    }
    return pos;
}
