// The in-process image-format libraries: round trips through every writable format, refusals.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kitimg.h"
#include "kitimg_tiff.h"
#include "test_util.h"

namespace {

struct Lib {
    void* h;
    explicit Lib(const char* name) : h(KITimglib_load(name)) {}
    ~Lib() { KITimglib_unload(h); }
    template <class F>
    F fn(const std::string& name) const { return reinterpret_cast<F>(KITimglib_symbol(h, name.c_str())); }
};

// A 3 x 2 ARGB image: top row red, green, blue; bottom row grey levels.
const std::vector<unsigned char> kPixels = {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255,
                                            0, 10, 10, 10, 0, 128, 128, 128, 0, 250, 250, 250};

bool write(const char* lib_name, const std::string& prefix, const std::string& open, const std::string& close,
           const std::string& path, const unsigned char* pixels, int flip, int quality = 0) {
    Lib lib(lib_name);
    auto op = lib.fn<KITimg_open_fn>(prefix + open);
    auto cl = lib.fn<KITimg_close_fn>(prefix + close);
    auto sw = lib.fn<KITimg_set_int_fn>(prefix + "SetWidth");
    auto sh = lib.fn<KITimg_set_int_fn>(prefix + "SetHeight");
    auto sc = lib.fn<KITimg_set_compression_fn>(prefix + "SetCompressionType");
    auto sa = lib.fn<KITimg_set_argb_fn>(prefix + "SetARGBImage");
    for (const char* s : {"SetFileType", "SetDepth", "SetColorType", "SetReductionType"})
        if (!lib.fn<KITimg_set_int_fn>(prefix + s)) return false;
    if (!op || !cl || !sw || !sh || !sc || !sa) return false;
    void* h = op(path.c_str(), 2);
    if (!h) return false;
    bool ok = sw(h, 3) && sh(h, 2) && sc(h, 0, quality) && sa(h, const_cast<unsigned char*>(pixels), flip);
    cl(h);
    return ok;
}

bool read(const char* lib_name, const std::string& prefix, const std::string& open, const std::string& close,
          const std::string& path, std::vector<unsigned char>& out, int& w, int& h) {
    Lib lib(lib_name);
    auto op = lib.fn<KITimg_open_fn>(prefix + open);
    auto cl = lib.fn<KITimg_close_fn>(prefix + close);
    auto gw = lib.fn<KITimg_get_int_fn>(prefix + "GetWidth");
    auto gh = lib.fn<KITimg_get_int_fn>(prefix + "GetHeight");
    auto ga = lib.fn<KITimg_get_argb_fn>(prefix + "GetARGBImage");
    if (!op || !cl || !gw || !gh || !ga) return false;
    void* hd = op(path.c_str(), 1);
    if (!hd) return false;
    unsigned char* px = nullptr;
    bool ok = gw(hd, &w) && gh(hd, &h) && ga(hd, &px);
    if (ok) out.assign(px, px + size_t(w) * h * 4);
    cl(hd);
    return ok;
}

}  // namespace

