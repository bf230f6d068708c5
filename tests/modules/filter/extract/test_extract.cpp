// extracter on a small network: two unit cubes of six tetrahedra each (x 0-1 bone group 0, x 1-2 bone group 1)
// with their analysis-model group; the tool placed, jumped, drawn, and executed as nearest count, radius, box
// and whole set; the event code, the unit conversion of range bounds, and the reports of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "filter/common/extract_tool.h"
#include "filter/extract/extract.h"
#include "ixforms/KZixforms_gpoint.h"
#include "module_fixture.h"
#include "modules/filter/extract/extract_fixture.h"
#include "test_util.h"

using kz_test_extract::Extracter;
using kz_test_extract::range;

// No run is made here: the values come from the set-up. The mesh spans 2 x 1 x 1, so its centre is
// (1, 0.5, 0.5), and mat_xlate and mat_ylate show the position that xform.xlate holds. Placing the
// tool selects nothing, so accept stays 0.
TEST_F(Extracter, FirstInputPlacesTheToolAtTheCentreAndDrawsIt) {
    EXPECT_EQ(values("ext.xform.xlate"), (std::vector<double>{1, 0.5, 0.5}));
    EXPECT_DOUBLE_EQ(getr("ext.mat_xlate"), 1);
    EXPECT_DOUBLE_EQ(getr("ext.mat_ylate"), 0.5);
    EXPECT_EQ(geti("ext.out.accept"), 0);
    // mode 1, nearest count: a cross of three lines; translation mode 0 local: axes turned with the tool
    EXPECT_EQ(sets("ext.geom1_out"), std::vector<std::string>{"Line"});
    // Three lines with two end nodes apiece.
    EXPECT_EQ(nodes("ext.geom1_out"), 6);
    EXPECT_EQ(nodes("ext.geom2_out"), 78);
    EXPECT_EQ(geti("ext.md4_group"), 0);
}

// Nodes are numbered x first, then y, then z: node = x + 3y + 6z, so 10 is (1, 1, 1) and 11 is (2,
// 1, 1). Solids are tested by their centres, nodes by their own position. solid_fact is a bit set
// of groups: 1 for group 0, 2 for group 1, 3 for both. A node belongs to a group when a solid of
// that group uses it, so the nodes at x = 1 belong to both.
TEST_F(Extracter, SelectionsByTool) {
    const std::vector<float> turn_z = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<float> ident = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Row {
        const char* what;
        int mode, md1_type, fact_or_node, solid_fact;
        float at[3];
        std::vector<float> mat;
        double radius, box[3];
        int nnum;
        std::vector<int> picked;  // numbers in the record, in order
        // Elements or nodes of the chosen groups before the tool is applied; 0 where nothing is
        // picked, because the record is then empty.
        int candidates;
    };
    // Bounds count as inside: radius 0 takes the node it stands on, and the box of edge 1 around
    // 0.5 takes the nodes at 0 and 1. Box sizes are full edges: 1.2 around 0.5 covers x from -0.1
    // to 1.1 and misses the second cube's centres, which start at 1.25. Turned a quarter about z,
    // the edge of 3 lies along x and covers -1 to 2, so all twelve centres are in.
    const Row rows[] = {
        {"nearest node, both groups", 1, 0, 1, 3, {2.1f, 1, 1}, ident, 0, {0, 0, 0}, 1, {11}, 12},
        {"nearest node of group 0", 1, 0, 1, 1, {2.1f, 1, 1}, ident, 0, {0, 0, 0}, 1, {10}, 8},
        {"nearest count 0", 1, 0, 1, 3, {0, 0, 0}, ident, 0, {0, 0, 0}, 0, {}, 0},
        {"solids within a radius", 1, 1, 0, 3, {1.5f, 0.5f, 0.5f}, ident, 0.6, {0, 0, 0}, 0, range(6, 12), 12},
        {"radius outside the chosen group", 1, 1, 0, 1, {1.5f, 0.5f, 0.5f}, ident, 0.6, {0, 0, 0}, 0, {}, 0},
        {"radius 0 on a node", 1, 1, 1, 3, {1, 1, 1}, ident, 0, {0, 0, 0}, 0, {10}, 12},
        {"negative radius", 1, 1, 1, 3, {1, 1, 1}, ident, -1, {0, 0, 0}, 0, {}, 0},
        {"box", 2, 0, 0, 3, {0.5f, 0.5f, 0.5f}, ident, 0, {1.2, 3, 3}, 0, range(0, 6), 12},
        {"turned box", 2, 0, 0, 3, {0.5f, 0.5f, 0.5f}, turn_z, 0, {1.2, 3, 3}, 0, range(0, 12), 12},
        {"box with a node on its face", 2, 0, 1, 3, {0.5f, 0.5f, 0.5f}, ident, 0, {1, 1, 1}, 0, {0, 1, 3, 4, 6, 7, 9, 10}, 12},
        {"box with an edge of 0", 2, 0, 0, 3, {0.5f, 0.5f, 0.5f}, ident, 0, {0, 3, 3}, 0, {}, 0},
        {"whole set of group 1", 3, 0, 0, 2, {0, 0, 0}, ident, 0, {0, 0, 0}, 0, range(6, 12), 6},
        {"whole set of nodes of group 0", 3, 0, 1, 1, {0, 0, 0}, ident, 0, {0, 0, 0}, 0, {0, 1, 3, 4, 6, 7, 9, 10}, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set("ext.mode", r.mode);
        set("ext.md1_type", r.md1_type);
        set("ext.fact_or_node", r.fact_or_node);
        set("ext.solid_fact", r.solid_fact);
        set("ext.md1_radii", r.radius);
        set("ext.md1_nnum", r.nnum);
        set("ext.md2_cubex", r.box[0]);
        set("ext.md2_cubey", r.box[1]);
        set("ext.md2_cubez", r.box[2]);
        // The settings go in first; the tool is placed after this run, so the position and matrix
        // of the row are the ones execute works with.
        run();
        place(r.at[0], r.at[1], r.at[2], r.mat);
        ASSERT_EQ(execute(), 1) << messages();
        EXPECT_TRUE(reports().empty()) << messages();
        const int k = static_cast<int>(r.picked.size());
        // Hides the fixture's nodes() inside the loop.
        const bool nodes = r.fact_or_node == 1;
        EXPECT_EQ(geti("ext.out.accept"), k > 0 ? 1 : 0);
        EXPECT_EQ(geti(nodes ? "ext.out.nnodes" : "ext.out.nsolid"), k);
        EXPECT_EQ(geti(nodes ? "ext.out.nsolid" : "ext.out.nnodes"), 0);
        EXPECT_EQ(geti("ext.out.nshell"), 0);
        // An empty selection is a successful run that leaves an empty record, so there are no
        // lists to compare.
        if (k == 0) {
            EXPECT_EQ(geti("ext.out.inf_ncells"), 0);
            continue;
        }
        EXPECT_EQ(ints(nodes ? "ext.out.nd_numbs" : "ext.out.so_numbs"), r.picked);
        // The one selection made is group 0 of the record, whichever bone group its elements come
        // from, and ngroup is 1.
        EXPECT_EQ(ints(nodes ? "ext.out.nd_group" : "ext.out.so_group"), std::vector<int>(k, 0));
        EXPECT_EQ(geti(nodes ? "ext.out.all_nnodes" : "ext.out.all_nsolid"), r.candidates);
        EXPECT_EQ(geti("ext.out.inf_select"), k);
        EXPECT_EQ(geti("ext.out.inf_ncells"), r.candidates);
        EXPECT_EQ(geti("ext.out.ngroup"), 1);
        if (!nodes) {  // each entry's corner nodes are its cell's
            const std::vector<int> lists = ints("ext.out.so_lists");
            int* conn = nullptr;
            int size = 0;
            OMobj_id cs;
            FLDget_cell_set(obj("model"), 0, &cs);
            FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD);
            // Entry j takes places 4j to 4j + 3 of so_lists and must repeat the corners of cell
            // picked[j] in the same order.
            for (int j = 0; j < k; ++j)
                for (int c = 0; c < 4; ++c) EXPECT_EQ(lists[4 * j + c], conn[4 * r.picked[j] + c]);
            ARRfree(conn);
        }
    }
}

