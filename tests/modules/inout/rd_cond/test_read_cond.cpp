// read_cond on synthetic projects: the settings' total time without a step file, the cases the step file lacks
// prepared with a ramp over its time points, a single time point, and the reports of missing files.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/inout/steps_fixture.h"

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
        const bool set = std::string(ext) == ".set";
        const std::string step = set ? file_fault("KZforms_read_set", "settings", "設定", base + ext, true)
                                     : file_fault("KZfiles_read_forc", "load", "荷重", base + ext, true);
        EXPECT_EQ(reports(), chain("read_cond", {step, "KZfunc_read_cond"}));
        EXPECT_EQ(geti("rc.out_info.nnodes"), 0);
    }
}
