// edit_materialextend: the stock of a model of five kinds, material codes kind by kind and all at once,
// cluster exclusion, shell states per surface, the drawings of the selection and the panel lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "manipul/edt_mate/edt_mate.h"
#include "modules/manipul/matassign_fixture.h"

namespace {

const std::vector<int> kUnset(6, -1);

class MatExtend : public MatAssignTest {
protected:
    void start(const std::vector<int>& kind2prop = kUnset) {
        model = slab_model();
        model_field("model", model);
        model_geom(model, kind2prop);
        me = add("edit_materialextend", "me", "in => <-.model; iout => <-.geom;");
    }
    // A command button pressed (the release runs nothing).
    std::vector<kz_test::ModuleRun> press(const std::string& command) {
        set("me." + command, 1);
        auto ran = run();
        set("me." + command, 0);
        run();
        return ran;
    }
    std::vector<int> codes() { return ints("geom.kind2prop"); }
    std::vector<int> states() {
        std::vector<int> s;
        auto k = ints("geom.shkeylists");
        for (size_t i = 2; i < k.size(); i += 3) s.push_back(k[i]);
        return s;
    }
    // The key index of a (kind, neighbour) pair.
    int key(int kind, int other) {
        for (size_t i = 0; i < model.keys.size(); i += 3)
            if (model.keys[i] == kind && model.keys[i + 1] == other) return static_cast<int>(i / 3);
        return -1;
    }
    std::vector<std::string> labels(const std::string& path) {
        std::vector<std::string> out;
        xp_long n = 0;
        OMget_array_size_n(obj(path), &n);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            OMget_str_array_val(obj(path), i, &s, 0);
            out.emplace_back(s ? s : "");
            std::free(s);
        }
        return out;
    }
    SlabModel model;
    OMobj_id me;
};

TEST_F(MatExtend, TheRebuildStocksOuterFacesPerKindAndTrianglesPerKey) {
    start();
    EXPECT_TRUE(reports().empty()) << messages();
    // five slabs of 1 x 2 x 2 cubes: 32 outer triangles each; kind 5 has no tetrahedra
    EXPECT_EQ(shape("me.stock.stk_solid"), (std::vector<long>{0, 32, 32, 32, 32, 32, 0}));
    std::vector<long> want = {0};
    want.insert(want.end(), model.key_tris.begin(), model.key_tris.end());
    EXPECT_EQ(shape("me.stock.stk_shell"), want);
    EXPECT_EQ(connect("me.stock.stk_shell", 0).size(), static_cast<size_t>(3 * model.key_tris[0]));
    EXPECT_EQ(geti("me.stock.somenu_end"), 0);
    // the lists are written after a rebuild
    EXPECT_EQ(geti("me.out_info.so_num"), 7);
    EXPECT_EQ(geti("me.out_info.so_setmater"), 0);
}