// Nodes 1, 3 and 6 are the neighbours of node 0 along x, y and z.
TEST_F(Extracter, NearestOrderAndTies) {
    // from (0, 0, 0): node 0 first, then the three nodes at distance 1 in the order the sort leaves them
    set("ext.fact_or_node", 1);
    set("ext.solid_fact", 3);
    set("ext.md1_nnum", 4);
    run();
    place(0, 0, 0);
    ASSERT_EQ(execute(), 1);
    std::vector<int> got = ints("ext.out.nd_numbs");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], 0);
    // The order among equal distances is the sort's own affair, so the three are compared as a
    // set.
    std::vector<int> rest(got.begin() + 1, got.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<int>{1, 3, 6}));
    // the same tie broken the same way at the last place
    set("ext.md1_nnum", 2);
    run();
    ASSERT_EQ(execute(), 1);
    // Cutting inside the tie must keep the node that came first in the longer list; the tool has
    // not moved since.
    EXPECT_EQ(ints("ext.out.nd_numbs"), (std::vector<int>{0, got[1]}));
    // a count above the candidates takes them all, nearest first
    set("ext.md1_nnum", 99);
    set("ext.solid_fact", 1);
    run();
    ASSERT_EQ(execute(), 1);
    got = ints("ext.out.nd_numbs");
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], 0);
    // Group 0 has 8 nodes, so 99 is cut to 8. The last is node 10 at (1, 1, 1), alone at the
    // largest distance of the cube.
    EXPECT_EQ(got[7], 10);
}

namespace {

// extracter on n x n x n unit cubes of six tetrahedra: every seventh solid (from the fourth) in group 1, the
// others in group 0; equal distances from the centre abound.
template <int N>
class ExtracterGridOf : public Extracter {
protected:
    // For N = 6 this is 1296 solids and 343 nodes, for N = 5 750 and 216, for N = 24 82944 and
    // 15625.
    static constexpr int kSolids = 6 * N * N * N, kNodes = (N + 1) * (N + 1) * (N + 1);
    // Calls ModuleTest::SetUp and passes over Extracter::SetUp, which would build the two-cube
    // model under the same names.
    void SetUp() override {
        ModuleTest::SetUp();
        tet_mesh("model", N, N, N);
        load("KgeomAfterForm geom;");
        std::vector<int> soprop(kSolids);
        // The values are group bits: 2 puts solids 3, 10, 17 and so on in group 1, 1 puts the rest
        // in group 0. used() in the tests below repeats this condition and must change with it.
        for (int i = 0; i < kSolids; ++i) soprop[i] = i % 7 == 3 ? 2 : 1;
        set_geom(kNodes, kSolids, soprop, 0);
        add("extracter", "ext", "in => <-.model; geom_in => <-.geom;");
    }
    // The nearest-count reference from `at`: every solid's centre (or node) keyed by its squared distance, those
    // outside group 0 (solids) at 1e20, the whole key set sorted, the candidates taken from the front.
    std::vector<int> distance_order(const float* at, bool nodes) {
        float* c = nullptr;
        int size = 0;
        FLDget_coord(obj("model"), &c, &size, OM_GET_ARRAY_RD);
        // Copied so that the array can be released at once; the connectivity is handled the same
        // way.
        const std::vector<float> xyz(c, c + size);
        ARRfree(c);
        OMobj_id cs;
        FLDget_cell_set(obj("model"), 0, &cs);
        int* conn = nullptr;
        FLDget_node_connect(cs, &conn, &size, OM_GET_ARRAY_RD);
        const std::vector<int> cells(conn, conn + size);
        ARRfree(conn);
        const int n = nodes ? kNodes : kSolids;
        std::vector<float> keys(n);
        std::vector<int> order(n);
        std::vector<bool> candidate(n);
        for (int i = 0; i < n; ++i) {
            float p[3] = {0, 0, 0};
            if (nodes) {
                for (int k = 0; k < 3; ++k) p[k] = xyz[3 * i + k];
            } else {
                // The centre is the mean of the four corners, worked in float: rounding decides
                // which keys tie exactly, and so the order the sort gives them.
                for (int v = 0; v < 4; ++v)
                    for (int k = 0; k < 3; ++k) p[k] += xyz[3 * cells[4 * i + v] + k];
                for (int k = 0; k < 3; ++k) p[k] /= 4.0f;
            }
            // Nodes are asked for with both groups chosen, so there every one is a candidate.
            candidate[i] = nodes || i % 7 != 3;
            const float dx = at[0] - p[0], dy = at[1] - p[1], dz = at[2] - p[2];
            // Solids that are not candidates stay in the sort with a key beyond any distance in
            // the mesh. Taking them out beforehand could change the order in which the sort leaves
            // equal keys.
            keys[i] = candidate[i] ? dx * dx + dy * dy + dz * dz : 1e20f;
            order[i] = i;
        }
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(KZcalc_qsortf(keys.data(), order.data(), n), 1);
        std::vector<int> sorted;
        for (int i : order)
            if (candidate[i]) sorted.push_back(i);
        return sorted;
    }
    // Nearest count from the tool at `at`: solids of group 0 (fact_or_node 0) or nodes of both groups (1).
    void nearest(const float* at, int fact_or_node, int count) {
        set("ext.mode", 1);
        set("ext.md1_type", 0);
        set("ext.fact_or_node", fact_or_node);
        set("ext.solid_fact", fact_or_node == 0 ? 1 : 3);
        set("ext.md1_nnum", count);
        run();
        place(at[0], at[1], at[2]);
        ASSERT_EQ(execute(), 1) << messages();
    }
};
using ExtracterGrid = ExtracterGridOf<6>;
using ExtracterLargeGrid = ExtracterGridOf<24>;
using ExtracterOddGrid = ExtracterGridOf<5>;  // 750 solids: 46 blocks of 16 and 14 over

}  // namespace

