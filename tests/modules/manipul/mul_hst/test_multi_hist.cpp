// multi_hist: the value profiles as graphs, the mouse read-out of values, peaks and distances, and their stock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "module_fixture.h"
#include "modules/manipul/graph_check.h"

namespace {

using kz_test::axes;
using kz_test::Drawn;
using kz_test::kMagenta;
using kz_test::kYellow;
using kz_test::lines_of;

// Each test fills a result set with result(), then calls start(), which attaches a window and adds
// the module instance "graph". Later changes to the network take effect at the next run().
class MultiHist : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        load("group view_group { };\nview_group view;\nKprofileForm prof;");
    }
    OMobj_id view() { return obj("view"); }
    // Result set `set` (1, 2 or 3) of "prof" with its abscissae and ordinates; "mode" says it came last.
    template <class T>
    void result(int set, const std::vector<T>& x, const std::vector<T>& y, std::vector<T> range = {}) {
        // Sets are counted from 1 but modes from 0: set 3 fills prof.md3_* and selects mode 2,
        // whose read-out appears under graph.info.mode2_*.
        const std::string p = "prof.md" + std::to_string(set) + "_";
        const int type = std::is_same_v<T, int> ? OM_TYPE_INT : OM_TYPE_FLOAT;
        set_int("prof.mode", set - 1);
        set_int(p + "npnt", static_cast<int>(x.size()));
        // An empty result writes its count alone. Without an explicit range it leaves the range of
        // that set unwritten too.
        if (!x.empty()) {
            set_array(p + "xval", type, x);
            set_array(p + "yval", type, y);
        }
        // The default range is ordered low x, low y, high x, high y. It takes the first and last
        // abscissa as the extremes, so x has to ascend.
        if (range.empty() && !x.empty())
            range = {x.front(), *std::min_element(y.begin(), y.end()), x.back(), *std::max_element(y.begin(), y.end())};
        if (!range.empty()) set_array(p + "range", type, range);
    }
    void set_int(const std::string& path, int v) { set(path, v); }
    void start(int w, int h) {
        // The window has to be there before the module is added, because the tests read graph.info
        // right after start() without a run of their own.
        kz::gfx::attach_window(view(), w, h);
        add("multi_hist", "graph", "in => <-.prof; view_in => <-.view;");
    }
    // The curve as a flat list of window pixels x0, y0, x1, y1 and so on, so node i sits at 2 * i
    // and 2 * i + 1.
    std::vector<int> coord() {
        auto v = values("graph.info.coord");
        return std::vector<int>(v.begin(), v.end());
    }
    // State and position are set together and handled by one update. In these tests state 1 puts
    // both markers at x, states 2 and 3 move the second one, and 0 moves neither. Exactly one
    // module may run, so this helper does not suit a network with two instances.
    void mouse(int x, int state) {
        set("graph.mouseState", state);
        set("graph.mouseX", x);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1) << messages();
    }
    // The yellow lines of the last drawing: x of the markers, and the connector's points.
    void marks(std::vector<int>& markers, std::vector<int>& connector) {
        markers.clear();
        connector.clear();
        for (const Drawn& l : lines_of(kz_test::drawn(view()))) {
            if (l.rgb != kYellow) continue;
            // Equal x at both ends means a vertical line, hence a marker. A connector drawn
            // between equal markers would also land here and show up as a third entry.
            if (l.pts[0] == l.pts[2])
                markers.push_back(l.pts[0]);
            else
                connector = l.pts;
        }
        // Forgetting the calls makes the next marks() see only what is drawn after this one.
        kz::gfx::clear_calls(view());
    }
};

