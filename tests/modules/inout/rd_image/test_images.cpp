// read_image: format recognition, images read into ARGB fields, refused formats.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "inout/rd_image/rd_image.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

// A 3 x 2 colour image: row 0 red, green, blue; row 1 white, black, grey.
cv::Mat sample() {
    cv::Mat m(2, 3, CV_8UC3);
    const cv::Vec3b bgr[6] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
    for (int i = 0; i < 6; ++i) m.at<cv::Vec3b>(i / 3, i % 3) = bgr[i];
    return m;
}

void bytes(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

class Images : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("read_image", "ri");
    }
    // The ARGB bytes of "ri.out".
    std::vector<unsigned char> pixels() {
        int type = DTYPE_BYTE;
        char* p = nullptr;
        xp_long n = 0;
        std::vector<unsigned char> out;
        if (FLDget_node_data_n(obj("ri.out"), 0, &type, &p, &n, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(p, p + n);
        ARRfree(p);
        return out;
    }
    int read(const std::string& path, int format = 0, int flip = 1) {
        {
            Quiet q(obj("ri"));
            set("ri.format", format);
            set("ri.flip", flip);
        }
        set("ri.filename", path);
        auto ran = run();
        return ran.size() == 1 ? ran[0].result : -9;
    }
    kz_test::TempDir dir;
};

}  // namespace

TEST_F(Images, RecognisesFormatsByTheirFirstBytes) {
    const cv::Mat img = sample();
    for (const char* ext : {".bmp", ".jpg", ".png", ".tif", ".pbm"})
        ASSERT_TRUE(cv::imwrite(dir.file(std::string("a") + ext), ext == std::string(".pbm") ? cv::Mat(2, 3, CV_8UC1, cv::Scalar(0)) : img));
    auto pad = [](std::vector<unsigned char> b) { b.resize(16, 0); return b; };
    bytes(dir.file("a.gif"), pad({'G', 'I', 'F', '8', '9', 'a'}));
    bytes(dir.file("a.rgb"), pad({0x01, 0xDA}));
    bytes(dir.file("b.rgb"), pad({0xDA, 0x01}));
    bytes(dir.file("a.ras"), pad({0x59, 0xA6, 0x6A, 0x95}));
    bytes(dir.file("a.ps"), pad({'%', '!'}));
    bytes(dir.file("a.rle"), pad({0x52, 0xCC}));
    bytes(dir.file("a.Z"), pad({0x1F, 0x9D}));
    bytes(dir.file("a.gz"), pad({0x1F, 0x8B}));
    bytes(dir.file("plain.X"), pad({'x'}));
    bytes(dir.file("gif.x"), pad({'G', 'I', 'F', '8', '7', 'a'}));
    bytes(dir.file("short.x"), {'G', 'I', 'F'});
    bytes(dir.file("other.dat"), pad({'?'}));
    const std::vector<std::pair<const char*, int>> cases = {
        {"a.bmp", 2}, {"a.gif", 3},  {"a.jpg", 4},  {"a.pbm", 5},   {"a.rgb", 6},   {"b.rgb", 6},
        {"a.ras", 7}, {"a.tif", 8},  {"a.png", 9},  {"a.ps", 10},   {"a.rle", 11},  {"a.Z", 12},
        {"a.gz", 13}, {"plain.X", 1}, {"gif.x", 3}, {"short.x", -2}, {"other.dat", -2}, {"missing.png", -1}};
    for (auto& [name, code] : cases) EXPECT_EQ(KZfunc_read_image_type(dir.file(name).c_str()), code) << name;
    char buf[32];
    EXPECT_EQ(KZfunc_read_image_typename(13, buf), 1);
    EXPECT_STREQ(buf, "gzip compressed");
    EXPECT_EQ(KZfunc_read_image_typename(14, buf), 0);
    EXPECT_STREQ(buf, "<unknown>");
}

TEST_F(Images, ReadsAnImageIntoAnArgbField) {
    ASSERT_TRUE(cv::imwrite(dir.file("s.png"), sample()));
    ASSERT_EQ(read(dir.file("s.png")), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    int* dims = nullptr;
    int nd = 0;
    ASSERT_EQ(FLDget_dims(obj("ri.out"), &dims, &nd), 1);
    EXPECT_EQ(std::vector<int>(dims, dims + nd), (std::vector<int>{3, 2}));
    ARRfree(dims);
    EXPECT_EQ(values("ri.out.points"), (std::vector<double>{0, 0, 2, 1}));
    EXPECT_EQ(gets("ri.info.mess"), "PNG 3x2");
    EXPECT_EQ(geti("ri.info.x_dim") * 10 + geti("ri.info.y_dim"), 32);
    EXPECT_EQ(geti("ri.info.init_xmax") * 10 + geti("ri.info.init_ymax"), 21);
    EXPECT_EQ(geti("ri.info.readed"), 1);
    const std::vector<unsigned char> top = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255};
    const std::vector<unsigned char> bottom = {255, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128};
    std::vector<unsigned char> want = top;
    want.insert(want.end(), bottom.begin(), bottom.end());
    EXPECT_EQ(pixels(), want);
    // flip 0: the library's first row becomes the field's last row
    set("ri.flip", 0);
    run();
    want = bottom;
    want.insert(want.end(), top.begin(), top.end());
    EXPECT_EQ(pixels(), want);
}

