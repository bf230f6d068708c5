// The lossless JPEG decoder (process 14, SOF3) for one fragment of encapsulated pixel data: frame, Huffman table
// and scan headers, the Huffman-coded differences, and the predictors that turn them back into samples.
#include <cstring>

#include "KZdicom.h"
#include "dicom_internal.h"

namespace {

constexpr int kLookBits = 9;

// Loads bytes into the accumulator until it holds more than 56 bits; a 0xFF byte drops the byte after it (the
// stuffed zero). Past the end of the data zero bits are added and counted, so that a decode that uses them fails.
inline void fill(KdicomLsjpeg* js) {
    while (js->nbits <= 56) {
        uint64_t b = 0;
        if (js->pos < js->length) {
            b = js->data[js->pos++];
            if (b == 0xFF && js->pos < js->length) ++js->pos;
        } else {
            js->pad_bits += 8;
        }
        js->acc = (js->acc << 8) | b;
        js->nbits += 8;
    }
}

inline int decode_symbol(KdicomLsjpeg* js) {
    if (js->nbits < 16) fill(js);
    const uint16_t hit = js->lookup[(js->acc >> (js->nbits - kLookBits)) & ((1u << kLookBits) - 1)];
    int len = hit >> 8, sym = hit & 0xFF;
    if (!hit) {
        const int32_t code16 = static_cast<int32_t>((js->acc >> (js->nbits - 16)) & 0xFFFF);
        for (len = kLookBits + 1; len <= 16; ++len) {
            const int32_t c = code16 >> (16 - len);
            if (c <= js->maxcode[len] && c >= js->mincode[len]) {
                sym = js->symbols[js->valptr[len] + c - js->mincode[len]];
                break;
            }
        }
        if (len > 16) return -1;
    }
    if (len > js->nbits - js->pad_bits) return -1;
    js->nbits -= len;
    return sym;
}

inline int32_t get_bits(KdicomLsjpeg* js, int32_t n) {
    if (n == 0) return 0;
    if (js->nbits < n) fill(js);
    if (n > js->nbits - js->pad_bits) return -1;
    js->nbits -= n;
    return static_cast<int32_t>((js->acc >> js->nbits) & ((1u << n) - 1));
}

// A segment's 16-bit length at the position: 1 with the bytes that follow it, inside the data; else -1.
int segment(KdicomLsjpeg* js, uint64_t* body) {
    if (js->length - js->pos < 2) return -1;
    const uint32_t len = (static_cast<uint32_t>(js->data[js->pos]) << 8) | js->data[js->pos + 1];
    if (len < 2 || js->length - js->pos - 2 < len - 2) return -1;
    js->pos += 2;
    *body = len - 2;
    return 1;
}

uint32_t be16_at(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

}  // namespace

void KZdicom_lsjpeg_clear(KdicomLsjpeg* js) { std::memset(js, 0, sizeof *js); }

void KZdicom_lsjpeg_free(KdicomLsjpeg* js) { KZdicom_lsjpeg_clear(js); }

int KZdicom_lsjpeg_read_sof3(KdicomLsjpeg* js) {
    uint64_t n = 0;
    if (segment(js, &n) != 1 || n < 6) return -1;
    const uint8_t* p = js->data + js->pos;
    const int32_t nf = p[5];
    if (nf < 1 || nf > 4 || n < 6 + 3ull * nf) return -1;
    js->precision = p[0];
    js->height = static_cast<int32_t>(be16_at(p + 1));
    js->width = static_cast<int32_t>(be16_at(p + 3));
    js->ncomp = nf;
    for (int32_t c = 0; c < nf; ++c) {
        js->comp_id[c] = p[6 + 3 * c];
        js->comp_hv[c] = p[7 + 3 * c];
        js->comp_tq[c] = p[8 + 3 * c];
    }
    js->have_frame = 1;
    js->pos += n;
    return 1;
}

int KZdicom_lsjpeg_read_dht(KdicomLsjpeg* js) {
    uint64_t n = 0;
    if (segment(js, &n) != 1 || n < 17) return -1;
    const uint8_t* p = js->data + js->pos;
    int32_t total = 0;
    for (int i = 0; i < 16; ++i) total += p[1 + i];
    if (total > 256 || n < 17ull + total) return -1;
    js->tc_th = p[0];
    std::memcpy(js->counts, p + 1, 16);
    js->nsymbols = total;
    std::memcpy(js->symbols, p + 17, static_cast<size_t>(total));
    // canonical codes: consecutive within a length, doubled when the length grows
    std::memset(js->lookup, 0, sizeof js->lookup);
    int32_t k = 0;
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        js->valptr[len] = k;
        js->mincode[len] = static_cast<int32_t>(code);
        js->maxcode[len] = -1;
        for (int j = 0; j < js->counts[len - 1]; ++j, ++k, ++code) {
            if (code >= (1u << len)) return -1;  // more codes than the length has room for
            js->sizes[k] = static_cast<uint8_t>(len);
            js->codes[k] = static_cast<uint16_t>(code);
            js->maxcode[len] = static_cast<int32_t>(code);
            if (len <= kLookBits) {
                const uint32_t base = code << (kLookBits - len);
                for (uint32_t r = 0; r < (1u << (kLookBits - len)); ++r)
                    js->lookup[base + r] = static_cast<uint16_t>(js->symbols[k] | (len << 8));
            }
        }
        code <<= 1;
    }
    js->have_table = 1;
    js->pos += n;
    return 1;
}

