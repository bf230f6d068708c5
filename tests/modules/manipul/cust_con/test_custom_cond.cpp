// The condition transfer "custom_cond": a source model (a 5 × 5 grid, 1 apart, with its load and constraint
// cases) onto a target grid of 9 × 9 nodes 0.5 apart over the same square; and the nearest-node index against
// the linear scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "modules/manipul/cond_util.h"
#include "manipul/cust_con/KZcustom_cond.h"
#include "manipul/cust_con/KZnear_index.h"

namespace {

class CustomCond : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        setenv("XP_LANG", "C", 1);
        load("group Ksource { Field mesh; KforceForm forceForm; KlimitForm limitForm; }; Ksource src; "
             "KforceForm force; KlimitForm limit; Field target;");
        fill_grid(obj("src.mesh"), 5, 5, 1.0f);
        fill_grid(obj("target"), 9, 9, 0.5f);
        add("custom_cond", "cc", "in => <-.target; form_in => <-.src; forceForm => <-.force; limitForm => <-.limit;");
        // load case 0 accepted (nodes 0, 1, 5, 6, total 100, display type 2), case 1 not accepted, case 2 of type 2
        for (int i : {0, 1, 2}) put_force_nodes("src.forceForm", i, {0, 1, 5, 6});
        OMobj_id f = obj("src.forceForm");
        int type, flags[3], nnodes, subnum;
        double units[3], matrix[16], rotate[3], displace, sums[3];
        for (int i : {0, 2}) {
            ASSERT_EQ(KZvacs_get_force_param(f, i, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace,
                                             sums),
                      1);
            sums[0] = 100;
            type = i == 2 ? 2 : 0;
            ASSERT_EQ(KZvacs_set_force_param(f, i, type, flags, nnodes, subnum, units, matrix, rotate, &displace, sums),
                      1);
            ASSERT_EQ(KZvacs_set_force_inform(f, i, 7, 1), 1);
        }
        ASSERT_EQ(KZvacs_set_force_dtype(f, 0, 2), 1);
        // constraint case 1 accepted: node 24 (the far corner), x, z and y-rotation fixed
        OMobj_id l = obj("src.limitForm");
        ASSERT_EQ(KZvacs_set_limit_value(l, 1, 1, 0, 1, 0, 1, 0), 1);
        ASSERT_EQ(KZvacs_set_limit_nnodes(l, 1, 1), 1);
        int* p = nullptr;
        ASSERT_EQ(KZvacs_setp_limit_nlists(l, 1, &p), 1);
        p[0] = 24;
        KZvacs_free_array(p);
        ASSERT_EQ(KZvacs_set_limit_inform(l, 1, 7, 1), 1);
        // what the run must replace
        put_force_nodes("force", 1, {3});
    }
    void TearDown() override {
        unsetenv("XP_LANG");
        CondTest::TearDown();
    }
    int fire(const char* trigger) {
        set(std::string("cc.") + trigger, 1);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -99 : ran[0].result;
    }
    std::vector<double> loads(int i) {
        int n = 0;
        double* p = nullptr;
        std::vector<double> out;
        if (KZvacs_get_force_nnodes(obj("force"), i, &n) != 1 || n < 1) return out;
        EXPECT_EQ(KZvacs_getp_force_para(obj("force"), i, &p), 1);
        out.assign(p, p + n);
        KZvacs_free_array(p);
        return out;
    }
};

