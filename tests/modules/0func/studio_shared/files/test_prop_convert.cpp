// A PRP100 property file read into the current records, written as PRP130 the way the solver-input upgrade
// does it, and read back.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "forms/KZforms_prop.h"
#include "files/KZfiles.h"
#include "modules/loader_fixture.h"
#include "old_layouts.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace {

using kz_test::Bytes;
using kz_test::write_bytes;
using kz_upgrade::Old;

// Element counts of the synthetic old file. They are small and mostly different, so that swapped
// counts change the layout, and the expected positions and byte offsets further down are computed
// from them. The solid and shell counts must also agree with info in the fixture, or the converter
// refuses the file.
constexpr int32_t kSolid = 3, kRubb = 1, kShell = 2, kGap = 1, kGapSh = 2, kTouch = 1, kTruss = 3;

// Element part: every value its own position in the part, so that a shifted read shows.
void element_part(Old& o) {
    float x = 1.0f;
    for (int i = 0; i < kSolid; ++i) o.u8(uint8_t(i == 0));
    // x runs on through the three float blocks: 18 + 14 + 5 + 4 + 2 = 43 values here (1 to 43),
    // then 15 for the solids (44 to 58) and 10 for the shells (59 to 68). Whole numbers this small
    // are exact in float32, so the test can compare with equality.
    for (int i = 0; i < 6 * kSolid + 7 * kShell + 5 * kGap + 2 * kGapSh + 2 * kTouch; ++i) o.f32(x++);
    for (int t = 0; t < kTruss; ++t) {
        // Truss t has t rows, so the first covers an empty table. The fixed part takes 14 bytes:
        // id, name length, two name characters, row count.
        o.i32(40 + t).i32(2).raw("T0", 2).i32(t);  // id, name, t table rows
        for (int k = 0; k < t; ++k) o.f64(0.001 * k).f64(10.0 * k);
    }
    for (int i = 0; i < kSolid; ++i) o.i32(2);
    for (int i = 0; i < 5 * kSolid; ++i) o.f32(x++);
    for (int i = 0; i < kShell; ++i) o.i32(3);
    for (int i = 0; i < 5 * kShell; ++i) o.f32(x++);
}

// Bone entry g: stored shell method g % 4, both shell density limits on; Young table of entry 0 has 4 rows.
void bone(Old& o, int g) {
    o.i32(g);
    // The base value carries the entry and k the field, so a value from the wrong entry or the
    // wrong column shows. k_density is the sixth, 1000 * g + 5.
    for (int k = 0; k < 6; ++k) o.f64(1000.0 * g + k);
    for (int k = 0; k < 6; ++k) o.i32(k % 3);
    for (int t = 0; t < 5; ++t) {
        const int32_t n = g == 0 && t == 0 ? 4 : 0;
        // Only an id and a row count precede the points; the old layout stores no table type, and
        // the converter has to supply it. The ids 3 to 7 go to young, poisson, stress, yield and
        // relax.
        o.i32(3 + t).i32(n);
        for (int k = 0; k < 2 * n; ++k) o.f64(0.5 * k);
    }
    o.f64(0.9).f64(1.1).i32(1).f64(2e-8).i32(1).f64(3e-6).i32(1).f64(1.5).i32(1).f64(5e3).i32(1).i32(2);
    for (int k = 0; k < 5; ++k) o.f64(k);
    o.i32(-1).f64(0.25 + g).i32(g % 4).f64(0.6);  // f_refimp, sh_thick, sh_method, sh_cortex
    for (int k = 0; k < 6; ++k) o.f64(20.0 + k);
    o.i32(1).f64(4e-8).i32(1).f64(5e-6).i32(1).f64(1.7).i32(1).f64(6e3).i32(2);
    for (int k = 0; k < 5; ++k) o.f64(30.0 + k + g);
}

