// The in-process image-format libraries: round trips through every writable format, refusals.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "kitimg.h"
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
        EXPECT_NE(std::string(KITimglib_error()).find(limit), std::string::npos) << KITimglib_error();
        if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
    }
}
