// multi_calc: value profiles read from the project's CT and ROI files, and their windows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "project_files.h"

namespace {

// Every test follows one order: write the files, start the module in a mode, name the project,
// then run again after a change of refresh, area or line. "stock" receives the whole profile and
// "out" the part of it inside the percentage window, so the tests compare both groups.
class MultiCalc : public ModuleTest {
protected:
    // The field `line` is created first, without nodes, because the module refers to it by name.
    // Modes 0, 1 and 2 fill the md1, md2 and md3 results in turn.
    void start(int mode) {
        load("Field line { nspace = 2; };");
        m = add("multi_calc", "calc", "line_in => <-.line; mode = " + std::to_string(mode) + ";");
    }
    // The CT file must be on disk before this call, since the run it makes reads the slices from
    // it.
    void open_project() {
        set("calc.filename", files.base());
        run();
    }
    std::vector<double> v(const std::string& path) { return values(path); }
    // The line of set 3 from (x0, y0) to (x1, y1).
    void line(float x0, float y0, float x1, float y1) {
        // The field has two coordinates per node, so the four floats are two points. They are
        // distances, not node indices: with a spacing of 0.5, x = 1.5 is column 3.
        OMobj_id l = obj("line");
        float xy[4] = {x0, y0, x1, y1};
        ASSERT_EQ(FLDset_nnodes(l, 2), 1);
        ASSERT_EQ(FLDset_coord(l, xy, 4, OM_SET_ARRAY_COPY), 1);
    }
    kz_test::ProjectFiles files;
    OMobj_id m;
};

TEST_F(MultiCalc, InitialisationFollowsTheFileName) {
    // The volume has 5 slices but the crop box keeps k 1 to 3, so zdims must become 3 and not 5.
    files.ct(4, 4, 5, [](int, int, int) { return 0; }, {0, 3, 0, 3, 1, 3});
    start(0);
    EXPECT_EQ(geti("calc.zdims"), 1);
    open_project();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("calc.zdims"), 3);
    EXPECT_EQ(geti("calc.init_sync"), 1);
    // Opening a project computes no profile, so the point counts stay 0 until a refresh.
    for (const char* g : {"stock", "out"})
        for (const char* n : {"md1_npnt", "md2_npnt", "md3_npnt"}) EXPECT_EQ(geti(std::string("calc.") + g + "." + n), 0);
    set("calc.filename", "");
    run();
    EXPECT_EQ(geti("calc.zdims"), 1);
    set("calc.filename", files.base() + ".gone/prj.sys");
    // The name now points into a folder that does not exist. The failed read is reported first,
    // then the step that called it, and the run returns 0.
    auto ran = run();
    EXPECT_EQ(ran.at(0).result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" multi_calc : Error!! KZforms_read_ctm_zslice",
                                                   " multi_calc : Error!! KZfunc_multi_calc_initialize"}));
}

TEST_F(MultiCalc, HistogramOverTheRoiNodes) {
    // a 6 x 5 x 3 volume cropped to i 1..4, j 1..3, k 0..1; the ROI holds the crop box's 4 x 3 x 2 nodes
    auto value = [](int i, int j, int k) {
        // Nodes outside the crop box hold 999, so a read beyond the box would stretch the range.
        // No node holds 251, which gives an empty bin in the middle.
        if (i < 1 || i > 4 || j < 1 || j > 3 || k > 1) return 999;
        return (i + j + k) % 3 == 0 ? 252 : 250;
    };
    auto bits = [](int i, int j, int) { return i == 0 ? 1 : j == 2 ? 4 : 0; };  // groups 1 and 3
    files.ct(6, 5, 3, value, {1, 4, 1, 3, 0, 1});
    files.roi(4, 3, 2, bits);
    int count[3] = {0, 0, 0};
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                if (bits(i, j, k)) ++count[value(i + 1, j + 1, k) - 250];
    start(0);
    open_project();
    set("calc.refresh", 1);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    ASSERT_EQ(geti("calc.stock.md1_npnt"), 3);
    EXPECT_EQ(v("calc.stock.md1_xval"), (std::vector<double>{250, 251, 252}));
    EXPECT_EQ(v("calc.stock.md1_yval"), (std::vector<double>{double(count[0]), 0, double(count[2])}));
    // A range is lowest x, lowest y, highest x, highest y. The empty bin makes the lowest y 0, and
    // the highest is 8.
    EXPECT_EQ(v("calc.stock.md1_range"), (std::vector<double>{250, 0, 252, double(std::max(count[0], count[2]))}));
    EXPECT_EQ(v("calc.out.md1_yval"), v("calc.stock.md1_yval"));
    EXPECT_EQ(geti("calc.out.mode"), 0);

    // one single CT value among the ROI nodes: no result
    files.ct(6, 5, 3, [](int, int, int) { return 250; }, {1, 4, 1, 3, 0, 1});
    set("calc.refresh", 0);
    set("calc.refresh", 1);
    // The project is not opened again, so the refresh itself has to read the new CT values.
    // Keeping the earlier ones would give 3 points again.
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("calc.stock.md1_npnt"), 0);
    EXPECT_EQ(geti("calc.out.md1_npnt"), 0);
}

