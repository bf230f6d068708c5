// edit_spec_material on page 2: the whole-surface, rectangle and body actions run through the module's update,
// with the drawing and the lists rebuilt after each.
#include "spec2_fixture.h"

namespace {

class SpecModuleTest : public SpecEditTest {
protected:
    void SetUp() override {
        SpecEditTest::SetUp();
        setenv("XP_LANG", "C", 1);
        sm = add("edit_spec_material", "sm", "in => <-.in; iout => <-.iout; factor_type = 2;");
    }
    // A button pressed and let go (the release runs nothing).
    std::vector<kz_test::ModuleRun> press(const std::string& name) {
        set("sm." + name, 1);
        auto ran = run();
        set("sm." + name, 0);
        run();
        return ran;
    }
    OMobj_id sm;
};

TEST_F(SpecModuleTest, SurfaceRectangleAndBodyActionsRedrawThePage) {
    const std::vector<int> s = surface(0), o = surface(10);
    const std::vector<int> sn = nodes_of(s);
    // the stock was built by the first update; the list menu shows no surface and only the headers
    EXPECT_EQ(shape("sm.out_geom1"), (std::vector<long>{0}));
    EXPECT_EQ(geti("sm.out_info.sp_nlist"), 1);
    EXPECT_EQ(shape("sm.stock").size(), m.keys.size() / 3 + 1);

    // a separate-node item in the master menu of bone 1, filled from the whole surface
    {
        Quiet q(sm);
        put_entry(obj("sm.spec_stock"), 0, {0, {0, 0}, 0, 0, {}, {}});
        set("sm.spec_stock.flag", 10);
    }
    set("sm.menu", 1);
    set("sm.select_mode", 2);
    run();
    EXPECT_EQ(shape("sm.out_geom1"), (std::vector<long>{static_cast<long>(m.nnodes), static_cast<long>(s.size() / 3)}));
    auto ran = press("roi_append");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(get_entry(obj("sm.spec_stock"), 0).list1, sn);
    EXPECT_EQ(shape("sm.out_geom2"), (std::vector<long>{6 * static_cast<long>(sn.size()), 8 * static_cast<long>(sn.size())}));
    EXPECT_EQ(gets("sm.spec_stock.flag_str"), "Status: Add mode(change)");
    EXPECT_EQ(geti("sm.clear"), 0);

    // a rectangle round the whole model deletes every node and writes "clear"
    set_array("sm.roi_min", OM_TYPE_FLOAT, std::vector<float>{-100, -100});
    set_array("sm.roi_max", OM_TYPE_FLOAT, std::vector<float>{100, 100});
    set("sm.select_mode", 1);
    run();
    press("roi_delete");
    EXPECT_TRUE(get_entry(obj("sm.spec_stock"), 0).list1.empty());
    EXPECT_EQ(geti("sm.clear"), 1);
    EXPECT_EQ(shape("sm.out_geom2"), (std::vector<long>{0}));

    // the slave side of a defined contact copied into a working contact
    const std::vector<int> m1(s.begin(), s.begin() + 3), s1(o.begin(), o.begin() + 6);
    {
        Quiet q(sm);
        list_entries({{2, {0, 10}, 1, 2, m1, s1}});
        put_entry(obj("sm.spec_stock"), 0, {2, {0, 0}, 0, 0, {}, {}});
        set("sm.spec_stock.flag", 20);
    }
    set("sm.select_mode", 4);
    set("sm.menu", 2);
    run();
    set("sm.select_body", 1);
    ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    const Entry e = get_entry(obj("sm.spec_stock"), 0);
    EXPECT_EQ(e.list2, s1);
    EXPECT_EQ(e.bprop[1], 10);
    EXPECT_EQ(gets("sm.spec_stock.flag_str"), "Status: Correct mode(change)");
    // the slave menu draws the copied faces in green, in place; the lists show the contact's two sides
    EXPECT_EQ(shape("sm.out_geom2"), (std::vector<long>{6, 2}));
    EXPECT_EQ(geti("sm.out_info.sp_nbody"), 3);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecModuleTest, AMissingContactIsReportedByTheStepAndTheUpdate) {
    {
        Quiet q(sm);
        put_entry(obj("sm.spec_stock"), 0, {2, {0, 0}, 0, 0, {}, {}});
        set("sm.spec_stock.flag", 10);
    }
    set("sm.menu", 1);
    set("sm.select_mode", 4);
    run();
    set("sm.select_body", 0);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_spec_material : Error!! not found defined body",
                                                   " edit_spec_material : Error!! KZfunc_edit_spec_material_bodylist"}));
}

}  // namespace