int KZdicom_lsjpeg_read_sos(KdicomLsjpeg* js) {
    uint64_t n = 0;
    if (segment(js, &n) != 1 || n < 1) return -1;
    const uint8_t* p = js->data + js->pos;
    const int32_t ns = p[0];
    if (ns < 1 || ns > 4 || n < 4 + 2ull * ns) return -1;
    js->scomp = ns;
    for (int32_t c = 0; c < ns; ++c) {
        js->scomp_sel[c] = p[1 + 2 * c];
        js->scomp_tdta[c] = p[2 + 2 * c];
    }
    const uint8_t* q = p + 1 + 2 * ns;
    js->ss = q[0];
    js->se = q[1];
    js->ah = q[2] >> 4;
    js->al = q[2] & 0x0F;
    js->pos += n;
    return 1;
}

int KZdicom_lsjpeg_decode_symbol(KdicomLsjpeg* js) { return decode_symbol(js); }

int32_t KZdicom_lsjpeg_get_bits(KdicomLsjpeg* js, int32_t n) {
    if (n < 0 || n > 16) return -1;
    return get_bits(js, n);
}

int KZdicom_lsjpeg_scan(KdicomLsjpeg* js, int64_t count, uint16_t* diff) {
    if (!js->have_table) return -1;
    js->acc = 0;
    js->nbits = 0;
    js->pad_bits = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int s = decode_symbol(js);
        int32_t d = 0;
        if (s < 0 || s > 16) return -1;
        if (s == 16) {
            d = 32768;
        } else if (s > 0) {
            const int32_t v = get_bits(js, s);
            if (v < 0) return -1;
            d = v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
        }
        diff[i] = static_cast<uint16_t>(d);
    }
    return 1;
}

int32_t KZdicom_lsjpeg_predict(int32_t ss, int32_t ra, int32_t rb, int32_t rc) {
    switch (ss) {
        case 1: return ra;
        case 2: return rb;
        case 3: return rc;
        case 4: return ra + rb - rc;
        case 5: return ra + ((rb - rc) >> 1);
        case 6: return rb + ((ra - rc) >> 1);
        case 7: return (ra + rb) >> 1;
        default: return 0;
    }
}

