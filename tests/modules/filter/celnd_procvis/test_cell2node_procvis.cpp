// KZcell2node_procvis on a small network: the process calculator's results (a group built in V text) on contact
// triangles or truss cylinders, as cell or node values in the display's units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/filter/common/cell_result_fixture.h"

namespace {

// Fixture for the tests below: a result mesh of 12 nodes, a calculator group written in V text and
// the module instance pv reading both. Each test changes calculator or module parameters, calls
// go() and reads pv.out. gtest builds a new fixture for each test, so such changes carry over
// between rows of a table but not between tests.
class Cell2NodeProcvis : public CellResultTest {
protected:
    void SetUp() override {
        CellResultTest::SetUp();
        // two contact triangles and three trusses over the result's 12 nodes
        load("group Kcalc { int ncells = 2; int node_connect[] = {0, 1, 4, 1, 2, 5}; float cellmin[1] = {0};"
             " float cellmax[1] = {19.6133}; float pres[] = {9.80665, 19.6133}; float motion_tri[] = {0.5, 1.5};"
             " float tension[] = {10, 20, 30}; };\nKcalc calc;");
        add("KZcell2node_procvis", "pv", "in => <-.result; calc_in => <-.calc;");
        set("pv.active", 1);
    }
    // Runs the network and gives pv's own result: 1 for success, 0 for a failed read.
    int go() { return result_of(run(), "pv"); }
    // Turns the calculator's two triangles into three trusses of two nodes each and selects mode
    // 2. Nothing switches it back within a test.
    void trusses() {
        set("calc.ncells", 3);
        set_array("calc.node_connect", OM_TYPE_INT, std::vector<int>{0, 11, 1, 10, 2, 9});
        set_array("calc.cellmin", OM_TYPE_FLOAT, std::vector<float>{10});
        set_array("calc.cellmax", OM_TYPE_FLOAT, std::vector<float>{30});
        set("pv.calc_mode", 2);
    }
};

}  // namespace

TEST_F(Cell2NodeProcvis, ContactValuesAsCellsInTheirUnits) {
    struct Row {
        int mode, unit_pres, unit_load;
        std::vector<float> values;
        std::pair<float, float> range;
    };
    // 9.80665 MPa is 1 kgf/mm2, so the first row's pressures 9.80665 and 19.6133 become 1 and 2,
    // and the range's maximum 19.6133 becomes 2 as well.
    const Row rows[] = {
        {0, 0, 0, {1, 2}, {0, 2}},                         // MPa to kgf/mm2
        {0, 4, 0, {9.80665f, 19.6133f}, {0, 19.6133f}},    // MPa stays MPa
        {1, 3, 1, {0.5f, 1.5f}, {0, 19.6133f}},            // displacement: never converted
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode * 10 + r.unit_pres);
        set("pv.calc_mode", r.mode);
        set("pv.unit_pres", r.unit_pres);
        set("pv.unit_load", r.unit_load);
        ASSERT_EQ(go(), 1) << messages();
        // All 12 nodes of the result stay in the output, although the two triangles use only five
        // of them.
        EXPECT_EQ(nnodes("pv.out"), 12);
        EXPECT_EQ(conn("pv.out"), (std::vector<int64_t>{0, 1, 4, 1, 2, 5}));
        const std::vector<float> v = cell_values("pv.out");
        ASSERT_EQ(v.size(), 2u);
        for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(v[i], r.values[i], 1e-5);
        EXPECT_NEAR(cell_range("pv.out").first, r.range.first, 1e-5);
        EXPECT_NEAR(cell_range("pv.out").second, r.range.second, 1e-5);
    }
}

TEST_F(Cell2NodeProcvis, NodeValuesClampedToTheCalculatorsRange) {
    set("pv.tonode", 1);
    set("pv.unit_pres", 4);
    // Lies between the two pressures, so the clamp shows in the node values.
    set_array("calc.cellmax", OM_TYPE_FLOAT, std::vector<float>{12});
    ASSERT_EQ(go(), 1) << messages();
    const std::vector<float> v = node_values("pv.out");
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0], 9.80665f, 1e-5);  // only in triangle 0
    EXPECT_FLOAT_EQ(v[2], 12.0f);       // triangle 1's 19.6 is above the maximum
    // Node 1 is in both triangles. The mean is taken first and clamped afterwards: (9.80665 +
    // 19.6133) / 2 = 14.71 becomes 12, whereas clamping each value first would give about 10.9.
    EXPECT_FLOAT_EQ(v[1], 12.0f);       // the mean 14.7 too
    EXPECT_FLOAT_EQ(v[3], 0.0f);        // no triangle
    // The calculator's limits, not the extremes of the unclamped means.
    EXPECT_EQ(node_range("pv.out"), (std::pair<float, float>{0, 12}));
}

