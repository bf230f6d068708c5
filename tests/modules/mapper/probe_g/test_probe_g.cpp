// probe_geom on a small network: the text of picked nodes and elements of a hand-made mesh, the highlight, and the
// 16-column CSV files read back with python3's csv module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modules/mapper/common/probe_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;

// Fixture of the probe_geom tests: it builds the property mesh, wires the module to that mesh and
// to the pick, and points it at a CSV file. The tests then describe a pick, run the network, and
// compare the text lines, the cell counts of the highlight, the reports or the file read back.
class ProbeGeom : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        build_prop();
        add("probe_geom", "probe", "in => <-.prop; model_in => <-.pick;");
        file = path("geom.csv");
        set("probe.filename", file);
    }
    Strings info() { return texts("probe.out_info.information"); }
    std::string file;
};

}  // namespace

TEST_F(ProbeGeom, TextsPerKind) {
    // numbs holds zero-based item numbers, and lists holds their corner nodes in one flat array,
    // three per shell and four per solid. The texts count from 1, so node 1 is shown as NO. 2.
    struct Row {
        int kind;
        std::vector<int> numbs, lists;
        Strings want;
        std::vector<int> cells;
    };
    // Kind 0 is nodes, 1 shells, 2 solids. The size is a sum and the centre a plain mean of the
    // items' centres: the two shells give 0.5 + 0.866 = 1.366 mm2 and z = (0 + 1/3) / 2 = 0.167.
    const Row rows[] = {
        {0, {1}, {}, {"## Node Information ##", "Number of Groups : 1", "Node NO. : 2", "Coordinate : (1.000 , 0.000 , 0.000)"}, {1}},
        {0, {1, 2}, {}, {"## Node Information(Average) ##", "Number of Groups : 1", "Number of Nodes : 2",
                         "Coordinate : (0.500 , 0.500 , 0.000)"}, {2}},
        {1, {0, 1}, {0, 1, 2, 1, 2, 4},
         {"## Element Information(Ave.) ##", "Number of Groups : 1", "Number of Element : 2", "Area(mm2) : 1.366",
          "Constructed by nodes : (*** *** ***)", "Coordinate of Center : (0.500 , 0.500 , 0.167)"}, {2}},
        {2, {1}, {1, 2, 3, 4},
         {"## Element Information ##", "Number of Groups : 1", "Element NO. : 2", "Volume(mm3) : 0.333",
          "Constructed by nodes : (2 3 4 5)", "Coordinate of Center : (0.500 , 0.500 , 0.500)"}, {1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        pick(r.kind, r.numbs, std::vector<int>(r.numbs.size(), 0), r.lists);
        run();
        EXPECT_EQ(info(), r.want);
        EXPECT_EQ(cell_counts("probe.out"), r.cells);
    }
    // nothing picked: one line, the display left as it was
    set("pick.accept", 0);
    // The single cell expected after this run is the solid of the table's last row.
    run();
    EXPECT_EQ(info(), Strings{"## No Output ##"});
    EXPECT_EQ(cell_counts("probe.out"), std::vector<int>{1});
    japanese();
    pick(0, {1}, {0});
    run();
    EXPECT_EQ(info()[0], "### 節点情報 ###");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeGeom, GroupedAndPerItemFiles) {
    // the header: the three formats
    char h[1024];
    std::string header;
    std::snprintf(h, sizeof h, "%s , %s , %s-X , %s-Y , %s-Z ", "Node NO.", "Number of Nodes", "Coordinate", "Coordinate",
                  "Coordinate");
    header += h;
    std::snprintf(h, sizeof h, ", %s , %s , %s , %s ", "Element NO.", "Number of Element", "Area(mm2)", "Volume(mm3)");
    header += h;
    std::snprintf(h, sizeof h, ", %s-1 , %s-2 , %s-3 , %s-4 , %s-X , %s-Y , %s-Z\n", "Constructed by nodes",
                  "Constructed by nodes", "Constructed by nodes", "Constructed by nodes", "Coordinate of Center",
                  "Coordinate of Center", "Coordinate of Center");
    header += h;
    // The carriage return goes in front of the final newline, because the file ends its lines with
    // CRLF.
    header.insert(header.size() - 1, "\r");
    // solids 1 and 2 in group 0, solid 2 again in group 2, group 1 empty
    pick(2, {0, 1, 1}, {0, 0, 2}, {0, 1, 2, 3, 1, 2, 3, 4, 1, 2, 3, 4}, 3);
    run();
    // 0 asks for one row per group; 1, further down, asks for one row per picked item.
    ASSERT_EQ(overwrite(0), 1) << messages();
    EXPECT_EQ(slurp(file).substr(0, header.size()), header);
    Rows rows = read_csv(file);
    ASSERT_EQ(rows.size(), 4u);
    for (auto& r : rows) EXPECT_EQ(r.size(), 16u);
    // the group's own volume, not that of the whole pick
    EXPECT_EQ(rows[1], (Strings{"", "", "", "", "", "", "2", "", "0.5", "", "", "", "", "0.375", "0.375", "0.375"}));
    EXPECT_EQ(rows[2], (Strings{"", "", "", "", "", "", "0", "", "0", "", "", "", "", "0", "0", "0"}));
    // A group with one member shows that item's own number and corners instead of a count.
    EXPECT_EQ(rows[3], (Strings{"", "", "", "", "", "2", "", "", "0.333333", "2", "3", "4", "5", "0.5", "0.5", "0.5"}));
    // The number counts lines, header included: 1 + 3 groups = 4.
    EXPECT_EQ(gets("probe.out_info.fstat"), "Exist(4 columns)");
    ASSERT_EQ(overwrite(1), 1) << messages();
    rows = read_csv(file);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (Strings{"", "", "", "", "", "1", "", "", "0.166667", "1", "2", "3", "4", "0.25", "0.25", "0.25"}));
    // shells and nodes
    pick(1, {1}, {0}, {1, 2, 4});
    run();
    ASSERT_EQ(overwrite(0), 1);
    // A shell fills the area cell (index 7), a solid the volume cell (index 8).
    EXPECT_EQ(read_csv(file)[1], (Strings{"", "", "", "", "", "2", "", "0.866025", "", "2", "3", "5", "", "0.666667",
                                          "0.666667", "0.333333"}));
    pick(0, {1, 2, 4}, {0, 0, 1}, {}, 2);
    run();
    ASSERT_EQ(overwrite(0), 1);
    rows = read_csv(file);
    // Nodes 1 and 2 lie at (1, 0, 0) and (0, 1, 0), so their group's mean is (0.5, 0.5, 0).
    EXPECT_EQ(rows[1], (Strings{"", "2", "0.5", "0.5", "0", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(rows[2], (Strings{"5", "", "1", "1", "1", "", "", "", "", "", "", "", "", "", "", ""}));
    // an item outside the groups refuses the grouped file and keeps the last one
    const std::string before = slurp(file);
    pick(0, {1, 2}, {0, 2}, {}, 2);
    run();
    clear_records();
    // With two groups the valid numbers are 0 and 1; the second node claims group 2.
    EXPECT_EQ(overwrite(0), 0);
    EXPECT_EQ(reports(), chain("probe_geom", {"group number is out of range.", "KZfunc_probe_geom_out_file"}));
    EXPECT_EQ(slurp(file), before);
}

TEST_F(ProbeGeom, BadInputAndANewMesh) {
    pick(0, {1}, {0});
    run();
    ASSERT_EQ(info().size(), 4u);
    FLDset_nspace(obj("prop"), 2);
    run();  // a new mesh: the outputs start again
    clear_records();
    pick(0, {2}, {0});
    // The new pick makes the module read the field again, which now has two dimensions. The
    // expected chain starts with the message and goes outward through the functions that passed
    // the failure on.
    EXPECT_EQ(last_result(run()), 0);
    EXPECT_EQ(reports(), chain("probe_geom", {"nspace is not 3.", "KZfunc_probe_geom_get", "KZfunc_probe_geom_out_strings"}));
    clear_records();
    build_prop();
    // The earlier pick still stands here, yet a rebuilt mesh gives no output until the pick itself
    // changes.
    run();
    EXPECT_EQ(info(), Strings{"## No Output ##"});
    EXPECT_TRUE(cell_counts("probe.out").empty());
    pick(2, {0}, {0}, {0, 1, 2, 9});
    // Solid 0 exists, but corner 9 lies outside the five nodes 0 to 4.
    EXPECT_EQ(last_result(run()), 0);
    EXPECT_EQ(reports(), chain("probe_geom", {"un'match nnodes.", "KZfunc_probe_geom_get", "KZfunc_probe_geom_out_strings"}));
    // nothing picked: no file
    clear_records();
    set("pick.accept", 0);
    run();
    // Having nothing to write counts as success: the result is 1 although no file appears.
    EXPECT_EQ(overwrite(0), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(gets("probe.out_info.fstat"), "New File");
}