TEST_F(CustomCond, SingleModeTakesTheNearestNodesOfAcceptedCases) {
    answer(true);
    ASSERT_EQ(fire("accept_single"), 1) << messages();
    EXPECT_EQ(questions, std::vector<std::string>{"Weighting of the load and initial velocity are not set, OK?"});
    EXPECT_EQ(geti("cc.calc_end"), 1);
    EXPECT_EQ(force_nodes("force", 0), (std::vector<int>{0, 2, 18, 20}));
    EXPECT_EQ(loads(0), (std::vector<double>{25, 25, 25, 25}));
    int id = 0, acc = 0, dtype = 0;
    ASSERT_EQ(KZvacs_get_force_inform(obj("force"), 0, &id, &acc), 1);
    EXPECT_EQ(std::make_pair(id, acc), std::make_pair(7, 1));
    ASSERT_EQ(KZvacs_get_force_dtype(obj("force"), 0, &dtype), 1);
    EXPECT_EQ(dtype, 2);
    EXPECT_TRUE(force_nodes("force", 1).empty());  // not accepted in the source: empty after the reset
    EXPECT_TRUE(force_nodes("force", 2).empty());  // not a Load case
    int fx[6], n = 0;
    ASSERT_EQ(KZvacs_get_limit_value(obj("limit"), 1, fx, fx + 1, fx + 2, fx + 3, fx + 4, fx + 5), 1);
    EXPECT_EQ(std::vector<int>(fx, fx + 6), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    ASSERT_EQ(KZvacs_get_limit_nnodes(obj("limit"), 1, &n), 1);
    EXPECT_EQ(n, 1);
    int* p = nullptr;
    ASSERT_EQ(KZvacs_getp_limit_nlists(obj("limit"), 1, &p), 1);
    EXPECT_EQ(p[0], 80);
    KZvacs_free_array(p);
}

TEST_F(CustomCond, MultiModeAddsTriangleSamplesAndAreas) {
    answer(true);
    ASSERT_EQ(fire("accept_multi"), 1) << messages();
    std::vector<int> nodes = force_nodes("force", 0);
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, (std::vector<int>{0, 1, 2, 9, 10, 11, 18, 19, 20}));  // the target square under the case
    std::vector<double> p = loads(0);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 100, 1e-9);
    int type, flags[3], nnodes, subnum;
    double units[3], matrix[16], rotate[3], displace, sums[3];
    ASSERT_EQ(KZvacs_get_force_param(obj("force"), 0, &type, flags, &nnodes, &subnum, units, matrix, rotate,
                                     &displace, sums),
              1);
    EXPECT_NEAR(sums[1], 1.0, 1e-6);  // the eight small triangles of the square, wholly inside
    EXPECT_EQ(sums[2], 9);
}

TEST_F(CustomCond, DeclinedEmptyAndClampedRuns) {
    answer(false);
    ASSERT_EQ(fire("accept_single"), 1);
    EXPECT_EQ(force_nodes("force", 1), std::vector<int>{3});
    EXPECT_EQ(geti("cc.calc_end"), 1);

    // both triggers in one event: single mode; a source with more cases than a group holds is cut to 20
    ASSERT_EQ(KZvacs_set_force_ncase(obj("src.forceForm"), 25), 1);
    answer(true);
    set("cc.accept_multi", 1);
    ASSERT_EQ(fire("accept_single"), 1) << messages();
    EXPECT_EQ(force_nodes("force", 0).size(), 4u);
    int ncase = 0;
    ASSERT_EQ(KZvacs_get_force_ncase(obj("force"), &ncase), 1);
    EXPECT_EQ(ncase, 20);

    // a scale in the transform scales the direction too
    set_array("cc.xform_in.mat", OM_TYPE_FLOAT, std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    answer(true);
    ASSERT_EQ(fire("accept_single"), 1);
    double units[3], matrix[16];
    ASSERT_EQ(KZvacs_get_force_direction(obj("force"), 0, units, matrix), 1);
    EXPECT_EQ(units[2], 2);

    // an empty target: no question, no change
    ASSERT_EQ(FLDset_nnodes(obj("target"), 0), 1);
    ASSERT_EQ(fire("accept_single"), 1);
}

TEST_F(CustomCond, ProgressRangesArePushedAndPopped) {
    std::vector<int> seen;
    kz::kit::set_status_sink([&](int percent, const std::string&) { seen.push_back(percent); });
    answer(true);
    ASSERT_EQ(fire("accept_multi"), 1);
    kz::kit::set_status_sink(nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(kz::kit::status_depth(), 0);
}

// The grid index answers as the linear scan: same node, lowest number on a tie, only flagged nodes.
TEST(NearIndex, AgreesWithTheLinearScan) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 11);
    std::vector<float> coords;
    for (int k = 0; k < 3; ++k)  // a lattice (many ties) plus random nodes
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) coords.insert(coords.end(), {float(i), float(j), float(k)});
    for (int i = 0; i < 500; ++i) coords.insert(coords.end(), {u(rng), u(rng), u(rng) * 0.3f});
    const int n = static_cast<int>(coords.size() / 3);
    std::vector<unsigned char> flags(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) flags[static_cast<size_t>(i)] = (i % 7) != 3;
    KZnearIndex index;
    ASSERT_TRUE(index.build(n, coords.data(), flags.data()));
    for (int q = 0; q < 4000; ++q) {
        float p[3] = {u(rng) * 1.5f - 3, u(rng) * 1.5f - 3, u(rng) - 3};
        if (q % 3 == 0) p[0] = std::round(p[0]) + 0.5f, p[1] = std::round(p[1]), p[2] = 0;  // midway: a tie
        int linear = -1;
        KZfunc_custom_cond_nearnode(n, coords.data(), flags.data(), p, &linear);
        ASSERT_EQ(index.nearest(p), linear) << p[0] << " " << p[1] << " " << p[2];
    }
    std::vector<unsigned char> none(static_cast<size_t>(n), 0);
    ASSERT_TRUE(index.build(n, coords.data(), none.data()));
    const float p[3] = {0, 0, 0};
    EXPECT_EQ(index.nearest(p), -1);
}

