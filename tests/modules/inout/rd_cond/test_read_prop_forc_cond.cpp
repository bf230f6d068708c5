// The reader modules of properties, loads and analysis steps on synthetic projects: the model with the step's
// data, the defaults of a project without the file, the load-type rule of the time history, and the reports.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "modules/inout/readers_fixture.h"

namespace {

class Steps : public ReaderTest {
protected:
    // The load file rewritten with n cases: case 0 of the fixture (5 nodes) with the type and first sum given,
    // the others without nodes but case k of `with_nodes`, which gets case 0's nodes too.
    void loads(int n, int type, double sum0, std::vector<int> with_nodes = {}) {
        std::vector<PRJform_force> f(n, p.forc.force[1]);
        f[0] = p.forc.force[0];
        f[0].type = type;
        f[0].sums[0] = sum0;
        for (int k : with_nodes) {
            f[k] = p.forc.force[0];
            f[k].type = 3;
        }
        PRJform_forc r = p.forc.rec;
        r.nforce = n;
        r.force = f.data();
        ASSERT_EQ(KZforms_write_forc(p.path(".forc").c_str(), &r), 1);
    }
    // A step file of kukan time points and ncase cases, each with a history over all time points.
    void steps(int kukan, int ncase) {
        PRJform_cond r{};
        std::memcpy(r.magic, "CND110", 6);
        r.send_time = 2.0, r.dend_time = 0.5, r.kukan = kukan;
        for (int j = 0; j < kukan; ++j) r.times[j] = 0.5 * j, r.divide[j] = j + 1;
        std::vector<PRJform_cond_case> cases(ncase);
        hist.assign(static_cast<size_t>(ncase) * 6, std::vector<double>(kukan));
        loadno.assign(ncase, std::vector<int32_t>(kukan, 7));
        for (int i = 0; i < ncase; ++i) {
            PRJform_cond_case& c = cases[i];
            c.base_used = c.rot_used = c.disp_used = c.pres_used = 1;
            c.ntimes = kukan;
            c.time_loadno = loadno[i].data();
            double** tables[5] = {&c.time_table, &c.base_magnify, &c.rot_magnify, &c.disp_magnify, &c.pres_magnify};
            for (int t = 0; t < 5; ++t) {
                auto& v = hist[i * 6 + t];
                for (int j = 0; j < kukan; ++j) v[j] = 10.0 * i + t + 0.125 * j;
                *tables[t] = v.data();
            }
        }
        r.ncase = ncase;
        r.cases = cases.data();
        ASSERT_EQ(KZforms_write_cond(p.path(".cond").c_str(), &r), 1);
    }
    std::vector<double> first(const std::string& path, int n) {
        std::vector<double> v = values(path);
        v.resize(std::min<size_t>(v.size(), n));
        return v;
    }
    std::vector<std::vector<double>> hist;
    std::vector<std::vector<int32_t>> loadno;
};

using Geoprop = ReaderTest;
using PropReader = ReaderTest;
using ForcReader = ReaderTest;

}  // namespace

