/*
 * Checks the readers and writers of two binary record types, pai and phan, by round trips, exact
 * file sizes and damaged copies. The pai record has two arrays sized by its slice count; the phan
 * record has slice and rod arrays plus five arrays sized by slices times rods. Both follow the
 * same contract: 1 for success, 0 for a missing file or directory, -1 for refused content, and
 * null array pointers after a refused read. PhanData builds phan records of a chosen size for the
 * last two tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "modules/0func/kzcommon/files_test_util.h"
#include "test_util.h"

// The fixed part of the file takes 708 bytes and a slice adds 16, one double in each of two
// arrays, so three slices give 756. The arrays lie inside the fixed part, not at its end:
// thicknesses start at 668 and positions follow at 668 + 24 = 692, with 40 fixed bytes behind
// them.
TEST(FormsPai, RoundTripAndLayout) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.pai");
    double thick[3] = {1.0, 1.25, 1.5};
    double pos[3] = {-10.0, -8.75, -7.25};
    PRJform_pai p {};
    p.nslice = 3;
    p.thick = thick;
    p.position = pos;
    p.filtflags = 0x85;
    std::memcpy(p.ptname, "YAMADA\0junk", 11);  // bytes after the terminator are kept
    std::strcpy(p.st, "HFS");
    p.ptsex = 3;
    p.ptheight = 170.5f;
    p.radvoltage = 120.0;
    p.pixely = 0.625;
    p.imrsclin = -1024.0;
    p.pix_repre = 1;
    ASSERT_EQ(KZforms_write_pai(path.c_str(), &p), 1);
    const auto b = kz_test::file_bytes(path);
    ASSERT_EQ(b.size(), 708u + 16 * 3);
    // The record leaves its magic zero, so the writer must supply the version itself.
    EXPECT_EQ(std::memcmp(b.data(), "PAI5.2\0\0", 8), 0);
    double v;
    std::memcpy(&v, b.data() + 604, 8);
    EXPECT_EQ(v, 120.0);
    std::memcpy(&v, b.data() + 668 + 8 * 3, 8);
    EXPECT_EQ(v, -10.0);

    PRJform_pai r {};
    ASSERT_EQ(KZforms_read_pai(path.c_str(), &r), 1);
    EXPECT_EQ(r.nslice, 3);
    EXPECT_EQ(r.thick[2], 1.5);
    EXPECT_EQ(r.position[1], -8.75);
    // All 64 bytes are compared because a string comparison would stop at the terminator and miss
    // the bytes behind it.
    EXPECT_EQ(std::memcmp(r.ptname, p.ptname, 64), 0);
    EXPECT_STREQ(r.st, "HFS");
    EXPECT_EQ(r.filtflags, 0x85);
    EXPECT_EQ(r.ptheight, 170.5f);
    EXPECT_EQ(r.pixely, 0.625);
    EXPECT_EQ(r.imrsclin, -1024.0);
    EXPECT_EQ(r.pix_repre, 1);
    KZforms_free_pai(&r);
    KZforms_free_pai(&r);
    EXPECT_EQ(r.thick, nullptr);

    // Zero slices with null arrays is a valid record: the file shrinks to its fixed part and reads
    // back with null pointers.
    PRJform_pai empty {};
    ASSERT_EQ(KZforms_write_pai(path.c_str(), &empty), 1);
    EXPECT_EQ(kz_test::file_bytes(path).size(), 708u);
    ASSERT_EQ(KZforms_read_pai(path.c_str(), &r), 1);
    EXPECT_EQ(r.thick, nullptr);
}

TEST(FormsPai, ReaderRefusesBadFiles) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.pai");
    PRJform_pai r {};
    EXPECT_EQ(KZforms_read_pai(path.c_str(), &r), 0);
    double t[2] = {1, 2};
    PRJform_pai p {};
    p.nslice = 2;
    p.thick = p.position = t;
    ASSERT_EQ(KZforms_write_pai(path.c_str(), &p), 1);
    const auto good = kz_test::file_bytes(path);

    // The slice count sits at offset 80. A count of 1 << 30 would need 16 GiB of array data, a
    // size that does not fit in 32 bits either.
    auto with_count = [&](int32_t n) {
        auto b = good;
        std::memcpy(b.data() + 80, &n, 4);
        return b;
    };
    auto older = good;
    std::memcpy(older.data(), "PAI5.0", 6);
    const std::vector<unsigned char> cut(good.begin(), good.end() - 1);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {{"older version", older},
                 {"one byte short", cut},
                 {"slice count beyond the file", with_count(1 << 30)},
                 {"negative slice count", with_count(-1)}};
    for (const auto& c : cases) {
        ASSERT_TRUE(kz_test::put_bytes(path, c.bytes));
        EXPECT_EQ(KZforms_read_pai(path.c_str(), &r), -1) << c.what;
        EXPECT_EQ(r.thick, nullptr) << c.what;
        EXPECT_EQ(r.position, nullptr) << c.what;
    }
    p.thick = nullptr;  // a count without its array is not written
    EXPECT_EQ(KZforms_write_pai(path.c_str(), &p), -1);
    // This record is valid, with no slices and no arrays, so the 0 comes from the missing
    // directory alone.
    const PRJform_pai none {};
    EXPECT_EQ(KZforms_write_pai(dir.file("no/case.pai").c_str(), &none), 0);
}

namespace {

// A phantom of s slices and r rods with recognisable values.
struct PhanData {
    std::vector<int32_t> slices, setrod, coord, pixel, gused;
    std::vector<double> rods, average;
    PRJform_phan rec {};
    PhanData(int s, int r) {
        std::memcpy(rec.magic, "PHN6.2", 6);
        rec.phantype = 2;
        rec.setting[0] = rec.setting[1] = rec.setting[2] = 1;
        for (int i = 0; i < s; ++i) slices.push_back(10 + i);
        for (int i = 0; i < r; ++i) rods.push_back(0.1 * (i + 1));
        // A case is one slice and rod pair. Without slices or without rods there are none, and the
        // five case arrays stay null even if rods exist.
        const int n = s > 0 && r > 0 ? s * r : 0;
        for (int i = 0; i < n; ++i) {
            // Rods run fastest: with 3 rods, case 4 belongs to rod 1.
            setrod.push_back(i % (r > 0 ? r : 1));
            coord.push_back(100 + i);
            coord.push_back(200 + i);
            pixel.push_back(50 + i);
            average.push_back(1000.5 + i);
            gused.push_back(i % 2);
        }
        rec.nslice = s;
        rec.nrod = r;
        rec.slicearr = slices.empty() ? nullptr : slices.data();
        rec.rodarr = rods.empty() ? nullptr : rods.data();
        rec.setrod = n ? setrod.data() : nullptr;
        rec.coord = n ? coord.data() : nullptr;
        rec.pixel = n ? pixel.data() : nullptr;
        rec.average = n ? average.data() : nullptr;
        rec.gused = n ? gused.data() : nullptr;
        rec.a = 0.8;
        rec.b = -3.5;
        rec.ct_range[1] = 3000;
        rec.zero_dens = 1;
    }
};

}  // namespace

TEST(FormsPhan, RoundTripAndSize) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.phan");
    PhanData d(2, 3);
    ASSERT_EQ(KZforms_write_phan(path.c_str(), &d.rec), 1);
    // 92 fixed bytes, 2 slices of 4, 3 rods of 8, and 6 cases of 28 (4 + 8 + 4 + 8 + 4): 92 + 8 +
    // 24 + 168 = 292.
    EXPECT_EQ(kz_test::file_bytes(path).size(), 292u);
    PRJform_phan r {};
    ASSERT_EQ(KZforms_read_phan(path.c_str(), &r), 1);
    EXPECT_EQ(r.nslice, 2);
    EXPECT_EQ(r.slicearr[1], 11);
    // Compared exactly, so the expected value repeats the fixture's product; 0.1 * 3 is not the
    // same double as 0.3.
    EXPECT_EQ(r.rodarr[2], 0.1 * 3);
    EXPECT_EQ(r.coord[2 * 5 + 1], 205);
    EXPECT_EQ(r.average[5], 1005.5);
    EXPECT_EQ(r.gused[5], 1);
    EXPECT_EQ(r.setrod[4], 1);
    EXPECT_EQ(r.b, -3.5);
    EXPECT_EQ(r.ct_range[1], 3000);
    EXPECT_EQ(r.zero_dens, 1);
    KZforms_free_phan(&r);
    KZforms_free_phan(&r);
    EXPECT_EQ(r.average, nullptr);

    PhanData rods_only(0, 4);
    ASSERT_EQ(KZforms_write_phan(path.c_str(), &rods_only.rec), 1);
    EXPECT_EQ(kz_test::file_bytes(path).size(), 92u + 32);
    ASSERT_EQ(KZforms_read_phan(path.c_str(), &r), 1);
    EXPECT_EQ(r.rodarr[3], 0.4);
    EXPECT_EQ(r.setrod, nullptr);
    KZforms_free_phan(&r);

    int32_t usable = -1;
    KZforms_read_phan_check(path.c_str(), &usable);
    EXPECT_EQ(usable, 1);
    // Clearing one of the three settings is enough to make a readable file unusable.
    rods_only.rec.setting[1] = 0;
    ASSERT_EQ(KZforms_write_phan(path.c_str(), &rods_only.rec), 1);
    KZforms_read_phan_check(path.c_str(), &usable);
    EXPECT_EQ(usable, 0);
    KZforms_read_phan_check(dir.file("none.phan").c_str(), &usable);
    EXPECT_EQ(usable, 0);
}

TEST(FormsPhan, ReaderRefusesBadFilesAndWriterBadRecords) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.phan");
    PRJform_phan r {};
    EXPECT_EQ(KZforms_read_phan(path.c_str(), &r), 0);
    PhanData d(2, 3);
    ASSERT_EQ(KZforms_write_phan(path.c_str(), &d.rec), 1);
    const auto good = kz_test::file_bytes(path);
    // The slice count is at 24. The rod count comes after the slice array, so its offset 24 + 4 +
    // 8 = 36 holds just for two slices.
    auto patch = [&](std::size_t off, int32_t v) {
        auto b = good;
        std::memcpy(b.data() + off, &v, 4);
        return b;
    };
    auto wrong = good;
    std::memcpy(wrong.data(), "PHN6.0", 6);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {{"other version", wrong},
                 {"one byte short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
                 {"huge slice count", patch(24, 0x7fffffff)},
                 {"slices x rods beyond the file", patch(24 + 4 + 8, 60000)}};
    for (const auto& c : cases) {
        ASSERT_TRUE(kz_test::put_bytes(path, c.bytes));
        EXPECT_EQ(KZforms_read_phan(path.c_str(), &r), -1) << c.what;
        EXPECT_EQ(r.slicearr, nullptr) << c.what;
        EXPECT_EQ(r.rodarr, nullptr) << c.what;
        EXPECT_EQ(r.setrod, nullptr) << c.what;
    }

    // The file still holds the last damaged copy; a refused write must leave even that as it was.
    const auto before = kz_test::file_bytes(path);
    PhanData big(2, 3);
    // The arrays behind big still have the 2 x 3 size, so the refusal must come from the counts
    // before the data is touched. The product is 4.9 billion, above the int32 limit of about 2.1
    // billion.
    big.rec.nslice = 70000;  // 70000 x 70000 cases do not fit a count
    big.rec.nrod = 70000;
    EXPECT_EQ(KZforms_write_phan(path.c_str(), &big.rec), -1);
    PhanData missing(2, 3);
    missing.rec.average = nullptr;
    EXPECT_EQ(KZforms_write_phan(path.c_str(), &missing.rec), -1);
    EXPECT_EQ(kz_test::file_bytes(path), before);  // untouched
    EXPECT_EQ(KZforms_write_phan(dir.file("no/x.phan").c_str(), &d.rec), 0);
}
