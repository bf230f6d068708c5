// probe_solv on a small network: the information text of picked nodes and elements of a hand-made result, the
// highlight field, the file status, and what bad input leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mapper/probe_s/probe_s.h"
#include "misc/KZmodule.h"
#include "modules/mapper/common/probe_fixture.h"

namespace {

// Fixture of the probe_solv tests: it wires the module to the result and the pick, and leaves
// building the result to the tests, since they need different solver versions and element states.
// A test sets the pick, the rule (coll_type) and the units, runs the network, and reads back the
// text, the highlight, the file status or the chain of reports.
class ProbeSolv : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        add("probe_solv", "probe", "in => <-.result; model_in => <-.pick;");
    }
    std::vector<std::string> info() { return texts("probe.out_info.information"); }
    // Completes the steps, innermost message first, to the full list of reports expected from this
    // module.
    std::vector<std::string> errs(std::vector<std::string> steps) { return chain("probe_solv", std::move(steps)); }
};

}  // namespace

TEST_F(ProbeSolv, OneNodeShowsItsOwnValuesInEveryAggregation) {
    build_result(2);
    pick(0, {1}, {0});
    // With one node, average, maximum and minimum are the same vector, so neither the values nor
    // the title may depend on the rule.
    for (int rule : {0, 1, 2}) {
        SCOPED_TRACE(rule);
        set("probe.coll_type", rule);
        run();
        const auto t = info();
        // Six lines for title, groups, node and displacement, then four quantities of four lines
        // each (title, component, scalar, total): 6 + 16 = 22.
        ASSERT_EQ(t.size(), 22u);
        EXPECT_EQ(geti("probe.out_info.nnum"), 22);
        EXPECT_EQ(t[0], "## Node Information ##");
        EXPECT_EQ(t[1], "Number of Groups : 1");
        EXPECT_EQ(t[2], "Node NO. : 2");
        EXPECT_EQ(t[3], "Coordinate : (1.0000 , 0.0000 , 0.0000)");
        EXPECT_EQ(t[4], "Displacement : (1.0000 , -1.0000 , 2.0000)");
        // The vector (1, -1, 2) has the length sqrt(6) = 2.449490.
        EXPECT_EQ(t[5], "Displacement : 2.449490");
        EXPECT_EQ(t[6], "### Load ###");
        EXPECT_EQ(t[7], "Component : (3.0000 , 4.0000 , 0.0000) (kgf)");
        EXPECT_EQ(t[8], "Scalar : 5.000000 (kgf)");
        EXPECT_EQ(t[9], "Total : 5.000000 (kgf)");
        EXPECT_EQ(t[10], "### Contact Force ###");
        EXPECT_EQ(t[12], "Scalar : 0.000000 (kgf)");
        EXPECT_EQ(t[14], "### Constraint Force ###");
        EXPECT_EQ(t[18], "### Truss Tension ###");
        EXPECT_EQ(t[21], "Total : 0.000000 (kgf)");
    }
    // the highlight: every node of the mesh, one point cell on the picked node
    EXPECT_EQ(geti("probe.out.nnodes"), 5);
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{1});
    const auto [xyz, cells] = points_and_cells("probe.out");
    // The highlight keeps the whole coordinate array, so its cell can use the mesh's own
    // zero-based node number, 1 here.
    EXPECT_EQ(xyz, std::vector<float>(kCoords, kCoords + 15));
    EXPECT_EQ(cells, std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, SeveralNodesAggregatedPerQuantityAndConverted) {
    build_result(2);
    pick(0, {1, 2, 4}, {0, 0, 1}, {}, 2);
    // Each expected text belongs to one line: title, displacement and its length, load and its
    // length, load total, and the truss component.
    struct Row {
        int rule, unit;
        const char *head, *disp, *disp_len, *load, *load_len, *load_total, *truss;
    };
    // Node n is displaced by n * (1, -1, 2), so the mean of nodes 1, 2 and 4 is 7/3 of it. The
    // loads are (3, 4, 0), (0, 0, 1) and zero. Their total is the length of the vector sum (3, 4,
    // 1), sqrt(26) = 5.099020, under every rule. In N that is 5.099020 * 9.80665 = 50.0043.
    const Row rows[] = {
        // the mean vector and the length of the mean (not the mean of the lengths)
        {0, 0, "## Node Information(Average) ##", "(2.3333 , -2.3333 , 4.6667)", "5.715476",
         "Component : (1.0000 , 1.3333 , 0.3333) (kgf)", "Scalar : 1.699673 (kgf)", "Total : 5.099020 (kgf)",
         "Component : (0.0000 , 0.0000 , 0.0000) (kgf)"},
        // the displacement of node 5, the load of node 2
        {1, 0, "## Node Information(Maximum) ##", "(4.0000 , -4.0000 , 8.0000)", "9.797959",
         "Component : (3.0000 , 4.0000 , 0.0000) (kgf)", "Scalar : 5.000000 (kgf)", "Total : 5.099020 (kgf)",
         "Component : (0.0000 , 0.0000 , 0.0000) (kgf)"},
        {2, 1, "## Node Information(Minimum) ##", "(1.0000 , -1.0000 , 2.0000)", "2.449490",
         "Component : (0.0000 , 0.0000 , 0.0000) (N)", "Scalar : 0.000000 (N)", "Total : 50.004299 (N)",
         "Component : (0.0000 , 0.0000 , 0.0000) (N)"},
        {1, 1, "## Node Information(Maximum) ##", "(4.0000 , -4.0000 , 8.0000)", "9.797959",
         "Component : (29.4200 , 39.2266 , 0.0000) (N)", "Scalar : 49.033249 (N)", "Total : 50.004299 (N)",
         "Component : (0.0000 , 0.0000 , 0.0000) (N)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.rule) + "/" + std::to_string(r.unit));
        set("probe.unit_load", r.unit);
        set("probe.coll_type", r.rule);
        run();
        const auto t = info();
        ASSERT_EQ(t.size(), 22u);
        EXPECT_EQ(t[0], r.head);
        EXPECT_EQ(t[1], "Number of Groups : 2");
        EXPECT_EQ(t[2], "Number of Nodes : 3");
        // The position stays a mean under the maximum and minimum too; the rule is applied to
        // displacement and forces.
        EXPECT_EQ(t[3], "Coordinate(Average) : (0.6667 , 0.6667 , 0.3333)");
        EXPECT_EQ(t[4], std::string("Displacement : ") + r.disp);
        EXPECT_EQ(t[5], std::string("Displacement : ") + r.disp_len);
        EXPECT_EQ(t[7], r.load);
        EXPECT_EQ(t[8], r.load_len);
        EXPECT_EQ(t[9], r.load_total);
        EXPECT_EQ(t[19], r.truss);
    }
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{3});
    EXPECT_TRUE(reports().empty()) << messages();
}

