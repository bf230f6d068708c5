// The module "contour_fitting" on a small network: the signed gap between two parallel planes as a contour, the
// fit that brings a shifted and tilted copy back onto the base, the lengths shown belonging to the written
// transform, and the refusal of a surface that is not of triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/KZcalc_rot.h"
#include "module_fixture.h"

namespace {

class ContourFitting : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        plane("base", -5, 15, 20, 0);
        plane("moving", 0, 10, 10, 0);
        add("contour_fitting", "cf", "base_in => <-.base; trans_in => <-.moving; maxleng = 5;");
    }
    // A square plane from (lo, lo) to (hi, hi) at height z, n x n squares of two triangles, normals up.
    void plane(const std::string& name, float lo, float hi, int n, float z) {
        load("Field " + name + ";");
        OMobj_id f = obj(name);
        std::vector<float> xyz;
        const float h = (hi - lo) / n;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) xyz.insert(xyz.end(), {lo + i * h, lo + j * h, z});
        std::vector<xp_long> tri;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const xp_long a = i + j * (n + 1), b = a + 1, c = a + n + 1, d = c + 1;
                tri.insert(tri.end(), {a, b, d, a, d, c});
            }
        OMobj_id cs;
        ASSERT_EQ(FLDset_nnodes(f, static_cast<int>(xyz.size() / 3)), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tri"), 1);
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(tri.size() / 3)), 1);
        ASSERT_EQ(FLDset_node_connect_w(cs, tri.data(), static_cast<xp_long>(tri.size()), OM_SET_ARRAY_COPY), 1);
    }
    int press(const std::string& name) {
        set("cf." + name, geti("cf." + name) + 1);
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    std::vector<float> lengths() {
        OMobj_id cs;
        std::vector<float> out;
        if (FLDget_cell_set(obj("cf.out_fld"), 0, &cs) != 1) return out;
        int type = 0, size = 0;
        char* d = nullptr;
        if (FLDget_cell_data(cs, 0, &type, &d, &size, OM_GET_ARRAY_RD) == 1 && d) {
            out.assign(reinterpret_cast<float*>(d), reinterpret_cast<float*>(d) + size);
            ARRfree(d);
        }
        return out;
    }
    void place(const std::vector<float>& mat, const std::vector<float>& xlate, const std::vector<float>& center) {
        set_array("cf.xform.xform.mat", OM_TYPE_FLOAT, mat);
        set_array("cf.xform.xform.xlate", OM_TYPE_FLOAT, xlate);
        set_array("cf.xform.xform.center", OM_TYPE_FLOAT, center);
    }
};

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(ContourFitting, ParallelPlanesGiveTheGapWithItsSign) {
    struct Case {
        float dz, gap;
    };
    for (const Case c : {Case{1, 1}, Case{-2, -2}}) {
        place(kIdentity, {0, 0, c.dz}, {5, 5, 0});
        ASSERT_EQ(press("go_contour"), 1) << messages();
        const auto g = lengths();
        ASSERT_EQ(g.size(), 200u);
        for (float v : g) EXPECT_NEAR(v, c.gap, 1e-4);
        EXPECT_NEAR(getr("cf.out_stlen"), std::fabs(c.gap), 1e-4);
        EXPECT_EQ(geti("cf.sw"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(obj("cf.out_fld"), 0, &cs), 1);
        float lo = 0, hi = 0;
        ASSERT_EQ(FLDget_cell_data_minmax(cs, 0, reinterpret_cast<char*>(&lo), reinterpret_cast<char*>(&hi)), 1);
        EXPECT_EQ(lo, -5);
        EXPECT_EQ(hi, 5);
    }
    // a plane beyond the search length keeps +maxleng everywhere and contributes nothing
    place(kIdentity, {0, 0, 7}, {5, 5, 0});
    ASSERT_EQ(press("go_contour"), 1);
    for (float v : lengths()) EXPECT_EQ(v, 5);
    EXPECT_EQ(getr("cf.out_stlen"), 0);
}

TEST_F(ContourFitting, FitBringsAShiftedTiltedCopyBackAndShowsTheWrittenTransform) {
    float tilt[16];
    const float deg = 4;
    KZcalc_rot_xrot_matrix(&deg, tilt);
    place(std::vector<float>(tilt, tilt + 16), {0.3f, -0.2f, 1.5f}, {5, 5, 0});
    set("cf.looptime", 20);
    ASSERT_EQ(press("go_fitting"), 1) << messages();
    EXPECT_EQ(geti("cf.sw"), 2);
    EXPECT_GT(geti("cf.out_loop"), 1);
    const double start = getr("cf.out_stlen"), end = getr("cf.out_edlen");
    EXPECT_GT(start, 1.0);
    EXPECT_LT(end, 0.1) << "from " << start;
    const auto m = values("cf.xform.xform.mat");
    EXPECT_LT(std::fabs(m[6]), 0.01);  // the tilt about x turned back
    // the lengths shown are those of the transform written: a contour there measures the same mean
    press("go_contour");
    EXPECT_NEAR(getr("cf.out_stlen"), end, 1e-6);

    // looptime below 1 measures once
    set("cf.looptime", 0);
    ASSERT_EQ(press("go_fitting"), 1);
    EXPECT_EQ(geti("cf.out_loop"), 1);
    EXPECT_EQ(lengths().size(), 200u);
}

TEST_F(ContourFitting, ASurfaceOfOtherCellsIsRefused) {
    tet_mesh("solid");
    load("cf { trans_in => <-.solid; };");
    run();
    clear_records();
    EXPECT_EQ(press("go_contour"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" contour_fitting : Error!! cell is not TRI.",
                                                   " contour_fitting : Error!! KZfunc_contour_fitting_getdata",
                                                   " contour_fitting : Error!! KZfunc_contour_fitting_calccont"}));
}

}  // namespace
