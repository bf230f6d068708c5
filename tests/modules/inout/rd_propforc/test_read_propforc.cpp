// read_propforc on a synthetic project: every case with nodes gets the default history and the flags of its
// type.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/inout/steps_fixture.h"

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
    EXPECT_EQ(reports(),
              chain("read_propforc",
                    {file_fault("KZfiles_read_forc", "load", "荷重", p.base + ".forc", true), "KZfunc_read_propforc"}));
    EXPECT_EQ(geti("rpf.out_info.force_grp"), 0);
}