TEST_F(Images, RefusesFormatsItCannotRead) {
    ASSERT_TRUE(cv::imwrite(dir.file("s.jpg"), sample()));
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
    gif.resize(32, 0);
    bytes(dir.file("g.x"), gif);
    bytes(dir.file("z.gz"), {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3});
    bytes(dir.file("t.x"), {1, 2});
    struct Case {
        std::string file;
        int format;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"g.x", 1, "Not read: format selected is 'AVSX', but file is of format 'GIF'?"},
        {"s.jpg", 12, "Not read: format selected is '<unknown>', but file is of format 'JPEG'?"},
        {"missing.png", 9, "Not read: format selected is 'PNG', but file is of format '<unknown>'?"},
        {"t.x", 0, "File is of unknown format: " + dir.file("t.x")},
        {"z.gz", 0, "File format is not supported"},
        // GIF is recognised but its library is not there
        {"g.x", 0, "Cannot open library 'xpgif'.  Most likely cause is an unset or incorrectly set 'PATH' "
                   "environment variable: please see the System Prerequisites Document.  The system error "
                   "message is:\n'DL_FUNCTION_FAILED'\n and GetLastError number is "},
    };
    ASSERT_TRUE(cv::imwrite(dir.file("ok.png"), sample()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(read(dir.file("ok.png")), 1);  // what a failed read follows is not left as if it were read
        EXPECT_EQ(read(dir.file(c.file), c.format), 0);
        const auto r = reports();
        ASSERT_EQ(r.size(), 1u) << messages();
        EXPECT_EQ(r[0].substr(0, c.text.size()), c.text);
        // the panel's message says the same
        EXPECT_EQ(gets("ri.info.mess").substr(0, c.text.size()), c.text);
        EXPECT_EQ(geti("ri.info.readed"), 0);
        xp_long n = -1;
        EXPECT_EQ(FLDget_nnodes_n(obj("ri.out"), &n), 1);
        EXPECT_EQ(n, 0);  // the field was emptied
        clear_records();
    }
    EXPECT_EQ(read(dir.file("missing.png")), 0);  // format 0: a file that is not there fails without a report
    EXPECT_TRUE(reports().empty()) << messages();
}

// The module reads through the kit's image libraries: an image beyond their pixel limit (the kept BMPs of 64 bytes
// that decode to 16384 x 16384 and 32768 x 32768 pixels, the JPEG of 339 bytes with bytes before its markers that
// decodes to 30000 x 30000, the TIFF whose first size of two is 30000 x 30000, the BigTIFF of 397 bytes whose row
// alone claims 15 GB) or one its file cannot hold (the kept files of a few hundred bytes that claim 8192 x 8192) is
// refused with the library's reason, without allocating
// anything of its size, and the field is left empty. The TIFF whose first size of two is 16 x 16 is read.
TEST_F(Images, ImagesBeyondTheLibrariesLimitAreRefusedWithTheirReason) {
    const std::vector<std::string> inputs = kz_test::regress_inputs("ximage");
    ASSERT_FALSE(inputs.empty());
    const auto too_large = [](const char* side) {
        return std::string(": an image of ") + side + " x " + side +
               " pixels is larger than the 67108864 pixels (8192 x 8192) an image may have";
    };
    const auto cannot_hold = [](int bytes) {
        return ": the file's " + std::to_string(bytes) + " bytes cannot hold the image of 8192 x 8192 pixels it claims";
    };
    const std::map<std::string, std::string> reason = {
        {"bigtiff-row-15g-397b.tif",
         ": an image of 1886920704 x 7938048 pixels is larger than the 67108864 pixels (8192 x 8192) an image may have"},
        {"bmp-8192-in-bound.bmp", cannot_hold(64)},
        {"bmp-rle8-16k.bmp", too_large("16384")},
        {"bmp-rle8-32k.bmp", too_large("32768")},
        {"jpeg-8k-3comp.jpg", cannot_hold(168)},
        {"jpeg-junk-before-markers-30k.jpg", too_large("30000")},
        {"jpeg-progressive-8k-3comp.jpg", cannot_hold(168)},
        {"tiff-8k-1bit-unknown-coding.tif", ": the TIFF's pixel data cannot be decoded (row 1 of 8192): "},
        {"tiff-dup-big-then-small.tif", too_large("30000")},
        {"tiff-dup-small-then-big.tif", ""},
        {"tiff-packbits-8k.tif", cannot_hold(482)},
    };
    for (const std::string& in : inputs) {
        SCOPED_TRACE(in);
        const std::string name = std::filesystem::path(in).filename().string();
        if (name == "tiff-dup-small-then-big.tif" || !reason.count(name)) {
            EXPECT_TRUE(reason.count(name)) << "a kept input without its expected outcome";
            continue;  // read whole: the readers' own tests hold it
        }
        kz_test::LargestAllocation largest;
        EXPECT_EQ(read(in), 0);
        if (largest.available()) { EXPECT_LT(largest.bytes(), 1u << 20); }
        const auto r = reports();
        ASSERT_EQ(r.size(), 1u) << messages();
        // the reason is the file's: it opened
        EXPECT_NE(r[0].find(in + reason.at(name)), std::string::npos) << r[0];
        EXPECT_EQ(r[0].find("Cannot open file"), std::string::npos) << r[0];
        EXPECT_NE(gets("ri.info.mess").find(in + reason.at(name)), std::string::npos) << gets("ri.info.mess");
        xp_long n = -1;
        EXPECT_EQ(FLDget_nnodes_n(obj("ri.out"), &n), 1);
        EXPECT_EQ(n, 0);
        clear_records();
    }
}
