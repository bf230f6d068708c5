// The property menus prop_menu ("pm") and rubber_menu ("rb") on a material property group "prop".
#include <cstdlib>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

// Both menus read the same "prop" group. A test fills the group, adds the menu with its links and
// reads back what the module wrote, so most tests run the module once through add alone.
class PropertyMenus : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // The language comes from the environment, so it is fixed before a module can run; the
        // line texts expected below depend on it.
        setenv("XP_LANG", "C", 1);
        load("KpropForm prop;");
    }
    void TearDown() override {
        // The variable belongs to the whole process, so a test that switched to Japanese must not
        // hand that on to the next one.
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (int i = 0; i < geti("pm.spec_nlab"); ++i) {
            char* s = nullptr;
            out.push_back(OMget_str_array_val(obj("pm.spec_str"), i, &s, 0) == 1 && s ? s : "<none>");
            std::free(s);
        }
        return out;
    }
};

TEST_F(PropertyMenus, AnEmptyGroupGivesTheNoneLine) {
    add("prop_menu", "pm", "in => <-.prop;");
    EXPECT_EQ(lines(), (std::vector<std::string>{"### Gap/Contact/Truss Element None ###"}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PropertyMenus, ListsGapContactAndTrussGroupsNumberedAcrossKinds) {
    set("prop.gap_ngrp", 2);
    set("prop.touch_ngrp", 1);
    set("prop.touchs[0].touch_fric", 0.3);
    set("prop.touchs[0].touch_speed", 0.0);
    set("prop.truss_ngrp", 1);
    set("prop.trusses[0].tension.name", "ligament");
    add("prop_menu", "pm", "in => <-.prop;");
    // The number runs on from kind to kind: two gaps take 01 and 02, the contact 03 and the truss
    // 04. The coefficients are printed with two decimals, so 0.3 reads 0.30.
    EXPECT_EQ(lines(), (std::vector<std::string>{"### Gap/Contact/Truss Element List ###", "No.01 Gap", "No.02 Gap",
                                                 "No.03 Contact Friction/Relaxation Coef.=(0.30 0.00)",
                                                 "No.04 Truss Tension=ligament"}));
    EXPECT_TRUE(reports().empty()) << messages();

    setenv("XP_LANG", "japanese", 1);
    set("prop.gap_ngrp", 0);
    // Without gaps the contact moves up from 03 to 01 and the truss from 04 to 02, which shows
    // that numbers are given to the lines listed and not fixed per kind.
    run();
    EXPECT_EQ(lines(), (std::vector<std::string>{"### ギャップ・接触・トラス要素 リスト ###",
                                                 "No.01 接触要素 摩擦係数/緩和係数=(0.30 0.00)",
                                                 "No.02 トラス要素 張力=ligament"}));
}

TEST_F(PropertyMenus, ChoosesTheSubPanelOfTheBoneEditor) {
    add("prop_menu", "pm", "in => <-.prop; visible = 1; number = 2;");
    set("prop.bones[2].proptype", 1);
    set("prop.bones[2].f_poisson", 1);
    set("prop.bones[2].f_density", 1);
    set("prop.bones[2].f_ctpos", 1);
    run();
    // A sub-panel needs a visible editor with factor 0 and type 0; then the menu and the flags of
    // bone 2 decide. Poisson's ratio has its flag set and shows none, while density and CT
    // position have theirs set and show panels 2 and 3.
    struct Case {
        const char* what;
        int visible, fact, type, menu;
        int out_menu;
    } cases[] = {
        {"Young's modulus without a law", 1, 0, 0, 0, 1},
        {"Poisson's ratio with its law", 1, 0, 0, 1, 0},
        {"density", 1, 0, 0, 5, 2},
        {"CT position", 1, 0, 0, 8, 3},
        {"menu 9", 1, 0, 0, 9, 0},
        {"hidden", 0, 0, 0, 0, 0},
        {"another factor", 1, 1, 0, 8, 0},
        {"another type", 1, 0, 1, 5, 0},
        {"menu 12", 1, 0, 0, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("pm.visible", c.visible);
        set("pm.fact", c.fact);
        set("pm.type", c.type);
        set("pm.menu", c.menu);
        // All four parameters are set before the one run, so no mixture of two cases is evaluated
        // in between.
        run();
        EXPECT_EQ(geti("pm.out_menu"), c.out_menu);
    }
    // a proptype other than 1 shows no sub-panel; an unchanged choice is not written again
    set("prop.bones[2].proptype", 2);
    set("pm.menu", 8);
    // The parameters left by the last case are still visible, factor 0 and type 0. Menu 8 gave
    // panel 3 with proptype 1, so the 0 here comes from proptype 2 alone.
    run();
    EXPECT_EQ(geti("pm.out_menu"), 0);
    // The sequence number changes on a write even if the value stays the same. Menu 9 also leads
    // to 0, so an equal stamp proves that the write was skipped.
    const int stamp = OMget_obj_seq(obj("pm.out_menu"), 0);
    set("pm.menu", 9);
    run();
    EXPECT_EQ(OMget_obj_seq(obj("pm.out_menu"), 0), stamp);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PropertyMenus, ABoneEntryOutsideTheGroupIsReported) {
    add("prop_menu", "pm", "in => <-.prop;");
    set("pm.number", 10);
    auto runs = run();
    // Asserted because runs[0] is read next and would not exist if the module had not run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, 0);
    EXPECT_NE(messages().find("prop_menu : Error!! KZvacs_get_prop_bones_mode"), std::string::npos) << messages();
}

TEST_F(PropertyMenus, RubberMenuReplacesAndFollowsTheConstants) {
    set("prop.rubber[3].rubb_c1", 1.5);
    set("prop.rubber[3].rubb_c2", 0.5);
    add("rubber_menu", "rb", "in => <-.prop; visible = 1; active = 1; rubb_number = 3; young_replace = 10;");
    // The starting 10 is overwritten from the constants of entry 3: 6 * (1.5 + 0.5) = 12.
    EXPECT_DOUBLE_EQ(getr("rb.young_replace"), 12.0);
    // The stamp is taken before "visible" goes from 1 to 2, which makes the module run without
    // altering the constants.
    const int stamp = OMget_obj_seq(obj("rb.young_replace"), 0);
    set("rb.visible", 2);
    run();
    EXPECT_EQ(OMget_obj_seq(obj("rb.young_replace"), 0), stamp);  // already in step: not written

    set("rb.young_replace", 12.0);
    set("rb.replace_go", 1);
    // Replacing puts the whole modulus into the first constant: 12 / 6 = 2.0 and the second
    // becomes 0. Going back, 6 * (2.0 + 0) is 12 again, so young_replace stays in step.
    run();
    EXPECT_DOUBLE_EQ(getr("rb.stock.rubb_c1"), 2.0);
    EXPECT_DOUBLE_EQ(getr("rb.stock.rubb_c2"), 0.0);
    EXPECT_DOUBLE_EQ(getr("rb.stock.rubb_young"), 600000.0);
    EXPECT_DOUBLE_EQ(getr("rb.young_replace"), 12.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PropertyMenus, RubberMenuWaitsWhileHiddenOrOutOfRange) {
    set("prop.rubber[0].rubb_c1", 1.0);
    int n = 0;
    for (const char* links : {"visible = 0; active = 1;", "visible = 1; active = 0;",
                              "visible = 1; active = 1; rubb_number = 10;", "visible = 1; active = 1; rubb_number = -1;"}) {
        SCOPED_TRACE(links);
        // The instances stay in the network together, so each needs a name of its own.
        const std::string name = "rb" + std::to_string(n++);
        add("rubber_menu", name, std::string("in => <-.prop; young_replace = 3; ") + links);
        // The 3 given at creation must survive every blocking condition: hidden, inactive, and a
        // number just past the last entry or below the first.
        EXPECT_DOUBLE_EQ(getr(name + ".young_replace"), 3.0);
    }
}

}  // namespace
