// Lossless difference coding of 16-bit slices.
#include "KZimgs.h"

#include <cstring>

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
    int32_t prev = first;
    for (int64_t i = 1; i < n; ++i) {
        const int32_t v = pix<Signed>(px, i);
        const int32_t d = v - prev;
        prev = v;
        if (d > -128 && d < 127) {
            *o++ = static_cast<unsigned char>(static_cast<int8_t>(d));
        } else if (d < 0) {
            const uint16_t u = static_cast<uint16_t>(-d);
            o[0] = 0x80;
            o[1] = static_cast<unsigned char>(u & 0xFF);
            o[2] = static_cast<unsigned char>(u >> 8);
            o += 3;
        } else {
            const uint16_t u = static_cast<uint16_t>(d);
            o[0] = 0x7F;
            o[1] = static_cast<unsigned char>(u & 0xFF);
            o[2] = static_cast<unsigned char>(u >> 8);
            o += 3;
        }
    }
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
