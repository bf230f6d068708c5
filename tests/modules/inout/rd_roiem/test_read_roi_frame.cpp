// read_roiempt and read_roimesh on synthetic projects: the empty grids span the ROI volume; voxels by edition and
// missing files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/KZforms_pai.h"
#include "forms/KZforms_phan.h"
#include "forms/KZforms_roi.h"
#include "forms/KZforms_set.h"
#include "fld.h"
#include "kit.h"
#include "modules/inout/project_file_fixture.h"
#include "modules/inout/rw_fixture.h"
#include "vacs/KZvacs.h"

namespace {

TEST_F(RoiFrame, EmptyGridsSpanTheRoiVolume) {
    roi_file(60, 5);
    add("read_roiempt", "re", "filename => <-.file;");
    add("read_roimesh", "rm", "filename => <-.file;");
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(dims("re.empt_out"), (std::vector<double>{2, 2, 2}));
    // far corner from the ROI size (read_roiempt) and from the stored last index (read_roimesh)
    EXPECT_EQ(points("re.empt_out"), (std::vector<double>{5, 10, 1, 24.5, 10, 1, 5, 10, 1, 5, 29.5, 1, 5, 10, 1, 5, 10, 3}));
    EXPECT_EQ(points("rm.empt_out"), (std::vector<double>{5, 10, 1, 30, 10, 1, 5, 10, 1, 5, 29.5, 1, 5, 10, 1, 5, 10, 3}));
    EXPECT_EQ(values("re.info.dims"), (std::vector<double>{40, 40, 3}));
    EXPECT_EQ(values("re.info.dsize"), (std::vector<double>{19.5, 19.5, 2}));
    // the project's surface meshes and their counts
    EXPECT_EQ(geti("rm.info.nnodes"), 4 + 6 + 4);
    EXPECT_EQ(geti("rm.info.nshell"), 2 + 2 + 3);
    EXPECT_EQ(dims("rm.roi_out"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(values("rm.roiform_out.dims"), (std::vector<double>{0, 0, 0}));
}

TEST_F(RoiFrame, VoxelsByEditionAndMissingFiles) {
    roi_file(49, 5);
    std::filesystem::remove(p.path(".mesh"));
    add("read_roimesh", "rm", "filename => <-.file;");
    for (auto [edition, voxel] : {std::pair{1, 5}, {2, 1}, {3, 5}, {4, 1}}) {
        set("rm.edition", edition);
        set("rm.roi_read", 1);
        EXPECT_EQ(results(run()), std::vector<int>{1});
        EXPECT_EQ(geti("rm.info.nnodes"), 0);
        int type = 0;
        char* data = nullptr;
        xp_long n = 0;
        ASSERT_EQ(FLDget_node_data_n(obj("rm.roi_out"), 0, &type, &data, &n, OM_GET_ARRAY_RD), 1);
        EXPECT_EQ(n, 40 * 40 * 3);
        EXPECT_EQ(data[0], voxel) << edition;
        ARRfree(data);
        set("rm.roi_read", 0);
        run();
    }
    EXPECT_TRUE(reports().empty()) << messages();
    // without a ROI file both report it and leave the grid empty
    add("read_roiempt", "re", "filename => <-.file;");
    std::filesystem::remove(p.path(".roi"));
    set("file", p.base + ".x");
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" read_roimesh : Error!! KZfutil_exist_file(ROI)",
                                                   " read_roimesh : Error!! KZfunc_read_roimesh",
                                                   " read_roiempt : Error!! KZfutil_exist_file(ROI)",
                                                   " read_roiempt : Error!! KZfunc_read_roiempt"}));
    EXPECT_EQ(dims("re.empt_out"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(dims("rm.empt_out"), (std::vector<double>{0, 0, 0}));
    // an empty name: empty grids, no report
    clear_records();
    set("file", "");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
