// The module "read_import_simple" on a small network: STL and import part files written at test time, a
// mesh block converted into an import part file, the three output groups checked after each step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "modules/import_util.h"
#include "ixport/KZixport.h"
#include "module_fixture.h"
#include "test_util.h"

namespace {

using import_test::Box;

class ReadImportSimple : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KmultiBase mb;");
        add("read_import_simple", "ris", "multiBase => <-.mb;");
        cube = import_test::box(0, 0, 0, 10, 20, 40);
    }

    // Sets values without running the module, then sets one that does and runs until idle.
    int step(const std::string& path, int v) {
        set("ris." + path, v);
        return run_once();
    }
    int step(const std::string& path, double v) {
        set("ris." + path, v);
        return run_once();
    }
    int step(const std::string& path, const std::string& v) {
        set("ris." + path, v);
        return run_once();
    }
    int run_once() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
    std::vector<double> v(const std::string& path) { return values(path); }
    int nnodes() { return geti("ris.surf_out.nnodes"); }
    // Coordinates of point k of a glyph array.
    std::vector<double> point(const std::string& path, int k) {
        auto a = v("ris." + path);
        if (a.size() < 3 * static_cast<size_t>(k) + 3) return {};
        return {a[3 * k], a[3 * k + 1], a[3 * k + 2]};
    }
    // The extreme coordinate of a glyph along each axis.
    std::vector<double> reach(const std::string& path) {
        auto a = v("ris." + path);
        std::vector<double> r(3, 0.0);
        for (size_t i = 0; i < a.size(); ++i) r[i % 3] = std::max(r[i % 3], std::fabs(a[i]));
        return r;
    }
    void expect_empty() {
        EXPECT_EQ(nnodes(), 0);
        EXPECT_EQ(geti("ris.surf_out.ntri"), 0);
        EXPECT_EQ(geti("ris.out_info.nnodes"), 0);
        EXPECT_EQ(geti("ris.out_info.ntri"), 0);
        EXPECT_EQ(getr("ris.soff_out.basesize"), 10.0);
        EXPECT_EQ(geti("ris.soff_out.cent_nnodes"), 0);
        EXPECT_EQ(v("ris.mat_out.matrix"), std::vector<double>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    }
    // A mesh block in ROI slot s of the mesh-block group.
    void put_block(int s, const Box& b) {
        OMobj_id f = obj("mb.fields[" + std::to_string(s) + "]");
        std::vector<float> xyz = b.points;
        std::vector<xp_long> conn(b.tris.begin(), b.tris.end());
        ASSERT_EQ(FLDset_nnodes(f, 8), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, xyz.data(), 24, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, 12), 1);
        ASSERT_EQ(FLDset_node_connect_w(cs, conn.data(), 36, OM_SET_ARRAY_COPY), 1);
    }

    kz_test::TempDir dir;
    Box cube;
};

TEST_F(ReadImportSimple, StlCubesOfSharedCornersGiveEightNodesAndTheDefaultPlacement) {
    ASSERT_TRUE(import_test::write_ascii_stl(dir.file("a.stl"), cube));
    ASSERT_TRUE(import_test::write_binary_stl(dir.file("b.stl"), cube));
    for (const char* name : {"a.stl", "b.txt"}) {  // another extension is read as ".stl"
        SCOPED_TRACE(name);
        EXPECT_EQ(step("stlname", dir.file(name)), 1);
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(nnodes(), 8);
        EXPECT_EQ(geti("ris.surf_out.ntri"), 12);
        EXPECT_EQ(geti("ris.out_info.nnodes"), 8);
        EXPECT_EQ(geti("ris.out_info.ntri"), 12);
        EXPECT_EQ(v("ris.surf_out.extents"), std::vector<double>({0, 0, 0, 10, 20, 40}));
        EXPECT_EQ(getr("ris.soff_out.basesize"), 40.0);
        EXPECT_FLOAT_EQ(getr("ris.soff_out.pointsize"), 0.8);
        EXPECT_EQ(v("ris.soff_out.axis_coord"), std::vector<double>({5, 10, 0, 5, 10, 40}));
        EXPECT_EQ(geti("ris.soff_out.axis_on"), 1);
        EXPECT_EQ(v("ris.soff_out.cent_base"), std::vector<double>({5, 10, 20}));
        EXPECT_EQ(getr("ris.soff_out.cent_point"), 50.0);
        EXPECT_EQ(v("ris.soff_out.disp_base"), std::vector<double>({5, 10, 44}));
        EXPECT_EQ(getr("ris.soff_out.disp_point"), 110.0);
        EXPECT_EQ(geti("ris.soff_out.cent_nnodes"), 6);
        EXPECT_EQ(geti("ris.soff_out.cent_nlines"), 14);
        EXPECT_EQ(geti("ris.soff_out.disp_nnodes"), 78);
        EXPECT_EQ(geti("ris.soff_out.disp_nlines"), 72);
        EXPECT_EQ(reach("soff_out.cent_coord"), std::vector<double>({10, 10, 10}));  // diamond of size 20
        EXPECT_EQ(reach("soff_out.disp_coord")[0], 20.0);                          // arrows of length 40
        EXPECT_EQ(v("ris.soff_out.cent_base_org"), std::vector<double>({5, 10, 20}));
        // every triangle names three distinct nodes of the eight
        auto t = v("ris.surf_out.tri_list");
        ASSERT_EQ(t.size(), 36u);
        for (size_t k = 0; k < t.size(); k += 3) {
            EXPECT_TRUE(t[k] != t[k + 1] && t[k + 1] != t[k + 2] && t[k] != t[k + 2]);
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(t[k + c] >= 0 && t[k + c] < 8);
        }
    }
    // binary STL of the same cube
    EXPECT_EQ(step("stlname", dir.file("b.stl")), 1);
    EXPECT_EQ(nnodes(), 8);
}