// The bytes of a whole PRP100 file: seven counts, the element part, then ten bone, ten other and
// ten rubber entries. It ends with the bare gap group count and no data for the groups, so a test
// can pass any count without changing the length.
Bytes prp100(int32_t gap_ngrp = 2) {
    Old o;
    o.magic("PRP100").i32(kSolid).i32(kRubb).i32(kShell).i32(kGap).i32(kGapSh).i32(kTouch).i32(kTruss);
    element_part(o);
    for (int g = 0; g < 10; ++g) bone(o, g);
    for (int g = 0; g < 10; ++g) {
        o.i32(g + 1);
        for (int k = 0; k < 6; ++k) o.f64(500.0 + k);
        o.i32(2);
        for (int k = 0; k < 6; ++k) o.f64(k);
        o.i32(1);
        for (int k = 0; k < 6; ++k) o.f64(600.0 + k);
        o.i32(2);
        for (int k = 0; k < 5; ++k) o.f64(70.0 + g);
    }
    for (int g = 0; g < 10; ++g) {
        o.i32(g);
        for (int k = 0; k < 6; ++k) o.f64(80.0 + g);
    }
    o.i32(gap_ngrp);
    return o.b;
}

// Holds what the converter works on: the model counts in info and the two records it fills. The
// records must be initialised before the first conversion and are freed after every test, also
// after a refused file.
class PropUpgrade : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        std::fill(std::begin(info), std::end(info), 0);
        // The converter compares these two entries, shells in 9 and solids in 10, with the counts
        // in the file.
        info[9] = kShell, info[10] = kSolid;
        KZforms_init_prop(&prop);
        prop.ntrussgrp = 0;
        KZforms_init_proplimit(&lim);
    }
    void TearDown() override {
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
        LoaderTest::TearDown();
    }
    std::string path() const { return dir.path() + "/prj.prop"; }
    // Stores the bytes as the project's property file and converts them into prop and lim. The
    // file on disk is only read, so writing the new version is left to the caller.
    int convert(const Bytes& b) {
        write_bytes(path(), b);
        return KZfiles_convert_prop_v100(path().c_str(), info, &prop, &lim);
    }
    KgeomAfterInfo info;
    PRJform_prop prop;
    PRJform_proplimit lim;
};

