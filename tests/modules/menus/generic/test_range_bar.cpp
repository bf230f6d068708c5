// Range-bar mouse control: the values a drag sets, and what is drawn in each mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generic_fixture.h"
#include "gfx_gd.h"

namespace {

// Sends pointer events to the range-bar module and checks both the values it writes and the
// picture it draws. SetUp gives the view a window and connects the module to it; pointer() sets
// state and position and runs the network; drawn() turns the recorded drawing calls into text
// lines that can be compared with a list. In mouseState, 1 is the press, 2 the drag and 3 the
// release, and value1 and value2 are expected to change on the release.
class RangeBar : public GenericModuleTest {
protected:
    void SetUp() override {
        GenericModuleTest::SetUp();
        load("group KtestView { int visible = 1; };\nKtestView view;");
        // A 220 pixel window gives a bar from x = 10 to x = 210. On the 0 to 100 scale two pixels
        // make one unit, so x = 60 gives (60 - 10) / 2 = 25. The expected values and coordinates
        // below depend on this size.
        kz::gfx::attach_window(obj("view"), 220, 40);
        m_ = add("mouse_ui", "m", "view_in => <-.view;");
    }
    // The pointer in one event.
    void pointer(int state, int x) {
        set("m.mouseState", state);
        set("m.mouseX", x);
        for (auto& r : run()) EXPECT_EQ(r.result, 1);
    }
    // The drawing calls of the last draw, one line each: "poly x0,y0 x1,y1 rgb", "fill ...", "text 'label' x,y rgb
    // font".
    std::vector<std::string> drawn() {
        std::vector<std::string> out;
        for (const auto& c : kz::gfx::calls(obj("view"))) {
            // Calls pile up over several runs. Dropping what was collected at each view_refresh
            // leaves only the picture drawn after the last one.
            if (c.name == "GDview_call_func") {
                EXPECT_EQ(c.text, "view_refresh");
                out.clear();
                continue;
            }
            char rgb[48];
            if (c.name.rfind("GD2d_", 0) != 0) continue;
            // The colour parts are joined without a separator, so 1, 1, 0 reads "110". Each GD2d_
            // call must carry at least three floats.
            std::snprintf(rgb, sizeof rgb, "%g%g%g", c.floats[0], c.floats[1], c.floats[2]);
            std::string line = c.name == "GD2d_draw_polyline"    ? "poly"
                               : c.name == "GD2d_draw_fillrects" ? "fill"
                                                                 : "text '" + c.text + "'";
            // Coordinates are taken in x,y pairs; the bound i + 1 keeps an odd last number from
            // being read past the end.
            for (size_t i = 0; i + 1 < c.ints.size(); i += 2)
                line += " " + std::to_string(c.ints[i]) + "," + std::to_string(c.ints[i + 1]);
            line += std::string(" ") + rgb;
            if (c.name == "GD2d_draw_text") line += " " + c.font;
            out.push_back(line);
        }
        return out;
    }
    OMobj_id m_ = OMnull_obj;
};

const std::vector<std::string> kAxes = {"poly 9,9 9,20 111", "poly 210,9 210,20 111", "poly 9,20 210,20 111"};

// The axes are taken by value, so appending does not change kAxes. They come first because the
// lists are compared in drawing order; the two-sided scale passes its own set with a middle tick.
std::vector<std::string> with_axes(const std::vector<std::string>& more, std::vector<std::string> axes = kAxes) {
    axes.insert(axes.end(), more.begin(), more.end());
    return axes;
}

}  // namespace

