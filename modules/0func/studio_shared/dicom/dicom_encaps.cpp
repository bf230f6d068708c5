// Encapsulated pixel data: the fragments and the frames they make, decoded by the reader itself (RLE lossless,
// lossless JPEG of process 14 with any predictor) or by the decoding program (every other syntax), and the stored
// samples of a frame turned into the image's values.
#include <algorithm>
#include <cstring>

#include "KZdicom.h"
#include "dicom_internal.h"

using kz::BinReader;
using namespace kzdicom;

namespace {

struct Fragment {
    uint64_t offset;
    uint32_t length;
};

// The Basic Offset Table and the fragments, up to and past the sequence delimiter; their data are passed over.
int read_fragments(BinReader& f, std::vector<uint32_t>* bot, std::vector<Fragment>* frags, std::string* why) {
    for (bool first = true;; first = false) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        if (KZdicom_read_tag_head(f, 0, &g, &e, &len) != 1) {
            // a file that ends after a whole fragment without the delimiter holds its data
            if (!frags->empty() && f.remaining() == 0) return 1;
            *why = "the pixel data end before their last fragment";
            return -1;
        }
        if (g == 0xFFFE && e == 0xE0DD) return 1;
        if (g != 0xFFFE || e != 0xE000 || len == KZ_DICOM_UNDEFINED) {
            *why = "the encapsulated pixel data hold something that is not a fragment";
            return -1;
        }
        if (len > f.remaining()) {
            *why = "a pixel data fragment of " + std::to_string(len) + " bytes runs past the end of the file";
            return -1;
        }
        if (first) {
            for (uint32_t k = 0; k + 4 <= len; k += 4) {
                uint8_t b[4];
                if (!f.bytes(b, 4)) return -1;
                bot->push_back(le32(b));
            }
            f.skip(len % 4);
            continue;
        }
        frags->push_back({f.tell(), len});
        f.skip(len);
    }
}

// The fragments of each frame: by the offset table when it names every frame, one fragment a frame when their
// counts agree, all of them for a single frame, else a new frame at each fragment that starts a JPEG image.
bool group_frames(BinReader& f, const std::vector<uint32_t>& bot, const std::vector<Fragment>& frags, int32_t nframes,
                  std::vector<std::vector<Fragment>>* frames) {
    frames->clear();
    if (frags.empty()) return false;
    if (nframes == 1) {
        frames->push_back(frags);
        return true;
    }
    if (static_cast<int64_t>(frags.size()) == nframes) {
        for (const Fragment& fr : frags) frames->push_back({fr});
        return true;
    }
    if (static_cast<int64_t>(bot.size()) == nframes) {
        // offsets count from the first fragment's item header
        const uint64_t base = frags[0].offset - 8;
        for (int32_t k = 0; k < nframes; ++k) {
            const uint64_t from = base + bot[static_cast<size_t>(k)];
            const uint64_t to = k + 1 < nframes ? base + bot[static_cast<size_t>(k) + 1] : UINT64_MAX;
            std::vector<Fragment> one;
            for (const Fragment& fr : frags)
                if (fr.offset - 8 >= from && fr.offset - 8 < to) one.push_back(fr);
            if (one.empty()) return false;
            frames->push_back(one);
        }
        return true;
    }
    for (const Fragment& fr : frags) {
        uint8_t b[2] = {0, 0};
        const bool soi = fr.length >= 2 && f.read_at(fr.offset, b, 2) && b[0] == 0xFF && b[1] == 0xD8;
        if (soi || frames->empty())
            frames->push_back({fr});
        else
            frames->back().push_back(fr);
    }
    return static_cast<int64_t>(frames->size()) == nframes;
}

uint64_t frame_bytes(const std::vector<Fragment>& frame) {
    uint64_t n = 0;
    for (const Fragment& fr : frame) n += fr.length;
    return n;
}

bool read_frame(BinReader& f, const std::vector<Fragment>& frame, std::vector<uint8_t>* buf) {
    buf->resize(static_cast<size_t>(frame_bytes(frame)));
    uint64_t at = 0;
    for (const Fragment& fr : frame) {
        if (!f.read_at(fr.offset, buf->data() + at, fr.length)) return false;
        at += fr.length;
    }
    return true;
}