int KZdicom_lsjpeg_undifference(const KdicomLsjpeg* js, int32_t columns, int32_t rows, uint16_t* s) {
    const int32_t p = js->precision, pt = js->al;
    if (!js->have_frame || p < 2 || p > 16 || pt >= p || columns < 1 || rows < 1) return -1;
    const int64_t nc = columns;
    // the first sample is predicted from the middle of the range of the scaled samples
    s[0] = static_cast<uint16_t>((1u << (p - pt - 1)) + s[0]);
    for (int64_t j = 1; j < nc; ++j) s[j] = static_cast<uint16_t>(s[j - 1] + s[j]);
    for (int64_t i = 1; i < rows; ++i) {
        uint16_t* cur = s + i * nc;
        const uint16_t* up = cur - nc;
        cur[0] = static_cast<uint16_t>(up[0] + cur[0]);
        if (js->ss == 0) continue;  // the differences are the samples
        if (js->ss == 1) {
            for (int64_t j = 1; j < nc; ++j) cur[j] = static_cast<uint16_t>(cur[j - 1] + cur[j]);
            continue;
        }
        for (int64_t j = 1; j < nc; ++j)
            cur[j] = static_cast<uint16_t>(KZdicom_lsjpeg_predict(js->ss, cur[j - 1], up[j], up[j - 1]) + cur[j]);
    }
    return 1;
}

int kzdicom::lsjpeg_decode_into(const uint8_t* data, uint64_t length, const KdicomImage* im, int32_t frame,
                                int16_t* out, int64_t* clamped, std::string* why) {
    if (!data || im->columns < 1 || im->rows < 1) return -1;
    const int64_t n = static_cast<int64_t>(im->columns) * im->rows;
    if (n > KZ_DICOM_MAX_SAMPLES) return -1;
    // coded data whose end was lost decode as something else: zeroed, they are valid codes
    if (!ends_with_end_marker(data, length)) {
        if (why) *why = "its coded data end without their end marker: cut short";
        return -1;
    }
    KdicomLsjpeg js;
    KZdicom_lsjpeg_clear(&js);
    js.data = data;
    js.length = length;
    int result = 1;
    while (js.pos < js.length && result == 1) {
        const uint8_t b = js.data[js.pos++];
        if (js.pos >= js.length) break;
        if (b != 0xFF) continue;
        const uint8_t code = js.data[js.pos++];
        if (js.pos >= js.length) break;
        switch (code) {
            case 0xFF: --js.pos; break;  // a fill byte before a marker
            case 0xC3: result = KZdicom_lsjpeg_read_sof3(&js); break;
            case 0xC4: result = KZdicom_lsjpeg_read_dht(&js); break;
            case 0xDA: {
                result = KZdicom_lsjpeg_read_sos(&js);
                if (result != 1) break;
                if (js.scomp != 1) {  // interleaved components are not one gray image
                    result = -1;
                    break;
                }
                // the frame is decoded as the size its own header gives, which must be the image's
                if (!js.have_frame || js.width != im->columns || js.height != im->rows) {
                    if (why)
                        *why = js.have_frame ? "its frame header codes " + std::to_string(js.width) + " x " +
                                                   std::to_string(js.height) + " samples where the image is " +
                                                   std::to_string(im->columns) + " x " + std::to_string(im->rows)
                                             : "its scan comes before any frame header";
                    result = -1;
                    break;
                }
                // differences, samples and values all live in the frame's pixels, sample i in element i
                uint16_t* buf = reinterpret_cast<uint16_t*>(out);
                if (KZdicom_lsjpeg_scan(&js, n, buf) != 1 ||
                    KZdicom_lsjpeg_undifference(&js, im->columns, im->rows, buf) != 1) {
                    result = -1;
                    break;
                }
                // the point transform scales the samples back
                if (!kzdicom::convert_u16(im, frame, buf, js.al, n, out, clamped)) result = -1;
                ++js.nscans;
                break;
            }
            default: break;
        }
    }
    // a fragment without a decoded scan holds no image
    if (result == 1 && js.nscans == 0) result = -1;
    KZdicom_lsjpeg_free(&js);
    return result;
}

int KZdicom_lsjpeg_decode(const uint8_t* data, uint64_t length, KdicomImage* im) {
    if (!data || im->columns < 1 || im->rows < 1) return -1;
    const int64_t n = static_cast<int64_t>(im->columns) * im->rows;
    if (n > KZ_DICOM_MAX_SAMPLES) return -1;
    im->pixels.resize(static_cast<size_t>(n));
    const int result = kzdicom::lsjpeg_decode_into(data, length, im, 0, im->pixels.data(), &im->clamped);
    if (result != 1) KZdicom_image_free(im);
    return result;
}
