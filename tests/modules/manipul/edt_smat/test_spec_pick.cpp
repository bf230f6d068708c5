// edit_spec_material: the picking surface of a material, ring growth and rectangle selection on a strip of
// triangles, and the working item built by picked and typed points: separate nodes, gaps, contact sides, trusses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "spec_fixture.h"

namespace {

using kz::specmat::SpecItem;

const std::string kErr = " edit_spec_material : Error!! ";

// A strip of five triangles over nodes 0-6 (0, 2, 4, 6 below at y 0; 1, 3, 5 above at y 1) and node 7 on none.
const std::vector<int> kStrip = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6};
const std::vector<float> kStripXyz = {0, 0, 0, 0.5f, 1, 0, 1, 0, 0, 1.5f, 1, 0, 2, 0, 0, 2.5f, 1, 0, 3, 0, 0,
                                      1, 0.5f, 0};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kZero[3] = {0, 0, 0};

TEST(SpecSurface, RingsGrowFromTheSeed) {
    struct Case {
        int seed, rings;
        std::vector<int> nodes;
    };
    const Case cases[] = {
        {0, 0, {0}}, {0, 1, {0, 1, 2}}, {0, 2, {0, 1, 2, 3, 4}}, {0, 3, {0, 1, 2, 3, 4, 5, 6}},
        {0, 1000, {0, 1, 2, 3, 4, 5, 6}}, {7, 5, {7}}, {3, 1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seed << " " << c.rings);
        std::vector<int> nodes;
        ASSERT_EQ(KZfunc_edit_spec_material_area_node(8, 5, kStrip.data(), c.seed, c.rings, &nodes), 1);
        EXPECT_EQ(nodes, c.nodes);
    }
    // triangles whose three nodes are reached, in surface order
    std::vector<int> faces;
    ASSERT_EQ(KZfunc_edit_spec_material_area_cell(8, 5, kStrip.data(), 0, 0, &faces), 1);
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(KZfunc_edit_spec_material_area_cell(8, 5, kStrip.data(), 0, 1, &faces), 1);
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    ASSERT_EQ(KZfunc_edit_spec_material_area_cell(8, 5, kStrip.data(), 4, 0, &faces), 1);
    EXPECT_EQ(faces, (std::vector<int>{4, 5, 6}));
}

