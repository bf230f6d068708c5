// KZfiles_write_prop: the property file from per-element values and the material property group, read back
// through the project-file readers and the loader.
#include "forms/KZforms_prop.h"
#include "files/KZfiles.h"
#include "module_fixture.h"
#include "modules/prop_group.h"
#include "test_util.h"

namespace {

using kz_prop_test::val;

// Three solids (bone 2, other 1, rubber 3 as the last one), two shells (bone 5, other 4), one gap with two gap
// shells, one contact group, two truss records.
class WritePropFile : public ModuleTest {
protected:
    // The material source is prop: its groups 0 to 9 are filled first and single entries are then
    // set on top. Nothing is set in back here, so what a test finds there after loading came from
    // the file.
    void SetUp() override {
        ModuleTest::SetUp();
        load("KpropForm prop; KpropForm back;");
        for (int g = 0; g < 10; ++g) kz_prop_test::fill_group(obj("prop"), g);
        OMobj_id p = obj("prop");
        // Both arrays are used to their end: 3 rows of 5 take all 15 values and 2 rows of 2 take
        // all 4. The later checks on index 14 and index 3 therefore look at the very last value of
        // each table.
        const double rows5[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, rows2[4] = {0.5, 1.5, 2.5, 3.5};
        ASSERT_EQ(KZvacs_set_prop_bones_harray_young(p, 2, 3, 3, rows5, 2), 1);
        ASSERT_EQ(KZvacs_set_prop_bones_harray_relax(p, 2, 4, 2, rows2, 1), 1);
        ASSERT_EQ(KZvacs_set_prop_bones_ctpos(p, 4, 0, 4), 1);  // no CT position: no reference import
        ASSERT_EQ(KZvacs_set_prop_spec_ngrp(p, 2, 0, 0), 1);
        const double mn = 0.25, fx = 0.5, pl = 0.75, cf = 1.25;
        const float fr = 0.3f, sp = 0.4f;
        ASSERT_EQ(KZvacs_set_prop_gap_param(p, 1, 2, &mn, &fx, 1, &pl, &cf, &fr, &sp), 1);
        for (int k = 0; k < 6; ++k) so[k] = {k + 0.1f, k + 0.2f, k + 0.3f};
        for (int k = 0; k < 7; ++k) sh[k] = {k + 10.1f, k + 10.2f};
        // The yield and option tables are indexed by material code, not by element. Code 11 has
        // yield function 111 and options 110 to 114, so a value read back tells which code and
        // which option it came from.
        for (int c = 0; c < KZ_PROP_NSOCODE; ++c) {
            soyield[c] = 100 + c;
            for (int k = 0; k < 5; ++k) soopt[c][k] = float(c * 10 + k);
        }
        for (int c = 0; c < KZ_PROP_NSHCODE; ++c) {
            shyield[c] = 200 + c;
            // The extra 0.5 sets shell options apart from solid ones: code 14, option 3 gives
            // 143.5.
            for (int k = 0; k < 5; ++k) shopt[c][k] = float(c * 10 + k + 0.5);
        }
        trusses[0].id = 7, trusses[1].id = 8;
        trusses[0].mag = 1.5, trusses[1].mag = 2.5;
    }
    // Runs the writer on the fixture's arrays with one material code per solid. The tens digit
    // picks the table and the units digit the entry: 2 is bone 2, 11 is other 1, 23 is rubber 3,
    // and the shells use 5 and 14 in the same way. The writer's result is passed on: 1 for
    // written, 0 for a file that could not be created, -1 for refused input.
    int write(int nshell = 2, const std::vector<int>& sono = {2, 11, 23}) {
        float* s[6];
        float* h[7];
        for (int k = 0; k < 6; ++k) s[k] = so[k].data();
        for (int k = 0; k < 7; ++k) h[k] = sh[k].data();
        float* ga[3] = {gap.data(), stiff.data(), coeff.data()};
        float* gs[2] = {gsh0.data(), gsh1.data()};
        float* tc[2] = {fric.data(), speed.data()};
        const int shno[2] = {5, 14};
        return KZfiles_write_prop(target.c_str(), 3, 1, nshell, 1, 2, 1, 2, s, h, sono.data(), soyield, soopt, shno,
                                  shyield, shopt, ga, gs, tc, trusses, obj("prop"));
    }
    std::string path() const { return dir.file("prj.prop"); }
    kz_test::TempDir dir;
    // Must stay declared after dir, because members are initialised in declaration order and
    // path() needs the folder. It is separate from path() so that a test can aim the writer
    // elsewhere.
    std::string target = path();
    std::vector<float> so[6], sh[7];
    std::vector<float> gap{9.5f}, stiff{1, 2, 3}, coeff{0.125f}, gsh0{4, 5}, gsh1{6, 7}, fric{0.2f}, speed{0.9f};
    int soyield[KZ_PROP_NSOCODE], shyield[KZ_PROP_NSHCODE];
    float soopt[KZ_PROP_NSOCODE][5], shopt[KZ_PROP_NSHCODE][5];
    PRJform_prop_truss trusses[2] = {};
};

TEST_F(WritePropFile, ValuesAndGroupsReadBack) {
    ASSERT_EQ(write(), 1) << messages();
    PRJform_prop p{};
    ASSERT_EQ(KZforms_read_prop(path().c_str(), &p), 1);
    EXPECT_EQ(std::vector<uint8_t>(p.rubbflag, p.rubbflag + 3), (std::vector<uint8_t>{0, 0, 1}));
    for (int k = 0; k < 6; ++k) EXPECT_EQ(std::vector<float>(p.sodat[k], p.sodat[k] + 3), so[k]) << k;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(std::vector<float>(p.shdat[k], p.shdat[k] + 2), sh[k]) << k;
    EXPECT_EQ(p.gadat[0][0], 9.5f);
    EXPECT_EQ(p.gadat[1][2], 3.0f);
    EXPECT_EQ(p.gadat[2][0], 0.125f);
    EXPECT_EQ(p.gashdat[1][1], 7.0f);
    EXPECT_EQ(p.touchdat[1][0], 0.9f);
    EXPECT_EQ(p.trusses[1].id, 8);
    EXPECT_EQ(p.trusses[1].mag, 2.5);
    // each element's yield function and options by its material code
    EXPECT_EQ(std::vector<int32_t>(p.soyieldfunc, p.soyieldfunc + 3), (std::vector<int32_t>{102, 111, 123}));
    // Read back, the option comes first and the element second: [4][1] is option 4 of the second
    // solid, whose code is 11, hence 11 * 10 + 4 = 114.
    EXPECT_EQ(p.sooptparam[4][1], 114.0f);
    EXPECT_EQ(std::vector<int32_t>(p.shyieldfunc, p.shyieldfunc + 2), (std::vector<int32_t>{205, 214}));
    EXPECT_EQ(p.shoptparam[3][1], 143.5f);
    KZforms_free_prop(&p);

    PRJform_proplimit L{};
    // The material groups sit in the same file as the element values but have their own reader and
    // their own release call.
    ASSERT_EQ(KZforms_read_proplimit(path().c_str(), &L), 1);
    const auto& B = L.bones;
    EXPECT_EQ(B.k_stress[7], val(7, 2));
    EXPECT_EQ(B.f_young_type[2], 2);
    ASSERT_EQ(B.f_young_n[2], 3);
    EXPECT_EQ(B.f_young_pnt[2][14], 15.0);
    EXPECT_EQ(B.f_relax_n[2], 2);
    EXPECT_EQ(B.f_relax_pnt[2][3], 3.5);
    // SetUp sets only the young and relax tables of bone 2, so its stress table must come back
    // with no rows.
    EXPECT_EQ(B.f_stress_n[2], 0);
    EXPECT_EQ(B.f_refimp[3], 3);
    EXPECT_EQ(B.f_refimp[4], -1);
    EXPECT_EQ(B.sh_cortex_dens[6], val(6, 52));
    EXPECT_EQ(B.sh_yieldfunc[6], 36);
    EXPECT_EQ(B.sh_mass2[6], val(6, 44));
    EXPECT_EQ(L.others.sh_yieldfunc[9], 69);
    EXPECT_EQ(L.others.so_mass1[9], val(9, 13));
    EXPECT_EQ(L.rubber.rubb_mass2[8], val(8, 35));
    ASSERT_EQ(L.gaps.gap_ngrp, 2);
    EXPECT_EQ(L.gaps.gaps[1].gap_lencalc, 2);
    EXPECT_EQ(L.gaps.gaps[1].gap_coeff, 1.25);
    // Compared with the float 0.4f because SetUp passes a float; the double 0.4 is a different
    // number.
    EXPECT_EQ(L.gaps.gaps[1].gap_speed, 0.4f);
    KZforms_free_proplimit(&L);
    // the loader takes the file's groups
    ASSERT_EQ(KZfiles_read_prop_param(path().c_str(), obj("back")), 1) << messages();
    EXPECT_EQ(geti("back.bones[2].f_young_n"), 3);
    EXPECT_EQ(getr("back.others[3].sh_young"), val(3, 30));
}

TEST_F(WritePropFile, NoShellsAndRefusedInputs) {
    ASSERT_EQ(write(0), 1);
    PRJform_prop p{};
    ASSERT_EQ(KZforms_read_prop(path().c_str(), &p), 1);
    EXPECT_EQ(p.nshell, 0);
    EXPECT_EQ(p.soyieldfunc[1], 111);
    KZforms_free_prop(&p);
    // The file measured here has no shells, while the refused calls below ask for two, so a write
    // that went through would change the size.
    const auto before = kz::file_size64(path());
    // a material code outside the tables: nothing written, the previous file kept
    EXPECT_EQ(write(2, {2, 30, 23}), -1);
    EXPECT_EQ(write(2, {-1, 11, 23}), -1);
    EXPECT_EQ(kz::file_size64(path()), before);
    // a file that cannot be created
    target = dir.file("none/prj.prop");
    // The folder "none" was never made, so the file cannot be opened; 0 instead of -1 tells this
    // from refused input.
    EXPECT_EQ(write(), 0);
}

}  // namespace
