// The module "gpoints_edit" on a small network: the cursor reset to the model's centre and moved along world and
// local axes, onto a pick and to typed coordinates; points added, reordered, deleted, written to a point-list file
// and read back; the 300-point limit; the drawing.
#include <gtest/gtest.h>

#include <algorithm>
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
    // The first node-data component of a field, as floats (the glyphs' colours).
    std::vector<float> colours(const std::string& f) {
        int type = DTYPE_FLOAT, size = 0;
        char* data = nullptr;
        std::vector<float> out;
        if (FLDget_node_data(obj(f), 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data) return out;
        const float* v = reinterpret_cast<const float*>(data);
        out.assign(v, v + size);
        ARRfree(data);
        return out;
    }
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
    // the selected third point red, the others pale red, the cursor yellow
    EXPECT_EQ(colours("ge.geom1_out"), (std::vector<float>{1, 0.5f, 0.5f, 1, 0.5f, 0.5f, 1, 0, 0, 1, 1, 0}));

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
    // the axes glyph shows the cursor's own axes in local mode only: its red x arrow lies along the world's y in
    // mode 0 and along x in the other modes
    for (int mode : {0, 1, 2, 3}) {
        set("ge.mat_mode0", mode);
        last();
        const std::vector<float> p = coords("ge.geom2_out"), c = colours("ge.geom2_out");
        ASSERT_EQ(p.size(), 3u * 78);
        ASSERT_EQ(c.size(), 3u * 78);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (size_t i = 0; i < 78; ++i) {
            if (c[3 * i] != 1 || c[3 * i + 1] != 0 || c[3 * i + 2] != 0) continue;
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[3 * i + k]), hi[k] = std::max(hi[k], p[3 * i + k]);
        }
        const int along = mode == 0 ? 1 : 0, across = 1 - along;
        EXPECT_GT(hi[along] - lo[along], 2 * (hi[across] - lo[across])) << "mode " << mode;
    }
    set("ge.mat_mode0", 0);
    last();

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

    // a file of 301 points loads its first 300
    const std::string file = (dir_ / "many.txt").string();
    {
        std::ofstream out(file);
        out << "#VXgroup-points_v60\n301\n";
        for (int i = 0; i < 301; ++i) out << i << " 0 0\n";
        out << "END\n";
    }
    clear_records();
    set("ge.inname", file);
    ASSERT_EQ(last(), 1) << messages();
    EXPECT_EQ(geti("ge.stock.ncoord"), 300);
    const std::vector<double> rows = values("ge.stock.coords");
    ASSERT_EQ(rows.size(), 900u);
    EXPECT_EQ(rows[3 * 299], 299);
}

}  // namespace