// The text step holds the step lists' vectors per picked node; the gathering's interface spreads them over every
// node. Both must give each picked node the same vectors: picks of one node, of several, of the same node twice,
// of nodes no list names, with a list that names a node twice (its last vector counts).
TEST_F(ProbeSolv, StepVectorsOfPickedNodesMatchTheVectorsSpreadOverEveryNode) {
    // Version 2 with a replaced list for quantity 2: node 4 stands in it twice, first with (1, 0,
    // 0) and later with (7, 8, -9), and node 3 is not in it.
    build_result(2);
    step_list(2, {4, 1, 4, 0}, {1, 0, 0, 2, 2, 2, 7, 8, -9, 0, 5, 0});
    const std::vector<std::vector<int>> picks = {{1}, {4}, {3}, {0, 4}, {2, 2, 1}, {4, 3, 4, 1, 0}};
    for (const auto& nodes : picks) {
        const std::vector<int> groups(nodes.size(), 0);
        pick(0, nodes, groups);
        // the vectors over every node, from the gathering's interface
        int kind = 0, plane = 0, count = 0, ngroup = 0, version = 0, nnodes = 0;
        int *numbs = nullptr, *group = nullptr, *lists = nullptr, *cstate = nullptr;
        float* coords = nullptr;
        // Index 0 is the displacement; 1 to 4 are load, contact force, constraint force and truss
        // tension, in the order of the text.
        float* ndata[5] = {};
        float* cdata[9] = {};
        double total = 0;
        ASSERT_EQ(KZfunc_probe_solv_get(obj("result"), obj("pick"), &kind, &plane, &count, &ngroup, &version, &numbs,
                                        &group, &lists, &nnodes, &coords, ndata, cdata, &cstate, &total),
                  1);
        ASSERT_EQ(kind, 0);
        // nnodes counts the nodes of the mesh, not the picks, so every ndata array can be indexed
        // by the node number itself.
        ASSERT_EQ(nnodes, 5);
        // Node 4 starts at float 3 * 4 = 12 and must hold its last vector from the list.
        EXPECT_EQ(std::vector<float>(ndata[2] + 12, ndata[2] + 15), (std::vector<float>{7, 8, -9}));
        for (int rule : {0, 1}) {
            SCOPED_TRACE(::testing::PrintToString(nodes) + " rule " + std::to_string(rule));
            set("probe.coll_type", rule);
            run();
            const auto t = info();
            ASSERT_EQ(t.size(), 22u);
            // Starts at 1 because the displacement comes from the node data and not from a step
            // list.
            for (int q = 1; q <= 4; ++q) {
                // the mean (rule 0) or the longest (rule 1, the first of equal lengths) of the picked nodes' vectors
                double sum[3] = {0, 0, 0};
                // Starting with the first pick and replacing it just by a strictly longer vector
                // keeps the first of equal lengths.
                const float* best = ndata[q] + 3 * nodes[0];
                // Squared lengths order the vectors as the lengths do, without a square root.
                auto len = [](const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
                for (int n : nodes) {
                    const float* v = ndata[q] + 3 * n;
                    // A node picked twice is added twice and counted twice: {2, 2, 1} weighs node
                    // 2 with 2/3.
                    for (int j = 0; j < 3; ++j) sum[j] += v[j];
                    if (len(v) > len(best)) best = v;
                }
                float v[3];
                for (int j = 0; j < 3; ++j)
                    v[j] = rule == 0 ? static_cast<float>(sum[j] / static_cast<double>(nodes.size())) : best[j];
                EXPECT_EQ(t[4 * q + 3], KZmodule_format("Component : (%.4f , %.4f , %.4f) (kgf)", v[0], v[1], v[2]))
                    << "quantity " << q;
            }
        }
        // Releases the arrays only after both rules, since the expected values are read from ndata
        // in each pass.
        KZfunc_probe_solv_free(&numbs, &group, &coords, &lists, ndata, cdata, &cstate);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, NodeProbeHandsUnknownAndArithmeticRulesBackAsAverage) {
    build_result(2);
    pick(0, {1, 2}, {0, 0});
    // 3 is a valid rule for elements but not for nodes; 7 and -1 are no rule at all.
    for (int rule : {3, 7, -1}) {
        SCOPED_TRACE(rule);
        set("probe.coll_type", rule);
        run();
        EXPECT_EQ(info()[0], "## Node Information(Average) ##");
        // The module writes the rule it has really used back into its own input.
        EXPECT_EQ(geti("probe.coll_type"), 0);
    }
    // the type handed back is the module's own write: the next press acts on the file
    set("probe.filename", path("new.csv"));
    set("probe.filecheck", 1);
    // A check reports on the file without creating it.
    EXPECT_EQ(last_result(run()), 1);
    EXPECT_EQ(gets("probe.out_info.fstat"), "New File");
    set("probe.coll_type", 3);
    // Makes the module hand the rule back once more, so that the overwrite below directly follows
    // such a write of its own.
    run();
    set("probe.overwrite", 1);
    EXPECT_EQ(last_result(run()), 1);
    // Had the handed-back rule hidden the press, the file would still be missing here.
    EXPECT_TRUE(std::filesystem::exists(path("new.csv")));
    EXPECT_EQ(gets("probe.out_info.fstat").rfind("Exist(", 0), 0u) << gets("probe.out_info.fstat");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, OneElementTextPerKindVersionAndLayer) {
    // version is the solver version, plane the layer of a shell, number the zero-based element,
    // and lists its corners.
    struct Row {
        int kind, version, plane, number;
        std::vector<int> lists;
        std::vector<std::string> want;  // lines 2 to 15
    };
    // Element 2 adds 1 to the hundreds, so its equivalent stress is 210 where element 1 has 200.
    // The shell rows differ in the layer alone: 211 and 212 for planes 1 and 2, with the same area
    // 0.866. Values that a version does not supply are shown as *** and keep their line, so the
    // line numbers hold for every version.
    const Row rows[] = {
        {2, 2, 0, 1, {1, 2, 3, 4},
         {"Element NO. : 2", "Volume(mm3) : 0.333", "Constructed by nodes : (2 3 4 5)",
          "Max. Principal Stress : 1.000000e+01 (kgf/mm2)", "Min. Principal Stress : 1.200000e+01 (kgf/mm2)",
          "Max. Principal Strain : 1.100000e+02", "Min. Principal Strain : 1.120000e+02",
          "Equivalent Stress : 2.100000e+02 (kgf/mm2)", "Max. Shear Stress : 3.100000e+02 (kgf/mm2)",
          "Max. Shear Strain : 4.100000e+02", "Equivalent Plastic Strain : 5.100000e+02",
          "Strain Energy Density : 6.100000e+02 (kgf/mm2)", "Tensile Failure Risk : 7.100000e+02 (%)",
          "Yield Risk : 8.100000e+02 (%)"}},
        // version 1 shows no equivalent plastic strain
        {2, 1, 0, 0, {0, 1, 2, 3},
         {"Element NO. : 1", "Volume(mm3) : 0.167", "Constructed by nodes : (1 2 3 4)",
          "Max. Principal Stress : 0.000000e+00 (kgf/mm2)", "Min. Principal Stress : 2.000000e+00 (kgf/mm2)",
          "Max. Principal Strain : 1.000000e+02", "Min. Principal Strain : 1.020000e+02",
          "Equivalent Stress : 2.000000e+02 (kgf/mm2)", "Max. Shear Stress : 3.000000e+02 (kgf/mm2)",
          "Max. Shear Strain : 4.000000e+02", "Equivalent Plastic Strain : ***",
          "Strain Energy Density : 6.000000e+02 (kgf/mm2)", "Tensile Failure Risk : 7.000000e+02 (%)",
          "Yield Risk : 8.000000e+02 (%)"}},
        // the lower layer of a shell; the area does not depend on the layer
        {1, 2, 2, 1, {1, 2, 4},
         {"Element NO. : 2", "Area(mm2) : 0.866", "Constructed by nodes : (2 3 5)",
          "Max. Principal Stress : 1.400000e+01 (kgf/mm2)", "Min. Principal Stress : 1.500000e+01 (kgf/mm2)",
          "Max. Principal Strain : 1.140000e+02", "Min. Principal Strain : 1.150000e+02",
          "Equivalent Stress : 2.120000e+02 (kgf/mm2)", "Max. Shear Stress : 3.120000e+02 (kgf/mm2)",
          "Max. Shear Strain : 4.120000e+02", "Equivalent Plastic Strain : 5.120000e+02",
          "Strain Energy Density : 6.120000e+02 (kgf/mm2)", "Tensile Failure Risk : 7.120000e+02 (%)",
          "Yield Risk : 8.120000e+02 (%)"}},
        {1, 2, 1, 1, {1, 2, 4},
         {"Element NO. : 2", "Area(mm2) : 0.866", "Constructed by nodes : (2 3 5)",
          "Max. Principal Stress : 1.200000e+01 (kgf/mm2)", "Min. Principal Stress : 1.300000e+01 (kgf/mm2)",
          "Max. Principal Strain : 1.120000e+02", "Min. Principal Strain : 1.130000e+02",
          "Equivalent Stress : 2.110000e+02 (kgf/mm2)", "Max. Shear Stress : 3.110000e+02 (kgf/mm2)",
          "Max. Shear Strain : 4.110000e+02", "Equivalent Plastic Strain : 5.110000e+02",
          "Strain Energy Density : 6.110000e+02 (kgf/mm2)", "Tensile Failure Risk : 7.110000e+02 (%)",
          "Yield Risk : 8.110000e+02 (%)"}},
        // a version without cell values
        {2, 3, 0, 1, {1, 2, 3, 4},
         {"Element NO. : 2", "Volume(mm3) : 0.333", "Constructed by nodes : (2 3 4 5)", "Max. Principal Stress : ***",
          "Min. Principal Stress : ***", "Max. Principal Strain : ***", "Min. Principal Strain : ***",
          "Equivalent Stress : ***", "Max. Shear Stress : ***", "Max. Shear Strain : ***",
          "Equivalent Plastic Strain : ***", "Strain Energy Density : ***", "Tensile Failure Risk : ***",
          "Yield Risk : ***"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.version) + "/" + std::to_string(r.plane));
        build_result(r.version);
        // One group is passed explicitly to reach the plane argument behind it.
        pick(r.kind, {r.number}, {0}, r.lists, 1, r.plane);
        // One element leaves nothing to aggregate, so all three rules must give the same lines.
        for (int rule : {0, 1, 3}) {
            set("probe.coll_type", rule);
            run();
            const auto t = info();
            ASSERT_EQ(t.size(), 19u);
            EXPECT_EQ(t[0], "## Element Information ##");
            EXPECT_EQ(std::vector<std::string>(t.begin() + 2, t.begin() + 16), r.want);
        }
        EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{1});
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, SeveralElementsAggregatedWithStateCounts) {
    // states gives one state number per solid; plastic, crushed and cracked are the counts
    // expected from them.
    struct Row {
        int version, rule, unit;
        std::vector<int> states, lists;
        const char *head, *size, *equiv, *strain;
        int plastic, crushed, cracked;
    };
    // The weighted stress is (200/6 + 210/3) / 0.5 = 206.6667, the arithmetic one 205, and the
    // maximum 210 * 9.80665 = 2059.396 MPa; strains have no unit and stay as they are. State
    // numbers depend on the version: 2 counts as plastic in version 2, while in version 1 it is 1
    // that does. State 0 adds to no count.
    const Row rows[] = {
        // volumes 1/6 and 1/3 weigh 200 and 210
        {2, 0, 0, {1, 3}, {0, 1, 2, 3, 1, 2, 3, 4}, "## Element Information(Ave.) ##", "Volume(mm3) : 0.500",
         "Equivalent Stress : 2.066667e+02 (kgf/mm2)", "Max. Shear Strain : 4.066667e+02", 0, 1, 1},
        {2, 1, 4, {2, 2}, {0, 1, 2, 3, 1, 2, 3, 4}, "## Element Information(Max.) ##", "Volume(mm3) : 0.500",
         "Equivalent Stress : 2.059396e+03 (MPa(N/mm2))", "Max. Shear Strain : 4.100000e+02", 2, 0, 0},
        {1, 2, 0, {2, 9}, {0, 1, 2, 3, 1, 2, 3, 4}, "## Element Information(Min.) ##", "Volume(mm3) : 0.500",
         "Equivalent Stress : 2.000000e+02 (kgf/mm2)", "Max. Shear Strain : 4.000000e+02", 0, 1, 1},
        {1, 3, 0, {1, 0}, {0, 1, 2, 3, 1, 2, 3, 4}, "## Element Info.(Arithmetic Ave.) ##", "Volume(mm3) : 0.500",
         "Equivalent Stress : 2.050000e+02 (kgf/mm2)", "Max. Shear Strain : 4.050000e+02", 1, 0, 0},
        // flat tetrahedra: no volume to weigh by, the plain mean
        {2, 0, 0, {0, 0}, {0, 1, 2, 0, 0, 1, 2, 1}, "## Element Information(Ave.) ##", "Volume(mm3) : 0.000",
         "Equivalent Stress : 2.050000e+02 (kgf/mm2)", "Max. Shear Strain : 4.050000e+02", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.version) + "/" + std::to_string(r.rule));
        // The result is rebuilt for each row, because version and states belong to the field and
        // not to the pick.
        build_result(r.version, {0, 0}, r.states);
        pick(2, {0, 1}, {0, 0}, r.lists);
        set("probe.unit_pres", r.unit);
        set("probe.coll_type", r.rule);
        run();
        const auto t = info();
        ASSERT_EQ(t.size(), 19u);
        EXPECT_EQ(t[0], r.head);
        EXPECT_EQ(t[2], "Number of Element : 2");
        EXPECT_EQ(t[3], r.size);
        // Several elements have no common corners, so four placeholders keep the shape of the
        // line.
        EXPECT_EQ(t[4], "Constructed by nodes : (*** *** *** ***)");
        EXPECT_EQ(t[9], r.equiv);
        EXPECT_EQ(t[11], r.strain);
        EXPECT_EQ(t[16], "Number of Plastic Elements : " + std::to_string(r.plastic));
        EXPECT_EQ(t[17], "Number of Crushed Elements : " + std::to_string(r.crushed));
        EXPECT_EQ(t[18], "Number of Cracked Elements : " + std::to_string(r.cracked));
        // Elements accept the arithmetic rule 3, so in contrast to a node pick it is not handed
        // back as 0.
        EXPECT_EQ(geti("probe.coll_type"), r.rule);
    }
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{2});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, JapaneseTexts) {
    japanese();
    build_result(1, {0, 0}, {1, 0});
    pick(2, {0}, {0}, {0, 1, 2, 3});
    run();
    auto t = info();
    ASSERT_EQ(t.size(), 19u);
    EXPECT_EQ(t[0], "### セル情報 ###");
    EXPECT_EQ(t[2], "セル番号 : 1");
    EXPECT_EQ(t[3], "体積(mm3) : 0.167");
    EXPECT_EQ(t[12], "相当塑性ひずみ : ***");
    EXPECT_EQ(t[16], "    塑性要素数 : 1");
    EXPECT_EQ(t[18], "ひび割れ要素数 : 0");
    pick(0, {1, 2}, {0, 0});
    run();
    t = info();
    ASSERT_EQ(t.size(), 22u);
    EXPECT_EQ(t[0], "### 節点情報(平均値) ###");
    EXPECT_EQ(t[2], "総節点数 : 2");
    // The mean of nodes 1 and 2 is 1.5 * (1, -1, 2), with the length 1.5 * 2.449490 = 3.674235.
    EXPECT_EQ(t[5], "変位の大きさ : 3.674235");
    EXPECT_EQ(t[6], "### 荷重 ###");
    EXPECT_EQ(t[9], "総量 : 5.099020 (kgf)");
    set("pick.accept", 0);
    // The empty pick has its own text in Japanese as well.
    run();
    EXPECT_EQ(info(), std::vector<std::string>{"### 情報出力なし ###"});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, NodesBeforeShellsBeforeSolidsAndNothingPicked) {
    build_result(2);
    pick(2, {0}, {0}, {0, 1, 2, 3});
    set("pick.nshell", 1);
    // The shell arrays are set by hand beside the solid, so that both kinds are picked at once.
    set_array("pick.sh_numbs", OM_TYPE_INT, std::vector<int>{0});
    set_array("pick.sh_group", OM_TYPE_INT, std::vector<int>{0});
    set_array("pick.sh_lists", OM_TYPE_INT, std::vector<int>{0, 1, 2});
    run();
    EXPECT_EQ(info()[3], "Area(mm2) : 0.500");
    set("pick.accept", 0);
    run();
    EXPECT_EQ(info(), std::vector<std::string>{"## No Output ##"});
    // The line count follows the text down to the single line.
    EXPECT_EQ(geti("probe.out_info.nnum"), 1);
    EXPECT_TRUE(cell_counts("probe.out").empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, AnotherResultClearsAndAFieldWithoutNodesChangesNothing) {
    build_result(2);
    pick(0, {1}, {0});
    run();
    set("probe.result_change", 1);
    set("result.solver_version", 1);
    // The version changes the input and result_change marks it as another result; together they
    // clear text and highlight although the pick stands.
    run();
    EXPECT_EQ(info(), std::vector<std::string>{"## No Output ##"});
    EXPECT_TRUE(cell_counts("probe.out").empty());
    set("probe.result_change", 0);
    set("result.solver_version", 2);
    run();
    // With result_change back at 0, the next change of the input answers the standing pick again.
    ASSERT_EQ(info().size(), 22u);
    // Takes the nodes out of the field while the pick still names node 1; FLD setters return 1 on
    // success.
    EXPECT_EQ(FLDset_nnodes(obj("result"), 0), 1);
    set("probe.coll_type", 1);
    // The new rule asks for fresh output, but without nodes the module leaves the old text and
    // highlight in place and reports nothing.
    run();
    EXPECT_EQ(info()[0], "## Node Information ##");
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{1});
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolv, NumbersOutsideTheFieldAreRefused) {
    struct Row {
        const char* what;
        int kind;
        std::vector<int> numbs, lists;
        const char* text;
    };
    // Valid nodes are 0 to 4 and valid elements 0 and 1, so 5 and 2 are the first numbers past the
    // end; -1 covers the lower end.
    const Row rows[] = {
        {"node number", 0, {5}, {}, "un'match nnodes."},
        {"negative node number", 0, {-1}, {}, "un'match nnodes."},
        {"solid number", 2, {2}, {0, 1, 2, 3}, "un'match ncells."},
        {"shell number", 1, {2}, {0, 1, 2}, "un'match ncells."},
        {"corner number", 2, {0}, {0, 1, 2, 5}, "un'match nnodes."},
    };
    // Built once, because the rows change the pick and leave the field as it is.
    build_result(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        pick(r.kind, r.numbs, {0}, r.lists);
        const auto runs = run();
        EXPECT_EQ(last_result(runs), 0);
        EXPECT_EQ(reports(), errs({r.text, "KZfunc_probe_solv_get", "KZfunc_probe_solv_out_strings"}));
        // The next row compares the whole record, so it must start empty.
        clear_records();
    }
    // a node of a step list outside the mesh
    pick(0, {1}, {0});
    // A good run first, which must report nothing: the record is compared below without being
    // cleared.
    run();
    // Node 7 is not picked, yet it refuses the output: every entry of a step list must lie in the
    // mesh.
    step_list(2, {4, 7}, {1, 0, 0, 2, 0, 0});
    set("probe.coll_type", 1);
    EXPECT_EQ(last_result(run()), 0);
    EXPECT_EQ(reports(), errs({"un'match nnodes.", "KZfunc_probe_solv_get", "KZfunc_probe_solv_out_strings"}));
}

