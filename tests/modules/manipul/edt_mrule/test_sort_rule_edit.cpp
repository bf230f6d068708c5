// KZsort_rule_edit: the rule list of the mesh blocks' surfaces, its order, materials, marks and list texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "misc/KZcheck.h"
#include "modules/manipul/matcode_fixture.h"

namespace {

// Fixture around one module instance, "re". A test fills re.model with init, fires events with
// press or value, and reads the outcome from re.model.rule and re.view. The event helpers run the
// module themselves; select and set_mat just write, so what they change is seen by the module at
// the next run.
class RuleEdit : public MaterialTest {
protected:
    // The base set-up comes first because add needs its environment. XP_LANG=C selects the English
    // list texts that most expectations here use.
    void SetUp() override {
        MaterialTest::SetUp();
        kz::install_check_reporter();
        setenv("XP_LANG", "C", 1);
        m = add("KZsort_rule_edit", "re");
    }
    // The environment belongs to the whole process, so a value left behind would change the
    // language of later tests. Unsetting it again after a test has already done so is harmless.
    void TearDown() override {
        unsetenv("XP_LANG");
        MaterialTest::TearDown();
    }
    // ROI groups and imported groups in use, the used sub-parts of imported group `imp`; then init.
    void init(const std::vector<int>& roi, const std::vector<int>& impgrp = std::vector<int>(7, 0), int imp = 0,
              const std::vector<int>& nodearr = {}) {
        set_ints("re.model.multiBase.roigrp", roi);
        set_ints("re.model.multiBase.impgrp", impgrp);
        // A non-zero entry marks a sub-part as used. An empty argument leaves the array as it was,
        // so a repeated init in one test does not clear it.
        if (!nodearr.empty()) set_ints("re.model.multiBase.impParts[" + std::to_string(imp) + "].nodearr", nodearr);
        press("init");
    }
    // An event button pressed and released.
    void press(const std::string& event, int value = 1) {
        set("re.event." + event, value);
        run();
        set("re.event." + event, 0);
        // The release gets its own run, so that the next press is again a change from 0.
        run();
    }
    // An event whose every change counts (grpno, unuse), set once.
    void value(const std::string& event, int v) {
        set("re.event." + event, v);
        // There is no release here, because going back to 0 would count as another event: 0 is
        // itself a material code for grpno.
        run();
    }
    // A list line from its parts: surface word and group, the padded name, the padded material word, number.
    static std::string line(const std::string& head, const std::string& name, int name_cols, const std::string& word,
                            int word_cols, const std::string& number) {
        // Widths are passed in as columns because a Japanese character takes two columns but a
        // different number of bytes, so size() cannot give the padding. name_cols must not exceed
        // 18 nor word_cols 8, or the cast to size_t wraps. The number is right-aligned in two
        // places, and an empty one leaves two blanks.
        return head + " " + name + std::string(static_cast<size_t>(18 - name_cols), ' ') + ": " + word +
               std::string(static_cast<size_t>(8 - word_cols), ' ') + std::string(number.size() < 2 ? 2 - number.size() : 0, ' ') + number;
    }
    void select(const std::vector<int>& items) { set_ints("re.view.list.selectedItems", items); }
    int nrules() {
        xp_long n = 0;
        OMget_array_size_n(obj("re.model.rule"), &n);
        return static_cast<int>(n);
    }
    // Rule i as (surface type, group, sub, material type, number).
    std::vector<int> rule(int i) {
        // Surface type 0 is an ROI group and 1 an imported group. Material type 0 is bone, 1
        // other, 2 rubber, 3 not used, and -1 means not set. Groups, subs and numbers count from 0
        // here, while the list texts count from 1.
        const std::string r = "re.model.rule[" + std::to_string(i) + "].";
        return {geti(r + "surf.type"), geti(r + "surf.group"), geti(r + "surf.sub"), geti(r + "mat.type"),
                geti(r + "mat.number")};
    }
    // Writes the material straight into the rule, past the events, to prepare a state without
    // triggering numbering or auto-next.
    void set_mat(int i, int type, int number) {
        const std::string r = "re.model.rule[" + std::to_string(i) + "].mat.";
        set(r + "type", type);
        set(r + "number", number);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        xp_long n = 0;
        OMget_array_size_n(obj("re.view.list.strings"), &n);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            OMget_str_array_val(obj("re.view.list.strings"), i, &s, 0);
            out.emplace_back(s ? s : "");
            std::free(s);
        }
        return out;
    }
    OMobj_id m;
};