// The tool stands at the centre of the 6 x 6 x 6 mesh, where symmetry gives many equal distances.
// The exact order is compared, so the module has to break ties as the sort of the whole key set
// does.
TEST_F(ExtracterGrid, NearestCountFollowsTheWholeDistanceSort) {
    const float at[3] = {3, 3, 3};
    kz_test::TempDir dir;
    const std::string points = dir.file("points.txt");
    ASSERT_EQ(KZixforms_write_gpoint(points.c_str(), 1, at), 1);
    for (int fact_or_node : {0, 1}) {
        const bool nodes = fact_or_node == 1;
        const std::vector<int> sorted = distance_order(at, nodes);
        // 500 is more than the 343 nodes, and 2000 more than the 1111 solids of group 0, so both
        // the cut and the "take everything" case occur.
        for (int count : {1, 5, 40, 500, 2000}) {
            SCOPED_TRACE(testing::Message() << (nodes ? "nodes" : "solids") << ", count " << count);
            nearest(at, fact_or_node, count);
            const size_t k = std::min(static_cast<size_t>(count), sorted.size());
            const std::vector<int> want(sorted.begin(), sorted.begin() + k);
            EXPECT_EQ(ints(nodes ? "ext.out.nd_numbs" : "ext.out.so_numbs"), want);
            // a point file of the one point: its nearest count takes the same
            set("ext.mode", 4);
            set("ext.md4_filename", points);
            set("ext.md4_type", 0);
            set("ext.md4_nnum", count);
            // fact_or_node and solid_fact are still those set by nearest(), so both modes choose
            // from the same candidates.
            run();
            ASSERT_EQ(execute(), 1) << messages();
            EXPECT_EQ(ints(nodes ? "ext.out.nd_numbs" : "ext.out.so_numbs"), want);
        }
    }
}