TEST(KitImg, RoundTripThroughEveryWritableFormat) {
    kz_test::TempDir dir;
    struct Case { const char* wlib; const char* rlib; const char* prefix; const char* open; const char* close;
                  const char* file; int tolerance; unsigned char alpha; };
    const Case cases[] = {
        {"avsx", "avsx", "avs", "Open", "Close", "a.x", 0, 0},  // the kit's own format keeps A
        {"xpbmp", "xpbmp", "bmp", "Open", "Close", "a.bmp", 0, 255},
        {"xppng", "xppng", "PNG", "Open", "Close", "a.png", 0, 255},
        {"xptiff", "xptif", "TIFF", "Begin", "End", "a.tif", 0, 255},
        {"pbm", "pbm", "pbm", "Open", "Close", "a.pxm", 0, 255},
        {"xpjpeg", "xpjpeg", "jpeg", "Open", "Close", "a.jpg", 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wlib);
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(write(c.wlib, c.prefix, c.open, c.close, path, kPixels.data(), 1, 95));
        std::vector<unsigned char> back;
        int w = 0, h = 0;
        ASSERT_TRUE(read(c.rlib, c.prefix, c.open, c.close, path, back, w, h));
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        for (size_t i = 0; i < kPixels.size(); ++i) {
            if (i % 4 == 0) {
                EXPECT_EQ(back[i], c.alpha) << i;
            } else {
                EXPECT_NEAR(back[i], kPixels[i], c.tolerance) << i;
            }
        }
        // flip 0 stores the rows bottom first
        ASSERT_TRUE(write(c.wlib, c.prefix, c.open, c.close, path, kPixels.data(), 0, 95));
        ASSERT_TRUE(read(c.rlib, c.prefix, c.open, c.close, path, back, w, h));
        EXPECT_NEAR(back[1], 10, c.tolerance);
        EXPECT_NEAR(back[4 + 1], 128, c.tolerance);
    }
    // JPEG is lossy: a uniform image comes back close, at the quality asked for
    const std::vector<unsigned char> flat = {0, 90, 140, 200, 0, 90, 140, 200, 0, 90, 140, 200,
                                             0, 90, 140, 200, 0, 90, 140, 200, 0, 90, 140, 200};
    ASSERT_TRUE(write("xpjpeg", "jpeg", "Open", "Close", dir.file("f.jpg"), flat.data(), 1, 100));
    std::vector<unsigned char> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read("xpjpeg", "jpeg", "Open", "Close", dir.file("f.jpg"), back, w, h));
    for (size_t i = 0; i < flat.size(); ++i)
        if (i % 4) {
            EXPECT_NEAR(back[i], flat[i], 3) << i;
        }
    // a grey image goes to the grey form of the portable formats
    const std::vector<unsigned char> grey = {0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0, 4, 4, 4, 0, 5, 5, 5, 0, 6, 6, 6};
    ASSERT_TRUE(write("pbm", "pbm", "Open", "Close", dir.file("g.pxm"), grey.data(), 1));
    std::ifstream f(dir.file("g.pxm"), std::ios::binary);
    std::string magic(2, '\0');
    f.read(magic.data(), 2);
    EXPECT_EQ(magic, "P5");
}

TEST(KitImg, SunRasterReadsAndUnservedLibrariesFail) {
    kz_test::TempDir dir;
    cv::Mat img(2, 3, CV_8UC3, cv::Scalar(30, 20, 10));  // B, G, R
    ASSERT_TRUE(cv::imwrite(dir.file("s.ras"), img));
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    ASSERT_TRUE(read("sunrs", "SunRas", "Open", "Close", dir.file("s.ras"), px, w, h));
    EXPECT_EQ((std::vector<unsigned char>(px.begin(), px.begin() + 4)), (std::vector<unsigned char>{255, 10, 20, 30}));
    // Sun Raster is not writable; TIFF writes through "xptiff" only
    EXPECT_EQ(KITimglib_symbol(KITimglib_load("sunrs"), "SunRasSetARGBImage"), nullptr);
    EXPECT_EQ(KITimglib_symbol(KITimglib_load("xptif"), "TIFFSetARGBImage"), nullptr);
    EXPECT_NE(std::string(KITimglib_error()).find("TIFFSetARGBImage"), std::string::npos);

    for (const char* name : {"xpgif", "sgiim", "libc.so.6", ""}) {
        EXPECT_EQ(KITimglib_load(name), nullptr) << name;
        EXPECT_NE(std::string(KITimglib_error()), "");
    }
    EXPECT_EQ(KITimglib_load(nullptr), nullptr);
}

