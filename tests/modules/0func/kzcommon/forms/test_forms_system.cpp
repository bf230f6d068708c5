/*
 * Exercises the 88-byte system file, the reconstruction value in the model file's header, and the
 * block of bone axes. The system tests write a sample record, then read, restamp or refresh it and
 * compare both the raw bytes and the decoded struct. The refresh test also builds a small project
 * of sibling files around one base name, because the flags are derived from what lies next to the
 * system file. Result codes differ by function: a missing file gives 0 from the plain readers but
 * -1 from the restamp and refresh calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "forms/KZforms.h"
#include "modules/0func/kzcommon/files_test_util.h"
#include "test_util.h"

namespace {

// The struct starts zeroed and only the characters of magic are copied, so shorter tags are padded
// with zeros. magic must not be longer than the 8-byte field. Flags cycle through 0, 1, 2, and the
// extra words include a negative number to check the sign.
PRJform_sys sample(const char* magic) {
    PRJform_sys s {};
    std::memcpy(s.magic, magic, std::strlen(magic));
    for (int i = 0; i < KZ_SYS_NFLAG; ++i) s.flags[i] = i % 3;
    s.extra[0] = 0x11223344;
    s.extra[1] = -5;
    return s;
}

// The ASSERT macros need a void function and return only from this helper, so after a failure here
// the calling test still runs on.
void write_geom(const std::string& path, const char* magic, int32_t reconst) {
    kz::AtomicFile f(path);
    ASSERT_TRUE(f.is_open());
    kz::BinWriter w(f.handle());
    kz::write_magic(w, magic);
    w.i32(reconst);
    w.i32(0);
    ASSERT_TRUE(f.commit());
}

}  // namespace

TEST(FormsSystem, WritesEightyEightBytesAndReadsThemBack) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.sys");
    const PRJform_sys s = sample("SYS130d");
    ASSERT_EQ(KZforms_write_system(path.c_str(), &s), 1);
    const auto raw = kz_test::file_bytes(path);
    // 8 bytes of tag, 18 flags of 4 bytes and 2 extra words of 4 bytes make 8 + 72 + 8 = 88, which
    // also puts the first extra word at offset 80.
    ASSERT_EQ(raw.size(), 88u);
    EXPECT_EQ(std::memcmp(raw.data(), "SYS130d\0", 8), 0);
    EXPECT_EQ(raw[8 + 4 * 1], 1);     // flag 1, little-endian
    EXPECT_EQ(raw[80], 0x44);         // first extra word
    // -5 is 0xFFFFFFFB as a 32-bit value, and its lowest byte comes first.
    EXPECT_EQ(raw[84], 0xFB);         // -5

    PRJform_sys r {};
    ASSERT_EQ(KZforms_read_system(path.c_str(), &r), 1);
    EXPECT_EQ(std::memcmp(r.magic, s.magic, 8), 0);
    EXPECT_EQ(std::memcmp(r.flags, s.flags, sizeof s.flags), 0);
    EXPECT_EQ(r.extra[0], s.extra[0]);
    EXPECT_EQ(r.extra[1], s.extra[1]);
    EXPECT_EQ(r.major, 13);  // the edition letter does not change the version
    EXPECT_EQ(r.minor, 0);
}

TEST(FormsSystem, ReaderResultsForShortStrangeAndOldFiles) {
    kz_test::TempDir dir;
    const std::string path = dir.file("case.sys");
    PRJform_sys r {};
    EXPECT_EQ(KZforms_read_system(path.c_str(), &r), 0);

    // The dotted form splits at the point into 6 and 1, whereas the digits 130 read as 13 and 0.
    const PRJform_sys s = sample("SYS6.1");
    ASSERT_EQ(KZforms_write_system(path.c_str(), &s), 1);
    auto raw = kz_test::file_bytes(path);
    ASSERT_EQ(KZforms_read_system(path.c_str(), &r), 1);
    EXPECT_EQ(r.major, 6);
    EXPECT_EQ(r.minor, 1);

    raw.push_back(9);  // trailing bytes are ignored
    ASSERT_TRUE(kz_test::put_bytes(path, raw));
    EXPECT_EQ(KZforms_read_system(path.c_str(), &r), 1);

    // raw had grown to 89 bytes, so this leaves it one byte short of a full record.
    raw.resize(87);
    ASSERT_TRUE(kz_test::put_bytes(path, raw));
    EXPECT_EQ(KZforms_read_system(path.c_str(), &r), -1);

    raw.resize(88);
    std::memcpy(raw.data(), "SYS4.0\0\0", 8);  // unknown version: read, version kept
    ASSERT_TRUE(kz_test::put_bytes(path, raw));
    // Values that no earlier read produced, so finding them again proves the reader left both
    // alone while still returning 1.
    r.major = 77;
    r.minor = 7;
    EXPECT_EQ(KZforms_read_system(path.c_str(), &r), 1);
    EXPECT_EQ(r.major, 77);
    EXPECT_EQ(r.minor, 7);

    std::memcpy(raw.data(), "SET130\0\0", 8);
    ASSERT_TRUE(kz_test::put_bytes(path, raw));
    EXPECT_EQ(KZforms_read_system(path.c_str(), &r), -1);
}

TEST(FormsSystem, EditionStampKeepsFlags) {
    kz_test::TempDir dir;
    const std::string path = dir.file("vx_tmp.sys");
    const PRJform_sys s = sample("SYS130");
    // Codes 1 to 4 select the letters a, b, d and g; 0 and 5, just outside that range, give the
    // plain tag. The array of 8 zero-fills the short tags, so the 8-byte comparison also checks
    // that no letter follows.
    const struct {
        int32_t code;
        const char magic[8];
    } table[] = {{1, "SYS130a"}, {2, "SYS130b"}, {3, "SYS130d"}, {4, "SYS130g"}, {0, "SYS130"}, {5, "SYS130"}};
    for (const auto& c : table) {
        // Written afresh for each code, so no result depends on the stamp before it.
        ASSERT_EQ(KZforms_write_system(path.c_str(), &s), 1);
        ASSERT_EQ(KZforms_rewrite_system_edition(path.c_str(), c.code), 1) << c.code;
        const auto raw = kz_test::file_bytes(path);
        ASSERT_EQ(raw.size(), 88u);
        EXPECT_EQ(std::memcmp(raw.data(), c.magic, 8), 0) << c.code;
        PRJform_sys r {};
        ASSERT_EQ(KZforms_read_system(path.c_str(), &r), 1);
        EXPECT_EQ(std::memcmp(r.flags, s.flags, sizeof s.flags), 0);
        EXPECT_EQ(r.extra[0], s.extra[0]);
    }
    EXPECT_EQ(KZforms_rewrite_system_edition(dir.file("none.sys").c_str(), 1), -1);
    // A file that is no system file stays as it was.
    const std::vector<unsigned char> other = {'G', 'E', 'O', '1', '3', '0', 0, 0, 1, 2, 3};
    ASSERT_TRUE(kz_test::put_bytes(dir.file("x.sys"), other));
    EXPECT_EQ(KZforms_rewrite_system_edition(dir.file("x.sys").c_str(), 1), -1);
    EXPECT_EQ(kz_test::file_bytes(dir.file("x.sys")), other);
}

TEST(FormsSystem, RefreshSetsFlagsFromFilesThatExist) {
    kz_test::TempDir dir;
    const std::string base = dir.file("case");
    PRJform_sys s = sample("SYS130b");
    // 9 is never an expected flag, so one that the refresh leaves untouched shows up in the
    // comparison.
    for (int32_t& f : s.flags) f = 9;  // stale flags, 15-17 included
    ASSERT_EQ(KZforms_write_system((base + ".sys").c_str(), &s), 1);
    for (const char* ext : {".set", ".ctm", ".Bdsp", ".log", ".rst"}) ASSERT_TRUE(kz_test::put_bytes(base + ext, {1}));
    ASSERT_TRUE(kz_test::put_bytes(base + ".Astr", {1}));  // no flag of its own

    // Flag 6 is 1 for a current model with reconst 0 and 2 for one with reconst 3. It is 0 when
    // there is no model, and also for the GEO120 header even though its reconst is 1.
    struct {
        const char* what;
        const char* magic;  // null: no model file
        int32_t reconst;
        int32_t flag;
    } geoms[] = {{"no model", nullptr, 0, 0}, {"mesher model", "GEO130", 0, 1},
                 {"reconstructed", "GEO130", 3, 2}, {"old model", "GEO120", 1, 0}};
    // The order matters: the case without a model must run first, as the later ones leave a .geom
    // file behind. The system file is carried over too, so the last case also shows flag 6 falling
    // from 2 back to 0.
    for (const auto& g : geoms) {
        if (g.magic) write_geom(base + ".geom", g.magic, g.reconst);
        PRJform_sys r {};
        // Any file of the project names it.
        ASSERT_EQ(KZforms_refresh_system((base + ".ctm").c_str(), &r), 1) << g.what;
        const int32_t want[KZ_SYS_NFLAG] = {1, 1, 0, 1, 0, 0, g.flag, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0};
        for (int i = 0; i < KZ_SYS_NFLAG; ++i) EXPECT_EQ(r.flags[i], want[i]) << g.what << " flag " << i;
        EXPECT_EQ(std::memcmp(r.magic, "SYS130b", 8), 0);
        EXPECT_EQ(r.extra[1], -5);
        // The refreshed flags must reach the disk as well as the caller's struct.
        PRJform_sys back {};
        ASSERT_EQ(KZforms_read_system((base + ".sys").c_str(), &back), 1);
        EXPECT_EQ(std::memcmp(back.flags, r.flags, sizeof r.flags), 0);
    }
    PRJform_sys r {};
    EXPECT_EQ(KZforms_refresh_system(dir.file("other.sys").c_str(), &r), -1);
}

TEST(FormsSystem, ModelReconstructionFlag) {
    kz_test::TempDir dir;
    const std::string g = dir.file("m.geom");
    int32_t flag = -1;
    EXPECT_EQ(KZforms_read_geom_reconst(g.c_str(), &flag), 0);
    // A current header returns 1 along with the value; the older GEO110 below returns -1 yet still
    // stores its 4, so callers must go by the result and not by a changed flag.
    write_geom(g, "GEO130", 1);
    EXPECT_EQ(KZforms_read_geom_reconst(g.c_str(), &flag), 1);
    EXPECT_EQ(flag, 1);
    write_geom(g, "GEO110", 4);
    EXPECT_EQ(KZforms_read_geom_reconst(g.c_str(), &flag), -1);
    EXPECT_EQ(flag, 4);  // stored all the same
    // Nine bytes hold the tag and just one byte of the value, so the read fails in spite of a good
    // tag.
    ASSERT_TRUE(kz_test::put_bytes(g, {'G', 'E', 'O', '1', '3', '0', 0, 0, 1}));
    EXPECT_EQ(KZforms_read_geom_reconst(g.c_str(), &flag), -1);
}

TEST(FormsSystem, BoneAxesBlockIs2240Bytes) {
    kz_test::TempDir dir;
    const std::string path = dir.file("axes.bin");
    int32_t calc[KZ_NAXIS] = {1, 0, 0, 0, 5};
    KaxisPart axis[KZ_NAXIS] {};
    // Index 4 is the last axis, so its values come back only if all the records before it have the
    // right size.
    axis[4].axistype = 3;
    axis[4].beta[4] = -2.5;
    {
        // The inner scope ends the writer before the file is measured and reopened.
        kz::AtomicFile f(path);
        kz::BinWriter w(f.handle());
        ASSERT_TRUE(kz::write_bone_axes(w, calc, axis));
        ASSERT_TRUE(f.commit());
    }
    // Five 4-byte calc entries take 20 bytes and five axis records take 444 each: 20 + 2220 =
    // 2240.
    EXPECT_EQ(kz::file_size64(path), 20 + 5 * 444);
    int32_t calc2[KZ_NAXIS] = {};
    KaxisPart axis2[KZ_NAXIS] {};
    kz::BinReader r(path);
    ASSERT_TRUE(kz::read_bone_axes(r, calc2, axis2));
    EXPECT_EQ(calc2[4], 5);
    EXPECT_EQ(axis2[4].axistype, 3);
    EXPECT_EQ(axis2[4].beta[4], -2.5);
    std::vector<unsigned char> raw = kz_test::file_bytes(path);
    // With 2239 bytes the last record is incomplete, and the whole read must report failure.
    raw.pop_back();
    ASSERT_TRUE(kz_test::put_bytes(path, raw));
    kz::BinReader r2(path);
    EXPECT_FALSE(kz::read_bone_axes(r2, calc2, axis2));
}
