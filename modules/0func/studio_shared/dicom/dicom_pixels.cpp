// Pixel data of a DICOM file: native samples of 8 or 16 bits, the encapsulated lossless JPEG frame, the
// conversion of stored samples into rescaled 16-bit values, the orientation mirroring, and the whole-file read.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "KZdicom.h"
#include "dicom_internal.h"

using kz::BinReader;
using namespace kzdicom;

namespace {

// Stored bits, sign and rescale of one sample, saturated to the int16 range.
struct SampleRule {
    uint32_t mask = 0xFFFF, sign = 0, extend = 0;
    int32_t shift = 0;
    double slope = 1, intercept = 0;

    uint32_t stored(uint32_t raw) const { return (raw >> shift) & mask; }
    int16_t value(uint32_t v) const {
        if (v & sign) v |= extend;
        const double r = (sign ? static_cast<double>(static_cast<int32_t>(v)) : static_cast<double>(v)) * slope +
                         intercept;
        if (std::isnan(r)) return 0;
        if (r >= 32767.0) return 32767;
        if (r <= -32768.0) return -32768;
        return static_cast<int16_t>(std::trunc(r));
    }
    int16_t operator()(uint32_t raw) const { return value(stored(raw)); }
};

bool sample_rule(const KdicomImage* im, SampleRule* rule) {
    int32_t nbytes = 0;
    if (KZdicom_pixel_calc(im, &nbytes, &rule->mask, &rule->shift, &rule->sign, &rule->extend) != 1) return false;
    rule->slope = im->rescale_slope;
    rule->intercept = im->rescale_intercept;
    return true;
}

// n samples into the image's values; raw(i) gives sample i as stored. A large image goes through a table of
// every stored value. out may share memory with the samples as long as sample i lies at or after out[i]'s bytes.
template <class Raw>
void convert_samples(const SampleRule& rule, int64_t n, Raw raw, int16_t* out) {
    // slope 1 and a whole intercept (as CT series store them): the stored value plus the intercept, saturated,
    // worked in integers, which give exactly what the rule's doubles give for such values, a whole row of samples
    // at a time
    if (rule.slope == 1.0 && std::fabs(rule.intercept) <= 1048576.0 && rule.intercept == std::trunc(rule.intercept)) {
        const int32_t add = static_cast<int32_t>(rule.intercept), shift = rule.shift;
        const uint32_t mask = rule.mask, sign = rule.sign, extend = rule.extend;
        for (int64_t i = 0; i < n; ++i) {
            uint32_t v = (raw(i) >> shift) & mask;
            if (v & sign) v |= extend;
            const int32_t r = static_cast<int32_t>(v) + add;
            out[i] = static_cast<int16_t>(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
        }
        return;
    }
    const int64_t values = int64_t{rule.mask} + 1;
    if (n > values / 2) {
        std::vector<int16_t> table(static_cast<size_t>(values));
        for (int64_t v = 0; v < values; ++v) table[static_cast<size_t>(v)] = rule.value(static_cast<uint32_t>(v));
        for (int64_t i = 0; i < n; ++i) out[i] = table[rule.stored(raw(i))];
    } else {
        for (int64_t i = 0; i < n; ++i) out[i] = rule(raw(i));
    }
}

}  // namespace

bool kzdicom::convert_u16(const KdicomImage* im, const uint16_t* raw, int32_t shl, int64_t n, int16_t* out) {
    SampleRule rule;
    if (!sample_rule(im, &rule)) return false;
    if (shl == 0)
        convert_samples(rule, n, [raw](int64_t i) -> uint32_t { return raw[i]; }, out);
    else
        convert_samples(rule, n, [raw, shl](int64_t i) -> uint32_t { return (uint32_t{raw[i]} << shl) & 0xFFFF; }, out);
    return true;
}

namespace {

bool image_size_ok(const KdicomImage* im) {
    if (im->columns < 1 || im->rows < 1) return false;
    if (im->bits_allocated != 8 && im->bits_allocated != 16) return false;
    return static_cast<int64_t>(im->columns) * im->rows <= KZ_DICOM_MAX_SAMPLES;
}

bool is_syntax(const char* ts, const char* want) {
    if (!ts) return false;
    size_t n = std::strlen(ts);
    while (n > 0 && ts[n - 1] == ' ') --n;
    return n == std::strlen(want) && std::memcmp(ts, want, n) == 0;
}

}  // namespace

int KZdicom_pixel_calc(const KdicomImage* im, int32_t* nbytes, uint32_t* mask, int32_t* shift, uint32_t* sign,
                       uint32_t* extend) {
    const int32_t a = im->bits_allocated;
    if (a != 8 && a != 16) return -1;
    *nbytes = a / 8;
    int32_t s = im->bits_stored;
    *shift = 0;
    if (s < 1 || s >= a) {
        s = a;
    } else {
        // a high bit that leaves no room for the stored bits is taken as far as it goes
        *shift = std::clamp(im->high_bit - s + 1, 0, a - s);
    }
    *mask = (1u << s) - 1;
    *sign = im->pixel_representation != 0 ? 1u << (s - 1) : 0;
    *extend = *sign ? ~*mask : 0;
    return 1;
}

int16_t KZdicom_pixel_value(const KdicomImage* image, uint32_t raw) {
    SampleRule rule;
    if (!sample_rule(image, &rule)) return 0;
    return rule(raw);
}

int KZdicom_post_process(KdicomImage* im) {
    const int64_t nc = im->columns, nr = im->rows;
    if (nc < 1 || nr < 1 || static_cast<int64_t>(im->pixels.size()) < nc * nr) return 1;
    int16_t* p = im->pixels.data();
    if (im->orientation[0] + im->orientation[1] + im->orientation[2] < 0)
        for (int64_t r = 0; r < nr; ++r) std::reverse(p + r * nc, p + (r + 1) * nc);
    if (im->orientation[3] + im->orientation[4] + im->orientation[5] < 0)
        for (int64_t r = 0; r < nr / 2; ++r) std::swap_ranges(p + r * nc, p + (r + 1) * nc, p + (nr - 1 - r) * nc);
    return 1;
}

int KZdicom_read_pixels(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* im,
                        int with_pixels) {
    if (element != 0x0010 || !with_pixels) {
        skip_bounded(f, length);
        return 1;
    }
    if (!image_size_ok(im)) return -1;
    const int64_t n = static_cast<int64_t>(im->columns) * im->rows;
    const bool rgb = im->bits_allocated == 8 && im->samples_per_pixel == 3 && im->rgb &&
                     im->pixel_representation == 0 && im->rescale_slope >= 0 && im->rescale_intercept >= 0;
    // a value shorter than the image needs is taken as compressed; one shorter than it says is cut
    const uint64_t need = static_cast<uint64_t>(n) * (rgb ? 3 : im->bits_allocated / 8);
    if (need > length || need > f.remaining()) return -1;
    SampleRule rule;
    if (!sample_rule(im, &rule)) return -1;
    if (im->bits_allocated == 16 && !rgb) {
        // read into the pixels and convert in place: sample i's bytes are out[i]'s
        im->pixels.resize(static_cast<size_t>(n));
        const uint8_t* b = reinterpret_cast<const uint8_t*>(im->pixels.data());
        if (!f.bytes(im->pixels.data(), static_cast<size_t>(need))) return -1;
        int16_t* p = im->pixels.data();
        if (mode & KZ_DICOM_SWAP)
            convert_samples(rule, n, [b](int64_t i) -> uint32_t { return be16(b + 2 * i); }, p);
        else if constexpr (std::endian::native == std::endian::little)
            // each sample read and rewritten through the same element, which the optimiser can work on in rows
            convert_samples(rule, n, [p](int64_t i) -> uint32_t { return static_cast<uint16_t>(p[i]); }, p);
        else
            convert_samples(rule, n, [b](int64_t i) -> uint32_t { return le16(b + 2 * i); }, p);
    } else {
        std::vector<uint8_t> raw(static_cast<size_t>(need));
        if (!f.bytes(raw.data(), raw.size())) return -1;
        im->pixels.assign(static_cast<size_t>(n), 0);
        int16_t* out = im->pixels.data();
        const uint8_t* c = raw.data();
        if (rgb) {
            for (int64_t i = 0; i < n; ++i, c += 3) out[i] = static_cast<int16_t>((30 * c[0] + 59 * c[1] + 11 * c[2]) / 100);
        } else {
            convert_samples(rule, n, [c](int64_t i) -> uint32_t { return c[i]; }, out);
        }
    }
    skip_bounded(f, length - need);
    return KZdicom_post_process(im);
}

int KZdicom_read_lsjpeg(BinReader& f, uint8_t mode, const char* tsyntax, KdicomImage* im, int with_pixels) {
    if (!with_pixels) {
        KZdicom_skip_undefined(f, mode);
        return 1;
    }
    if (!is_syntax(tsyntax, KZ_DICOM_TS_LOSSLESS) || !image_size_ok(im) || im->samples_per_pixel != 1) return -1;
    // the basic offset table, then the first fragment; encapsulated items are little-endian
    uint16_t g = 0, e = 0;
    uint32_t len = 0;
    if (KZdicom_read_tag_head(f, 0, &g, &e, &len) != 1 || g != 0xFFFE || e != 0xE000) return -1;
    if (len == KZ_DICOM_UNDEFINED || !skip_bounded(f, len)) return -1;
    if (KZdicom_read_tag_head(f, 0, &g, &e, &len) != 1 || g != 0xFFFE || e != 0xE000) return -1;
    if (len == 0 || len == KZ_DICOM_UNDEFINED || len > f.remaining()) return -1;
    // every sample takes at least one bit of the fragment
    if (static_cast<uint64_t>(im->columns) * static_cast<uint64_t>(im->rows) > 8ull * len) return -1;
    // one fragment buffer per thread, kept between files of a series unless it grew large
    thread_local std::vector<uint8_t> frag;
    if (frag.size() < len) frag.resize(len);
    const bool read = f.bytes(frag.data(), len);
    const int decoded = read ? KZdicom_lsjpeg_decode(frag.data(), len, im) : -1;
    if (frag.size() > (16u << 20)) std::vector<uint8_t>().swap(frag);
    if (decoded != 1) return -1;
    KZdicom_skip_undefined(f, 0);
    return KZdicom_post_process(im);
}

// ---------------- whole file ----------------

namespace {

using GroupReader = int (*)(BinReader&, uint8_t, uint16_t, uint32_t, KdicomImage*);
struct GroupRule {
    uint16_t group;
    GroupReader read;
};
const GroupRule kGroups[] = {
    {0x0008, KZdicom_read_group0008}, {0x0010, KZdicom_read_group0010}, {0x0018, KZdicom_read_group0018},
    {0x0020, KZdicom_read_group0020}, {0x0028, KZdicom_read_group0028},
};

}  // namespace

int KZdicom_read_tags(const char* path, uint8_t mode, const char* tsyntax, KdicomImage* im, int with_pixels) {
    BinReader f;
    if (!path || !f.open(path)) return -1;
    const uint64_t start = (mode & (KZ_DICOM_IMPLICIT | KZ_DICOM_EXPLICIT)) ? 132 : 0;
    if (start > f.size()) return 0;
    f.seek(start);
    bool met = false;
    for (;;) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        char vr[2];
        if (KZdicom_read_tag_head_vr(f, mode, &g, &e, &len, vr) != 1) break;
        if (g == 0x7FE0) {
            const int r = len == KZ_DICOM_UNDEFINED ? KZdicom_read_lsjpeg(f, mode, tsyntax, im, with_pixels)
                                                     : KZdicom_read_pixels(f, mode, e, len, im, with_pixels);
            if (r != 1) return -1;
            met = true;
            continue;
        }
        const GroupRule* rule = nullptr;
        for (const GroupRule& gr : kGroups)
            if (gr.group == g) rule = &gr;
        if (rule && len != KZ_DICOM_UNDEFINED)
            rule->read(f, mode, e, len, im);
        else
            KZdicom_skip_value(f, mode, g, e, len, vr);
    }
    if (!met) return 0;
    // pixels asked for and met only as other elements of the group (such as its group length): none to give
    return with_pixels && im->pixels.empty() ? -1 : 1;
}
