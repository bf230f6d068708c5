// KZprocvis_calc on a small network: contact pressure and area on the surface of picked tetrahedra, relative
// displacement of coincident node pairs, truss tension, the face order of the key texts, and what bad input leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grid_mesh.h"
#include "test_util.h"
#include "mapper/procvis_calc/procvis_calc.h"
#include "modules/mapper/common/probe_fixture.h"

namespace {

using Ints = std::vector<int>;
using Floats = std::vector<float>;

// Tests build a field with model(), fill the geometry and the pick, then call execute() with a
// mode: 0 for contact, 1 for relative displacement, 2 for truss tension, 3 for none. Results are
// read from calc.out_param and the text lines from calc.out_str.
class ProcvisCalc : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        load("KgeomAfterForm geom;");
        add("KZprocvis_calc", "calc", "fld_in => <-.result; geom_in => <-.geom; ext_in => <-.pick;");
    }
    // Nodes (3 floats each), tetrahedra (4 nodes each), displacements, contact forces and truss forces.
    void model(const Floats& xyz, const std::vector<int64_t>& tets, const Floats& disp,
               const std::pair<Ints, Floats>& contact = {}, const std::pair<Ints, Floats>& truss = {}) {
        // The ASSERT macros return from this helper alone, so after a failure here the calling
        // test goes on with a half-built model.
        OMobj_id f = obj("result");
        const int n = static_cast<int>(xyz.size() / 3);
        ASSERT_EQ(FLDset_nnodes(f, n), 1);
        ASSERT_EQ(FLDset_nspace(f, 3), 1);
        // The setters take non-const pointers, so the const arguments are copied first.
        // OM_SET_ARRAY_COPY makes the object manager keep its own copy, which lets these locals go
        // out of scope.
        Floats c = xyz, d = disp;
        ASSERT_EQ(FLDset_coord(f, c.data(), static_cast<xp_long>(c.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 3, "displacement", ""), 1);
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(d.data()), DTYPE_FLOAT, static_cast<xp_long>(d.size()),
                                   OM_SET_ARRAY_COPY),
                  1);
        // Each pair holds node numbers and three floats per listed node. The defaults pass empty
        // lists, meaning no contact and no truss forces.
        step_list(2, contact.first, contact.second);
        step_list(4, truss.first, truss.second);
        // Removes the cell sets of an earlier call, so a test may call model() repeatedly and
        // index 0 below is still the set just added.
        ASSERT_EQ(FLDset_ncell_sets(f, 0), 1);
        ASSERT_EQ(FLDadd_cell_set(f, "Tetra"), 1);
        OMobj_id cs;
        ASSERT_EQ(FLDget_cell_set(f, 0, &cs), 1);
        const int ns = static_cast<int>(tets.size() / 4);
        ASSERT_EQ(FLDset_ncells(cs, ns), 1);
        std::vector<xp_long> conn(tets.begin(), tets.end());
        ASSERT_EQ(FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY), 1);
        set("geom.nnodes", n);
        set("geom.nsolid", ns);
        // All solids are put in the first of ten entries, the one that solid_fact = 1 selects.
        Ints bones(10, 0);
        bones[0] = ns;
        set_array("geom.bones_solid", OM_TYPE_INT, bones);
        set_array("geom.soprop", OM_TYPE_INT, Ints(static_cast<size_t>(ns), 1));
        set("calc.solid_fact", 1);
    }
    // Both lists hold three nodes per triangle, hence the division by 3. The number of groups is
    // not set here: the test must give it as the second value of geom.ntouchs.
    void contact_group(int g, const Ints& master, const Ints& slave) {
        const std::string p = "geom.touchgrp[" + std::to_string(g) + "].";
        set_array(p + "ntouch", OM_TYPE_INT, Ints{static_cast<int>(master.size() / 3), static_cast<int>(slave.size() / 3)});
        set_array(p + "touchmlist", OM_TYPE_INT, master);
        set_array(p + "touchslist", OM_TYPE_INT, slave);
    }
    void pick_solids(const Ints& solids) {
        set("pick.accept", 1);
        set("pick.nsolid", static_cast<int>(solids.size()));
        set_array("pick.so_numbs", OM_TYPE_INT, solids);
        set_array("pick.so_group", OM_TYPE_INT, Ints(solids.size(), 0));
        // The node lists are all zero on purpose of layout only: four per solid. The expected
        // faces carry real node numbers, so these must come from the mesh.
        set_array("pick.so_lists", OM_TYPE_INT, Ints(4 * solids.size(), 0));
    }
    // The calculation run once in a mode; the update's result.
    int execute(int mode) {
        set("calc.calc_mode", mode);
        // Lets the new inputs and the mode settle first, so that the second run() shows the result
        // of the trigger. The trigger gets a new number on each call, which makes a repeated mode
        // run again.
        run();
        set("calc.execute", ++trigger_);
        return last_result(run(), "calc");
    }
    // Values arrive as doubles; narrowing them lets them be compared exactly with float constants
    // such as 49.033253f.
    std::vector<float> floats(const std::string& p) {
        std::vector<float> out;
        for (double v : values(p)) out.push_back(static_cast<float>(v));
        return out;
    }
    std::vector<std::string> lines() { return texts("calc.out_str.information"); }

