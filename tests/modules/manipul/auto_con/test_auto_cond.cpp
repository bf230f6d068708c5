// The standard femur case "auto_cond": its checks, the calculator interface (which fails, having no description
// of the cases) and, with a calculator of the test installed, what it writes into the load, constraint and
// velocity groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calccond/KZcalccond.h"
#include "modules/manipul/cond_util.h"

namespace {

// Fakes for the femur calculators and the tests that drive the module through them. stand, fall
// and twist fill a result from fixed numbers, and the fixture builds the network, marks some cases
// with non-zero values and fires the module through its accept trigger. The tests then compare
// return value, ac.errno, reports and group contents. A refused check returns 1 with a code in
// errno, while a failure returns 0 with reports. g_variant carries the variant out of twist, since
// the result has no place for it.
int g_variant = -1;

// With nforce 0 the arrays are still allocated and filled, so the count alone marks the load as
// empty. The two limit nodes are there in either case.
int fixed_case(KfemurCondResult* r, int nforce) {
    r->nforce = nforce;
    r->force_nodes = static_cast<int*>(std::malloc(sizeof(int) * 3));
    r->force_area = static_cast<double*>(std::malloc(sizeof(double) * 3));
    const int nodes[3] = {1, 2, 3};
    const double area[3] = {0.5, 0.25, 0.25};
    for (int j = 0; j < 3; ++j) r->force_nodes[j] = nodes[j], r->force_area[j] = area[j];
    r->direction[0] = 1, r->direction[1] = 0, r->direction[2] = 0;
    r->area_total = nforce ? 1.0 : 0.0;
    r->nlimit = 2;
    r->limit_nodes = static_cast<int*>(std::malloc(sizeof(int) * 2));
    r->limit_nodes[0] = 20, r->limit_nodes[1] = 21;
    return 1;
}
int stand(int, int, int, const float*, const int32_t*, const double*, const double*, KfemurCondResult* r) {
    return fixed_case(r, 3);
}
// Succeeds with no load nodes, which is different from a calculator that fails.
int fall(int, int, int, const float*, const int32_t*, const double*, const double*, KfemurCondResult* r) {
    return fixed_case(r, 0);
}
int twist(int, int variant, int, int, const float*, const int32_t*, const double*, KfemurCondResult* r) {
    g_variant = variant;
    return fixed_case(r, 3);
}

class AutoCond : public CondTest {
protected:
    void SetUp() override {
        CondTest::SetUp();
        load("KforceForm force; KlimitForm limit; KvelocForm vel; KbaxisForm axes;");
        grid_surface("surf", 5, 5);
        add("auto_cond", "ac",
            "in => <-.surf; baxisForm => <-.axes; forceForm => <-.force; limitForm => <-.limit; velocForm => "
            "<-.vel;");
        axis(1, 3);
        // cases the run must reset
        put_force_nodes("force", 5, {7, 8});
        ASSERT_EQ(KZvacs_set_limit_nnodes(obj("limit"), 3, 1), 1);
        ASSERT_EQ(KZvacs_set_force_inform(obj("force"), 5, 7, 1), 1);
        ASSERT_EQ(KZvacs_set_veloc_inform(obj("vel"), 1, 7, 1, 2), 1);
    }
    // The calculator table outlives a single test, so it is taken out here. Left installed, it
    // would also serve a later test that expects the built-in calculator.
    void TearDown() override {
        KZcalccond_set_table(nullptr);
        CondTest::TearDown();
    }
    // Defines part 0 alone: calc0 says whether it counts as defined, type0 is its axis type, and
    // the flags of the other four parts become 0.
    void axis(int calc0, int type0) {
        double point[30] = {}, vector[15] = {}, alpha[5] = {}, beta[5] = {};
        int calc[5] = {calc0, 0, 0, 0, 0};
        ASSERT_EQ(KZvacs_set_baxis_parts(obj("axes"), 0, type0, point, vector, alpha, beta), 1);
        ASSERT_EQ(KZvacs_set_baxis_calc(obj("axes"), calc), 1);
    }
    // Expects exactly one module run per call, so parameters are set beforehand in a Quiet scope
    // that has already ended. -99 stands for no run and cannot be confused with the results 0 and
    // 1.
    int fire() {
        set("ac.accept", 1);
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -99 : ran[0].result;
    }
    bool untouched() { return force_nodes("force", 5) == std::vector<int>{7, 8}; }
};

TEST_F(AutoCond, ChecksStopBeforeAnyChange) {
    struct Row {
        const char* what;
        int parts, calc, type;
        double force;
        int err;
    };
    const std::vector<Row> rows = {
        {"parts set", 1, 1, 3, 100, 0},     {"group not defined", 0, 0, 3, 100, 1},
        {"axis of another type", 0, 1, 2, 100, 2}, {"no load", 0, 1, 3, 0, 3},
        {"negative load", 0, 1, 3, -5, 3},  {"undefined wins over type", 0, 0, 2, 100, 1},
    };
    // errno starts at -1 in each row, so an expected 0 proves that the module wrote it. The last
    // row has both calc 0 and type 2 and expects 1, which fixes the order of the two checks.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        axis(r.calc, r.type);
        {
            Quiet q(obj("ac"));
            set("ac.parts", r.parts);
            set("ac.force", r.force);
            set("ac.errno", -1);
        }
        EXPECT_EQ(fire(), 1);
        EXPECT_EQ(geti("ac.errno"), r.err);
        EXPECT_TRUE(untouched());
        EXPECT_TRUE(reports().empty()) << messages();
    }
    // the trigger set to 0 runs nothing and leaves errno alone
    {
        Quiet q(obj("ac"));
        set("ac.errno", -1);
    }
    set("ac.accept", 0);
    // The module itself still runs once. fire() cannot be used here because it would set accept
    // back to 1.
    ASSERT_EQ(run().size(), 1u);
    EXPECT_EQ(geti("ac.errno"), -1);
}

