// The kit's image-format libraries, resolved by name in a table and decoded and encoded with OpenCV.
#include "kitimg.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "kitimg_tiff.h"

namespace {

enum Kind { kAvsx, kBmp, kJpeg, kPbm, kSunRas, kTiff, kPng };

struct Handle {
    explicit Handle(Kind k) : kind(k) {}
    Kind kind;
    int mode = 0;               // 1 read, 2 write
    std::string path;
    int width = 0, height = 0;
    std::vector<unsigned char> argb;
    int file_type = 0, depth = 0, color_type = 0, compression = 0, quality = 0, reduction = 0;
};

Handle* as_handle(void* h) { return static_cast<Handle*>(h); }

// The format's name in a refusal.
const char* kind_name(Kind k) {
    switch (k) {
    case kAvsx: return "kit";
    case kBmp: return "BMP";
    case kJpeg: return "JPEG";
    case kPbm: return "PBM/PGM/PPM";
    case kSunRas: return "Sun raster";
    case kTiff: return "TIFF";
    case kPng: return "PNG";
    }
    return "";
}

std::mutex g_err_mutex;
std::string g_error;

void set_error(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_err_mutex);
    g_error = text;
}

// ---- reading ----

bool signature_ok(Kind kind, const std::vector<unsigned char>& b) {
    auto has = [&](std::initializer_list<int> bytes) {
        if (b.size() < bytes.size()) return false;
        size_t i = 0;
        for (int x : bytes)
            if (b[i++] != static_cast<unsigned char>(x)) return false;
        return true;
    };
    switch (kind) {
    case kBmp: return has({0x42, 0x4D});
    case kJpeg: return has({0xFF, 0xD8, 0xFF});
    case kPbm: return b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6';
    case kSunRas: return b.size() >= 4 && b[0] == 0x59 && (b[1] & 0x7F) == 0x26 && b[2] == 0x6A && (b[3] & 0x7F) == 0x15;
    case kTiff: return has({0x4D, 0x4D}) || has({0x49, 0x49});
    case kPng: return has({0x89, 0x50, 0x4E, 0x47});
    case kAvsx: return true;
    }
    return false;
}

uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The largest image read: 8192 x 8192 pixels, twice the side of the largest CT slice (4096 x 4096) and beyond any
// picture the program writes; its ARGB copy takes 256 MB. A larger image is refused from its header, before the
// decoder allocates anything for it (OpenCV's own limit, 2^30 pixels, is fixed when its library loads).
constexpr uint64_t kMaxImagePixels = uint64_t{8192} * 8192;

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The first value of the first entry of a tag in a TIFF file's first directory, as the decoder reads it (a later
// entry of the same tag is passed over), in a classic TIFF or a BigTIFF (version 43: 8-byte offsets and counts,
// entries of 20 bytes); false when the directory has none.
bool tiff_tag(const std::vector<unsigned char>& b, uint32_t tag, uint64_t& value) {
    const size_t n = b.size();
    if (n < 8) return false;
    const bool little = b[0] == 'I';
    auto u16 = [&](size_t at) { return little ? uint32_t(b[at] | b[at + 1] << 8) : be16(&b[at]); };
    auto u32 = [&](size_t at) { return little ? le32(&b[at]) : be32(&b[at]); };
    auto u64 = [&](size_t at) {
        const uint64_t lo = u32(at), hi = u32(at + 4);
        return little ? lo | hi << 32 : lo << 32 | hi;
    };
    const bool big = u16(2) == 43;
    if (big && n < 16) return false;
    // where the directory's count, its entries and an entry's value lie, and the most values an entry holds itself
    const size_t count_bytes = big ? 8 : 2, entry_bytes = big ? 20 : 12, value_at = big ? 12 : 8;
    const uint64_t held = big ? 8 : 4;
    const uint64_t ifd = big ? u64(8) : u32(4);
    if (ifd > n || n - ifd < count_bytes) return false;
    const uint64_t count = big ? u64(ifd) : u16(ifd);
    for (uint64_t e = 0; e < count && (n - ifd - count_bytes) / entry_bytes > e; ++e) {
        const size_t at = ifd + count_bytes + entry_bytes * e;
        if (u16(at) != tag) continue;
        const uint32_t type = u16(at + 2);
        const uint64_t values = big ? u64(at + 4) : u32(at + 4);
        if (type == 3 && values > held / 2) {  // shorts beyond the entry: at the offset it gives
            const uint64_t off = big ? u64(at + value_at) : u32(at + value_at);
            if (off > n || n - off < 2) return false;
            value = u16(off);
        } else {
            value = type == 3 ? u16(at + value_at) : type == 16 && big ? u64(at + value_at) : u32(at + value_at);
        }
        return true;
    }
    return false;
}

