// The special-element editor's page-2 drawing of the chosen surfaces and of the working item, and its
// information lists.
#include <cmath>
#include <cstdlib>

#include "spec2_fixture.h"

namespace {

// Adds to the shared fixture one call of the drawing function and readers for what it leaves in
// the network. out_geom1 holds the surfaces of the chosen material and out_geom2 the working item,
// so a test sets an item, calls draw() and then looks at the two fields.
class SpecShowTest : public SpecEditTest {
protected:
    // Returns the drawing function's own result, which the tests expect to be 1 on success and -1
    // on failure. With the defaults a diamond's points lie 0.25 from its node and lifted faces
    // stand 0.5 off.
    int draw(const KspecSelection& sel, float scale = 0.25f, float offsval = 0.5f) {
        return KZfunc_edit_spec_material_draw(obj("in"), obj("iout"), obj("stock"), obj("spec_stock"), sel, scale, offsval,
                                  obj("out_geom1"), obj("out_geom2"));
    }
    // The RGB colours of out_geom2, one triple per point.
    std::vector<float> colours() {
        int type = 0;
        char* data = nullptr;
        xp_long size = 0;
        std::vector<float> out;
        // An empty result means that the field has no readable node data, which is how a drawing
        // without colours shows up. The size is used as a number of floats, not of bytes.
        if (FLDget_node_data_n(obj("out_geom2"), 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1) return out;
        out.assign(reinterpret_cast<float*>(data), reinterpret_cast<float*>(data) + size);
        // The array got from the field is ours to release, after its values have been copied into
        // the vector.
        ARRfree(data);
        return out;
    }
    std::vector<double> points() { return values("out_geom2.coordinates.values"); }
    std::vector<std::string> strings(const std::string& path, int n) {
        std::vector<std::string> out;
        OMobj_id a = obj(path);
        for (int i = 0; i < n; ++i) {
            char* s = nullptr;
            // Given a null pointer and length 0, the call allocates the string itself, hence the
            // free in each round. An entry that yields no string becomes an empty one, so the
            // result always has n elements.
            OMget_str_array_val(a, i, &s, 0);
            out.emplace_back(s ? s : "");
            std::free(s);
        }
        return out;
    }
};

TEST_F(SpecShowTest, SurfacesOfTheChosenMaterialByPart) {
    const long nn = static_cast<long>(m.nnodes);
    // the list menu draws no surface; the master menu every surface, the k-th, or none for a negative part
    ASSERT_EQ(draw(side(0, 0)), 1);
    EXPECT_EQ(shape("out_geom1"), (std::vector<long>{0}));
    const struct {
        int part;
        std::vector<int> tris;
    } cases[] = {{0, surface(0)}, {1, surface(0, 1)}, {2, surface(0, 2)}, {-1, {}}};
    for (const auto& c : cases) {
        ASSERT_EQ(draw(side(1, 0, c.part)), 1) << c.part;
        // With no surface to show, the shape is the node count alone: the nodes stay in the field
        // but there is no cell set. Reading connectivity for set 0 would then have nothing to
        // read, so the case ends here.
        if (c.tris.empty()) {
            EXPECT_EQ(shape("out_geom1"), (std::vector<long>{nn})) << c.part;
            continue;
        }
        // Three node numbers make one triangle, so the second figure of the shape is the length of
        // the list over 3.
        EXPECT_EQ(shape("out_geom1"), (std::vector<long>{nn, static_cast<long>(c.tris.size() / 3)})) << c.part;
        const std::vector<long> conn = connect("out_geom1", 0);
        EXPECT_EQ(std::vector<int>(conn.begin(), conn.end()), c.tris) << c.part;
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecShowTest, SeparateNodesAreDiamondsOfTwiceTheScale) {
    // node 9999 is not a node of the model: it is left out of the drawing
    working({0, {0, 0}, 3, 0, {1, 7, 9999}, {}});
    ASSERT_EQ(draw(side(1, 0), 0.25f), 1);
    // Two valid nodes give 2 x 6 = 12 points and 2 x 8 = 16 triangles. Had 9999 been drawn, or the
    // stated count of 3 been trusted, there would be 18 and 24.
    EXPECT_EQ(shape("out_geom2"), (std::vector<long>{12, 16}));
    const std::vector<double> p = points();
    for (int d = 0; d < 2; ++d) {
        const float* at = xyz(d == 0 ? 1 : 7);
        // Each diamond has six points of three coordinates, so diamond d starts at value 18 * d. A
        // point must differ from its node along exactly one axis and by 0.25, which makes the
        // diamond 0.5 wide from tip to tip.
        for (int k = 0; k < 6; ++k) {
            double dist = 0;
            int axes = 0;
            for (int a = 0; a < 3; ++a) {
                const double off = p[18 * d + 3 * k + a] - at[a];
                dist += off * off;
                axes += std::fabs(off) > 1e-6;
            }
            EXPECT_NEAR(std::sqrt(dist), 0.25, 1e-6);
            EXPECT_EQ(axes, 1);
        }
    }
    // A separate-node item carries no node colours at all, unlike the gap, contact and truss items
    // of the next test.
    EXPECT_TRUE(colours().empty());
}

TEST_F(SpecShowTest, GapsContactsAndTrussesInTheirColours) {
    const std::vector<int> s = surface(0);
    // The first two triangles of the surface (6 node numbers) and the third (3 node numbers) serve
    // as two face sets that can be told apart by size.
    const std::vector<int> f1(s.begin(), s.begin() + 6), f2(s.begin() + 6, s.begin() + 9);
    const float white[3] = {1, 1, 1}, magenta[3] = {1, 0, 1}, green[3] = {0, 1, 0}, red[3] = {1, 0, 0};
    // Spells out runs of (number of points, colour) into one triple per point. The order of the
    // runs matters, since it is the order in which the parts are laid down in out_geom2. Exact
    // comparison works because each component is 0 or 1.
    auto expect_colours = [&](std::vector<std::pair<int, const float*>> runs) {
        std::vector<float> want;
        for (auto& [n, c] : runs)
            for (int i = 0; i < n; ++i) want.insert(want.end(), c, c + 3);
        EXPECT_EQ(colours(), want);
    };

    // gap: white diamonds at its nodes, magenta faces
    working({1, {0, 0}, 2, 2, {f1[0], f1[1]}, f1});
    ASSERT_EQ(draw(side(1, 0)), 1);
    // Points are 2 diamonds x 6 plus 2 faces x 3 corners = 18; triangles are 2 x 8 plus 2 = 18.
    // Faces do not share corners, so each can have its own colour.
    EXPECT_EQ(shape("out_geom2"), (std::vector<long>{18, 18}));
    expect_colours({{12, white}, {6, magenta}});

    // contact in the list menu: the secondary faces lifted by offsval; in the slave menu in place
    working({2, {0, 22}, 2, 1, f1, f2});
    ASSERT_EQ(draw(side(0, 0), 0.25f, 0.5f), 1);
    // Primary faces come first, so the secondary ones begin at point 6, which is value 18 of the
    // coordinate list read below.
    expect_colours({{6, magenta}, {3, green}});
    std::vector<double> p = points();
    for (int k = 0; k < 3; ++k) {
        double dist = 0;
        for (int a = 0; a < 3; ++a) dist += std::pow(p[18 + 3 * k + a] - xyz(f2[k])[a], 2);
        // Only the length of the shift is checked here, not its direction: each corner must lie
        // offsval = 0.5 from its model node.
        EXPECT_NEAR(std::sqrt(dist), 0.5, 1e-5);
    }
    // 22 is the second material of the item, so the slave menu shows just the secondary face, and
    // the master menu further down just the primary ones.
    ASSERT_EQ(draw(side(2, 22)), 1);
    expect_colours({{3, green}});
    p = points();
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(p[3 * k + a], xyz(f2[k])[a]);
    ASSERT_EQ(draw(side(1, 0)), 1);
    expect_colours({{6, magenta}});

    // truss: three node entries (the last unpaired) under an element count of 2: one bar, three diamonds
    working({4, {0, 0}, 2, 3, {1, 5, 9}, {0, 0, 0}});
    ASSERT_EQ(draw(side(1, 0)), 1);
    // Three diamonds give 18 points and 24 triangles, and the single bar adds 18 points and 32
    // triangles: 36 and 56 in all. Node 9 has no partner, so it gets a diamond but no bar.
    EXPECT_EQ(shape("out_geom2"), (std::vector<long>{6 * 3 + 18, 8 * 3 + 32}));
    expect_colours({{36, red}});

    // the retired gap form draws nothing
    working({3, {0, 0}, 0, 0, {}, {}});
    ASSERT_EQ(draw(side(1, 0)), 1);
    EXPECT_EQ(shape("out_geom2"), (std::vector<long>{0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SpecShowTest, DrawingFailsWithoutKindsAndShowsNothingWithoutNodes) {
    set("iout.nkind", 0);
    EXPECT_EQ(draw(side(1, 0)), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" edit_spec_material : Error!! kind2pro is not > 0"}));
    // iout.nkind is still 0 here. The success that follows therefore shows that a model without
    // nodes is dealt with before the number of kinds is looked at.
    ASSERT_EQ(FLDset_nnodes(obj("in"), 0), 1);
    EXPECT_EQ(draw(side(1, 0)), 1);
    EXPECT_EQ(shape("out_geom1"), (std::vector<long>{0}));
}

TEST_F(SpecShowTest, InformationListsInBothLanguages) {
    const std::vector<int> s = surface(0);
    // The six items cover each type, with one contact that has no faces. The old gap item has no
    // nodes of its own; the 5 in its label comes from type3_val, set just below.
    list_entries({{0, {0, 0}, 4, 0, {1, 2, 3, 4}, {}},
                  {2, {0, 22}, 2, 1, std::vector<int>(s.begin(), s.begin() + 6), std::vector<int>(s.begin(), s.begin() + 3)},
                  {1, {1, 0}, 3, 1, {1, 2, 3}, std::vector<int>(s.begin(), s.begin() + 3)},
                  {3, {0, 0}, 0, 0, {}, {}},
                  {4, {0, 0}, 1, 2, {1, 2}, {0, 0}},
                  {2, {10, 1}, 0, 0, {}, {}}});
    set("iout.spec[3].type3_val", 5);
    // master bone 1 (kinds 0, 1): its surfaces border rubber 3 or nothing; slave other 1 (kind 3)
    const auto surface_labels = [&](int mat) {
        std::vector<std::string> want{"*** Shared with ***", "[ All Surfaces ]"};
        const std::vector<int> k2p = ints("iout.kind2prop");
        int k = 0;
        for (size_t r = 0; r < m.keys.size() / 3; ++r) {
            const int kind = m.keys[3 * r], other = m.keys[3 * r + 1];
            // Keeps the borders of the wanted material only. A row whose neighbour has the same
            // material is inside it: kinds 0 and 1 both belong to master 0, so the border between
            // them is skipped. A negative neighbour means nothing on the other side.
            if (k2p[kind] != mat || (other >= 0 && k2p[other] == mat)) continue;
            char buf[64];
            const int w = other < 0 ? -1 : k2p[other];
            // The counter k moves only for rows that are kept, so the labels run No.01, No.02 and
            // so on without gaps.
            if (w == 22)
                std::snprintf(buf, sizeof buf, "No.%02d Rubber NO. 3", ++k);
            else if (w == 1)
                std::snprintf(buf, sizeof buf, "No.%02d Bone NO. 2", ++k);
            else
                std::snprintf(buf, sizeof buf, "No.%02d None", ++k);
            want.push_back(buf);
        }
        return want;
    };
    setenv("XP_LANG", "C", 1);
    // The arguments 0 and 10 are the master and slave materials, the same ones given to
    // surface_labels below.
    ASSERT_EQ(KZfunc_edit_spec_material_info(obj("iout"), obj("spec_stock"), 0, 10, obj("out_info")), 1);
    EXPECT_EQ(geti("out_info.sp_nlist"), 7);
    EXPECT_EQ(strings("out_info.sp_listlab", 7),
              (std::vector<std::string>{"*** Material Type/NO. List ***", "No.01 Separate Node (node=4)",
                                        "No.02 Contact Element (primary=2, secondary=1)",
                                        "No.03 Gap Element (node=3, face=1)",
                                        "No.04 *Gap(Old) Delete -> Reset (node=5)", "No.05 Truss Element (element=1)",
                                        "No.06 Contact Element (primary=0, secondary=0)"}));
    // One heading plus two lines for each of the two contacts. These lines keep the number of the
    // item in the full list, hence No.02 and No.06, and a contact without faces is listed too.
    EXPECT_EQ(geti("out_info.sp_nbody"), 5);
    EXPECT_EQ(strings("out_info.sp_bodylist", 5),
              (std::vector<std::string>{"**Select Surface**", "No.02 primary=2", "No.02 secondary=1",
                                        "No.06 primary=0", "No.06 secondary=0"}));
    const std::vector<std::string> master = surface_labels(0), slave = surface_labels(10);
    // The two fixed lines are always there, so more than three entries means that at least two
    // surfaces are really compared.
    EXPECT_GT(master.size(), 3u);
    EXPECT_EQ(geti("out_info.sp_num1"), static_cast<int>(master.size()));
    EXPECT_EQ(strings("out_info.sp_labels1", static_cast<int>(master.size())), master);
    EXPECT_EQ(geti("out_info.sp_num2"), static_cast<int>(slave.size()));
    EXPECT_EQ(strings("out_info.sp_labels2", static_cast<int>(slave.size())), slave);

    setenv("XP_LANG", "ja", 1);
    // With no items left, only the headings remain in the item lists, while the surface lists
    // still depend on the model.
    list_entries({});
    ASSERT_EQ(KZfunc_edit_spec_material_info(obj("iout"), obj("spec_stock"), 0, 10, obj("out_info")), 1);
    // The texts are already stored in out_info, so the language can go back before they are read.
    setenv("XP_LANG", "C", 1);
    EXPECT_EQ(geti("out_info.sp_nlist"), 1);
    EXPECT_EQ(geti("out_info.sp_nbody"), 1);
    EXPECT_EQ(strings("out_info.sp_listlab", 1), (std::vector<std::string>{"*** 材料種別/材料番号 リスト ***"}));
    EXPECT_EQ(strings("out_info.sp_bodylist", 1), (std::vector<std::string>{"**接触面選択**"}));
    EXPECT_EQ(strings("out_info.sp_labels1", 2), (std::vector<std::string>{"*** 接する面 ***", "[ 全表面 ]"}));
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