TEST_F(AutoCond, TheBuiltInCalculatorFailsCleanly) {
    {
        Quiet q(obj("ac"));
        set("ac.force", 1e-10);  // passes the load check
        set("ac.errno", -1);
    }
    for (int pattern : {0, 1, 2}) {
        SCOPED_TRACE(pattern);
        {
            Quiet q(obj("ac"));
            set("ac.pattern", pattern);
        }
        EXPECT_EQ(fire(), 0);
        const char* name[3] = {"KZcalccond_new_femur_stand", "KZcalccond_new_femur_fall", "KZcalccond_new_femur_twist"};
        // The calculator's report comes first, then that of the calling function; errno keeps its
        // -1 because a failure does not write it.
        EXPECT_EQ(reports(), (std::vector<std::string>{std::string(" auto_cond : Error!! ") + name[pattern],
                                                       " auto_cond : Error!! KZfunc_auto_cond"}));
        EXPECT_EQ(geti("ac.errno"), -1);
        EXPECT_TRUE(untouched());
        clear_records();
    }
    // r gets no initialiser, so the failing call itself must leave it fit for
    // KZcalccond_free_result: the count 4 set below has to come back as 0.
    KfemurCondResult r;
    r.nforce = 4;
    EXPECT_EQ(KZcalccond_new_femur_twist(1, 0, 0, 0, nullptr, nullptr, nullptr, &r), -1);
    EXPECT_EQ(r.nforce, 0);
    EXPECT_EQ(r.direction[2], 1);
    KZcalccond_free_result(&r);
    KZcalccond_free_result(&r);  // harmless twice
    EXPECT_EQ(r.force_nodes, nullptr);
}

