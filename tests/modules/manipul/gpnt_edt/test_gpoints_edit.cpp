// The module "gpoints_edit" on a small network: the cursor reset to the model's centre and moved along world and
// local axes, onto a pick and to typed coordinates; points added, reordered, deleted, written to a point-list file
// and read back; the 300-point limit; the drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ixforms/KZixforms_gpoint.h"
#include "module_fixture.h"

namespace {

class GpointsEdit : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("gpoints_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        tet_mesh("model", 2, 2, 2);  // 0 .. 2 on every axis
        add("gpoints_edit", "ge", "in => <-.model; radii = 0.25;");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ModuleTest::TearDown();
    }
    int last() {
        auto ran = run();
        return ran.empty() ? -1 : ran.back().result;
    }
    int press(const std::string& name) {
        set("ge." + name, geti("ge." + name) + 1);
        return last();
    }
    std::vector<double> cursor() { return {getr("ge.mat_xlate"), getr("ge.mat_ylate"), getr("ge.mat_zlate")}; }
    int nnodes(const std::string& f) {
        int n = -1;
        FLDget_nnodes(obj(f), &n);
        return n;
    }
    std::filesystem::path dir_;
};

TEST_F(GpointsEdit, CursorMovesAndTheListRoundTripsThroughAFile) {
    EXPECT_EQ(cursor(), (std::vector<double>{1, 1, 1}));  // the model's centre
    EXPECT_EQ(nnodes("ge.geom2_out"), 78);

    // world moves (mode 1), then add
    set("ge.mat_mode0", 1);
    set("ge.mat_xtrans", 2.0);
    ASSERT_EQ(last(), 1);
    EXPECT_EQ(cursor(), (std::vector<double>{3, 1, 1}));
    ASSERT_EQ(press("list_add"), 1);
    set("ge.mat_ztrans", -1.0);
    last();
    ASSERT_EQ(press("list_add"), 1);
    // a pick in mode 2, typed coordinates in mode 3
    set("ge.mat_mode0", 2);
    set("ge.pick_act", 1);
    set_array<float>("ge.pick_in", OM_TYPE_FLOAT, {5, 6, 7});
    last();
    EXPECT_EQ(cursor(), (std::vector<double>{5, 6, 7}));
    press("list_add");
    set("ge.mat_mode0", 3);
    set("ge.mat_xlate", -1.0);
    press("mat_golate");
    press("list_add");
    EXPECT_EQ(geti("ge.stock.ncoord"), 4);
    EXPECT_EQ(values("ge.stock.coords"), (std::vector<double>{3, 1, 1, 3, 1, 0, 5, 6, 7, -1, 6, 7}));

    // move point 2 up, delete point 3; moving the first up does nothing
    set("ge.list_sele", 2);
    press("list_up");
    set("ge.list_sele", 1);
    press("list_up");
    set("ge.list_sele", 3);
    press("list_del");
    EXPECT_EQ(values("ge.stock.coords"), (std::vector<double>{3, 1, 0, 3, 1, 1, -1, 6, 7}));
    set("ge.list_disp", 1);
    last();
    EXPECT_EQ(nnodes("ge.geom1_out"), 4);  // three points and the cursor

    // written, read back by a plain line parse and by the reader, then loaded into the list
    const std::string file = (dir_ / "points.txt").string();
    set("ge.otname", file);
    ASSERT_EQ(last(), 1) << messages();
    std::ifstream in(file);
    std::string head;
    std::getline(in, head);
    EXPECT_EQ(head.rfind("#VXgroup-points_v60", 0), 0u) << head;
    std::vector<double> numbers;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        for (double v; ls >> v;) numbers.push_back(v);
    }
    ASSERT_GE(numbers.size(), 9u);
    EXPECT_EQ(std::vector<double>(numbers.end() - 9, numbers.end()),
              (std::vector<double>{3, 1, 0, 3, 1, 1, -1, 6, 7}));
    int32_t n = 0;
    float* pts = nullptr;
    ASSERT_EQ(KZixforms_read_gpoint(file.c_str(), &n, &pts), 1);
    EXPECT_EQ(n, 3);
    std::free(pts);
    set("ge.list_sele", 1);
    press("list_del");
    set("ge.inname", file);
    ASSERT_EQ(last(), 1) << messages();
    EXPECT_EQ(values("ge.stock.coords"), (std::vector<double>{3, 1, 0, 3, 1, 1, -1, 6, 7}));
    // a missing file fails and keeps the list
    set("ge.inname", (dir_ / "missing.txt").string());
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(geti("ge.stock.ncoord"), 3);
    EXPECT_EQ(reports(), (std::vector<std::string>{" gpoints_edit : Error!! KZixforms_read_gpoint",
                                                   " gpoints_edit : Error!! KZfunc_gpoints_edit_read"}));
}

TEST_F(GpointsEdit, LocalMovesFollowTheCursorsAxesAndTheListStopsAt300) {
    // a cursor turned 90 degrees about z: its x axis is the world's y
    set_array<float>("ge.xform.mat", OM_TYPE_FLOAT, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    set("ge.mat_xtrans", 1.0);
    last();
    EXPECT_EQ(cursor(), (std::vector<double>{1, 2, 1}));

    std::vector<float> many(3 * 300, 0.5f);
    {
        Quiet q(obj("ge"));
        set("ge.stock.ncoord", 300);
        set_array("ge.stock.coords", OM_TYPE_FLOAT, many);
    }
    clear_records();
    EXPECT_EQ(press("list_add"), 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" gpoints_edit : Error!! (ncoord) parameter is over 300.",
                                                   " gpoints_edit : Error!! KZfunc_gpoints_edit_add"}));
    EXPECT_EQ(geti("ge.stock.ncoord"), 300);
}

}  // namespace