TEST_F(RangeBar, RangeDragWritesTheValuesOnRelease) {
    {
        Quiet q(m_);
        set("m.mode0", 2);
        set("m.title1", "CT");
        set("m.title_type", 1);
    }
    // At the press both ends of the range lie on the same point, so two markers are drawn at 60
    // and the label reads 25.0 - 25.0.
    pointer(1, 60);
    EXPECT_DOUBLE_EQ(getr("m.tmpval"), 25.0);
    EXPECT_DOUBLE_EQ(getr("m.value1"), 0.0);  // not before the release
    EXPECT_EQ(drawn(), with_axes({"fill 59,11 61,20 110", "fill 59,11 61,20 110", "poly 61,14 59,14 110",
                                  "text 'CT 25.0 - 25.0' 5,22 111 Segoe UI"}));
    // tmpval keeps the press point while the pointer moves. Dragging left of it makes the pointer
    // the lower end, so the label reads 5.0 - 25.0, with the smaller value first.
    pointer(2, 20);
    EXPECT_DOUBLE_EQ(getr("m.tmpval"), 25.0);
    EXPECT_DOUBLE_EQ(getr("m.value2"), 0.0);
    EXPECT_EQ(drawn(), with_axes({"fill 19,11 21,20 110", "fill 59,11 61,20 110", "poly 21,14 59,14 110",
                                  "text 'CT 5.0 - 25.0' 5,22 111 Segoe UI"}));
    pointer(3, 150);
    EXPECT_DOUBLE_EQ(getr("m.value1"), 25.0);
    EXPECT_DOUBLE_EQ(getr("m.value2"), 70.0);
    EXPECT_EQ(drawn(), with_axes({"fill 59,11 61,20 110", "fill 149,11 151,20 110", "poly 61,14 149,14 110",
                                  "text 'CT 25.0 - 70.0' 5,22 111 Segoe UI"}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(RangeBar, TwoSidedScaleMovesTheBoundOfItsHalf) {
    {
        Quiet q(m_);
        set("m.graphType", 1);
        set("m.title1", "low");
        set("m.title2", "high");
        set("m.title_type", 2);
    }
    // The zero of the two-sided scale is at x = 110, and one pixel is one unit: 60 gives -50 and
    // 160 gives 50. The half that is pressed picks the bound, 1 for the lower and 2 for the upper,
    // and tmpsw holds that choice until the release.
    pointer(1, 60);
    EXPECT_EQ(geti("m.tmpsw"), 1);
    pointer(3, 200);  // past the middle: the lower bound stops at 0
    EXPECT_DOUBLE_EQ(getr("m.value1"), 0.0);
    pointer(1, 160);
    EXPECT_EQ(geti("m.tmpsw"), 2);
    pointer(3, 160);
    EXPECT_DOUBLE_EQ(getr("m.value2"), 50.0);
    // Moves the lower bound from 0 back to -50, so that the pictures below have two separate
    // markers; the upper bound keeps its 50.
    pointer(1, 60);
    pointer(3, 60);
    EXPECT_DOUBLE_EQ(getr("m.value1"), -50.0);
    const std::vector<std::string> axes = {"poly 9,9 9,20 111", "poly 210,9 210,20 111", "poly 110,9 110,20 111",
                                           "poly 9,20 210,20 111"};
    EXPECT_EQ(drawn(), with_axes({"fill 59,11 61,20 110", "fill 159,11 161,20 110", "poly 61,14 159,14 110",
                                  "text 'low > -50(%)' 5,22 111 Segoe UI", "text 'high < 50(%)' 115,22 111 Segoe UI"},
                                 axes));
    // outside the range: the two outer parts, labels swapped in meaning
    set("m.mode1", 1);
    run();
    EXPECT_EQ(drawn(), with_axes({"fill 59,11 61,20 110", "fill 159,11 161,20 110", "poly 9,14 59,14 110",
                                  "poly 210,14 161,14 110", "text 'low < -50(%)' 5,22 111 Segoe UI",
                                  "text 'high > 50(%)' 115,22 111 Segoe UI"},
                                 axes));
}

TEST_F(RangeBar, ThresholdsAndLabels) {
    struct Row {
        int mode, title_type, x;
        double value1;
        std::vector<std::string> bar;  // markers, lines and label after the axes
    };
    // Mode 0 draws the line from the left end to the marker, mode 1 from the right end and mode 3
    // from both. title_type 0 shows the title alone, 1 adds the value with one decimal and 2 a
    // whole percentage. Positions outside the bar are held at its ends: 0 acts as 10 and 400 as
    // 210.
    const Row rows[] = {
        {0, 1, 60, 25.0, {"fill 59,11 61,20 110", "poly 9,14 59,14 110", "text 'CT < 25.0' 5,22 111 Segoe UI"}},
        {0, 2, 60, 25.0, {"fill 59,11 61,20 110", "poly 9,14 59,14 110", "text 'CT < 25(%)' 5,22 111 Segoe UI"}},
        {1, 0, 60, 25.0, {"fill 59,11 61,20 110", "poly 210,14 61,14 110", "text 'CT' 5,22 111 Segoe UI"}},
        {0, 1, 0, 0.0, {"fill 9,11 11,20 110", "poly 9,14 9,14 110", "text 'CT < 0.0' 5,22 111 Segoe UI"}},
        {0, 1, 400, 100.0, {"fill 209,11 211,20 110", "poly 9,14 209,14 110", "text 'CT < 100.0' 5,22 111 Segoe UI"}},
        {3, 1, 60, 25.0,
         {"fill 59,11 61,20 110", "fill 59,11 61,20 110", "poly 9,14 59,14 110", "poly 210,14 61,14 110",
          "text 'CT under 25.0 & over 25.0' 5,22 111 Segoe UI"}},
        {7, 1, 60, 25.0, {}},  // an unknown mode: axes only
    };
    set("m.title1", "CT");
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + " at " + std::to_string(row.x));
        {
            Quiet q(m_);
            set("m.mode0", row.mode);
            set("m.title_type", row.title_type);
        }
        pointer(1, row.x);
        // value1 is written on the release, so the press alone would not be enough for the check
        // below.
        pointer(3, row.x);
        EXPECT_DOUBLE_EQ(getr("m.value1"), row.value1);
        EXPECT_EQ(drawn(), with_axes(row.bar));
    }
}

TEST_F(RangeBar, EmptyScalesSmallAndMissingViews) {
    {
        Quiet q(m_);
        set("m.minval", 50.0);
        set("m.maxval", 50.0);
    }
    pointer(1, 120);
    // With minval equal to maxval no position can be turned into a value, so only the axes are
    // drawn and this does not count as an error.
    EXPECT_DOUBLE_EQ(getr("m.tmpval"), 0.0);  // nothing mapped
    EXPECT_EQ(drawn(), kAxes);
    EXPECT_TRUE(reports().empty()) << messages();

    kz::gfx::attach_window(obj("view"), 24, 40);
    // Calls from the earlier runs are cleared, so the empty list below shows that the failing run
    // drew nothing.
    kz::gfx::clear_calls(obj("view"));
    set("m.mouseX", 30);
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" mouse_ui : Error!! parentWidth is too small"}));
    EXPECT_TRUE(kz::gfx::calls(obj("view")).empty());
    // reports() is compared as a whole list, so the old report has to go before the next one is
    // checked.
    clear_records();
    kz::gfx::attach_window(obj("view"), 100, 1);
    set("m.mouseX", 31);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" mouse_ui : Error!! parentHeight is too small"}));
    clear_records();

    // no window, or no view at all: nothing drawn, nothing reported
    kz::gfx::attach_window(obj("view"), 0, 0);
    set("m.mouseX", 32);
    // A missing window counts as success with result 1, unlike a window that is too small, which
    // gives 0 and a report.
    EXPECT_EQ(run()[0].result, 1);
    ASSERT_EQ(OMparse_buffer(m_, "view_in => <-.nothing;", 0), 1);
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    // The view and its window are restored first, so the failure below can only come from the
    // dropped title_type.
    ASSERT_EQ(OMparse_buffer(m_, "view_in => <-.view;", 0), 1);
    kz::gfx::attach_window(obj("view"), 220, 40);
    drop("m", "title_type");
    set("m.mouseX", 33);
    EXPECT_EQ(run()[0].result, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" mouse_ui : Error!! get parameter(title_type)"}));
}
