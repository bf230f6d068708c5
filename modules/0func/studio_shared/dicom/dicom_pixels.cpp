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

// The rule of the image's samples; the rescale that of the given frame where the frames have their own.
bool sample_rule(const KdicomImage* im, SampleRule* rule, int32_t frame = 0) {
    int32_t nbytes = 0;
    if (KZdicom_pixel_calc(im, &nbytes, &rule->mask, &rule->shift, &rule->sign, &rule->extend) != 1) return false;
    rule->slope = im->rescale_slope;
    rule->intercept = im->rescale_intercept;
    if (frame >= 0 && im->frame_rescale.size() >= 2 * (static_cast<size_t>(frame) + 1)) {
        rule->slope = im->frame_rescale[2 * static_cast<size_t>(frame)];
        rule->intercept = im->frame_rescale[2 * static_cast<size_t>(frame) + 1];
    }
    return true;
}

// n samples into the image's values; raw(i) gives sample i as stored. A large image goes through a table of
// every stored value. out may share memory with the samples as long as sample i lies at or after out[i]'s bytes.
// Gives the count of samples whose value lay outside int16 and were saturated.
template <class Raw>
int64_t convert_samples(const SampleRule& rule, int64_t n, Raw raw, int16_t* out) {
    int64_t clamped = 0;
    // slope 1 and a whole intercept (as CT series store them): the stored value plus the intercept, saturated,
    // worked in integers, which give exactly what the rule's doubles give for such values, a whole row of samples
    // at a time
    if (rule.slope == 1.0 && std::fabs(rule.intercept) <= 1048576.0 && rule.intercept == std::trunc(rule.intercept)) {
        const int32_t add = static_cast<int32_t>(rule.intercept), shift = rule.shift;
        const uint32_t mask = rule.mask, sign = rule.sign, extend = rule.extend;
        // every stored value's sum within int16 (a CT series' 12 bits and its intercept): nothing is clamped, and
        // the sum taken modulo 2^16 (the sign extension by the sign bit's flip) is the sum itself, in 16-bit lanes
        const int64_t least = sign ? -int64_t{sign} : 0, most = sign ? int64_t{sign} - 1 : int64_t{mask};
        if (mask <= 0xFFFF && least + add >= -32768 && most + add <= 32767) {
            const uint16_t m16 = static_cast<uint16_t>(mask), s16 = static_cast<uint16_t>(sign),
                           a16 = static_cast<uint16_t>(add);
            for (int64_t i = 0; i < n; ++i) {
                const uint16_t v = static_cast<uint16_t>(raw(i) >> shift) & m16;
                out[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>((v ^ s16) - s16) + a16));
            }
            return 0;
        }
        for (int64_t i = 0; i < n; ++i) {
            uint32_t v = (raw(i) >> shift) & mask;
            if (v & sign) v |= extend;
            const int32_t r = static_cast<int32_t>(v) + add;
            clamped += (r < -32768) | (r > 32767);
            out[i] = static_cast<int16_t>(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
        }
        return clamped;
    }
    // a value is clamped when its rescale lies beyond int16
    auto beyond = [&rule](uint32_t v) {
        if (v & rule.sign) v |= rule.extend;
        const double r = (rule.sign ? static_cast<double>(static_cast<int32_t>(v)) : static_cast<double>(v)) *
                             rule.slope + rule.intercept;
        return r > 32767.0 || r < -32768.0;
    };
    const int64_t values = int64_t{rule.mask} + 1;
    if (n > values / 2) {
        std::vector<int16_t> table(static_cast<size_t>(values));
        std::vector<uint8_t> over(static_cast<size_t>(values));
        for (int64_t v = 0; v < values; ++v) {
            table[static_cast<size_t>(v)] = rule.value(static_cast<uint32_t>(v));
            over[static_cast<size_t>(v)] = beyond(static_cast<uint32_t>(v));
        }
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t v = rule.stored(raw(i));
            clamped += over[v];
            out[i] = table[v];
        }
    } else {
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t v = rule.stored(raw(i));
            clamped += beyond(v);
            out[i] = rule.value(v);
        }
    }
    return clamped;
}

}  // namespace

