// Files that lie: every kind of file cut at every length, lengths beyond the file, huge images with a few bytes
// of data, items without delimiters, deep nesting and random damage. Each read ends in a result, never a crash
// (the tests run under the address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"

using namespace dcmtest;

namespace {

std::vector<std::pair<std::string, Bytes>> kinds() {
    Image il, el, eb, bare, ls;
    il.enc = Enc::ImplicitLE;
    eb.enc = Enc::ExplicitBE;
    bare.enc = Enc::ImplicitLE;
    bare.meta = false;
    ls.lossless = true;
    ls.rows = 5;
    ls.cols = 7;
    return {{"implicit", make_file(il)}, {"explicit", make_file(el)}, {"big-endian", make_file(eb)},
            {"bare", make_file(bare)},   {"lossless", make_file(ls)}};
}

int read_whole(const kz_test::TempDir& dir, const std::string& name, KdicomImage* im) {
    return KZdicom_read_fileinfo(dir.path().c_str(), name.c_str(), im, 1);
}

TEST(DicomHostile, EveryKindCutAtEveryLength) {
    kz_test::TempDir dir;
    for (const auto& [what, whole] : kinds()) {
        SCOPED_TRACE(what);
        KdicomImage im;
        ASSERT_EQ(read_whole(dir, "f", &im) , -1);  // no file yet
        put(dir, "f", whole);
        ASSERT_EQ(read_whole(dir, "f", &im), 1);
        const size_t want = im.pixels.size();
        for (size_t n = whole.size(); n-- > 0;) {
            ASSERT_EQ(truncate(dir.file("f").c_str(), static_cast<off_t>(n)), 0);
            const int rc = read_whole(dir, "f", &im);
            ASSERT_TRUE(rc == 1 || rc == -1) << n;
            if (rc == 1) {
                ASSERT_EQ(im.pixels.size(), want) << n;  // only a cut after the pixel data reads
            } else {
                ASSERT_TRUE(im.pixels.empty()) << n;
            }
        }
    }
}

// Each row damages a valid explicit VR file in one way.
TEST(DicomHostile, LengthsThatLie) {
    kz_test::TempDir dir;
    struct Case {
        const char* what;
        std::function<void(Image&)> change;
        int rc;
    } cases[] = {
        {"text longer than the file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0008, 0x0119, "UC", 0xFFFFFFF0u); }; }, -1},
        {"unknown element longer than the file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0009, 0x0010, "OB", 0x7FFFFFF0u); }; }, -1},
        {"group-0028 number longer than the file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0028, 0x0010, "UL", 0xFFF0u); }; }, -1},
        {"image of 65535 x 65535", [](Image& im) { im.rows = im.cols = 65535; im.pixels = {1, 2, 3}; }, -1},
        {"lossless 65535 x 65535", [](Image& im) { im.lossless = true; im.code_rows = im.code_cols = 4;
                                                   im.pixels = std::vector<uint32_t>(16, 3);
                                                   im.rows = im.cols = 65535; }, -1},
        {"lossless of 2^28 samples from a few bytes", [](Image& im) { im.lossless = true;
                                                   im.code_rows = im.code_cols = 4;
                                                   im.pixels = std::vector<uint32_t>(16, 3);
                                                   im.rows = im.cols = 16384; }, -1},
        {"sequence without delimiter before the pixels",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0008, 0x1140, "SQ", 0xFFFFFFFF);
                                                             d.item_head(0xFFFFFFFF);
                                                             d.text(0x0008, 0x1150, "UI", "1.2"); }; }, -1},
        {"item longer than its sequence's file",
         [](Image& im) { im.before_pixels = [](DataSet& d) { d.head(0x0008, 0x1140, "SQ", 0xFFFFFFFF);
                                                             d.item_head(0x7FFFFFF0u); }; }, -1},
        {"deep nesting", [](Image& im) { im.before_pixels = [](DataSet& d) {
                                             for (int k = 0; k < 5000; ++k) {
                                                 d.head(0x0008, 0x1140, "SQ", 0xFFFFFFFF);
                                                 d.item_head(0xFFFFFFFF);
                                             }
                                         }; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image im;
        c.change(im);
        put(dir, "f", make_file(im));
        KdicomImage out;
        EXPECT_EQ(read_whole(dir, "f", &out), c.rc);
        EXPECT_TRUE(out.pixels.empty());
    }
}

TEST(DicomHostile, RandomDamage) {
    kz_test::TempDir dir;
    std::mt19937 rng(31);
    for (const auto& [what, whole] : kinds()) {
        SCOPED_TRACE(what);
        for (int round = 0; round < 80; ++round) {
            Bytes b = whole;
            const int hits = 1 + static_cast<int>(rng() % 4);
            for (int h = 0; h < hits; ++h) {
                const size_t at = 128 + rng() % (b.size() - 128);
                b[at] = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
            }
            put(dir, "f", b);
            KdicomImage im;
            const int rc = read_whole(dir, "f", &im);
            ASSERT_TRUE(rc == 1 || rc == -1);
            if (rc == 1) {  // a read that succeeds has the whole image
                ASSERT_EQ(im.pixels.size(), static_cast<size_t>(im.rows) * static_cast<size_t>(im.columns));
            }
        }
    }
}

}  // namespace
