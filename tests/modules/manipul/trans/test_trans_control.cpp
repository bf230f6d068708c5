// The module "trans_control" on a small network: stepwise rotations of the pre-mesh geometry's matrix, a bone
// axis, a picked line and a picked plane normal turned onto a coordinate axis, the rotated shell surface and the
// bounding-box grid; refusals that leave the matrix as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

class TransControl : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("KbaxisForm bax; KgeomBeforeForm geom;");
        tri_surface("model", 2);
        add("trans_control", "tc", "in => <-.model; baxisForm => <-.bax; iout => <-.geom;");
    }
    int last() {
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int press(const std::string& name) {
        set("tc." + name, geti("tc." + name) + 1);
        return last();
    }
    void pick(float x, float y, float z) {
        set_array<float>("tc.pick_in", OM_TYPE_FLOAT, {x, y, z});
        last();
    }
    std::vector<double> matrix() { return values("geom.matrix"); }
    // The matrix applied to a direction (row vector, upper 3x3).
    std::vector<double> turn(const std::vector<double>& v) {
        const auto m = matrix();
        return {v[0] * m[0] + v[1] * m[4] + v[2] * m[8], v[0] * m[1] + v[1] * m[5] + v[2] * m[9],
                v[0] * m[2] + v[1] * m[6] + v[2] * m[10]};
    }
    int ncells(const std::string& f) {
        int nsets = 0, total = 0;
        FLDget_ncell_sets(obj(f), &nsets);
        for (int i = 0; i < nsets; ++i) {
            OMobj_id cs;
            int c = 0;
            FLDget_cell_set(obj(f), i, &cs);
            FLDget_ncells(cs, &c);
            total += c;
        }
        return total;
    }
    static void near(const std::vector<double>& a, const std::vector<double>& b, double tol) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
    }
};

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(TransControl, StepsAddUpAndTheSurfaceTurnsWithThem) {
    set("tc.xrotate", 30.0);
    last();
    set("tc.xrotate", 45.0);
    last();
    const double a = 75 * 3.14159265358979 / 180;
    near(turn({0, 1, 0}), {0, std::cos(a), std::sin(a)}, 1e-6);
    EXPECT_EQ(ncells("tc.out"), 8);
    std::vector<double> xyz = values("tc.out.coordinates.values");
    ASSERT_EQ(xyz.size(), 18u);
    near({xyz[6], xyz[7], xyz[8]}, {0, 2 * std::cos(a), 2 * std::sin(a)}, 1e-5);  // node (0, 2, 0) turned
    EXPECT_EQ(values("geom.centre"), (std::vector<double>{0, 0, 0}));
    ASSERT_EQ(press("reset"), 1);
    EXPECT_EQ(matrix(), kIdentity);

    // the grid: "thick" 1 draws the border lines only, 0 nothing
    set("tc.bounds", 1);
    set("tc.thick", 1);
    last();
    EXPECT_EQ(ncells("tc.out_geom2"), 24);
    set("tc.thick", 3);
    last();
    EXPECT_EQ(ncells("tc.out_geom2"), 36);
    set("tc.thick", 0);
    last();
    EXPECT_EQ(ncells("tc.out_geom2"), 0);
}

TEST_F(TransControl, AxesLinesAndNormalsTurnOntoTheTargetAxis) {
    // mode 1: a bone axis along x onto +z; with equal z the vector is taken from the end to the start, (-5, 0, 0)
    set_array<int>("bax.axis_calc", OM_TYPE_INT, {0, 1, 0, 0, 0});
    std::vector<double> pt(30, 0);
    pt[3] = 5;
    set_array("bax.parts[1].point", OM_TYPE_DOUBLE, pt);
    set("tc.mode", 1);
    set("tc.baxis_no", 1);
    last();
    press("go_calc");
    near(turn({-1, 0, 0}), {0, 0, 1}, 1e-6);
    // an axis number outside 0-4 changes nothing
    set("tc.baxis_no", 7);
    set("tc.direction", 0);
    press("go_calc");
    near(turn({-1, 0, 0}), {0, 0, 1}, 1e-6);

    // mode 2: the picked line (0,0,0)-(0,3,0) onto +x (equal x: taken from the second pick to the first)
    set("tc.mode", 2);
    last();
    pick(0, 0, 0);
    pick(0, 3, 0);
    EXPECT_EQ(geti("tc.stock.mode2_calced"), 1);
    ASSERT_EQ(press("go_calc"), 1) << messages();
    near(turn({0, -1, 0}), {1, 0, 0}, 1e-6);
    EXPECT_EQ(geti("tc.stock.mode2_calced"), 0);
    // two coincident picks are refused and the matrix stays
    const auto before = matrix();
    pick(1, 1, 1);
    pick(1, 1, 1);
    clear_records();
    EXPECT_EQ(press("go_calc"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" trans_control : Error!! Point is same coordinates !!",
                                                   " trans_control : Error!! KZfunc_trans_control_calc_mode2"}));
    EXPECT_EQ(matrix(), before);

    // mode 3: the normal (0, 0, -1) of the picks onto +y (its y component is 0: not reversed); collinear picks
    // are refused
    set("tc.mode", 3);
    set("tc.direction", 1);
    last();
    pick(0, 0, 0);
    pick(0, 1, 0);
    pick(1, 0, 0);
    ASSERT_EQ(press("go_calc"), 1) << messages();
    near(turn({0, 0, -1}), {0, 1, 0}, 1e-6);
    pick(0, 0, 0);
    pick(1, 0, 0);
    pick(2, 0, 0);
    clear_records();
    EXPECT_EQ(press("go_calc"), 0);
    EXPECT_EQ(reports().front(), " trans_control : Error!! KZcalc_measure_unit_norm");
    EXPECT_EQ(geti("tc.stock.mode3_calced"), 1);
}

TEST_F(TransControl, SwitchedOffNothingChanges) {
    set("tc.active", 0);
    set("tc.xrotate", 30.0);
    EXPECT_EQ(last(), 1);
    EXPECT_EQ(matrix(), kIdentity);
}

}  // namespace
