/*
 * Tests a file that holds property rows followed by a block of settings, each part with its own
 * reader. The fixture builds one record of each kind, and most tests write both to the same path
 * and then read, rewrite or damage that file. Rewriting replaces the rows and carries the old
 * settings over as bytes. The truss routines are also run alone on an open stream, where the file
 * position passes from one call to the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "forms/KZforms_prop.h"
#include "forms_fixture.h"
#include "test_util.h"

namespace {

// Holds 3 solids, 2 shells, 2 gaps, 1 gap shell, 2 contacts and 3 trusses. TearDown releases both
// records, so a test must free just the ones it makes or reads itself.
class FormsProp : public testing::Test {
protected:
    void SetUp() override {
        kz_test::make_prop(&prop, 3, 2, 2, 1, 2, 3);
        kz_test::make_proplimit(&lim);
        path = dir.file("m.prop");
    }
    void TearDown() override {
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
    }
    kz_test::TempDir dir;
    PRJform_prop prop;
    PRJform_proplimit lim;
    std::string path;
};

TEST_F(FormsProp, RoundTripOfEveryRowAndTheGroupSettings) {
    ASSERT_EQ(KZforms_write_prop(path.c_str(), &prop, &lim), 1);
    PRJform_prop back;
    ASSERT_EQ(KZforms_read_prop(path.c_str(), &back), 1);
    EXPECT_EQ(back.nsolid, 3);
    EXPECT_EQ(back.nshell, 2);
    EXPECT_EQ(back.sodat[2][1], prop.sodat[2][1]);
    EXPECT_EQ(back.shdat[6][1], prop.shdat[6][1]);
    EXPECT_EQ(back.gadat[1][5], prop.gadat[1][5]);
    EXPECT_EQ(back.gashdat[1][0], 5.0f);
    EXPECT_EQ(back.touchdat[1][1], 1.5f);
    EXPECT_EQ(back.shoptparam[4][1], prop.shoptparam[4][1]);
    ASSERT_NE(back.trusses, nullptr);
    EXPECT_EQ(back.trusses[0].name.len, 8);
    EXPECT_STREQ(back.trusses[0].name.chars, "ligament");  // NUL kept beyond the stored bytes
    // The second truss has an empty name and an empty table; both come back as null pointers, not
    // as empty arrays.
    EXPECT_EQ(back.trusses[1].name.chars, nullptr);
    EXPECT_EQ(back.trusses[1].table.rows, nullptr);
    EXPECT_EQ(back.trusses[2].table.rows[1].tension, 40.0);
    EXPECT_EQ(back.trusses[2].mag, 3.5);
    KZforms_free_prop(&back);
    KZforms_free_prop(&back);

    // The second reader opens the same file and has to get past the rows, whose length depends on
    // their counts and truss names, before it finds the settings.
    PRJform_proplimit l2;
    ASSERT_EQ(KZforms_read_proplimit(path.c_str(), &l2), 1);
    EXPECT_EQ(l2.bones.f_young_n[1], 3);
    EXPECT_EQ(l2.bones.f_young_pnt[1][14], 7.0);  // form 2: 15 values
    EXPECT_EQ(l2.bones.f_relax_pnt[9][5], 12.0);  // pairs: 6 values
    EXPECT_EQ(l2.bones.f_young_pnt[0], nullptr);
    EXPECT_EQ(l2.bones.f_refimp[7], -1);
    EXPECT_EQ(l2.others.mat_kinds[4], 3);
    EXPECT_EQ(l2.rubber.rubb_c2[9], 0.125);
    ASSERT_EQ(l2.gaps.gap_ngrp, 2);
    EXPECT_EQ(l2.gaps.gaps[1].gap_coeff, 0.75);
    // Compared as bits, which would also pass for a value that does not equal itself, such as NaN.
    EXPECT_EQ(std::memcmp(&l2.gaps.gaps[1].gap_fric, &lim.gaps.gaps[1].gap_fric, 4), 0);
    EXPECT_EQ(l2.gaps.gaps[1].gap_speed, 3.5f);
    KZforms_free_proplimit(&l2);
}

TEST_F(FormsProp, LayoutSizesOfTheRowsAndGapRecords) {
    ASSERT_EQ(KZforms_write_prop(path.c_str(), &prop, &lim), 1);
    // rows 1-11: header 36, 3 solids x 49, 2 shells x 52, gaps 2 x 20, gap shell 8, contact 2 x 8,
    // trusses (20 + 8 + 4 + 32 + 8), (20 + 8), (20 + 8 + 4 + 32 + 8) - name bytes included.
    const uint64_t rows = 36 + 3 * 49 + 2 * 52 + 40 + 8 + 16 + (4 + 4 + 8 + 4 + 32 + 8) * 2 + (4 + 4 + 4 + 8);
    // settings: 10 bone groups of 420 bytes + 15 + 6 table values, others 2000, rubber 520, gaps 4 + 96
    const uint64_t settings = 4200 + 21 * 8 + 2000 + 520 + 4 + 96;
    // The rows come to 491 bytes and the settings to 6988, so the file has 7479. Without the two
    // gap records of 48 bytes it has 7383.
    EXPECT_EQ(kz::file_size64(path), static_cast<int64_t>(rows + settings));
    lim.gaps.gap_ngrp = 0;  // the file ends right after the count
    ASSERT_EQ(KZforms_write_prop(path.c_str(), &prop, &lim), 1);
    EXPECT_EQ(kz::file_size64(path), static_cast<int64_t>(rows + settings - 96));
}

TEST_F(FormsProp, RewriteKeepsTheOldSettingsByteForByteEvenInPlace) {
    ASSERT_EQ(KZforms_write_prop(path.c_str(), &prop, &lim), 1);
    std::vector<unsigned char> before;
    ASSERT_TRUE(kz::read_file_bytes(path, before));
    PRJform_prop small;
    // One solid and no shells: the rows shrink to 36 + 49 = 85 bytes, so the settings must move to
    // a new offset in the file.
    kz_test::make_prop(&small, 1, 0);
    const std::string other = dir.file("n.prop");
    ASSERT_EQ(KZforms_rewrite_prop(path.c_str(), other.c_str(), &small), 1);
    // Source and target are the same file here, so the old settings must be read before the file
    // is replaced. The result has to equal the copy written to the other path.
    ASSERT_EQ(KZforms_rewrite_prop(path.c_str(), path.c_str(), &small), 1);
    std::vector<unsigned char> a, b;
    ASSERT_TRUE(kz::read_file_bytes(other, a));
    ASSERT_TRUE(kz::read_file_bytes(path, b));
    EXPECT_EQ(a, b);
    const size_t settings = 4200 + 21 * 8 + 2000 + 520 + 4 + 96;
    ASSERT_GT(a.size(), settings);
    EXPECT_TRUE(std::equal(a.end() - settings, a.end(), before.end() - settings));
    EXPECT_EQ(a.size(), 36 + 49 + settings);
    EXPECT_EQ(KZforms_rewrite_prop(dir.file("none.prop").c_str(), other.c_str(), &small), 0);
    KZforms_free_prop(&small);
}

TEST_F(FormsProp, TrussRoutinesOnAnOpenFile) {
    const std::string tpath = dir.file("t.bin");
    std::FILE* fp = std::fopen(tpath.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(io_prop_truss(3, prop.trusses, fp, "w"), 1);
    // Modes other than reading and writing are refused; the three records already written stay
    // intact for the reads below.
    EXPECT_EQ(io_prop_truss(3, prop.trusses, fp, "a"), -1);
    std::fclose(fp);
    fp = std::fopen(tpath.c_str(), "rb");
    PRJform_prop_truss* t = nullptr;
    ASSERT_EQ(KZforms_read_prop_truss(3, &t, fp), 1);
    EXPECT_EQ(t[2].id, 12);
    EXPECT_EQ(t[2].table.rows[1].strain, 0.1);
    free_prop_trusses(3, &t);
    EXPECT_EQ(t, nullptr);
    // The read starts at the current position, so the stream goes back to the first record before
    // each new attempt.
    std::rewind(fp);
    EXPECT_EQ(KZforms_read_prop_truss(4, &t, fp), -1);  // one record more than the file holds
    EXPECT_EQ(t, nullptr);
    std::rewind(fp);
    // A count of zero succeeds and gives a null array, unlike the failed read above, which returns
    // -1.
    ASSERT_EQ(KZforms_read_prop_truss(0, &t, fp), 1);
    EXPECT_EQ(t, nullptr);
    std::fclose(fp);
    // negative lengths are refused
    fp = std::fopen(tpath.c_str(), "wb");
    const int32_t neg[4] = {1, -5, 0, 0};
    std::fwrite(neg, 4, 4, fp);
    std::fclose(fp);
    fp = std::fopen(tpath.c_str(), "rb");
    EXPECT_EQ(KZforms_read_prop_trussv100(1, &t, fp), -1);
    std::fclose(fp);
}

TEST_F(FormsProp, HeaderErrorsAndFuzzedCopies) {
    ASSERT_EQ(KZforms_write_prop(path.c_str(), &prop, &lim), 1);
    PRJform_prop back;
    EXPECT_EQ(KZforms_read_prop(dir.file("none.prop").c_str(), &back), 0);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    std::vector<unsigned char> bad = raw;
    bad[6] = 'x';  // only 6 magic characters count
    ASSERT_TRUE(kz::write_file_atomic(path, bad.data(), bad.size()));
    ASSERT_EQ(KZforms_read_prop(path.c_str(), &back), 1);
    KZforms_free_prop(&back);
    int32_t zero = 0;
    // The solid count follows the 8 magic bytes. Zero is refused by both readers, so the settings
    // cannot be reached through a bad row header.
    std::memcpy(&bad[8], &zero, 4);  // nsolid 0
    ASSERT_TRUE(kz::write_file_atomic(path, bad.data(), bad.size()));
    EXPECT_EQ(KZforms_read_prop(path.c_str(), &back), -1);
    PRJform_proplimit l2;
    EXPECT_EQ(KZforms_read_proplimit(path.c_str(), &l2), -1);
    // Puts the good bytes back, so that the damaged copies start from a readable file.
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    kz_test::fuzz_file(path, [](const char* p) {
        PRJform_prop r;
        PRJform_proplimit l;
        const int a = KZforms_read_prop(p, &r);
        if (a == 1) KZforms_free_prop(&r);
        const int b = KZforms_read_proplimit(p, &l);
        if (b == 1) KZforms_free_proplimit(&l);
        // The conditional binds last: the result is 1 when the settings were read and the row
        // reader gave 1 or -1, and -1 otherwise.
        return (a == 1 || a == -1) && b == 1 ? b : -1;
    });
}

}  // namespace
