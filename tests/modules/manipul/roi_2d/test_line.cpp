// Drawn-line editing: the pixels a stroke marks for a thickness, the areas it closes, erasing, every axis.
#include "imgs/KZimgs.h"
#include "roi2d_fixture.h"

using namespace roi2d_test;

namespace {

// First and last marked column of every row (-1, -1 for an empty row).
std::vector<std::pair<int, int>> extents(const Bytes& p, int w, unsigned char mask) {
    // A row ".##.#" gives (1, 4): the gap between the ends does not show, which is why the stroke
    // cases can also count their marked pixels.
    std::vector<std::pair<int, int>> e;
    for (size_t r = 0; r < p.size() / static_cast<size_t>(w); ++r) {
        int lo = -1, hi = -1;
        for (int u = 0; u < w; ++u)
            if (p[r * static_cast<size_t>(w) + static_cast<size_t>(u)] & mask) {
                if (lo < 0) lo = u;
                hi = u;
            }
        e.emplace_back(lo, hi);
    }
    return e;
}

struct StrokeCase {
    const char* name;
    int thickness;
    std::vector<float> points;
    // Rows that are not listed go unchecked.
    std::vector<std::pair<int, std::pair<int, int>>> rows;  // row: (first, last) marked column
    // A negative count switches this check off.
    int marked;                                             // pixels marked in all
};

// With thickness 1 the line from column 0 to 10 reaches one pixel further on each side; column -1
// is cut off, which leaves columns 0 to 11 in three rows, 36 pixels. With thickness 3 row 8 starts
// at 4 - 3 = 1 but ends at 13 rather than 12 + 3 = 15, because the later discs stop at pixels
// already marked.
const std::vector<StrokeCase> kStrokes = {
    {"thickness 0: one pixel wide", 0, {0, 5, 10, 5}, {{4, {-1, -1}}, {5, {0, 10}}, {6, {-1, -1}}}, 11},
    {"thickness -1: the samples only", -1, {2, 2, 6, 2}, {{2, {2, 6}}, {3, {-1, -1}}}, 5},
    {"thickness 1, one point: its 3 x 3 block", 1, {5, 5}, {{3, {-1, -1}}, {4, {4, 6}}, {5, {4, 6}}, {6, {4, 6}}},
     9},
    {"thickness 1, a line cut at the border", 1, {0, 5, 10, 5},
     {{3, {-1, -1}}, {4, {0, 11}}, {5, {0, 11}}, {6, {0, 11}}, {7, {-1, -1}}}, 36},
    {"thickness 3: later discs stop at marked pixels", 3, {4, 8, 12, 8},
     {{8, {1, 13}}, {5, {3, 11}}, {4, {-1, -1}}}, -1},
    {"points outside are clamped", 0, {-30, 2, 40, 2}, {{2, {0, 19}}}, 20},
};

}  // namespace

