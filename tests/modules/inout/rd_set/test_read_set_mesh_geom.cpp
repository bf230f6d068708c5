// The reader modules of settings, surface meshes and models on synthetic projects: what each delivers, when it
// reads, and the reports of missing and damaged files.
#include <gtest/gtest.h>

#include "modules/inout/readers_fixture.h"

namespace {

// read_set with a way to mark its settings group without running it, so that a later read shows.
class Settings : public ReaderTest {
protected:
    void mark(OMobj_id module, double v) {
        Quiet q(module);
        set("rs.param.total_time", v);
    }
};
using MeshReader = ReaderTest;
using BeforeGeom = ReaderTest;
using AfterGeom = ReaderTest;

}  // namespace

TEST_F(Settings, ModeZeroReadsWhenThePanelIsShownModeOneWheneverItRunsWhileShown) {
    const std::string base = write();
    OMobj_id m = module("read_set", "rs");
    open(base);  // hidden: nothing read
    EXPECT_EQ(getr("rs.param.total_time"), 0.0);
    EXPECT_TRUE(reports().empty()) << messages();

    set("rs.visible", 1);  // shown: read
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(getr("rs.param.total_time"), p.set.total_time);
    EXPECT_EQ(geti("rs.param.solver_type"), 1);

    // the file name changes while the panel stays shown: mode 0 reads nothing
    mark(m, -1.0);
    EXPECT_EQ(open(base + ".sys"), std::vector<int>{1});
    EXPECT_EQ(getr("rs.param.total_time"), -1.0);

    // mode 1 reads on every run while shown, and nothing while hidden
    set("rs.mode", 1);
    run();
    EXPECT_EQ(getr("rs.param.total_time"), p.set.total_time);
    mark(m, -1.0);
    open(base);
    EXPECT_EQ(getr("rs.param.total_time"), p.set.total_time);
    set("rs.visible", 0);
    run();
    mark(m, -1.0);
    open(base + ".set");
    EXPECT_EQ(getr("rs.param.total_time"), -1.0);
    // any other mode reads nothing
    set("rs.mode", 2);
    set("rs.visible", 1);
    run();
    EXPECT_EQ(getr("rs.param.total_time"), -1.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Settings, AMissingFileIsReportedAnEmptyNameReadsNothing) {
    write();
    module("read_set", "rs", "visible = 1; mode = 1;");
    EXPECT_TRUE(reports().empty()) << messages();
    drop(".set");
    EXPECT_EQ(open(p.base), std::vector<int>{0});
    EXPECT_EQ(reports(), chain("read_set", {"KZfiles_read_set", "KZfunc_read_set_r"}));
}

TEST_F(MeshReader, CountsThePartsAndTotalsOfTheSlotsLoaded) {
    const std::string base = write();
    module("read_mesh", "rm");
    EXPECT_EQ(open(base), std::vector<int>{1});
    int nodes = 0, tris = 0;
    for (int part : {0, 2, 9}) nodes += p.mesh.rec.nnodes[part], tris += p.mesh.rec.nshell[part];
    EXPECT_EQ(geti("rm.out_info.nparts"), 3);
    EXPECT_EQ(geti("rm.out_info.nnodes"), nodes);
    EXPECT_EQ(geti("rm.out_info.nshell"), tris);
    EXPECT_EQ(geti("rm.out.total_nnodes"), nodes);
    EXPECT_EQ(geti("rm.baxis_out.axis_calc[1]"), p.mesh.rec.axis_calc[1]);
    EXPECT_TRUE(reports().empty()) << messages();

    // a project without a mesh file, one with a damaged one, and no project: empty outputs, counts 0, no report
    for (const char* ext : {"", ".mesh"}) {
        const std::string other = write(kz_fixture::Options(), std::string("other") + ext);
        if (*ext) damage(ext); else drop(".mesh");
        EXPECT_EQ(open(other), std::vector<int>{1}) << ext;
        EXPECT_EQ(geti("rm.out_info.nparts"), 0);
        EXPECT_EQ(geti("rm.out_info.nnodes"), 0);
        EXPECT_EQ(geti("rm.out_info.nshell"), 0);
        EXPECT_EQ(geti("rm.out.total_nnodes"), 0);
        EXPECT_EQ(geti("rm.baxis_out.axis_calc[1]"), 0);
        open(base);
    }
    EXPECT_EQ(open(""), std::vector<int>{1});
    EXPECT_EQ(geti("rm.out_info.nparts"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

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
        {kz_fixture::Options(), ".geom", {"KZfiles_read_geom_before"}},
        {before_only, ".mesh", {"KZfiles_read_mesh_baxis"}},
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

TEST_F(AfterGeom, DeliversTheModelInItsSecondCoordinateSetWithCountsAndChangedFlag) {
    const std::string base = write();
    module("read_after_geom", "ra", "with_baxis = 1; changed_type = 1;");
    EXPECT_EQ(open(base), std::vector<int>{1});
    EXPECT_EQ(geti("ra.out_info.nnodes"), p.geom.a_nnodes);
    EXPECT_EQ(geti("ra.out_info.nprop"), p.geom.nprop);
    EXPECT_EQ(geti("ra.out_info.nshell"), p.geom.a_nshell);
    EXPECT_EQ(geti("ra.out_info.nsolid"), p.geom.a_nsolid);
    std::vector<double> xyz;
    for (float v : p.geom.sets[1]) xyz.push_back(v);
    EXPECT_EQ(values("ra.out.coordinates.values"), xyz);
    EXPECT_EQ(geti("ra.out.ncell_sets"), 2);
    EXPECT_EQ(geti("ra.out2.changed"), 1);
    EXPECT_EQ(ints("ra.out2.ntruss"), (std::vector<int>{p.geom.ntruss[0], p.geom.ntruss[1]}));
    EXPECT_EQ(ints("ra.out3.axis_calc"), std::vector<int>(p.geom.axis_calc, p.geom.axis_calc + 5));
    EXPECT_TRUE(reports().empty()) << messages();

    // changed_type 0 leaves "changed" 0 whatever the file holds; without axes they stay reset
    set("ra.changed_type", 0);
    set("ra.with_baxis", 0);
    EXPECT_EQ(run().size(), 1u);
    EXPECT_EQ(geti("ra.out2.changed"), 0);
    EXPECT_EQ(ints("ra.out3.axis_calc"), std::vector<int>(5, 0));
    EXPECT_EQ(geti("ra.out_info.nnodes"), p.geom.a_nnodes);

    // a one-character name and an empty one: everything reset, nothing reported
    for (const char* name : {"x", ""}) {
        EXPECT_EQ(open(name), std::vector<int>{1});
        EXPECT_EQ(geti("ra.out_info.nnodes"), 0);
        EXPECT_EQ(geti("ra.out.nnodes"), 0);
        EXPECT_EQ(geti("ra.out.ncell_sets"), 0);
        EXPECT_EQ(geti("ra.out2.nnodes"), 0);
        EXPECT_EQ(ints("ra.out2.ntruss"), (std::vector<int>{0, 0}));
        open(base);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(AfterGeom, MissingOrDamagedGeometryIsReportedWithCountsZero) {
    for (bool damaged : {false, true}) {
        const std::string base = write(kz_fixture::Options(), damaged ? "d" : "m");
        module("read_after_geom", damaged ? "rd" : "rm");
        if (damaged)
            damage(".geom", 400);
        else
            drop(".geom");
        EXPECT_EQ(open(base), std::vector<int>{0});
        EXPECT_EQ(reports(), chain("read_after_geom", {"KZfiles_read_geom_after"}));
        EXPECT_EQ(geti(std::string(damaged ? "rd" : "rm") + ".out_info.nnodes"), 0);
        set("file", "");
        run();
        clear_records();
        load(std::string("-") + (damaged ? "rd" : "rm") + ";");
    }
}