TEST_F(PropUpgrade, OldFileBecomesCurrentRecords) {
    ASSERT_EQ(convert(prp100()), 1);
    // the caller's part: the records written under the temporary name, renamed over the old file
    const std::string temp = path() + ".tt";
    ASSERT_EQ(KZforms_write_prop(temp.c_str(), &prop, &lim), 1);
    ASSERT_EQ(std::rename(temp.c_str(), path().c_str()), 0);

    PRJform_prop p{};
    ASSERT_EQ(KZforms_read_prop(path().c_str(), &p), 1);
    // Eight characters are compared, with the length given explicitly, so the two zero bytes that
    // pad the magic count too.
    EXPECT_EQ(std::string(p.magic, 8), std::string("PRP130\0\0", 8));
    EXPECT_EQ(p.nrubb, kRubb);
    EXPECT_EQ(p.rubbflag[0], 1);
    EXPECT_EQ(p.sodat[0][0], 1.0f);
    // The last shell value: 18 solid values and 14 shell values make it 32. The contact value
    // below is the last of the first block, 43.
    EXPECT_EQ(p.shdat[6][1], float(6 * kSolid + 7 * kShell));
    EXPECT_EQ(p.touchdat[1][0], float(6 * kSolid + 7 * kShell + 5 * kGap + 2 * kGapSh + 2 * kTouch));
    for (int t = 0; t < kTruss; ++t) {
        EXPECT_EQ(p.trusses[t].id, 40 + t);
        EXPECT_EQ(p.trusses[t].table.len, t);
        // PRP100 has no magnification for a truss, so the upgrade must set the neutral 1.0.
        EXPECT_EQ(p.trusses[t].mag, 1.0);
    }
    EXPECT_EQ(p.trusses[2].table.rows[1].tension, 10.0);
    EXPECT_EQ(p.soyieldfunc[2], 2);
    EXPECT_EQ(p.shyieldfunc[1], 3);
    // The last float of the whole element part, 68. A read shifted anywhere before it would give
    // another number.
    EXPECT_EQ(p.shoptparam[4][1], float(6 * kSolid + 7 * kShell + 5 * kGap + 2 * kGapSh + 2 * kTouch + 5 * kSolid +
                                        5 * kShell));
    KZforms_free_prop(&p);

    PRJform_proplimit L{};
    ASSERT_EQ(KZforms_read_proplimit(path().c_str(), &L), 1);
    const auto& B = L.bones;
    // Stored shell methods 0, 1, 2, 3 become 0, 1, 1, 2. Since 1 and 2 fall together, the
    // difference moves into the density limits: every entry was stored with both limits on, yet
    // the second always ends up off and the first stays on except for stored method 2.
    const int32_t method[4] = {0, 1, 1, 2};
    for (int g = 0; g < 10; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(B.proptype[g], g);
        EXPECT_EQ(B.k_density[g], 1000.0 * g + 5);
        EXPECT_EQ(B.f_relax[g], 1);
        EXPECT_EQ(B.f_refimp[g], -1);
        EXPECT_EQ(B.sh_thick[g], 0.25 + g);
        EXPECT_EQ(B.sh_method[g], method[g % 4]);
        EXPECT_EQ(B.sh_dens_lim1[g], g % 4 == 2 ? 0 : 1);
        EXPECT_EQ(B.sh_dens_lim2[g], 0);
        EXPECT_EQ(B.sh_cortex[g], 0.6);
        // Not part of the old layout; every entry gets this same value.
        EXPECT_EQ(B.sh_cortex_dens[g], 1.4191e-6);
        EXPECT_EQ(B.sh_young[g], 20.0);
        EXPECT_EQ(B.sh_yong_val2[g], 6e3);
        EXPECT_EQ(B.sh_yieldfunc[g], 2);
        EXPECT_EQ(B.sh_mass2[g], 34.0 + g);
        EXPECT_EQ(B.f_relax_did[g], 7);
        EXPECT_EQ(B.f_stress_type[g], 1);  // a table without points gets type 1 too
        EXPECT_EQ(B.f_stress_n[g], 0);
    }
    EXPECT_EQ(B.f_young_did[0], 3);
    EXPECT_EQ(B.f_young_type[0], 1);
    ASSERT_EQ(B.f_young_n[0], 4);
    EXPECT_EQ(std::vector<double>(B.f_young_pnt[0], B.f_young_pnt[0] + 8),
              (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}));
    EXPECT_EQ(L.others.mat_kinds[9], 10);
    EXPECT_EQ(L.others.sh_density[3], 605.0);
    EXPECT_EQ(L.others.sh_mass2[4], 74.0);
    EXPECT_EQ(L.rubber.rubb_kinds[7], 7);
    EXPECT_EQ(L.rubber.rubb_mass2[7], 87.0);
    ASSERT_EQ(L.gaps.gap_ngrp, 2);
    // The old file held only the count, so both groups must exist with zeroed fields.
    for (int i = 0; i < 2; ++i) {
        const PRJform_gapgroup& G = L.gaps.gaps[i];
        EXPECT_EQ(G.gap_lencalc, 0);
        EXPECT_EQ(G.gap_minleng, 0.0);
        EXPECT_EQ(G.gap_coeff, 0.0);
        EXPECT_EQ(G.gap_speed, 0.0f);
    }
    KZforms_free_proplimit(&L);

    // the project loader takes the upgraded material groups
    ASSERT_EQ(KZfiles_read_prop_param(path().c_str(), obj("prop")), 1) << messages();
    // Bone 3 was stored with method 3, which the upgrade turned into 2.
    EXPECT_EQ(geti(obj("prop.bones[3]"), "sh_method"), 2);
    EXPECT_EQ(getr(obj("prop.bones[3]"), "sh_cortex_dens"), 1.4191e-6);
    EXPECT_EQ(geti(obj("prop"), "gap_ngrp"), 2);
}

