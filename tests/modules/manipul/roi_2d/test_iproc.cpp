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

// A slab run along axis 0 through the update (its planes moved in blocks of consecutive planes) leaves every byte
// as the steps called plane by plane do, for every step: a slab starting and ending off a block's edge, over more
// planes than two blocks, planes whose width is no multiple of a tile, group bits in noise of the other bits.
TEST_F(Roi2dTest, SlabRunsAlongAxis0GiveThePlaneByPlaneBytes) {
    const int x = 141, y = 70, z = 9, first = 3, last = 137, g = 2;
    Bytes vol(static_cast<size_t>(x * y * z));
    uint32_t r = 153;
    for (auto& b : vol) {
        r = r * 1103515245u + 12345u;
        b = static_cast<unsigned char>(r >> 16);
        // group 2 in blobs of whole rows of y, so that the steps have regions to work on
        b = static_cast<unsigned char>((b & ~2u) | (((&b - vol.data()) / x / 5) % 3 == 0 || (r >> 28) < 3 ? 2 : 0));
    }
    network(x, y, z, vol);
    apply({{"axis", 0}, {"data", 2}, {"thick1", first}, {"thick2", last}, {"roigrp", g}, {"areaval", 2},
           {"fine_areaval", 6}});
    for (int step = 1; step <= 7; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        set_roi(vol);
        apply({{"proc" + std::to_string(step), step}});
        const Bytes slab = roi();
        EXPECT_NE(slab, vol);
        EXPECT_TRUE(reports().empty()) << messages();
        set_roi(vol);
        const int setting = step == 1 ? 0 : step < 6 ? 2 : 6;
        for (int i = first; i <= last; ++i)
            ASSERT_EQ(run_step(step, ct_id(), g, 0, i, setting, 1, obj("ed.stk_data"), roi_id()), 1) << i;
        EXPECT_EQ(slab, roi());
        EXPECT_EQ(changed(vol, slab, 0).size() > 100, true);
    }
}
