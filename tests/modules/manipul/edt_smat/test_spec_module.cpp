// edit_spec_material: the stock of surface patches, clearing, the dispatch by page and menu, the selection
// record and the list menu (add, delete, select for correction) with its questions and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spec_fixture.h"

namespace {

using kz::specmat::SpecItem;

// Reports are compared as whole strings, so the leading space and the punctuation count.
const std::string kErr = " edit_spec_material : Error!! ";

TEST_F(SpecTest, InitStocksTheTrianglesOfEveryPatchInModelOrder) {
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    // shape() gives the number of nodes first and then the cells of each set. The stock has no
    // nodes, hence the leading 0.
    std::vector<long> want = {0};
    want.insert(want.end(), model.key_tris.begin(), model.key_tris.end());
    EXPECT_EQ(shape("sm.stock"), want);
    // patch 0's triangles are the model's triangles of that (kind, neighbour) pair, in the model's order
    std::vector<long> first;
    // keys[0] and keys[1] are the kind and neighbour of patch 0. The order of the triangles is
    // compared too, not just which ones are there.
    for (size_t t = 0; t < model.shkind.size(); ++t)
        if (model.shkind[t] == model.keys[0] && model.shneighbor[t] == model.keys[1])
            first.insert(first.end(), model.tris.begin() + 3 * t, model.tris.begin() + 3 * t + 3);
    EXPECT_EQ(connect("sm.stock", 0), first);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    EXPECT_EQ(geti("sm.menu"), 0);
}

TEST_F(SpecTest, InitFailuresLeaveTheStockEmptyAndTheWorkingItemReset) {
    struct Case {
        // The deltas are added to the true counts of the model, so 0 means a matching value.
        int nnodes_delta, nshell_delta, nkind;
        bool tris;
        std::string text;
    };
    // Each row spoils one thing and leaves the rest valid, so the report can come only from that
    // check. The last row gives a model field without its triangles.
    const Case cases[] = {
        {1, 0, 6, true, "un'match nnodes."},
        {0, 1, 6, true, "un'match nshell."},
        {0, 0, 0, true, "nkind or nneighb or nshkey is not >= 1."},
        {0, 0, 6, false, "unknown SHELL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every row loads model, geom and sm again under the same names, so the objects of the row
        // before must go first, and the program types have to be loaded again after that.
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        clear_records();
        model = slab_model();
        model_field("model", model, c.tris);
        model_geom(model, default_materials());
        set("geom.nnodes", static_cast<int>(model.nnodes) + c.nnodes_delta);
        set("geom.nshell", static_cast<int>(model.shkind.size()) + c.nshell_delta);
        set("geom.nkind", c.nkind);
        // Loaded here and not through start(), so that the wrong counts and the old working item
        // are in place before run() below.
        load("edit_spec_material sm { in => <-.model; iout => <-.geom; factor_type = 3; };");
        sm = obj("sm");
        // a working item from before is reset all the same
        set("sm.spec_stock.flag", 11);
        run();
        // Two reports are expected, in this order: the cause, then the name of the function that
        // failed.
        EXPECT_EQ(reports(), (std::vector<std::string>{kErr + c.text, kErr + "KZfunc_edit_spec_material_init"}));
        // Only the node count is left, so no cell set remains from a stock that was begun.
        EXPECT_EQ(shape("sm.stock"), (std::vector<long>{0}));
        EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    }
}

// The stock looks the same as after a failed init, but here no report is allowed: a model without
// nodes is not an error.
TEST_F(SpecTest, AnEmptyModelLeavesTheStockWithoutCellSets) {
    load("Mesh model; KgeomBeforeForm geom;");
    sm = add("edit_spec_material", "sm", "in => <-.model; iout => <-.geom; factor_type = 3;");
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(shape("sm.stock"), (std::vector<long>{0}));
}

TEST_F(SpecTest, PagesZeroAndOneKeepTheStockInStepAndShowNothing) {
    // On page 0 the stock is still built, one cell set for each key, plus the leading node count
    // in shape().
    start(default_materials(), 0);
    EXPECT_EQ(shape("sm.stock").size(), model.key_tris.size() + 1);
    // even with the editor off, a new model rebuilds the stock and resets the working item
    set("sm.active", 0);
    put_working(make(0, 0, 0, 1, 0, {node(2, 1, 1)}, {}), 11);
    std::vector<float> xyz = model.coord;
    // The same coordinates are written back. The write alone counts as a new model, even though no
    // value differs.
    ASSERT_EQ(FLDset_coord(obj("model"), xyz.data(), static_cast<xp_long>(xyz.size()), OM_SET_ARRAY_COPY), 1);
    auto ran = run();
    // One run must do both the rebuild and the reset, with the editor inactive.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    EXPECT_EQ(working().count1, 0);
    // The shape {0} means a display field with no nodes and no cell sets.
    EXPECT_EQ(shape("sm.out_geom1"), (std::vector<long>{0}));
    EXPECT_EQ(shape("sm.out_geom2"), (std::vector<long>{0}));
}

TEST_F(SpecTest, ClearDropsEverySpecialElementOnlyWhenTheBasisChangesToNonZero) {
    start();
    put_list({make(0, 0, 0, 1, 0, {node(2, 0, 0)}, {}), make(4, 0, 0, 1, 2, {1, 2}, {0, 0})});
    // The working item is planted as well, because clearing has to reset it along with the list.
    put_working(make(0, 0, 0, 1, 0, {node(2, 1, 1)}, {}), 11);
    set("sm.basic_changed", 0);
    run();
    // Setting the trigger to 0 must leave the list alone; both entries are still there.
    EXPECT_EQ(nspeckey(), 2);
    set("sm.basic_changed", 1);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(nspeckey(), 0);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    // Clearing drops the special elements but not the stock, which still has a set for each key.
    EXPECT_EQ(shape("sm.stock").size(), model.key_tris.size() + 1);
}

TEST_F(SpecTest, InactiveEditorRunsNoAction) {
    start();
    set("sm.active", 0);
    run();
    set("sm.menu0_type", 0);
    press("menu0_add");
    // Flag 0 means there is no working item, so the press did nothing.
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    set("sm.active", 1);
    // press() had already put the button back to 0, so the earlier press is not made up for on
    // activation and a new one is needed.
    press("menu0_add");
    EXPECT_EQ(geti("sm.spec_stock.flag"), 10);
}

TEST_F(SpecTest, SelectModeGuards) {
    start();
    set("sm.menu", 1);
    set("sm.menu1_master", 0);
    // a rectangle whose corner does not have exactly two values runs no rectangle action
    set("sm.select_mode", 1);
    // Three values where a rectangle corner takes two.
    set_array("sm.roi_min", OM_TYPE_FLOAT, std::vector<float>{0, 0, 0});
    run();
    press("roi_append");
    // The flag "clear" still at 0 shows that the append did not go through.
    EXPECT_EQ(geti("sm.clear"), 0);
    // in body mode, switching the menu runs no body action
    set("sm.select_mode", 4);
    // Mode 4 settles in a run of its own, and the records are cleared after it, so that what is
    // checked below belongs to the menu switch alone.
    run();
    clear_records();
    set("sm.menu", 2);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecTest, SelectionRecordBySideMaterialAndPart) {
    start();
    // Entry 0 has materials 3 and 12, the working item below has 9, and the master choice is 5 in
    // most rows, so the material returned tells which source was used.
    put_list({make(2, 3, 12, 1, 1, {0, 1, 2}, {3, 4, 5})});
    struct Case {
        // The first seven are the inputs and the last three the expected record. flag is that of
        // the working item: 0 for none, 10 for new, 21 for a changed correction.
        int menu, listno, master, parts1, slave, parts2, flag, side, material, part;
    };
    const Case cases[] = {
        {1, -1, 5, 2, 7, 1, 0, 1, 5, 2},     // master menu: its material and part
        {1, -1, 30, -3, 7, 1, 0, 1, -1, -1}, // outside 0-29, negative part
        {2, -1, 5, 2, 7, 1, 0, 2, 7, 1},     // slave menu
        {2, -1, 100, 2, 7, -1, 0, 2, -1, -1}, // a master choice outside 0-29 leaves the slave without material
        {0, 0, 5, 2, 7, 1, 0, 0, 3, 0},      // no working item: the selected entry's first material
        {0, 4, 5, 2, 7, 1, 0, 0, 0, 0},      // no such entry
        {0, 0, 5, 2, 7, 1, 10, 0, 5, 0},     // a new working item: the master choice
        {0, 0, 5, 2, 7, 1, 21, 0, 9, 0},     // a changed working item: its own first material
        {3, 0, 5, 2, 7, 1, 0, 0, 0, 0},      // no such menu
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "menu " << c.menu << " flag " << c.flag);
        put_working(make(0, 9, 0, 0, 0, {}, {}), c.flag);
        // No row expects -5, so a field that the function leaves unwritten shows up.
        KspecSelection sel{-5, -5, -5};
        // Called directly, without the editor. It returns 1 in each row, also where the entry or
        // menu does not exist; the record alone tells those cases apart.
        ASSERT_EQ(KZfunc_edit_spec_material_props(c.menu, c.listno, c.master, c.parts1, c.slave, c.parts2,
                                                  spec_stock(), geom_obj(), &sel),
                  1);
        EXPECT_EQ(sel.side, c.side);
        EXPECT_EQ(sel.material, c.material);
        EXPECT_EQ(sel.part, c.part);
    }
}

TEST_F(SpecTest, AddStartsAWorkingItemOfEachType) {
    // Of these codes 3, 5 and 12 lie below 100, so 3 is the one to be offered. 100 is not below
    // the limit and -1 is no material.
    start({3, 3, 12, 5, 100, -1});
    struct Case {
        int type, menu_type;
    };
    // Type 3, the old gap form, is left out. The contact, type 2, opens menu type 2; the others
    // open menu type 1.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 1}}) {
        SCOPED_TRACE(c.type);
        set("sm.menu", 0);
        set("sm.menu1_master", 7);
        set("sm.menu0_type", c.type);
        // The master menu was set to 7 beforehand, so the 3 checked below must have been written
        // by this press.
        press("menu0_add");
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("sm.spec_stock.flag"), 10);
        EXPECT_EQ(gets("sm.spec_stock.flag_str"), "Status: Add mode");
        EXPECT_EQ(geti("sm.spec_stock.menu_type"), c.menu_type);
        EXPECT_EQ(geti("sm.spec_stock.menu_mode"), c.type);
        EXPECT_EQ(working().type, c.type);
        EXPECT_EQ(working().count1, 0);
        // the smallest material of the model below 100 is offered for both menus
        EXPECT_EQ(geti("sm.menu1_master"), 3);
        EXPECT_EQ(geti("sm.menu2_slave"), 3);
        EXPECT_EQ(geti("sm.errorNo"), 0);
    }
}

