// probe_solv's CSV files on a small network: the grouped and the per-item file read back with python3's csv
// module, the header formats, and what a refused or failed write leaves.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "modules/mapper/common/probe_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Tests drive the module through its probe.* parameters: pick() or set() prepares the inputs,
// run() updates the module, then overwrite(0) writes the grouped file and overwrite(1) the
// per-item file. The result is checked as raw bytes through slurp() or as parsed rows through
// read_csv().
class ProbeSolvCsv : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        add("probe_solv", "probe", "in => <-.result; model_in => <-.pick;");
        // The path is kept here as well as in the module's parameter, so that a test can prefill,
        // read back or look for the very file that is written.
        file = path("probe.csv");
        set("probe.filename", file);
    }
    // Strips spaces only, so a stray CR or tab would still show up in a comparison. " Load-U(N) "
    // gives a = 1 and b = 9, hence substr(1, 9) = "Load-U(N)". A blank text returns before b is
    // used.
    static std::string trim(const std::string& s) {
        const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }
    // The header formats put spaces around the commas, hence the trim. at(0) throws on a file
    // without rows instead of reading past the end.
    static std::vector<std::string> labels(const Rows& rows) {
        std::vector<std::string> out;
        for (auto& l : rows.at(0)) out.push_back(trim(l));
        return out;
    }
    // The empty cells of a row, as 1-based columns.
    static std::vector<int> empty_columns(const std::vector<std::string>& row) {
        std::vector<int> out;
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i].empty()) out.push_back(static_cast<int>(i + 1));
        return out;
    }
    std::string file;
};

// The header of the grouped (per_item false) or the per-item file, made with the writer's format strings.
std::string header(bool per_item, bool en, const char* P, const char* F) {
    auto L = [en](const char* e, const char* j) { return en ? e : j; };
    char buf[4096];
    std::string h;
    const char* d = L("Displacement", "変位");
    if (per_item)
        std::snprintf(buf, sizeof buf, "%s , %s , %s-U , %s-V , %s-W , %s , %s ", L("Node NO.", "節点番号"),
                      L("Number of Nodes", "総節点数"), d, d, d, L("Displacement", "変位の大きさ"),
                      L("Total Displacement", "変位の総量(計)"));
    else
        std::snprintf(buf, sizeof buf, "%s , %s , %s-U , %s-V , %s-W , %s ", L("Node NO.", "節点番号"),
                      L("Number of Nodes", "総節点数"), d, d, d, L("Displacement", "変位の大きさ"));
    h += buf;
    for (const char* q : {L("Load", "荷重"), L("Contact Force", "接触反力"), L("Constraint Force", "外部拘束力"),
                          L("Truss Tension", "トラス張力")}) {
        // Five columns per quantity: three components, the length and the total. The text starts
        // with the comma because the part before it ends without one, and buf is reused, so it
        // must be appended before the next pass.
        std::snprintf(buf, sizeof buf, ", %s-U(%s) , %s-V(%s) , %s-W(%s) , %s(%s) , %s(%s) ", q, F, q, F, q, F,
                      L("Scalar", "大きさ"), F, L("Total", "総量"), F);
        h += buf;
    }
    std::snprintf(buf, sizeof buf, ", %s , %s , %s , %s ", L("Element NO.", "セル番号"), L("Number of Element", "総セル数"),
                  L("Area(mm2)", "面積(mm2)"), L("Volume(mm3)", "体積(mm3)"));
    h += buf;
    // Strains carry no unit, while stresses and the energy density take P. The line ends in a bare
    // LF, which a comparison with the file's bytes has to turn into CR LF.
    std::snprintf(buf, sizeof buf,
                  ", %s , %s(%s) , %s(%s) , %s , %s , %s(%s) , %s(%s) , %s , %s , %s(%s) , %s(%%) , %s(%%) , %s , %s , "
                  "%s\n",
                  L("Processing", "集約タイプ"), L("Max. Principal Stress", "最大主応力"), P,
                  L("Min. Principal Stress", "最小主応力"), P, L("Max. Principal Strain", "最大主ひずみ"),
                  L("Min. Principal Strain", "最小主ひずみ"), L("Equivalent Stress", "相当応力"), P,
                  L("Max. Shear Stress", "最大せん断応力"), P, L("Max. Shear Strain", "最大せん断ひずみ"),
                  L("Equivalent Plastic Strain", "相当塑性ひずみ"), L("Strain Energy Density", "ひずみエネルギー密度"), P,
                  L("Tensile Failure Risk", "引張破壊リスク"), L("Yield Risk", "降伏リスク"),
                  L("Number of Plastic Elements", "    塑性要素数"), L("Number of Crushed Elements", "    圧壊要素数"),
                  L("Number of Cracked Elements", "ひび割れ要素数"));
    h += buf;
    return h;
}

}  // namespace