TEST_F(ReadImportSimple, IcentrePlacesAxisCentreAndDisplayPoint) {
    ASSERT_TRUE(import_test::write_ascii_stl(dir.file("a.stl"), cube));
    ASSERT_EQ(step("stlname", dir.file("a.stl")), 1);
    const auto coord = v("ris.surf_out.coord");
    struct Case {
        int icentre;
        std::vector<double> axis, centre, disp;
        double position;
    };
    const Case cases[] = {
        {1, {5, 10, 0, 5, 10, 40}, {5, 10, 0}, {5, 10, 44}, 0},
        {2, {5, 10, 40, 5, 10, 0}, {5, 10, 40}, {5, 10, -4}, 0},
        {3, {0, 10, 20, 10, 10, 20}, {0, 10, 20}, {11, 10, 20}, 0},
        {4, {10, 10, 20, 0, 10, 20}, {10, 10, 20}, {-1, 10, 20}, 0},
        {5, {5, 0, 20, 5, 20, 20}, {5, 0, 20}, {5, 22, 20}, 0},
        {6, {5, 20, 20, 5, 0, 20}, {5, 20, 20}, {5, -2, 20}, 0},
        {9, {5, 10, 0, 5, 10, 40}, {5, 10, 20}, {5, 10, 44}, 50},  // outside 0-6: as 0
        {0, {5, 10, 0, 5, 10, 40}, {5, 10, 20}, {5, 10, 44}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icentre);
        EXPECT_EQ(step("icentre", c.icentre), 1);
        EXPECT_EQ(v("ris.soff_out.axis_coord"), c.axis);
        EXPECT_EQ(v("ris.soff_out.cent_base"), c.centre);
        EXPECT_EQ(getr("ris.soff_out.cent_point"), c.position);
        EXPECT_EQ(v("ris.soff_out.disp_base"), c.disp);
        EXPECT_EQ(getr("ris.soff_out.disp_point"), 110.0);
    }
    // the glyph size follows "size"; nodes, base size and the untransformed centre stay
    EXPECT_EQ(step("size", 0.5), 1);
    EXPECT_EQ(reach("soff_out.cent_coord"), std::vector<double>({5, 5, 5}));
    EXPECT_EQ(v("ris.surf_out.coord"), coord);
    EXPECT_EQ(getr("ris.soff_out.basesize"), 40.0);
    EXPECT_EQ(v("ris.soff_out.cent_base_org"), std::vector<double>({5, 10, 20}));
    // in mode 1 "icentre" changes nothing
    {
        Quiet q(obj("ris"));
        set("ris.mode", 1);
    }
    EXPECT_EQ(step("icentre", 4), 1);
    EXPECT_EQ(v("ris.soff_out.axis_coord"), std::vector<double>({5, 10, 0, 5, 10, 40}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadImportSimple, ClearRereadAndMissingFiles) {
    ASSERT_TRUE(import_test::write_ascii_stl(dir.file("a.stl"), cube));
    ASSERT_EQ(step("stlname", dir.file("a.stl")), 1);
    // an empty name clears; so does "clear"
    EXPECT_EQ(step("stlname", ""), 1);
    expect_empty();
    {
        Quiet q(obj("ris"));
        set("ris.stlname", dir.file("a.stl"));
    }
    EXPECT_EQ(step("reread", 1), 1);
    EXPECT_EQ(nnodes(), 8);
    EXPECT_EQ(step("clear", 1), 1);
    expect_empty();
    // "reread" reads the same name again and sees the new file
    ASSERT_TRUE(import_test::write_ascii_stl(dir.file("a.stl"), import_test::box(0, 0, 0, 2, 2, 2)));
    EXPECT_EQ(step("reread", 2), 1);
    EXPECT_EQ(v("ris.surf_out.extents"), std::vector<double>({0, 0, 0, 2, 2, 2}));
    EXPECT_TRUE(reports().empty()) << messages();
    // a missing file: reported, and the surface left empty
    EXPECT_EQ(step("stlname", dir.file("none.stl")), 0);
    expect_empty();
    EXPECT_EQ(reports(), std::vector<std::string>({" read_import_simple : Error!! KZixport_read_stls_param",
                                                   " read_import_simple : Error!! KZfunc_read_import_simple_stl"}));
    clear_records();
    {
        Quiet q(obj("ris"));
        set("ris.mode", 1);
    }
    EXPECT_EQ(step("impname", dir.file("none.imp")), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" read_import_simple : Error!! KZixport_read_imp_param",
                                                   " read_import_simple : Error!! KZfunc_read_import_simple_imp"}));
    expect_empty();
}