// The count rules: the largest and smallest used solids in the order of the whole sort of every solid's value (the
// largest from its end), with the values kept as floats (read in place) and as doubles (read through the value
// table); on values with many ties, distinct values scattered, rising and falling (every value beats the ones
// kept so far), ties among the unused solids only, a tie at the 30th place of each rule or just beyond it,
// signed zeros, and a NaN.
TEST_F(ExtracterGrid, CountRulesFollowTheWholeValueSort) {
    auto used = [](int i) { return i % 7 != 3; };
    // Distinct values in no simple order: solid 1 has 7.919, solid 126 has 997.794, and solid 127
    // wraps round to 5.71.
    auto scattered = [](int i) { return static_cast<float>((int64_t{i} * 7919) % 1000003) / 1000.0f; };
    // the used solids in the order of the values
    auto ranked = [&](const std::vector<float>& values) {
        // Used to find the solids at given places before a tie is made there. It is called while
        // the values are still distinct, so the places are definite.
        std::vector<int> r;
        for (int i = 0; i < kSolids; ++i)
            if (used(i)) r.push_back(i);
        std::sort(r.begin(), r.end(), [&](int a, int b) { return values[a] < values[b]; });
        return r;
    };
    struct Set {
        const char* name;
        // Fills one value per solid; the vector arrives with kSolids entries.
        std::function<void(std::vector<float>&)> fill;
    };
    const std::vector<Set> sets = {
        {"ties", [&](std::vector<float>& v) { for (int i = 0; i < kSolids; ++i) v[i] = static_cast<float>((i * 37) % 11) * 0.5f; }},
        {"scattered", [&](std::vector<float>& v) { for (int i = 0; i < kSolids; ++i) v[i] = scattered(i); }},
        {"rising", [&](std::vector<float>& v) { for (int i = 0; i < kSolids; ++i) v[i] = i * 0.25f - 100; }},
        {"falling", [&](std::vector<float>& v) { for (int i = 0; i < kSolids; ++i) v[i] = -i * 0.25f; }},
        {"ties with unused solids",
         [&](std::vector<float>& v) {
             // Solid 3 takes the value of solid 2, 15.838, and so on for each unused solid. Used
             // solids stay distinct among themselves, so an unused one may influence the sort but
             // must not appear in the result.
             for (int i = 0; i < kSolids; ++i) v[i] = used(i) ? scattered(i) : scattered(i - 1);
         }},
        {"tie at the 30th place",
         [&](std::vector<float>& v) {
             for (int i = 0; i < kSolids; ++i) v[i] = scattered(i);
             const std::vector<int> r = ranked(v);
             const size_t n = r.size();
             // With a count of 30 the cut falls between two equal values, so the choice of solid
             // depends on the tie order.
             v[r[n - 30]] = v[r[n - 31]];  // the 30th largest and the 31st
             // For the smallest values both equal ones are within the first 30, so here the tie
             // affects their order and not which are taken.
             v[r[28]] = v[r[29]];          // the 29th smallest and the 30th
         }},
        {"tie just beyond the 30th place",
         [&](std::vector<float>& v) {
             for (int i = 0; i < kSolids; ++i) v[i] = scattered(i);
             const std::vector<int> r = ranked(v);
             const size_t n = r.size();
             // The equal pair lies just outside the 30 taken and must not disturb them.
             v[r[n - 32]] = v[r[n - 31]];  // the 31st largest and the 32nd
             v[r[31]] = v[r[30]];          // the 31st smallest and the 32nd
         }},
        {"signed zeros",
         [&](std::vector<float>& v) {
             // Shifted by 500 so that the values lie on both sides of zero; solids 11 and 20 are
             // both used, and their zeros compare equal in spite of the sign.
             for (int i = 0; i < kSolids; ++i) v[i] = scattered(i) - 500;
             v[11] = -0.0f;
             v[20] = 0.0f;
         }},
        {"a NaN",
         [&](std::vector<float>& v) {
             for (int i = 0; i < kSolids; ++i) v[i] = scattered(i);
             v[323] = std::nanf("");  // the first pivot of the sort: it leaves the values out of their order
         }},
    };
    OMobj_id cs;
    FLDget_cell_set(obj("model"), 0, &cs);
    FLDset_cell_data_ncomp(cs, 1);
    FLDset_cell_data_comp(cs, 0, 1, "yangu", "");
    for (const Set& set_of : sets) {
        std::vector<float> values(kSolids);
        set_of.fill(values);
        // The sort moves the keys along with the order, so it gets a copy; `values` must keep
        // solid order for the cell data.
        std::vector<float> keys = values;
        std::vector<int> order(kSolids);
        for (int i = 0; i < kSolids; ++i) order[i] = i;
        ASSERT_EQ(KZcalc_qsortf(keys.data(), order.data(), kSolids), 1);
        std::vector<int> ascending;
        for (int i : order)
            if (used(i)) ascending.push_back(i);
        // The reverse of the one ascending order, not a second sort: equal values come out in the
        // opposite order for the largest rule.
        const std::vector<int> descending(ascending.rbegin(), ascending.rend());
        // A double holds each float exactly, so ties remain ties and both types must select the
        // same solids.
        const std::vector<double> wide(values.begin(), values.end());
        for (int type : {DTYPE_FLOAT, DTYPE_DOUBLE}) {
            if (type == DTYPE_FLOAT)
                FLDset_cell_data(cs, 0, reinterpret_cast<char*>(values.data()), DTYPE_FLOAT, kSolids, OM_SET_ARRAY_COPY);
            else
                FLDset_cell_data(cs, 0, reinterpret_cast<char*>(const_cast<double*>(wide.data())), DTYPE_DOUBLE,
                                 kSolids, OM_SET_ARRAY_COPY);
            // Rule 0 takes the largest values, rule 1 the smallest.
            for (int seqtype : {0, 1})
                for (int count : {1, 30, 700, 2000}) {
                    SCOPED_TRACE(testing::Message() << set_of.name << ", type " << type << ", rule " << seqtype
                                                    << ", count " << count);
                    set("ext.mode", 5);
                    set("ext.md5_dtype", 0);
                    set("ext.solid_fact", 1);
                    set("ext.md5_seqtype", seqtype);
                    set("ext.md5_seqnums", count);
                    run();
                    ASSERT_EQ(execute(), 1) << messages();
                    const std::vector<int>& all = seqtype == 0 ? descending : ascending;
                    // The 2000 case is cut to the 1111 used solids.
                    const size_t k = std::min(static_cast<size_t>(count), all.size());
                    EXPECT_EQ(ints("ext.out.so_numbs"), std::vector<int>(all.begin(), all.begin() + k));
                }
        }
    }
}