TEST_F(RuleEdit, InitListsEveryUsedSurfaceWithoutMaterial) {
    std::vector<int> nodearr(20, 0);
    nodearr[0] = 5;
    nodearr[3] = 7;
    // 26 columns
    EXPECT_EQ(OMset_str_array_val(obj("re.model.multiBase.impParts[1].imp_name"), 0, "大腿骨頭部分の表面メッシュ"), 1);
    // ROI groups 0 and 2 give one rule each; imported group 1 gives one rule per non-zero entry,
    // here subs 0 and 3. ROI rules come first.
    init({1, 0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, 1, nodearr);
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_EQ(nrules(), 4);
    EXPECT_EQ(rule(0), (std::vector<int>{0, 0, 0, -1, -1}));
    EXPECT_EQ(rule(1), (std::vector<int>{0, 2, 0, -1, -1}));
    EXPECT_EQ(rule(2), (std::vector<int>{1, 1, 0, -1, -1}));
    EXPECT_EQ(rule(3), (std::vector<int>{1, 1, 3, -1, -1}));
    EXPECT_EQ(geti("re.view.rule_is_ready"), 0);
    // the name is cut to 18 columns (nine characters of two) and padded to 18 columns
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           line("ROI 1", "", 0, "Not set", 7, ""),
                           line("ROI 3", "", 0, "Not set", 7, ""),
                           line("IMP 2", "大腿骨頭部分の表面", 18, "Not set", 7, ""),
                           line("IMP 2", "subNo. 4", 8, "Not set", 7, ""),
                       }));
    select({0, 3});
    // A code is ten times the material type plus the number: 10 is type 1, number 0, listed as
    // "Other 1"; 21 is type 2, number 1, listed as rubber 2.
    value("grpno", 10);
    EXPECT_EQ(lines()[0], line("ROI 1", "", 0, "Other", 5, "1"));
    unsetenv("XP_LANG");
    value("grpno", 21);
    EXPECT_EQ(lines()[3], line("IMP 2", "subNo. 4", 8, "ゴム", 4, "2"));
    value("unuse", 1);
    EXPECT_EQ(lines()[3], line("IMP 2", "subNo. 4", 8, "未使用", 6, ""));
}

TEST_F(RuleEdit, MovingSelectedRules) {
    struct Case {
        const char* event;
        std::vector<int> selected;
        std::vector<int> groups;  // the ROI groups of the rules afterwards
        std::vector<int> selection;
    };
    // Selected rules keep their relative order and the selection follows them. With "up" on {2,
    // 4}, each changes places with the rule above, giving 0 2 1 4 3. A "down" on the last rule
    // moves nothing.
    const Case cases[] = {
        {"top", {2, 4}, {2, 4, 0, 1, 3}, {0, 1}},
        {"up", {2, 4}, {0, 2, 1, 4, 3}, {1, 3}},
        {"down", {4}, {0, 1, 2, 3, 4}, {4}},
        {"down", {0, 1}, {2, 0, 1, 3, 4}, {1, 2}},
        {"bottom", {0, 2}, {1, 3, 4, 0, 2}, {3, 4}},
        {"top", {}, {0, 1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event));
        // Rebuilds the list in group order without materials, so no case inherits the order left
        // by the one before.
        init({1, 1, 1, 1, 1, 0, 0});
        set_mat(2, 0, 4);  // the material moves with its rule
        select(c.selected);
        press(c.event);
        std::vector<int> groups;
        for (int i = 0; i < 5; ++i) groups.push_back(rule(i)[1]);
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(ints("re.view.list.selectedItems"), c.selection);
        for (int i = 0; i < 5; ++i)
            if (rule(i)[1] == 2) { EXPECT_EQ(rule(i)[4], 4); }
        EXPECT_EQ(lines()[0].substr(0, 5), "ROI " + std::to_string(c.groups[0] + 1));
    }
}

