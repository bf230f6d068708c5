// read_before_geom on synthetic projects: bone axes, the ROI volume after the counts, missing files and short
// names.
#include <gtest/gtest.h>

#include "modules/inout/readers_fixture.h"

namespace {

using BeforeGeom = ReaderTest;

}  // namespace

TEST_F(BeforeGeom, BoneAxesComeFromTheModelOnceReconstructedElseFromTheMesh) {
    module("read_before_geom", "rb", "with_baxis = 1;");
    for (int reconst : {1, 0}) {
        SCOPED_TRACE(reconst);
        kz_fixture::Options o;
        o.reconst = reconst;
        const std::string base = write(o, "r" + std::to_string(reconst));
        EXPECT_EQ(open(base), std::vector<int>{1});
        EXPECT_EQ(geti("rb.out_info.nnodes"), p.geom.nnodes);
        EXPECT_EQ(geti("rb.out_info.nkind"), p.geom.nkind);
        EXPECT_EQ(geti("rb.out_info.nshell"), p.geom.nshell);
        EXPECT_EQ(geti("rb.out_info.nsolid"), p.geom.nsolid);
        EXPECT_EQ(geti("rb.out.nnodes"), p.geom.nnodes);
        const int32_t* calc = reconst ? p.geom.axis_calc : p.mesh.rec.axis_calc;
        EXPECT_EQ(ints("rb.out3.axis_calc"), std::vector<int>(calc, calc + 5));
        EXPECT_EQ(getr("rb.out3.parts[0].alpha[0]"), reconst ? p.geom.axes[0].alpha[0] : p.mesh.rec.axis[0].alpha[0]);
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(BeforeGeom, TheRoiVolumeComesAfterTheCountsAndItsAbsenceIsReported) {
    const std::string base = write();
    module("read_before_geom", "rb", "roi_read = 1;");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_EQ(ints("rb.roiform_out.dims"), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(ints("rb.roi_out.dims"), (std::vector<int>{4, 3, 2}));
    EXPECT_TRUE(reports().empty()) << messages();

    drop(".roi");
    set("rb.out_info.nnodes", 0);
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_before_geom", {"KZfutil_exist_file(ROI)"}));
    EXPECT_EQ(geti("rb.out_info.nnodes"), p.geom.nnodes);  // the geometry and its counts are in place
    EXPECT_EQ(ints("rb.roiform_out.dims"), (std::vector<int>{0, 0, 0}));
}

TEST_F(BeforeGeom, MissingFilesAndShortNames) {
    const std::string base = write(kz_fixture::Options(), "r");
    module("read_before_geom", "rb", "with_baxis = 1;");
    open(base);
    ASSERT_EQ(geti("rb.out_info.nnodes"), p.geom.nnodes);
    // a one-character name leaves everything reset and opens nothing
    EXPECT_EQ(open("r"), std::vector<int>{1});
    EXPECT_EQ(geti("rb.out_info.nnodes"), 0);
    EXPECT_EQ(geti("rb.out.nnodes"), 0);
    EXPECT_EQ(geti("rb.out2.nnodes"), 0);
    EXPECT_EQ(ints("rb.out3.axis_calc"), std::vector<int>(5, 0));
    EXPECT_TRUE(reports().empty()) << messages();

    struct Case {
        kz_fixture::Options opt;
        const char* drop;
        std::vector<std::string> steps;
    };
    kz_fixture::Options before_only;
    before_only.reconst = 0;
    const Case cases[] = {
        {kz_fixture::Options(),
         ".geom",
         {file_fault("KZfiles_read_geom_before", "model", "モデル", dir.file("c0.geom"), true)}},
        {before_only,
         ".mesh",
         {file_fault("KZfiles_read_mesh_baxis", "surface mesh", "表面メッシュ", dir.file("c1.mesh"), true)}},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string b = write(c.opt, "c" + std::to_string(k++));
        drop(c.drop);
        clear_records();
        EXPECT_EQ(open(b), std::vector<int>{0}) << c.drop;
        EXPECT_EQ(reports(), chain("read_before_geom", c.steps));
        EXPECT_EQ(geti("rb.out_info.nnodes"), 0);
    }
}
