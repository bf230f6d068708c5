// read_forc on a synthetic project: the loads when there are any, and the ROI volume on request.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_set.h"
#include "modules/inout/readers_fixture.h"

namespace {

using ForcReader = ReaderTest;

}  // namespace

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
    EXPECT_EQ(reports(),
              chain("read_forc", {file_fault("KZfiles_read_geom_after", "model", "モデル", p.path(".geom"), true),
                                  "KZfunc_read_forc"}));
}