// Node sets that stress the grid: duplicates (the lowest flagged number wins), a flat and a straight set (cells
// of the smallest size), two far clusters (mostly empty cells), a strip long enough that its cells are capped and
// the last cells hold nodes beyond their box, and nodes far from the origin; each against the linear scan at
// random points (inside and well outside the nodes' box), at the nodes themselves and midway between two.
TEST(NearIndex, DegenerateSetsAgreeWithTheLinearScan) {
    struct Case {
        const char* name;
        int n;
        std::function<void(std::mt19937&, int, float*)> node;  // coordinates of node i
    };
    auto uni = [](std::mt19937& g, float a, float b) { return std::uniform_real_distribution<float>(a, b)(g); };
    const std::vector<Case> cases = {
        {"duplicates", 600,
         [&](std::mt19937&, int i, float* c) {
             const int site = i % 40;  // 15 nodes on each of 40 sites
             c[0] = float(site % 5), c[1] = float(site / 5), c[2] = 0;
         }},
        {"flat", 800, [&](std::mt19937& g, int, float* c) { c[0] = uni(g, 0, 20), c[1] = uni(g, 0, 20), c[2] = 2; }},
        {"straight", 500, [&](std::mt19937& g, int, float* c) { c[0] = uni(g, -5, 5), c[1] = 1, c[2] = -1; }},
        {"two clusters", 800,
         [&](std::mt19937& g, int i, float* c) {
             const float o = i % 2 ? 100.0f : 0.0f;
             c[0] = o + uni(g, 0, 1), c[1] = o + uni(g, 0, 1), c[2] = o + uni(g, 0, 1);
         }},
        {"capped strip", 20000,
         [&](std::mt19937& g, int, float* c) { c[0] = uni(g, 0, 1e5f), c[1] = uni(g, 0, 300), c[2] = uni(g, 0, 1); }},
        {"far from the origin", 700,
         [&](std::mt19937& g, int, float* c) {
             c[0] = 1e5f + uni(g, 0, 3), c[1] = -2e5f + uni(g, 0, 3), c[2] = 5e4f + float(g() % 4) * 0.5f;
         }},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        std::mt19937 rng(11);
        std::vector<float> coords(3 * static_cast<size_t>(cs.n));
        for (int i = 0; i < cs.n; ++i) cs.node(rng, i, coords.data() + 3 * i);
        std::vector<unsigned char> flags(static_cast<size_t>(cs.n));
        for (int i = 0; i < cs.n; ++i) flags[static_cast<size_t>(i)] = (i % 5) != 1;
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = hi[a] = coords[a];
            for (int i = 0; i < cs.n; ++i) lo[a] = std::min(lo[a], coords[3 * i + a]), hi[a] = std::max(hi[a], coords[3 * i + a]);
        }
        KZnearIndex index;
        ASSERT_TRUE(index.build(cs.n, coords.data(), flags.data()));
        for (int q = 0; q < 3000; ++q) {
            float p[3];
            const int i = static_cast<int>(rng() % static_cast<unsigned>(cs.n)), j = static_cast<int>(rng() % static_cast<unsigned>(cs.n));
            for (int a = 0; a < 3; ++a) {
                const float span = hi[a] - lo[a] + 1;
                switch (q % 3) {
                case 0: p[a] = uni(rng, lo[a] - span, hi[a] + span); break;
                case 1: p[a] = coords[3 * i + a]; break;
                default: p[a] = (coords[3 * i + a] + coords[3 * j + a]) / 2;
                }
            }
            int linear = -1;
            KZfunc_custom_cond_nearnode(cs.n, coords.data(), flags.data(), p, &linear);
            ASSERT_EQ(index.nearest(p), linear) << "query " << q << " at " << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

}  // namespace