// The value rules (at least, at most, inside, outside) on 750 solids, whose last 14 are past the last block of 16
// the values are tested in: the used solids that pass, in the order of the sort of their values, and their node
// lists; on rising, falling and tied values, values equal to the bounds (in the first block and past the last),
// signed zeros at a bound of 0, and NaNs (which pass no rule). Values kept as floats side by side (read in place)
// and as the middle place of three (read one by one).
TEST_F(ExtracterOddGrid, ValueRulesFollowTheSortOfThePassingValues) {
    auto used = [](int i) { return i % 7 != 3; };
    auto scattered = [](int i) { return static_cast<float>((int64_t{i} * 7919) % 1000003) / 1000.0f; };
    struct Set {
        const char* name;
        // The value of solid i, and below it the bounds: `a` for the one-sided rules, `lo` and
        // `hi` for inside and outside.
        std::function<float(int)> value;
        float a, lo, hi;
    };
    const float nan = std::nanf("");
    // Blocks of 16 end at solid 735, so 736 to 749 are tested apart; "equal to the bounds" puts
    // 200 or 300 on solids 741 to 749 and "NaNs" a NaN on 749 to reach them. With lo = hi = 0,
    // inside takes just the zeros of either sign and outside everything else.
    const std::vector<Set> sets = {
        {"rising", [](int i) { return i * 0.25f - 100; }, -20, -50, 80},
        {"falling", [](int i) { return -i * 0.25f; }, -30, -180, -7},
        {"ties", [](int i) { return static_cast<float>((i * 37) % 11) * 0.5f; }, 2, 1, 3.5f},
        {"equal to the bounds",
         [&](int i) { return i % 5 == 0 ? 300.0f : i % 5 == 1 || i > 740 ? 200.0f : scattered(i); }, 300, 200, 300},
        {"signed zeros", [&](int i) { return i % 3 == 0 ? -0.0f : i % 3 == 1 ? 0.0f : scattered(i) - 500; }, 0, 0, 0},
        {"NaNs", [&](int i) { return i % 4 == 1 || i == 749 ? nan : scattered(i); }, 300, 200, 600},
    };
    OMobj_id cs;
    FLDget_cell_set(obj("model"), 0, &cs);
    // Component 0 has one float per solid, component 1 three per solid with the tested value in
    // the middle.
    FLDset_cell_data_ncomp(cs, 2);
    FLDset_cell_data_comp(cs, 0, 1, "yangu", "");
    FLDset_cell_data_comp(cs, 1, 3, "hizumi", "");
    // The bounds pass through a conversion that depends on the solver version; for a model without
    // one, KZfunc_extracter_unit_value gives 0.
    load("model { int solver_version = 1; };");
    const std::vector<int> conn = ints("model.cell_set[0].node_connect_list");
    ASSERT_EQ(conn.size(), 4u * kSolids);
    for (const Set& set_of : sets) {
        std::vector<float> values(kSolids), vec;
        // The outer places hold -5 and 100 for each solid, so reading the wrong place would give
        // one constant value and another selection.
        for (int i = 0; i < kSolids; ++i) values[i] = set_of.value(i), vec.insert(vec.end(), {-5, values[i], 100});
        FLDset_cell_data(cs, 0, reinterpret_cast<char*>(values.data()), DTYPE_FLOAT, kSolids, OM_SET_ARRAY_COPY);
        FLDset_cell_data(cs, 1, reinterpret_cast<char*>(vec.data()), DTYPE_FLOAT, 3 * kSolids, OM_SET_ARRAY_COPY);
        struct Rule {
            int seqtype;
            float v1, v2;
            std::function<bool(float)> pass;
        };
        const float a = set_of.a, lo = set_of.lo, hi = set_of.hi;
        // At least, at most and inside include their bounds, outside does not. Rule 4 is there
        // twice because its two bounds may come in either order. A comparison with NaN is false,
        // so outside must not be computed as "not inside", which would let NaNs through.
        const Rule rules[] = {{2, a, 0, [a](float x) { return x >= a; }},
                              {3, a, 0, [a](float x) { return x <= a; }},
                              {4, lo, hi, [lo, hi](float x) { return x >= lo && x <= hi; }},
                              {4, hi, lo, [lo, hi](float x) { return x >= lo && x <= hi; }},
                              {5, lo, hi, [lo, hi](float x) { return x < lo || x > hi; }}};
        for (const Rule& rule : rules) {
            // the used solids that pass in solid order, then the sort of their values
            std::vector<int> want;
            std::vector<float> keys;
            // want and keys grow together, so key j belongs to solid want[j] when they are sorted.
            for (int i = 0; i < kSolids; ++i)
                if (used(i) && rule.pass(values[i])) want.push_back(i), keys.push_back(values[i]);
            // Keeps a rule that passes no solid from agreeing with an empty result.
            ASSERT_FALSE(want.empty());
            // Unlike the count rules, where the values of all solids are sorted, the sort here
            // sees just the passing ones; the order of ties follows from that shorter list.
            ASSERT_EQ(KZcalc_qsortf(keys.data(), want.data(), static_cast<int>(want.size())), 1);
            std::vector<int> lists;
            // The four corners of solid e start at place 4e of the connectivity, and the lists
            // follow the sorted order.
            for (int e : want) lists.insert(lists.end(), conn.begin() + 4 * e, conn.begin() + 4 * e + 4);
            for (int dtype : {0, 1}) {
                SCOPED_TRACE(testing::Message() << set_of.name << ", rule " << rule.seqtype << " " << rule.v1 << " "
                                                << rule.v2 << (dtype == 0 ? ", side by side" : ", place of three"));
                set("ext.mode", 5);
                set("ext.md5_dtype", dtype);
                set("ext.md5_sonumb", dtype == 0 ? 0 : 4);
                set("ext.solid_fact", 1);
                set("ext.md5_seqtype", rule.seqtype);
                set("ext.md5_seqnums", 0);
                set("ext.md5_value1", rule.v1);
                set("ext.md5_value2", rule.v2);
                run();
                ASSERT_EQ(execute(), 1) << messages();
                EXPECT_EQ(ints("ext.out.so_numbs"), want);
                EXPECT_EQ(ints("ext.out.so_lists"), lists);
            }
        }
    }
}