TEST(SpecSurface, RectangleTakesNodesStrictlyInsideTheViewThatTrianglesUse) {
    std::vector<float> xyz = kStripXyz;
    struct Case {
        float rect[4];
        std::vector<int> nodes, faces;
    };
    const Case cases[] = {
        {{-0.1f, -0.1f, 1.1f, 1.1f}, {0, 1, 2}, {0, 1, 2}},  // node 7 lies inside but on no triangle
        {{0, -0.1f, 1.1f, 1.1f}, {1, 2}, {}},               // node 0 on the edge is outside
        {{1.1f, 1.1f, -0.1f, -0.1f}, {}, {}},               // an inverted rectangle holds nothing
        {{-1, -1, 9, 9}, {0, 1, 2, 3, 4, 5, 6}, kStrip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect[0]);
        std::vector<int> nodes(8), faces(3 * 5);
        int n = -1, f = -1;
        ASSERT_EQ(KZfunc_edit_spec_material_box_node(c.rect, kIdentity, kZero, kZero, kZero, 8, 5, xyz.data(),
                                                     kStrip.data(), &n, nodes.data()),
                  1);
        nodes.resize(static_cast<size_t>(n));
        EXPECT_EQ(nodes, c.nodes);
        ASSERT_EQ(KZfunc_edit_spec_material_box_cell(c.rect, kIdentity, kZero, kZero, kZero, 8, 5, xyz.data(),
                                                     kStrip.data(), &f, faces.data()),
                  1);
        faces.resize(static_cast<size_t>(3 * f));
        EXPECT_EQ(faces, c.faces);
    }
    // a view turned a quarter about z, moved by xlate and dcenter around a centre; depth and NaN
    const float quarter[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float center[3] = {1, 0, 0}, xlate[3] = {10, 0, 0}, dcenter[3] = {0, 20, 0};
    // node (x, y, z) shows at (10 - y, 19 + x): node 1 on the rectangle's edge (9, 19.5), 2 at (10, 20), 3 at
    // (9, 20.5) although far behind, 4 not a number, 5 at (9, 21.5), 6 on the edge (10, 22)
    xyz[3 * 3 + 2] = -50;  // depth plays no part
    xyz[3 * 4 + 0] = std::numeric_limits<float>::quiet_NaN();
    const float rect[4] = {8.5f, 19.5f, 10.5f, 22};
    std::vector<int> nodes(8);
    int n = 0;
    ASSERT_EQ(KZfunc_edit_spec_material_box_node(rect, quarter, xlate, center, dcenter, 8, 5, xyz.data(),
                                                 kStrip.data(), &n, nodes.data()),
              1);
    nodes.resize(static_cast<size_t>(n));
    EXPECT_EQ(nodes, (std::vector<int>{2, 3, 5}));
}

class SpecPick : public SpecTest {
protected:
    // The coordinates of a node.
    std::array<float, 3> at(int n) {
        return {model.coord[3 * n], model.coord[3 * n + 1], model.coord[3 * n + 2]};
    }
    static std::vector<int> nodes_of(std::vector<int> faces) {
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        return faces;
    }
    bool in_plane_x2(const std::vector<int>& nodes) {
        for (int n : nodes)
            if (at(n)[0] != 2.0f) return false;
        return true;
    }
};

TEST_F(SpecPick, ThePickingSurfaceOfAMaterialAndItsParts) {
    start();
    auto key_tris = [&](int kind, int other) {
        for (size_t i = 0; i < model.keys.size(); i += 3)
            if (model.keys[i] == kind && model.keys[i + 1] == other) return model.key_tris[i / 3];
        return 0;
    };
    // material 10 (kind 2): its outer surface and the side facing kind 1, in patch order
    const bool outer_first = [&] {
        for (size_t i = 0; i < model.keys.size(); i += 3) {
            if (model.keys[i] == 2 && model.keys[i + 1] == -1) return true;
            if (model.keys[i] == 2 && model.keys[i + 1] == 1) return false;
        }
        return true;
    }();
    const int outer = key_tris(2, -1), inner = key_tris(2, 1);
    struct Case {
        int material, part, ntri;
    };
    const Case cases[] = {
        {10, 0, outer + inner},
        {10, 1, outer_first ? outer : inner},
        {10, 2, outer_first ? inner : outer},
        {10, 3, 0},
        {10, -1, 0},
        {0, 0, key_tris(0, -1) + key_tris(1, -1) + key_tris(1, 2)},  // not the faces between kinds 0 and 1
        {5, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.material << " part " << c.part);
        KspecSelection sel{1, c.material, c.part};
        int nnodes = 0, ntri = 0;
        float* coord = nullptr;
        std::vector<int> tris;
        const int r = KZfunc_edit_spec_material_getin(obj("model"), geom_obj(), obj("sm.stock"), sel, &nnodes, &ntri,
                                                      &coord, &tris);
        EXPECT_EQ(r, c.ntri ? 1 : 0);
        EXPECT_EQ(ntri, c.ntri);
        EXPECT_EQ(tris.size(), static_cast<size_t>(3 * c.ntri));
        EXPECT_EQ(coord != nullptr, c.ntri > 0);
        if (coord) ARRfree(coord);
    }
}

TEST_F(SpecPick, SeparateNodesByPointAddedDeletedAndGrown) {
    start();
    add_item(0, 0);
    set("sm.select_mode", 0);
    set("sm.pick_area", 0);
    pick(2.1f, 1, 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(working().list1, (std::vector<int>{node(2, 1, 1)}));
    EXPECT_EQ(values("sm.in_coord"), (std::vector<double>{2.1f, 1, 1}));
    EXPECT_EQ(geti("sm.spec_stock.flag"), 11);
    EXPECT_EQ(gets("sm.spec_stock.flag_str"), "Status: Add mode(change)");
    EXPECT_EQ(geti("sm.spec_stock.menu_ncells1"), 1);
    EXPECT_EQ(geti("sm.spec_stock.menu_prop1"), 0);
    // a point far off still takes the nearest node
    pick(50, 0, 0);
    EXPECT_EQ(working().list1, (std::vector<int>{node(2, 0, 0), node(2, 1, 1)}));
    // deleting by point; one ring around the centre of the interface: nodes of that plane only
    set("sm.pick_mode", 1);
    pick(2, 0, 0);
    EXPECT_EQ(working().list1, (std::vector<int>{node(2, 1, 1)}));
    set("sm.pick_mode", 0);
    set("sm.pick_area", 1);
    pick(2, 1, 1);
    const SpecItem grown = working();
    EXPECT_GT(grown.count1, 3);
    EXPECT_TRUE(in_plane_x2(grown.list1));
    // deleting takes the same ring away; a mode other than add or delete runs nothing
    set("sm.pick_mode", 1);
    pick(2, 1, 1.01f);
    EXPECT_EQ(working().count1, 0);
    set("sm.pick_mode", 2);
    set("sm.pick_area", 0);
    pick(2, 0, 0);
    EXPECT_EQ(working().count1, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecPick, NoWorkingItemOrNoSurfaceChangesNothing) {
    start();
    set("sm.menu", 1);
    set("sm.menu1_master", 0);
    pick(2, 1, 1);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 0);
    EXPECT_EQ(working().count1, 0);
    add_item(0, 5);  // a material without surface
    pick(2, 1, 1);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 10);
    EXPECT_EQ(working().count1, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecPick, AChangedMaterialAsksBeforeRedoingOrDeleting) {
    start();
    add_item(0, 0);
    pick(2, 1, 1);
    set("sm.menu1_master", 10);
    run();
    answer(false);
    pick(2, 0, 0);
    EXPECT_EQ(questions, (std::vector<std::string>{"Material number was changed. Redo for selected material number?"}));
    EXPECT_EQ(working().list1, (std::vector<int>{node(2, 1, 1)}));
    EXPECT_EQ(working().bprop[0], 0);
    answer(true);
    pick(2, 0, 0.1f);
    EXPECT_EQ(working().list1, (std::vector<int>{node(2, 0, 0)}));
    EXPECT_EQ(working().bprop[0], 10);
    EXPECT_EQ(geti("sm.spec_stock.menu_prop1"), 10);
    // deleting under another material asks its own question and records nothing
    set("sm.menu1_master", 0);
    set("sm.pick_mode", 1);
    answer(true);
    pick(2, 0, 0);
    EXPECT_EQ(questions.back(), "Material number was changed. Delete element on same position?");
    EXPECT_EQ(working().count1, 0);
    EXPECT_EQ(working().bprop[0], 10);
}

TEST_F(SpecPick, GapFacesAndTheirNodes) {
    start();
    add_item(1, 0);
    pick(2, 0.3f, 0.3f);
    SpecItem g = working();
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_EQ(g.count2, 1);
    EXPECT_TRUE(in_plane_x2(g.list2));
    EXPECT_EQ(g.list1, nodes_of(g.list2));
    // the same triangle again is not repeated; a neighbouring one brings its new node
    pick(2, 0.3f, 0.3f);
    EXPECT_EQ(working().count2, 1);
    pick(2, 1.7f, 1.7f);
    g = working();
    EXPECT_EQ(g.count2, 2);
    EXPECT_EQ(g.list1, nodes_of(g.list2));
    // deleting the first leaves the nodes of the second only
    set("sm.pick_mode", 1);
    pick(2, 0.3f, 0.3f);
    g = working();
    ASSERT_EQ(g.count2, 1);
    EXPECT_EQ(g.list1, nodes_of(g.list2));
}

TEST_F(SpecPick, ContactSidesAreEditedApart) {
    start();
    add_item(2, 0);
    pick(2, 0.3f, 0.3f);
    const SpecItem master = working();
    ASSERT_EQ(master.count1, 1);
    // the slave menu: the faces of material 10 at the same place, the master side untouched
    set("sm.menu", 2);
    set("sm.menu2_slave", 10);
    run();
    pick(2, 0.3f, 0.3f);
    const SpecItem both = working();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(both.list1, master.list1);
    EXPECT_EQ(both.count2, 1);
    std::vector<int> a = both.list1, b = both.list2;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);  // the same face seen from the other side
    EXPECT_EQ(both.bprop[0], 0);
    EXPECT_EQ(both.bprop[1], 10);
    EXPECT_EQ(geti("sm.spec_stock.menu_prop2"), 10);
    EXPECT_EQ(geti("sm.spec_stock.menu_ncells1"), 1);
    EXPECT_EQ(geti("sm.spec_stock.menu_ncells2"), 1);
    // deleting on the slave side keeps the master list's contents
    set("sm.pick_mode", 1);
    pick(2, 0.3f, 0.3f);
    EXPECT_EQ(working().count2, 0);
    EXPECT_EQ(working().list1, master.list1);
}

TEST_F(SpecPick, TrussEndsByPointAndByTypedCoordinates) {
    start();
    add_item(4, 0);
    const int a = node(2, 1, 1), b = node(2, 0, 0), c = node(2, 2, 2);
    pick(2, 1, 1);
    SpecItem t = working();
    EXPECT_EQ(t.list1, (std::vector<int>{a}));
    EXPECT_EQ(t.list2, (std::vector<int>{0}));
    EXPECT_EQ(t.count1, 0);
    EXPECT_EQ(geti("sm.spec_stock.flag"), 10);  // no element yet
    pick(2, 1, 1.05f);
    EXPECT_EQ(reports(), (std::vector<std::string>{kErr + "duplicated node", kErr + "KZfunc_edit_spec_material_pick_tru",
                                                   kErr + "KZfunc_edit_spec_material_pick"}));
    clear_records();
    EXPECT_EQ(working().count2, 1);
    // typed points
    set("sm.select_mode", 5);
    typed("add_coord", 2, 0, 0);
    t = working();
    EXPECT_EQ(t.count1, 1);
    EXPECT_EQ(t.list1, (std::vector<int>{a, b}));
    EXPECT_EQ(geti("sm.spec_stock.flag"), 11);
    typed("add_coord", 2, 2, 2);
    EXPECT_EQ(working().list1, (std::vector<int>{a, b, c}));
    // deleting an end of the element takes the whole element; then the pending end alone
    typed("del_coord", 2, 1, 1);
    t = working();
    EXPECT_EQ(t.list1, (std::vector<int>{c}));
    EXPECT_EQ(t.count1, 0);
    EXPECT_EQ(geti("sm.spec_stock.menu_ncells2"), 1);
    typed("del_coord", 0, 0, 0);
    EXPECT_EQ(working().count2, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecPick, ChangedStatusAndQuestionsInJapanese) {
    setenv("XP_LANG", "japanese", 1);
    start();
    add_item(0, 0);
    pick(2, 1, 1);
    EXPECT_EQ(gets("sm.spec_stock.flag_str"), "現在設定状態：追加モード(改変)");
    set("sm.menu1_master", 10);
    run();
    answer(false);
    pick(2, 0, 0);
    EXPECT_EQ(questions, (std::vector<std::string>{"設定中の材料番号が変化しました。指定材料番号でやり直しますか？"}));
    // a list entry under correction
    put_list({make(0, 0, 0, 1, 0, {node(2, 1, 1)}, {})});
    put_working(make(0, 0, 0, 1, 0, {node(2, 1, 1)}, {}), 20);
    set("sm.menu1_master", 0);
    run();
    pick(2, 0, 0);
    EXPECT_EQ(gets("sm.spec_stock.flag_str"), "現在設定状態：修正モード(改変)");
}

}  // namespace