TEST_F(Geoprop, PropertyFileWhenThereIsOneElseTheSettingsDefaultsForEveryEntry) {
    const std::string base = write();
    module("read_geoprop", "rg", "changed_type = 1;");
    drop(".set");  // with a property file the settings file is not opened
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(getr("rg.out3.bones[3].k_young"), p.prop.lim.bones.k_young[3]);
    EXPECT_EQ(geti("rg.out3.others[2].mat_kinds"), p.prop.lim.others.mat_kinds[2]);
    EXPECT_EQ(geti("rg.out2.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rg.out2.changed"), 1);
    EXPECT_EQ(ints("rg.out4.roi_grp")[0] != 0, true);
    // the model in its own frame
    std::vector<double> xyz(p.geom.sets[0].begin(), p.geom.sets[0].end());
    EXPECT_EQ(values("rg.out.coordinates.values"), xyz);

    // without a property file: the settings' material defaults, the same in all ten entries
    const std::string other = write(kz_fixture::Options(), "noprop");
    p.set.b_youngval = 10000, p.set.b_proptype = 3, p.set.bsh_thick = 1.5, p.set.o_mat_kinds = 4;
    p.set.oso_mass2 = 0.75, p.set.rubb_kinds = 2, p.set.rubb_mass1 = 6.5, p.set.b_mass2 = 2.25;
    ASSERT_EQ(KZforms_write_set(p.path(".set").c_str(), &p.set), 1);
    drop(".prop");
    EXPECT_EQ(open(other), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    for (int i = 0; i < 10; ++i) {
        const std::string b = "rg.out3.bones[" + std::to_string(i) + "].";
        EXPECT_EQ(getr(b + "k_young"), 10000.0) << i;
        EXPECT_EQ(geti(b + "proptype"), 3);
        EXPECT_EQ(geti(b + "f_young_n"), 0);
        EXPECT_EQ(getr(b + "sh_thick"), 1.5);
        EXPECT_EQ(getr(b + "f_mass2"), 2.25);
        EXPECT_EQ(geti("rg.out3.others[" + std::to_string(i) + "].mat_kinds"), 4);
        EXPECT_EQ(getr("rg.out3.others[" + std::to_string(i) + "].so_mass2"), 0.75);
        EXPECT_EQ(geti("rg.out3.rubber[" + std::to_string(i) + "].rubb_kinds"), 2);
        EXPECT_EQ(getr("rg.out3.rubber[" + std::to_string(i) + "].rubb_mass1"), 6.5);
    }
    EXPECT_EQ(geti("rg.out3.gap_ngrp"), p.geom.ngaps[2]);
    EXPECT_EQ(geti("rg.out3.touch_ngrp"), p.geom.ntouchs[1]);
    EXPECT_EQ(geti("rg.out3.truss_ngrp"), p.geom.ntruss[1]);
}

TEST_F(Geoprop, MissingFilesAndShortNames) {
    const std::string base = write(kz_fixture::Options(), "full");
    module("read_geoprop", "rg");
    open(base);
    EXPECT_EQ(open("f"), std::vector<int>{1});
    EXPECT_EQ(geti("rg.out2.nnodes"), 0);
    EXPECT_EQ(geti("rg.out.nnodes"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
    struct Case {
        std::vector<const char*> drop;
        const char* step;
    };
    const Case cases[] = {
        {{".mesh"}, "KZfiles_read_mesh_param"},
        {{".geom"}, "KZfiles_read_geom_after"},
        {{".prop", ".set"}, "KZforms_read_set"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string b = write(kz_fixture::Options(), "c" + std::to_string(k++));
        for (const char* e : c.drop) drop(e);
        clear_records();
        EXPECT_EQ(open(b), std::vector<int>{0}) << c.step;
        EXPECT_EQ(reports(), chain("read_geoprop", {c.step, "KZfunc_read_geoprop"}));
    }
}

TEST_F(PropReader, PropertiesAsCellDataOfTheModelAndAPropertyFileOfAnotherModelRefused) {
    const std::string base = write();
    module("read_prop", "rp", "changed_type = 1;");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rp.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rp.out_info.nshell"), p.geom.a_nshell);
    EXPECT_EQ(geti("rp.out_info.nsolid"), p.geom.a_nsolid);
    EXPECT_EQ(geti("rp.out.cell_set[0].ncell_data"), 6);
    std::vector<double> young(p.prop.so[0].begin(), p.prop.so[0].end());
    EXPECT_EQ(values("rp.out.cell_set[0].cell_data[0].values"), young);
    EXPECT_EQ(ints("rp.out3.axis_calc"), std::vector<int>(p.geom.axis_calc, p.geom.axis_calc + 5));
    EXPECT_EQ(geti("rp.out2.changed"), 1);

    // the property file of a model with other solid and shell counts
    kz_fixture::Options bar;
    bar.model_cells = 2;
    kz_fixture::Project other;
    ASSERT_TRUE(kz_fixture::write_project(other, dir.file("bar"), bar));
    std::filesystem::copy_file(dir.file("bar.prop"), p.path(".prop"), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_prop", {"KZfiles_read_prop", "KZfunc_read_prop"}));
    EXPECT_EQ(geti("rp.out_info.nnodes"), 0);
    EXPECT_EQ(geti("rp.out.nnodes"), p.geom.a_nnodes);  // the model stays loaded

    // a missing property file the same way; a name that cannot be read is no failure
    clear_records();
    drop(".prop");
    EXPECT_EQ(open(base), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_prop", {"KZfiles_read_prop", "KZfunc_read_prop"}));
}

TEST_F(ForcReader, LoadsWhenThereAreAnyAndTheRoiVolumeOnRequest) {
    const std::string base = write();
    module("read_forc", "rf", "changed_type = 1;");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rf.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rf.out_info.force_grp"), 1);
    EXPECT_EQ(geti("rf.out_info.limit_grp"), 1);
    EXPECT_EQ(geti("rf.out_info.veloc_grp"), 1);
    EXPECT_EQ(geti("rf.out4.case[0].nnodes"), 5);
    EXPECT_EQ(geti("rf.out5.case[0].nnodes"), 3);
    EXPECT_EQ(geti("rf.out6.case[0].nsolid"), 3);
    std::vector<double> xyz(p.geom.sets[2].begin(), p.geom.sets[2].end());
    EXPECT_EQ(values("rf.out.coordinates.values"), xyz);
    EXPECT_EQ(ints("rf.out3.axis_calc"), std::vector<int>(p.geom.axis_calc, p.geom.axis_calc + 5));

    // without a load file: the groups reset, the counts 0, success
    drop(".forc");
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rf.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rf.out_info.force_grp"), 0);
    EXPECT_EQ(geti("rf.out_info.limit_grp"), 0);
    EXPECT_EQ(geti("rf.out_info.veloc_grp"), 0);
    EXPECT_EQ(geti("rf.out4.case[0].nnodes"), 0);

    // the ROI volume after the counts; its absence reported with the counts set
    set("rf.roi_read", 1);
    EXPECT_EQ(run().size(), 1u);
    EXPECT_EQ(ints("rf.roiform_out.dims"), (std::vector<int>{4, 3, 2}));
    drop(".roi");
    EXPECT_EQ(open(base), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_forc", {"KZfutil_exist_file(ROI)", "KZfunc_read_forc"}));
    EXPECT_EQ(geti("rf.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(ints("rf.roiform_out.dims"), (std::vector<int>{0, 0, 0}));

    clear_records();
    drop(".geom");
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_forc", {"KZfiles_read_geom_after", "KZfunc_read_forc"}));
}

// The load-type rule: each row a load case type and its first sum, and the flags the case gets.
TEST_F(Steps, PropforcGivesEveryCaseWithNodesTheDefaultHistoryAndTheFlagsOfItsType) {
    struct Case {
        int type;
        double sum0;
        int base, rot, disp, pres;
    };
    const Case cases[] = {
        {0, 0.0, 1, 0, 0, 0}, {1, 0.0, 0, 1, 0, 0}, {1, 1e-21, 0, 1, 0, 0}, {1, 1e-20, 1, 1, 0, 0},
        {2, 5.0, 0, 0, 1, 0}, {3, 5.0, 0, 0, 0, 1}, {7, 5.0, 0, 0, 0, 0},
    };
    module("read_propforc", "rpf");
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(k);
        const std::string base = write(kz_fixture::Options(), "t" + std::to_string(k++));
        loads(2, c.type, c.sum0);
        EXPECT_EQ(open(base), std::vector<int>{1});
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("rpf.out7.kukan"), 2);
        EXPECT_EQ(first("rpf.out7.times", 2), (std::vector<double>{0.0, 1.0}));
        EXPECT_EQ(getr("rpf.out7.dend_time"), 0.05);
        EXPECT_EQ(geti("rpf.out7.ncase"), 2);
        EXPECT_EQ(geti("rpf.out7.case[0].ntimes"), 2);
        for (const char* t : {"base_magnify", "rot_magnify", "disp_magnify", "pres_magnify", "time_table"})
            EXPECT_EQ(first(std::string("rpf.out7.case[0].") + t, 2), (std::vector<double>{0.0, 1.0})) << t;
        EXPECT_EQ(geti("rpf.out7.case[0].base_used"), c.base);
        EXPECT_EQ(geti("rpf.out7.case[0].rot_used"), c.rot);
        EXPECT_EQ(geti("rpf.out7.case[0].disp_used"), c.disp);
        EXPECT_EQ(geti("rpf.out7.case[0].pres_used"), c.pres);
        EXPECT_EQ(geti("rpf.out7.case[1].rot_used"), 0);  // a case without nodes keeps the reset
        EXPECT_EQ(geti("rpf.out_info.force_grp"), 1);
        EXPECT_EQ(geti("rpf.out_info.nsolid"), p.geom.a_nsolid);
        EXPECT_EQ(geti("rpf.out.cell_set[0].ncell_data"), 6);
    }
    // a missing load file is reported
    drop(".forc");
    EXPECT_EQ(open(p.base + ".sys"), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_propforc", {"KZfiles_read_forc", "KZfunc_read_propforc"}));
    EXPECT_EQ(geti("rpf.out_info.force_grp"), 0);
}

TEST_F(Steps, CondWithoutStepFileTakesTheSettingsTotalTime) {
    const std::string base = write();
    p.set.disp_nodes = 42;
    ASSERT_EQ(KZforms_write_set(p.path(".set").c_str(), &p.set), 1);
    drop(".cond");
    module("read_cond", "rc");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(getr("rc.out6.dend_time"), p.set.total_time);
    EXPECT_EQ(getr("rc.out6.send_time"), 1.0);
    EXPECT_EQ(geti("rc.out6.kukan"), 2);
    EXPECT_EQ(geti("rc.out6.ncase"), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(first("rc.out6.case[" + std::to_string(i) + "].base_magnify", 2), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(geti("rc.out_info.disp_nodes"), 42);
    EXPECT_EQ(geti("rc.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("rc.out_info.force_grp"), 1);
    EXPECT_EQ(geti("rc.out3.case[0].nnodes"), 5);
}

TEST_F(Steps, CondPreparesTheCasesTheStepFileLacksWithARampOverItsTimePoints) {
    const std::string base = write();
    loads(5, 1, 0.0, {3});
    steps(4, 3);
    module("read_cond", "rc");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rc.out6.kukan"), 4);
    EXPECT_EQ(geti("rc.out6.ncase"), 5);
    const std::vector<double> ramp = {0.0, 1.0 / 3, 2.0 / 3, 1.0};
    for (int i = 3; i < 5; ++i) {
        const std::string c = "rc.out6.case[" + std::to_string(i) + "].";
        EXPECT_EQ(geti(c + "ntimes"), 4);
        for (const char* t : {"base_magnify", "rot_magnify", "disp_magnify", "pres_magnify"}) {
            std::vector<double> got = first(c + t, 4);
            ASSERT_EQ(got.size(), 4u);
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[j], ramp[j], 1e-15) << c << t;
        }
        EXPECT_EQ(first(c + "time_table", 4), (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
    }
    // the cases of the file keep its tables; the flags of every case with nodes follow its type
    EXPECT_EQ(first("rc.out6.case[1].base_magnify", 4), hist[1 * 6 + 1]);
    EXPECT_EQ(geti("rc.out6.case[1].base_used"), 1);  // no nodes: the file's flags
    EXPECT_EQ(geti("rc.out6.case[0].base_used"), 0);  // type 1 with a zero sum: rotation only
    EXPECT_EQ(geti("rc.out6.case[0].rot_used"), 1);
    EXPECT_EQ(geti("rc.out6.case[3].pres_used"), 1);
    EXPECT_EQ(geti("rc.out6.case[3].base_used"), 0);
}

TEST_F(Steps, CondWithASingleTimePointGivesTheFactorOne) {
    const std::string base = write();
    steps(1, 0);
    module("read_cond", "rc");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("rc.out6.kukan"), 1);
    EXPECT_EQ(geti("rc.out6.ncase"), 2);
    for (int i = 0; i < 2; ++i) {
        const std::string c = "rc.out6.case[" + std::to_string(i) + "].";
        EXPECT_EQ(geti(c + "ntimes"), 1);
        for (const char* t : {"base_magnify", "rot_magnify", "disp_magnify", "pres_magnify"})
            EXPECT_EQ(first(c + t, 1), std::vector<double>{1.0}) << c << t;
    }
}

TEST_F(Steps, CondReportsAMissingSettingsOrLoadFile) {
    module("read_cond", "rc");
    int k = 0;
    for (const char* ext : {".set", ".forc"}) {
        const std::string base = write(kz_fixture::Options(), "m" + std::to_string(k++));
        drop(ext);
        clear_records();
        EXPECT_EQ(open(base), std::vector<int>{0}) << ext;
        EXPECT_EQ(reports(), chain("read_cond", {std::string(*ext == '.' && ext[1] == 's' ? "KZforms_read_set"
                                                                                           : "KZfiles_read_forc"),
                                                 "KZfunc_read_cond"}));
        EXPECT_EQ(geti("rc.out_info.nnodes"), 0);
    }
}