// On a model of 82,944 solids the gathering and the tests run in parts: one thread and four select the same
// solids in the same order, with the same node lists, and the nearest count still follows the whole sort.
TEST_F(ExtracterLargeGrid, OneThreadAndFourSelectTheSame) {
    // A quarter above the mesh centre in z.
    const float at[3] = {12, 12, 12.25f};
    // About 30 degrees around z (cosine 0.866, sine 0.5), so the box faces cut across the cells.
    const std::vector<float> turn = {0.866f, 0.5f, 0, 0, -0.5f, 0.866f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Row {
        const char* what;
        int mode, md1_type;
        // Empty leaves the tool's matrix as it is, see place().
        std::vector<float> mat;
    };
    const Row rows[] = {{"nearest 1000", 1, 0, {}}, {"radius 5", 1, 1, {}}, {"turned box", 2, 0, turn}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<int> numbers[2], lists[2];
        for (int run_on : {0, 1}) {
            // Declared inside the loop so that each pass has its own thread count; index 0 holds
            // the result of one thread, index 1 that of four.
            kz_test::ThreadSetting threads(run_on == 0 ? "1" : "4");
            set("ext.mode", r.mode);
            set("ext.md1_type", r.md1_type);
            set("ext.fact_or_node", 0);
            set("ext.solid_fact", 1);
            set("ext.md1_nnum", 1000);
            set("ext.md1_radii", 5.0);
            set("ext.md2_cubex", 9.0);
            set("ext.md2_cubey", 7.0);
            set("ext.md2_cubez", 5.0);
            run();
            place(at[0], at[1], at[2], r.mat);
            ASSERT_EQ(execute(), 1) << messages();
            numbers[run_on] = ints("ext.out.so_numbs");
            lists[run_on] = ints("ext.out.so_lists");
        }
        // Guards against two equal but empty or tiny selections.
        EXPECT_GT(numbers[0].size(), 500u);
        EXPECT_EQ(numbers[1], numbers[0]);
        EXPECT_EQ(lists[1], lists[0]);
        // Agreement between the thread counts would not show a common error, so the nearest count
        // is also held against the reference order.
        if (r.mode == 1 && r.md1_type == 0) {
            const std::vector<int> sorted = distance_order(at, false);
            EXPECT_EQ(numbers[1], std::vector<int>(sorted.begin(), sorted.begin() + 1000));
        }
    }
}

// The skew of 6 turns the counts 6 and 6 into 12 and 0. A shortcut that saw 12 of 12 solids in
// group 0 and skipped the look at soprop would return the second cube too.
TEST_F(Extracter, GroupCountsThatDisagreeWithTheElementsDoNotWidenTheChoice) {
    // the counts claim all twelve solids are group 0 while six carry group 1's bit
    set_geom(12, 12, {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}, 6);
    set("ext.mode", 3);
    set("ext.solid_fact", 1);
    run();
    ASSERT_EQ(execute(), 1);
    EXPECT_EQ(ints("ext.out.so_numbs"), range(0, 6));
    set("ext.fact_or_node", 1);
    run();
    ASSERT_EQ(execute(), 1);
    // The nodes come from the solids that carry the bit, so those at x = 2 (2, 5, 8, 11) stay out.
    EXPECT_EQ(ints("ext.out.nd_numbs"), (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10}));
}

// The rows break one condition each: a node count and a solid count that differ from the mesh's
// 12, and a solid_fact with no group chosen. The order of the texts follows the return through the
// calls, innermost first.
TEST_F(Extracter, BadModelInputIsReportedInnerStepFirst) {
    struct Row {
        int nnodes, nsolid, fact;
        std::vector<std::string> texts;
    };
    const Row rows[] = {
        {11, 12, 3,
         {" extracter : Error!! un'match nnodes.", " extracter : Error!! KZfunc_extracter_used_solid",
          " extracter : Error!! KZfunc_extracter_type10so"}},
        {12, 11, 3,
         {" extracter : Error!! un'match ncells.", " extracter : Error!! KZfunc_extracter_used_solid",
          " extracter : Error!! KZfunc_extracter_type10so"}},
        {12, 12, 0,
         {" extracter : Error!! set ncells is < 1.", " extracter : Error!! KZfunc_extracter_used_solid",
          " extracter : Error!! KZfunc_extracter_type10so"}},
    };
    for (const Row& r : rows) {
        set("geom.nnodes", r.nnodes);
        set("geom.nsolid", r.nsolid);
        // Sized to the stated solid count, so that the record agrees with itself and the mismatch
        // is with the mesh alone.
        set_array("geom.soprop", OM_TYPE_INT, std::vector<int>(r.nsolid, 1));
        set("ext.solid_fact", r.fact);
        run();
        // Drops what the run with the new settings recorded, so that the reports compared below
        // are those of execute.
        clear_records();
        EXPECT_EQ(execute(), 0);
        EXPECT_EQ(reports(), r.texts);
        EXPECT_EQ(geti("ext.out.accept"), 0);
    }
}

// mat_mode0 = 2 with pick_act = 1 turns a pick into a move of the tool. Two numbers make no point:
// the pick is reported, yet the run returns 1 and the tool stays at the centre.
TEST_F(Extracter, ShortPickIsNoPickAndReported) {
    set("ext.mat_mode0", 2);
    set("ext.pick_act", 1);
    run();
    clear_records();
    set_array("ext.pick_in", OM_TYPE_FLOAT, std::vector<float>{5, 5});
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    EXPECT_EQ(reports(), std::vector<std::string>{" extracter : Error!! get parameter(pick_in)"});
    EXPECT_EQ(values("ext.xform.xlate"), (std::vector<double>{1, 0.5, 0.5}));
}

