// write_graph: graph curves exported as CSV; KZrw_contour_slice: the contour-slice parameter file.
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
        return ran.size() == 1 ? ran[0].result : -9;
    }
    kz_test::TempDir dir;
};

}  // namespace

TEST_F(Graph, WritesEveryCurveAsCsv) {
    curves({{{1, 10.5f}, {2, 11}}, {{1, 20}, {2, 21.25f}}});
    ASSERT_EQ(write(), 1);
    EXPECT_EQ(slurp(dir.file("run.csv")), "Knee\r\nStep,Load_01,Load_02\r\n1,10.5,20\r\n2,11,21.25\r\n");
    EXPECT_TRUE(reports().empty()) << messages();

    // more than ten curves, a float 0.1 and a value above a million
    std::vector<std::vector<std::pair<float, float>>> many(12, {{0.1f, 1234567.0f}});
    curves(many);
    ASSERT_EQ(write(), 1);
    const std::string text = slurp(dir.file("run.csv"));
    EXPECT_NE(text.find(",Load_12\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0.1,1.23457e+06,"), std::string::npos) << text;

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
        clear_records();
    }
}

namespace {

class ContourSlice : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        add("KZrw_contour_slice", "cs");
        set("cs.filename_tmp", dir.file("slice.tmp"));
        run();
        clear_records();
    }
    void members(int mode, double rx, double ry, double mn, double mx, double off, int ax, double deg, int above) {
        set("cs.mode", mode), set("cs.rot_x", rx), set("cs.rot_y", ry), set("cs.min", mn), set("cs.max", mx);
        set("cs.offset", off), set("cs.baxis_no", ax), set("cs.degree", deg), set("cs.above", above);
    }
    std::vector<double> read_back() {
        std::vector<double> v = {static_cast<double>(geti("cs.mode")), getr("cs.rot_x"), getr("cs.rot_y"),
                                 getr("cs.min"), getr("cs.max"), getr("cs.offset")};
        v.push_back(geti("cs.baxis_no"));
        v.push_back(getr("cs.degree"));
        v.push_back(geti("cs.above"));
        return v;
    }
    kz_test::TempDir dir;
};

}  // namespace

TEST_F(ContourSlice, WritesOneLineAndReadsItBack) {
    members(2, 30, -15.5, -100, 1500, 0.25, 1, 90, 1);
    set("cs.go_write", 1);
    ASSERT_EQ(run().at(0).result, 1);
    EXPECT_EQ(slurp(dir.file("slice.tmp")), "2 30 -15.5 -100 1500 0.25 1 90 1 ");
    EXPECT_EQ(gets("cs.filename"), dir.file("slice.tmp"));

    members(0, 123.456789, 1e-5, 0, 0, 0, 0, 0, 0);
    set("cs.out_file", dir.file("other.txt"));
    run();
    EXPECT_EQ(slurp(dir.file("other.txt")), "0 123.457 1e-05 0 0 0 0 0 0 ");

    std::ofstream(dir.file("two.txt")) << "2 30 -15.5 -100 1500 0.25 1 90 1 \n5 5 5 5 5 5 5 5 5\n";
    set("cs.in_file", dir.file("two.txt"));
    ASSERT_EQ(run().at(0).result, 1);
    EXPECT_EQ(read_back(), (std::vector<double>{2, 30, -15.5, -100, 1500, 0.25, 1, 90, 1}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(ContourSlice, ReadsLeaveMembersAloneWhenTheyCannot) {
    members(2, 30, -15.5, -100, 1500, 0.25, 1, 90, 1);
    const std::vector<double> before = read_back();
    std::ofstream(dir.file("short.txt")) << "7 1 2 3";  // fewer than nine values
    set("cs.in_file", dir.file("short.txt"));
    EXPECT_EQ(run().at(0).result, 1);
    EXPECT_EQ(read_back(), before);
    set("cs.in_file", dir.file("missing.txt"));
    EXPECT_EQ(run().at(0).result, 0);
    EXPECT_EQ(reports(), std::vector<std::string>{" rw_contour_slice : Error!! KZfunc_read_file"});
    EXPECT_EQ(read_back(), before);
    clear_records();

    // an empty name becomes the file of the step, which cannot be opened: reported, members unchanged
    const struct {
        const char* member;
        const char* report;
    } empty[] = {{"cs.in_file", " rw_contour_slice : Error!! KZfunc_read_file"},
                 {"cs.out_file", " rw_contour_slice : Error!! KZfunc_write_file"}};
    for (const auto& e : empty) {
        SCOPED_TRACE(e.member);
        set(e.member, dir.file("missing.txt"));
        run();
        clear_records();
        set(e.member, "");
        EXPECT_EQ(run().at(0).result, 0);
        EXPECT_EQ(reports(), std::vector<std::string>{e.report});
        EXPECT_EQ(gets("cs.filename"), "");
        EXPECT_EQ(read_back(), before);
        clear_records();
    }

    // a new input file and go_write in one event: the write to the fixed file wins
    set("cs.in_file", dir.file("short.txt"));
    set("cs.go_write", 1);
    run();
    EXPECT_EQ(gets("cs.filename"), dir.file("slice.tmp"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("slice.tmp")));
}
