// write_graph: graph curves exported as CSV.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

namespace {

// Exercises write_graph end to end on a small graph group. The fixture links the module to gdraw,
// curves() fills that group, and write() raises go_write and runs the network. The tests then
// compare run.csv byte for byte, so line ends and number format count too. The module is given
// run.txt, yet the output is looked for under the .csv extension.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Graph : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("group Kgraph { int npnt = 0; int no; float xval[npnt]; float yval[npnt]; };\n"
             "group Kgdraw { int ndata = 0; string title; string xlabel; string ylabel; string datalab[ndata];"
             " Kgraph data[ndata]; };\nKgdraw gdraw;");
        add("write_graph", "wg", "in => <-.gdraw;");
        set("wg.filename", dir.file("run.txt"));
    }
    // Curves as lists of (x, y) points.
    void curves(const std::vector<std::vector<std::pair<float, float>>>& c) {
        OMobj_id g = obj("gdraw");
        ASSERT_EQ(KZvacs_set_gdraw_main(g, static_cast<int>(c.size()), "Knee", "Step", "Load"), 1);
        for (size_t i = 0; i < c.size(); ++i) {
            ASSERT_EQ(KZvacs_set_gdraw_data_npnt(g, static_cast<int>(i), static_cast<int>(c[i].size())), 1);
            // A curve without points still has its count of 0 stored above; only the fetching and
            // filling of its arrays is left out.
            if (c[i].empty()) continue;
            float *x = nullptr, *y = nullptr;
            ASSERT_EQ(KZvacs_setp_gdraw_data_points(g, static_cast<int>(i), static_cast<int>(i), &x, &y), 1);
            for (size_t j = 0; j < c[i].size(); ++j) x[j] = c[i][j].first, y[j] = c[i][j].second;
            KZvacs_free_array(x), KZvacs_free_array(y);
        }
    }
    int write() {
        set("wg.go_write", geti("wg.go_write") + 1);
        auto ran = run();
        // -9 means that not exactly one module ran, which keeps it apart from the module's own
        // results 0 and 1.
        return ran.size() == 1 ? ran[0].result : -9;
    }
    kz_test::TempDir dir;
};

}  // namespace

TEST_F(Graph, WritesEveryCurveAsCsv) {
    curves({{{1, 10.5f}, {2, 11}}, {{1, 20}, {2, 21.25f}}});
    ASSERT_EQ(write(), 1);
    // Points with the same index share a row: x = 1 with 10.5 and 20 gives "1,10.5,20".
    EXPECT_EQ(slurp(dir.file("run.csv")), "Knee\r\nStep,Load_01,Load_02\r\n1,10.5,20\r\n2,11,21.25\r\n");
    EXPECT_TRUE(reports().empty()) << messages();

    // more than ten curves, a float 0.1 and a value above a million
    std::vector<std::vector<std::pair<float, float>>> many(12, {{0.1f, 1234567.0f}});
    curves(many);
    ASSERT_EQ(write(), 1);
    const std::string text = slurp(dir.file("run.csv"));
    EXPECT_NE(text.find(",Load_12\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0.1,1.23457e+06,"), std::string::npos) << text;

    // Two curves of zero points are accepted, unlike the list without curves that the next test
    // expects to be refused.
    curves({{}, {}});  // no points: the title and header lines only
    ASSERT_EQ(write(), 1);
    EXPECT_EQ(slurp(dir.file("run.csv")), "Knee\r\nStep,Load_01,Load_02\r\n");
}

TEST_F(Graph, RefusedGraphsLeaveTheFileAlone) {
    std::ofstream(dir.file("run.csv")) << "earlier";
    struct Case {
        std::vector<std::vector<std::pair<float, float>>> c;
        const char* text;
    };
    // The second case has point counts 2, 2 and 1, so only the last curve breaks the match.
    const std::vector<Case> cases = {
        {{}, " write_graph : Error!! graph data isnot none."},
        {{{{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, {{1, 1}}}, " write_graph : Error!! graph points isnot match."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        curves(c.c);
        EXPECT_EQ(write(), 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{c.text, " write_graph : Error!! KZfunc_write_graph"}));
        EXPECT_EQ(slurp(dir.file("run.csv")), "earlier");
        // Reports are compared as a whole list, so those of this case must be gone before the
        // next.
        clear_records();
    }
}