// The size a compressed frame declares in its own header: a JPEG 2000 codestream's SIZ (bare or inside JP2
// boxes), or the frame header of JPEG (SOF0-SOF15) and JPEG-LS (SOF55). false when none is found.
bool coded_size(const uint8_t* p, size_t n, uint32_t* w, uint32_t* h) {
    for (size_t i = 0; i + 4 <= n; ++i) {
        if (p[i] != 0xFF) continue;
        if (p[i + 1] == 0x4F && p[i + 2] == 0xFF && p[i + 3] == 0x51) {
            // SOC, SIZ: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz
            if (i + 24 > n) return false;
            const uint8_t* z = p + i + 4;
            const uint32_t xs = be32(z + 4), ys = be32(z + 8), xo = be32(z + 12), yo = be32(z + 16);
            if (xo > xs || yo > ys) return false;
            *w = xs - xo;
            *h = ys - yo;
            return true;
        }
        if (p[i + 1] == 0xD8) {
            // JPEG: marker segments from SOI on, by their lengths
            size_t k = i + 2;
            while (k + 4 <= n) {
                if (p[k] != 0xFF) return false;
                const uint8_t m = p[k + 1];
                if (m == 0xFF) {
                    ++k;
                    continue;
                }
                const size_t len = (static_cast<size_t>(p[k + 2]) << 8) | p[k + 3];
                const bool sof = (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xF7;
                if (sof) {
                    if (k + 9 > n) return false;
                    *h = (static_cast<uint32_t>(p[k + 5]) << 8) | p[k + 6];
                    *w = (static_cast<uint32_t>(p[k + 7]) << 8) | p[k + 8];
                    return true;
                }
                if (m == 0xDA || len < 2) return false;
                k += 2 + len;
            }
            return false;
        }
    }
    return false;
}

// Every frame's own header declares the image's size, so that the decoding program is handed only frames whose
// decoded size is the header's. -1 with the reason when one does not.
int check_coded_sizes(BinReader& f, const std::vector<uint32_t>& bot, const std::vector<Fragment>& frags,
                      KdicomImage* im) {
    std::vector<std::vector<Fragment>> frames;
    if (!group_frames(f, bot, frags, im->nframes, &frames)) frames = {{frags[0]}};
    std::vector<uint8_t> head;
    for (size_t k = 0; k < frames.size(); ++k) {
        const Fragment& first = frames[k][0];
        uint32_t w = 0, h = 0;
        bool found = false;
        for (const uint32_t want : {64u << 10, 1u << 20}) {
            head.resize(std::min<uint32_t>(first.length, want));
            if (!f.read_at(first.offset, head.data(), head.size())) return refuse(im, "a pixel data fragment cannot be read");
            found = coded_size(head.data(), head.size(), &w, &h);
            if (found || head.size() == first.length) break;
        }
        if (!found) return refuse(im, "frame " + std::to_string(k + 1) + " holds no JPEG or JPEG 2000 frame header");
        if (w != static_cast<uint32_t>(im->columns) || h != static_cast<uint32_t>(im->rows))
            return refuse(im, "frame " + std::to_string(k + 1) + " is coded as " + std::to_string(w) + " x " +
                                  std::to_string(h) + " where the header declares " + std::to_string(im->columns) +
                                  " x " + std::to_string(im->rows));
    }
    return 1;
}

void set_decoder(KdicomImage* im, const char* what) {
    std::snprintf(im->decoder, sizeof im->decoder, "%s", what);
}

}  // namespace

// A file's frames may take kFramesBudget whatever their coded size: flat images (blank frames, scan borders,
// padding) are coded far below any fixed ratio, and this much is what reading any small file may take. Beyond it
// compressed data are never smaller than kMaxRatio's share of what they decode to, with kFrameSlack per frame.
uint64_t KZdicom_most_decoded(uint64_t coded, int64_t frames) {
    constexpr uint64_t kFramesBudget = 64u << 20;
    constexpr uint64_t kMaxRatio = 1100;
    constexpr uint64_t kFrameSlack = 1u << 20;
    return std::max(kFramesBudget, kMaxRatio * coded + kFrameSlack * static_cast<uint64_t>(std::max<int64_t>(frames, 1)));
}