// Width and height as the file's header gives them, found as the decoder finds them; false when the header does not
// say (no decoder can decode such a file then).
bool header_size(Kind kind, const std::vector<unsigned char>& b, uint64_t& w, uint64_t& h) {
    const size_t n = b.size();
    switch (kind) {
    case kBmp: {
        if (n < 26) return false;
        if (le32(&b[14]) == 12) {  // the oldest header: 16-bit sizes
            w = b[18] | b[19] << 8, h = b[20] | b[21] << 8;
            return true;
        }
        w = uint64_t(std::abs(int64_t(int32_t(le32(&b[18]))))), h = uint64_t(std::abs(int64_t(int32_t(le32(&b[22])))));
        return true;
    }
    case kPng:
        if (n < 24) return false;
        w = be32(&b[16]), h = be32(&b[20]);
        return true;
    case kSunRas:
        if (n < 12) return false;
        w = be32(&b[4]), h = be32(&b[8]);
        return true;
    case kJpeg:
        // the segments up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC), walked as the decoder walks
        // them: bytes before a marker's 0xFF and the fill bytes 0xFF are passed over, 0xFF 0x00 is no marker
        for (size_t at = 2; at < n;) {
            if (b[at] != 0xFF) {
                ++at;
                continue;
            }
            while (at < n && b[at] == 0xFF) ++at;
            if (at >= n) return false;
            const unsigned char m = b[at];
            const size_t seg = at - 1;  // the 0xFF before the marker
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                if (seg + 9 > n) return false;
                h = be16(&b[seg + 5]), w = be16(&b[seg + 7]);
                return true;
            }
            if (m == 0x00 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
                ++at;
                continue;
            }
            if (seg + 4 > n) return false;
            at = seg + 2 + be16(&b[seg + 2]);
        }
        return false;
    case kPbm: {
        // "P<n>", then width and height as decimal text, with blanks and "#" comments between
        size_t at = 2;
        uint64_t v[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            while (at < n && (std::isspace(b[at]) || b[at] == '#')) {
                if (b[at] == '#')
                    while (at < n && b[at] != '\n') ++at;
                else
                    ++at;
            }
            if (at >= n || !std::isdigit(b[at])) return false;
            for (; at < n && std::isdigit(b[at]) && v[k] < (uint64_t{1} << 40); ++at) v[k] = v[k] * 10 + (b[at] - '0');
        }
        w = v[0], h = v[1];
        return true;
    }
    case kTiff: {
        // the decoder takes the first of a tag given more than once
        const bool got_w = tiff_tag(b, 256, w), got_h = tiff_tag(b, 257, h);
        return got_w && got_h;
    }
    case kAvsx:
        return false;
    }
    return false;
}

// The fewest bytes a file of the format needs to hold an image of w x h pixels, by the densest its codec packs them:
// rows of uncompressed pixels whole; a BMP run of at most 255 pixels in 2 bytes; a JPEG 8 x 8 block in at least a
// bit; TIFF rows packed by PackBits at 128 bytes in 2, LZW at the longest string of its table (3839 bytes) in a
// 9-bit code, deflate at 258 bytes in 2 bits, the fax codings at a bit a row, and any other compression at 64 KB of
// pixels in a byte. 0 where the format's header does not say enough.
uint64_t least_bytes(Kind kind, const std::vector<unsigned char>& b, uint64_t w, uint64_t h) {
    const size_t n = b.size();
    const uint64_t jpeg_blocks = ((w + 7) / 8) * ((h + 7) / 8);
    switch (kind) {
    case kBmp: {
        // the oldest header (12 bytes) ends at byte 26, the others hold the compression at byte 30
        if (n < 26) return 0;
        const bool core = le32(&b[14]) == 12;
        if (!core && n < 34) return 0;
        const uint64_t bits = core ? (b[24] | b[25] << 8) : (b[28] | b[29] << 8);
        const uint32_t compression = core ? 0 : le32(&b[30]);
        if (compression == 1 || compression == 2) return (w * h + 254) / 255 * 2;
        if (compression == 0 || compression == 3 || compression == 6) return (w * std::max<uint64_t>(bits, 1) + 31) / 32 * 4 * h;
        return 0;
    }
    case kJpeg:
        return jpeg_blocks / 8;
    case kTiff: {
        uint64_t compression = 1, bits = 1, samples = 1;
        tiff_tag(b, 259, compression);
        tiff_tag(b, 258, bits);
        tiff_tag(b, 277, samples);
        const uint64_t raw = (w * std::max<uint64_t>(bits, 1) * std::max<uint64_t>(samples, 1) + 7) / 8 * h;
        switch (compression) {
        case 1: return raw;
        case 32773: return raw / 64;
        case 5: return raw / 3839 * 9 / 8;
        case 8:
        case 32946: return raw / 1032;
        case 2:
        case 3:
        case 4: return h / 8;
        case 6:
        case 7: return jpeg_blocks / 8;
        default: return raw / 65536;
        }
    }
    default:
        return 0;
    }
}

