// KZrw_contour_slice: the contour-slice parameter file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "test_util.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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
