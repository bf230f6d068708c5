// standard_graph: the histogram as a line graph in a view, the threshold rate set by the mouse, the read-out.
#include <gtest/gtest.h>

#include "modules/manipul/hist_fixture.h"

namespace {

using kz_test::axes;
using kz_test::kMagenta;
using kz_test::kWhite;
using kz_test::kYellow;
using kz_test::lines_of;
using kz_test::texts_of;

class StandardGraph : public HistTest {
protected:
    // The graph on "hist" in a w x h view.
    void start(int w, int h) {
        kz::gfx::attach_window(view(), w, h);
        m = add("standard_graph", "graph", "in => <-.hist; view_in => <-.view;");
        kz::gfx::clear_calls(view());
    }
    OMobj_id m;
};

TEST_F(StandardGraph, DrawsTheCurveThresholdReadoutAndAxes) {
    hist(0, {0, 10, 20, 40, 20}, 0, 4);  // 5 bins, CT values 0 ... 4
    set("hist.title", "CT");
    set("hist.xlab", "CT value");
    start(420, 220);
    set("graph.thres_rate", 0.25);  // set from outside: only a redraw
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    auto d = drawn_now();
    auto lines = lines_of(d);
    ASSERT_EQ(lines.size(), 3u);
    // every bin a point: x = trunc(i * 400 / 4) + 10, y = trunc(200 - count * 200 / 40) + 10
    EXPECT_EQ(lines[0].pts, (std::vector<int>{10, 210, 110, 160, 210, 110, 310, 10, 410, 110}));
    EXPECT_EQ(lines[0].rgb, kMagenta);
    EXPECT_EQ(lines[0].width, 2);
    EXPECT_EQ(lines[1].pts, (std::vector<int>{110, 9, 110, 210}));  // the threshold line
    EXPECT_EQ(lines[1].rgb, kYellow);
    EXPECT_EQ(lines[1].width, 1);
    EXPECT_EQ(lines[2].pts, axes(420, 220));
    EXPECT_EQ(lines[2].rgb, kWhite);
    auto texts = texts_of(d);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "CT");
    EXPECT_EQ(texts[0].pts, (std::vector<int>{20, 10}));
    // the threshold: CT value 0 + 4 * 0.25 = 1 and its count 10, read out at h / 2 and h / 2 + 20
    EXPECT_EQ(texts[1].text, "CT value=1.000e+00");
    EXPECT_EQ(texts[1].pts, (std::vector<int>{20, 110}));
    EXPECT_EQ(texts[2].text, "Y=1.000e+01");
    EXPECT_EQ(texts[2].pts, (std::vector<int>{20, 130}));
    for (auto& t : texts) {
        EXPECT_EQ(t.font, "Segoe UI");
        EXPECT_EQ(t.rgb, kWhite);
    }
    EXPECT_EQ(geti("graph.stock.nnodes"), 5);

    set("graph.labelVis", 0);
    run();
    d = drawn_now();
    EXPECT_TRUE(texts_of(d).empty());
    EXPECT_EQ(lines_of(d).size(), 3u);
}

TEST_F(StandardGraph, MouseSetsTheRate) {
    hist(0, {1, 2, 3}, 0, 2);
    start(420, 220);
    struct Case {
        int x;
        double rate;
        int line_x;
    };
    const Case cases[] = {{110, 0.25, 110}, {5, 0.0, 10}, {500, 1.0, 410}, {210, 0.5, 210}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        set("graph.mouseX", c.x);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u) << "its own write of the rate does not run it again";
        EXPECT_DOUBLE_EQ(getr("graph.thres_rate"), c.rate);
        auto lines = lines_of(drawn_now());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].pts[0], c.line_x);
    }
}

TEST_F(StandardGraph, ManyBinsAreResampledOnePointPerColumn) {
    std::vector<int> counts(1000);
    for (int i = 0; i < 1000; ++i) counts[i] = i;
    hist(-500, counts, -500, 499);
    start(120, 70);  // plot 100 x 50
    ASSERT_EQ(geti("graph.stock.nnodes"), 100);
    auto c = values("graph.stock.coord");
    ASSERT_EQ(c.size(), 200u);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], 60);  // count 0 on the bottom edge
    EXPECT_EQ(c[198], 109);
    EXPECT_EQ(c[199], 10);  // the last column meets the largest count at the top
}

TEST_F(StandardGraph, FlatHistogramLiesAtMidHeight) {
    hist(0, {7, 7, 7}, 0, 2);
    start(120, 70);
    auto c = values("graph.stock.coord");
    ASSERT_EQ(c.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c[2 * i + 1], 35);
}

TEST_F(StandardGraph, NothingToDrawInto) {
    hist(0, {1, 2}, 0, 1);
    // no view connected, and a view without a window: quiet, nothing drawn
    m = add("standard_graph", "alone", "in => <-.hist;");
    add("standard_graph", "graph", "in => <-.hist; view_in => <-.view;");
    set("hist.npnt", 0);
    auto ran = run();
    ASSERT_EQ(ran.size(), 2u);
    for (auto& r : ran) EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(kz::gfx::calls(view()).empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(StandardGraph, SmallWindows) {
    hist(0, {1, 2}, 0, 1);
    kz::gfx::attach_window(view(), 29, 100);
    load("standard_graph graph { in => <-.hist; view_in => <-.view; };");
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" standard_graph : Error!! width, height value too small.",
                                                   " standard_graph : Error!! KZfunc_standard_graph_calc"}));
    clear_records();
    kz::gfx::clear_calls(view());
    set("graph.mouseX", 14);  // the threshold still moves, and the view is redrawn
    ran = run();
    EXPECT_EQ(ran.at(0).result, 1);
    EXPECT_DOUBLE_EQ(getr("graph.thres_rate"), 4.0 / 9.0);
    EXPECT_EQ(lines_of(drawn_now()).size(), 1u);  // only the axes

    kz::gfx::attach_window(view(), 20, 100);  // a plot without width: the rate stays
    set("graph.mouseX", 30);
    ran = run();
    EXPECT_EQ(ran.at(0).result, 1);
    EXPECT_DOUBLE_EQ(getr("graph.thres_rate"), 4.0 / 9.0);

    kz::gfx::attach_window(view(), 1, 100);
    set("graph.mouseX", 31);
    ran = run();
    EXPECT_EQ(ran.at(0).result, 0);
    EXPECT_EQ(reports().back(), " standard_graph : Error!! parentWidth is too small");
}

TEST_F(StandardGraph, LongLabelsAreCutAtACharacterInTheReadoutLine) {
    hist(0, {1, 2}, 0, 1);
    std::string lab;
    for (int i = 0; i < 170; ++i) lab += "\xE3\x81\x82";  // 170 three-byte characters: 510 bytes
    set("hist.xlab", lab);
    start(120, 70);
    set("graph.thres_rate", 0.0);
    run();
    auto texts = texts_of(drawn_now());
    ASSERT_EQ(texts.size(), 2u);
    const std::string& line = texts[0].text;
    const std::string number = "=0.000e+00";
    ASSERT_LE(line.size(), 255u);
    ASSERT_GT(line.size(), number.size());
    EXPECT_EQ(line.substr(line.size() - number.size()), number);
    const std::string kept = line.substr(0, line.size() - number.size());
    EXPECT_EQ(kept.size() % 3, 0u) << "a character split";
    EXPECT_EQ(kept, lab.substr(0, kept.size()));
    EXPECT_GT(kept.size(), 240u);
}

}  // namespace