TEST_F(SpecTest, AddWithoutAnyUsedMaterialOffers100) {
    // Nothing here is both a material and below 100, so the limit itself is offered.
    start({-1, -1, 100, 100, 250, -1});
    set("sm.menu0_type", 0);
    press("menu0_add");
    EXPECT_EQ(geti("sm.menu1_master"), 100);
    EXPECT_EQ(geti("sm.menu2_slave"), 100);
}

TEST_F(SpecTest, AddRefusesGapsBesideRubberAndMixesOfGapsAndContacts) {
    const SpecItem gap = make(1, 0, 0, 1, 1, {0}, {0, 1, 2});
    const SpecItem contact = make(2, 0, 10, 1, 1, {0, 1, 2}, {3, 4, 5});
    struct Case {
        std::vector<int> materials;
        std::vector<SpecItem> list;
        int type, errorNo;
    };
    // Code 22 is rubber. Code 10 refuses a gap because of the materials, code 11 refuses a type
    // because the list so far holds only the other one. Once both are in the list, either may be
    // added.
    const Case cases[] = {
        {{0, 0, 22, 1, 1, -1}, {}, 1, 10},            // rubber in the model: no gap
        {{0, 0, 22, 1, 1, -1}, {}, 2, 0},             // a contact is fine
        {default_materials(), {gap}, 2, 11},          // gaps only: no contact
        {default_materials(), {contact}, 1, 11},      // contacts only: no gap
        {default_materials(), {gap, contact}, 1, 0},  // both exist: either
        {default_materials(), {gap, contact}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " errorNo " << c.errorNo);
        // start() loads its objects under fixed names, so each row needs an emptied kit with the
        // program types loaded again.
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        start(c.materials);
        put_list(c.list);
        set("sm.menu0_type", c.type);
        press("menu0_add");
        EXPECT_TRUE(reports().empty()) << messages();
        EXPECT_EQ(geti("sm.errorNo"), c.errorNo);
        // A refusal leaves no working item behind: the flag stays 0 and does not become 10.
        EXPECT_EQ(geti("sm.spec_stock.flag"), c.errorNo ? 0 : 10);
    }
}