namespace {

// The fewest bytes of coded data that make the image's frames, by the densest their codec packs samples: an RLE
// frame's 64-byte header and each of its byte planes at 128 bytes in 2; lossless JPEG a bit a sample; a JPEG DCT
// frame a bit an 8 x 8 block; JPEG-LS a bit a row. 0 for the codecs whose densest packing bounds nothing (JPEG
// 2000, whose empty code blocks take next to nothing): those are bounded by KZdicom_most_decoded alone.
uint64_t least_coded(const char* ts, const KdicomImage* im, int32_t spp, int32_t nbytes) {
    const uint64_t cols = static_cast<uint64_t>(im->columns), rows = static_cast<uint64_t>(im->rows);
    const uint64_t frames = static_cast<uint64_t>(std::max(im->nframes, 1)), n = cols * rows;
    const uint64_t planes = static_cast<uint64_t>(spp) * static_cast<uint64_t>(nbytes);
    if (is_syntax(ts, KZ_DICOM_TS_RLE)) return frames * (64 + planes * 2 * ((n + 127) / 128));
    if (is_syntax(ts, KZ_DICOM_TS_LOSSLESS) || is_syntax(ts, KZ_DICOM_TS_LOSSLESS14))
        return frames * ((n * static_cast<uint64_t>(spp) + 7) / 8);
    if (is_syntax(ts, "1.2.840.10008.1.2.4.50") || is_syntax(ts, "1.2.840.10008.1.2.4.51"))
        return frames * ((((cols + 7) / 8) * ((rows + 7) / 8) + 7) / 8);
    if (is_syntax(ts, "1.2.840.10008.1.2.4.80") || is_syntax(ts, "1.2.840.10008.1.2.4.81"))
        return frames * ((rows + 7) / 8);
    return 0;
}

}  // namespace

bool kzdicom::is_syntax(const char* ts, const char* want) {
    if (!ts) return false;
    size_t n = std::strlen(ts);
    while (n > 0 && (ts[n - 1] == ' ' || ts[n - 1] == 0)) --n;
    return n == std::strlen(want) && std::memcmp(ts, want, n) == 0;
}

bool kzdicom::ends_with_end_marker(const uint8_t* b, uint64_t len) {
    while (len > 0 && (b[len - 1] == 0x00 || b[len - 1] == 0xFF)) --len;
    return len >= 2 && b[len - 2] == 0xFF && b[len - 1] == 0xD9;
}

int kzdicom::refuse(KdicomImage* im, const std::string& why) {
    if (!im->reason[0]) std::snprintf(im->reason, sizeof im->reason, "%s", why.c_str());
    return -1;
}

int kzdicom::rle_decode_frame(const uint8_t* data, uint64_t length, int64_t pixels, int32_t spp, int32_t nbytes,
                              uint8_t* out, std::string* why) {
    if (length < 64) {
        *why = "an RLE frame shorter than its header";
        return -1;
    }
    const uint32_t nseg = le32(data);
    if (static_cast<int64_t>(nseg) != static_cast<int64_t>(spp) * nbytes || nseg > 15) {
        *why = "an RLE frame of " + std::to_string(nseg) + " segments where the image needs " +
               std::to_string(spp * nbytes);
        return -1;
    }
    for (uint32_t s = 0; s < nseg; ++s) {
        const uint64_t start = le32(data + 4 + 4 * s);
        const uint64_t end = s + 1 < nseg ? le32(data + 8 + 4 * s) : length;
        if (start < 64 || start > end || end > length) {
            *why = "an RLE segment outside its frame";
            return -1;
        }
        // segments run from the most significant byte of the first sample; out holds host (little-endian) words
        const int32_t sample = static_cast<int32_t>(s) / nbytes, byte = nbytes - 1 - static_cast<int32_t>(s) % nbytes;
        uint8_t* o = out + static_cast<int64_t>(sample) * nbytes + byte;
        const int64_t stride = static_cast<int64_t>(spp) * nbytes;
        int64_t i = 0;
        uint64_t p = start;
        while (i < pixels && p < end) {
            const int8_t h = static_cast<int8_t>(data[p++]);
            if (h >= 0) {
                const int64_t n = h + 1;
                if (p + static_cast<uint64_t>(n) > end || i + n > pixels) break;
                for (int64_t k = 0; k < n; ++k) o[(i + k) * stride] = data[p + static_cast<uint64_t>(k)];
                p += static_cast<uint64_t>(n);
                i += n;
            } else if (h != -128) {
                const int64_t n = 1 - h;
                if (p >= end || i + n > pixels) break;
                const uint8_t v = data[p++];
                for (int64_t k = 0; k < n; ++k) o[(i + k) * stride] = v;
                i += n;
            }
        }
        if (i < pixels) {
            *why = "an RLE segment decodes to fewer samples than the image holds";
            return -1;
        }
    }
    return 1;
}

