// edit_material: the four-kind editor of solid kinds and shell use, its panel counts and its drawings.
#include <gtest/gtest.h>

#include <vector>

#include "modules/manipul/matcode_fixture.h"

namespace {

const std::vector<int> kFourKinds = {0, 10, 20, 100};

class EditMaterial : public MaterialTest {
protected:
    // Two bodies: cube 0 (tetrahedra 0-5) bone, cube 1 (6-11) other; bone shells used, other shells not.
    void start(std::vector<int> sokind = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, std::vector<int> keys = {},
               int nnodes = 12) {
        tet_mesh("mesh", 2, 1, 1);
        geom("geom", nnodes, kFourKinds, sokind, keys.empty() ? four_kind_keys(1, 0) : keys);
        selection("sel", {});
        m = add("edit_material", "em", "in => <-.mesh; roi_in => <-.sel; iout => <-.geom;");
    }
    std::vector<int> panel() {
        std::vector<int> v;
        for (const char* n : {"shuse_bone", "shuse_other", "shdsp_bone", "shdsp_other", "so_all", "so_bone",
                              "so_other", "so_rubb", "so_nonuse"})
            v.push_back(geti(std::string("em.info.") + n));
        return v;
    }
    // Selects solids as the kind `kind` and runs the update.
    void add_solids(int kind, const std::vector<int>& solids, const char* label = "\x01") {
        set("em.so_select", kind);
        run();
        selection("sel", solids, label);
        run();
    }
    OMobj_id m;
};

TEST_F(EditMaterial, NewModelInitialisesThePanelCountsAndDrawsTheChosenKind) {
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    // use flags of rows 0 and 4, display states, solids per kind
    EXPECT_EQ(panel(), (std::vector<int>{1, 0, 2, 1, 12, 6, 6, 0, 0}));
    // the bone solids: every node of the model, the six tetrahedra of cube 0
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{12, 6}));
    set("em.so_select", 2);  // no rubber solid: nothing drawn
    run();
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{0}));
    set("em.factor_type", 1);  // shells of the bone body: the 12 outer faces of one cube
    run();
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{12, 12}));
    set("em.factor_type", 2);
    run();
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(EditMaterial, SelectedSolidsTakeTheKindAndNumbersOutsideTheModelAreSkipped) {
    start();
    add_solids(3, {0, 7, 12, -1, 1000});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(ints("geom.sokind"), (std::vector<int>{3, 0, 0, 0, 0, 0, 1, 3, 1, 1, 1, 1}));
    EXPECT_EQ(panel(), (std::vector<int>{1, 0, 2, 1, 12, 5, 5, 0, 2}));
    // the drawing follows sokind: the two not-used solids
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{12, 2}));
}

TEST_F(EditMaterial, TheFirstRubberSolidAsksOnce) {
    struct Case {
        std::vector<int> sokind;
        int answers;  // -1: no question, 0 no, 1 yes
        int kind_of_0;
    };
    const std::vector<int> plain = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    const std::vector<int> with_rubber = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2};
    const Case cases[] = {{plain, 1, 2}, {plain, 0, 0}, {with_rubber, -1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        start(c.sokind);
        if (c.answers >= 0) answer(c.answers == 1);
        add_solids(2, {0});
        EXPECT_EQ(questions.size(), c.answers >= 0 ? 1u : 0u);
        if (!questions.empty()) {
            EXPECT_EQ(questions[0], "ゴム材料が含まれる場合、大変形・直接法で解析します。");
        }
        EXPECT_EQ(ints("geom.sokind")[0], c.kind_of_0);
        EXPECT_TRUE(reports().empty()) << messages();
        clear_records();
    }
}

TEST_F(EditMaterial, ASelectionThatIsNoListOfSolidsFailsAndChangesNothing) {
    start();
    add_solids(3, {0, 1}, "x");
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_material : Error!! KZfunc_edit_material_solidadd"}));
    EXPECT_EQ(ints("geom.sokind"), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
}

TEST_F(EditMaterial, SettingShellsRewritesTheKeysOfTheChoice) {
    // rows of rubber and not-used solids flagged 7 and the other rows 5: they must not survive a set
    std::vector<int> keys = four_kind_keys(5, 5, 7);
    keys[1 * 3 + 1] = 9;  // a damaged other-side column of row 1 is restored
    start({0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, keys);
    set("em.factor_type", 1);
    set("em.sh_select", 0);
    set("em.info.shuse_bone", 0);
    run();
    set("em.sh_set", 1);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    std::vector<int> want = four_kind_keys(0, 5, 0);
    EXPECT_EQ(ints("geom.shkeylists"), want);
    EXPECT_EQ(geti("em.info.shdsp_bone"), 1);
    // releasing the button sets nothing
    set("em.info.shuse_bone", 1);
    set("em.sh_set", 0);
    run();
    EXPECT_EQ(ints("geom.shkeylists"), want);
}

TEST_F(EditMaterial, TheShellChoiceFollowsTheKindsThatExist) {
    // only other solids: the bone choice switches to other; the drawing of that update still uses bone
    start({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(geti("em.sh_select"), 1);
    set("em.sh_select", 0);
    set("em.factor_type", 1);
    run();
    EXPECT_EQ(geti("em.sh_select"), 1);
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{0}));
    set("em.factor_type", 0);
    set("em.factor_type", 1);
    run();
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{12, 20}));
}

TEST_F(EditMaterial, GroupsThatDoNotFitTheModelOrTheLayout) {
    struct Case {
        int nnodes;
        std::vector<int> kind2prop;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        // the group counts one node more than the mesh
        {13, kFourKinds,
         {" edit_material : Error!! un'match in,iout", " edit_material : Error!! KZfunc_edit_material_draw_solid"}},
        // not the four-kind layout: nothing is initialised
        {12, {0, 10, 20, 30}, {" edit_material : Error!! KZfunc_edit_material_init"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nnodes);
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        clear_records();
        tet_mesh("mesh", 2, 1, 1);
        geom("geom", c.nnodes, c.kind2prop, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, four_kind_keys(1, 0));
        selection("sel", {});
        load("edit_material em { in => <-.mesh; roi_in => <-.sel; iout => <-.geom; };");
        run();
        EXPECT_EQ(reports(), c.reports);
    }
    // an empty model: nothing to count or draw
    kz::kit::reset();
    ASSERT_EQ(kz::studio::load_program_types(), 1);
    tet_mesh("mesh", 2, 1, 1);
    geom("geom", 0, kFourKinds, {});
    selection("sel", {});
    m = add("edit_material", "em", "in => <-.mesh; roi_in => <-.sel; iout => <-.geom;");
    EXPECT_EQ(panel(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shape("em.out_geom"), (std::vector<long>{0}));
}

}  // namespace
