// The module "matching_control" on a small network: translation, rotation and scaling steps on the moved model's
// view transform, the registration from point pairs, the point-pair stock and its marks, and the registration
// transform file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/KZcalc_rot.h"
#include "module_fixture.h"

namespace {

class Matching : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
        tet_mesh("model", 2, 2, 2);  // centre (1, 1, 1)
        add("matching_control", "mc", "in => <-.model;");
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    int last() {
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int press(const std::string& name) {
        set("mc." + name, geti("mc." + name) + 1);
        return last();
    }
    int pick(const float* p) {
        set_array<float>("mc.pick_in", OM_TYPE_FLOAT, {p[0], p[1], p[2]});
        return last();
    }
    std::vector<double> mat() { return values("mc.xform.mat"); }
};

TEST_F(Matching, StepsComposeAndScalingRefusesADegenerateMatrix) {
    EXPECT_EQ(values("mc.xform.center"), (std::vector<double>{1, 1, 1}));
    set("mc.x_trans", 2.0);
    last();
    set("mc.x_trans", 3.0);
    last();
    EXPECT_EQ(values("mc.xform.xlate"), (std::vector<double>{5, 0, 0}));
    EXPECT_EQ(geti("mc.change_matrix"), 1);

    // 90 degrees about z, then about x
    set("mc.mode", 1);
    set("mc.z_rot", 90.0);
    last();
    set("mc.x_rot", 90.0);
    last();
    float z90[16], x90[16], want[16];
    const float a = 90;
    KZcalc_rot_zrot_matrix(&a, z90);
    KZcalc_rot_xrot_matrix(&a, x90);
    KZcalc_mat_mul(z90, x90, want);
    const auto m = mat();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-6) << i;

    // scaling to 2 twice gives 2, a scale of 0 is refused and the matrix stays
    set("mc.mode", 2);
    set("mc.scale", 2.0);
    press("go_scale");
    press("go_scale");
    EXPECT_NEAR(getr("mc.scale"), 2, 1e-6);
    const auto before = mat();
    set("mc.scale", 0.0);
    EXPECT_EQ(press("go_scale"), 0);
    EXPECT_EQ(mat(), before);
    EXPECT_EQ(reports().back(), " matching_control : Error!! KZfunc_matching_control_scale");
}

TEST_F(Matching, PointPairsRegisterATurnedAndMovedCopy) {
    set("mc.mode", 3);
    set("mc.pic_active", 1);
    last();
    // face 2 points, and face 1 = (face 2 - centre) turned by G (30 degrees about z, then 20 about x) + centre + t
    const float face2[5][3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 1, 2}, {2, 2, 1}};
    float g1[16], g2[16], G[16];
    const float az = 30, ax = 20;
    KZcalc_rot_zrot_matrix(&az, g1);
    KZcalc_rot_xrot_matrix(&ax, g2);
    KZcalc_mat_mul(g1, g2, G);
    const float c[3] = {1, 1, 1}, t[3] = {2, -3, 7};
    float face1[5][3];
    KZcalc_rot_rot_basef(G, 5, &face2[0][0], c, &face1[0][0]);
    for (auto& q : face1)
        for (int k = 0; k < 3; ++k) q[k] += t[k];
    set("mc.automode", 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(pick(face1[i]), 1) << messages();
        ASSERT_EQ(pick(face2[i]), 1) << messages();
    }
    EXPECT_EQ(gets("mc.stock.face1_inf"), "+++++");
    EXPECT_EQ(geti("mc.stock.face2_switch"), 1);
    set("mc.unvis_mode", 1);
    set("mc.selec", 1);
    last();
    EXPECT_EQ(geti("mc.base_visible"), 0);  // picking on face 2: the base model is hidden
    ASSERT_EQ(press("go_calc"), 1) << messages();
    const auto m = mat();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], G[i], 1e-5) << i;
    const auto x = values("mc.xform.xlate");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], t[k], 0.006) << k;
    EXPECT_EQ(geti("mc.stock.face1_select"), 0);
    EXPECT_EQ(geti("mc.selec"), 0);
    EXPECT_EQ(geti("mc.unvis_mode"), 0);
    EXPECT_EQ(geti("mc.trans_visible"), 1);
    EXPECT_EQ(geti("mc.base_visible"), 1);

    // six picks restart a face with one point; equal points empty it
    set("mc.automode", 0);
    set("mc.selec", 0);
    for (int i = 0; i < 6; ++i) pick(face1[i % 5]);
    EXPECT_EQ(geti("mc.stock.face1_select"), 1);
    EXPECT_EQ(gets("mc.stock.face1_inf"), "-");
    pick(face1[1]);
    clear_records();
    EXPECT_EQ(pick(face1[0]), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" matching_control : Error!! Point is same coordinates !!",
                                                   " matching_control : Error!! KZfunc_matching_control_pickadd"}));
    EXPECT_EQ(geti("mc.stock.face1_select"), 0);
    // a matching before both faces are complete is refused
    clear_records();
    EXPECT_EQ(press("go_calc"), 0);
    EXPECT_EQ(reports().front(), " matching_control : Error!! until 3point-setting pickking!");
}

TEST_F(Matching, TransformFileRoundTrip) {
    const std::string file = (std::filesystem::temp_directory_path() / ("mc_" + std::to_string(::getpid()) + ".xf")).string();
    set("mc.x_trans", 1.5);
    last();
    set("mc.mode", 5);
    set("mc.mat_otname", file);
    ASSERT_EQ(last(), 1) << messages();
    set("mc.mode", 0);
    set("mc.x_trans", 4.0);
    last();
    set("mc.mode", 5);
    set("mc.mat_inname", file);
    ASSERT_EQ(last(), 1) << messages();
    EXPECT_EQ(values("mc.xform.xlate"), (std::vector<double>{1.5, 0, 0}));
    set("mc.mat_inname", file + ".missing");
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(reports().front(), " matching_control : Error!! file read error !!");
    std::filesystem::remove(file);
}

}  // namespace
