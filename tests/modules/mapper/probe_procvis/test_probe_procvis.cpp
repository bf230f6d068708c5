// probe_procvis on a small network: the calculator's rows of each layout written as CSV in the chosen units and
// read back with python3's csv module, the highlight, and what bad input leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modules/mapper/common/probe_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;

// Fixture of the probe_procvis tests: it builds a result and a small group of calculator arrays,
// and wires the module to both and to the pick. The pick drives the highlight, while the file
// takes its rows from the calculator arrays; dataflg chooses the layout of those rows.
class ProbeProcvis : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        build_result(2);
        // Node numbers are zero-based. node_connect serves two layouts: six numbers make two
        // triangles, and the first four make two trusses. Pressures are in MPa, areas in mm2 and
        // tensions in N, the units that the conversions below start from.
        load("group CalcData { int nnodes = 2; int ncells = 2; int node_connect[] = {0, 1, 2, 1, 2, 4}; "
             "float pres[] = {1.5, 0}; float area[] = {0.5, 0.25}; int node_pair[] = {1, 4, 2, 3}; "
             "float motion[] = {0.5, 0.25}; float coordorg[] = {1, 1, 1, 0, 0, 1}; "
             "float reldisp[] = {0.3, 0.4, 0, 0, 0, -0.25}; float tension[] = {9.80665, 19.6133}; };\nCalcData calcdata;");
        add("probe_procvis", "probe", "in => <-.result; model_in => <-.pick; calc_in => <-.calcdata;");
        file = path("procvis.csv");
        set("probe.filename", file);
    }
    std::string file;
};

}  // namespace

TEST_F(ProbeProcvis, LayoutsAndUnits) {
    // The layouts of contact triangles and node pairs need a picked node or solid before they
    // write a file.
    pick(2, {0}, {0}, {0, 1, 2, 3});
    run();
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{1});
    struct Row {
        int flg, pres, area, load;
        std::string header;
        Rows rows;
    };
    // Layout 1 lists triangles, 2 node pairs, 3 trusses. 1.5 MPa / 9.80665 = 0.152957 kgf/mm2, and
    // 0.5 mm2 = 5e-07 m2. The total displacement is the vector's length, sqrt(0.3^2 + 0.4^2) =
    // 0.5. A tension of 9.80665 N is 1 kgf.
    const Row rows[] = {
        {1, 4, 0, 1, "Node NO.-1 , Node NO.-2 , Node NO.-3 , Contact Pressure(MPa(N/mm2)) , Contact Area(mm2)\r\n",
         {{"1", "2", "3", "1.5", "0.5"}, {"2", "3", "5", "0", "0.25"}}},
        {1, 0, 1, 1, "Node NO.-1 , Node NO.-2 , Node NO.-3 , Contact Pressure(kgf/mm2) , Contact Area(m2)\r\n",
         {{"1", "2", "3", "0.152957", "5e-07"}, {"2", "3", "5", "0", "2.5e-07"}}},
        {2, 4, 0, 1,
         "Node NO.-1 , Node NO.-2 , Coordinate-x , Coordinate-y , Coordinate-z, Relative Displacement-dx(mm) , "
         "Relative Displacement-dy(mm) , Relative Displacement-dz(mm), Total Relative Displacement(mm)\r\n",
         {{"2", "5", "1", "1", "1", "0.3", "0.4", "0", "0.5"}, {"3", "4", "0", "0", "1", "0", "0", "-0.25", "0.25"}}},
        {3, 4, 0, 0, "Node NO.-1 , Node NO.-2 , Truss Tension(kgf)\r\n", {{"1", "2", "1"}, {"3", "2", "2"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flg);
        set("probe.dataflg", r.flg);
        set("probe.unit_pres", r.pres);
        set("probe.unit_area", r.area);
        set("probe.unit_load", r.load);
        ASSERT_EQ(overwrite(), 1) << messages();
        // The header is compared as raw bytes, which also pins its uneven spaces and the CRLF; the
        // parsed rows are then compared without it.
        EXPECT_EQ(slurp(file).substr(0, r.header.size()), r.header);
        Rows got = read_csv(file);
        ASSERT_FALSE(got.empty());
        got.erase(got.begin());
        EXPECT_EQ(got, r.rows);
        // One header line and two data rows.
        EXPECT_EQ(gets("probe.out_info.fstat"), "Exist(3 columns)");
    }
    // a layout outside the table writes an empty file
    set("probe.dataflg", 0);
    ASSERT_EQ(overwrite(), 1);
    EXPECT_EQ(slurp(file), "");
    EXPECT_EQ(gets("probe.out_info.fstat"), "Exist(0 columns)");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeProcvis, NothingPickedWritesOnlyTrussFiles) {
    set("probe.dataflg", 1);
    // The request succeeds with result 1 even though it leaves no file.
    ASSERT_EQ(overwrite(), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(gets("probe.out_info.fstat"), "New File");
    // picked shells count as nothing
    pick(1, {0}, {0}, {0, 1, 2});
    run();
    EXPECT_TRUE(cell_counts("probe.out").empty());
    ASSERT_EQ(overwrite(), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    set("probe.dataflg", 3);
    ASSERT_EQ(overwrite(), 1);
    // The truss layout does not ask for a node or solid: the header and both trusses are written.
    EXPECT_EQ(read_csv(file).size(), 3u);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeProcvis, ShortCalculatorArraysAndForeignNodesAreRefused) {
    // Without a picked node, layouts 1 and 2 would end early with success and never reach the
    // array checks.
    pick(0, {1}, {0});
    run();
    // Known content shows whether a refused request has touched the file.
    write(file, "old\r\n");
    struct Row {
        const char* what;
        int flg;
        std::string path;
        std::vector<int> value;
        const char* text;
    };
    // With two cells, layout 1 needs 6 corners and gets 3. Layout 3 has its 4 numbers, but node 7
    // is outside the five nodes. Two pairs need 4 numbers and get 2. node_connect stays spoilt
    // between the rows, which does not matter to the last one, as layout 2 reads node_pair.
    const Row rows[] = {
        {"short connectivity", 1, "calcdata.node_connect", {0, 1, 2}, "un'match ncells."},
        {"node outside the mesh", 3, "calcdata.node_connect", {0, 1, 7, 2}, "un'match nnodes."},
        {"short pairs", 2, "calcdata.node_pair", {1, 4}, "un'match nnodes."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        set("probe.dataflg", r.flg);
        set_array(r.path, OM_TYPE_INT, r.value);
        clear_records();
        EXPECT_EQ(overwrite(), 0);
        EXPECT_EQ(reports(), chain("probe_procvis", {r.text, "KZfunc_probe_procvis_get", "KZfunc_probe_procvis_out_file"}));
        EXPECT_EQ(slurp(file), "old\r\n");
    }
}

TEST_F(ProbeProcvis, ANewResultResetsAndAnyOtherChangeRedraws) {
    pick(0, {1, 2}, {0, 0});
    run();
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{2});
    set("probe.result_change", 1);
    set("result.solver_version", 1);
    // With result_change at 1, a changed input counts as another result and clears the highlight
    // although the pick still stands.
    run();
    EXPECT_TRUE(cell_counts("probe.out").empty());
    EXPECT_EQ(texts("probe.out_info.information"), Strings{"## No Output ##"});
    set("probe.result_change", 0);
    set("result.solver_version", 2);
    // With result_change at 0 the same kind of change redraws the standing pick, so both nodes
    // return without a new pick.
    run();
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{2});
    EXPECT_TRUE(reports().empty()) << messages();
}