TEST_F(ReadImportSimple, ImportPartFilesCarryTheirPlacementAndTurnTheGlyphs) {
    import_test::Placement p;
    const float axis[6] = {1, 2, 3, 1, 2, 9}, cb[3] = {1, 2, 6}, db[3] = {1, 2, 12};
    const float axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // turned by 90 degrees about z
    std::copy(axis, axis + 6, p.axis);
    std::copy(cb, cb + 3, p.cent_base);
    std::copy(db, db + 3, p.disp_base);
    std::copy(axes, axes + 9, p.axes);
    p.cent_point = 30;
    p.disp_point = 120;
    p.size = 2;
    const float org[3] = {7, 8, 9};
    std::copy(org, org + 3, p.cent_org);
    ASSERT_TRUE(import_test::write_imp(dir.file("full.imp"), cube, p));
    ASSERT_TRUE(import_test::write_imp(dir.file("short.imp"), cube, p, true));
    {
        Quiet q(obj("ris"));
        set("ris.mode", 1);
    }
    EXPECT_EQ(step("impname", dir.file("full.dat")), 1);  // read as full.imp
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(nnodes(), 8);
    EXPECT_EQ(v("ris.surf_out.extents"), std::vector<double>({0, 0, 0, 10, 20, 40}));
    EXPECT_EQ(getr("ris.soff_out.basesize"), 2.0);
    EXPECT_FLOAT_EQ(getr("ris.soff_out.pointsize"), 0.04);
    EXPECT_EQ(v("ris.soff_out.local_xvec"), std::vector<double>({0, 1, 0}));
    EXPECT_EQ(v("ris.soff_out.axis_coord"), std::vector<double>({1, 2, 3, 1, 2, 9}));
    EXPECT_EQ(getr("ris.soff_out.cent_point"), 30.0);
    EXPECT_EQ(v("ris.soff_out.cent_base"), std::vector<double>({1, 2, 6}));
    EXPECT_EQ(getr("ris.soff_out.disp_point"), 120.0);
    EXPECT_EQ(v("ris.soff_out.cent_base_org"), std::vector<double>({7, 8, 9}));
    EXPECT_EQ(v("ris.soff_out.local_xvec_org"), std::vector<double>({1, 0, 0}));
    // diamond of size 1 (point 1 is (-h, -h, 0)), turned into the local axes: (h, -h, 0)
    EXPECT_EQ(point("soff_out.cent_coord", 1), std::vector<double>({0.5, -0.5, 0}));
    // the x arrow (length 2) now points along local x = global y
    EXPECT_NEAR(point("soff_out.disp_coord", 1)[1], 1.0, 1e-6);
    // the nodes stay as stored
    EXPECT_EQ(v("ris.surf_out.coord").size(), 24u);
    EXPECT_EQ(getr("ris.mat_out.scale"), 1.0);

    // a re-size keeps the placement and scales the turned glyphs
    EXPECT_EQ(step("size", 2.0), 1);
    EXPECT_EQ(point("soff_out.cent_coord", 1), std::vector<double>({1, -1, 0}));
    EXPECT_EQ(v("ris.soff_out.cent_base"), std::vector<double>({1, 2, 6}));
    EXPECT_EQ(getr("ris.soff_out.disp_point"), 120.0);

    // only 24 placement values: the untransformed frame is the frame read
    EXPECT_EQ(step("impname", dir.file("short.imp")), 1);
    EXPECT_EQ(v("ris.soff_out.cent_base_org"), std::vector<double>({1, 2, 6}));
    EXPECT_EQ(v("ris.soff_out.local_xvec_org"), std::vector<double>({0, 1, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ReadImportSimple, MeshBlockConversionWritesAnImportFileThatRereadsAsTheSameSurface) {
    put_block(2, cube);
    {
        Quiet q(obj("ris"));
        set("ris.tmpname", dir.file("conv"));
        set("ris.roigrp", 3);
        set("ris.mode", 1);
    }
    EXPECT_EQ(step("impmesh", 1), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    const std::string written = dir.file("conv0.stl");
    EXPECT_EQ(gets("ris.stlname"), written);
    EXPECT_EQ(geti("ris.mode"), 0);
    EXPECT_EQ(geti("ris.menu"), 3);
    EXPECT_EQ(geti("ris.clear_mesh"), 1);
    EXPECT_EQ(KZixport_check_stl(written.c_str()), 2);  // the import format under an ".stl" name
    EXPECT_EQ(v("ris.surf_out.coord"), std::vector<double>(cube.points.begin(), cube.points.end()));
    EXPECT_EQ(v("ris.surf_out.tri_list"), std::vector<double>(cube.tris.begin(), cube.tris.end()));
    EXPECT_EQ(v("ris.soff_out.cent_base"), std::vector<double>({5, 10, 20}));
    EXPECT_EQ(getr("ris.soff_out.basesize"), 40.0);
    // the mode and name the conversion hands back are its own writes: a new size rescales what is shown and
    // reads no file (the file is away meanwhile)
    std::filesystem::rename(written, written + ".away");
    EXPECT_EQ(step("size", 2.0), 1);
    EXPECT_EQ(step("size", 1.0), 1);
    EXPECT_TRUE(reports().empty()) << messages();
    std::filesystem::rename(written + ".away", written);

    // read again in STL mode: the same triangles over the same node positions
    auto corners = [&] {
        auto c = v("ris.surf_out.coord");
        auto t = v("ris.surf_out.tri_list");
        std::vector<double> out;
        for (double i : t)
            for (int a = 0; a < 3; ++a) out.push_back(c[3 * static_cast<size_t>(i) + a]);
        return out;
    };
    const auto before = corners();
    EXPECT_EQ(step("reread", 1), 1);
    EXPECT_EQ(nnodes(), 8);
    EXPECT_EQ(corners(), before);
    EXPECT_TRUE(reports().empty()) << messages();

    // an empty block: no file, an empty name and STL mode
    std::filesystem::remove(written);
    {
        Quiet q(obj("ris"));
        set("ris.roigrp", 4);
    }
    EXPECT_EQ(step("impmesh", 2), 1);
    expect_empty();
    EXPECT_EQ(gets("ris.stlname"), "");
    EXPECT_FALSE(std::filesystem::exists(written));
    // a slot outside the ROI slots is reported
    {
        Quiet q(obj("ris"));
        set("ris.roigrp", 8);
    }
    EXPECT_EQ(step("impmesh", 3), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" read_import_simple : Error!! KZvacs_get_mblock_field",
                                                   " read_import_simple : Error!! KZfunc_read_import_simple_mesh"}));
}

TEST_F(ReadImportSimple, ATemporaryNameTooLongForAPathIsRefused) {
    put_block(0, cube);
    {
        Quiet q(obj("ris"));
        set("ris.tmpname", dir.file(std::string(600, 'n')));
    }
    EXPECT_EQ(step("impmesh", 1), 0);
    EXPECT_EQ(reports(), std::vector<std::string>({" read_import_simple : Error!! get parameter(tmpname)",
                                                   " read_import_simple : Error!! KZfunc_read_import_simple_mesh"}));
    EXPECT_EQ(geti("ris.menu"), 0);
}

}  // namespace