TEST(KitImg, BadFilesAreRefused) {
    kz_test::TempDir dir;
    // a PNG library does not open a BMP file; a missing file; a truncated ".x" image
    ASSERT_TRUE(write("xpbmp", "bmp", "Open", "Close", dir.file("b.bmp"), kPixels.data(), 1));
    std::vector<unsigned char> px;
    int w, h;
    EXPECT_FALSE(read("xppng", "PNG", "Open", "Close", dir.file("b.bmp"), px, w, h));
    EXPECT_FALSE(read("xppng", "PNG", "Open", "Close", dir.file("none.png"), px, w, h));
    {
        std::ofstream f(dir.file("t.x"), std::ios::binary);
        const unsigned char hdr[8] = {0, 0, 0x10, 0, 0, 0, 0x10, 0};  // 4096 x 4096 announced
        f.write(reinterpret_cast<const char*>(hdr), 8);
        f.write("abcd", 4);
    }
    EXPECT_FALSE(read("avsx", "avs", "Open", "Close", dir.file("t.x"), px, w, h));
    {
        std::ofstream f(dir.file("junk.png"), std::ios::binary);
        f.write("\x89PNG garbage", 12);
    }
    EXPECT_FALSE(read("xppng", "PNG", "Open", "Close", dir.file("junk.png"), px, w, h));
    // a header that gives no size (a JPEG without a frame header) is refused before it is decoded
    std::ofstream(dir.file("nosof.jpg"), std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xDA\x00\x02\x11\x22\xFF\xD9", 16);
    EXPECT_FALSE(read("xpjpeg", "jpeg", "Open", "Close", dir.file("nosof.jpg"), px, w, h));
    EXPECT_EQ(std::string(KITimglib_error()), dir.file("nosof.jpg") + ": the image's header gives no width and height");
    // a write without a size fails and leaves no file
    Lib lib("xppng");
    auto op = lib.fn<KITimg_open_fn>("PNGOpen");
    auto sa = lib.fn<KITimg_set_argb_fn>("PNGSetARGBImage");
    auto cl = lib.fn<KITimg_close_fn>("PNGClose");
    void* hd = op(dir.file("n.png").c_str(), 2);
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(sa(hd, const_cast<unsigned char*>(kPixels.data()), 1), 0);
    cl(hd);
    EXPECT_FALSE(std::ifstream(dir.file("n.png")).good());
    EXPECT_EQ(op("", 2), nullptr);
    EXPECT_EQ(op(dir.file("x.png").c_str(), 3), nullptr);
}

// An image larger than 8192 x 8192 pixels is refused from its header, in every format, before it is decoded: the
// failure says its size and the limit, and nothing of its size is allocated. The kept fuzz inputs (a BMP of 64
// bytes that decodes to 16384 x 16384 pixels) are refused so.
TEST(KitImg, ImagesBeyondThePixelLimitAreRefusedFromTheirHeader) {
    kz_test::TempDir dir;
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
    };
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24)};
    };
    const std::string pad(64, '\0');
    struct Case {
        const char* lib;
        const char* prefix;
        std::string bytes;
        const char* size;
    };
    const Case cases[] = {
        {"xpbmp", "bmp", "BM" + std::string(12, '\0') + le32(40) + le32(8193) + le32(8192) + pad, "8193 x 8192"},
        {"xpbmp", "bmp", "BM" + std::string(12, '\0') + le32(40) + le32(8192) + le32(uint32_t(-8193)) + pad,
         "8192 x 8193"},
        {"xppng", "PNG", "\x89PNG\r\n\x1a\n" + be32(13) + "IHDR" + be32(8193) + be32(8192) + pad, "8193 x 8192"},
        {"xpjpeg", "jpeg",
         std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x20\x01\x20\x00", 17) + pad, "8192 x 8193"},
        // bytes before a marker and fill bytes, which the decoder passes over
        {"xpjpeg", "jpeg",
         std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x00\x01\xFF\xFF\xC0\x00\x11\x08\x75\x30\x75\x30", 20) + pad,
         "30000 x 30000"},
        {"pbm", "pbm", "P6\n# a comment\n8193 8192\n255\n" + pad, "8193 x 8192"},
        {"sunrs", "SunRas", "\x59\xA6\x6A\x95" + be32(67108865) + be32(1) + pad, "67108865 x 1"},
        {"xptif", "TIFF",
         std::string("II*\0\x08\0\0\0\x02\0", 10) + std::string("\x00\x01\x04\x00\x01\x00\x00\x00", 8) + le32(8193) +
             std::string("\x01\x01\x03\x00\x01\x00\x00\x00\x00\x20\x00\x00", 12) + pad,
         "8193 x 8192"},
    };
    const std::string limit = " pixels is larger than the 67108864 pixels (8192 x 8192) an image may have";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lib) + ", " + c.size);
        const std::string path = dir.file("big");
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        const std::string open = c.prefix == std::string("TIFF") ? "Begin" : "Open";
        const std::string close = c.prefix == std::string("TIFF") ? "End" : "Close";
        kz_test::LargestAllocation largest;
        EXPECT_FALSE(read(c.lib, c.prefix, open, close, path, px, w, h));
        EXPECT_EQ(std::string(KITimglib_error()), path + ": an image of " + c.size + limit);
        if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
    }
    for (const std::string& in : kz_test::regress_inputs("ximage")) {
        const bool jpeg = in.find(".jpg") != std::string::npos;
        if (!jpeg && in.find(".bmp") == std::string::npos) continue;
        SCOPED_TRACE(in);
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        kz_test::LargestAllocation largest;
        EXPECT_FALSE(jpeg ? read("xpjpeg", "jpeg", "Open", "Close", in, px, w, h)
                          : read("xpbmp", "bmp", "Open", "Close", in, px, w, h));
        const std::string error = KITimglib_error();
        EXPECT_TRUE(error.find(limit) != std::string::npos || error.find(" pixels it claims") != std::string::npos)
            << error;
        if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
    }
}