bool kzdicom::convert_u16(const KdicomImage* im, int32_t frame, const uint16_t* raw, int32_t shl, int64_t n,
                          int16_t* out, int64_t* clamped) {
    SampleRule rule;
    if (!sample_rule(im, &rule, frame)) return false;
    int64_t c = 0;
    if (shl == 0)
        c = convert_samples(rule, n, [raw](int64_t i) -> uint32_t { return raw[i]; }, out);
    else
        c = convert_samples(rule, n, [raw, shl](int64_t i) -> uint32_t { return (uint32_t{raw[i]} << shl) & 0xFFFF; },
                            out);
    if (clamped) *clamped += c;
    return true;
}

bool kzdicom::convert_u8(const KdicomImage* im, int32_t frame, const uint8_t* raw, int64_t n, int16_t* out,
                         int64_t* clamped) {
    SampleRule rule;
    if (!sample_rule(im, &rule, frame)) return false;
    const int64_t c = convert_samples(rule, n, [raw](int64_t i) -> uint32_t { return raw[i]; }, out);
    if (clamped) *clamped += c;
    return true;
}

namespace {

// The image's frames and samples are within what the reader takes; -1 with the reason when not.
int image_size_ok(KdicomImage* im) {
    if (im->nframes < 1) im->nframes = 1;
    if (static_cast<int64_t>(im->columns) * im->rows * im->nframes > KZ_DICOM_MAX_SAMPLES)
        return refuse(im, "the image's samples are more than the reader takes");
    return 1;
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
    // every frame by the image's orientation
    const int64_t frames = static_cast<int64_t>(im->pixels.size()) / (nc * nr);
    for (int64_t k = 0; k < frames; ++k) {
        int16_t* p = im->pixels.data() + k * nc * nr;
        if (im->orientation[0] + im->orientation[1] + im->orientation[2] < 0)
            for (int64_t r = 0; r < nr; ++r) std::reverse(p + r * nc, p + (r + 1) * nc);
        if (im->orientation[3] + im->orientation[4] + im->orientation[5] < 0)
            for (int64_t r = 0; r < nr / 2; ++r) std::swap_ranges(p + r * nc, p + (r + 1) * nc, p + (nr - 1 - r) * nc);
    }
    return 1;
}

int kzdicom::colour_rule(const char* photometric, int32_t spp, Samples from, Colour* rule, std::string* why) {
    const std::string pi = photometric ? photometric : "";
    const std::string name = pi.empty() ? "an image without Photometric Interpretation" : pi;
    if (spp < 1) spp = 1;
    if (pi == "PALETTE COLOR") {
        *why = "PALETTE COLOR images are not read: their samples are indexes into a colour table, not values";
        return -1;
    }
    if (spp == 1) {
        if (pi.empty() || pi == "MONOCHROME1" || pi == "MONOCHROME2") {
            *rule = Colour::Mono;
            return 1;
        }
    } else if (spp == 3) {
        const bool native = from == Samples::Native;
        if (pi == "RGB") {
            *rule = Colour::Rgb;
            return 1;
        }
        if (pi == "YBR_FULL" || (!native && pi.rfind("YBR_", 0) == 0 && pi != "YBR_RCT" && pi != "YBR_ICT")) {
            *rule = Colour::Ybr;
            return 1;
        }
        if (native && (pi == "YBR_FULL_422" || pi == "YBR_PARTIAL_422")) {
            *rule = Colour::Ybr422;
            return 1;
        }
        if (native && (pi == "YBR_PARTIAL_420" || pi == "YBR_RCT" || pi == "YBR_ICT")) {
            *why = pi + " images are not read in native pixel data (they belong to compressed pixel data only)";
            return -1;
        }
    }
    *why = name + " images of " + std::to_string(spp) + " sample" + (spp == 1 ? "" : "s") +
           " per pixel are not read";
    return -1;
}

namespace {

// The native layout the header declares: its bytes (INT64_MAX for a claim beyond 64 bits) and colour rule, or -1
// with the reason when the reader does not read such samples.
int64_t native_layout(const KdicomImage* im, Colour* colour, std::string* why) {
    if (im->columns < 1 || im->rows < 1) {
        *why = "the image has no size (rows or columns missing)";
        return -1;
    }
    if (im->bits_allocated != 8 && im->bits_allocated != 16) {
        *why = "bits allocated " + std::to_string(im->bits_allocated) + " are not read";
        return -1;
    }
    if (colour_rule(im->photometric, im->samples_per_pixel, Samples::Native, colour, why) != 1) return -1;
    if (*colour == Colour::Ybr422 && im->columns % 2) {
        *why = std::string(im->photometric) + " images of an odd number of columns are not read";
        return -1;
    }
    const uint64_t per = *colour == Colour::Mono ? 1 : *colour == Colour::Ybr422 ? 2 : 3;
    uint64_t n = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(im->columns), static_cast<uint64_t>(im->rows), &n) ||
        __builtin_mul_overflow(n, static_cast<uint64_t>(std::max(im->nframes, 1)), &n) ||
        __builtin_mul_overflow(n, per * static_cast<uint64_t>(im->bits_allocated / 8), &n) ||
        n > static_cast<uint64_t>(INT64_MAX))
        return INT64_MAX;
    return static_cast<int64_t>(n);
}

}  // namespace