// Jump numbers count from 1, while the mesh counts from 0.
TEST_F(Extracter, JumpMovesOntoANumberedElementOrNode) {
    struct Row {
        int fact_or_node, solidnum, nodenum;
        std::vector<double> at;
    };
    // The order matters, because a refused jump is seen by the tool staying where the row before
    // left it. Solid 7 goes to the mean of its corners: x = (1 + 2 + 2 + 2) / 4 = 1.75, y = 2 / 4,
    // z = 1 / 4. Node 12 is index 11 at (2, 1, 1).
    const Row rows[] = {
        {0, 7, 1, {1.75, 0.5, 0.25}},  // solid 7 = tet 6: corners (1,0,0) (2,0,0) (2,1,0) (2,1,1)
        {1, 1, 12, {2, 1, 1}},
        {1, 1, 0, {2, 1, 1}},   // no node 0: no move
        {0, 13, 1, {2, 1, 1}},  // above the count: no move
        {1, 1, 1, {0, 0, 0}},
    };
    for (const Row& r : rows) {
        set("ext.fact_or_node", r.fact_or_node);
        set("ext.md1_solidnum", r.solidnum);
        set("ext.md1_nodenum", r.nodenum);
        // Takes in the numbers first; writing them does not move the tool, the change of md1_jump
        // in the next run does.
        run();
        set("ext.md1_jump", 0);
        set("ext.md1_jump", 1);
        ASSERT_EQ(run().back().result, 1);
        EXPECT_EQ(values("ext.xform.xlate"), r.at);
        EXPECT_DOUBLE_EQ(getr("ext.mat_xlate"), r.at[0]);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// Box: 8 corners as quadrilaterals. Radius: points with the radius as node data. Whole set: no
// tool, so both outputs are emptied and nothing of the previous drawing remains.
TEST_F(Extracter, DrawingFollowsModeAndVisibility) {
    set("ext.mode", 2);
    run();
    EXPECT_EQ(sets("ext.geom1_out"), std::vector<std::string>{"Quad"});
    EXPECT_EQ(nodes("ext.geom1_out"), 8);
    set("ext.mode", 1);
    set("ext.md1_type", 1);
    run();
    EXPECT_EQ(sets("ext.geom1_out"), std::vector<std::string>{"Point"});
    int ncomp = 0;
    FLDget_node_data_ncomp(obj("ext.geom1_out"), &ncomp);
    EXPECT_EQ(ncomp, 1);  // the radius
    set("ext.mode", 3);
    run();
    EXPECT_EQ(nodes("ext.geom1_out"), 0);
    EXPECT_EQ(nodes("ext.geom2_out"), 0);  // no axes outside modes 1, 2 and 6
    set("ext.mode", 1);
    set("ext.visible", 0);
    // Mode 1 would draw the tool and its axes, so the empty outputs are due to "visible" alone.
    run();
    EXPECT_EQ(nodes("ext.geom1_out"), 0);
    EXPECT_EQ(nodes("ext.geom2_out"), 0);
}

TEST_F(Extracter, ClearAndModeZeroEmptyTheRecord) {
    set("ext.mode", 3);
    run();
    ASSERT_EQ(execute(), 1);
    ASSERT_EQ(geti("ext.out.accept"), 1);
    set("ext.clear", 1);
    run();
    EXPECT_EQ(geti("ext.out.accept"), 0);
    EXPECT_EQ(geti("ext.out.nsolid"), 0);
    // Fills the record again after the clear, so that the change to mode 0 has something to empty.
    ASSERT_EQ(execute(), 1);
    set("ext.mode", 0);
    run();
    EXPECT_EQ(geti("ext.out.accept"), 0);
    // "active" 0: a selection is not acted on
    set("ext.mode", 3);
    set("ext.active", 0);
    run();
    // The result is 1 although nothing is selected: being inactive is not an error.
    EXPECT_EQ(execute(), 1);
    EXPECT_EQ(geti("ext.out.accept"), 0);
}

// Calls event_code directly, without a network. The triggers say which inputs changed, the values
// what they hold now, and the same row is put to both modules, because extract_geom lacks some of
// extracter's events and answers those with 0.
TEST(ExtractEventCode, FirstTriggerDecides) {
    using kz::extract::EventValues;
    using kz::extract::Triggers;
    struct Row {
        const char* what;
        Triggers c;
        EventValues v;
        int extracter, extract_geom;  // -1: extracter returns at once
    };
    // Raises the listed trigger flags, given as pointers to members; the others keep their
    // default.
    auto T = [](std::initializer_list<bool Triggers::*> on) {
        Triggers c;
        for (auto m : on) c.*m = true;
        return c;
    };
    // Starts from the state in which the action values are 1 and the mode is nearest count, then
    // overrides the listed ones, so a row names just what differs from that state.
    auto V = [](std::initializer_list<std::pair<int EventValues::*, int>> set) {
        EventValues v;
        v.init = v.clear = v.execute = v.jump = v.golate = v.scalego = v.baxis_go = v.md5_search = 1;
        v.mode = 1;
        for (auto [m, x] : set) v.*m = x;
        return v;
    };
    using C = Triggers;
    using E = EventValues;
    // Rows with two triggers show what an unfit first one does. An init or execute of 0 is passed
    // over and the next trigger decides (3 for clear, 30 for jump). A jump in radius mode, or a
    // translation while rotating, ends the search with 0 though another trigger is up.
    const Row rows[] = {
        {"in with result_change", T({&C::in, &C::init}), V({{&E::result_change, 1}}), 1, 1},
        {"in without result_change", T({&C::in, &C::init}), V({}), 2, 1},
        {"init before execute", T({&C::init, &C::execute}), V({}), 2, 2},
        {"init set to 0 does not end", T({&C::init, &C::clear}), V({{&E::init, 0}}), 3, 3},
        {"mode to 0 clears", T({&C::mode}), V({{&E::mode, 0}}), 3, 3},
        {"mode to 2 is no event", T({&C::mode}), V({{&E::mode, 2}}), 0, 0},
        {"stl", T({&C::stl}), V({}), 4, 0},
        {"active 0", T({&C::execute}), V({{&E::active, 0}}), -1, 0},
        {"active 0 still clears", T({&C::clear}), V({{&E::active, 0}}), 3, 3},
        {"nearest solids", T({&C::execute}), V({}), 31, 31},
        {"nearest shell nodes", T({&C::execute}), V({{&E::kind, 1}, {&E::fact_or_node, 1}}), 34, 34},
        {"radius shells", T({&C::execute}), V({{&E::kind, 1}, {&E::md1_type, 1}}), 36, 36},
        {"box solid nodes", T({&C::execute}), V({{&E::mode, 2}, {&E::fact_or_node, 1}}), 43, 43},
        {"whole shells", T({&C::execute}), V({{&E::mode, 3}, {&E::kind, 1}}), 52, 52},
        {"point file radius", T({&C::execute}), V({{&E::mode, 4}, {&E::md4_type, 1}}), 65, 0},
        {"result range shells", T({&C::execute}), V({{&E::mode, 5}, {&E::kind, 1}, {&E::md5_dtype, 1}, {&E::fact_or_node, 2}}), 74, 0},
        {"stl nodes", T({&C::execute}), V({{&E::mode, 6}, {&E::fact_or_node, 1}}), 77, 0},
        {"fact_or_node 2", T({&C::execute, &C::jump}), V({{&E::fact_or_node, 2}}), 0, 0},
        {"mode 7", T({&C::execute}), V({{&E::mode, 7}}), 0, 0},
        {"execute set to 0 does not end", T({&C::execute, &C::jump}), V({{&E::execute, 0}}), 30, 30},
        {"jump with radius ends", T({&C::jump, &C::xtrans}), V({{&E::md1_type, 1}}), 0, 0},
        {"picked translation", T({&C::pick}), V({{&E::pick_act, 1}, {&E::mat_mode0, 2}}), 13, 13},
        {"picked matrix", T({&C::pick}), V({{&E::pick_act, 1}, {&E::mat_mode, 3}}), 141, 0},
        {"pick while picking is off", T({&C::pick, &C::xtrans}), V({}), 11, 11},
        {"world translation", T({&C::ytrans}), V({{&E::mat_mode0, 1}}), 12, 12},
        {"translation while rotating ends", T({&C::xtrans, &C::xrot}), V({{&E::mat_mode, 1}}), 0, 0},
        {"absolute", T({&C::golate}), V({{&E::mat_mode0, 3}}), 14, 14},
        {"local rotation", T({&C::zrot}), V({{&E::mat_mode, 1}}), 21, 21},
        {"world rotation", T({&C::yrot}), V({{&E::mat_mode, 1}, {&E::mat_mode1, 1}}), 22, 22},
        {"scale", T({&C::scalego}), V({{&E::mat_mode, 2}}), 131, 0},
        {"bone axis", T({&C::baxis_go}), V({{&E::mat_mode, 3}, {&E::mat_mode3, 1}}), 142, 0},
        {"read transform", T({&C::inname, &C::otname}), V({}), 151, 0},
        {"write transform", T({&C::otname}), V({}), 152, 0},
        {"search", T({&C::search}), V({{&E::mode, 5}, {&E::kind, 1}}), 82, 0},
        {"nothing", T({}), V({}), 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto a = kz::extract::event_code(kz::extract::kExtracter, r.c, r.v);
        // A stop is told apart from code 0, with which the module still goes on to draw.
        EXPECT_EQ(a.stop ? -1 : a.code, r.extracter);
        const auto g = kz::extract::event_code(kz::extract::kExtractGeom, r.c, r.v);
        // In none of the rows does extract_geom stop, "active" 0 included, where extracter does.
        EXPECT_FALSE(g.stop);
        EXPECT_EQ(g.code, r.extract_geom);
    }
    // Besides the code, the step is returned: a y translation of 2.5 in local mode gives code 11
    // with 2.5 in y and 0 in x.
    Triggers y;
    y.ytrans = true;
    EventValues v;
    v.ytrans = 2.5f;
    const auto e = kz::extract::event_code(kz::extract::kExtracter, y, v);
    EXPECT_EQ(e.code, 11);
    EXPECT_EQ(e.step[0], 0.0f);
    EXPECT_EQ(e.step[1], 2.5f);
}

// Three result records that differ in their solver version, because the same result code can mean
// another quantity in another version.
TEST_F(Extracter, RangeBoundsInTheModelsUnits) {
    load("KresultBase res1 { solver_version = 1; }; KresultBase res2 { solver_version = 2; }; "
         "KresultBase res3 { solver_version = 3; };");
    struct Row {
        const char* in;
        int kind, dtype, code;
        int units[6];
        double value, expect;
    };
    // 100 MPa / 9.80665 = 10.197162 kgf/mm2, and 9.80665 N = 1 kgf. Code 16 is a force in version
    // 1 but a plain quantity in version 2, where code 32 is the force. A combination the tables do
    // not know gives 0 and not the value unchanged.
    const Row rows[] = {
        {"res1", 0, 1, 0, {0, 4, 0, 0, 0, 0}, 100, 10.197162},       // MPa -> kgf/mm2
        {"res1", 0, 0, 5, {4, 0, 0, 0, 0, 0}, 1, 1e-6},              // g/cm3 -> kg/mm3
        {"res1", 0, 1, 16, {0, 0, 1, 0, 0, 0}, 9.80665, 1},          // N -> kgf, per-step node data
        {"res2", 0, 1, 16, {0, 0, 1, 0, 0, 0}, 9.80665, 9.80665},    // version 2: a plain quantity
        {"res2", 0, 1, 32, {0, 0, 1, 0, 0, 0}, 9.80665, 1},
        {"res1", 0, 1, 28, {0, 0, 1, 0, 0, 0}, 5, 0},                // outside version 1's table
        {"res1", 1, 1, 14, {0, 0, 1, 0, 0, 0}, 9.80665, 1},
        {"res2", 1, 1, 14, {0, 0, 1, 0, 0, 0}, 9.80665, 9.80665},
        {"res1", 1, 1, 8, {0, 4, 0, 0, 0, 0}, 100, 10.197162},
        {"res1", 0, 0, 0, {0, 0, 0, 0, 0, 0}, 7, 7},                 // unit code 0 unchanged
        {"res1", 0, 0, 6, {0, 0, 0, 0, 0, 0}, 7, 0},                 // property code 6
        {"res3", 0, 1, 0, {0, 0, 0, 0, 0, 0}, 7, 0},                 // unknown version
        {"model", 0, 1, 0, {0, 0, 0, 0, 0, 0}, 7, 0},                // no version
        {"res1", 2, 0, 0, {0, 0, 0, 0, 0, 0}, 7, 0},                 // no such kind
        {"res1", 0, 2, 0, {0, 0, 0, 0, 0, 0}, 7, 0},                 // no such data type
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.in) + " " + std::to_string(r.code));
        // The row's code fills two parameters, so cases in which the two differ are not covered
        // here.
        const double got =
            KZfunc_extracter_unit_value(obj(r.in), r.kind, r.dtype, r.code, r.code, r.units, &r.value);
        // A relative tolerance, because the expected values go down to 1e-6; the added 1e-15
        // leaves some room where 0 is expected.
        EXPECT_NEAR(got, r.expect, std::abs(r.expect) * 1e-6 + 1e-15);
    }
}