TEST_F(AutoCond, WritesCaseZeroAndResetsTheRest) {
    const KcalccondTable table = {stand, fall, twist};
    KZcalccond_set_table(&table);
    {
        Quiet q(obj("ac"));
        set("ac.force", 90.0);
        set("ac.pattern", 3);
    }
    ASSERT_EQ(fire(), 1) << messages();
    // Pattern 3 uses the same twist calculator as pattern 2, told apart by variant 1.
    EXPECT_EQ(g_variant, 1);
    EXPECT_EQ(geti("ac.errno"), 0);
    OMobj_id force = obj("force");
    int type, flags[3], nnodes, subnum;
    double units[3], matrix[16], rotate[3], displace, sums[3];
    ASSERT_EQ(KZvacs_get_force_param(force, 0, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums),
              1);
    EXPECT_EQ(nnodes, 3);
    EXPECT_EQ(units[0], 1);
    EXPECT_EQ(matrix[8], 1);  // third row: the direction
    EXPECT_EQ(sums[0], 90);
    EXPECT_EQ(sums[1], 1);
    EXPECT_EQ(sums[2], 3);
    EXPECT_EQ(force_nodes("force", 0), (std::vector<int>{1, 2, 3}));
    double* p = nullptr;
    ASSERT_EQ(KZvacs_getp_force_para(force, 0, &p), 1);
    // The load is split evenly over the nodes, 90 / 3 = 30 each. Weighting by the areas 0.5, 0.25
    // and 0.25 would give 45, 22.5 and 22.5.
    EXPECT_EQ(std::vector<double>(p, p + 3), (std::vector<double>{30, 30, 30}));
    KZvacs_free_array(p);
    int id = -1, acc = -1, seq = -1;
    ASSERT_EQ(KZvacs_get_force_inform(force, 0, &id, &acc), 1);
    EXPECT_EQ(id + acc, 0);
    // Case 5 held nodes 7 and 8 from SetUp.
    EXPECT_TRUE(force_nodes("force", 5).empty());
    ASSERT_EQ(KZvacs_get_force_inform(force, 5, &id, &acc), 1);
    EXPECT_EQ(id + acc, 0);
    int n = -1;
    ASSERT_EQ(KZvacs_get_limit_nnodes(obj("limit"), 0, &n), 1);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(KZvacs_get_limit_nnodes(obj("limit"), 3, &n), 1);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(KZvacs_get_veloc_inform(obj("vel"), 1, &id, &acc, &seq), 1);
    EXPECT_EQ(id + acc + seq, 0);

    // a calculation without load nodes still writes case 0, empty
    {
        Quiet q(obj("ac"));
        set("ac.pattern", 1);
    }
    // This run goes over the case 0 just written, so its node count must drop from 3 to 0 while
    // the load of 90 stays.
    ASSERT_EQ(fire(), 1);
    ASSERT_EQ(KZvacs_get_force_param(force, 0, &type, flags, &nnodes, &subnum, units, matrix, rotate, &displace, sums),
              1);
    EXPECT_EQ(nnodes, 0);
    EXPECT_EQ(sums[0], 90);
    EXPECT_EQ(sums[1] + sums[2], 0);
}

TEST_F(AutoCond, MeshAndPatternFailures) {
    const KcalccondTable table = {stand, fall, twist};
    KZcalccond_set_table(&table);
    {
        Quiet q(obj("ac"));
        set("ac.pattern", 4);
    }
    EXPECT_EQ(fire(), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" auto_cond : Error!! unknown pattern-number.",
                                                   " auto_cond : Error!! KZfunc_auto_cond"}));
    clear_records();
    // A second cell set on the surface breaks the rule of exactly one. The pattern is still 4
    // here, so the mesh message coming first shows that the mesh is checked before the pattern.
    ASSERT_EQ(FLDadd_cell_set(obj("surf"), "Tri"), 1);
    EXPECT_EQ(fire(), 0);
    EXPECT_EQ(reports().front(), " auto_cond : Error!! input (ncell_sets != 1)");
    EXPECT_TRUE(untouched());
}

}  // namespace
