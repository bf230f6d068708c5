// The working item built by a screen rectangle, by whole material surfaces, by one ring grown or shrunk, and
// from one side of a defined contact.
#include <map>

#include "spec2_fixture.h"

namespace {

class SpecSelectTest : public SpecEditTest {
protected:
    void SetUp() override {
        SpecEditTest::SetUp();
        setenv("XP_LANG", "C", 1);
    }
    int roi(int mode, const KspecSelection& sel, const float rect[4]) {
        // a view turned a quarter about z: view x = -(y - cy) + xlate.x, view y = (x - cx) + dcenter.y
        const float mat[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float xlate[3] = {0.5f, 0, 0}, center[3] = {1, 0, 0}, dcenter[3] = {0, 0.25f, 0};
        return KZfunc_edit_spec_material_roi(obj("in"), obj("iout"), obj("stock"), mode, rect, mat, xlate, center,
                                             dcenter, sel, obj("spec_stock"));
    }
    int list(int mode, const KspecSelection& sel) {
        return KZfunc_edit_spec_material_list(obj("in"), obj("iout"), obj("stock"), mode, sel, obj("spec_stock"));
    }
    int one(int mode, const KspecSelection& sel) {
        return KZfunc_edit_spec_material_one(obj("in"), obj("iout"), obj("stock"), mode, sel, obj("spec_stock"));
    }
    // Surface nodes of bone 1 (kinds 0 and 1) for a predicate on the coordinates.
    std::vector<int> nodes_where(bool (*pred)(const float*)) {
        std::vector<int> out;
        for (int n : nodes_of(surface(0)))
            if (pred(xyz(n))) out.push_back(n);
        return out;
    }
    // The neighbours of each node over the triangles of a face list.
    static std::map<int, std::set<int>> neighbours(const std::vector<int>& tris) {
        std::map<int, std::set<int>> nb;
        for (size_t t = 0; t < tris.size(); t += 3)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) nb[tris[t + a]].insert(tris[t + b]);
        return nb;
    }
    void expect_changed(int flag, const char* text) {
        EXPECT_EQ(geti("spec_stock.flag"), flag);
        EXPECT_EQ(gets("spec_stock.flag_str"), text);
    }
};

// x and y in {0, 1}: inside the rectangle below whatever the depth (view x = 0.5 - y, view y = x - 0.75)
bool in_box(const float* p) { return (p[1] == 0.0f || p[1] == 1.0f) && (p[0] == 0.0f || p[0] == 1.0f); }
const float kBox[4] = {-1.0f, -1.0f, 1.0f, 0.5f};
// the same nodes lie exactly on the left and right edges of this one
const float kEdge[4] = {-0.5f, -1.0f, 0.5f, 0.5f};

TEST_F(SpecSelectTest, RectangleOnSeparateNodesThroughATurnedView) {
    const std::vector<int> inside = nodes_where(in_box);
    ASSERT_EQ(inside.size(), 11u);  // the model's inner node (1, 1, 1) lies on no surface triangle
    const int far = nodes_of(surface(0)).back();
    std::vector<int> both = inside;
    both.push_back(far);
    const struct {
        int mode;
        const float* rect;
        std::vector<int> stored, want;
    } cases[] = {
        {0, kBox, {far}, both},            // append
        {1, kBox, {far}, inside},          // replace
        {2, kBox, both, {far}},            // delete
        {0, kEdge, {far}, {far}},          // on the edge is outside
        {1, kEdge, {far}, {}},             // replace by nothing empties
    };
    for (const auto& c : cases) {
        working({0, {0, 0}, static_cast<int>(c.stored.size()), 0, c.stored, {}}, 20);
        ASSERT_EQ(roi(c.mode, side(1, 0), c.rect), 1) << c.mode;
        const Entry e = item();
        EXPECT_EQ(e.list1, c.want) << c.mode;
        EXPECT_EQ(geti("spec_stock.menu_ncells1"), static_cast<int>(c.want.size()));
        expect_changed(21, "Status: Correct mode(change)");
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecSelectTest, RectangleOnGapsAndOnTheSlaveSideOfAContact) {
    const std::vector<int> s = surface(0);
    std::vector<int> inside;
    for (size_t t = 0; t < s.size(); t += 3)
        if (in_box(xyz(s[t])) && in_box(xyz(s[t + 1])) && in_box(xyz(s[t + 2])))
            inside.insert(inside.end(), s.begin() + t, s.begin() + t + 3);
    ASSERT_FALSE(inside.empty());
    const std::vector<int> other(s.end() - 3, s.end());  // a stored face outside the rectangle

    // gap replaced: the stored face and its nodes go
    working({1, {0, 0}, 3, 1, nodes_of(other), other});
    ASSERT_EQ(roi(1, side(1, 0), kBox), 1);
    Entry e = item();
    EXPECT_EQ(e.list2, inside);
    EXPECT_EQ(e.list1, nodes_of(inside));
    expect_changed(11, "Status: Add mode(change)");

    // contact: appending on the slave side keeps the master faces and material, records the slave's
    working({2, {0, 0}, 1, 0, other, {}});
    ASSERT_EQ(roi(0, side(2, 0), kBox), 1);
    e = item();
    EXPECT_EQ(e.list1, other);
    EXPECT_EQ(e.list2, inside);
    EXPECT_EQ((std::vector<int>{e.bprop[0], e.bprop[1]}), (std::vector<int>{0, 0}));
    EXPECT_EQ(geti("spec_stock.menu_prop2"), 0);
    EXPECT_EQ(geti("spec_stock.menu_ncells1"), 1);
    EXPECT_EQ(geti("spec_stock.menu_ncells2"), static_cast<int>(inside.size() / 3));

    // a truss is no business of the rectangle
    working({4, {0, 0}, 1, 2, {1, 2}, {0, 0}});
    ASSERT_EQ(roi(0, side(1, 0), kBox), 1);
    EXPECT_EQ(geti("spec_stock.flag"), 10);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecSelectTest, WholeSurfaceAppendedReplacedDeletedPerMember) {
    const std::vector<int> s = surface(0), s1 = surface(0, 1);
    const std::vector<int> sn = nodes_of(s);
    const int lone = static_cast<int>(m.nnodes) - 1;  // a node of kind 4 only
    ASSERT_EQ(std::count(sn.begin(), sn.end(), lone), 0);
    std::vector<int> sn_lone = sn;
    sn_lone.push_back(lone);
    // a stored face of the surface in another rotation, and one that is not on it
    const std::vector<int> turned = {s[1], s[2], s[0]};
    const std::vector<int> foreign = surface(10, 1);
    const std::vector<int> foreign1(foreign.begin(), foreign.begin() + 3);
    std::vector<int> appended = turned;
    appended.insert(appended.end(), s.begin(), s.end());  // the turned face counts as new

    // separate nodes
    working({0, {0, 0}, 1, 0, {lone}, {}});
    ASSERT_EQ(list(0, side(1, 0)), 1);
    EXPECT_EQ(item().list1, sn_lone);
    ASSERT_EQ(list(2, side(1, 0)), 1);
    EXPECT_EQ(item().list1, (std::vector<int>{lone}));
    ASSERT_EQ(list(1, side(1, 0, 1)), 1);
    EXPECT_EQ(item().list1, nodes_of(s1));

    // gap: append compares node for node, delete by node set and recomputes the nodes
    working({1, {0, 0}, 3, 1, nodes_of(turned), turned});
    ASSERT_EQ(list(0, side(1, 0)), 1);
    EXPECT_EQ(item().list2, appended);
    EXPECT_EQ(item().list1, sn);
    std::vector<int> kept = foreign1;
    kept.insert(kept.end(), turned.begin(), turned.end());
    working({1, {0, 0}, 4, 2, {0, 1, 2, 3}, kept});
    ASSERT_EQ(list(2, side(1, 0)), 1);
    EXPECT_EQ(item().list2, foreign1);
    EXPECT_EQ(item().list1, nodes_of(foreign1));

    // contact on the master side: the slave faces stay
    working({2, {0, 22}, 0, 1, {}, foreign1});
    ASSERT_EQ(list(1, side(1, 0)), 1);
    Entry e = item();
    EXPECT_EQ(e.list1, s);
    EXPECT_EQ(e.list2, foreign1);
    EXPECT_EQ(e.bprop[1], 22);
    expect_changed(11, "Status: Add mode(change)");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecSelectTest, AnotherMaterialAsksBeforeAppendingOrDeleting) {
    const std::vector<int> s = surface(0), other = surface(10);
    // stored nodes of other 1; bone 1 chosen: No leaves all, Yes starts again from the chosen surface
    const std::vector<int> on = nodes_of(other);
    working({0, {10, 0}, static_cast<int>(on.size()), 0, on, {}});
    answer(false);
    ASSERT_EQ(list(0, side(1, 0)), 1);
    EXPECT_EQ(item().list1, on);
    EXPECT_EQ(geti("spec_stock.flag"), 10);
    answer(true);
    ASSERT_EQ(list(0, side(1, 0)), 1);
    EXPECT_EQ(item().list1, nodes_of(s));
    EXPECT_EQ(item().bprop[0], 0);
    EXPECT_EQ(geti("spec_stock.menu_prop1"), 0);
    EXPECT_EQ(questions, (std::vector<std::string>{"Material number was changed. Redo for selected material number?",
                                                   "Material number was changed. Redo for selected material number?"}));
    // delete asks its own question and records no material; replace asks nothing
    working({0, {10, 0}, static_cast<int>(on.size()), 0, on, {}});
    answer(true);
    ASSERT_EQ(list(2, side(1, 0)), 1);
    EXPECT_EQ(questions.back(), "Material number was changed. Delete element on same position?");
    EXPECT_EQ(item().bprop[0], 10);
    ASSERT_EQ(list(1, side(1, 0)), 1);
    EXPECT_EQ(item().bprop[0], 0);
    // the slave menu neither asks nor records for separate nodes
    working({0, {10, 0}, static_cast<int>(on.size()), 0, on, {}});
    ASSERT_EQ(list(0, side(2, 0)), 1);
    EXPECT_EQ(item().bprop[0], 10);
    EXPECT_EQ(questions.size(), 3u);
}

TEST_F(SpecSelectTest, OneRingGrownAndShrunkOnNodesAndFaces) {
    const std::vector<int> s = surface(0);
    const auto nb = neighbours(s);
    const int seed = s[0];
    const std::vector<int> ring(nb.at(seed).begin(), nb.at(seed).end());

    working({0, {0, 0}, 1, 0, {seed}, {}});
    ASSERT_EQ(one(0, side(1, 0)), 1);
    EXPECT_EQ(item().list1, ring);
    // shrinking keeps the held nodes whose every neighbour is held: the seed alone
    ASSERT_EQ(one(1, side(1, 0)), 1);
    EXPECT_EQ(item().list1, (std::vector<int>{seed}));
    // a node on no surface triangle survives shrinking
    const int lone = static_cast<int>(m.nnodes) - 1;
    working({0, {0, 0}, 2, 0, {seed, lone}, {}});
    ASSERT_EQ(one(1, side(1, 0)), 1);
    EXPECT_EQ(item().list1, (std::vector<int>{lone}));

    // gap on the master side, seeded by its nodes: the faces inside the grown ring
    std::vector<int> faces;
    const std::set<int> held(ring.begin(), ring.end());
    for (size_t t = 0; t < s.size(); t += 3)
        if (held.count(s[t]) && held.count(s[t + 1]) && held.count(s[t + 2]))
            faces.insert(faces.end(), s.begin() + t, s.begin() + t + 3);
    working({1, {0, 0}, 1, 0, {seed}, {}});
    ASSERT_EQ(one(0, side(1, 0)), 1);
    Entry e = item();
    EXPECT_EQ(e.list2, faces);
    EXPECT_EQ(e.list1, nodes_of(faces));

    // contact slave side seeded by its faces; a recorded material of another kind stops it silently
    const std::vector<int> f0(s.begin(), s.begin() + 3);
    working({2, {0, 0}, 1, 1, f0, f0});
    ASSERT_EQ(one(1, side(2, 0)), 1);
    e = item();
    EXPECT_EQ(e.list1, f0);
    EXPECT_TRUE(e.list2.empty());
    working({2, {0, 22}, 1, 1, f0, f0});
    ASSERT_EQ(one(0, side(2, 0)), 1);
    EXPECT_EQ(item().list2, f0);
    EXPECT_EQ(geti("spec_stock.flag"), 10);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecSelectTest, ContactSideCopiedFromTheBodyList) {
    const std::vector<int> s = surface(0), o = surface(10);
    const std::vector<int> m1(s.begin(), s.begin() + 6), s1(o.begin(), o.begin() + 3);
    const std::vector<int> m2(o.begin() + 3, o.begin() + 6);
    const std::vector<int> turned = {s1[2], s1[0], s1[1]};
    list_entries({{0, {0, 0}, 1, 0, {1}, {}}, {2, {0, 10}, 2, 1, m1, turned}, {2, {22, 1}, 1, 0, m2, {}}});
    // body 1: the secondary side of the first contact, faces as stored, into the master side
    const std::vector<int> keep(s.end() - 3, s.end());
    working({2, {0, 0}, 0, 1, {}, keep});
    KspecSelection sel = side(1, 0);
    ASSERT_EQ(KZfunc_edit_spec_material_bodylist(obj("iout"), obj("spec_stock"), 1, &sel), 1);
    Entry e = item();
    EXPECT_EQ(e.list1, turned);
    EXPECT_EQ(e.list2, keep);
    EXPECT_EQ(sel.material, 10);
    EXPECT_EQ(e.bprop[0], 10);
    EXPECT_EQ(geti("spec_stock.menu_prop1"), 10);
    EXPECT_EQ(geti("spec_stock.menu_ncells1"), 1);
    expect_changed(11, "Status: Add mode(change)");
    // body 2: the primary side of the second contact into the slave side
    sel = side(2, 0);
    ASSERT_EQ(KZfunc_edit_spec_material_bodylist(obj("iout"), obj("spec_stock"), 2, &sel), 1);
    e = item();
    EXPECT_EQ(e.list2, m2);
    EXPECT_EQ(e.bprop[1], 22);
    // a negative body empties the side and keeps the menu's material
    sel = side(2, 1);
    ASSERT_EQ(KZfunc_edit_spec_material_bodylist(obj("iout"), obj("spec_stock"), -1, &sel), 1);
    e = item();
    EXPECT_TRUE(e.list2.empty());
    EXPECT_EQ(e.list1, turned);
    EXPECT_EQ(e.bprop[1], 1);
    EXPECT_TRUE(reports().empty()) << messages();

    // a contact beyond the list, and a working item that is no contact
    ASSERT_EQ(KZfunc_edit_spec_material_bodylist(obj("iout"), obj("spec_stock"), 4, &sel), -1);
    working({0, {0, 0}, 1, 0, {1}, {}});
    ASSERT_EQ(KZfunc_edit_spec_material_bodylist(obj("iout"), obj("spec_stock"), 0, &sel), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_spec_material : Error!! not found defined body",
                                                   " edit_spec_material : Error!! un'match cellnode."}));
    EXPECT_EQ(item().list1, (std::vector<int>{1}));
}

TEST_F(SpecSelectTest, NothingToDoWithoutAWorkingItemOrASurface) {
    const std::vector<int> s = surface(0);
    working({0, {0, 0}, 1, 0, {s[0]}, {}}, 0);
    EXPECT_EQ(list(0, side(1, 0)), 1);
    EXPECT_EQ(one(0, side(1, 0)), 1);
    working({0, {0, 0}, 1, 0, {s[0]}, {}}, 10);
    EXPECT_EQ(list(0, side(1, 0, 9)), 1);   // no 9th surface
    EXPECT_EQ(list(0, side(1, 0, -1)), 1);  // no surface chosen
    EXPECT_EQ(list(0, side(1, 5)), 1);      // bone 6 has no surface
    EXPECT_EQ(item().list1, (std::vector<int>{s[0]}));
    EXPECT_EQ(geti("spec_stock.flag"), 10);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