TEST_F(MultiHist, ScaleOfTheHistogramGraph) {
    result<int>(1, {0, 1, 2}, {0, 40, 99});
    start(120, 70);  // plot 100 x 50
    EXPECT_TRUE(reports().empty()) << messages();
    // k = 50 / 100: ordinate 0 at y 60, 40 at y 40, 99 at y 10; points 50 pixels apart
    EXPECT_EQ(coord(), (std::vector<int>{10, 60, 60, 40, 110, 10}));
    EXPECT_EQ(geti("graph.info.mode0_min"), 0);
    EXPECT_EQ(geti("graph.info.mode0_max"), 2);
    auto lines = lines_of(kz_test::drawn(view()));
    ASSERT_EQ(lines.size(), 4u);  // the curve, both markers (still at abscissa 0), the axes
    EXPECT_EQ(lines[0].pts, coord());
    EXPECT_EQ(lines[0].rgb, kMagenta);
    EXPECT_EQ(lines[0].width, 2);
    // The marker reaches from one pixel above the plot's top edge down to the base line.
    EXPECT_EQ(lines[1].pts, (std::vector<int>{10, 9, 10, 60}));
    EXPECT_EQ(lines[3].pts, axes(120, 70));
    set("graph.perHigh", 50);  // top 49, k = 1: ordinate 99 above the view, not clipped
    run();
    // The same three counts with k = 1: 60 - 0, 60 - 40 and 60 - 99.
    EXPECT_EQ(coord(), (std::vector<int>{10, 60, 60, 20, 110, -39}));
}

TEST_F(MultiHist, PointsAndColumns) {
    // A last_x of -1 skips the check of the last node, where there are too few points to spread
    // over the columns. The order matters: the single point with range 0..0 expects a maximum of
    // 100, and the empty result after it expects that 100 to stand.
    struct Case {
        int n, nnodes, last_x, max;
    };
    // 500 points: one sample per column, the last column takes the last point; 50 points: 49 * 100 / 49
    const Case cases[] = {{500, 100, 109, 499}, {50, 50, 110, 49}, {1, 1, -1, 100}, {0, 0, -1, 100}};
    start(120, 70);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<int> x(c.n), y(c.n, 1);
        for (int i = 0; i < c.n; ++i) x[i] = i;
        // The range is passed explicitly because result() cannot derive one from an empty list.
        result<int>(1, x, y, {0, 0, std::max(c.n - 1, 0), 1});
        kz::gfx::clear_calls(view());
        run();
        EXPECT_EQ(geti("graph.info.nnodes"), c.nnodes);
        if (c.last_x >= 0) {
            // With 100 nodes this is element 198, the x of the last pair: column 99 plus the
            // margin of 10.
            EXPECT_EQ(coord()[2 * c.nnodes - 2], c.last_x);
        }
        EXPECT_EQ(geti("graph.info.mode0_max"), c.max) << "a result of no points keeps the x range";
        // The axes come last in the drawing, and they are expected even when there is no curve.
        EXPECT_EQ(lines_of(kz_test::drawn(view())).back().pts, axes(120, 70));
    }
    EXPECT_EQ(geti("graph.info.mode0_min"), 0);
}

TEST_F(MultiHist, ProfileScaleWithAndWithoutSampling) {
    std::vector<float> x(200), y(200, 0.0f);
    for (int i = 0; i < 200; ++i) x[i] = 0.5f * i;
    // The only ordinate that is not zero belongs to the first point, so coord()[1] shows its scale
    // directly: 60 - 25 = 35.
    y[0] = 1.0f;
    result<float>(3, x, y, {0, 0, 99.5f, 1});
    start(120, 70);
    EXPECT_EQ(coord()[1], 35) << "more points than columns: k = 50 / (1 + 1)";
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_max"), 99.5);
    result<float>(3, {0, 1}, {1, 0}, {0, 0, 1, 1});
    run();
    EXPECT_EQ(coord(), (std::vector<int>{10, 10, 110, 60})) << "no more points than columns: k = 50 / 1";
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MultiHist, ReadOutOfAbscissae) {
    result<int>(1, {}, {}, {0, 0, 0, 0});  // no points: the markers are written, no peak is searched
    start(120, 70);
    struct Case {
        int min, max, x, v;
    };
    // Integer modes stretch the range by half a unit, truncate toward zero and clamp to the ends.
    // For -500..-100 at x 35 this gives 400.5 * 0.25 - 500 = -399.875, so -399; without the half
    // it would be -400.
    const Case cases[] = {{100, 300, 60, 200}, {100, 300, 110, 300}, {100, 300, 111, 300},
                          {100, 300, 5, 100},  {-500, -100, 35, -399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.x);
        set("graph.info.mode0_min", c.min);
        set("graph.info.mode0_max", c.max);
        mouse(c.x, 1);
        EXPECT_EQ(geti("graph.info.mode0_st1"), c.v);
        EXPECT_EQ(geti("graph.info.mode0_st2"), c.v);
        EXPECT_EQ(geti("graph.info.mode0_stm"), c.v);
    }
    kz::gfx::attach_window(view(), 20, 70);  // no plot width: nothing is read, the view is redrawn
    mouse(80, 1);
    // The value of the last case stands. A read-out at x 80 on a 100 pixel plot would have given
    // -219.
    EXPECT_EQ(geti("graph.info.mode0_st1"), -399);
}