TEST_F(Cell2NodeProcvis, TrussCylinders) {
    trusses();
    set("pv.unit_load", 0);
    ASSERT_EQ(go(), 1) << messages();
    // The cylinders bring their own points, 18 for each of the 3 trusses, in place of the result's
    // 12 nodes.
    EXPECT_EQ(nnodes("pv.out"), 54);
    ASSERT_EQ(nsets("pv.out"), 1);
    const std::vector<float> v = cell_values("pv.out");
    ASSERT_EQ(v.size(), 96u);
    // Each truss has 32 consecutive cells, and the integer division i / 32 gives its index. Cell
    // 40 belongs to truss 1: 20 N * 0.10197 = 2.0394 kgf.
    for (size_t i = 0; i < 96; ++i) EXPECT_NEAR(v[i], 10.0 * (1 + i / 32) * 0.10197162129779283, 1e-5) << i;

    // node values average over the cylinders' own points
    set("pv.forstep", 1);
    set("pv.unit_load", 1);
    ASSERT_EQ(go(), 1) << messages();
    const std::vector<float> n = node_values("pv.out");
    ASSERT_EQ(n.size(), 54u);
    // Points are not shared between cylinders, so each mean is exactly its truss's tension, here
    // left in N.
    for (size_t i = 0; i < 54; ++i) EXPECT_FLOAT_EQ(n[i], 10.0f * (1 + i / 18)) << i;
    EXPECT_EQ(node_range("pv.out"), (std::pair<float, float>{10, 30}));
}

TEST_F(Cell2NodeProcvis, FailedReadsAndNodeNumbers) {
    struct Row {
        const char* what;
        std::vector<int> connect;
        int ncells;
        const char* text;
    };
    // The mesh's last node is 11, so 12 is the first number out of range. The last row has nine
    // valid node numbers for its three cells, so only the two pressures fall short.
    const Row rows[] = {
        {"a node beyond the mesh", {0, 1, 4, 1, 2, 12}, 2, "get parameter(node_connect)"},
        {"a negative node", {0, -1, 4, 1, 2, 5}, 2, "get parameter(node_connect)"},
        {"fewer node numbers than cells", {0, 1, 4}, 2, "get parameter(node_connect)"},
        {"fewer pressures than cells", {0, 1, 4, 1, 2, 5, 0, 1, 2}, 3, "get parameter(pressure)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Without this the reports of earlier rows would be compared too.
        clear_records();
        set("calc.ncells", r.ncells);
        set_array("calc.node_connect", OM_TYPE_INT, r.connect);
        EXPECT_EQ(go(), 0);
        EXPECT_EQ(reports(), errors("cell2node_procvis", {r.text}));
    }
    set("pv.active", 0);
    // The calculator still holds the last failing row, yet a switched-off module succeeds with an
    // empty output.
    EXPECT_EQ(go(), 1);
    EXPECT_EQ(nnodes("pv.out"), 0);
    EXPECT_EQ(nsets("pv.out"), 0);
}

// The values reach the legend under the process item's name, in the unit they are in, as cell or node values.
TEST_F(Cell2NodeProcvis, ValuesAreNamedByTheirItemInTheirUnit) {
    struct Row {
        const char* lang;
        int mode, tonode, unit_pres, unit_load;
        const char* title;
    };
    // The truss rows must come last: trusses() leaves ncells at 3, and a later pressure row would
    // fail with only two pressures.
    const Row rows[] = {
        {"C", 0, 0, 4, 0, "Contact Pressure (MPa)"},
        {"C", 0, 1, 0, 0, "Contact Pressure (kgf/mm2)"},
        {"japanese", 0, 0, 4, 0, "接触圧力 (MPa)"},
        {"C", 1, 1, 4, 1, "Relative Displacement (mm)"},
        {"C", 2, 0, 4, 0, "Truss Tension (kgf)"},
        {"C", 2, 1, 4, 1, "Truss Tension (N)"},
        {"japanese", 2, 0, 4, 1, "トラス張力 (N)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        language(r.lang);
        if (r.mode == 2) trusses();
        set("pv.calc_mode", r.mode);
        set("pv.tonode", r.tonode);
        set("pv.unit_pres", r.unit_pres);
        set("pv.unit_load", r.unit_load);
        ASSERT_EQ(go(), 1) << messages();
        // The flag picks where the title is read: cell data when tonode is 0, node data otherwise.
        EXPECT_EQ(titled("pv.out", r.tonode == 0), r.title);
    }
    // The records are not cleared between rows, so this covers every run above.
    EXPECT_TRUE(reports().empty()) << messages();
}
