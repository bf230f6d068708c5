// The clean-up steps on one plane, along every axis: the group's bit becomes what the step says, every other
// bit of the plane and every other plane stay as they were.
#include "roi2d_fixture.h"

using namespace roi2d_test;

namespace {

struct ProcCase {
    const char* name;
    int step;     // 1..7
    int setting;  // areaval or fine_areaval
    std::vector<std::string> in, out;
};

int run_step(int step, OMobj_id ct, int g, int axis, int slice, int setting, int slab, OMobj_id stk, OMobj_id roi) {
    switch (step) {
    case 1: return KZfunc_roi_2d_control_iproc1(ct, g, axis, slice, slab, stk, roi);
    case 2: return KZfunc_roi_2d_control_iproc2(ct, g, axis, slice, setting, slab, stk, roi);
    case 3: return KZfunc_roi_2d_control_iproc3(ct, g, axis, slice, setting, slab, stk, roi);
    case 4: return KZfunc_roi_2d_control_iproc4(ct, g, axis, slice, setting, slab, stk, roi);
    case 5: return KZfunc_roi_2d_control_iproc5(ct, g, axis, slice, setting, slab, stk, roi);
    case 6: return KZfunc_roi_2d_control_iproc6(ct, g, axis, slice, setting, slab, stk, roi);
    default: return KZfunc_roi_2d_control_iproc7(ct, g, axis, slice, setting, slab, stk, roi);
    }
}

const std::vector<ProcCase> kProcCases = {
    // enclosed holes fill; a hole open to the border and a corner-only gap stay as they are
    {"fill holes", 1, 0,
     {"........", ".###..##", ".#.#..#.", ".###..##", "........", "..#.....", ".#.#....", "..#....."},
     {"........", ".###..##", ".###..#.", ".###..##", "........", "..#.....", ".###....", "..#....."}},
    {"fill holes, empty plane", 1, 0, {"....", "....", "...."}, {"....", "....", "...."}},
    // erosion by 1 clears the group pixels next to background
    {"erode 1", 4, 1,
     {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
     {".......", ".......", "..###..", "..###..", ".......", "......."}},
    {"erode 0 changes nothing", 4, 0, {"..##", ".###"}, {"..##", ".###"}},
    // a plane wholly in the group, which the library's shrink by 0 or less would clear: 0 or less is no step
    {"erode 0, full plane", 4, 0, {"###", "###"}, {"###", "###"}},
    {"erode -2, full plane", 4, -2, {"###", "###"}, {"###", "###"}},
    {"open 0, full plane", 2, 0, {"###", "###"}, {"###", "###"}},
    {"close 0, full plane", 3, 0, {"###", "###"}, {"###", "###"}},
    {"close 0, gap stays", 3, 0, {"#.#", "###"}, {"#.#", "###"}},
    {"dilate 0, full plane", 5, 0, {"###", "###"}, {"###", "###"}},
    // dilation by 1 sets the background next to the group, by 2 up to city-block distance 2
    {"dilate 1", 5, 1,
     {".......", ".......", "...#...", ".......", "......."},
     {".......", "...#...", "..###..", "...#...", "......."}},
    {"dilate 2", 5, 2,
     {".......", ".......", "...#...", ".......", "......."},
     {"...#...", "..###..", ".#####.", "..###..", "...#..."}},
    {"dilate -1 changes nothing", 5, -1, {"....", ".#..", "...."}, {"....", ".#..", "...."}},
    // opening removes a one-pixel spur (and rounds the corners: city-block distance), closing fills a notch
    {"open 1", 2, 1,
     {"..........", ".####.....", ".#########", ".####.....", ".####.....", ".........."},
     {"..........", "..###.....", ".#####....", ".####.....", "..##......", ".........."}},
    {"close 1", 3, 1,
     {".........", ".........", "..#####..", "..##.##..", "..#####..", ".........", "........."},
     {".........", ".........", "..#####..", "..#####..", "..#####..", ".........", "........."}},
    // small background regions of at most n pixels fill, also at the border; one pixel more stays
    {"fill small 3", 6, 3,
     {"#.######", "#.######", "#.######", "#.######", "##...###", "######.."},
     {"#.######", "#.######", "#.######", "#.######", "########", "########"}},
    {"fill small, whole background larger", 6, 3, {"....", "...."}, {"....", "...."}},
    {"fill small, whole background fits", 6, 8, {"....", "...."}, {"####", "####"}},
    // small islands of at most n pixels go; corner neighbours are separate islands
    {"remove small 2", 7, 2,
     {"##......", "##.#....", ".....###", "#.......", ".#......"},
     {"##......", "##......", ".....###", "........", "........"}},
    {"remove small 0 changes nothing", 7, 0, {"#...", "..#."}, {"#...", "..#."}},
};

}  // namespace

TEST_F(Roi2dTest, CleanUpStepsChangeOnlyTheGroupInTheirPlaneAlongEveryAxis) {
    int n = 0;
    for (const auto& c : kProcCases) {
        const int w = static_cast<int>(c.in[0].size()), h = static_cast<int>(c.in.size());
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(c.name) + ", axis " + std::to_string(axis));
            for (unsigned char g : {1, 5}) {
                const unsigned char m = static_cast<unsigned char>(1u << (g - 1));
                auto s = stage("p" + std::to_string(n++), axis, w, h, plane_from(c.in), m);
                ASSERT_EQ(run_step(c.step, s.ct, g, axis, 1, c.setting, 1, s.stk, s.roi), 1);
                Bytes got = bytes("roi_" + s.tag);
                EXPECT_EQ(rows_of(plane(got, axis, 1), w, m), c.out);
                EXPECT_EQ(got, with_plane(s, axis, c.out, m));
            }
        }
    }
    EXPECT_TRUE(reports().empty()) << messages();
}
