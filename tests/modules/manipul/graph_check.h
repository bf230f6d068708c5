// What a graph module drew into a view, read from the kit's recorded 2D calls: every drawn element must stand
// alone between a stack push and a pop, with draw mode 0 (and line style 0 for lines).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_gd.h"

namespace kz_test {

struct Drawn {
    std::string name;        // "GD2d_draw_polyline" or "GD2d_draw_text"
    std::vector<int> pts;    // x0, y0, x1, y1, ... (a text: its position)
    std::vector<float> rgb;  // colour
    int width = 0;           // line width
    std::string text;        // a text's characters
    std::string font;        // a text's font
};

// The elements drawn since the calls were last cleared; the frame around each is checked. A drawing pass
// opens with the view's refresh and the drawable switch.
inline std::vector<Drawn> drawn(OMobj_id view) {
    std::vector<Drawn> out;
    const auto calls = kz::gfx::calls(view);
    bool open = false, mode0 = false, style0 = false;
    int inside = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto& c = calls[i];
        if (c.name == "GDview_call_func") {
            EXPECT_EQ(c.text, "view_refresh");
            EXPECT_TRUE(i + 1 < calls.size() && calls[i + 1].name == "GDstate_set_drawable");
        } else if (c.name == "GDstack_push") {
            EXPECT_FALSE(open) << "nested push at call " << i;
            open = true, mode0 = false, style0 = false, inside = 0;
        } else if (c.name == "GDstack_pop") {
            EXPECT_TRUE(open) << "pop without push at call " << i;
            EXPECT_EQ(inside, 1) << "one element between push and pop at call " << i;
            open = false;
        } else if (c.name == "GDstate_set_draw_mode") {
            mode0 = c.ints.at(0) == 0;
        } else if (c.name == "GDstate_set_line_style") {
            style0 = c.ints.at(0) == 0;
        } else if (c.name.rfind("GD2d_", 0) == 0) {
            EXPECT_TRUE(open) << c.name << " outside push and pop";
            EXPECT_TRUE(mode0) << c.name << " without draw mode 0";
            if (c.name != "GD2d_draw_text") {
                EXPECT_TRUE(style0) << c.name << " without line style 0";
            }
            ++inside;
            out.push_back({c.name, c.ints, c.floats, c.line_width, c.name == "GD2d_draw_text" ? c.text : "", c.font});
        }
    }
    EXPECT_FALSE(open) << "push without pop";
    return out;
}

inline std::vector<Drawn> lines_of(const std::vector<Drawn>& d) {
    std::vector<Drawn> out;
    for (auto& e : d)
        if (e.name == "GD2d_draw_polyline") out.push_back(e);
    return out;
}
inline std::vector<Drawn> texts_of(const std::vector<Drawn>& d) {
    std::vector<Drawn> out;
    for (auto& e : d)
        if (e.name == "GD2d_draw_text") out.push_back(e);
    return out;
}

inline const std::vector<float> kMagenta = {1, 0, 1}, kYellow = {1, 1, 0}, kWhite = {1, 1, 1};

// The axes of a w x h view as every graph draws them.
inline std::vector<int> axes(int w, int h) { return {9, 9, 9, h - 10, w - 10, h - 10}; }

}  // namespace kz_test
