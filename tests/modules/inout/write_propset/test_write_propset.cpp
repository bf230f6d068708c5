// write_propset: the first used material group of each kind copied into the settings file's material part.
#include <sys/stat.h>

#include <cstring>

#include "forms/KZforms_set.h"
#include "module_fixture.h"
#include "modules/prop_group.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

using kz_prop_test::val;

class WritePropset : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KgeomAfterForm geom; KpropForm prop;");
        for (int g = 0; g < 10; ++g) kz_prop_test::fill_group(obj("prop"), g);
        base = dir.file("prj.sys");
        std::memset(&before, 0, sizeof before);
        before.solver_type = 7;
        before.bsh_thick = -1.0;
        before.osh_young = -2.0;
        before.bsh_ten_rel = -3.0;
        ASSERT_EQ(KZforms_write_set(dir.file("prj.set").c_str(), &before), 1);
        add("write_propset", "ps", "geom_in => <-.geom; prop_in => <-.prop;");
        set("ps.filename", base);
    }
    // Element counts per group: solids of bone 2, shells of bone 5, other 1 both, rubber 3.
    void use(bool shells) {
        int bs[10] = {}, bh[10] = {}, os[10] = {}, oh[10] = {}, rs[10] = {};
        bs[2] = 4, os[1] = 2, rs[3] = 1;
        if (shells) bh[5] = 3, oh[1] = 2;
        ASSERT_EQ(KZvacs_set_geom_after_items(obj("geom"), bs, bh, os, oh, rs), 1);
    }
    int write() {
        set("ps.go_write", 0);
        run();
        set("ps.go_write", 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    PRJform_set after() {
        PRJform_set s;
        std::memset(&s, 0, sizeof s);
        EXPECT_EQ(KZforms_read_set(dir.file("prj.set").c_str(), &s), 1);
        return s;
    }
    kz_test::TempDir dir;
    std::string base;
    PRJform_set before;
};

TEST_F(WritePropset, EachKindTakesItsFirstUsedGroup) {
    use(true);
    const int64_t size = kz::file_size64(dir.file("prj.set"));
    ASSERT_EQ(write(), 1) << messages();
    EXPECT_EQ(geti("ps.end"), 1);
    const PRJform_set s = after();
    EXPECT_EQ(kz::file_size64(dir.file("prj.set")), size) << "the record keeps its layout";
    // bone solid from group 2
    EXPECT_EQ(s.b_proptype, 1);
    EXPECT_EQ(s.b_youngval, val(2, 0));
    EXPECT_EQ(s.b_densityval, val(2, 5));
    EXPECT_EQ(s.b_relaxflg, 2 + 4);
    EXPECT_EQ(s.b_dens_a, val(2, 20));
    EXPECT_EQ(s.b_dens_lim1, 1);
    EXPECT_EQ(s.b_dens_val2, val(2, 23));
    EXPECT_EQ(s.b_yong_lim2, 1);
    EXPECT_EQ(s.b_yieldfunc, 22);
    EXPECT_EQ(s.b_mass2, val(2, 14));
    // bone shell from group 5; method 0 takes the bone solid's options
    EXPECT_EQ(s.bsh_thick, val(5, 50));
    EXPECT_EQ(s.bsh_cortex_dens, val(5, 52));
    EXPECT_EQ(s.bsh_young, val(5, 30));
    EXPECT_EQ(s.bsh_density, val(5, 35));
    EXPECT_EQ(s.bsh_dens_val1, val(5, 22));
    EXPECT_EQ(s.bsh_yieldfunc, 22);
    EXPECT_EQ(s.bsh_ten_rel, val(2, 10));
    EXPECT_EQ(s.bsh_mass2, val(2, 14));
    // other material 1: its shell (method 0) takes the other solid's options
    EXPECT_EQ(s.o_mat_kinds, 41);
    EXPECT_EQ(s.oso_stress, val(1, 2));
    EXPECT_EQ(s.oso_yieldfunc, 51);
    EXPECT_EQ(s.osh_thick, val(1, 50));
    EXPECT_EQ(s.osh_young, val(1, 30));
    EXPECT_EQ(s.osh_yieldfunc, 51);
    EXPECT_EQ(s.osh_brstrain, val(1, 12));
    // rubber 3
    EXPECT_EQ(s.rubb_kinds, 73);
    EXPECT_EQ(s.rubb_c1, val(3, 30));
    EXPECT_EQ(s.rubb_mass2, val(3, 35));
    // the rest as it was
    EXPECT_EQ(s.solver_type, 7);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(WritePropset, FixedShellsKeepTheirOwnOptions) {
    use(true);
    const double th = 1.0, cx = 0.0, cd = 0.0, d = 0.0;
    double sh6[6] = {};
    ASSERT_EQ(KZvacs_set_prop_bones_shell(obj("prop"), 5, &th, 2, &cx, &cd, sh6, 0, &d, 0, &d, 0, &d, 0, &d), 1);
    ASSERT_EQ(KZvacs_set_prop_others_shell(obj("prop"), 1, &th, 1, sh6, 61, sh6), 1);
    ASSERT_EQ(write(), 1) << messages();
    const PRJform_set s = after();
    EXPECT_EQ(s.bsh_method, 2);
    EXPECT_EQ(s.bsh_yieldfunc, 35);
    EXPECT_EQ(s.bsh_ten_rel, val(5, 40));
    EXPECT_EQ(s.bsh_mass2, val(5, 44));
    EXPECT_EQ(s.osh_method, 1);
    EXPECT_EQ(s.osh_yieldfunc, 61);
    EXPECT_EQ(s.osh_ten_rel, 0.0);
}

TEST_F(WritePropset, ModelWithoutShellsKeepsTheShellSettings) {
    use(false);
    ASSERT_EQ(write(), 1);
    const PRJform_set s = after();
    EXPECT_EQ(s.bsh_thick, -1.0);
    EXPECT_EQ(s.bsh_ten_rel, -3.0);
    EXPECT_EQ(s.osh_young, -2.0);
    EXPECT_EQ(s.b_youngval, val(2, 0));
}

TEST_F(WritePropset, OnlyTheTriggerWritesAndFailuresAreReported) {
    use(true);
    struct stat st0 {}, st1 {};
    stat(dir.file("prj.set").c_str(), &st0);
    set("ps.go_write", 0);
    run();
    set("ps.filename", base + "");
    run();
    stat(dir.file("prj.set").c_str(), &st1);
    EXPECT_EQ(st0.st_ino, st1.st_ino);
    EXPECT_EQ(geti("ps.end"), 0);
    std::remove(dir.file("prj.set").c_str());
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{module_error("write_propset", file_fault("KZforms_read_set", "settings",
                                                                                        "設定", dir.file("prj.set"), true)),
                                                   " write_propset : Error!! KZfunc_write_propset"}));
    EXPECT_EQ(geti("ps.end"), 0);
}

}  // namespace