// The bytes of a file that can hold pixels: a BMP's from the offset its header gives, all of the others'.
uint64_t data_bytes(Kind kind, const std::vector<unsigned char>& b) {
    if (kind != kBmp || b.size() < 14) return b.size();
    const uint64_t off = le32(&b[10]);
    return off <= b.size() ? b.size() - off : 0;
}

// An image within kMaxImagePixels by its header and not larger than its file can hold (the kit's own ".x" images are
// checked against their file by their decoder); else the failure says so. An image whose header gives no size is refused: what the decoder would make
// of it is not known before it allocates.
bool size_allowed(Kind kind, const std::vector<unsigned char>& b, const std::string& path) {
    uint64_t w = 0, h = 0;
    if (kind == kAvsx) return true;
    if (!header_size(kind, b, w, h)) {
        set_error(path + ": the image's header gives no width and height");
        return false;
    }
    if (w > kMaxImagePixels || h > kMaxImagePixels || w * h > kMaxImagePixels) {
        set_error(path + ": an image of " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels is larger than the 67108864 pixels (8192 x 8192) an image may have");
        return false;
    }
    // a file shorter than the least its codec needs for the pixels it claims cannot hold them (a decoder would make
    // the whole image of the rest)
    if (data_bytes(kind, b) < least_bytes(kind, b, w, h)) {
        set_error(path + ": the file's " + std::to_string(b.size()) + " bytes cannot hold the image of " +
                  std::to_string(w) + " x " + std::to_string(h) + " pixels it claims");
        return false;
    }
    return true;
}

bool decode_avsx(const std::vector<unsigned char>& b, Handle& h) {
    if (b.size() < 8) return false;
    const uint32_t w = be32(b.data()), hgt = be32(b.data() + 4);
    if (w == 0 || hgt == 0 || w > 0x7FFFFFFF || hgt > 0x7FFFFFFF) return false;
    const uint64_t bytes = uint64_t(w) * hgt * 4;
    if (bytes > b.size() - 8) return false;  // short file
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(hgt);
    h.argb.assign(b.begin() + 8, b.begin() + 8 + static_cast<std::ptrdiff_t>(bytes));
    return true;
}

bool decode_cv(const std::vector<unsigned char>& b, Handle& h) {
    cv::Mat img;
    try {
        img = cv::imdecode(b, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return false;
    }
    if (img.empty() || img.dims != 2) return false;
    if (img.depth() == CV_16U) img.convertTo(img, CV_8U, 1.0 / 256.0);
    else if (img.depth() != CV_8U) img.convertTo(img, CV_8U);
    const int ch = img.channels();
    if (ch != 1 && ch != 3 && ch != 4) return false;
    h.width = img.cols;
    h.height = img.rows;
    h.argb.resize(size_t(img.cols) * img.rows * 4);
    unsigned char* o = h.argb.data();
    for (int y = 0; y < img.rows; ++y) {
        const unsigned char* p = img.ptr<unsigned char>(y);
        for (int x = 0; x < img.cols; ++x, p += ch, o += 4) {
            if (ch == 1) { o[0] = 255; o[1] = o[2] = o[3] = p[0]; }
            else { o[0] = ch == 4 ? p[3] : 255; o[1] = p[2]; o[2] = p[1]; o[3] = p[0]; }  // BGR(A) to ARGB
        }
    }
    return true;
}

// ---- writing ----

bool write_image(Handle& h, const unsigned char* pixels, int flip) {
    if (h.width < 1 || h.height < 1 || !pixels) return false;
    const size_t row = size_t(h.width) * 4;
    std::vector<unsigned char> bytes;
    auto src_row = [&](int y) { return pixels + row * size_t(flip ? y : h.height - 1 - y); };
    if (h.kind == kAvsx) {
        bytes.resize(8 + row * h.height);
        const uint32_t dims[2] = {uint32_t(h.width), uint32_t(h.height)};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<unsigned char>(dims[i] >> (24 - 8 * k));
        for (int y = 0; y < h.height; ++y) std::memcpy(&bytes[8 + row * y], src_row(y), row);
        return kz::write_file_atomic(h.path, bytes.data(), bytes.size());
    }
    bool grey = true;
    for (int y = 0; y < h.height && grey; ++y) {
        const unsigned char* p = src_row(y);
        for (int x = 0; x < h.width; ++x, p += 4)
            if (p[1] != p[2] || p[2] != p[3]) { grey = false; break; }
    }
    const bool as_grey = grey && (h.kind == kPbm);
    cv::Mat img(h.height, h.width, as_grey ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < h.height; ++y) {
        const unsigned char* p = src_row(y);
        unsigned char* o = img.ptr<unsigned char>(y);
        for (int x = 0; x < h.width; ++x, p += 4) {
            if (as_grey) { *o++ = p[1]; continue; }
            *o++ = p[3];
            *o++ = p[2];
            *o++ = p[1];
        }
    }
    std::string ext;
    std::vector<int> params;
    switch (h.kind) {
    case kBmp: ext = ".bmp"; break;
    case kJpeg:
        ext = ".jpg";
        if (h.quality >= 1 && h.quality <= 100) params = {cv::IMWRITE_JPEG_QUALITY, h.quality};
        break;
    case kPbm: ext = as_grey ? ".pgm" : ".ppm"; break;
    case kTiff: ext = ".tiff"; break;
    case kPng: ext = ".png"; break;
    default: return false;
    }
    try {
        if (!cv::imencode(ext, img, bytes, params)) return false;
    } catch (const cv::Exception&) {
        return false;
    }
    return kz::write_file_atomic(h.path, bytes.data(), bytes.size());
}

// ---- the library functions, one instance per library kind ----

template <Kind K>
void* lib_open(const char* path, int mode) {
    if (!path || !*path || (mode != 1 && mode != 2)) return nullptr;
    auto* h = new Handle(K);
    h->mode = mode;
    h->path = path;
    if (mode == 1) {
        set_error("");
        std::vector<unsigned char> bytes;
        bool ok = false;
        try {
            // each refusal names its reason: the file that could not be read, the format it is not, its size, its
            // coding, or the decoder's failure
            errno = 0;
            if (!kz::read_file_bytes(path, bytes)) {
                const int e = errno;
                set_error(std::string(path) + ": the file cannot be opened" + (e ? std::string(": ") + std::strerror(e) : ""));
            } else if (!signature_ok(K, bytes)) {
                set_error(std::string(path) + ": the file is no " + kind_name(K) + " image");
            } else if (size_allowed(K, bytes, h->path)) {
                const std::string why =
                    K == kTiff ? kitimg::tiff_check(bytes.data(), bytes.size(), kMaxImagePixels) : std::string();
                if (!why.empty())
                    set_error(std::string(path) + ": " + why);
                else if (!(ok = K == kAvsx ? decode_avsx(bytes, *h)
                                : (K == kTiff &&
                                   kitimg::tiff_decode_bilevel(bytes.data(), bytes.size(), h->width, h->height, h->argb)) ||
                                      decode_cv(bytes, *h)))
                    set_error(std::string(path) + ": the " + kind_name(K) + " image's data cannot be decoded");
            }
        } catch (const std::bad_alloc&) {
            // an image within the pixel limit that the process has no room for fails the open, never the process
            set_error(std::string(path) + ": not enough memory for the image");
        }
        if (!ok) {
            delete h;
            return nullptr;
        }
    }
    return h;
}

void lib_close(void* h) { delete as_handle(h); }

int lib_get_width(void* h, int* v) {
    if (!h || !v || as_handle(h)->mode != 1) return 0;
    *v = as_handle(h)->width;
    return 1;
}
int lib_get_height(void* h, int* v) {
    if (!h || !v || as_handle(h)->mode != 1) return 0;
    *v = as_handle(h)->height;
    return 1;
}
int lib_get_argb(void* h, unsigned char** pixels) {
    if (!h || !pixels || as_handle(h)->mode != 1 || as_handle(h)->argb.empty()) return 0;
    *pixels = as_handle(h)->argb.data();
    return 1;
}

template <int Handle::*Member>
int lib_set(void* h, int v) {
    if (!h || as_handle(h)->mode != 2) return 0;
    as_handle(h)->*Member = v;
    return 1;
}
int lib_set_compression(void* h, int type, int quality) {
    if (!h || as_handle(h)->mode != 2) return 0;
    as_handle(h)->compression = type;
    as_handle(h)->quality = quality;
    return 1;
}
int lib_set_argb(void* h, unsigned char* pixels, int flip) {
    if (!h || as_handle(h)->mode != 2) return 0;
    return write_image(*as_handle(h), pixels, flip) ? 1 : 0;
}

struct Function { const char* suffix; void* fn; };
struct Library {
    const char* name;
    const char* prefix;
    const char* open_name;   // suffix of the open and close functions
    const char* close_name;
    Kind kind;
    bool reads, writes;
};

const Library kLibraries[] = {
    {"avsx", "avs", "Open", "Close", kAvsx, true, true},
    {"xpbmp", "bmp", "Open", "Close", kBmp, true, true},
    {"xpjpeg", "jpeg", "Open", "Close", kJpeg, true, true},
    {"pbm", "pbm", "Open", "Close", kPbm, true, true},
    {"sunrs", "SunRas", "Open", "Close", kSunRas, true, false},
    {"xptif", "TIFF", "Begin", "End", kTiff, true, false},
    {"xptiff", "TIFF", "Begin", "End", kTiff, false, true},
    {"xppng", "PNG", "Open", "Close", kPng, true, true},
};

void* open_of(Kind k) {
    switch (k) {
    case kAvsx: return reinterpret_cast<void*>(&lib_open<kAvsx>);
    case kBmp: return reinterpret_cast<void*>(&lib_open<kBmp>);
    case kJpeg: return reinterpret_cast<void*>(&lib_open<kJpeg>);
    case kPbm: return reinterpret_cast<void*>(&lib_open<kPbm>);
    case kSunRas: return reinterpret_cast<void*>(&lib_open<kSunRas>);
    case kTiff: return reinterpret_cast<void*>(&lib_open<kTiff>);
    case kPng: return reinterpret_cast<void*>(&lib_open<kPng>);
    }
    return nullptr;
}

void* find_function(const Library& lib, const char* name) {
    const std::string prefix = lib.prefix;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return nullptr;
    const std::string f = name + prefix.size();
    if (f == lib.open_name) return open_of(lib.kind);
    if (f == lib.close_name) return reinterpret_cast<void*>(&lib_close);
    if (lib.reads) {
        if (f == "GetWidth") return reinterpret_cast<void*>(&lib_get_width);
        if (f == "GetHeight") return reinterpret_cast<void*>(&lib_get_height);
        if (f == "GetARGBImage") return reinterpret_cast<void*>(&lib_get_argb);
    }
    if (lib.writes) {
        if (f == "SetWidth") return reinterpret_cast<void*>(&lib_set<&Handle::width>);
        if (f == "SetHeight") return reinterpret_cast<void*>(&lib_set<&Handle::height>);
        if (f == "SetFileType") return reinterpret_cast<void*>(&lib_set<&Handle::file_type>);
        if (f == "SetDepth") return reinterpret_cast<void*>(&lib_set<&Handle::depth>);
        if (f == "SetColorType") return reinterpret_cast<void*>(&lib_set<&Handle::color_type>);
        if (f == "SetReductionType") return reinterpret_cast<void*>(&lib_set<&Handle::reduction>);
        if (f == "SetCompressionType") return reinterpret_cast<void*>(&lib_set_compression);
        if (f == "SetARGBImage") return reinterpret_cast<void*>(&lib_set_argb);
    }
    return nullptr;
}

}  // namespace

void* KITimglib_load(const char* name) {
    if (name) {
        for (const Library& lib : kLibraries) {
            if (std::strcmp(lib.name, name) == 0) {
                set_error("");
                return const_cast<Library*>(&lib);
            }
        }
    }
    set_error(std::string(name ? name : "(null)") + ": image-format library not available");
    return nullptr;
}

void* KITimglib_symbol(void* library, const char* function) {
    if (!library || !function) {
        set_error("no library or function name");
        return nullptr;
    }
    const Library* lib = static_cast<const Library*>(library);
    void* fn = find_function(*lib, function);
    if (!fn) set_error(std::string(lib->name) + ": undefined symbol: " + function);
    else set_error("");
    return fn;
}

void KITimglib_unload(void*) {}

const char* KITimglib_error(void) {
    static thread_local std::string copy;
    std::lock_guard<std::mutex> lock(g_err_mutex);
    copy = g_error;
    return copy.c_str();
}
