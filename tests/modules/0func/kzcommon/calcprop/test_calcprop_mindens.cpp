#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "calcprop/KZcalcprop.h"
#include "forms/KZforms_set.h"
#include "forms_fixture.h"
#include "test_util.h"

namespace {

// A project "p" of two solids (bone groups 1 and 2) and one shell of group 1 on a face of the
// first solid; densities 1e-7 and 2e-7 (solids), 1e-8 (shell).
class MinDensity : public testing::Test {
protected:
    void SetUp() override {
        base = dir.file("p");
        kz_test::write_geom_file(base + ".geom", kz_test::small_model());
        kz_test::make_proplimit(&lim);
        lim.bones.f_young_did[1] = 2;  // Carter
        lim.bones.sh_method[1] = 1;    // shells recomputed, never below the solid under them
        std::memset(&set, 0, sizeof(set));
        set.limden = 1;
        set.solver_type = 1;
        set.solver2[2] = 1;
        set.limden_mult = 0.6;
        set.limden_org[0] = -7.0;
    }
    void TearDown() override {
        KZforms_free_prop(&prop);
        KZforms_free_proplimit(&lim);
    }
    void write_project() {
        kz_test::make_prop(&prop, 2, 1);
        ASSERT_EQ(KZforms_write_prop((base + ".prop").c_str(), &prop, &lim), 1);
        ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &set), 1);
    }
    PRJform_set read_back() {
        PRJform_set s;
        EXPECT_EQ(KZforms_read_set((base + ".set").c_str(), &s), 1);
        return s;
    }
    ino_t set_inode() {
        struct stat st {};
        stat((base + ".set").c_str(), &st);
        return st.st_ino;
    }
    kz_test::TempDir dir;
    std::string base;
    PRJform_prop prop;
    PRJform_proplimit lim;
    PRJform_set set;
};

TEST_F(MinDensity, RaisesSolidsAndCopiesShellsAndRecordsTheOutcome) {
    write_project();
    const float e1 = prop.sodat[0][1];
    ASSERT_EQ(KZcalcprop_mindensity(base.c_str(), &prop), 1);
    const float t = static_cast<float>(0.6 * static_cast<double>(2e-7f));
    EXPECT_EQ(prop.sodat[5][0], t);
    const double td = t;
    const int off[2] = {0, 0};
    const double lv[2] = {0, 0};
    EXPECT_EQ(prop.sodat[0][0], static_cast<float>(KZcalcprop_young(&td, 2, 0, nullptr, off, lv, 0)));
    EXPECT_EQ(prop.sodat[5][1], 2e-7f);  // above t: unchanged
    EXPECT_EQ(prop.sodat[0][1], e1);
    EXPECT_EQ(prop.shdat[0][0], prop.sodat[0][0]);
    EXPECT_EQ(prop.shdat[5][0], prop.sodat[5][0]);
    const PRJform_set s = read_back();
    EXPECT_EQ(s.limden_exe, 1);
    EXPECT_EQ(s.limden_nso[0], 1);
    EXPECT_EQ(s.limden_nso[1], 1);
    EXPECT_EQ(s.limden_org[0], static_cast<double>(1e-8f));
    EXPECT_EQ(s.limden_org[1], static_cast<double>(2e-7f));
    EXPECT_NEAR(s.limden_val1[0], t, 1e-15);
    EXPECT_EQ(s.limden_val1[1], static_cast<double>(2e-7f));
    EXPECT_EQ(s.limden_val2[1], 2000.0);  // largest modulus before the rule (the shell)
}

TEST_F(MinDensity, SwitchedOffRewritesOnlyASetExecutedMark) {
    set.limden = 0;
    write_project();
    const ino_t before = set_inode();
    ASSERT_EQ(KZcalcprop_mindensity(base.c_str(), &prop), 1);
    EXPECT_EQ(set_inode(), before);  // not rewritten
    set.limden_exe = 1;
    ASSERT_EQ(KZforms_write_set((base + ".set").c_str(), &set), 1);
    ASSERT_EQ(KZcalcprop_mindensity(base.c_str(), &prop), 1);
    EXPECT_EQ(read_back().limden_exe, 0);
    EXPECT_EQ(prop.sodat[5][0], 1e-7f);
}

TEST_F(MinDensity, GroupSwitchesAndNothingBelowTheThreshold) {
    lim.bones.sh_method[1] = 2;   // shells of group 1 keep their fixed values and are ignored
    lim.bones.proptype[2] = 0;    // solid 1 not considered: the densest is solid 0 itself
    set.limden_exe = 1;
    write_project();
    ASSERT_EQ(KZcalcprop_mindensity(base.c_str(), &prop), 1);
    EXPECT_EQ(prop.sodat[5][0], 1e-7f);
    EXPECT_EQ(prop.shdat[5][0], 1e-8f);
    const PRJform_set s = read_back();
    EXPECT_EQ(s.limden_exe, 0);
    EXPECT_EQ(s.limden_org[0], -7.0);  // other results keep their old values
}

TEST_F(MinDensity, RecomputedShellsAndFailures) {
    lim.bones.sh_method[1] = 1;  // recompute, but never below the solid under it
    write_project();
    ASSERT_EQ(KZcalcprop_mindensity(base.c_str(), &prop), 1);
    EXPECT_EQ(prop.shdat[5][0], prop.sodat[5][0]);
    EXPECT_EQ(read_back().limden_nso[1], 1);
    KZforms_free_prop(&prop);
    kz_test::make_prop(&prop, 3, 1);  // counts differ from the model
    EXPECT_EQ(KZcalcprop_mindensity(base.c_str(), &prop), -1);
    EXPECT_EQ(KZcalcprop_mindensity(dir.file("missing").c_str(), &prop), -1);
}

}  // namespace