namespace {

// Stored samples of frame k (interleaved, host order, nbytes each) into the image's values: one sample a pixel
// through the image's rule and the frame's rescale, or grey from colour by the photometric interpretation's rule.
int store_frame(const KdicomImage* im, int32_t k, const uint8_t* raw, int32_t spp, int32_t nbytes,
                const std::string& photometric, int64_t n, int16_t* out, int64_t* clamped, std::string* why) {
    Colour colour = Colour::Mono;
    if (colour_rule(photometric.c_str(), spp, Samples::Decoded, &colour, why) != 1) return -1;
    if (colour == Colour::Mono) {
        const bool ok = nbytes == 2 ? convert_u16(im, k, reinterpret_cast<const uint16_t*>(raw), 0, n, out, clamped)
                                    : convert_u8(im, k, raw, n, out, clamped);
        if (!ok) *why = "bits allocated " + std::to_string(im->bits_allocated) + " are not read";
        return ok ? 1 : -1;
    }
    auto at = [raw, nbytes](int64_t j) -> uint32_t {
        const uint8_t* b = raw + j * nbytes;
        return nbytes == 2 ? static_cast<uint32_t>(b[0] | (b[1] << 8)) : b[0];
    };
    for (int64_t i = 0; i < n; ++i) out[i] = colour_grey(colour, at(3 * i), at(3 * i + 1), at(3 * i + 2));
    return 1;
}

// The frames a decoding program delivered into the image's values; the image's decoder is then `decoder`.
int store_decoded(Decoded& d, KdicomImage* im, const char* decoder) {
    std::string why;
    while (!d.photometric.empty() && (d.photometric.back() == ' ' || d.photometric.back() == '\0'))
        d.photometric.pop_back();
    const int64_t n = static_cast<int64_t>(im->columns) * im->rows;
    if (d.columns != im->columns || d.rows != im->rows || d.frames != im->nframes)
        return refuse(im, "GDCM decodes " + std::to_string(d.columns) + " x " + std::to_string(d.rows) + " x " +
                              std::to_string(d.frames) + " samples where the header declares " +
                              std::to_string(im->columns) + " x " + std::to_string(im->rows) + " x " +
                              std::to_string(im->nframes));
    const int32_t nbytes = d.bits_allocated <= 8 ? 1 : 2;
    const uint64_t frame = static_cast<uint64_t>(n) * static_cast<uint64_t>(d.samples_per_pixel) * nbytes;
    if (d.samples_per_pixel < 1 || d.bytes < frame * static_cast<uint64_t>(d.frames))
        return refuse(im, "GDCM delivers fewer samples than the image holds");
    // the samples as the decoder delivers them: its bit depth and sign, the file's rescale
    KdicomImage rule = *im;
    rule.pixels = {};
    rule.frame_position = {};
    rule.frame_orientation = {};
    rule.bits_allocated = nbytes * 8;
    rule.bits_stored = d.bits_stored;
    rule.high_bit = d.high_bit;
    rule.pixel_representation = d.pixel_representation;
    // one 16-bit grey sample a pixel: each value takes its sample's place, and the samples become the pixels
    const bool in_place = nbytes == 2 && d.samples_per_pixel == 1;
    if (!in_place) im->pixels.assign(static_cast<size_t>(n * im->nframes), 0);
    int16_t* const values = in_place ? d.samples.data() : im->pixels.data();
    for (int32_t k = 0; k < im->nframes; ++k)
        if (store_frame(&rule, k, d.sample_bytes() + frame * static_cast<uint64_t>(k), d.samples_per_pixel, nbytes,
                        d.photometric, n, values + n * k, &im->clamped, &why) != 1)
            return refuse(im, why);
    if (in_place) {
        d.samples.resize(static_cast<size_t>(n * im->nframes));
        im->pixels = std::move(d.samples);
        d.bytes = 0;
    }
    set_decoder(im, decoder);
    std::snprintf(im->codec_notes, sizeof im->codec_notes, "%s", d.notes.c_str());
    return 1;
}

// The pixels through the decoding program: the file as a whole, its frames bounded by what the header declares.
int decode_by_program(const char* path, uint64_t declared, KdicomImage* im) {
    Decoded d;
    std::string why;
    if (decode_in_child(path, declared, &d, &why) != 1) return refuse(im, why);
    return store_decoded(d, im, "GDCM");
}

// A grey single-frame JPEG 2000 image through the JPEG 2000 decoding program, its codestream read here (the
// image's decoder "OpenJPEG"). 1, or 0 when it is not taken there: the file then goes to GDCM's program, which
// says why it fails where it does.
int decode_j2k_frame(BinReader& f, const std::vector<Fragment>& frags, uint64_t declared, KdicomImage* im) {
    thread_local std::vector<uint8_t> coded;
    Decoded d;
    const bool taken = read_frame(f, frags, &coded) && ends_with_end_marker(coded.data(), coded.size()) &&
                       decode_j2k_in_child(coded.data(), coded.size(), *im, declared, &d) == 1;
    if (coded.capacity() > (16u << 20)) std::vector<uint8_t>().swap(coded);
    if (!taken) return 0;
    // samples it cannot store leave the image as it was for GDCM's program
    char reason[sizeof im->reason];
    std::memcpy(reason, im->reason, sizeof reason);
    const int64_t clamped = im->clamped;
    if (store_decoded(d, im, "OpenJPEG") == 1) return 1;
    std::memcpy(im->reason, reason, sizeof reason);
    im->clamped = clamped;
    im->pixels.clear();
    return 0;
}

// The transfer syntaxes the system's texts name, native and compressed.
struct SyntaxName {
    const char* uid;
    const char* name;
};
const SyntaxName kSyntaxNames[] = {
    {KZ_DICOM_TS_IMPLICIT, "implicit VR little endian"},
    {KZ_DICOM_TS_EXPLICIT, "explicit VR little endian"},
    {KZ_DICOM_TS_DEFLATE, "deflated explicit VR little endian"},
    {KZ_DICOM_TS_BIG, "explicit VR big endian"},
    {"1.2.840.10008.1.2.4.50", "JPEG baseline"},
    {"1.2.840.10008.1.2.4.51", "JPEG extended"},
    {KZ_DICOM_TS_LOSSLESS14, "JPEG lossless"},
    {KZ_DICOM_TS_LOSSLESS, "JPEG lossless, first-order prediction"},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS lossless"},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS near-lossless"},
    {KZ_DICOM_TS_J2K_LOSSLESS, "JPEG 2000 lossless"},
    {KZ_DICOM_TS_J2K, "JPEG 2000"},
    {KZ_DICOM_TS_RLE, "RLE lossless"},
};

}  // namespace

