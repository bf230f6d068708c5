// standard_hist: a range of CT values picked on the histogram with the mouse or typed in.
#include <gtest/gtest.h>

#include "modules/manipul/hist_fixture.h"

namespace {

using kz_test::axes;
using kz_test::Drawn;
using kz_test::kYellow;
using kz_test::lines_of;

class StandardHist : public HistTest {
protected:
    // The picker on "hist" in a w x h view, in a mode.
    void start(int w, int h, int mode) {
        kz::gfx::attach_window(view(), w, h);
        m = add("standard_hist", "pick",
                "in => <-.hist; view_in => <-.view; mode = " + std::to_string(mode) + ";");
        kz::gfx::clear_calls(view());
    }
    // The whole value range -1024 ... 3071, one count per bin.
    void full_range() { hist(-1024, std::vector<int>(4096, 1), -1024, 3071); }
    void mouse(int x, int state) {
        set("pick.mouseState", state);
        set("pick.mouseX", x);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
    }
    std::vector<int> pick() {
        return {geti("pick.minval"), geti("pick.maxval"), geti("pick.stk_minval"), geti("pick.stk_maxval")};
    }
    // The marker lines (vertical) and the line between the bounds (horizontal) of the last drawing.
    void marks(std::vector<int>& vertical, std::vector<std::vector<int>>& horizontal) {
        vertical.clear();
        horizontal.clear();
        for (const Drawn& l : lines_of(drawn_now())) {
            if (l.rgb != kYellow) continue;
            if (l.pts[0] == l.pts[2])
                vertical.push_back(l.pts[0]);
            else
                horizontal.push_back(l.pts);
        }
    }
    OMobj_id m;
};

TEST_F(StandardHist, MouseInMode0PicksTheMinimum) {
    full_range();
    start(420, 220, 0);
    EXPECT_EQ(geti("pick.stock.coord_min"), -1024);
    EXPECT_EQ(geti("pick.stock.coord_max"), 3071);
    EXPECT_EQ(geti("pick.stock.nnodes"), 400);
    mouse(210, 1);
    EXPECT_EQ(pick(), (std::vector<int>{1023, 3071, 1023, 3071}));
    std::vector<int> v;
    std::vector<std::vector<int>> hz;
    kz::gfx::clear_calls(view());
    set("pick.mouseX", 211);
    set("pick.mouseX", 210);
    run();
    marks(v, hz);
    EXPECT_EQ(v, (std::vector<int>{209, 410}));  // 1023 at x = 209, the top of the range at the right edge
    ASSERT_EQ(hz.size(), 1u);
    EXPECT_EQ(hz[0], (std::vector<int>{209, 105, 410, 105}));

    struct Case {
        int x, value;
    };
    for (const Case& c : {Case{10, -1024}, Case{-40, -1024}, Case{410, 3071}, Case{900, 3071}}) {
        SCOPED_TRACE(c.x);
        mouse(c.x, 1);
        EXPECT_EQ(geti("pick.minval"), c.value);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StandardHist, TwoSidedPickFromAnAnchor) {
    hist(0, std::vector<int>(1001, 1), 0, 1000);  // 1001 bins in a plot 400 wide
    start(420, 220, 1);
    const int x500 = 210, x200 = 90;  // 1000.5 * 0.5 = 500, 1000.5 * 0.2 = 200
    mouse(x500, 1);
    EXPECT_EQ(pick(), (std::vector<int>{500, 500, 500, 500}));
    mouse(x200, 2);
    EXPECT_EQ(pick(), (std::vector<int>{200, 500, 200, 500}));
    EXPECT_EQ(geti("pick.stk_pntval"), 500);
    mouse(x200, 0);  // another state moves nothing
    EXPECT_EQ(pick(), (std::vector<int>{200, 500, 200, 500}));
}

TEST_F(StandardHist, TypedBounds) {
    full_range();
    start(420, 220, 1);
    set("pick.minval", 700);
    set("pick.maxval", 100);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u) << "its own write-back does not run it again";
    EXPECT_EQ(pick(), (std::vector<int>{100, 700, 100, 700}));
    std::vector<int> v;
    std::vector<std::vector<int>> hz;
    marks(v, hz);
    EXPECT_EQ(v.size(), 2u);
    set("pick.maxval", 700);  // the value already stored: nothing to do
    EXPECT_TRUE(run().empty() || lines_of(drawn_now()).empty());

    // both bounds outside the graph on opposite sides: one line across the plot, no marker
    set("pick.minval", -5000);
    set("pick.maxval", 5000);
    run();
    marks(v, hz);
    EXPECT_TRUE(v.empty());
    ASSERT_EQ(hz.size(), 1u);
    EXPECT_EQ(hz[0], (std::vector<int>{10, 105, 410, 105}));
}

TEST_F(StandardHist, Mode0KeepsATypedMaximumButMarksTheTop) {
    full_range();
    start(420, 220, 0);
    set("pick.minval", 0);
    set("pick.maxval", 500);
    run();
    EXPECT_EQ(pick(), (std::vector<int>{0, 500, 0, 3071}));
    // mode 2 puts the minimum to the bottom of the range, without sorting
    set("pick.mode", 2);
    run();
    EXPECT_EQ(pick(), (std::vector<int>{-1024, 500, -1024, 500}));
}

TEST_F(StandardHist, CutHistogramInMode0DrawsToTheRightEnd) {
    hist(0, std::vector<int>(101, 3), -1024, 3071);  // CT values 0 ... 100 of a volume up to 3071
    start(420, 220, 0);
    mouse(210, 1);  // 100.5 * 0.5 = 50
    EXPECT_EQ(pick(), (std::vector<int>{50, 3071, 50, 3071}));
    kz::gfx::clear_calls(view());
    set("pick.mouseX", 211);
    set("pick.mouseX", 210);
    run();
    std::vector<int> v;
    std::vector<std::vector<int>> hz;
    marks(v, hz);
    EXPECT_EQ(v, (std::vector<int>{210}));
    ASSERT_EQ(hz.size(), 1u);
    EXPECT_EQ(hz[0], (std::vector<int>{410, 105, 210, 105}));
}

TEST_F(StandardHist, EmptyHistogramAndNoView) {
    hist(0, {}, 0, 0);
    start(420, 220, 1);
    EXPECT_EQ(geti("pick.stock.nnodes"), 0);
    mouse(100, 1);
    EXPECT_TRUE(kz::gfx::calls(view()).empty()) << "a mouse event on an empty histogram draws nothing";
    EXPECT_EQ(geti("pick.minval"), 0);
    add("standard_hist", "alone", "in => <-.hist;");
    set("hist.npnt", 0);
    for (auto& r : run()) EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StandardHist, SmallWindows) {
    full_range();
    start(420, 220, 1);
    kz::gfx::attach_window(view(), 20, 100);  // no plot width: the mouse picks nothing, the view is redrawn
    mouse(100, 1);
    EXPECT_EQ(geti("pick.minval"), 0);
    auto lines = lines_of(drawn_now());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().pts, axes(20, 100));

