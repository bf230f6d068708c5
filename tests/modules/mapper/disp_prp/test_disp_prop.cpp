// disp_prop on a cube of six tetrahedra with two shells, two gap groups (the second empty), one contact group and
// one truss group: the stock, the drawn groups, selection and edit round trips and the model checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fld.h"
#include "module_fixture.h"

namespace {

// Drives disp_prop through the three things it does: building a stock of cell sets from the model
// and geom, drawing one chosen group of that stock, and passing parameters between the chosen
// special group and prop. SetUp wires model, geom, prop and the truss database and runs the module
// once, so each test starts from a built stock and its reports. After that, select copies a
// group's parameters from prop to the module and edit writes them back, so an edit needs a
// selection before it. Writing to the model makes the next run rebuild the stock.
class DispProp : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        OMobj_id m = tet_mesh("model", 1, 1, 1);
        ASSERT_EQ(FLDadd_cell_set(m, "Tri"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(m, 1, &cs), 1);
        ASSERT_EQ(FLDset_ncells(cs, 2), 1);
        std::vector<xp_long> tri = {0, 1, 2, 4, 5, 6};
        ASSERT_EQ(FLDset_node_connect_w(cs, tri.data(), 6, OM_SET_ARRAY_COPY), 1);
        load("KgeomAfterForm geom; KpropForm prop; read_truss_prop_group db;");
        set("geom.nnodes", 8);
        set("geom.nsolid", 6);
        set("geom.nshell", 2);
        set_array("geom.bones_solid", OM_TYPE_INT, std::vector<int>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        set_array("geom.others_solid", OM_TYPE_INT, std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        set_array("geom.rubb_solid", OM_TYPE_INT, std::vector<int>(10, 0));
        set_array("geom.bones_shell", OM_TYPE_INT, std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        set_array("geom.others_shell", OM_TYPE_INT, std::vector<int>(10, 0));
        // Each element carries one bit that names its group: bits 0-9 are the bones groups and
        // bits 10-19 the others groups. Four tetrahedra have bit 0 and two have 1 << 10, which
        // must agree with bones_solid[0] = 4 and others_solid[0] = 2. The shells below follow the
        // same scheme, with bits 0 and 1 for bones_shell[0] and [1].
        set_array("geom.soprop", OM_TYPE_INT, std::vector<int>{1, 1, 1, 1, 1 << 10, 1 << 10});
        set_array("geom.shprop", OM_TYPE_INT, std::vector<int>{1, 2});
        set_array("geom.ngaps", OM_TYPE_INT, std::vector<int>{3, 0, 2});
        set("geom.gapgrp[0].ngapnd", 3);
        set_array("geom.gapgrp[0].gandlist", OM_TYPE_INT, std::vector<int>{0, 7, 1, 6, 2, 5});
        // The mean of these areas, 12 / 6 = 2, is the base of the gap lengths expected in the
        // tests: the length is this mean times a factor picked by gap_select_l.
        set_array("geom.gapgrp[0].gaarea", OM_TYPE_FLOAT, std::vector<float>{1, 2, 3, 1, 2, 3});
        set_array("geom.ntouchs", OM_TYPE_INT, std::vector<int>{2, 1, 0});
        set_array("geom.touchgrp[0].ntouch", OM_TYPE_INT, std::vector<int>{1, 1});
        set_array("geom.touchgrp[0].touchmlist", OM_TYPE_INT, std::vector<int>{0, 1, 2});
        set_array("geom.touchgrp[0].touchslist", OM_TYPE_INT, std::vector<int>{4, 5, 6});
        set_array("geom.ntruss", OM_TYPE_INT, std::vector<int>{1, 1});
        set("geom.trussgrp[0].trussnum", 1);
        set_array("geom.trussgrp[0].trusslist", OM_TYPE_INT, std::vector<int>{0, 7});
        set("prop.gap_ngrp", 2);
        set("prop.touch_ngrp", 1);
        set("prop.truss_ngrp", 1);
        set("prop.gaps[0].gap_select_l", 1.0);
        set("prop.gaps[0].gap_coeff", 5.0);
        set("prop.gaps[1].gap_select_l", 3.0);
        set("prop.gaps[1].gap_param_l", 7.0);
        set("prop.touchs[0].touch_fric", 0.25);
        set("prop.trusses[0].tension.id", 4);
        set("prop.trusses[0].tension.mag", 1.5);
        set("db.nprop", 2);
        set("db.trusses[1].tension.id", 1);
        set("db.trusses[1].tension.name", "wire");
        set("db.trusses[1].tension.mag", 9.0);
        add("disp_prop", "dp", "in => <-.model; geom_in => <-.geom; iout => <-.prop; truss_db => <-.db;");
        run();
    }
    // Stays at -1 when the set does not exist, which keeps a missing set apart from one that
    // exists with 0 cells.
    int cells(const std::string& field, int set) {
        OMobj_id cs;
        int n = -1;
        if (FLDget_cell_set(obj(field), set, &cs) == 1) FLDget_ncells(cs, &n);
        return n;
    }
    int per(const std::string& field, int set) {
        OMobj_id cs;
        int n = -1;
        if (FLDget_cell_set(obj(field), set, &cs) == 1) FLDget_cell_set_nnodes(cs, &n);
        return n;
    }
    int nsets(const std::string& field) {
        int n = -1;
        FLDget_ncell_sets(obj(field), &n);
        return n;
    }
    // points and cells of the drawn group
    std::pair<int64_t, int> drawn() {
        // The start value of -1 keeps a failed query from passing as the {0, 0} expected when
        // nothing is drawn.
        xp_long n = -1;
        FLDget_nnodes_n(obj("dp.out_geom"), &n);
        int total = 0, k = 0;
        FLDget_ncell_sets(obj("dp.out_geom"), &k);
        for (int s = 0; s < k; ++s) total += cells("dp.out_geom", s);
        return {n, total};
    }
    // spec_no runs through all special groups in the order gaps, contacts, trusses. With two gap
    // groups, one contact group and one truss group, 0 and 1 are gaps, 2 is the contact group and
    // 3 the truss group.
    void select(int spec_no) {
        set("dp.so_sh_select", 2);
        set("dp.spec_no", spec_no);
        run();
    }
    // The module takes a change of param_go as the order to write its parameters to the selected
    // group. Parameters set beforehand are therefore applied together, in the one run made here.
    void edit() {
        set("dp.param_go", geti("dp.param_go") + 1);
        run();
    }
};

}  // namespace

TEST_F(DispProp, StockHoldsEveryGroupAndEveryGapLengthIsRefreshed) {
    EXPECT_TRUE(reports().empty()) << messages();
    // Every possible group has a set, used or not: ten each for bones, others and rubb. Set 10 is
    // therefore others group 0. The shells have only bones and others, hence 20.
    EXPECT_EQ(nsets("dp.stk_solid"), 30);
    EXPECT_EQ(nsets("dp.stk_shell"), 20);
    // Faces shared by two tetrahedra of the group are dropped: 4 * 4 = 16 faces less three shared
    // pairs leaves 10.
    EXPECT_EQ(cells("dp.stk_solid", 0), 10);  // outer faces of four tetrahedra of the cube
    EXPECT_GT(cells("dp.stk_solid", 10), 0);
    EXPECT_EQ(cells("dp.stk_solid", 1), 0);
    EXPECT_EQ(cells("dp.stk_shell", 0), 1);
    EXPECT_EQ(cells("dp.stk_shell", 1), 1);
    // one set for each special group, the empty gap group included, each of its kind's cell type
    ASSERT_EQ(nsets("dp.stk_spec"), 4);
    EXPECT_EQ((std::vector<int>{cells("dp.stk_spec", 0), cells("dp.stk_spec", 1), cells("dp.stk_spec", 2),
                                cells("dp.stk_spec", 3)}),
              (std::vector<int>{3, 0, 2, 1}));
    EXPECT_EQ((std::vector<int>{per("dp.stk_spec", 0), per("dp.stk_spec", 1), per("dp.stk_spec", 2),
                                per("dp.stk_spec", 3)}),
              (std::vector<int>{1, 1, 3, 2}));
    // mean area 2: factor 10; a choice outside 0-2 keeps its value
    EXPECT_DOUBLE_EQ(getr("prop.gaps[0].gap_param_l"), 20.0);
    EXPECT_DOUBLE_EQ(getr("prop.gaps[1].gap_param_l"), 7.0);
}

TEST_F(DispProp, DrawsTheChosenGroup) {
    // select picks the stock: 0 solid, 1 shell, 2 special, and 3 stands for a choice that draws
    // nothing. model is the set number for solids and shells, spec the one for special groups, and
    // drawn the expected points and cells.
    struct Case {
        int select, model, spec;
        std::pair<int64_t, int> drawn;
    };
    for (const Case& c : std::vector<Case>{{0, 0, -1, {8, 10}},       // solid group: the model's nodes, its faces
                                           {0, 5, -1, {0, 0}},        // an empty solid group
                                           {0, 30, -1, {0, 0}},       // beyond the groups
                                           {1, 1, -1, {8, 1}},        // one shell
                                           {2, 0, 0, {3, 3}},         // three gap spheres
                                           {2, 0, 1, {0, 0}},         // the empty gap group
                                           {2, 0, 2, {6, 2}},         // master and slave triangles
                                           {2, 0, 3, {18, 32}},       // one bar
                                           {2, 0, 4, {0, 0}},         // beyond the special groups
                                           {3, 0, 0, {0, 0}}}) {
        set("dp.so_sh_select", c.select);
        set("dp.model_no", c.model);
        set("dp.spec_no", c.spec);
        run();
        EXPECT_EQ(drawn(), c.drawn) << c.select << " " << c.model << " " << c.spec;
    }
    select(2);
    // Three values a point: the three master points come first with 1, 0, 1, then the three slave
    // points with 0, 1, 0.
    EXPECT_EQ(values("dp.out_geom.node_data[0].values"), (std::vector<double>{1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0,
                                                                              0, 1, 0, 0, 1, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
    // a contact group whose counts changed after the rebuild
    set_array("geom.touchgrp[0].ntouch", OM_TYPE_INT, std::vector<int>{1, 2});
    set("dp.sphere_size", 2.0);
    // The stock still holds 1 + 1 = 2 triangles while the counts now say 1 + 2 = 3. The new sphere
    // size asks for a redraw only, so the mismatch is reported from the draw step and not from
    // KZfunc_disp_prop_init.
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" disp_prop : Error!! don't mutch ncells",
                                                   " disp_prop : Error!! KZfunc_disp_prop_draw"}));
}

TEST_F(DispProp, ModelWithoutSpecialElements) {
    for (const char* m : {"geom.ngaps", "geom.ntouchs"}) set_array(m, OM_TYPE_INT, std::vector<int>{0, 0, 0});
    set_array("geom.ntruss", OM_TYPE_INT, std::vector<int>{0, 0});
    set("model.nnodes", 8);
    // Writing nnodes with its old value is enough to have the stock rebuilt from the emptied
    // counts. Without it the four special sets from SetUp would still be there.
    run();
    EXPECT_EQ(nsets("dp.stk_spec"), 0);
    select(0);
    EXPECT_EQ(drawn(), (std::pair<int64_t, int>{0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DispProp, SelectionShowsTheParametersOfTheDrawnGroup) {
    select(0);
    EXPECT_EQ(geti("dp.spec_type"), 0);
    EXPECT_EQ(geti("dp.gap_select_l"), 1);
    EXPECT_DOUBLE_EQ(getr("dp.gap_coeff"), 5.0);
    // The empty gap group still takes up number 1. If it were skipped in either the stock or the
    // parameters, the drawn group and the shown values would belong to different groups.
    select(2);  // after the empty gap group: the contact group, drawn and shown
    EXPECT_EQ(geti("dp.spec_type"), 1);
    EXPECT_DOUBLE_EQ(getr("dp.touch_fric"), 0.25);
    EXPECT_EQ(drawn(), (std::pair<int64_t, int>{6, 2}));
    select(3);
    EXPECT_EQ(geti("dp.spec_type"), 3);
    EXPECT_EQ(geti("dp.truss_tension"), 4);
    EXPECT_DOUBLE_EQ(getr("dp.truss_mag"), 1.5);
    set("dp.spec_type", 9);
    // The 9 is a marker no group uses; finding it unchanged shows that the module writes no
    // parameters when nothing is selected.
    select(-1);  // nothing selected
    EXPECT_EQ(geti("dp.spec_type"), 9);
    EXPECT_EQ(drawn(), (std::pair<int64_t, int>{0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DispProp, EditsWriteOnlyTheSelectedGroup) {
    // gap: the new factor choice recomputes the length, with no truss database needed
    set("dp.truss_tension", 99);
    // The tension 99 is not in the database, so this edit would fail if a gap edit looked up the
    // truss entry as a truss edit does.
    select(0);
    set("dp.gap_select_l", 0);
    set("dp.gap_coeff", 2.5);
    set("dp.gap_fric", 0.5);
    edit();
    EXPECT_TRUE(reports().empty()) << messages();
    // Choice 0 stands for a factor of 100, so the mean area 2 gives 200, where choice 1 gave 20.
    EXPECT_DOUBLE_EQ(getr("prop.gaps[0].gap_param_l"), 200.0);
    EXPECT_DOUBLE_EQ(getr("prop.gaps[0].gap_coeff"), 2.5);
    EXPECT_DOUBLE_EQ(getr("prop.gaps[0].gap_fric"), 0.5);
    EXPECT_DOUBLE_EQ(getr("prop.gaps[1].gap_param_l"), 7.0);
    EXPECT_DOUBLE_EQ(getr("prop.touchs[0].touch_fric"), 0.25);
    // contact
    select(2);
    set("dp.touch_speed", 3.0);
    edit();
    EXPECT_DOUBLE_EQ(getr("prop.touchs[0].touch_speed"), 3.0);
    EXPECT_DOUBLE_EQ(getr("prop.gaps[0].gap_coeff"), 2.5);
    // truss: the database entry with the edited magnification
    select(3);
    set("dp.truss_tension", 1);
    set("dp.truss_mag", 2.0);
    edit();
    EXPECT_TRUE(reports().empty()) << messages();
    // The entry is found by its id, not by its position, and its name is copied along. The
    // magnification is the edited 2.0, neither the database's 9.0 nor the group's earlier 1.5.
    EXPECT_EQ(geti("prop.trusses[0].tension.id"), 1);
    EXPECT_EQ(gets("prop.trusses[0].tension.name"), "wire");
    EXPECT_DOUBLE_EQ(getr("prop.trusses[0].tension.mag"), 2.0);
}

TEST_F(DispProp, RefusedEditsLeaveTheGroup) {
    // the empty gap group has no area, a choice of 3 is refused
    for (int spec : {1, 0}) {
        // Selecting has to come before gap_select_l is set, because it loads the group's own
        // choice into the module and would overwrite the value under test.
        select(spec);
        set("dp.gap_select_l", spec == 1 ? 0 : 3);
        clear_records();
        edit();
        EXPECT_EQ(reports(), std::vector<std::string>{" disp_prop : Error!! KZfunc_disp_prop_setparam"});
    }
    EXPECT_DOUBLE_EQ(getr("prop.gaps[0].gap_param_l"), 20.0);
    EXPECT_DOUBLE_EQ(getr("prop.gaps[1].gap_param_l"), 7.0);
    // a truss tension not in the database stops the edit at once
    select(3);
    set("dp.truss_tension", 5);
    clear_records();
    edit();
    // Unlike the refused gap edits, this one ends the module's update with -1, which the kit
    // reports.
    EXPECT_EQ(kit_lines(), std::vector<std::string>{"update of dp returned -1"});
    EXPECT_EQ(geti("prop.trusses[0].tension.id"), 4);
    EXPECT_DOUBLE_EQ(getr("prop.trusses[0].tension.mag"), 1.5);
}

TEST_F(DispProp, ModelChecks) {
    // value breaks the agreement between geom and the model, and old puts it back for the next
    // round. An empty report marks a mismatch that the rebuild accepts.
    struct Case {
        const char* member;
        int value, old;
        std::string report;
    };
    for (const Case& c : std::vector<Case>{{"geom.nshell", 3, 2, "un'match nshell."},
                                           {"geom.nnodes", 9, 8, "un'match nnodes."},
                                           {"geom.nsolid", 5, 6, "un'match nsolid."},
                                           {"geom.bones_shell[1]", 2, 1, ""}}) {
        set(c.member, c.value);
        clear_records();
        set("model.nnodes", 8);  // the model written again: a rebuild
        run();
        if (c.report.empty()) {
            EXPECT_TRUE(reports().empty()) << messages();
            // bones_shell[1] claims two shells but only one carries bit 1, so that set alone is
            // emptied; group 0 keeps its triangle.
            EXPECT_EQ(cells("dp.stk_shell", 1), 0);  // a group that does not match its count shows nothing
            EXPECT_EQ(cells("dp.stk_shell", 0), 1);
        } else {
            EXPECT_EQ(reports(), (std::vector<std::string>{" disp_prop : Error!! " + c.report,
                                                           " disp_prop : Error!! KZfunc_disp_prop_init"}))
                << c.member;
        }
        set(c.member, c.old);
    }
    // a model without tetrahedra
    cell_field("flat", {0, 0, 0, 1, 0, 0, 0, 1, 0}, "Tri", 3, {0, 1, 2});
    clear_records();
    EXPECT_EQ(OMset_obj_ref(obj("dp.in"), obj("flat"), 0), 1);
    run();
    // flat also has 3 nodes against the 8 in geom, yet only the missing solid is reported, so the
    // search for tetrahedra ends the rebuild before the node count is compared.
    EXPECT_EQ(reports(), (std::vector<std::string>{" disp_prop : Error!! unknown SOLID",
                                                   " disp_prop : Error!! KZfunc_disp_prop_init"}));
}