TEST_F(ProbeSolv, MalformedResultDataIsReported) {
    // spoil damages a freshly built result in one place, and kind selects the pick that leads the
    // module to that place.
    struct Row {
        const char* what;
        std::function<void()> spoil;
        int kind;
        const char* text;
    };
    // Damage to node data and step lists is tried with a node pick, damage to cells with a solid.
    // The lambdas are called within this test, while the fixture they refer to is alive.
    const Row rows[] = {
        {"displacement veclen", [&] { FLDset_node_data_veclen(obj("result"), 0, 2); }, 0, "veclen is not 3."},
        {"displacement type",
         [&] {
             // Five nodes of three components need 15 values. The copy flag lets the field outlive
             // this local vector.
             std::vector<int> v(15, 0);
             FLDset_node_data(obj("result"), 0, reinterpret_cast<char*>(v.data()), DTYPE_INT, 15, OM_SET_ARRAY_COPY);
         },
         0, "data type is not FLOAT."},
        {"two node components", [&] { FLDset_node_data_ncomp(obj("result"), 2); }, 0, "node_data_ncomp is not != 1."},
        {"step list components", [&] { FLDset_node_data_ncomp(obj("result.L1_data"), 1); }, 0, "ncomp is not 2."},
        {"nspace", [&] { FLDset_nspace(obj("result"), 2); }, 2, "nspace is not 3."},
        {"cell data", [&] {
             // Cell set 1 holds the tetrahedra, which is why cutting the field down to one set in
             // the last row leaves no solids.
             OMobj_id cs;
             FLDget_cell_set(obj("result"), 1, &cs);
             FLDset_cell_data_ncomp(cs, 8);
         },
         2, "data type is not SOLV"},
        {"no tetrahedra", [&] { FLDset_ncell_sets(obj("result"), 1); }, 2, "un'get node-list"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh result removes the damage of the row before; spoiling has to come after it.
        build_result(2);
        r.spoil();
        if (r.kind == 0)
            pick(0, {1}, {0});
        else
            pick(2, {0}, {0}, {0, 1, 2, 3});
        set("probe.coll_type", 2);
        EXPECT_EQ(last_result(run()), 0);
        EXPECT_EQ(reports(), errs({r.text, "KZfunc_probe_solv_get", "KZfunc_probe_solv_out_strings"}));
        set("probe.coll_type", 0);
        // Puts the rule back to 0 so that setting 2 is a change again in the next row. The field
        // is still damaged in this run, so its reports are cleared.
        run();
        clear_records();
    }
}

// Covers the check alone: it sets the status text, creates no file and alters no content.
TEST_F(ProbeSolv, FileCheckShowsTheStateAndLeavesFilesAsTheyWere) {
    build_result(2);
    pick(0, {1}, {0});
    run();
    std::filesystem::create_directories(path("folder"));
    write(path("old.csv"), "a\nb\nc\n");
    std::filesystem::create_directories(path("ro"));
    write(path("ro/locked.csv"), "x\n");
    // Leaves the owner reading rights only, so that opening the file for writing fails for an
    // ordinary user.
    std::filesystem::permissions(path("ro/locked.csv"), std::filesystem::perms::owner_read);
    // root writes into any file of ours: a kernel file then stands for one that refuses appending
    const std::string locked = ::geteuid() == 0 ? "/proc/version" : path("ro/locked.csv");
    struct Row {
        std::string file, status;
    };
    // The count is the number of lines, 3 for "a\nb\nc\n". A missing folder or a folder in place
    // of the file gives a status, not an error.
    const Row rows[] = {
        {path("new.csv"), "New File"},
        {path("old.csv"), "Exist(3 columns)"},
        {path("missing/x.csv"), "Unwritable"},
        {path("folder"), "Unwritable"},
        {"", "Unwritable"},
    };
    // A check starts when filecheck changes to a value other than 0, so each one gets a new
    // number.
    int trigger = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        set("probe.filename", r.file);
        set("probe.filecheck", ++trigger);
        EXPECT_EQ(last_result(run()), 1);
        EXPECT_EQ(gets("probe.out_info.fstat"), r.status);
    }
    // "New File" was reported for this path, but the check itself must not create it.
    EXPECT_FALSE(std::filesystem::exists(path("new.csv")));
    EXPECT_EQ(slurp(path("old.csv")), "a\nb\nc\n");
    EXPECT_TRUE(std::filesystem::is_directory(path("folder")));
    // a file that cannot be opened for writing fails the check
    set("probe.filename", locked);
    set("probe.filecheck", ++trigger);
    // In contrast to the rows above, a file that exists but refuses writing gives the result 0 and
    // a report, with the same status text.
    EXPECT_EQ(last_result(run()), 0);
    EXPECT_EQ(reports(), errs({"KZfunc_probe_solv_inf_file"}));
    EXPECT_EQ(gets("probe.out_info.fstat"), "Unwritable");
    // a change to 0 does nothing
    clear_records();
    set("probe.filename", path("old.csv"));
    set("probe.filecheck", 0);
    run();
    // old.csv would give "Exist(3 columns)", so the old status shows that neither the new name nor
    // the 0 started a check.
    EXPECT_EQ(gets("probe.out_info.fstat"), "Unwritable");
    EXPECT_TRUE(reports().empty()) << messages();
}