// A file shorter than the least its codec needs for the pixels it claims is refused before it is decoded, in every
// codec that can pack them; one that holds them is read. A TIFF tag given twice counts once, as the decoder takes
// it: the first.
TEST(KitImg, FilesShorterThanTheirPixelsNeedAreRefused) {
    kz_test::TempDir dir;
    auto le16 = [](uint32_t v) { return std::string{char(v & 255), char(v >> 8 & 255)}; };
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24)};
    };
    // a BMP with a 40-byte header: width, height, bits per pixel, compression, then `data` bytes of pixels
    auto bmp = [&](uint32_t w, uint32_t h, uint32_t bits, uint32_t compression, size_t data) {
        const std::string info = le32(40) + le32(w) + le32(h) + le16(1) + le16(bits) + le32(compression) +
                                 std::string(20, '\0');
        const std::string palette = bits <= 8 ? std::string(size_t(4) << bits, '\0') : std::string();
        const uint32_t off = 14 + 40 + uint32_t(palette.size());
        return "BM" + le32(off + uint32_t(data)) + le32(0) + le32(off) + info + palette + std::string(data, '\0');
    };
    // a BMP with the oldest, 12-byte header (16-bit sizes, no compression)
    auto bmp_core = [&](uint32_t w, uint32_t h, uint32_t bits, size_t data) {
        const std::string info = le32(12) + le16(w) + le16(h) + le16(1) + le16(bits);
        const std::string palette = bits <= 8 ? std::string(size_t(3) << bits, '\0') : std::string();
        const uint32_t off = 14 + 12 + uint32_t(palette.size());
        return "BM" + le32(off + uint32_t(data)) + le32(0) + le32(off) + info + palette + std::string(data, '\0');
    };
    // a little-endian TIFF of one strip: its entries (tag, type, value), then `data` bytes
    auto tiff = [&](std::vector<std::array<uint32_t, 3>> entries, size_t data) {
        const uint32_t start = 8 + 2 + 12 * uint32_t(entries.size() + 2) + 4;
        entries.push_back({273, 4, start});
        entries.push_back({279, 4, uint32_t(data)});
        std::string t = std::string("II*\0", 4) + le32(8) + le16(uint32_t(entries.size()));
        for (const auto& e : entries)
            t += le16(e[0]) + le16(e[1]) + le32(1) + (e[1] == 3 ? le16(e[2]) + le16(0) : le32(e[2]));
        return t + le32(0) + std::string(data, '\0');
    };
    const std::vector<std::array<uint32_t, 3>> grey = {{258, 3, 8}, {262, 3, 1}, {277, 3, 1}};
    auto with = [&](std::vector<std::array<uint32_t, 3>> e, std::initializer_list<std::array<uint32_t, 3>> more) {
        e.insert(e.begin(), more);
        return e;
    };
    struct Case {
        const char* what;
        const char* lib;
        std::string bytes;
        bool read;
    };
    const Case cases[] = {
        {"BMP of 8 bits, rows whole", "xpbmp", bmp(64, 64, 8, 0, 64 * 64), true},
        {"BMP of 8 bits, a row short", "xpbmp", bmp(64, 64, 8, 0, 64 * 63), false},
        {"BMP of 24 bits, rows of the 8-bit size", "xpbmp", bmp(64, 64, 24, 0, 64 * 64), false},
        {"BMP RLE8 of 8192 x 8192 in two bytes", "xpbmp", bmp(8192, 8192, 8, 1, 2), false},
        {"BMP core header of 24 bits, rows whole", "xpbmp", bmp_core(64, 64, 24, 64 * 64 * 3), true},
        {"BMP core header of 24 bits, rows of the 8-bit size", "xpbmp", bmp_core(64, 64, 24, 64 * 64), false},
        {"TIFF of three samples, whole", "xptif",
         tiff({{256, 4, 64}, {257, 4, 64}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2}, {277, 3, 3}}, 3 * 4096), true},
        {"TIFF of three samples, the size of one", "xptif",
         tiff({{256, 4, 64}, {257, 4, 64}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2}, {277, 3, 3}}, 4096), false},
        {"TIFF uncompressed, whole", "xptif", tiff(with(grey, {{256, 4, 64}, {257, 4, 64}, {259, 3, 1}}), 4096), true},
        {"TIFF uncompressed, half", "xptif", tiff(with(grey, {{256, 4, 64}, {257, 4, 64}, {259, 3, 1}}), 2048), false},
        {"TIFF PackBits of 8192 x 8192", "xptif",
         tiff(with(grey, {{256, 4, 8192}, {257, 4, 8192}, {259, 3, 32773}}), 400), false},
        {"TIFF deflate of 8192 x 8192", "xptif",
         tiff(with(grey, {{256, 4, 8192}, {257, 4, 8192}, {259, 3, 8}}), 4000), false},
        {"TIFF LZW of 8192 x 8192", "xptif", tiff(with(grey, {{256, 4, 8192}, {257, 4, 8192}, {259, 3, 5}}), 4000),
         false},
        // the first of a repeated size is the one the decoder takes
        {"TIFF of 30000 then 16 rows", "xptif",
         tiff(with(grey, {{256, 4, 30000}, {256, 4, 16}, {257, 4, 30000}, {257, 4, 16}, {259, 3, 1}}), 256), false},
        {"TIFF of 16 then 30000 rows", "xptif",
         tiff(with(grey, {{256, 4, 16}, {256, 4, 30000}, {257, 4, 16}, {257, 4, 30000}, {259, 3, 1}}), 256), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("img");
        std::ofstream(path, std::ios::binary) << c.bytes;
        const bool tif = c.lib == std::string("xptif");
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        kz_test::LargestAllocation largest;
        EXPECT_EQ(read(c.lib, tif ? "TIFF" : "bmp", tif ? "Begin" : "Open", tif ? "End" : "Close", path, px, w, h),
                  c.read)
            << KITimglib_error();
        if (!c.read) {
            const std::string error = KITimglib_error();
            EXPECT_TRUE(error.find(" pixels it claims") != std::string::npos ||
                        error.find("an image may have") != std::string::npos)
                << error;
            if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
        }
    }
    // the JPEGs kept from the checks (8192 x 8192 in 168 bytes, baseline and progressive) are refused so
    for (const char* name : {"jpeg-8k-3comp.jpg", "jpeg-progressive-8k-3comp.jpg"}) {
        const std::string in = std::string(KZ_TEST_DATA_DIR) + "/fuzz-regress/ximage/" + name;
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        EXPECT_FALSE(read("xpjpeg", "jpeg", "Open", "Close", in, px, w, h)) << name;
        EXPECT_EQ(std::string(KITimglib_error()), in + ": the file's 168 bytes cannot hold the image of 8192 x 8192 pixels it claims");
    }
}

