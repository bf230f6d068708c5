// phan_hist and phan_info: what they draw of the phantom calibration, the values they publish, the mouse
// pick and the size checks.
#include <string>
#include <vector>

#include "graph_check.h"
#include "phantom_fixture.h"

namespace {

using kz_test::Drawn;

const std::vector<float> kRed = {1, 0, 0}, kGreen = {0, 1, 0}, kBlue = {0, 0, 1}, kGrey = {0.5f, 0.5f, 0.5f},
                         kWhite = {1, 1, 1};

class PhanGraphs : public PhantomTest {
protected:
    void SetUp() override {
        PhantomTest::SetUp();
        group_ = "phan";
        load("group view_group { };\nview_group view1;\nview_group view2;\nKphanForm phan;");
    }
    // The calibration of one entry: rods 200, 100 and 0 mg/cm3 at means 300, 200 and 100, the last one
    // excluded; the line a = 1, b = -100 over the plot axes (0, 400) and (-100, 300).
    void three_rods(int entries = 1) {
        std::vector<double> means;
        for (int e = 0; e < entries; ++e) means.insert(means.end(), {300, 200, 100});
        calibration(std::vector<int>(entries, 4), {200, 100, 0}, means);
        for (int e = 0; e < entries; ++e) put_point(3 * e + 2, 1, 100, 0);
        set_flags(0, {1, 1, 1});
        set_graph({0, 400}, {-100, 300}, 1.0, -100.0, {-1000, 3000}, 100);
    }
    std::vector<Drawn> drawn_now(const char* view) {
        auto d = kz_test::drawn(obj(view));
        kz::gfx::clear_calls(obj(view));
        return d;
    }
    void add_hist(const std::string& name = "hist") {
        kz::gfx::attach_window(obj("view1"), 220, 120);
        kz::gfx::attach_window(obj("view2"), 220, 120);
        add("phan_hist", name, "in => <-.phan; view_in1 => <-.view1; view_in2 => <-.view2;");
    }
    // Runs the update of the module after a change (the views keep only what it draws); its result.
    int update() {
        kz::gfx::clear_calls(obj("view1"));
        kz::gfx::clear_calls(obj("view2"));
        auto ran = run();
        EXPECT_EQ(ran.size(), 1u);
        return ran.empty() ? -1 : ran[0].result;
    }
};

TEST_F(PhanGraphs, HistWithoutCalibrationShowsTheCrossedFrameAndTheDefaultRelation) {
    set_graph({0, 100}, {0, 100}, 1.0, 0.0, {-1000, 3000}, 0);
    for (const char* lang : {"C", "japanese"}) {
        SCOPED_TRACE(lang);
        setenv("XP_LANG", lang, 1);
        const std::string h = std::string(lang) == "C" ? "hist" : "hist_ja";
        add_hist(h);
        drawn_now("view1");
        drawn_now("view2");
        set(h + ".units", 4);
        EXPECT_EQ(update(), 1);
        auto d1 = drawn_now("view1");
        ASSERT_EQ(d1.size(), 2u);
        EXPECT_EQ(d1[0].name, "GD2d_draw_rects");
        EXPECT_EQ(d1[0].pts, (std::vector<int>{9, 9, 210, 110}));
        EXPECT_EQ(d1[1].name, "GD2d_draw_lines");
        EXPECT_EQ(d1[1].pts, (std::vector<int>{9, 9, 210, 110, 9, 110, 210, 9}));
        auto d2 = drawn_now("view2");
        ASSERT_EQ(d2.size(), 5u);
        EXPECT_EQ(d2[0].pts, kz_test::axes(220, 120));
        EXPECT_EQ(d2[1].pts, (std::vector<int>{10, 110, 59, 110, 210, 10}));
        EXPECT_EQ(d2[1].rgb, kRed);
        EXPECT_EQ(d2[1].width, 2);
        const bool en = std::string(lang) == "C";
        EXPECT_EQ(d2[2].text, en ? "X(CT value) : -1000  -  3000" : "X(CT値) : -1000 ～ 3000");
        EXPECT_EQ(d2[3].text, en ? "Y(density) : 0  -  2.837" : "Y(密度値) : 0 ～ 2.837");
        EXPECT_EQ(d2[4].text, en ? "CT Value at 0 Density: -1" : "ゼロ密度CT値 : -1");
        EXPECT_EQ(d2[2].pts, (std::vector<int>{20, 40}));
        EXPECT_EQ(d2[4].pts, (std::vector<int>{20, 80}));
        EXPECT_EQ(d2[3].font, "Segoe UI");
        EXPECT_EQ(ints(h + ".xsize"), (std::vector<int>{-1000, 3000}));
        EXPECT_NEAR(values(h + ".ysize")[1], 2836.885, 1e-3);
        EXPECT_EQ(geti(h + ".used_zero"), 1);
        EXPECT_EQ(geti(h + ".zero_dens"), -1);
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(PhanGraphs, HistDrawsPointsLineAndCurveOfTheCalibration) {
    three_rods();
    add_hist();
    set("hist.used_phan", 1);
    EXPECT_EQ(update(), 1);
    auto d1 = drawn_now("view1");
    ASSERT_EQ(d1.size(), 5u);
    EXPECT_EQ(d1[0].pts, kz_test::axes(220, 120));
    EXPECT_EQ(d1[1].pts, (std::vector<int>{10, 110, 210, 10}));
    EXPECT_EQ(d1[1].rgb, kGrey);
    EXPECT_EQ(d1[1].width, 2);
    // used points as squares, the excluded one as a cross; the selected point (0) drawn thicker
    EXPECT_EQ(d1[2].name, "GD2d_draw_rects");
    EXPECT_EQ(d1[2].pts, (std::vector<int>{157, 32, 163, 38}));
    EXPECT_EQ(d1[2].rgb, kRed);
    EXPECT_EQ(d1[2].width, 2);
    EXPECT_EQ(d1[3].pts, (std::vector<int>{107, 57, 113, 63}));
    EXPECT_EQ(d1[3].rgb, kGreen);
    EXPECT_EQ(d1[3].width, 1);
    EXPECT_EQ(d1[4].name, "GD2d_draw_lines");
    EXPECT_EQ(d1[4].pts, (std::vector<int>{57, 82, 63, 88, 63, 82, 57, 88}));
    EXPECT_EQ(d1[4].rgb, kBlue);
    // the curve has its corner at the zero-density CT value 100
    auto d2 = drawn_now("view2");
    EXPECT_EQ(d2[1].pts, (std::vector<int>{10, 110, 65, 110, 210, 10}));
    EXPECT_EQ(d2[4].text, "CT Value at 0 Density: 100");
    EXPECT_EQ(geti("hist.zero_dens"), 100);
    // two points in the fit: the selected used point cannot be removed
    EXPECT_EQ(geti("hist.add_active"), 0);
    EXPECT_EQ(geti("hist.del_active"), 0);

    // the mouse near the excluded point selects it: it can be added; only the stock is drawn again
    set("hist.mouseX", 61);
    set("hist.mouseY", 90);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(geti("hist.selected"), 2);
    EXPECT_EQ(geti("hist.add_active"), 1);
    EXPECT_EQ(geti("hist.del_active"), 0);
    d1 = drawn_now("view1");
    EXPECT_EQ(d1[4].width, 2);
    EXPECT_EQ(d1[2].width, 1);
    EXPECT_EQ(drawn_now("view2")[4].text, "CT Value at 0 Density: 100");

    // three points in the fit: a used point can be removed
    put_point(2, 1, 100, 1);
    set("hist.selected", 1);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(geti("hist.del_active"), 1);
    // a selection beyond the last point becomes 0 with both buttons off
    set("hist.selected", 7);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(geti("hist.selected"), 0);
    EXPECT_EQ(geti("hist.del_active"), 0);
    EXPECT_EQ(geti("hist.add_active"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PhanGraphs, HistEdgeCases) {
    three_rods(2);
    add_hist();
    set("hist.used_phan", 1);
    update();
    // two markers at the same place: the lower index wins
    set("hist.mouseX", 112);
    set("hist.mouseY", 61);
    update();
    EXPECT_EQ(geti("hist.selected"), 1);

    // a line steeper than the plot: both ends moved along it to the border rows
    set_graph({0, 400}, {-100, 300}, 10.0, -1000.0, {-1000, 3000}, 100);
    set("hist.labelVis", 0);
    update();
    auto d1 = drawn_now("view1");
    const auto& l = d1[1].pts;
    EXPECT_EQ(l[1], 110);
    EXPECT_EQ(l[3], 10);
    EXPECT_NEAR(l[0], 55, 1);
    EXPECT_NEAR(l[2], 75, 1);
    EXPECT_EQ(drawn_now("view2").size(), 2u);  // no read-out texts

    // a zero-density value outside the CT range: two corners, "None"
    set_graph({0, 400}, {-100, 300}, 1.0, -100.0, {200, 3000}, 100);
    set("hist.labelVis", 1);
    update();
    auto d2 = drawn_now("view2");
    EXPECT_EQ(d2[1].pts.size(), 4u);
    EXPECT_EQ(d2[4].text, "CT Value at 0 Density: None");
    EXPECT_EQ(geti("hist.used_zero"), 0);

    // a flat curve is drawn in a range widened by 1; the read-out keeps it
    set_graph({0, 400}, {-100, 300}, 0.0, 50.0, {200, 3000}, 100);
    set("hist.units", 7);
    set("hist.labelVis", 2);
    update();
    d2 = drawn_now("view2");
    EXPECT_EQ(d2[1].pts, (std::vector<int>{10, 60, 210, 60}));
    EXPECT_EQ(values("hist.ysize"), (std::vector<double>{50, 50}));

    // axes without width: the frame alone in view 1; a CT range without width: no curve
    set_graph({100, 100}, {-100, 300}, 1.0, -100.0, {5, 5}, 100);
    set("hist.labelVis", 1);
    update();
    d1 = drawn_now("view1");
    EXPECT_EQ(d1[0].name, "GD2d_draw_rects");
    EXPECT_EQ(d1.size(), 2u);
    EXPECT_EQ(drawn_now("view2").size(), 4u);  // axes and the texts
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(PhanGraphs, ViewSizes) {
    struct Case {
        const char* module;
        int w1, h1, w2, h2;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"phan_hist", 29, 100, 220, 120, {"width, height value too small.", "KZfunc_phan_hist_calc"}},
        {"phan_hist", 220, 120, 100, 29, {"width, height value too small.", "KZfunc_phan_hist_calc"}},
        {"phan_hist", 1, 100, 220, 120, {"view1 size is too small"}},
        {"phan_hist", 220, 120, 100, 1, {"view2 size is too small"}},
        {"phan_info", 29, 200, 0, 0, {"width, height value too small.", "KZfunc_phan_info_calc"}},
        {"phan_info", 1, 200, 0, 0, {"view1 size is too small"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.w1) + " " + std::to_string(c.h2));
        kz::gfx::attach_window(obj("view1"), c.w1, c.h1);
        kz::gfx::attach_window(obj("view2"), c.w2, c.h2);
        const std::string links = std::string(c.module) == "phan_info"
                                      ? "view_in => <-.view1;"
                                      : "view_in1 => <-.view1; view_in2 => <-.view2;";
        const std::string name = "m" + std::to_string(&c - cases);
        load(std::string(c.module) + " " + name + " { in => <-.phan; " + links + " };");
        run();
        std::vector<std::string> want;
        for (auto& t : c.want) want.push_back(std::string(" ") + c.module + " : Error!! " + t);
        EXPECT_EQ(reports(), want);
        // the view shrinks away from the next instance's checks
        kz::gfx::attach_window(obj("view1"), 0, 0);
        kz::gfx::attach_window(obj("view2"), 0, 0);
        run();
        clear_records();
    }
}

class PhanInfo : public PhanGraphs {
protected:
    void add_info(int w = 220, int h = 120) {
        kz::gfx::attach_window(obj("view1"), w, h);
        add("phan_info", "pinfo", "in => <-.phan; view_in => <-.view1;");
    }
};

TEST_F(PhanInfo, DefaultLineUnlessTheCalibrationIsAcceptedAndUsed) {
    calibration({40, -1}, {200, 100}, {300, 100, 300, 100});
    set_flags(0, {1, 1, 0});
    set_graph({0, 400}, {-100, 300}, 1.0, -100.0, {-1000, 3000}, 100);
    add_info();
    drawn_now("view1");
    set("pinfo.used_phan", 1);
    EXPECT_EQ(update(), 1);
    auto d = drawn_now("view1");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].pts, kz_test::axes(220, 120));
    EXPECT_EQ(d[1].pts, (std::vector<int>{10, 110, 59, 110, 210, 10}));
    EXPECT_EQ(d[1].rgb, kRed);
    EXPECT_EQ(geti("pinfo.info.ct_type"), 0);
    EXPECT_EQ(geti("pinfo.info.min_ctval"), -1000);
    EXPECT_EQ(geti("pinfo.info.max_ctval"), 3000);
    EXPECT_EQ(geti("pinfo.info.used_zero"), 1);
    EXPECT_EQ(geti("pinfo.info.zero_dens"), -1);
    // the density the relation without a phantom gives at CT 3000, 2836.885 mg/cm3, in the panel's unit
    EXPECT_DOUBLE_EQ(getr("pinfo.info.min_dens"), 0.0);
    EXPECT_NEAR(getr("pinfo.info.max_dens"), 2836.885, 1e-9);  // unit 7, mg/cm3
    EXPECT_DOUBLE_EQ(getr("pinfo.info.value_a"), 1.0);
    EXPECT_DOUBLE_EQ(getr("pinfo.info.value_b"), -100.0);
    EXPECT_EQ(geti("pinfo.info.nslice"), 3);
    EXPECT_EQ(strings("pinfo.info.slicestr"),
              (std::vector<std::string>{"##### Phantom setting slice #####", "No.01 --- CT(0041)", "No.02 --- CT(0000)"}));

    // accepted and used: the calibration line with its zero-density corner, in g/cm3
    set_flags(0, {1, 1, 1});
    set("pinfo.units", 4);
    EXPECT_EQ(update(), 1);
    d = drawn_now("view1");
    EXPECT_EQ(d[1].pts, (std::vector<int>{10, 110, 65, 110, 210, 10}));
    EXPECT_EQ(geti("pinfo.info.ct_type"), 1);
    EXPECT_EQ(geti("pinfo.info.zero_dens"), 100);
    EXPECT_NEAR(getr("pinfo.info.max_dens"), 2.9, 1e-12);
    EXPECT_NEAR(getr("pinfo.info.value_a"), 0.001, 1e-15);

    // zero density at the range's low end: two points, "zero_dens" keeps its value
    set_graph({0, 400}, {-100, 300}, 1.0, -100.0, {100, 3000}, 100);
    set("pinfo.units", 7);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(drawn_now("view1")[1].pts.size(), 4u);
    EXPECT_EQ(geti("pinfo.info.used_zero"), 0);
    EXPECT_EQ(geti("pinfo.info.zero_dens"), 100);

    // negative densities over the whole range: drawn flat at 0 in the span -1 to 1
    set_graph({0, 400}, {-100, 300}, 1.0, -10000.0, {0, 3000}, 10000);
    set("pinfo.units", 4);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(drawn_now("view1")[1].pts, (std::vector<int>{10, 60, 210, 60}));

    // a CT range without width: the axes alone
    set_graph({0, 400}, {-100, 300}, 1.0, -100.0, {7, 7}, 100);
    set("pinfo.units", 7);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(drawn_now("view1").size(), 1u);
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
