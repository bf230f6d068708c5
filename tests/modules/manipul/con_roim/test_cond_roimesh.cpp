// The element-selection module "cond_roimesh" on a mesh list holding two tetrahedra and then three triangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/manipul/cond_util.h"

namespace {

class CondRoiMesh : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        load("Field ml;");
        OMobj_id f = obj("ml");
        const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 3, 0, 0, 3, 1, 0, 4, 0, 0};
        ASSERT_EQ(FLDset_nnodes(f, 8), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        ASSERT_EQ(FLDset_coord(f, const_cast<float*>(xyz.data()), 24, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        put_set(f, "Tetra", {0, 1, 2, 3, 1, 2, 3, 4});
        put_set(f, "Tri", {1, 5, 6, 5, 7, 6, 0, 1, 2});
        add("cond_roimesh", "cm", "in => <-.ml;");
    }
    void put_set(OMobj_id f, const char* type, std::vector<int> conn) {
        ASSERT_EQ(FLDadd_cell_set(f, type), 1);
        int n = 0;
        ASSERT_EQ(FLDget_ncell_sets(f, &n), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, n - 1, &cs), 1);
        int per = 0;
        ASSERT_EQ(FLDget_cell_set_nnodes(cs, &per), 1);
        ASSERT_EQ(FLDset_ncells(cs, static_cast<xp_long>(conn.size()) / per), 1);
        ASSERT_EQ(FLDset_node_connect(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY), 1);
    }
    void params(int factor_type, int mode, int pick_type, int pick_area, double leng) {
        Quiet q(obj("cm"));
        set("cm.factor_type", factor_type);
        set("cm.mode", mode);
        set("cm.pick_type", pick_type);
        set("cm.pick_area", pick_area);
        set("cm.pick_leng", leng);
    }
    void pick(float x, float y, float z) { set_array("cm.pick_in", OM_TYPE_FLOAT, std::vector<float>{x, y, z}); }
    int run_once() {
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u) << messages();
        return ran.empty() ? -99 : ran[0].result;
    }
};

TEST_F(CondRoiMesh, PickGrowsOverCellsOfTheChosenKind) {
    struct Case {
        int factor_type, pick_type, pick_area;
        double leng;
        float x, y, z;
        std::vector<int> cells;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, 0, 3.3f, 0.3f, 0, {1}},        // the triangle nearest by centroid alone
        {1, 0, 1, 0, 3.3f, 0.3f, 0, {0, 1}},     // one ring reaches node 1, closing triangle 0 but not 2
        {0, 0, 0, 0, 0.1f, 0.1f, 0.1f, {0}},     // tetrahedra of the first set
        {0, 0, 1, 0, 0.1f, 0.1f, 0.1f, {0, 1}},
        {0, 1, 0, 1.0, 0.1f, 0.1f, 0.1f, {0}},   // node 4 lies farther than 1 from the point
        {0, 1, 0, 0.0, 0.9f, 0.9f, 0.9f, {1}},   // the seed cell even beyond the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor_type << " type " << c.pick_type << " area "
                                        << c.pick_area);
        params(c.factor_type, 0, c.pick_type, c.pick_area, c.leng);
        pick(c.x, c.y, c.z);
        ASSERT_EQ(run_once(), 1);
        Selection s = selection("cm.out");
        EXPECT_EQ(s.list, c.cells);
        EXPECT_EQ(s.label, "\x01");
    }
    {
        Quiet q(obj("cm"));
        set("cm.pick_mode", 1);
    }
    pick(3.3f, 0.3f, 0);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cm.out").label, "\x03");
    // of two sets of the chosen kind the later one counts: its only triangle, not triangle 1 of the first
    put_set(obj("ml"), "Tri", {5, 7, 6});
    ASSERT_EQ(run_once(), 1);
    params(1, 0, 0, 0, 0);
    {
        Quiet q(obj("cm"));
        set("cm.pick_mode", 0);
    }
    pick(3.3f, 0.35f, 0);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cm.out").list, std::vector<int>{0});
}

TEST_F(CondRoiMesh, RectangleTakesCellsWhollyInside) {
    params(1, 1, 0, 0, 0);
    {
        Quiet q(obj("cm"));
        set_array("cm.roi_min", OM_TYPE_FLOAT, std::vector<float>{0.5f, -0.5f});
        set_array("cm.roi_max", OM_TYPE_FLOAT, std::vector<float>{4.5f, 1.5f});
    }
    set("cm.roi_replace", 1);
    ASSERT_EQ(run_once(), 1) << messages();
    Selection s = selection("cm.out");
    EXPECT_EQ(s.list, (std::vector<int>{0, 1}));  // triangle 2 has nodes 0 and 2 outside
    EXPECT_EQ(s.label, "\x02");
    EXPECT_EQ(geti("cm.clear"), 1);

    // a pick on the rectangle page and a trigger on the pick page run nothing
    pick(3.3f, 0.3f, 0);
    ASSERT_EQ(run_once(), 1);
    params(1, 0, 0, 0, 0);
    set("cm.roi_append", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cm.out").label, "\x02");

    // a wrongly sized corner keeps the rectangle from running, but a new mesh list still resets
    params(1, 1, 0, 0, 0);
    {
        Quiet q(obj("cm"));
        set_array("cm.roi_min", OM_TYPE_FLOAT, std::vector<float>{0.5f, -0.5f, 0});
    }
    set("cm.roi_delete", 1);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cm.out").label, "\x02");
    set("ml.nspace", 3);
    ASSERT_EQ(run_once(), 1);
    EXPECT_EQ(selection("cm.out").nnodes, 0);
    EXPECT_EQ(selection("cm.out").label, "");
}

TEST_F(CondRoiMesh, MissingKindFailsTheStep) {
    params(2, 0, 0, 0, 0);
    pick(0, 0, 0);
    EXPECT_EQ(run_once(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" cond_roimesh : Error!! mesh-list not found.",
                                                   " cond_roimesh : Error!! KZfunc_cond_roimesh_getin",
                                                   " cond_roimesh : Error!! KZfunc_cond_roimesh_pick"}));
}

}  // namespace
