// draw_init_veloc on three cubes: the outer-face nodes of each case's solids with the arrow at the anchor, the
// selection and totals, the speed in mm/ms, hidden cases, solid numbers outside the mesh and a mesh without
// tetrahedra.
#include "../velo_fixture.h"

namespace {

class DrawInitVeloc : public VelocDisplayTest {
protected:
    void SetUp() override {
        VelocDisplayTest::SetUp();
        add("draw_init_veloc", "iv", "mesh_in => <-.model; veloc_in => <-.vc;");
        set("iv.scale", 10.0);
        for (int i = 0; i < 5; ++i) put(i, Velo{.accept = 0});
    }
    static std::vector<int> cube(int c) {
        std::vector<int> s;
        for (int k = 0; k < 6; ++k) s.push_back(c * 6 + k);
        return s;
    }
};

TEST_F(DrawInitVeloc, SelectedCaseAndTotals) {
    Velo a;
    a.solids = cube(0);
    a.magvalue = 2500;
    a.units = {0, 1, 0};
    a.nshell = 2;
    a.inf_id = 4;
    put(0, a);
    Velo b;
    b.solids = cube(2);
    b.solids.push_back(99);  // outside the mesh: skipped
    b.solids.push_back(-1);
    put(1, b);
    set("iv.unit_velo", 1);
    ASSERT_EQ(go("iv"), 1) << messages();
    EXPECT_EQ(mesh("iv.out_area").nodes(), 16u);
    EXPECT_EQ(mesh("iv.out_arrow").nodes(), 38u);
    EXPECT_EQ(colour("iv.out_area", 0), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(colour("iv.out_area", 8), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(geti("iv.out_info.all_so"), 6 + 8);
    EXPECT_EQ(geti("iv.out_info.all_sh"), 2);
    EXPECT_EQ(geti("iv.out_info.sel_so"), 6);
    EXPECT_EQ(geti("iv.out_info.sel_sh"), 2);
    EXPECT_EQ(geti("iv.out_info.inf_id"), 4);
    EXPECT_EQ(geti("iv.out_info.accept"), 1);
    EXPECT_DOUBLE_EQ(getr("iv.out_info.sel_magval"), 2.5);
    EXPECT_DOUBLE_EQ(getr("iv.out_info.sel_yunit"), 1.0);

    // the selected case hidden: not drawn, nothing selected
    a.visible = 0;
    put(0, a);
    set("iv.all", 0);
    ASSERT_EQ(go("iv"), 1) << messages();
    EXPECT_EQ(mesh("iv.out_area").nodes(), 8u);
    EXPECT_EQ(geti("iv.out_info.all_so"), 8);
    EXPECT_EQ(geti("iv.out_info.sel_so"), 0);
    EXPECT_EQ(getr("iv.out_info.sel_magval"), 0.0);

    // a grp_no outside the cases: every drawn case in rgboff
    set("iv.all", 1);
    set("iv.grp_no", 9);
    ASSERT_EQ(go("iv"), 1) << messages();
    EXPECT_EQ(colour("iv.out_area", 0), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(geti("iv.out_info.sel_so"), 0);
}

TEST_F(DrawInitVeloc, CasesWithoutFacesOrSpeed) {
    Velo none;
    none.solids = {50, 60};  // no solid of the mesh: not drawn, not counted
    put(0, none);
    Velo still;
    still.solids = cube(1);
    still.magvalue = 0;
    put(1, still);
    ASSERT_EQ(go("iv"), 1) << messages();
    EXPECT_EQ(mesh("iv.out_area").nodes(), 8u);
    EXPECT_EQ(mesh("iv.out_arrow").nodes(), 0u);
    EXPECT_EQ(geti("iv.out_info.all_so"), 6);
}

TEST_F(DrawInitVeloc, MeshWithoutTetrahedra) {
    tri_surface("surf");
    OMset_obj_ref(obj("iv.mesh_in"), obj("surf"), 0);
    Velo a;
    a.solids = cube(0);
    put(0, a);
    EXPECT_EQ(go("iv"), 0);
    EXPECT_EQ(reports(), chain("draw_init_veloc", {"ncells is not > 0.", "KZfunc_draw_init_veloc_getin",
                                                   "KZfunc_draw_init_veloc"}));
    EXPECT_EQ(mesh("iv.out_area").nodes(), 0u);
}

}  // namespace