const char* KZdicom_syntax_name(const char* ts) {
    for (const SyntaxName& s : kSyntaxNames)
        if (kzdicom::is_syntax(ts, s.uid)) return s.name;
    return "";
}

int kzdicom::read_encapsulated(BinReader& f, uint8_t mode, const char* tsyntax, const char* path, KdicomImage* im,
                               int with_pixels) {
    if (!with_pixels) {
        KZdicom_skip_undefined(f, mode);
        return 1;
    }
    if (im->columns < 1 || im->rows < 1) return refuse(im, "the image has no size (rows or columns missing)");
    if (im->bits_allocated != 8 && im->bits_allocated != 16)
        return refuse(im, "bits allocated " + std::to_string(im->bits_allocated) + " are not read");
    if (im->nframes < 1) im->nframes = 1;
    const int64_t n = static_cast<int64_t>(im->columns) * im->rows;
    if (n * im->nframes > KZ_DICOM_MAX_SAMPLES)
        return refuse(im, "the image's " + std::to_string(n * im->nframes) + " samples are more than the reader takes");
    std::vector<uint32_t> bot;
    std::vector<Fragment> frags;
    std::string why;
    if (read_fragments(f, &bot, &frags, &why) != 1) return refuse(im, why);
    if (frags.empty() || frame_bytes(frags) == 0) return refuse(im, "the encapsulated pixel data hold no fragment");
    const int32_t spp = std::max(im->samples_per_pixel, 1), nbytes = im->bits_allocated / 8;
    const uint64_t declared = static_cast<uint64_t>(n) * im->nframes * static_cast<uint64_t>(spp * nbytes);
    // what the header claims against what the coded bytes present can make, before anything of its size is
    // allocated (here or in a decoding program)
    const uint64_t coded = frame_bytes(frags);
    if (declared > KZdicom_most_decoded(coded, im->nframes) || coded < least_coded(tsyntax, im, spp, nbytes)) {
        const char* name = KZdicom_syntax_name(tsyntax);
        return refuse(im, "the header declares " + std::to_string(declared) + " bytes of image, more than its " +
                              std::to_string(coded) + " bytes of " + (*name ? name : "compressed") +
                              " data can hold");
    }

    const bool rle = is_syntax(tsyntax, KZ_DICOM_TS_RLE);
    const bool lossless = is_syntax(tsyntax, KZ_DICOM_TS_LOSSLESS) || is_syntax(tsyntax, KZ_DICOM_TS_LOSSLESS14);
    // the header's photometric interpretation is one the reader reads (JPEG 2000's colour transforms decoded to
    // RGB), whichever decoder decodes the samples
    const std::string named = im->photometric;
    Colour colour = Colour::Mono;
    if (colour_rule(named == "YBR_RCT" || named == "YBR_ICT" ? "RGB" : named.c_str(), spp, Samples::Decoded, &colour,
                    &why) != 1)
        return refuse(im, why);
    // the reader's lossless JPEG decoder takes one component; colour goes to the decoding program
    if ((!rle && !lossless) || (lossless && spp != 1 && path)) {
        if (!path) return refuse(im, std::string("pixel data of transfer syntax ") + tsyntax + " are not decoded here");
        if (with_pixels == KZ_DICOM_PIXEL_CLAIM) return 1;
        if (check_coded_sizes(f, bot, frags, im) != 1) return -1;
        if ((is_syntax(tsyntax, KZ_DICOM_TS_J2K_LOSSLESS) || is_syntax(tsyntax, KZ_DICOM_TS_J2K)) && im->nframes == 1 &&
            spp == 1 && decode_j2k_frame(f, frags, declared, im) == 1)
            return 1;
        return decode_by_program(path, declared, im);
    }
    std::vector<std::vector<Fragment>> frames;
    if (!group_frames(f, bot, frags, im->nframes, &frames))
        return refuse(im, "the fragments do not make the " + std::to_string(im->nframes) + " frames declared");
    if (lossless && spp != 1)
        return refuse(im, std::string("lossless JPEG colour images (") + im->photometric + ") are not decoded here");
    if (with_pixels == KZ_DICOM_PIXEL_CLAIM) return 1;
    im->pixels.assign(static_cast<size_t>(n * im->nframes), 0);
    thread_local std::vector<uint8_t> buf;
    std::vector<uint8_t> raw;
    int result = 1;
    for (int32_t k = 0; k < im->nframes && result == 1; ++k) {
        if (!read_frame(f, frames[static_cast<size_t>(k)], &buf)) {
            result = refuse(im, "a pixel data fragment cannot be read");
            break;
        }
        int16_t* out = im->pixels.data() + n * k;
        if (lossless) {
            // every sample takes at least one bit of the frame
            why.clear();
            if (static_cast<uint64_t>(n) > 8ull * buf.size() ||
                lsjpeg_decode_into(buf.data(), buf.size(), im, k, out, &im->clamped, &why) != 1)
                result = refuse(im, "the lossless JPEG frame " + std::to_string(k + 1) + " cannot be decoded" +
                                        (why.empty() ? std::string() : ": " + why));
        } else {
            raw.resize(static_cast<size_t>(n) * spp * nbytes);
            if (rle_decode_frame(buf.data(), buf.size(), n, spp, nbytes, raw.data(), &why) != 1 ||
                store_frame(im, k, raw.data(), spp, nbytes, im->photometric, n, out, &im->clamped, &why) != 1)
                result = refuse(im, why);
        }
    }
    if (buf.size() > (16u << 20)) std::vector<uint8_t>().swap(buf);
    if (result != 1) return -1;
    set_decoder(im, lossless ? "lossless JPEG" : "RLE");
    return 1;
}
