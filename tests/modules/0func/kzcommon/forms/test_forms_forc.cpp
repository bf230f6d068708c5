/*
 * Tests the load and condition records: their initial values, resizing, writing, reading back and
 * refusal of bad counts. Records are filled in memory, written to a temporary directory and read
 * into a second record, and the file size is compared with a sum worked out by hand. That sum pins
 * the file layout, so a changed field width fails here even when reader and writer still agree.
 * Both formats are finally run through the shared fuzz helper.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms_fixture.h"
#include "test_util.h"

namespace {

// The three value arrays start at 1.0, 0.5 and 0.25, so a swap of two arrays in the file would
// change the values read back.
void give_nodes(PRJform_force* f, int32_t n) {
    f->nnodes = n;
    do_K_ALLOC(&f->para_val, 8, n);
    do_K_ALLOC(&f->area_val, 8, n);
    do_K_ALLOC(&f->weight_val, 8, n);
    do_K_ALLOC(&f->nlists, 4, n);
    for (int32_t i = 0; i < n; ++i) {
        f->para_val[i] = 1.0 + i;
        f->area_val[i] = 0.5 + i;
        f->weight_val[i] = 0.25 + i;
        f->nlists[i] = 10 + i;
    }
}

TEST(FormsForc, InitialRecordsAndResizing) {
    PRJform_forc f;
    ASSERT_EQ(KZforms_init_forc(&f), 1);
    EXPECT_EQ(f.nforce, 20);
    EXPECT_EQ(f.nlimit, 20);
    EXPECT_EQ(f.nveloc, 5);
    EXPECT_EQ(f.force[19].units[2], 1.0);
    EXPECT_EQ(f.force[19].matrix[15], 1.0);
    // There are ten sub-loads per force, each with a 4 x 4 matrix and a three-part direction.
    // Index 16 * 9 + 10 is a diagonal element of the tenth matrix, and subunit[29] = 3 * 9 + 2 is
    // the z part of the tenth direction.
    EXPECT_EQ(f.force[0].submat[16 * 9 + 10], 1.0);
    EXPECT_EQ(f.force[0].subunit[29], 1.0);
    EXPECT_EQ(f.veloc[4].matrix[0], 1.0);
    give_nodes(&f.force[3], 2);
    // Growing must keep what existing records own: force 3 still has its node list, whose second
    // entry is 10 + 1 = 11.
    ASSERT_EQ(KZforms_set_nforc(&f, 25, 20, 3), 1);
    EXPECT_EQ(f.force[24].units[2], 1.0);  // added records are initialised
    EXPECT_EQ(f.force[24].para_val, nullptr);
    EXPECT_EQ(f.force[24].name[0], '\0');
    EXPECT_EQ(f.force[3].nlists[1], 11);
    EXPECT_EQ(KZforms_set_nforc(&f, -1, 20, 3), -1);
    // Force 3 owns four arrays at this point and is among the records dropped.
    ASSERT_EQ(KZforms_set_nforc(&f, 2, 0, 0), 1);  // shrinking releases the dropped records
    EXPECT_EQ(f.limit, nullptr);
    KZforms_free_forc(&f);
    KZforms_free_forc(&f);  // idempotent
}

TEST(FormsForc, ReadModifyWriteKeepsAreaAndWeight) {
    kz_test::TempDir dir;
    const std::string path = dir.file("m.forc");
    PRJform_forc f;
    ASSERT_EQ(KZforms_init_forc(&f), 1);
    ASSERT_EQ(KZforms_set_nforc(&f, 2, 1, 1), 1);
    give_nodes(&f.force[0], 3);
    f.force[0].flags[2] = 1;
    // These marks are set so that the check after the write can show that the writer modifies the
    // record it is given.
    for (int k = 0; k < 10; ++k) f.force[0].subflag[k] = 1;
    std::memset(f.force[1].name, 'N', 100);  // 100 bytes without a NUL
    f.limit[0].nnodes = 1;
    do_K_ALLOC(&f.limit[0].nlists, 4, 1);
    f.limit[0].nlists[0] = 7;
    f.limit[0].lz_rot = 1;
    f.veloc[0].nshell = 2;
    do_K_ALLOC(&f.veloc[0].shellno, 4, 2);
    f.veloc[0].shellno[1] = 9;
    f.veloc[0].sequence = 4;
    ASSERT_EQ(KZforms_write_forc(path.c_str(), &f), 1);
    EXPECT_EQ(f.force[0].subflag[5], 0);  // cleared in the record as well
    // sizes: 20 + force 0 (344 + 28 x 3 + 40 + 240 + 1280) + force 1 (344) + limit (28 + 4) + veloc (168 + 8 + 8)
    EXPECT_EQ(kz::file_size64(path), 20 + 344 + 84 + 1560 + 344 + 32 + 176 + 8);
    KZforms_free_forc(&f);

    PRJform_forc r;
    ASSERT_EQ(KZforms_read_forc(path.c_str(), &r), 1);
    EXPECT_EQ(r.nforce, 2);
    EXPECT_EQ(r.force[0].area_val[2], 2.5);
    EXPECT_EQ(r.force[0].weight_val[1], 1.25);
    // The name filled all 100 bytes in the file, so the length is right only if the reader's
    // record ends it with a NUL.
    EXPECT_EQ(std::strlen(r.force[1].name), 100u);
    EXPECT_EQ(r.force[1].subunit[2], 1.0);  // sub-loads of a record without nodes keep their initial values
    EXPECT_EQ(r.limit[0].nlists[0], 7);
    EXPECT_EQ(r.veloc[0].solidno, nullptr);
    EXPECT_EQ(r.veloc[0].shellno[1], 9);
    EXPECT_EQ(r.veloc[0].sequence, 4);
    const std::string again = dir.file("n.forc");
    ASSERT_EQ(KZforms_write_forc(again.c_str(), &r), 1);
    std::vector<unsigned char> a, b;
    ASSERT_TRUE(kz::read_file_bytes(path, a));
    ASSERT_TRUE(kz::read_file_bytes(again, b));
    // Writing what was just read must reproduce the file byte for byte, which also covers fields
    // without an assertion of their own.
    EXPECT_EQ(a, b);
    // a record built without area and weight writes zeros there
    Kfree(&r.force[0].area_val);
    Kfree(&r.force[0].weight_val);
    ASSERT_EQ(KZforms_write_forc(again.c_str(), &r), 1);
    KZforms_free_forc(&r);
    ASSERT_EQ(KZforms_read_forc(again.c_str(), &r), 1);
    EXPECT_EQ(r.force[0].area_val[2], 0.0);
    KZforms_free_forc(&r);

    EXPECT_EQ(KZforms_read_forc(dir.file("none.forc").c_str(), &r), 0);
    kz_test::fuzz_file(path, [](const char* p) {
        PRJform_forc x;
        const int rc = KZforms_read_forc(p, &x);
        // Failed reads are not freed here, so the reader has to clean up after itself.
        if (rc == 1) KZforms_free_forc(&x);
        return rc;
    });
}

// Case 0 is left without time steps and case 1 has two, so empty and filled cases stand side by
// side in one file.
TEST(FormsCond, RoundTripLimitsAndFuzz) {
    kz_test::TempDir dir;
    const std::string path = dir.file("m.cond");
    PRJform_cond c{};
    c.send_time = 1.0;
    c.dend_time = 2.0;
    c.kukan = 3;
    for (int i = 0; i < 3; ++i) {
        c.times[i] = i * 0.5;
        c.divide[i] = 10 * i;
    }
    c.ncase = 2;
    do_K_ALLOC(&c.cases, static_cast<int32_t>(sizeof(PRJform_cond_case)), 2);
    c.cases[1].ntimes = 2;
    c.cases[1].pres_used = 1;
    do_K_ALLOC(&c.cases[1].time_loadno, 4, 2);
    double** arr[5] = {&c.cases[1].time_table, &c.cases[1].base_magnify, &c.cases[1].rot_magnify,
                       &c.cases[1].disp_magnify, &c.cases[1].pres_magnify};
    for (int k = 0; k < 5; ++k) {
        do_K_ALLOC(arr[k], 8, 2);
        (*arr[k])[1] = k + 0.5;
    }
    c.cases[1].time_loadno[1] = 3;
    ASSERT_EQ(KZforms_write_cond(path.c_str(), &c), 1);
    // Three sections take 12 bytes each, which is the 36. Each case has 20 fixed bytes, and case 1
    // adds 2 * 4 for load numbers and 5 * 2 * 8 for its tables, 196 in all.
    EXPECT_EQ(kz::file_size64(path), 8 + 16 + 4 + 36 + 4 + 20 + 20 + 8 + 80);
    PRJform_cond r{};
    ASSERT_EQ(KZforms_read_cond(path.c_str(), &r), 1);
    EXPECT_EQ(r.kukan, 3);
    EXPECT_EQ(r.divide[2], 20);
    EXPECT_EQ(r.cases[0].time_table, nullptr);
    EXPECT_EQ(r.cases[1].pres_magnify[1], 4.5);
    EXPECT_EQ(r.cases[1].time_loadno[1], 3);
    KZforms_free_cond(&r);
    KZforms_free_cond(&r);
    kz_test::fuzz_file(path, [](const char* p) {
        PRJform_cond x{};
        const int rc = KZforms_read_cond(p, &x);
        if (rc == 1) KZforms_free_cond(&x);
        return rc;
    });
    // more than 11 time sections: refused by the writer and by the reader
    c.kukan = 12;
    EXPECT_EQ(KZforms_write_cond(path.c_str(), &c), -1);
    std::vector<unsigned char> raw;
    ASSERT_TRUE(kz::read_file_bytes(path, raw));
    const int32_t twelve = 12;
    // Offset 24 is the section count, behind the first 8 + 16 bytes. Twelve sections need 144
    // bytes where the file has 36, so the 200 added bytes keep the data from running out: the
    // refusal has to come from the count itself.
    std::memcpy(&raw[24], &twelve, 4);
    raw.resize(raw.size() + 200);
    ASSERT_TRUE(kz::write_file_atomic(path, raw.data(), raw.size()));
    EXPECT_EQ(KZforms_read_cond(path.c_str(), &r), -1);
    c.kukan = 0;
    c.ncase = 0;
    ASSERT_EQ(KZforms_write_cond(path.c_str(), &c), 1);
    EXPECT_EQ(kz::file_size64(path), 8 + 16 + 4 + 4);
    // The array still holds two cases, so the count is restored before the record is freed.
    c.ncase = 2;
    KZforms_free_cond(&c);
    EXPECT_EQ(KZforms_read_cond(dir.file("none").c_str(), &r), 0);
}

}  // namespace