TEST_F(MatExtend, RebuildFailures) {
    struct Case {
        int nnodes_delta, nsolid_delta, nshell_delta;
        bool tris;
        std::string text;
    };
    const Case cases[] = {
        {1, 1, 1, true, "un'match nnodes."},
        {0, 1, 1, true, "un'match nsolid."},
        {0, 0, 1, true, "un'match nshell."},
        {0, 0, 0, false, "unknown SHELL or SOLID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        clear_records();
        model = slab_model();
        model_field("model", model, c.tris);
        model_geom(model, kUnset);
        set("geom.nnodes", static_cast<int>(model.nnodes) + c.nnodes_delta);
        set("geom.nsolid", static_cast<int>(model.sokind.size()) + c.nsolid_delta);
        set("geom.nshell", static_cast<int>(model.shkind.size()) + c.nshell_delta);
        load("edit_materialextend me { in => <-.model; iout => <-.geom; };");
        run();
        EXPECT_EQ(reports(), (std::vector<std::string>{" edit_materialextend : Error!! " + c.text,
                                                       " edit_materialextend : Error!! KZfunc_edit_materialextend_init"}));
        EXPECT_EQ(shape("me.stock.stk_solid"), (std::vector<long>{0}));
    }
}

TEST_F(MatExtend, CodesKindByKindWithNextAndAllAtOnce) {
    start();
    set("me.next", 1);
    set("me.so_select", 0);
    set("me.grpno_select", 3);
    press("so_set");
    EXPECT_EQ(codes(), (std::vector<int>{3, -1, -1, -1, -1, -1}));
    EXPECT_EQ(geti("me.solid_changed"), 1);
    EXPECT_EQ(geti("me.so_select"), 1);
    set("me.so_select", 4);
    press("so_setnone");
    EXPECT_EQ(codes(), (std::vector<int>{3, -1, -1, -1, 100, -1}));
    EXPECT_EQ(geti("me.so_select"), 5);
    // a selection beyond the kinds does nothing and fails the step
    set("me.so_select", 6);
    press("so_set");
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_materialextend : Error!! KZfunc_edit_materialextend_solidset"}));
    clear_records();
    // all at once: the whole-list question, answered no and then yes
    set("me.grpno_select", 12);
    answer(false);
    press("so_set_all");
    EXPECT_EQ(codes(), (std::vector<int>{3, -1, -1, -1, 100, -1}));
    answer(true);
    set("me.so_select", 2);
    press("so_set_all");
    EXPECT_EQ(codes(), std::vector<int>(6, 12));
    EXPECT_EQ(geti("me.so_select"), 2);  // no next after a setting of all kinds
    EXPECT_EQ(questions, (std::vector<std::string>{"リスト内全項目を設定しますか？", "リスト内全項目を設定しますか？"}));
    // every kind not used: every shell state 0
    answer(true);
    press("so_setnone_all");
    EXPECT_EQ(states(), std::vector<int>(model.key_tris.size(), 0));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MatExtend, TheRubberQuestionAndTheNextKind) {
    start({0, -1, 10, -1, -1, -1});
    set("me.grpno_select", 21);
    set("me.so_select", 1);
    answer(false);
    press("so_set");
    EXPECT_EQ(codes()[1], -1);
    answer(true);
    set("me.next", 1);
    press("so_set");
    EXPECT_EQ(codes()[1], 21);
    EXPECT_EQ(geti("me.so_select"), 3);
    press("so_set");  // a rubber code already exists: no question
    EXPECT_EQ(codes()[3], 21);
    EXPECT_EQ(questions.size(), 2u);

    struct Case {
        int current;
        std::vector<int> codes;
        int next;
    };
    const Case cases[] = {
        {2, {0, -1, 0, 0, -1}, 4}, {2, {0, -1, 0, 0, 0}, 1}, {2, {0, 0, -1, 0, 0}, 2},
        {2, {0, 0, 0, 0, 0}, -1},  {7, {0, 0, 0, -1, 0}, 3}, {-1, {-1, -1, -1, -1, -1}, -1},
    };
    for (const Case& c : cases) {
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        geom("g", 1, c.codes, {0});
        int next = 99;
        EXPECT_EQ(KZfunc_edit_materialextend_next(c.current, obj("g"), &next), 1);
        EXPECT_EQ(next, c.next) << c.current;
    }
}

TEST_F(MatExtend, SeparatedKindsAreExcluded) {
    start({0, 10, 0, 11, 12, -1});
    answer(false);
    press("so_setnone_clust");
    EXPECT_EQ(codes(), (std::vector<int>{0, 10, 0, 11, 12, -1}));
    answer(true);
    press("so_setnone_clust");
    // kinds 3 and 4 touch each other only; kind 5 has no faces at all
    EXPECT_EQ(codes(), (std::vector<int>{0, 10, 0, 100, 100, 100}));
    EXPECT_EQ(geti("me.solid_changed"), 1);
    EXPECT_EQ(states()[key(3, 4)], 0);
    EXPECT_EQ(states()[key(0, -1)], -1);  // bone next to the outside keeps its undetermined state
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MatExtend, ShellStatesPerSurfaceOfAMaterial) {
    start({3, 10, 3, 3, 12, -1});
    // the surface list of bone 4: kind 0 outside, 0|1, kind 2 outside, 2|1, kind 3 outside, 3|4 (0|... and 2|...
    // in key order); the face 2|3 does not exist
    set("me.factor_type", 1);
    set("me.grpno_select", 3);
    set("me.sh_select", 1);
    run();
    const int listed = geti("me.out_info.sh_num") - 1;
    ASSERT_EQ(listed, 6);
    press("sh_setused");
    std::vector<int> s = states();
    EXPECT_EQ(std::count(s.begin(), s.end(), 1), 1);
    answer(true);
    press("sh_setnone_all");
    s = states();
    EXPECT_EQ(s[key(0, -1)], 0);
    EXPECT_EQ(s[key(0, 1)], 0);
    EXPECT_EQ(s[key(1, 0)], -1);  // a surface of other 1 is not in the list
    EXPECT_EQ(geti("me.out_info.sh_setmater"), 6);
    EXPECT_EQ(geti("me.out_info.sh_complete"), 0);
    // an index beyond the list changes nothing; -1 is no selection
    set("me.sh_select", 9);
    press("sh_setused");
    EXPECT_EQ(states(), s);
    set("me.sh_select", -1);
    press("sh_setused");
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_materialextend : Error!! KZfunc_edit_materialextend_shellset"}));
}

// Every kind with a code counts as set, the lowest bone code and the excluded code too; the list is complete only
// when every kind is.
TEST_F(MatExtend, TheKindsWithACodeCountAsSet) {
    start();
    const struct {
        std::vector<int> codes;
        int set, complete;
    } cases[] = {{{0, 0, 0, 0, 0, 0}, 6, 1},
                 {{100, 100, 100, 100, 100, 100}, 6, 1},
                 {{0, 10, 20, 30, 99, 100}, 6, 1},
                 {{0, 1, 2, 3, 100, -1}, 5, 0},
                 {{-1, 0, 0, 0, 0, 0}, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.codes));
        set_array("geom.kind2prop", OM_TYPE_INT, c.codes);
        set("me.grpno_select", geti("me.grpno_select") == 0 ? 1 : 0);
        run();
        EXPECT_EQ(geti("me.out_info.so_setmater"), c.set);
        EXPECT_EQ(geti("me.out_info.so_complete"), c.complete);
    }
}