int64_t KZdicom_native_bytes(const KdicomImage* im, std::string* why) {
    Colour colour = Colour::Mono;
    std::string reason;
    const int64_t n = native_layout(im, &colour, &reason);
    if (why) *why = reason;
    return n;
}

int KZdicom_read_pixels(BinReader& f, uint8_t mode, uint16_t element, uint32_t length, KdicomImage* im,
                        int with_pixels) {
    if (element != 0x0010 || !with_pixels) {
        skip_bounded(f, length);
        return 1;
    }
    Colour colour = Colour::Mono;
    std::string why;
    const int64_t layout = native_layout(im, &colour, &why);
    if (layout < 0) return refuse(im, why);
    if (image_size_ok(im) != 1) return -1;
    const int64_t nf = static_cast<int64_t>(im->columns) * im->rows, n = nf * im->nframes;
    // a value shorter than the image needs is taken as compressed; one longer than the file is cut
    const uint64_t need = static_cast<uint64_t>(layout);
    if (need > length)
        return refuse(im, "the pixel data hold " + std::to_string(length) + " bytes where the image needs " +
                              std::to_string(need));
    if (length > f.remaining())
        return refuse(im, "the file ends inside its pixel data (" + std::to_string(f.remaining()) + " of " +
                              std::to_string(length) + " bytes)");
    SampleRule rule;
    if (!sample_rule(im, &rule)) return -1;
    int64_t clamped = 0;
    if (im->bits_allocated == 16 && colour == Colour::Mono) {
        // read into the pixels and convert in place, frame by frame by each frame's rescale: sample i's bytes are
        // out[i]'s
        im->pixels.resize(static_cast<size_t>(n));
        if (!f.bytes(im->pixels.data(), static_cast<size_t>(need))) return -1;
        for (int32_t k = 0; k < im->nframes; ++k) {
            if (!sample_rule(im, &rule, k)) return -1;
            int16_t* p = im->pixels.data() + nf * k;
            const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
            if (mode & KZ_DICOM_SWAP)
                clamped += convert_samples(rule, nf, [b](int64_t i) -> uint32_t { return be16(b + 2 * i); }, p);
            else if constexpr (std::endian::native == std::endian::little)
                // each sample read and rewritten through the same element, which the optimiser can work on in rows
                clamped +=
                    convert_samples(rule, nf, [p](int64_t i) -> uint32_t { return static_cast<uint16_t>(p[i]); }, p);
            else
                clamped += convert_samples(rule, nf, [b](int64_t i) -> uint32_t { return le16(b + 2 * i); }, p);
        }
    } else {
        std::vector<uint8_t> raw(static_cast<size_t>(need));
        if (!f.bytes(raw.data(), raw.size())) return -1;
        im->pixels.assign(static_cast<size_t>(n), 0);
        const int32_t nbytes = im->bits_allocated / 8;
        const bool swap = mode & KZ_DICOM_SWAP;
        const uint64_t frame_bytes = need / static_cast<uint64_t>(im->nframes);
        for (int32_t k = 0; k < im->nframes; ++k) {
            int16_t* out = im->pixels.data() + nf * k;
            const uint8_t* c = raw.data() + frame_bytes * static_cast<uint64_t>(k);
            // sample j of the frame as stored
            auto at = [c, nbytes, swap](int64_t j) -> uint32_t {
                return nbytes == 1 ? c[j] : swap ? be16(c + 2 * j) : le16(c + 2 * j);
            };
            if (colour == Colour::Mono) {
                if (!sample_rule(im, &rule, k)) return -1;
                clamped += convert_samples(rule, nf, at, out);
            } else if (colour == Colour::Ybr422) {
                // Y Y Cb Cr for each two pixels of a row
                for (int64_t i = 0; i < nf; ++i) out[i] = colour_grey(colour, at((i / 2) * 4 + (i % 2)), 0, 0);
            } else if (im->planar_configuration == 1) {
                for (int64_t i = 0; i < nf; ++i) out[i] = colour_grey(colour, at(i), at(nf + i), at(2 * nf + i));
            } else {
                for (int64_t i = 0; i < nf; ++i)
                    out[i] = colour_grey(colour, at(3 * i), at(3 * i + 1), at(3 * i + 2));
            }
        }
    }
    im->clamped += clamped;
    skip_bounded(f, length - need);
    if (!im->decoder[0]) std::snprintf(im->decoder, sizeof im->decoder, "native");
    return KZdicom_post_process(im);
}