TEST_F(Roi2dTest, StrokeMarksThePixelsOfItsThickness) {
    for (const auto& c : kStrokes) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh object tree, so the types must be loaded again before the
        // network is built, and the undo count of 1 below belongs to this stroke alone.
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        network(20, 16, 3, Bytes(20 * 16 * 3, 0));
        apply({{"slice", 1}, {"roimode", 3}, {"line_thickness", c.thickness}});
        set_pic(c.points);
        run();
        Bytes p = plane(roi(), 2, 1);
        auto e = extents(p, 20, 1);
        for (auto& [row, span] : c.rows) EXPECT_EQ(e[static_cast<size_t>(row)], span) << "row " << row;
        int marked = 0;
        for (unsigned char b : p) marked += b & 1;
        if (c.marked >= 0) { EXPECT_EQ(marked, c.marked); }
        // The stroke belongs to slice 1, so the 20 x 16 = 320 pixels of slice 0 must stay zero.
        EXPECT_EQ(plane(roi(), 2, 0), Bytes(320, 0));
        EXPECT_EQ(geti("ed.undo_count"), 1);
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(Roi2dTest, StrokeClosesAreasAddsAndErasesAlongEveryAxis) {
    // the group holds a ring with a hole at the left; the stroke is drawn in the plane's pixel coordinates
    const std::vector<std::string> group = {"..........", ".###......", ".#.#......", ".###......", "..........",
                                            ".........."};
    const std::vector<float> loop = {5, 1, 8, 1, 8, 4, 5, 4, 5, 1};     // a closed square on empty background
    const std::vector<float> open_loop = {5, 1, 8, 1, 8, 4, 5, 4};      // its left side missing
    // Point (3, 2) is already a ring pixel, so the stroke and the ring form one connected shape,
    // and filling that shape also closes the hole at (2, 2). The closed loop above stays clear of
    // the ring, so its fill leaves that hole open.
    const std::vector<float> touch = {3, 2, 4, 2};                      // touching the ring from the right
    struct Case {
        const char* name;
        std::vector<float> pts;
        // In the erase case the fill is switched on as well, yet just the ring pixels (1, 2) and
        // (3, 2) under the stroke go.
        int roipaint, erase;
        std::vector<std::string> out;
    } cases[] = {
        {"closed loop, fill 1: inside filled", loop, 1, 0,
         {"..........", ".###.####.", ".#.#.####.", ".###.####.", ".....####.", ".........."}},
        {"closed loop, fill 0: stroke alone", loop, 0, 0,
         {"..........", ".###.####.", ".#.#.#..#.", ".###.#..#.", ".....####.", ".........."}},
        {"open loop, fill 1: stroke alone", open_loop, 1, 0,
         {"..........", ".###.####.", ".#.#....#.", ".###....#.", ".....####.", ".........."}},
        {"stroke touching the ring, fill 1: the ring's hole is filled too", touch, 1, 0,
         {"..........", ".###......", ".####.....", ".###......", "..........", ".........."}},
        {"erase: only under the stroke", {1, 2, 3, 2}, 1, 1,
         {"..........", ".###......", "..........", ".###......", "..........", ".........."}},
    };
    int n = 0;
    for (const auto& c : cases)
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(c.name) + ", axis " + std::to_string(axis));
            // The bit 16 belongs to group 5, the group passed to the step below.
            auto s = stage("l" + std::to_string(n), axis, 10, 6, plane_from(group), 16);
            const std::string pic = "lpic" + std::to_string(n++);
            load("Field " + pic + " { nspace = 2; };");
            std::vector<float> xy(c.pts);
            ASSERT_EQ(FLDset_nnodes(obj(pic), static_cast<xp_long>(xy.size() / 2)), 1);
            ASSERT_EQ(FLDset_coord(obj(pic), xy.data(), static_cast<xp_long>(xy.size()), OM_SET_ARRAY_COPY), 1);
            // The 0 after the ROI is the thickness, giving strokes one pixel wide, so the expected
            // rows show the drawn path exactly.
            ASSERT_EQ(KZfunc_roi_2d_control_add_del3(s.ct, obj(pic), 5, axis, 1, 1, s.stk, s.roi, 0, c.roipaint,
                                                     c.erase),
                      1);
            EXPECT_EQ(bytes("roi_" + s.tag), with_plane(s, axis, c.out, 16));
        }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, ALargeThicknessFillsThePlaneWithoutExhaustingTheStack) {
    std::vector<unsigned char> canvas(512 * 512, 0);
    const KimgDims d{512, 512, 1};
    // Both ends are the same point, so a single disc has to cover the canvas. Its farthest corner,
    // (0, 0), is about 362 pixels away, well within 500.5.
    KZfunc_roi_2d_control_thickline(256, 256, 256, 256, canvas.data(), d, 128, 500.5f);
    // ASSERT stops at the first wrong pixel; EXPECT could print up to 262144 failures.
    for (unsigned char c : canvas) ASSERT_EQ(c, 128);
    // a far-away first point neither overflows nor draws for ever
    network(8, 8, 1, Bytes(64, 0));
    apply({{"roimode", 3}, {"line_thickness", 0}});
    // Neither 3.0e9 nor -1.0e30 fits a 32-bit int, and converting such a float to int is undefined
    // in C++, so the point has to be limited while it is still a float.
    set_pic({3.0e9f, -1.0e30f, 2, 2});
    auto ran = run();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 1);
    // The second point, (2, 2), is inside the 8 x 8 plane and must be marked however far away the
    // stroke began.
    EXPECT_NE(roi()[2 + 8 * 2], 0);
}