TEST_F(MultiHist, PeakBetweenTheMarkers) {
    std::vector<int> x, y;
    for (int v = 150; v <= 200; ++v) {
        x.push_back(v);
        // Two equal peaks at 180 and 190 test which one wins, and the small count at 175 must not
        // win only because it comes first.
        y.push_back(v == 180 || v == 190 ? 57 : v == 175 ? 10 : 0);
    }
    result<int>(2, x, y);
    start(120, 70);  // x range 150 ... 200: v = trunc(50.5 * (x - 10) / 100 + 150)
    std::vector<int> markers, connector;
    // The press reads 50.5 + 150 = 200.5, so both markers start at 200 and the drag that follows
    // runs downwards. The peak search therefore has to cope with a second marker below the first.
    mouse(110, 1);
    kz::gfx::clear_calls(view());
    mouse(10, 2);  // the window 150 ... 200: the first of the highest counts
    EXPECT_EQ(geti("graph.info.mode1_st1"), 200);
    EXPECT_EQ(geti("graph.info.mode1_st2"), 150);
    EXPECT_EQ(geti("graph.info.mode1_stm"), 180);
    marks(markers, connector);
    EXPECT_EQ(markers, (std::vector<int>{110, 10}));
    EXPECT_EQ(connector, (std::vector<int>{110, 30, 10, 30}));
    mouse(10, 1);
    // 50.5 * 0.4 + 150 = 170.2, so the second marker goes to 170 and the peaks at 175 and above
    // stay outside the window.
    mouse(50, 3);  // 150 ... 170: every count 0, the window's low end
    EXPECT_EQ(geti("graph.info.mode1_stm"), 150);
    mouse(90, 0);  // another state: the markers stay, the peak of [min, min]
    // Position 90 would read 190 if this state moved the marker.
    EXPECT_EQ(geti("graph.info.mode1_st2"), 170);
    EXPECT_EQ(geti("graph.info.mode1_stm"), 150);
    kz::gfx::clear_calls(view());
    mouse(50, 1);  // equal markers: two lines, no connector
    marks(markers, connector);
    EXPECT_EQ(markers, (std::vector<int>{50, 50}));
    EXPECT_TRUE(connector.empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MultiHist, DistanceAndStock) {
    // The abscissae give the x range 0..17. Unlike the integer modes, this one is read without the
    // added half unit and without truncation.
    result<float>(3, {0, 17}, {5, 6});
    start(120, 70);
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_max"), 17.0);
    set("graph.info.mode2_st1", 12.5);
    mouse(35, 2);  // 17 * 0.25 = 4.25
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_st2"), 4.25);
    // The distance is taken without sign: the second marker lies below the first, and 12.5 - 4.25
    // = 8.25.
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_len"), 8.25);
    set("graph.stockon", 1);
    run();
    EXPECT_DOUBLE_EQ(getr("graph.info.stk_mode2_len"), 8.25);
    EXPECT_EQ(geti("graph.info.stk_mode2"), 1);
    EXPECT_EQ(geti("graph.info.stk_mode0"), 0);
    mouse(35, 1);  // a press starts anew
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_len"), 0.0);
    set("graph.stockon", 0);  // stores nothing
    run();
    EXPECT_DOUBLE_EQ(getr("graph.info.stk_mode2_len"), 8.25);
    // re-initialisation with a mouse move in the same sequence: only the graph, the flags cleared
    set("graph.sync_in", 1);
    set("graph.mouseX", 110);
    run();
    EXPECT_EQ(geti("graph.info.stk_mode2"), 0);
    // Re-initialisation clears the flag but leaves the stored length. The second marker also keeps
    // 4.25, although position 110 would read 17.
    EXPECT_DOUBLE_EQ(getr("graph.info.stk_mode2_len"), 8.25);
    EXPECT_DOUBLE_EQ(getr("graph.info.mode2_st2"), 4.25);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(MultiHist, StockOfAHistogramMode) {
    result<int>(1, {10, 11, 12}, {1, 5, 2});
    start(120, 70);
    mouse(10, 1);
    // 2.5 * 1 + 10 = 12.5 truncates to 12, so the window covers all three points. What is stocked
    // as stm is the abscissa of the peak, 11, not its count of 5.
    mouse(110, 2);
    set("graph.stockon", 1);
    run();
    EXPECT_EQ(geti("graph.info.stk_mode0_st1"), 10);
    EXPECT_EQ(geti("graph.info.stk_mode0_st2"), 12);
    EXPECT_EQ(geti("graph.info.stk_mode0_stm"), 11);
    EXPECT_EQ(geti("graph.info.stk_mode0"), 1);
}

TEST_F(MultiHist, NarrowViewsAndQuietCases) {
    result<int>(1, {0, 1}, {1, 2});
    set("prof.mode", 5);  // no result set of that mode: nothing to do
    kz::gfx::attach_window(view(), 29, 70);
    // Both instances read the same profile, but "alone" has no view. Under the unknown mode
    // neither may draw or complain.
    add("multi_hist", "graph", "in => <-.prof; view_in => <-.view;");
    add("multi_hist", "alone", "in => <-.prof;");
    EXPECT_TRUE(kz::gfx::calls(view()).empty());
    set("prof.mode", 0);
    auto ran = run();
    // Changing the mode runs both instances, "graph" first. The narrow view makes it return 0,
    // while the missing view still counts as success for "alone".
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(ran[1].result, 1);
    EXPECT_EQ(reports(), (std::vector<std::string>{" multi_hist : Error!! width, height value too small.",
                                                   " multi_hist : Error!! KZfunc_multi_hist_calc1"}));
    // Dropping the earlier messages lets the next comparison see only the report for the 1 pixel
    // window, which has a wording of its own.
    clear_records();
    kz::gfx::attach_window(view(), 1, 70);
    set("graph.perHigh", 90);
    // perHigh belongs to "graph", so its result is the first one here.
    ran = run();
    EXPECT_EQ(ran.at(0).result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" multi_hist : Error!! parentWidth is too small"}));
    EXPECT_TRUE(kz::gfx::calls(view()).empty());
}

TEST_F(MultiHist, NarrowRangeDrawsNoMarkers) {
    // Both ends of the x range are 1. The markers are set to that same value, so their absence
    // comes from the empty range and not from lying outside it.
    result<float>(3, {1, 1}, {0, 1}, {1, 0, 1, 1});
    start(120, 70);
    set("graph.info.mode2_st1", 1.0);
    set("graph.info.mode2_st2", 1.0);
    kz::gfx::clear_calls(view());
    // State 0 leaves the markers where the test put them.
    mouse(60, 0);
    std::vector<int> markers, connector;
    marks(markers, connector);
    EXPECT_TRUE(markers.empty());
}

}  // namespace