int KZdicom_read_lsjpeg(BinReader& f, uint8_t mode, const char* tsyntax, KdicomImage* im, int with_pixels) {
    if (read_encapsulated(f, mode, tsyntax, nullptr, im, with_pixels) != 1) return -1;
    return with_pixels ? KZdicom_post_process(im) : 1;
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

namespace {

constexpr int32_t kMaxFrames = 1 << 20;  // frames given values of their own

// Frame geometry and values as the file gives them: per frame from the per-frame functional groups, else from the
// shared ones, else (a single frame) from the image's own elements. The image's own position and orientation,
// when the file has none at the top level, become its first frame's. Slice thickness and rescale go per frame
// likewise, a frame without its own value taking the image's element; the image's own become the first frame's.
struct Geometry {
    FrameGroups frame, shared;
    bool have_pos = false, have_ori = false, have_spacing = false;
    bool settled = false;
    double own_thickness = 0, own_slope = 1, own_intercept = 0;  // the image's elements, as read

    void settle(KdicomImage* im) {
        if (!settled) {
            own_thickness = im->slice_thickness;
            own_slope = im->rescale_slope;
            own_intercept = im->rescale_intercept;
            settled = true;
        }
        const int32_t nf = std::max(im->nframes, 1);
        im->frame_position.clear();
        im->frame_orientation.clear();
        im->frame_thickness.clear();
        im->frame_rescale.clear();
        // a header that claims more frames than any file holds gets no values per frame (its pixels are refused)
        if (nf > kMaxFrames) return;
        auto pick = [nf](const std::vector<std::vector<double>>& per, const std::vector<std::vector<double>>& shared,
                         const double* own, bool have_own, size_t width, std::vector<double>* out) {
            bool any = false;
            std::vector<double> all;
            for (int32_t k = 0; k < nf; ++k) {
                const std::vector<double>* v = nullptr;
                if (static_cast<size_t>(k) < per.size() && per[static_cast<size_t>(k)].size() == width)
                    v = &per[static_cast<size_t>(k)];
                else if (!shared.empty() && shared[0].size() == width)
                    v = &shared[0];
                if (v) {
                    all.insert(all.end(), v->begin(), v->end());
                    any = true;
                } else if (have_own && nf == 1) {
                    all.insert(all.end(), own, own + width);
                    any = true;
                } else {
                    return;  // a frame without its value: none are given
                }
            }
            if (any) *out = all;
        };
        pick(frame.pos, shared.pos, im->position, have_pos, 3, &im->frame_position);
        pick(frame.ori, shared.ori, im->orientation, have_ori, 6, &im->frame_orientation);
        // the pixel spacing of an enhanced file: the shared one, else the first frame's
        if (!have_spacing) {
            const std::vector<std::vector<double>>& from = !shared.spacing.empty() ? shared.spacing : frame.spacing;
            if (!from.empty() && from[0].size() == 2) std::copy_n(from[0].begin(), 2, im->pixel_spacing);
        }
        if (!have_pos && im->frame_position.size() >= 3) std::copy_n(im->frame_position.begin(), 3, im->position);
        if (!have_ori && im->frame_orientation.size() >= 6) std::copy_n(im->frame_orientation.begin(), 6, im->orientation);
        // one value per frame: its own group's, else the shared group's, else the image's element
        auto given = [](const std::vector<std::vector<double>>& per, const std::vector<std::vector<double>>& sh) {
            for (const std::vector<double>& v : per)
                if (v.size() == 1) return true;
            return !sh.empty() && sh[0].size() == 1;
        };
        auto value = [](const std::vector<std::vector<double>>& per, const std::vector<std::vector<double>>& sh,
                        int32_t k, double own) {
            if (static_cast<size_t>(k) < per.size() && per[static_cast<size_t>(k)].size() == 1)
                return per[static_cast<size_t>(k)][0];
            return !sh.empty() && sh[0].size() == 1 ? sh[0][0] : own;
        };
        im->slice_thickness = own_thickness;
        if (given(frame.thickness, shared.thickness)) {
            for (int32_t k = 0; k < nf; ++k)
                im->frame_thickness.push_back(value(frame.thickness, shared.thickness, k, own_thickness));
            im->slice_thickness = im->frame_thickness[0];
        }
        im->rescale_slope = own_slope;
        im->rescale_intercept = own_intercept;
        if (given(frame.slope, shared.slope) || given(frame.intercept, shared.intercept)) {
            for (int32_t k = 0; k < nf; ++k) {
                im->frame_rescale.push_back(value(frame.slope, shared.slope, k, own_slope));
                im->frame_rescale.push_back(value(frame.intercept, shared.intercept, k, own_intercept));
            }
            im->rescale_slope = im->frame_rescale[0];
            im->rescale_intercept = im->frame_rescale[1];
        }
    }
};

void copy_syntax(KdicomImage* im, const char* tsyntax) {
    std::memset(im->tsyntax, 0, sizeof im->tsyntax);
    if (!tsyntax) return;
    size_t n = std::strlen(tsyntax);
    while (n > 0 && tsyntax[n - 1] == ' ') --n;
    std::memcpy(im->tsyntax, tsyntax, std::min(n, sizeof im->tsyntax - 1));
}

}  // namespace

int KZdicom_read_tags(const char* path, uint8_t mode, const char* tsyntax, KdicomImage* im, int with_pixels) {
    const bool pixels = with_pixels == 1;  // KZ_DICOM_PIXEL_CLAIM reads the header and checks compressed data
    InflatedFile inflated;  // outlives the reader that reads it
    BinReader f;
    if (!path || !f.open(path)) return refuse(im, "the file cannot be opened");
    copy_syntax(im, tsyntax);
    if (is_syntax(tsyntax, KZ_DICOM_TS_DEFLATE)) {
        std::string why;
        if (!open_inflated(path, f, &inflated, &why)) return refuse(im, why);
    }
    const uint64_t start = (mode & (KZ_DICOM_IMPLICIT | KZ_DICOM_EXPLICIT)) ? 132 : 0;
    if (start > f.size()) return 0;
    f.seek(start);
    bool met = false, pixels_met = false;
    Geometry geo;
    uint32_t last = 0;
    for (bool first = true;; first = false) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        char vr[2];
        if (KZdicom_read_tag_head_vr(f, mode, &g, &e, &len, vr) != 1) break;
        if (KZdicom_tag_repeats(&last, first, g, e, len)) break;
        // what describes the pixels comes before them: the pixels are read by the description met so far
        const bool describes = (g == 0x7FE0 && e == 0x0010) || g == 0x0028 || (g == 0x5200 && (e == 0x9229 || e == 0x9230));
        if (pixels_met && describes) {
            char tag[16];
            std::snprintf(tag, sizeof tag, "(%04X,%04X)", g, e);
            KZdicom_image_free(im);
            return refuse(im, std::string("the element ") + tag + " that describes the image follows its pixel data");
        }
        if (g == 0x7FE0) {
            geo.settle(im);  // the mirroring goes by the frames' orientation
            int r = 1;
            if (len == KZ_DICOM_UNDEFINED) {
                r = read_encapsulated(f, mode, tsyntax, path, im, with_pixels);
                if (r == 1 && pixels) r = KZdicom_post_process(im);
            } else {
                r = KZdicom_read_pixels(f, mode, e, len, im, pixels ? 1 : 0);
            }
            if (r != 1) return -1;
            if (pixels && inflated.fp && std::strcmp(im->decoder, "native") == 0)
                std::snprintf(im->decoder, sizeof im->decoder, "zlib + native");
            met = true;
            pixels_met = pixels_met || e == 0x0010;
            continue;
        }
        if (g == 0x5200 && (e == 0x9229 || e == 0x9230)) {
            read_functional_groups(f, mode, len, vr, e == 0x9229 ? &geo.shared : &geo.frame);
            continue;
        }
        if (g == 0x0020 && e == 0x0032) geo.have_pos = true;
        if (g == 0x0020 && e == 0x0037) geo.have_ori = true;
        if (g == 0x0028 && e == 0x0030) geo.have_spacing = true;
        const GroupRule* rule = nullptr;
        for (const GroupRule& gr : kGroups)
            if (gr.group == g) rule = &gr;
        if (rule && len != KZ_DICOM_UNDEFINED)
            rule->read(f, mode, e, len, im);
        else
            KZdicom_skip_value(f, mode, g, e, len, vr);
    }
    geo.settle(im);
    if (!met) return 0;
    // pixels asked for and met only as other elements of the group (such as its group length): none to give
    if (pixels && im->pixels.empty()) return refuse(im, "the file holds no pixel data");
    // a read gives exactly the pixels its header declares
    const uint64_t declared = static_cast<uint64_t>(std::max(im->rows, 0)) * static_cast<uint64_t>(std::max(im->columns, 0)) *
                              static_cast<uint64_t>(std::max(im->nframes, 0));
    if (pixels && im->pixels.size() != declared) {
        const size_t got = im->pixels.size();
        KZdicom_image_free(im);
        return refuse(im, "the pixels read are " + std::to_string(got) + " where the header declares " +
                              std::to_string(im->columns) + " x " + std::to_string(im->rows) + " x " +
                              std::to_string(im->nframes));
    }
    return 1;
}