private:
    int trigger_ = 0;
};

// Two tetrahedra sharing the face of nodes 1 2 3.
const Floats kXyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
// The two solids have eight faces; the shared one drops out twice, which leaves a surface of six.
const std::vector<int64_t> kTets = {0, 1, 2, 3, 1, 2, 3, 4};

}  // namespace

TEST(ProcvisFaces, KeysOrderAsTheirTexts) {
    using kz::procvis::key_text_less;
    // Keys compare as texts, not as numbers: "10 2 1" comes before "9 8 7" because '1' < '9', and
    // before "100 8 7" because the space that ends 10 sorts below '0'. Equal keys must give false,
    // as sorting requires.
    EXPECT_TRUE(key_text_less({10, 2, 1}, {9, 8, 7}));
    EXPECT_TRUE(key_text_less({100, 5, 4}, {11, 3, 2}));
    EXPECT_TRUE(key_text_less({10, 2, 1}, {100, 8, 7}));
    EXPECT_TRUE(key_text_less({7, 1, 0}, {7, 10, 0}));
    EXPECT_FALSE(key_text_less({9, 8, 7}, {9, 8, 7}));
    // the surface of two tetrahedra far apart in numbering, in the byte order of the key texts
    const std::vector<int32_t> conn = {1, 2, 10, 0, 7, 8, 9, 100};
    // Solid 1 is picked twice and 5 is beyond the two solids. Neither may change the surface:
    // counting solid 1 twice would remove all its faces. The node count 101 is the highest number,
    // 100, plus one.
    const auto faces = kz::procvis::collect_surface_faces({1, 0, 1, 5}, conn.data(), 2, 101);
    std::vector<std::string> keys;
    for (auto& f : faces)
        keys.push_back(std::to_string(f.key[0]) + " " + std::to_string(f.key[1]) + " " + std::to_string(f.key[2]));
    EXPECT_EQ(keys, (std::vector<std::string>{"10 1 0", "10 2 0", "10 2 1", "100 8 7", "100 9 7", "100 9 8", "2 1 0",
                                              "9 8 7"}));
    EXPECT_EQ(faces[6].tri, (std::array<int32_t, 3>{1, 2, 0}));  // oriented as the tetrahedron gives it
    EXPECT_EQ(kz::procvis::split_string("12 7 3", ' '), (std::vector<std::string>{"12", "7", "3"}));
    // A trailing separator adds no empty piece, and an empty text gives no piece at all.
    EXPECT_EQ(kz::procvis::split_string("a,b,", ','), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(kz::procvis::split_string("", ',').empty());
}

// The surface of a random half of a model's solids (one solid given twice, so its faces occur twice or three
// times and all go), against every face counted in a map and ordered by its key text; on one thread and on
// eight (the nodes, numbered 1, 5, 9 ..., are many enough to be split).
TEST(ProcvisFaces, SurfaceOfPickedSolidsOnAnyThreads) {
    // The expected surface is built with a plain map, a slower method that shares no face
    // collection with the code under test, apart from the key order.
    const kz_test::GridMesh g = kz_test::grid_mesh(20, 20, 20, true);
    std::vector<int32_t> conn;
    for (int64_t v : g.conn) conn.push_back(static_cast<int32_t>(4 * v + 1));
    conn.insert(conn.end(), conn.begin() + 4 * 7, conn.begin() + 4 * 8);
    const int64_t nsolid = static_cast<int64_t>(conn.size() / 4);
    // The fixed seed gives the same pick on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::vector<int> picked;
    for (int64_t s = 0; s < nsolid - 1; ++s)
        if (rng() % 2) picked.push_back(static_cast<int>(s));
    // The loop above stops before the last solid, the copy of solid 7, so both are added here.
    // Solid 7 may thus be listed twice, while -1 and nsolid lie just outside the valid range.
    picked.insert(picked.end(), {7, static_cast<int>(nsolid - 1), -1, static_cast<int>(nsolid)});
    std::map<std::array<int32_t, 3>, std::pair<int, std::array<int32_t, 3>>> count;
    std::vector<char> seen(static_cast<size_t>(nsolid), 0);
    for (int s : picked) {
        // A number listed again is skipped, but the copy has its own number and does count, so the
        // faces of solid 7 reach a count of at least two.
        if (s < 0 || s >= nsolid || seen[s]) continue;
        seen[s] = 1;
        const int32_t* c = &conn[4 * static_cast<size_t>(s)];
        // The corner order matters, since the triangles are compared corner by corner and not just
        // by key.
        for (auto t : {std::array<int32_t, 3>{c[0], c[1], c[3]}, {c[0], c[2], c[1]}, {c[0], c[3], c[2]},
                       {c[1], c[2], c[3]}}) {
            std::array<int32_t, 3> key = t;
            // Sorting the corners in descending order gives two solids the same key for a shared
            // face, although they list it with opposite orientation.
            std::sort(key.begin(), key.end(), std::greater<int32_t>());
            auto& e = count[key];
            ++e.first;
            // Later solids overwrite the triangle. That does no harm, as it is used just for faces
            // counted once.
            e.second = t;
        }
    }
    std::vector<kz::procvis::Face> want;
    for (auto& [key, e] : count)
        if (e.first == 1) want.push_back({key, e.second});
    // The map is ordered by number, so 9 comes before 10; the result is expected in text order.
    std::sort(want.begin(), want.end(),
              [](const kz::procvis::Face& a, const kz::procvis::Face& b) { return kz::procvis::key_text_less(a.key, b.key); });
    ASSERT_GT(want.size(), 1000u);
    for (const char* threads : {"1", "8"}) {
        const kz_test::ThreadSetting setting(threads);
        // a node count that is a multiple of ten, the last few nodes unused
        const auto got = kz::procvis::collect_surface_faces(picked, conn.data(), nsolid, static_cast<int>(4 * g.nnodes + 6));
        ASSERT_EQ(got.size(), want.size()) << threads;
        int wrong = 0;
        // Counts the differences instead of checking every face, so that one fault does not print
        // thousands of messages. The size check above keeps want[i] in range.
        for (size_t i = 0; i < got.size(); ++i) wrong += got[i].tri != want[i].tri || got[i].key != want[i].key;
        EXPECT_EQ(wrong, 0) << "threads " << threads;
    }
}

TEST_F(ProcvisCalc, ContactPressureOnTheSurfaceOfThePickedSolids) {
    // a contact force of 1 kgf down at node 0, on the slave side of the one contact group
    model(kXyz, kTets, Floats(15, 0.0f), {{0, 9}, {0, 0, -1, 5, 5, 5}});
    // The force list also names node 9, which the five-node model does not have; its force must
    // not show in the results.
    set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 1, 0});
    contact_group(0, {0, 1, 2}, {0, 1, 2});
    pick_solids({0, 1});
    ASSERT_EQ(execute(0), 1) << messages();
    // The pressure 6.537767 equals 9.80665 N over 1.5 mm^2, the sum of the three 0.5 faces that
    // meet at node 0. The text names the nodes from 1 and in descending order, so (3 2 1) is the
    // face 0 2 1.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Total Contact Area： 0.500000 (mm^2)",
                                                 "Max Contact Pressure： 6.537767 (N/mm^2)",
                                                 "Node of Max Contact Pressure： (3 2 1)",
                                                 "Mean Contact Pressure： 6.537767 (N/mm^2)",
                                                 "Num of Contact Pressure Area： 1"}));
    EXPECT_EQ(geti("calc.out_param.nnodes"), 5);
    EXPECT_EQ(geti("calc.out_param.ncells"), 6);  // the shared face is inside
    EXPECT_EQ(values("calc.out_param.node_connect"),
              (std::vector<double>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4}));
    // Just the first face has all its nodes in the contact group; the others include node 3 or 4.
    EXPECT_EQ(floats("calc.out_param.area"), (Floats{0.5f, 0.5f, 0.5f, 0, 0, 0}));
    const Floats pres = floats("calc.out_param.pres");
    ASSERT_EQ(pres.size(), 6u);
    EXPECT_NEAR(pres[0], 6.537767, 1e-5);
    EXPECT_EQ(Floats(pres.begin() + 1, pres.end()), Floats(5, 0.0f));
    EXPECT_EQ(floats("calc.out_param.cellmin"), Floats{0.0f});
    EXPECT_NEAR(floats("calc.out_param.cellmax")[0], 6.537767, 1e-5);
    // one picked solid: its four faces
    pick_solids({1});
    ASSERT_EQ(execute(0), 1);
    // Solid 1 alone keeps the face it shares with solid 0, and node 0, which carries the force, is
    // not part of it.
    EXPECT_EQ(geti("calc.out_param.ncells"), 4);
    EXPECT_EQ(lines()[4], "Num of Contact Pressure Area： 0");
    EXPECT_EQ(lines()[2], "Node of Max Contact Pressure： ( )");
    japanese();
    ASSERT_EQ(execute(0), 1);
    EXPECT_EQ(lines()[0], "接触面積合計： 0.000000 (mm^2)");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcvisCalc, ANodeOnBothSidesOfTwoGroupsIsInContactOnlyOnAMasterTriangle) {
    // node 0 is a master node of group 1 and a slave node of group 0; group 0's master triangle is 1 2 3
    struct Row {
        float shift;  // node 0 displaced onto the triangle's plane or not
        const char *area, *count;
    };
    // A shift of 1/3 on each axis moves node 0 to (1/3, 1/3, 1/3), where x + y + z = 1, the plane
    // of nodes 1 2 3. The area stays 0.5, the undisplaced size; measured after the shift, a face
    // at node 0 would have about 0.289.
    const Row rows[] = {{0.0f, "Total Contact Area： 0.000000 (mm^2)", "Num of Contact Pressure Area： 0"},
                        {1.0f / 3, "Total Contact Area： 0.500000 (mm^2)", "Num of Contact Pressure Area： 1"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shift);
        Floats disp(15, 0.0f);
        disp[0] = disp[1] = disp[2] = r.shift;
        model(kXyz, kTets, disp, {{0}, {0, 0, -1}});
        set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 2, 0});
        // Node 4 is repeated to fill the slave triangles, which leaves node 0 as the slave node of
        // interest in group 0 and node 3 in group 1.
        contact_group(0, {1, 2, 3}, {0, 4, 4});
        contact_group(1, {0, 1, 2}, {3, 4, 4});
        pick_solids({0, 1});
        ASSERT_EQ(execute(0), 1) << messages();
        EXPECT_EQ(lines()[0], r.area);
        EXPECT_EQ(lines()[4], r.count);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcvisCalc, RelativeDisplacementOfCoincidentNodes) {
    // nodes 4, 5, 6 and 8 lie on nodes 1, 2, 3 and 1 of the picked solid
    Floats xyz(kXyz.begin(), kXyz.begin() + 12);
    xyz.insert(xyz.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0});
    Floats disp(27, 0.0f);
    // Three floats per node: node 1 moves 0.1 in x, node 2 0.2 in y, node 6 0.3 in z and node 8
    // 0.5 in x. Node 1 therefore has two candidates, 0.1 against node 4 and 0.4 against node 8.
    disp[3] = 0.1f, disp[7] = 0.2f, disp[20] = 0.3f, disp[24] = 0.5f;
    model(xyz, {0, 1, 2, 3, 4, 5, 6, 7}, disp);
    pick_solids({0, 7});  // 7 is no solid
    struct Row {
        int mode;
        std::vector<std::string> text;
        std::vector<double> pairs, motion;
    };
    // Mode 0 keeps the larger candidate of node 1 and pairs it with 8; mode 1 keeps the smaller
    // and pairs it with 4. The pairs are 0-based while the text counts from 1, so pair 1 8 reads
    // "2 9".
    const Row rows[] = {
        {0,
         {"Max Relative Displacement： 0.400000 (mm)", "Node of Max Relative Displacement： 2 9",
          "Coordinate of Node of Max Relative Displacement： (1.000000, 0.000000, 0.000000)"},
         {1, 8, 2, 5, 3, 6}, {0.4, 0.2, 0.3}},
        // the smaller candidate stays; the largest is taken over the candidates kept
        {1,
         {"Max Relative Displacement： 0.300000 (mm)", "Node of Max Relative Displacement： 4 7",
          "Coordinate of Node of Max Relative Displacement： (0.000000, 0.000000, 1.000000)"},
         {1, 4, 2, 5, 3, 6}, {0.1, 0.2, 0.3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        set("calc.minmax_mode", r.mode);
        ASSERT_EQ(execute(1), 1) << messages();
        EXPECT_EQ(lines(), r.text);
        EXPECT_EQ(geti("calc.out_param.nnodes"), 3);
        EXPECT_EQ(values("calc.out_param.node_pair"), r.pairs);
        const auto motion = values("calc.out_param.motion");
        ASSERT_EQ(motion.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(motion[i], r.motion[i], 1e-6);
        EXPECT_EQ(geti("calc.out_param.ncells"), 4);
        // Unlike the contact output, the triangles here list their nodes in descending order.
        EXPECT_EQ(values("calc.out_param.node_connect"), (std::vector<double>{2, 1, 0, 3, 1, 0, 3, 2, 0, 3, 2, 1}));
        const auto tri = values("calc.out_param.motion_tri");
        ASSERT_EQ(tri.size(), 4u);
        EXPECT_EQ(tri[0], 0.0);  // node 0 has no partner
    }
    // After the loop the smaller candidates are in place. The value is the length of the mean
    // vector, about 0.1247, not the mean of the three lengths, which would be 0.2.
    EXPECT_NEAR(values("calc.out_param.motion_tri")[3], std::sqrt(0.01 + 0.04 + 0.09) / 3, 1e-6);
    EXPECT_EQ(values("calc.out_param.coordorg"), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcvisCalc, TrussTensionOfTheIncludedGroups) {
    model(kXyz, kTets, Floats(15, 0.0f), {}, {{1, 42}, {3, 4, 0, 9, 9, 9}});
    // The second value is the number of truss groups. Node 1 carries (3 4 0) kgf, length 5, which
    // gives 49.033253 N; the force listed for node 42 belongs to no node of the model.
    set_array("geom.ntruss", OM_TYPE_INT, Ints{0, 2});
    set("geom.trussgrp[0].trussnum", 3);
    set_array("geom.trussgrp[0].trusslist", OM_TYPE_INT, Ints{0, 1, 1, 2, 0, 99});  // the last end is no node
    set("geom.trussgrp[1].trussnum", 1);
    set_array("geom.trussgrp[1].trusslist", OM_TYPE_INT, Ints{3, 4});
    struct Row {
        Ints flags;
        std::vector<std::string> text;
        std::vector<double> connect;
        float lo, hi;
    };
    // In the first row element 0 1 takes the tension of node 1, and the element ending at 99 is
    // dropped, leaving two of three. With no element included the minimum stays at 1e30 and the
    // maximum at 0.
    const Row rows[] = {
        // a flag of 2 leaves the group out; an element whose first end has no tension takes the second's
        {{1, 2},
         {"Group of Truss Element： 1", "Number of Truss Element： 2", "Max Truss Tension： 49.033253 (N)"},
         {0, 1, 1, 2}, 49.033253f, 49.033253f},
        // a group without a flag is left out too; no tension anywhere
        {{0},
         {"Group of Truss Element： 0", "Number of Truss Element： 0", "Max Truss Tension： 0.000000 (N)"}, {}, 1e30f, 0},
        {{0, 1},
         {"Group of Truss Element： 1", "Number of Truss Element： 1", "Max Truss Tension： 0.000000 (N)"}, {3, 4}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags.size());
        set_array("calc.vis_truss", OM_TYPE_INT, r.flags);
        ASSERT_EQ(execute(2), 1) << messages();
        EXPECT_EQ(lines(), r.text);
        EXPECT_EQ(values("calc.out_param.node_connect"), r.connect);
        EXPECT_EQ(geti("calc.out_param.ncells"), static_cast<int>(r.connect.size() / 2));
        // Nodes are counted per element end and not shared: elements 0 1 and 1 2 give four nodes,
        // although node 1 is in both.
        EXPECT_EQ(geti("calc.out_param.nnodes"), static_cast<int>(r.connect.size()));
        EXPECT_EQ(floats("calc.out_param.cellmin"), Floats{r.lo});
        EXPECT_EQ(floats("calc.out_param.cellmax"), Floats{r.hi});
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProcvisCalc, FailuresClearTheOutputsAndModeThreeComputesNothing) {
    model(kXyz, kTets, Floats(15, 0.0f), {{0}, {0, 0, -1}});
    set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 1, 0});
    contact_group(0, {0, 1, 2}, {0, 1, 2});
    pick_solids({0});
    ASSERT_EQ(execute(0), 1);
    ASSERT_EQ(geti("calc.out_str.nnum"), 5);
    struct Row {
        const char* what;
        std::function<void()> spoil;
        int mode;
        const char* text;
    };
    // The first two rows spoil an input. The last two need no change: the five nodes lie at
    // different places, and no truss group was set in this test.
    const Row rows[] = {
        {"no group selected", [&] { set("calc.solid_fact", 1 << 12); }, 0, "set ncells is < 1."},
        {"no contact group", [&] { set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 0, 0}); }, 0, "no contact element"},
        {"no coincident nodes", [] {}, 1, "no pair nodes"},
        {"no truss group", [] {}, 2, "no truss element"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.spoil();
        clear_records();
        EXPECT_EQ(execute(r.mode), -1);
        EXPECT_EQ(reports(), chain("procvis_calc", {r.text}));
        EXPECT_EQ(geti("calc.out_str.nnum"), 0);
        EXPECT_EQ(geti("calc.out_param.ncells"), 0);
        EXPECT_TRUE(values("calc.out_param.pres").empty());
        set("calc.solid_fact", 1);
        // Undoes the spoiled inputs and fills the outputs again, so the next failure has something
        // to clear.
        set_array("geom.ntouchs", OM_TYPE_INT, Ints{0, 1, 0});
        ASSERT_EQ(execute(0), 1);
    }
    clear_records();
    // Taken before mode 3 runs, to show that the range survives while the text lines go.
    const Floats max = floats("calc.out_param.cellmax");
    EXPECT_EQ(execute(3), 1);
    EXPECT_EQ(geti("calc.out_str.nnum"), 0);
    EXPECT_EQ(floats("calc.out_param.cellmax"), max);  // kept by the clearing
    // a reset clears; a result change clears only with result_change set
    ASSERT_EQ(execute(0), 1);
    set("calc.calc_reset", 1);
    // No trigger is sent here: the reset has to act on a plain update.
    run();
    EXPECT_EQ(geti("calc.out_str.nnum"), 0);
    ASSERT_EQ(execute(0), 1);
    set("result.solver_version", 2);
    run();
    // The changed version alone leaves the five lines of the last contact run standing.
    EXPECT_EQ(geti("calc.out_str.nnum"), 5);
    set("calc.result_change", 1);
    set("result.solver_version", 1);
    // The version changes again, now with result_change set, and the same kind of update empties
    // the text.
    run();
    EXPECT_EQ(geti("calc.out_str.nnum"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}