    kz::gfx::attach_window(view(), 420, 1);
    set("pick.mouseX", 5);
    auto ran = run();
    EXPECT_EQ(ran.at(0).result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" standard_hist : Error!! parentHeight is too small"}));
}

}  // namespace

namespace {

TEST_F(StandardHist, FollowsTheCutOfTheHistogramModule) {
    ctinfo(1, -2, 5);
    ct_volume("ct", 4, 1, 1, {-2, 0, 0, 5});
    add("standard_calc", "calc", "org_in => <-.ct; form_in => <-.ctminf;");
    kz::gfx::attach_window(view(), 120, 70);
    add("standard_hist", "pick", "in => <-.calc.out; view_in => <-.view; mode = 1;");
    EXPECT_EQ(geti("pick.stock.nnodes"), 8);
    EXPECT_EQ(geti("pick.stock.coord_min"), -2);
    EXPECT_EQ(geti("pick.stock.coord_max"), 5);
    set("calc.permin", 50.0);  // the cut now starts at bin trunc(3.5) = 3: CT value 1
    auto ran = run();
    ASSERT_EQ(names(ran), (std::vector<std::string>{"calc", "pick"}));
    EXPECT_EQ(geti("pick.stock.nnodes"), 5);
    EXPECT_EQ(geti("pick.stock.coord_min"), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