TEST_F(PropUpgrade, OtherFilesAreRefused) {
    const Bytes good = prp100();
    // Nothing has been written yet, and a missing file gives 0, unlike a refused one.
    EXPECT_EQ(KZfiles_convert_prop_v100(path().c_str(), info, &prop, &lim), 0);
    Bytes b = good;
    // This converter takes PRP100 alone, so even the current magic is refused.
    std::memcpy(b.data(), "PRP130", 6);
    EXPECT_EQ(convert(b), -1);
    // The records are shared by all conversions of this test and freed once more in TearDown, so
    // the free calls must cope with a record that was freed before.
    KZforms_free_prop(&prop);
    std::memcpy(b.data(), "PRP8.0", 6);
    EXPECT_EQ(convert(b), -1);
    KZforms_free_prop(&prop);
    // a model with another solid or shell count
    info[10] = kSolid + 1;
    EXPECT_EQ(convert(good), -1);
    // The solid count is put right again, so that only the shell count can cause this refusal.
    info[10] = kSolid, info[9] = kShell - 1;
    EXPECT_EQ(convert(good), -1);
    info[9] = kShell;
    // more gap groups than a model can have, or a negative count
    EXPECT_EQ(convert(prp100(1 << 28)), -1);
    KZforms_free_prop(&prop);
    KZforms_free_proplimit(&lim);
    EXPECT_EQ(convert(prp100(-1)), -1);
    KZforms_free_prop(&prop);
    KZforms_free_proplimit(&lim);
    // a table row count beyond the file
    b = good;
    // Byte offset of the row count of the first Young table: the element part ends at 421, then
    // come the entry's kind (4), six values (48), six flags (24) and the table id (4), which makes
    // 501.
    const size_t young_n = 8 + 28 + kSolid * 25 + kShell * 28 + kGap * 20 + kGapSh * 8 + kTouch * 8 + 3 * 14 + 16 * 3 +
                           kSolid * 24 + kShell * 24 + 4 + 48 + 24 + 4;
    int32_t n = 0;
    std::memcpy(&n, b.data() + young_n, 4);
    // Guards the offset: should the layout built above change, this fails before a wrong field is
    // overwritten.
    ASSERT_EQ(n, 4);
    // At 16 bytes a row this asks for 2^33 bytes. In 32-bit arithmetic that product would wrap to
    // 0, so the size has to be checked in a wider type.
    n = 1 << 29;
    std::memcpy(b.data() + young_n, &n, 4);
    EXPECT_EQ(convert(b), -1);
    KZforms_free_prop(&prop);
    KZforms_free_proplimit(&lim);
    // cut short anywhere: never 1, never a crash
    for (size_t cut = 0; cut < good.size(); cut += cut < 400 ? 1 : 37) {
        // Every length is tried up to 400 bytes, which covers the header and nearly all of the
        // element part, and every 37th after that. The loop stops short of the full size, so no
        // complete file is among them.
        EXPECT_NE(convert(Bytes(good.begin(), good.begin() + long(cut))), 1) << cut;
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
    }
}

}  // namespace

// The whole upgrade of a project's property file: the model's counts from its geometry file, the file replaced
// only when the new one is complete.
TEST_F(PropUpgrade, ProjectFileUpgradedInPlaceOnlyForItsModel) {
    const std::string name = dir.path() + "/prj.sys", geom = dir.path() + "/prj.geom";
    const Bytes old = prp100();
    write_bytes(path(), old);
    EXPECT_EQ(KZfiles_convert_prop(name.c_str()), -1);  // no model to take the counts from
    kz_fixture::Counter c;
    kz_fixture::Geom g = kz_fixture::make_geom(kz_fixture::Options(), c);
    // The generated model is fitted to the property file: 4 nodes per solid and 3 per shell. It
    // gets one shell too many at first, so the shell count alone disagrees.
    g.a_solist.resize(4 * kSolid), g.soprop.resize(kSolid), g.a_nsolid = kSolid;
    g.a_shlist.resize(3 * (kShell + 1)), g.shprop.resize(kShell + 1), g.a_nshell = kShell + 1;
    ASSERT_TRUE(kz_fixture::write_geom(geom, g));
    EXPECT_EQ(KZfiles_convert_prop(name.c_str()), -1);  // another shell count
    EXPECT_EQ(kz_test::read_text(path()), std::string(old.begin(), old.end()));
    EXPECT_FALSE(std::filesystem::exists(path() + ".tt"));

    // With the last shell removed the model matches, and the same old file is now accepted.
    g.a_shlist.resize(3 * kShell), g.shprop.resize(kShell), g.a_nshell = kShell;
    ASSERT_TRUE(kz_fixture::write_geom(geom, g));
    EXPECT_EQ(KZfiles_convert_prop(name.c_str()), 1);
    PRJform_prop p{};
    ASSERT_EQ(KZforms_read_prop(path().c_str(), &p), 1);
    EXPECT_EQ(std::string(p.magic, 6), "PRP130");
    EXPECT_EQ(p.nsolid, kSolid);
    EXPECT_EQ(p.trusses[1].mag, 1.0);
    KZforms_free_prop(&p);
    const std::string upgraded = kz_test::read_text(path());
    EXPECT_EQ(KZfiles_convert_prop(name.c_str()), 1);  // now current: untouched
    EXPECT_EQ(kz_test::read_text(path()), upgraded);
    EXPECT_FALSE(std::filesystem::exists(path() + ".tt"));
}
