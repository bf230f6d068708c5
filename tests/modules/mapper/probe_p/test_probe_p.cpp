// probe_prop on a small network: the information text of picked nodes and elements of a hand-made property field,
// the highlight field, the reset, bad input, and the CSV files read back with python3's csv module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/mapper/common/probe_fixture.h"

namespace {

// Fixture of the probe_prop tests: it builds a property field whose elements carry six values,
// wires the module to it and to the pick, and sets the CSV path. The tests set a pick, a rule
// (coll_type) and units, run the network, and compare the text, the highlight and the file. Node
// picks show positions only; element picks add the properties.
class ProbeProp : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        build_prop();
        add("probe_prop", "probe", "in => <-.prop; model_in => <-.pick;");
        file = path("prop.csv");
        set("probe.filename", file);
    }
    std::vector<std::string> info() { return texts("probe.out_info.information"); }
    std::string file;
};

}  // namespace

TEST_F(ProbeProp, NodeTexts) {
    // Item numbers, groups and corners are zero-based here, while the text and the files count
    // from 1: node 1 appears as 2.
    pick(0, {1}, {0});
    run();
    EXPECT_EQ(info(), (std::vector<std::string>{"## Node Information ##", "Number of Groups : 1", "Node NO. : 2",
                                                "Coordinate : (1.000 , 0.000 , 0.000)"}));
    pick(0, {1, 2, 4}, {0, 0, 1}, {}, 2);
    set("probe.coll_type", 3);
    run();
    // The mean runs over the whole pick and not per group: nodes 1, 2 and 4 sum to (2, 2, 1), and
    // a third of that is (0.667, 0.667, 0.333).
    EXPECT_EQ(info(), (std::vector<std::string>{"## Node Information(Average) ##", "Number of Groups : 2",
                                                "Number of Nodes : 3", "Coordinate(Average) : (0.667 , 0.667 , 0.333)"}));
    // Nodes know only the average in this module, so the arithmetic rule 3 set above comes back as
    // 0.
    EXPECT_EQ(geti("probe.coll_type"), 0);
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{3});
    // the type handed back is the module's own write: the next press acts on the file
    set("probe.filename", file);
    set("probe.overwrite", 1);
    // The file found after this run shows that the press was taken as a file request although
    // coll_type had just changed.
    run();
    EXPECT_TRUE(std::filesystem::exists(file));
    // rfind with position 0 is a prefix test; the line count behind the bracket is left open.
    EXPECT_EQ(gets("probe.out_info.fstat").rfind("Exist(", 0), 0u) << gets("probe.out_info.fstat");
    japanese();
    set("probe.coll_type", 1);
    run();
    // The title still says average although the rule is now 1, the maximum: the rule does not
    // reach the node text.
    EXPECT_EQ(info()[0], "### 節点情報(平均値) ###");
    EXPECT_EQ(info()[3], "節点座標(平均) : (0.667 , 0.667 , 0.333)");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeProp, ElementTextsPerRuleAndUnit) {
    // rule is the value for coll_type: 0 weighted average, 1 maximum, 2 minimum, 3 arithmetic
    // average. Unit 0 keeps kgf/mm2 and kg/mm3; unit 4 converts to MPa and g/cm3.
    struct Row {
        int kind, rule, unit_pres, unit_dens;
        std::vector<int> numbs, lists;
        std::vector<std::string> want;  // lines 0 and 2 to 11
    };
    // Element 1 carries 10, 20, 30, 40, 50 and 1e-06, element 2 carries 11, 21, 31, 41, 51 and
    // 2e-06. Weighted by volume, Young's modulus is (10/6 + 11/3) / 0.5 = 10.66667. A single
    // element ignores the rule, so the first row has no "(Min.)" in its title. In MPa the minimum
    // 10 becomes 10 * 9.80665 = 98.0665.
    const Row rows[] = {
        {2, 2, 0, 0, {1}, {1, 2, 3, 4},
         {"## Element Information ##", "Element NO. : 2", "Volume(mm3) : 0.333", "Constructed by nodes : (2 3 4 5)",
          "Coordinate of Center : (0.500 , 0.500 , 0.500)", "Young's Modulus : 1.100000e+01 (kgf/mm2)",
          "Poisson's Ratio : 2.100000e+01", "Critical Stress : 3.100000e+01 (kgf/mm2)",
          "Yield Stress : 4.100000e+01 (kgf/mm2)", "Stress Relaxation Factor : 5.100000e+01",
          "Density : 2.000000e-06 (kg/mm3)"}},
        // volumes 1/6 and 1/3 weigh every property
        {2, 0, 0, 0, {0, 1}, {0, 1, 2, 3, 1, 2, 3, 4},
         {"## Element Information(Ave.) ##", "Number of Element : 2", "Volume(mm3) : 0.500",
          "Constructed by nodes : (*** *** *** ***)", "Coordinate of Center : (0.375 , 0.375 , 0.375)",
          "Young's Modulus : 1.066667e+01 (kgf/mm2)", "Poisson's Ratio : 2.066667e+01",
          "Critical Stress : 3.066667e+01 (kgf/mm2)", "Yield Stress : 4.066666e+01 (kgf/mm2)",
          "Stress Relaxation Factor : 5.066666e+01", "Density : 1.666667e-06 (kg/mm3)"}},
        // the arithmetic mean keeps the density weighted by volume
        {2, 3, 0, 0, {0, 1}, {0, 1, 2, 3, 1, 2, 3, 4},
         {"## Element Info.(Arithmetic Ave.) ##", "Number of Element : 2", "Volume(mm3) : 0.500",
          "Constructed by nodes : (*** *** *** ***)", "Coordinate of Center : (0.375 , 0.375 , 0.375)",
          "Young's Modulus : 1.050000e+01 (kgf/mm2)", "Poisson's Ratio : 2.050000e+01",
          "Critical Stress : 3.050000e+01 (kgf/mm2)", "Yield Stress : 4.050000e+01 (kgf/mm2)",
          "Stress Relaxation Factor : 5.050000e+01", "Density : 1.666667e-06 (kg/mm3)"}},
        // flat tetrahedra: no size, so every mean is the plain one
        {2, 3, 0, 0, {0, 1}, {0, 1, 2, 0, 0, 1, 2, 1},
         {"## Element Info.(Arithmetic Ave.) ##", "Number of Element : 2", "Volume(mm3) : 0.000",
          "Constructed by nodes : (*** *** *** ***)", "Coordinate of Center : (0.375 , 0.250 , 0.000)",
          "Young's Modulus : 1.050000e+01 (kgf/mm2)", "Poisson's Ratio : 2.050000e+01",
          "Critical Stress : 3.050000e+01 (kgf/mm2)", "Yield Stress : 4.050000e+01 (kgf/mm2)",
          "Stress Relaxation Factor : 5.050000e+01", "Density : 1.500000e-06 (kg/mm3)"}},
        {2, 0, 0, 0, {0, 1}, {0, 1, 2, 0, 0, 1, 2, 1},
         {"## Element Information(Ave.) ##", "Number of Element : 2", "Volume(mm3) : 0.000",
          "Constructed by nodes : (*** *** *** ***)", "Coordinate of Center : (0.375 , 0.250 , 0.000)",
          "Young's Modulus : 1.050000e+01 (kgf/mm2)", "Poisson's Ratio : 2.050000e+01",
          "Critical Stress : 3.050000e+01 (kgf/mm2)", "Yield Stress : 4.050000e+01 (kgf/mm2)",
          "Stress Relaxation Factor : 5.050000e+01", "Density : 1.500000e-06 (kg/mm3)"}},
        {1, 2, 4, 4, {0, 1}, {0, 1, 2, 1, 2, 4},
         {"## Element Information(Min.) ##", "Number of Element : 2", "Area(mm2) : 1.366",
          "Constructed by nodes : (*** *** ***)", "Coordinate of Center : (0.500 , 0.500 , 0.167)",
          "Young's Modulus : 9.806650e+01 (MPa(N/mm2))", "Poisson's Ratio : 2.000000e+01",
          "Critical Stress : 2.941995e+02 (MPa(N/mm2))", "Yield Stress : 3.922660e+02 (MPa(N/mm2))",
          "Stress Relaxation Factor : 5.000000e+01", "Density : 1.000000e+00 (g/cm3)"}},
        {1, 1, 0, 0, {0, 1}, {0, 1, 2, 1, 2, 4},
         {"## Element Information(Max.) ##", "Number of Element : 2", "Area(mm2) : 1.366",
          "Constructed by nodes : (*** *** ***)", "Coordinate of Center : (0.500 , 0.500 , 0.167)",
          "Young's Modulus : 1.100000e+01 (kgf/mm2)", "Poisson's Ratio : 2.100000e+01",
          "Critical Stress : 3.100000e+01 (kgf/mm2)", "Yield Stress : 4.100000e+01 (kgf/mm2)",
          "Stress Relaxation Factor : 5.100000e+01", "Density : 2.000000e-06 (kg/mm3)"}},
    };
    // The rows have no name, so a failure is traced by the row's index.
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n++);
        pick(r.kind, r.numbs, std::vector<int>(r.numbs.size(), 0), r.lists);
        set("probe.unit_pres", r.unit_pres);
        set("probe.unit_dens", r.unit_dens);
        set("probe.coll_type", r.rule);
        run();
        auto t = info();
        // One title, the group count, four lines of geometry and six properties make 12; the fixed
        // size must hold before lines are dropped and compared.
        ASSERT_EQ(t.size(), 12u);
        // Drops the group count, which is no part of the expected rows.
        t.erase(t.begin() + 1);
        EXPECT_EQ(t, r.want);
        // One cell per picked element, whatever the rule does to the text.
        EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{static_cast<int>(r.numbs.size())});
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeProp, ANewFieldResetsAndBadInputIsReported) {
    pick(2, {0}, {0}, {0, 1, 2, 3});
    run();
    ASSERT_EQ(info().size(), 12u);
    build_prop(5);
    // The five-component field is unfit for the module, but this run only resets the outputs; the
    // table below shows the message that follows once something is picked.
    run();
    EXPECT_EQ(info(), std::vector<std::string>{"## No Output ##"});
    EXPECT_EQ(gets("probe.out_info.fstat"), "");
    EXPECT_TRUE(cell_counts("probe.out").empty());
    // ncomp and shells shape the field, kind, numbs and lists the pick; text is the innermost
    // message expected.
    struct Row {
        const char* what;
        int ncomp;
        bool shells;
        int kind;
        std::vector<int> numbs, lists;
        const char* text;
    };
    // Each row breaks one condition. The mesh has five nodes and two elements of each kind, so
    // node 5 and element 2 are the first numbers past the end.
    const Row rows[] = {
        {"five components", 5, true, 2, {0}, {0, 1, 2, 3}, "data type is not COND"},
        {"seven components", 7, true, 2, {0}, {0, 1, 2, 3}, "data type is not COND"},
        {"no triangles", 6, false, 1, {0}, {0, 1, 2}, "un'get node-list"},
        {"element number", 6, true, 2, {2}, {0, 1, 2, 3}, "un'match ncells."},
        {"corner number", 6, true, 1, {0}, {0, 1, 9}, "un'match nnodes."},
        {"node number", 6, true, 0, {5}, {}, "un'match nnodes."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        build_prop(r.ncomp, r.shells);
        // Lets the module take the new field as a reset first, so that the pick below is a change
        // of its own and gets answered with the error. Reports up to that point are then cleared.
        run();
        clear_records();
        pick(r.kind, r.numbs, {0}, r.lists);
        EXPECT_EQ(last_result(run()), 0);
        EXPECT_EQ(reports(), chain("probe_prop", {r.text, "KZfunc_probe_prop_get", "KZfunc_probe_prop_out_strings"}));
    }
}

TEST_F(ProbeProp, CsvFilesGroupedAndPerItem) {
    // the header: the four formats with the pressure and the density label
    const char* P = "MPa(N/mm2)";
    const char* D = "g/cm3";
    char h[2048];
    std::snprintf(h, sizeof h, "%s , %s , %s-X , %s-Y , %s-Z ", "Node NO.", "Number of Nodes", "Coordinate",
                  "Coordinate", "Coordinate");
    std::string header = h;
    std::snprintf(h, sizeof h, ", %s , %s , %s , %s ", "Element NO.", "Number of Element", "Area(mm2)", "Volume(mm3)");
    header += h;
    std::snprintf(h, sizeof h, ", %s-1 , %s-2 , %s-3 , %s-4 , %s-X , %s-Y , %s-Z ", "Constructed by nodes",
                  "Constructed by nodes", "Constructed by nodes", "Constructed by nodes", "Coordinate of Center",
                  "Coordinate of Center", "Coordinate of Center");
    header += h;
    std::snprintf(h, sizeof h, ", %s , %s(%s) , %s , %s(%s) , %s(%s) , %s , %s(%s)\n", "Processing", "Young's Modulus",
                  P, "Poisson's Ratio", "Critical Stress", P, "Yield Stress", P, "Stress Relaxation Factor", "Density", D);
    header += h;
    // Turns the final newline into CRLF, the line end of the file.
    header.insert(header.size() - 1, "\r");

    set("probe.unit_pres", 4);
    set("probe.unit_dens", 4);
    pick(2, {0, 1, 1}, {1, 1, 0}, {0, 1, 2, 3, 1, 2, 3, 4, 1, 2, 3, 4}, 3);
    set("probe.coll_type", 1);
    // Solid 1 is in group 1 alone, solid 2 in groups 1 and 0, and group 2 stays empty; one item
    // may thus be picked more than once.
    run();
    ASSERT_EQ(overwrite(0), 1) << messages();
    EXPECT_EQ(slurp(file).substr(0, header.size()), header);
    auto rows = read_csv(file);
    ASSERT_EQ(rows.size(), 4u);
    // 5 node cells, 4 for the element and its size, 7 for corners and centre and 7 for the rule
    // and the properties give 23.
    for (auto& r : rows) EXPECT_EQ(r.size(), 23u);
    // group 0: one solid, its own number, corners, centre, the rule named; its values converted
    const std::vector<std::string> g0 = {"", "", "", "", "", "2", "", "", "0.333333", "2", "3", "4", "5", "0.5",
                                         "0.5", "0.5", "Maximum", "107.873", "21", "304.006", "402.073", "51", "2"};
    // 11, 31 and 41 kgf/mm2 times 9.80665 give 107.873, 304.006 and 402.073 MPa, and 2e-06 kg/mm3
    // is 2 g/cm3. The values without a unit, 21 and 51, stay as they are.
    EXPECT_EQ(rows[1], g0);
    // group 1: two solids under the maximum
    EXPECT_EQ(rows[2][6], "2");
    // 1/6 + 1/3 is the group's own volume; the whole pick, with solid 2 counted twice, would give
    // 0.833333.
    EXPECT_EQ(rows[2][8], "0.5");
    // The centre is the plain mean of 0.25 and 0.5, not weighted by volume and not touched by the
    // maximum rule.
    EXPECT_EQ(rows[2][13], "0.375");
    EXPECT_EQ(rows[2][16], "Maximum");
    EXPECT_EQ(rows[2][17], "107.873");
    EXPECT_EQ(rows[2][9], "");
    // group 2: no member
    EXPECT_EQ(rows[3][6], "0");
    // An empty group still gets its row, with zeros in place of a maximum over no values.
    EXPECT_EQ(rows[3][17], "0");
    // one row per item, no rule
    ASSERT_EQ(overwrite(1), 1) << messages();
    rows = read_csv(file);
    ASSERT_EQ(rows.size(), 4u);
    // The second picked item is solid 2, the same one that stood alone in group 0, so its row
    // differs from g0 just in the rule cell.
    auto item = g0;
    item[16] = "";
    EXPECT_EQ(rows[2], item);
    EXPECT_EQ(rows[1][5], "1");
    EXPECT_EQ(rows[1][8], "0.166667");
    EXPECT_EQ(gets("probe.out_info.fstat"), "Exist(4 columns)");
    // nodes: one node's position, a group's mean
    pick(0, {1, 2, 4}, {0, 0, 1}, {}, 2);
    run();
    ASSERT_EQ(overwrite(0), 1) << messages();
    rows = read_csv(file);
    ASSERT_EQ(rows.size(), 3u);
    // Six cells are compared, so that the check also covers the element number next to the
    // position.
    EXPECT_EQ((std::vector<std::string>(rows[1].begin(), rows[1].begin() + 6)),
              (std::vector<std::string>{"", "2", "0.5", "0.5", "0", ""}));
    EXPECT_EQ((std::vector<std::string>(rows[2].begin(), rows[2].begin() + 5)),
              (std::vector<std::string>{"5", "", "1", "1", "1"}));
    // a group outside the count refuses the grouped file and keeps the last one
    const std::string before = slurp(file);
    // Two groups allow the numbers 0 and 1; the second node claims 3.
    pick(0, {1, 2}, {0, 3}, {}, 2);
    run();
    // Leaves in the record only what the file request itself reports.
    clear_records();
    EXPECT_EQ(overwrite(0), 0);
    EXPECT_EQ(reports(), chain("probe_prop", {"group number is out of range.", "KZfunc_probe_prop_out_file"}));
    EXPECT_EQ(slurp(file), before);
}