TEST_F(MultiCalc, RoiOfAnotherSizeIsReported) {
    // The CT crop box has 24 nodes and the ROI 36. The refresh run fails on this and leaves the
    // profile empty.
    files.ct(4, 3, 2, [](int i, int, int) { return i; }, {0, 3, 0, 2, 0, 1});
    files.roi(4, 3, 3, [](int, int, int) { return 1; });
    start(0);
    open_project();
    set("calc.refresh", 1);
    auto ran = run();
    EXPECT_EQ(ran.at(0).result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" multi_calc : Error!! un'match ROI-nnodes and CT-nnodes.",
                                                   " multi_calc : Error!! KZfunc_multi_calc_stock1"}));
    EXPECT_EQ(geti("calc.stock.md1_npnt"), 0);
}

TEST_F(MultiCalc, Windows) {
    // 11 consecutive CT values 100 ... 110, the value v held by v - 99 nodes
    files.ct(11, 11, 1, [](int i, int j, int) { return j <= i ? 100 + i : 0; }, {0, 10, 0, 10, 0, 0});
    // The ROI leaves out the nodes with j > i, whose CT value is 0. Counting them would start the
    // histogram at 0 instead of 100.
    files.roi(11, 11, 1, [](int i, int j, int) { return j <= i ? 1 : 0; });
    start(0);
    open_project();
    set("calc.refresh", 1);
    run();
    ASSERT_EQ(geti("calc.stock.md1_npnt"), 11);
    struct Case {
        int permin, permax, first, last;
    };
    // With positions 0 to 10, 20 and 50 percent select positions 2 to 5, the values 102 to 105.
    // Swapped limits give the same window, limits outside 0 to 100 are clamped, and a window of
    // one point is widened to two: upward at position 0, downward at 5 and 10.
    const Case cases[] = {
        {20, 50, 102, 105}, {50, 20, 102, 105}, {0, 0, 100, 101}, {100, 100, 109, 110},
        {50, 50, 104, 105}, {0, 100, 100, 110}, {-20, 300, 100, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.permin << " .. " << c.permax);
        set("calc.permin", c.permin);
        set("calc.permax", c.permax);
        // Only the percentages change between cases, so "out" has to be cut again without a new
        // refresh.
        run();
        std::vector<double> x, y;
        for (int v = c.first; v <= c.last; ++v) x.push_back(v), y.push_back(v - 99);
        EXPECT_EQ(v("calc.out.md1_xval"), x);
        EXPECT_EQ(v("calc.out.md1_yval"), y);
        // The range belongs to the window: for 102 to 105 it is {102, 3, 105, 6}, not the limits
        // of the whole histogram.
        EXPECT_EQ(v("calc.out.md1_range"), (std::vector<double>{x.front(), y.front(), x.back(), y.back()}));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MultiCalc, HistogramOfAnArea) {
    // In slice k, pixel p = i + 3j has the value 10k + p, so each pixel of slice 2 has its own bin
    // from 20 to 25.
    files.ct(3, 2, 3, [](int i, int j, int k) { return 10 * k + i + 3 * j; }, {0, 2, 0, 1, 0, 2});
    image2d("area", 3, 2, {1, 0, 1, 0, 0, 1});  // pixels 0, 2 and 5
    image2d("small", 2, 2, {1, 1, 1, 1});
    start(1);
    set("calc.plane", 2);
    open_project();
    load("calc { area_in => <-.area; };");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    // slice 2: values 20, 22 and 25
    ASSERT_EQ(geti("calc.stock.md2_npnt"), 6);
    EXPECT_EQ(v("calc.stock.md2_yval"), (std::vector<double>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(v("calc.out.md2_xval"), (std::vector<double>{20, 21, 22, 23, 24, 25}));
    load("calc { area_in => <-.small; };");  // another size than the crop box: no result, no report
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(geti("calc.stock.md2_npnt"), 0);

    // This area has the crop box's 3 x 2 size, so only its data type is wrong. Unlike a wrong
    // size, that is reported and the run returns 0.
    load("Field_Unif shorts { nspace = 2; ndim = 2; };");
    OMobj_id f = obj("shorts");
    const int dims[2] = {3, 2};
    ASSERT_EQ(FLDset_dims(f, dims), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "", ""), 1);
    std::vector<short> s(6, 1);
    ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(s.data()), DTYPE_SHORT, 6, OM_SET_ARRAY_COPY), 1);
    load("calc { area_in => <-.shorts; };");
    auto ran = run();
    EXPECT_EQ(ran.at(0).result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" multi_calc : Error!! node_data_type is not BYTE.",
                                                   " multi_calc : Error!! KZfunc_multi_calc_stock2"}));
}