// No kept image input (each under 1 KB) takes more than 64 MB with no memory limit set, through every reader
// (in a child process: its address-space limit only keeps a fault from taking the machine, and leaves room for
// the full-size decode a removed check would make).
TEST(KitImg, KeptInputsTakeLittleMemoryWithoutALimit) {
    unsetenv("KZ_MEMORY_LIMIT_MB");
    auto bounded = [] {
        kz_test::exit_unless_each_grows_less(std::uint64_t{3} << 29, 64 * 1024, [](auto&& measure) {
            for (const std::string& in : kz_test::regress_inputs("ximage")) {
                for (const char* lib : {"xpbmp", "xpjpeg", "xptif"}) {
                    const bool tif = lib == std::string("xptif");
                    const char* prefix = tif ? "TIFF" : lib == std::string("xpbmp") ? "bmp" : "jpeg";
                    measure(in + " (" + lib + ")", [&] {
                        std::vector<unsigned char> px;
                        int w = 0, h = 0;
                        read(lib, prefix, tif ? "Begin" : "Open", tif ? "End" : "Close", in, px, w, h);
                    });
                }
            }
        });
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(bounded(), ::testing::ExitedWithCode(0), "");
}

// A TIFF is decoded only in a coding its decoder knows, and only when every strip decodes: a 1-bit image in a
// coding unknown to the decoder, or whose coded strip is no data of its coding, is refused with that reason (the
// decoder would make an image of zeros of it); the same image in each coding that the decoder knows is read, pixel
// for pixel.
TEST(KitImg, TiffCodingsAndStripsTheDecoderCannotDecodeAreRefused) {
    kz_test::TempDir dir;
    const int side = 64;
    // rows of the upper half set (white where 0 is black), the lower half clear
    auto write_tiff = [&](const std::string& path, uint16_t coding) {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t) return false;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, coding);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, side);
        std::vector<unsigned char> rows(side / 8 * side, 0);
        std::fill(rows.begin(), rows.begin() + rows.size() / 2, 0xFF);
        const bool ok = TIFFWriteEncodedStrip(t, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0;
        TIFFClose(t);
        return ok;
    };
    for (const uint16_t coding : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS,
                                  COMPRESSION_LZMA, COMPRESSION_ZSTD, COMPRESSION_CCITTFAX4}) {
        SCOPED_TRACE(coding);
        const std::string path = dir.file("known.tif");
        ASSERT_TRUE(write_tiff(path, coding));
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        ASSERT_TRUE(read("xptif", "TIFF", "Begin", "End", path, px, w, h)) << KITimglib_error();
        ASSERT_EQ(w, side);
        ASSERT_EQ(h, side);
        // ARGB, the first row read at the top
        EXPECT_EQ(px[1], 255);
        EXPECT_EQ(px[(size_t(side) * side - 1) * 4 + 1], 0);
    }
    // the same file with its coding tag changed, or its coded strip replaced by zeros
    auto patched = [&](uint16_t coding, bool zero_strip) {
        const std::string path = dir.file("patched.tif");
        EXPECT_TRUE(write_tiff(path, zero_strip ? coding : COMPRESSION_NONE));
        TIFF* t = TIFFOpen(path.c_str(), "r");
        toff_t* offsets = nullptr;
        toff_t* counts = nullptr;
        TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets);
        TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
        const toff_t at = offsets[0], len = counts[0];
        TIFFClose(t);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (zero_strip) {
            std::fill(bytes.begin() + at, bytes.begin() + at + len, 0);
        } else {
            // the directory's compression entry (tag 259, a short) takes the unknown coding
            const uint32_t ifd = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 | uint8_t(bytes[7]) << 24;
            const int n = uint8_t(bytes[ifd]) | uint8_t(bytes[ifd + 1]) << 8;
            for (int e = 0; e < n; ++e) {
                char* entry = &bytes[ifd + 2 + 12 * e];
                if ((uint8_t(entry[0]) | uint8_t(entry[1]) << 8) == 259) {
                    entry[8] = char(coding & 255);
                    entry[9] = char(coding >> 8);
                }
            }
        }
        f.seekp(0);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    struct Case {
        const char* what;
        uint16_t coding;
        bool zero_strip;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown coding 65000", 65000, false, ": the TIFF's compression 65000 is not one the image reader decodes"},
        {"JPEG 2000", 34712, false, ": the TIFF's compression JPEG 2000 (34712) is not one the image reader decodes"},
        {"Zstandard strip of zeros", COMPRESSION_ZSTD, true, ": the TIFF's pixel data cannot be decoded (row 1 of 64): "},
        {"LZMA strip of zeros", COMPRESSION_LZMA, true, ": the TIFF's pixel data cannot be decoded (row 1 of 64): "},
        {"deflate strip of zeros", COMPRESSION_ADOBE_DEFLATE, true, ": the TIFF's pixel data cannot be decoded (row 1 of 64): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = patched(c.coding, c.zero_strip);
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        EXPECT_FALSE(read("xptif", "TIFF", "Begin", "End", path, px, w, h));
        const std::string error = KITimglib_error();
        EXPECT_EQ(error.rfind(path + c.reason, 0), 0u) << error;
        if (c.zero_strip) {
            EXPECT_GT(error.size(), path.size() + std::strlen(c.reason)) << "the codec's own words follow";
        }
    }
    // a tiled image whose tile claims 65536 x 65536 pixels for its 64 x 64: refused before its tile is allocated
    {
        const std::string path = dir.file("tiled.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(t, TIFFTAG_TILELENGTH, side);
        std::vector<unsigned char> tile(size_t(side) * side, 7);
        ASSERT_GE(TIFFWriteEncodedTile(t, 0, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
        TIFFClose(t);
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        ASSERT_TRUE(read("xptif", "TIFF", "Begin", "End", path, px, w, h)) << KITimglib_error();
        // the directory's tile sizes (tags 322 and 323) claim 65536
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const uint32_t ifd = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 | uint8_t(bytes[7]) << 24;
        const int n = uint8_t(bytes[ifd]) | uint8_t(bytes[ifd + 1]) << 8;
        int patched = 0;
        for (int e = 0; e < n; ++e) {
            char* entry = &bytes[ifd + 2 + 12 * e];
            const int tag = uint8_t(entry[0]) | uint8_t(entry[1]) << 8;
            if (tag != 322 && tag != 323) continue;
            entry[2] = 4, entry[3] = 0;  // a LONG
            entry[8] = 0, entry[9] = 0, entry[10] = 1, entry[11] = 0;
            ++patched;
        }
        ASSERT_EQ(patched, 2);
        f.seekp(0);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        kz_test::LargestAllocation largest;
        EXPECT_FALSE(read("xptif", "TIFF", "Begin", "End", path, px, w, h));
        EXPECT_NE(std::string(KITimglib_error()).find(": the TIFF's tiles of 4294967296 bytes are larger than its image"),
                  std::string::npos)
            << KITimglib_error();
        if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
    }
    // the kept 1-bit TIFF of 8192 x 8192 in 178 bytes, coded in Zstandard, is refused by its codec
    const std::string kept = std::string(KZ_TEST_DATA_DIR) + "/fuzz-regress/ximage/tiff-8k-1bit-unknown-coding.tif";
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    EXPECT_FALSE(read("xptif", "TIFF", "Begin", "End", kept, px, w, h));
    EXPECT_NE(std::string(KITimglib_error()).find(": the TIFF's pixel data cannot be decoded"), std::string::npos)
        << KITimglib_error();
}

// The TIFF check weighs the size libtiff reads (a BigTIFF's too) before it allocates a row: the kept BigTIFF of 397
// bytes whose row claims 15 GB is refused by the image bound and, without it, by the rows its bytes cannot make,
// without a row's allocation; a small TIFF is decoded.
TEST(KitImg, TiffCheckWeighsItsRowsBeforeItAllocatesThem) {
    kz_test::TempDir dir;
    auto bytes = [](const std::string& path) {
        const std::string text = kz_test::read_text(path);
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    const auto big = bytes(std::string(KZ_TEST_DATA_DIR) + "/fuzz-regress/ximage/bigtiff-row-15g-397b.tif");
    ASSERT_TRUE(cv::imwrite(dir.file("s.tif"), cv::Mat(2, 64, CV_8UC1, cv::Scalar(7))));
    const auto small = bytes(dir.file("s.tif"));
    ASSERT_EQ(big.size(), 397u);
    struct Case {
        const std::vector<unsigned char>& bytes;
        uint64_t max_pixels;
        const char* reason;  // empty: decoded
    } cases[] = {
        {big, uint64_t{8192} * 8192, "the TIFF's image of 1886920704 x 7938048 pixels (rows of 15095365632 bytes)"},
        {big, UINT64_MAX, "or its 397 bytes can hold"},
        {small, uint64_t{8192} * 8192, ""},
    };
    for (const Case& c : cases) {
        kz_test::LargestAllocation largest;
        const std::string why = kitimg::tiff_check(c.bytes.data(), c.bytes.size(), c.max_pixels);
        if (!*c.reason) {
            EXPECT_TRUE(why.empty()) << why;
            continue;
        }
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
    }
}

// A bilevel TIFF is decoded a row at a time into the ARGB image: pixel for pixel what the image decoder makes of it
// (white or black as 0, widths that are no multiple of 8, strips of a few rows, G4 and uncompressed), and a G4 page
// of 8192 x 8192 in a few KB takes the ARGB image and little more (the decoder's route took 13 bytes a pixel); a
// 1-bit TIFF of another orientation is still read by the decoder. (The bound leaves room for the sanitizers' shadow
// of the image, an eighth of it.)
TEST(KitImg, BilevelTiffsAreDecodedRowByRowIntoTheArgbImage) {
    kz_test::TempDir dir;
    // a diagonal band, a frame and every third row set
    auto set = [](uint32_t x, uint32_t y) { return (x + y) % 11 < 3 || x == 0 || y == 0 || y % 3 == 0; };
    auto write_tiff = [&](const std::string& path, uint32_t w, uint32_t h, uint16_t coding, uint16_t photometric,
                          uint16_t orientation, bool sparse) {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t) return false;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(t, TIFFTAG_COMPRESSION, coding);
        TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, sparse ? h : 4);  // a page in one strip, as scanners write it
        std::vector<unsigned char> row((w + 7) / 8);
        bool ok = true;
        for (uint32_t y = 0; y < h && ok; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < w; ++x)
                if (sparse ? (x == y || y == h / 2) : set(x, y)) row[x / 8] |= 0x80 >> (x % 8);
            ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
        }
        TIFFClose(t);
        return ok;
    };
    struct Case {
        uint32_t w, h;
        uint16_t coding, photometric, orientation;
    } cases[] = {
        {37, 13, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT},
        {64, 9, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, ORIENTATION_TOPLEFT},
        {1, 1, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK, ORIENTATION_TOPLEFT},
        {21, 6, COMPRESSION_PACKBITS, PHOTOMETRIC_MINISWHITE, ORIENTATION_BOTLEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " coding " + std::to_string(c.coding));
        const std::string path = dir.file("bilevel.tif");
        ASSERT_TRUE(write_tiff(path, c.w, c.h, c.coding, c.photometric, c.orientation, false));
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        ASSERT_TRUE(read("xptif", "TIFF", "Begin", "End", path, px, w, h)) << KITimglib_error();
        ASSERT_EQ(w, int(c.w));
        ASSERT_EQ(h, int(c.h));
        // what the image decoder makes of the file, as ARGB
        const cv::Mat ref = cv::imread(path, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(ref.cols, w);
        ASSERT_EQ(ref.rows, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* o = &px[(size_t(y) * w + x) * 4];
                const unsigned char want = ref.channels() == 1 ? ref.at<unsigned char>(y, x) : ref.ptr<unsigned char>(y)[x * ref.channels()];
                ASSERT_EQ(o[0], 255) << x << ", " << y;
                ASSERT_EQ(int(o[1]), int(want)) << x << ", " << y;
                ASSERT_EQ(int(o[2]), int(want)) << x << ", " << y;
                ASSERT_EQ(int(o[3]), int(want)) << x << ", " << y;
                if (c.orientation == ORIENTATION_TOPLEFT) {
                    const bool white = set(uint32_t(x), uint32_t(y)) != (c.photometric == PHOTOMETRIC_MINISWHITE);
                    ASSERT_EQ(int(o[1]), white ? 255 : 0) << x << ", " << y;
                }
            }
    }
    const std::string page = dir.file("page.tif");
    ASSERT_TRUE(write_tiff(page, 8192, 8192, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, true));
    unsetenv("KZ_MEMORY_LIMIT_MB");
    auto bounded = [&] {
        kz_test::exit_unless_each_grows_less(std::uint64_t{3} << 30, (256 + 64) * 1024, [&](auto&& measure) {
            measure(page, [&] {
                Lib lib("xptif");
                auto op = lib.fn<KITimg_open_fn>("TIFFBegin");
                auto cl = lib.fn<KITimg_close_fn>("TIFFEnd");
                void* hd = op ? op(page.c_str(), 1) : nullptr;
                if (!hd) std::exit(4);
                cl(hd);
            });
        });
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(bounded(), ::testing::ExitedWithCode(0), "");
}

// Every refusal of a file names its reason: one that cannot be opened, one of another format.
TEST(KitImg, RefusalsNameTheirReason) {
    kz_test::TempDir dir;
    const std::string missing = dir.file("missing.bmp");
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    EXPECT_FALSE(read("xpbmp", "bmp", "Open", "Close", missing, px, w, h));
    EXPECT_EQ(std::string(KITimglib_error()), missing + ": the file cannot be opened: No such file or directory");
    const std::string other = dir.file("other.bmp");
    std::ofstream(other, std::ios::binary) << "not an image at all";
    EXPECT_FALSE(read("xpbmp", "bmp", "Open", "Close", other, px, w, h));
    EXPECT_EQ(std::string(KITimglib_error()), other + ": the file is no BMP image");
}