TEST_F(SpecTest, AChangedWorkingItemIsDiscardedOnlyWhenTheAnalystAgrees) {
    start();
    // Flag 11 together with one node is a changed item with content, the state that leads to the
    // question.
    put_working(make(0, 0, 0, 1, 0, {node(2, 1, 1)}, {}), 11);
    set("sm.menu0_type", 4);
    answer(false);
    press("menu0_add");
    EXPECT_EQ(questions, (std::vector<std::string>{"There is working item. Discard it?"}));
    // After a "no" the old item stays whole, flag and node list, and the type 4 asked for is not
    // started.
    EXPECT_EQ(geti("sm.spec_stock.flag"), 11);
    EXPECT_EQ(working().list1, (std::vector<int>{node(2, 1, 1)}));
    answer(true);
    press("menu0_add");
    EXPECT_EQ(geti("sm.spec_stock.flag"), 10);
    EXPECT_EQ(working().type, 4);
    EXPECT_EQ(working().count2, 0);
    // an unchanged or empty working item is replaced without a question
    put_working(make(0, 0, 0, 0, 0, {}, {}), 21);
    // Flag 21 says changed, but both counts are 0, so there is nothing to lose. The number of
    // questions stays at 2, one from each press above.
    press("menu0_add");
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(SpecTest, DeleteShortensTheListAndKeepsTheOrder) {
    start();
    // The three entries differ in type and list lengths, so moving one into another's place must
    // carry its own counts and widths along.
    const SpecItem a = make(0, 0, 0, 2, 0, {1, 2}, {});
    const SpecItem b = make(2, 3, 12, 1, 2, {0, 1, 2}, {3, 4, 5, 6, 7, 8});
    const SpecItem c = make(4, 5, 0, 1, 3, {9, 10, 11}, {5, 5, 6});
    put_list({a, b, c});
    // Flag 20 is an unchanged correction, so selecting another entry afterwards raises no question
    // about discarding.
    put_working(make(0, 0, 0, 0, 0, {}, {}), 20, 1);
    set("sm.menu0_listno", 0);
    run();  // selecting entry 0 for correction
    answer(false);
    // Answered with "no": the question is recorded, but all three entries remain.
    press("menu0_del");
    EXPECT_EQ(questions, (std::vector<std::string>{"Delete selected list, OK?"}));
    EXPECT_EQ(nspeckey(), 3);
    answer(true);
    press("menu0_del");
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_EQ(nspeckey(), 2);
    // With a gone, b moves from index 1 to 0 and c from 2 to 1.
    const SpecItem b2 = item(geom_obj(), 0), c2 = item(geom_obj(), 1);
    EXPECT_EQ(b2.type, 2);
    EXPECT_EQ(b2.bprop[1], 12);
    EXPECT_EQ(b2.list2, b.list2);
    EXPECT_EQ(c2.type, 4);
    // c has one element but three end materials, so count2 has to be kept as stored and not worked
    // out from count1.
    EXPECT_EQ(c2.count2, 3);
    EXPECT_EQ(c2.list1, c.list1);
    EXPECT_EQ(c2.list2, c.list2);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    // the last entry; then no valid selection: nothing asked, nothing changed
    set("sm.menu0_listno", 1);
    run();
    answer(true);
    press("menu0_del");
    // Index 1 is now the last of two entries, so nothing has to move up.
    EXPECT_EQ(nspeckey(), 1);
    set("sm.menu0_listno", 5);
    run();
    press("menu0_del");
    EXPECT_EQ(nspeckey(), 1);
    // The refused delete, the agreed one and the delete of the last entry make three; index 5 in a
    // list of one adds no question.
    EXPECT_EQ(questions.size(), 3u);
}

TEST_F(SpecTest, SelectTakesAListEntryIntoTheWorkingItemForCorrection) {
    start();
    put_list({make(0, 0, 0, 2, 0, {1, 2}, {}), make(2, 3, 12, 1, 2, {0, 1, 2}, {3, 4, 5, 6, 7, 8}),
              make(3, 4, 0, 0, 0, {}, {})});
    set("sm.menu0_listno", 1);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    // Flag 20 is a correction with no change yet; upd_listno keeps the index, so that a commit
    // knows which entry to replace.
    EXPECT_EQ(geti("sm.spec_stock.flag"), 20);
    EXPECT_EQ(gets("sm.spec_stock.flag_str"), "Status: Correct mode");
    EXPECT_EQ(geti("sm.spec_stock.upd_listno"), 1);
    EXPECT_EQ(geti("sm.spec_stock.menu_type"), 2);
    EXPECT_EQ(geti("sm.spec_stock.menu_mode"), 2);
    EXPECT_EQ(geti("sm.spec_stock.menu_prop1"), 3);
    EXPECT_EQ(geti("sm.spec_stock.menu_prop2"), 12);
    // The menu counts are in faces: list1 has 3 nodes, so 1, and list2 has 6 nodes, so 2.
    EXPECT_EQ(geti("sm.spec_stock.menu_ncells1"), 1);
    EXPECT_EQ(geti("sm.spec_stock.menu_ncells2"), 2);
    // Both menus take over the materials of the entry, so the choices shown agree with the item
    // being corrected.
    EXPECT_EQ(geti("sm.menu1_master"), 3);
    EXPECT_EQ(geti("sm.menu2_slave"), 12);
    EXPECT_EQ(working().list2, (std::vector<int>{3, 4, 5, 6, 7, 8}));
    // an entry of the old gap form opens no menu: it can only be deleted
    set("sm.menu0_listno", 2);
    run();
    // Menu type 0 keeps the edit menus shut, while menu_mode still shows the entry's own type, 3.
    EXPECT_EQ(geti("sm.spec_stock.menu_type"), 0);
    EXPECT_EQ(geti("sm.spec_stock.menu_mode"), 3);
    // no entry selected ends the correction
    set("sm.menu0_listno", -1);
    run();
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    EXPECT_EQ(geti("sm.spec_stock.upd_listno"), 0);
    // The working item must really be emptied: without the reset its type would still be 3 from
    // the entry selected before.
    EXPECT_EQ(working().type, 0);
}

TEST_F(SpecTest, StatusLinesFollowTheLanguage) {
    struct Case {
        const char* lang;
        int type;
        const char* add;
        const char* correct;
        const char* discard;
    };
    const Case cases[] = {
        {"C", 0, "Status: Add mode", "Status: Correct mode", "There is working item. Discard it?"},
        {"japanese", 0, "現在状態：追加モード", "現在設定状態：修正モード", "作業中の項目があります。破棄しますか？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        // The recorded questions belong to the fixture and not to the kit, so the reset above does
        // not empty them.
        questions.clear();
        // Set before start(), so that the editor meets the language from its first run. This
        // overrides the "C" of SetUp(), and TearDown() puts the earlier value back.
        setenv("XP_LANG", c.lang, 1);
        start();
        put_list({make(0, 0, 0, 1, 0, {1}, {})});
        press("menu0_add");
        EXPECT_EQ(gets("sm.spec_stock.flag_str"), c.add);
        // A changed item with one node, so that selecting entry 0 has to ask first and the
        // question's text can be checked too.
        put_working(make(0, 0, 0, 1, 0, {1}, {}), 11);
        answer(true);
        set("sm.menu0_listno", 0);
        run();
        EXPECT_EQ(questions, (std::vector<std::string>{c.discard}));
        // The answer was "yes", so the selection went through and the status line has passed from
        // add to correction.
        EXPECT_EQ(gets("sm.spec_stock.flag_str"), c.correct);
    }
}

}  // namespace