TEST_F(MultiCalc, ProfileAlongALine) {
    files.ct(4, 4, 1, [](int i, int, int) { return 10 * i; }, {0, 3, 0, 3, 0, 0});
    start(2);
    set("calc.divide", 4);
    open_project();
    struct Case {
        std::array<float, 4> line;
        std::vector<double> x, y;
    };
    // "divide" is the number of samples, both ends included. A length of 4.5 with 4 samples gives
    // steps of 1.5, and the sample at 1.5 lies midway between 10 and 20, hence 15. The x values
    // are distances from the first point, so a reversed line still counts up from 0.
    const Case cases[] = {
        {{0, 1, 3, 1}, {0, 1, 2, 3}, {0, 10, 20, 30}},
        {{0, 1, 4.5f, 1}, {0, 1.5, 3, 4.5}, {0, 15, 30, 30}},  // beyond the grid: the edge value
        {{3, 3, 0, 3}, {0, 1, 2, 3}, {30, 20, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line[0] << "," << c.line[1] << " - " << c.line[2] << "," << c.line[3]);
        line(c.line[0], c.line[1], c.line[2], c.line[3]);
        run();
        ASSERT_EQ(geti("calc.stock.md3_npnt"), 4);
        EXPECT_EQ(v("calc.stock.md3_xval"), c.x);
        EXPECT_EQ(v("calc.stock.md3_yval"), c.y);
        EXPECT_EQ(v("calc.out.md3_yval"), c.y);
        EXPECT_EQ(v("calc.stock.md3_range"), (std::vector<double>{0, 0, c.x.back(), 30}));
    }
    // no result: a line of two equal points, or fewer than two samples
    line(1, 1, 1, 1);
    run();
    EXPECT_EQ(geti("calc.stock.md3_npnt"), 0);
    set("calc.divide", 1);
    line(0, 0, 3, 3);
    run();
    EXPECT_EQ(geti("calc.stock.md3_npnt"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MultiCalc, ProfileAcrossAStepEdge) {
    files.ct(6, 3, 1, [](int i, int, int) { return i < 3 ? 0 : 100; }, {0, 5, 0, 2, 0, 0}, 1, 0.5, 0.5);
    start(2);
    set("calc.divide", 5);
    open_project();
    line(0.25f, 0.5f, 2.25f, 0.5f);  // across columns at x = 0, 0.5, ... 2.5; the step between 1.0 and 1.5
    run();
    EXPECT_EQ(v("calc.stock.md3_xval"), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    // The samples lie at x = 0.25, 0.75, 1.25, 1.75 and 2.25. The third is halfway between the
    // columns at 1.0 and 1.5, so it gets 50.
    EXPECT_EQ(v("calc.stock.md3_yval"), (std::vector<double>{0, 0, 50, 100, 100}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MultiCalc, OneColumnCropBoxGivesNoProfile) {
    // The crop box is one column wide. The line has length 3 and three samples are asked for, so
    // only the box prevents a profile, and this counts as success with no result.
    files.ct(4, 4, 1, [](int i, int, int) { return i; }, {2, 2, 0, 3, 0, 0});
    start(2);
    set("calc.divide", 3);
    open_project();
    line(0, 0, 0, 3);
    auto ran = run();
    EXPECT_EQ(ran.at(0).result, 1);
    EXPECT_EQ(geti("calc.stock.md3_npnt"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace

namespace {

TEST_F(MultiCalc, TheGraphShowsTheWindow) {
    files.ct(4, 4, 1, [](int i, int, int) { return 10 * i; }, {0, 3, 0, 3, 0, 0});
    start(2);
    set("calc.divide", 4);
    open_project();
    load("group view_group { };\nview_group view;");
    kz::gfx::attach_window(obj("view"), 120, 70);
    add("multi_hist", "graph", "in => <-.calc.out; view_in => <-.view;");
    line(0, 1, 3, 1);
    auto ran = run();
    // One run updates both modules, calc first, because the graph reads calc.out.
    ASSERT_EQ(names(ran), (std::vector<std::string>{"calc", "graph"}));
    EXPECT_EQ(geti("graph.info.mode"), 2);
    EXPECT_EQ(geti("graph.info.nnodes"), 4);
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_max"), 3.0);
    set("calc.permin", 50);  // the window: samples 1 ... 3
    run();
    // Half of the last position 3 is 1.5, which is taken down to 1, so samples 1, 2 and 3 remain
    // and the axis starts at 1.0.
    EXPECT_EQ(geti("graph.info.nnodes"), 3);
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_min"), 1.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