TEST_F(MatExtend, ListsInBothLanguages) {
    start({0, 3, 12, 21, 45, 100});
    set("me.factor_type", 1);
    set("me.grpno_select", 3);
    set("me.sh_select", 0);
    setenv("XP_LANG", "C", 1);
    run();
    unsetenv("XP_LANG");
    const std::vector<std::string> kinds = labels("me.out_info.so_labels");
    EXPECT_EQ(kinds, (std::vector<std::string>{"*** Material Type/NO. List ***", "No.001 Bone NO. 1", "No.002 Bone NO. 4",
                                               "No.003 Other NO. 3", "No.004 Rubber NO. 2", "No.005 ***** 16",
                                               "No.006 Excluded Material "}));
    EXPECT_EQ(geti("me.out_info.so_setmater"), 6);
    EXPECT_EQ(geti("me.out_info.so_complete"), 1);
    EXPECT_EQ(ints("me.out_info.so_actbone"), (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints("me.out_info.so_actrubb"), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<std::string> surfaces = labels("me.out_info.sh_labels");
    ASSERT_EQ(surfaces.size(), 4u);
    EXPECT_EQ(surfaces[0], "*** Bone NO. 4 ***");
    EXPECT_EQ(surfaces[1], "No.001  *******  (Shared with: Bone NO. 1)");
    EXPECT_EQ(surfaces[2], "No.002  *******  (Shared with: None)");
    EXPECT_EQ(surfaces[3], "No.003  *******  (Shared with: Other NO. 3)");
    EXPECT_EQ(geti("me.out_info.sh_addflag"), 1);
    EXPECT_EQ(geti("me.out_info.so_addflag"), 0);

    set("me.grpno_select", 20);  // the header of a rubber code names rubber
    run();
    EXPECT_EQ(labels("me.out_info.sh_labels")[0], "*** ゴム材料 1 ***");
    EXPECT_EQ(labels("me.out_info.so_labels")[2], "No.002 骨材料 4");
    EXPECT_EQ(geti("me.out_info.sh_complete"), 0);
}

TEST_F(MatExtend, TheSelectionIsDrawnWithItsCrossAndCompanions) {
    start({0, 5, 0, 5, 5, -1});
    set("me.so_select", 1);
    set("me.disp", 1);
    run();
    const long n = static_cast<long>(model.nnodes);
    EXPECT_EQ(shape("me.out_geom1"), (std::vector<long>{n, 32}));
    EXPECT_EQ(shape("me.out_geom2"), (std::vector<long>{6, 3}));
    EXPECT_EQ(shape("me.out_geom3"), (std::vector<long>{n, 64}));
    // the cross through the middle of slab 1 spans the model's extent
    auto xyz = values("me.out_geom2.coordinates.values");
    ASSERT_EQ(xyz.size(), 18u);
    EXPECT_EQ(std::vector<double>(xyz.begin(), xyz.begin() + 6), (std::vector<double>{0, 1, 1, 6, 1, 1}));
    // a kind without a code draws no companions; no kind selected draws nothing
    set("me.so_select", 5);
    run();
    EXPECT_EQ(shape("me.out_geom1"), (std::vector<long>{n}));
    EXPECT_EQ(shape("me.out_geom2"), (std::vector<long>{0}));
    EXPECT_EQ(shape("me.out_geom3"), (std::vector<long>{n}));
    // the surface list of code 5 with no surface selected: the companions only
    set("me.factor_type", 1);
    set("me.grpno_select", 5);
    set("me.sh_select", 10);
    run();
    EXPECT_EQ(shape("me.out_geom1"), (std::vector<long>{n}));
    EXPECT_EQ(shape("me.out_geom2"), (std::vector<long>{0}));
    EXPECT_GT(shape("me.out_geom3").size(), 1u);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MatExtend, Dispatch) {
    struct Case {
        std::vector<std::string> raised;
        int factor_type;
        bool new_model;
        std::vector<int> codes;
        bool drawn;
    };
    const Case cases[] = {
        {{"so_set", "so_setnone"}, 0, false, {7, -1, -1, -1, -1, -1}, true},     // the first in table order
        {{"so_setnone", "sh_setused"}, 0, false, {100, -1, -1, -1, -1, -1}, true},
        {{"so_set"}, 1, false, kUnset, false},  // a kind command on the surfaces (code 7 has none to draw)
        {{"so_set"}, 0, true, kUnset, true},                                       // a new model: only the rebuild
        {{"so_set"}, 2, false, kUnset, false},                                     // no list: drawings cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raised[0] + " " + std::to_string(c.factor_type));
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        start();
        set("me.so_select", 0);
        set("me.grpno_select", 7);
        set("me.factor_type", c.factor_type);
        for (auto& r : c.raised) set("me." + r, 1);
        if (c.new_model) set("model.nnodes", static_cast<int>(model.nnodes));
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        EXPECT_EQ(codes(), c.codes);
        EXPECT_EQ(shape("me.out_geom1").size() > 1, c.drawn);
        // a command whose value is 0 does nothing even when it changed
        set("me." + c.raised[0], 0);
        run();
        EXPECT_EQ(codes(), c.codes);
    }
}

}  // namespace