TEST_F(RuleEdit, MaterialsByNumberAsNotUsedAndAsTheNextFreeNumbers) {
    init({1, 1, 1, 1, 1, 0, 0});
    set_mat(0, 0, 1);
    set_mat(1, 0, 0);
    // Bone numbers 0 and 1 are taken, so 2 and 3 are the next free ones. Selecting 3 before 2
    // tells selection order from list order.
    select({3, 2});
    press("bone");  // stored 2 and 3 in selection order
    EXPECT_EQ(rule(3), (std::vector<int>{0, 3, 0, 0, 2}));
    EXPECT_EQ(rule(2), (std::vector<int>{0, 2, 0, 0, 3}));
    EXPECT_EQ(ints("re.view.inf_so_actbone"), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    // Rule 4 still has no material, and one such rule is enough to keep the list from being ready.
    EXPECT_EQ(geti("re.view.rule_is_ready"), 0);

    select({4});
    value("grpno", 15);
    EXPECT_EQ(rule(4), (std::vector<int>{0, 4, 0, 1, 5}));
    EXPECT_EQ(ints("re.view.inf_so_actothe"), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(geti("re.view.rule_is_ready"), 1);

    // Not used replaces the material and gives other number 5 back, yet still counts as a
    // decision, so the list stays ready.
    value("unuse", 1);
    EXPECT_EQ(rule(4), (std::vector<int>{0, 4, 0, 3, -1}));
    EXPECT_EQ(ints("re.view.inf_so_actothe"), std::vector<int>(10, 0));
    EXPECT_EQ(geti("re.view.rule_is_ready"), 1);

}

TEST_F(RuleEdit, TooFewFreeNumbersChangeNothing) {
    struct Case {
        std::vector<int> rubber_held;  // rules 0.. holding rubber numbers 0..
        std::vector<int> selected;
        int lacks;
    };
    // The lack is the selected count minus the free numbers: 11 - 10 = 1, then 3 - (10 - 8) = 1.
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},  // eleven rules, ten numbers
        {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10}, 1},    // eight of ten held by unselected rules
        {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 10}, 0},       // ... which leaves two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.size());
        // seven ROI groups and four sub-parts of imported group 0: eleven rules
        init({1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0}, 0,
             {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(nrules(), 11);
        set("re.view.num_lacks", 0);
        for (int i : c.rubber_held) set_mat(i, 2, i);
        select(c.selected);
        const std::vector<std::string> before = lines();
        press("rubber");
        EXPECT_EQ(geti("re.view.num_lacks"), c.lacks);
        if (c.lacks) {
            // Numbering is all or nothing: even the first selected rule, for which a number was
            // free, stays unset.
            EXPECT_EQ(rule(c.selected[0])[3], -1);
            EXPECT_EQ(lines(), before);
        } else {
            EXPECT_EQ(rule(8)[4], 8);
            EXPECT_EQ(rule(10)[4], 9);
        }
    }
}

TEST_F(RuleEdit, AutoNextMovesToTheNextRuleWithoutMaterial) {
    init({1, 1, 1, 1, 0, 0, 0});
    set("re.state.auto_next", 1);
    set_mat(2, 0, 0);
    select({0});
    value("grpno", 11);
    EXPECT_EQ(ints("re.view.list.selectedItems"), (std::vector<int>{1}));
    // Going round from rule 3, rule 0 already holds other number 1, so rule 1 is the first one
    // found.
    select({3});  // the last rule: the search starts again from the top
    value("unuse", 1);
    EXPECT_EQ(ints("re.view.list.selectedItems"), (std::vector<int>{1}));
    select({1});
    press("bone");
    // rule 3 is marked not used (number -1) and counts as found
    EXPECT_EQ(ints("re.view.list.selectedItems"), (std::vector<int>{3}));
}

TEST_F(RuleEdit, SelectedSurfacesAreMarkedAndInvalidRulesMarkNothing) {
    std::vector<int> nodearr(20, 0);
    nodearr[4] = 3;
    init({0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1}, 6, nodearr);
    ASSERT_EQ(nrules(), 2);
    set_ints("re.event.sel_items", {1});
    select({1});
    run();
    auto imp = ints("re.view.surfs_sel.imp");
    // The marks are one flat array of 7 imported groups by 20 sub-parts, indexed group * 20 + sub;
    // group 6, sub 4 is entry 124.
    ASSERT_EQ(imp.size(), 140u);
    EXPECT_EQ(imp[6 * 20 + 4], 1);
    EXPECT_EQ(ints("re.view.surfs_sel.roi")[1], 0);
    EXPECT_TRUE(reports().empty()) << messages();

    // a rule of an unknown surface and material type: reported, nothing marked, the list still written
    set("re.model.rule[0].surf.type", 5);
    set("re.model.rule[0].surf.group", 200);
    set("re.model.rule[0].mat.type", 7);
    set("re.model.rule[0].mat.number", 2);
    set_ints("re.event.sel_items", {0});
    select({0});
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "edt_mrule.cpp: In function `mark_selected_surfaces':\n"
                             "edt_mrule.cpp:131: error: !!\"Invalid Surface Type\"\n"}));
    clear_records();
    testing::internal::CaptureStdout();
    // Selecting the valid rule keeps the surface marking quiet, so the messages below come from
    // rule 0 being read for the number marks and the list texts.
    select({1});
    value("grpno", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "edt_mrule.cpp:111:mark_used_material_numbers:Error value.\n");
    EXPECT_EQ(ints("re.view.inf_so_actbone"), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    // Unknown types leave their words blank, but group 200 and number 2 are still printed, counted
    // from 1.
    EXPECT_EQ(lines()[0], line(" 201", "", 0, "", 0, "3"));
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "edt_mrule.cpp: In function `map_to_string':\nedt_mrule.cpp:205: error: !!\"Invalid Surface Type\"\n",
                             "edt_mrule.cpp: In function `map_to_string':\nedt_mrule.cpp:229: error: !!\"Invalid Material Type\"\n"}));
}

}  // namespace