TEST_F(ProbeSolvCsv, HeadersAreTheFormatsWithCrLfAndTheirColumnCounts) {
    build_result(2);
    pick(0, {1}, {0});
    set("probe.unit_pres", 4);
    set("probe.unit_load", 1);
    run();
    for (bool en : {true, false}) {
        en ? english() : japanese();
        for (int divide : {0, 1}) {
            SCOPED_TRACE(std::to_string(en) + "/" + std::to_string(divide));
            ASSERT_EQ(overwrite(divide), 1) << messages();
            std::string want = header(divide != 0, en, "MPa(N/mm2)", "N");
            // Puts the CR in front of the final LF, so the comparison below covers the line end of
            // the header too.
            want.insert(want.size() - 1, "\r");
            const std::string text = slurp(file);
            EXPECT_EQ(text.substr(0, want.size()), want);
            const Rows rows = read_csv(file);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].size(), divide ? 46u : 45u);
            EXPECT_EQ(rows[1].size(), rows[0].size());
            // every line ends with CR LF
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
            // The 2 agrees with the two lines of the file, header and one node, and is the same
            // for the 45 and the 46 column layout.
            EXPECT_EQ(gets("probe.out_info.fstat"), en ? "Exist(2 columns)" : "既存(2 columns)");
        }
    }
    english();
    // The loop ended with Japanese and divide 1, so that is the file still on disk; english()
    // affects the next write, not this one. These labels must be taken before overwrite(0)
    // replaces the file.
    const auto l = labels(read_csv(file));  // the Japanese per-item file: read the English one again
    ASSERT_EQ(overwrite(0), 1);
    const auto e = labels(read_csv(file));
    // Indices are 0-based here: the grouped file has no displacement total, so Load-U follows
    // directly at index 6, where the per-item file has the total displacement.
    EXPECT_EQ(e[5], "Displacement");
    EXPECT_EQ(e[6], "Load-U(N)");
    EXPECT_EQ(e[10], "Total(N)");
    EXPECT_EQ(e[30], "Processing");
    EXPECT_EQ(e[31], "Max. Principal Stress(MPa(N/mm2))");
    EXPECT_EQ(e[41], "Yield Risk(%)");
    EXPECT_EQ(e[44], "Number of Cracked Elements");
    EXPECT_EQ(l[6], "変位の総量(計)");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolvCsv, GroupedNodeRowsAggregateEachGroup) {
    build_result(2);
    // Picked numbers are 0-based and appear in the file plus one. With three groups declared and
    // members in groups 0 and 1 alone, the last group tests an empty row.
    pick(0, {1, 2, 4}, {0, 0, 1}, {}, 3);
    set("probe.unit_load", 1);
    set("probe.coll_type", 1);
    run();
    ASSERT_EQ(overwrite(0), 1) << messages();
    const Rows rows = read_csv(file);
    ASSERT_EQ(rows.size(), 4u);
    // group 0: nodes 2 and 3 under the maximum: the whole longest vector, the length of the summed vectors
    const auto& g0 = rows[1];
    EXPECT_EQ(g0[0], "");
    EXPECT_EQ(g0[1], "2");
    // The length belongs to the vector shown: sqrt(4 + 4 + 16) = 4.89898.
    EXPECT_EQ((std::vector<std::string>{g0[2], g0[3], g0[4], g0[5]}), (std::vector<std::string>{"2", "-2", "4", "4.89898"}));
    // Loads are converted from kgf to N: 3, 4 and 0 times 9.80665, with length 5 x 9.80665 =
    // 49.0332. The total 50.0043 is sqrt(26) x 9.80665, so it differs from the length of the
    // longest vector.
    EXPECT_EQ((std::vector<std::string>{g0[6], g0[7], g0[8], g0[9], g0[10]}),
              (std::vector<std::string>{"29.42", "39.2266", "0", "49.0332", "50.0043"}));
    EXPECT_EQ(g0[30], "Maximum");
    // group 1: node 5 alone, its own number and values, no totals
    const auto& g1 = rows[2];
    EXPECT_EQ(g1[0], "5");
    EXPECT_EQ(g1[1], "");
    EXPECT_EQ(g1[11], "9.80665");  // contact force (1 0 0) kgf in N
    EXPECT_EQ(g1[30], "");
    // The node count and the total of each of the four force quantities, as 1-based columns; the
    // totals lie five apart from column 11.
    const std::vector<int> totals_empty = {2, 11, 16, 21, 26};
    for (int c : totals_empty) EXPECT_EQ(g1[c - 1], "") << c;
    // group 2: no member
    const auto& g2 = rows[3];
    // An empty group still gets its row, with zeros for the count and the values, unlike the blank
    // cells of a single member.
    EXPECT_EQ(g2[1], "0");
    EXPECT_EQ(g2[2], "0");
    EXPECT_EQ(g2[10], "0");
    for (const auto& r : rows) EXPECT_EQ(r.size(), 45u);
    // Columns 27 to 45 describe elements and stay blank for nodes; column 31 is left out because
    // it names the rule, checked above.
    for (int c = 27; c <= 45; ++c)
        if (c != 31) { EXPECT_EQ(g0[c - 1], "") << c; }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolvCsv, ElementRowsPerLayerRuleAndVersion) {
    struct Row {
        int version, kind, plane, rule, divide;
        std::vector<int> numbs, groups, lists;
        std::vector<std::vector<std::pair<int, std::string>>> want;  // per data row: 1-based column, text
        std::vector<int> empty;                                       // columns empty in every data row
    };
    // Kind 1 takes three nodes per element in lists and kind 2 takes four. Column numbers in the
    // divide case are one higher than in the grouped ones. The group of shells sums the areas, 0.5
    // + 0.866025 = 1.36603, but averages the stress, (4 + 14) / 2 = 9. The last row sums volumes,
    // 1/6 + 1/3 = 0.5.
    const Row rows[] = {
        // one shell per row: its own area, the layer's values, its states
        {1, 1, 2, 0, 1, {0, 1}, {0, 0}, {0, 1, 2, 1, 2, 4},
         {{{28, "1"}, {30, "0.5"}, {32, "(Lower Layer)"}, {33, "4"}, {34, "5"}, {37, "202"}, {44, "0"}, {45, "1"}, {46, "0"}},
          {{28, "2"}, {30, "0.866025"}, {33, "14"}, {44, "0"}, {45, "0"}, {46, "1"}}},
         {1, 2, 27, 29, 31}},
        // a group of shells under the arithmetic mean on the lower layer
        {2, 1, 2, 3, 0, {0, 1}, {0, 0}, {0, 1, 2, 1, 2, 4},
         {{{28, "2"}, {29, "1.36603"}, {31, "Ave.(Arithmetic)(Lower Layer)"}, {32, "9"}, {36, "207"}, {43, "1"}, {44, "0"}, {45, "0"}}},
         {1, 2, 27, 30}},
        // solids per group: a single member shows its own number and values without a rule
        {2, 2, 0, 0, 0, {1, 0}, {0, 1}, {1, 2, 3, 4, 0, 1, 2, 3},
         {{{27, "2"}, {30, "0.333333"}, {31, ""}, {32, "10"}, {36, "210"}, {45, "0"}},
          {{27, "1"}, {30, "0.166667"}, {32, "0"}, {36, "200"}, {45, "1"}}},
         {1, 2, 28, 29}},
        // a version without cell values leaves the value cells empty
        {3, 2, 0, 1, 0, {0, 1}, {0, 0}, {0, 1, 2, 3, 1, 2, 3, 4},
         {{{28, "2"}, {30, "0.5"}, {31, "Maximum"}}},
         {32, 36, 42, 43, 44, 45}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.version) + "/" + std::to_string(r.kind) + "/" + std::to_string(r.rule));
        build_result(r.version, {2, 9}, {1, 0});
        // The expected row count serves as the group count, since a grouped file has one row per
        // group. In the divide case both shells are in group 0 and still give two rows.
        pick(r.kind, r.numbs, r.groups, r.lists, static_cast<int>(r.want.size()), r.plane);
        set("probe.coll_type", r.rule);
        run();
        ASSERT_EQ(overwrite(r.divide), 1) << messages();
        const Rows got = read_csv(file);
        ASSERT_EQ(got.size(), r.want.size() + 1);
        for (size_t i = 0; i < r.want.size(); ++i) {
            const auto& row = got[i + 1];
            ASSERT_EQ(row.size(), r.divide ? 46u : 45u);
            for (auto& [c, text] : r.want[i]) EXPECT_EQ(row[c - 1], text) << "row " << i << " column " << c;
            for (int c : r.empty) EXPECT_EQ(row[c - 1], "") << "row " << i << " column " << c;
            // The node value columns stay blank for elements in both layouts.
            for (int c = 3; c <= 26; ++c) EXPECT_EQ(row[c - 1], "") << c;
        }
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolvCsv, RefusedWritesKeepThePreviousFile) {
    build_result(2);
    write(file, "old\r\n");
    struct Row {
        const char* what;
        std::vector<int> groups;
        int ngroup;
    };
    // With two groups the valid numbers are 0 and 1, so 2 is just past the end. With no groups
    // even 0 is out of range.
    const Row rows[] = {{"group beyond the count", {0, 2}, 2}, {"negative group", {-1, 0}, 2}, {"no groups", {0, 0}, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        pick(0, {1, 2}, r.groups, {}, r.ngroup);
        run();
        // Drops what run() may have reported, so that the check below sees the messages of the
        // write alone.
        clear_records();
        EXPECT_EQ(overwrite(0), 0);
        EXPECT_EQ(reports(), chain("probe_solv", {"group number is out of range.", "KZfunc_probe_solv_out_file"}));
        EXPECT_EQ(slurp(file), "old\r\n");
    }
    // the per-item file has no groups to refuse
    clear_records();
    // The last pick, with zero groups, is still in place, yet the write succeeds and replaces the
    // old text: three rows are the header and two nodes.
    EXPECT_EQ(overwrite(1), 1);
    EXPECT_EQ(read_csv(file).size(), 3u);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolvCsv, NothingPickedOrNoFolderWritesNothing) {
    build_result(2);
    set("pick.accept", 0);
    run();
    // Having nothing to write counts as success, not as an error: the call returns 1, no file
    // appears and no message is reported.
    ASSERT_EQ(overwrite(0), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(gets("probe.out_info.fstat"), "New File");
    pick(0, {1}, {0});
    run();
    set("probe.filename", path("missing/probe.csv"));
    // A folder that does not exist is not created either. The call again returns 1, and the file
    // state text is what tells the user.
    ASSERT_EQ(overwrite(1), 1);
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
    EXPECT_EQ(gets("probe.out_info.fstat"), "Unwritable");
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ProbeSolvCsv, AFailedWriteIsReportedAndKeepsThePreviousFile) {
    build_result(2);
    pick(0, {1}, {0});
    run();
    write(file, "old\r\n");
    // files may grow to 64 bytes only: the header does not fit
    int r = 0;
    {
        // The limit lives in its own block so that it is lifted before the checks below; r is
        // declared outside to carry the result out.
        kz_test::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        r = overwrite(0);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(reports(), chain("probe_solv", {"file write error!", "KZfunc_probe_solv_out_file"}));
    EXPECT_EQ(slurp(file), "old\r\n");
    // no temporary file is left beside it
    int n = 0;
    // Counts all entries of the test's folder: the old file must be the single one.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path(""))) ++n;
    EXPECT_EQ(n, 1);
}
