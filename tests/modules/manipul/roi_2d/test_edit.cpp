// Editing a group in one plane by a painted mask or a picked point, along every axis; the failures and the
// inputs that mean nothing to do.
#include "roi2d_fixture.h"

using namespace roi2d_test;

namespace {

// The mask covers columns 1 and 2 of rows 0 to 2, so it meets the group at column 1 of the first
// two rows and at column 2 of the third. Pixels in both, in the group alone and in the mask alone
// all occur, which is what makes add, delete and extract give different results.
const std::vector<std::string> kGroup = {"##....", "##....", "..##..", "..##.."};
const std::vector<std::string> kMask = {".##...", ".##...", ".##...", "......"};

struct MaskCase {
    const char* name;
    // One pointer type serves the whole table, so a step can join it only while its signature
    // matches that of the add step.
    decltype(&KZfunc_roi_2d_control_added1) step;
    std::vector<std::string> mask, out;
};
// Extract keeps the overlap of group and mask, so row 3, where the mask has nothing, loses its
// group pixels. An empty mask therefore clears the group in the plane for extract, while for add
// it leaves kGroup as it was.
const std::vector<MaskCase> kMaskCases = {
    {"add", KZfunc_roi_2d_control_added1, kMask, {"###...", "###...", ".###..", "..##.."}},
    {"delete", KZfunc_roi_2d_control_delete1, kMask, {"#.....", "#.....", "...#..", "..##.."}},
    {"extract", KZfunc_roi_2d_control_extract1, kMask, {".#....", ".#....", "..#...", "......"}},
    {"extract, empty mask", KZfunc_roi_2d_control_extract1, {"......", "......", "......", "......"},
     {"......", "......", "......", "......"}},
    {"add, empty mask", KZfunc_roi_2d_control_added1, {"......", "......", "......", "......"}, kGroup},
};

// The ring encloses a one-pixel hole at (2, 2), and a separate bar of two pixels stands in column
// 6. That gives two group components and two background regions to pick from.
const std::vector<std::string> kRing = {"........", ".###..#.", ".#.#..#.", ".###....", "........"};

struct PickCase {
    const char* name;
    decltype(&KZfunc_roi_2d_control_added2) step;
    float x, y;
    std::vector<std::string> out;
};
// A pick becomes a pixel by floor(x + 0.5), so (5.5, 1.2) is pixel (6, 1) and hits the bar, where
// plain truncation would give column 5 and miss it. The point (-5, 99) ends at (0, 4), in the open
// background. That region stops at the ring, so adding it leaves the hole at (2, 2) unset.
const std::vector<PickCase> kPickCases = {
    {"add in a hole fills it", KZfunc_roi_2d_control_added2, 2, 2,
     {"........", ".###..#.", ".###..#.", ".###....", "........"}},
    {"add on background takes the open area", KZfunc_roi_2d_control_added2, 0, 0,
     {"########", "########", "##.#####", "########", "########"}},
    {"add outside the plane picks the nearest border pixel", KZfunc_roi_2d_control_added2, -5, 99,
     {"########", "########", "##.#####", "########", "########"}},
    {"add on the group changes nothing", KZfunc_roi_2d_control_added2, 1, 1, kRing},
    {"delete takes the picked component", KZfunc_roi_2d_control_delete2, 1, 1,
     {"........", "......#.", "......#.", "........", "........"}},
    {"delete rounds x + 0.5 and y + 0.5 down", KZfunc_roi_2d_control_delete2, 5.5f, 1.2f,
     {"........", ".###....", ".#.#....", ".###....", "........"}},
    {"delete off the group changes nothing", KZfunc_roi_2d_control_delete2, 2, 2, kRing},
    {"extract keeps the picked component", KZfunc_roi_2d_control_extract2, 6, 2,
     {"........", "......#.", "......#.", "........", "........"}},
    {"extract off the group changes nothing", KZfunc_roi_2d_control_extract2, 0, 4, kRing},
};

}  // namespace

TEST_F(Roi2dTest, PaintedMaskAddsDeletesAndExtractsAlongEveryAxis) {
    int n = 0;
    for (const auto& c : kMaskCases)
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(c.name) + ", axis " + std::to_string(axis));
            // Group g owns bit 1 << (g - 1), so the 4 given here and in the expected volume
            // belongs to the group 3 passed to the step.
            auto s = stage("m" + std::to_string(n), axis, 6, 4, plane_from(kGroup), 4);
            // The stage above reads n before it is incremented here, so both names of a round
            // share one number and no round meets the objects of another.
            OMobj_id mask = image2d("mask_" + std::to_string(n++), 6, 4, plane_from(c.mask, 7));
            ASSERT_EQ(c.step(s.ct, mask, 3, axis, 1, 1, s.stk, s.roi), 1);
            // Comparing the full volume also catches a change to another group's bit or to a
            // neighbouring plane.
            EXPECT_EQ(bytes("roi_" + s.tag), with_plane(s, axis, c.out, 4));
        }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, PickedPointEditsItsFourConnectedRegionAlongEveryAxis) {
    int n = 0;
    for (const auto& c : kPickCases)
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(c.name) + ", axis " + std::to_string(axis));
            auto s = stage("k" + std::to_string(n), axis, 8, 5, plane_from(kRing), 2);
            const std::string pic = "pic_" + std::to_string(n++);
            load("Field " + pic + " { nspace = 2; };");
            std::vector<float> xy = {c.x, c.y, 7, 7};  // only the first point counts
            ASSERT_EQ(FLDset_nnodes(obj(pic), 2), 1);
            // The vector ends with this round, so the field needs its own copy. The four floats
            // are two nodes of two coordinates.
            ASSERT_EQ(FLDset_coord(obj(pic), xy.data(), 4, OM_SET_ARRAY_COPY), 1);
            ASSERT_EQ(c.step(s.ct, obj(pic), 2, axis, 1, s.stk, s.roi), 1);
            EXPECT_EQ(bytes("roi_" + s.tag), with_plane(s, axis, c.out, 2));
            // The picked steps take no flag that suppresses stocking, so the stock is expected to
            // hold something even in the cases that leave the group unchanged.
            xp_long levels = 0;
            ASSERT_EQ(FLDget_nnodes_n(s.stk, &levels), 1);
            EXPECT_GT(levels, 0) << "the slice was stocked first";
        }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, ChangeGroupMovesThePickedComponentOnly) {
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE("axis " + std::to_string(axis));
        auto s = stage("c" + std::to_string(axis), axis, 8, 5, plane_from(kRing), 1);
        load("Field cpic" + std::to_string(axis) + " { nspace = 2; };");
        OMobj_id pic = obj("cpic" + std::to_string(axis));
        std::vector<float> xy = {3, 3};
        ASSERT_EQ(FLDset_nnodes(pic, 1), 1);
        ASSERT_EQ(FLDset_coord(pic, xy.data(), 2, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(KZfunc_roi_2d_control_changed2(s.ct, pic, 1, axis, 1, 7, s.stk, s.roi), 1);
        // Group 1 keeps just the bar, since the picked point (3, 3) lies on the ring. The ring's
        // new bit, 64 for group 7, has to be set separately below.
        Bytes want = with_plane(s, axis, {"........", "......#.", "......#.", "........", "........"}, 1);
        Bytes mid = plane(want, axis, 1), ring = plane_from(kRing);
        // The ring lies in columns 1 to 3 and the bar in column 6, so the column limit of 5 leaves
        // the bar's group 7 bit as it was.
        for (size_t p = 0; p < mid.size(); ++p)
            if (ring[p] && (p % 8) < 5) mid[p] |= 64;  // the ring joined group 7, whatever it held before
        put_plane(want, axis, 1, mid);
        EXPECT_EQ(bytes("roi_" + s.tag), want);
        // the same group as target: nothing happens, nothing is stocked
        Bytes before = bytes("roi_" + s.tag);
        // The stock is emptied first, so that a count of 0 below shows that the second call
        // stocked nothing. The pick now falls on a pixel of group 7, so it is the equal groups,
        // not a missed pick, that stop the call.
        ASSERT_EQ(KZfunc_roi_2d_control_sclear(s.stk), 1);
        EXPECT_EQ(KZfunc_roi_2d_control_changed2(s.ct, pic, 7, axis, 1, 7, s.stk, s.roi), 1);
        EXPECT_EQ(bytes("roi_" + s.tag), before);
        xp_long levels = -1;
        ASSERT_EQ(FLDget_nnodes_n(s.stk, &levels), 1);
        EXPECT_EQ(levels, 0);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, EditStepsRefuseBadInputsAndSkipWhatLiesOutside) {
    auto s = stage("e", 2, 6, 4, plane_from(kGroup), 1);
    OMobj_id mask = image2d("emask", 6, 4, plane_from(kMask));
    OMobj_id wide = image2d("wide", 7, 4, Bytes(28, 1));
    load("Field epic { nspace = 2; };");
    OMobj_id pic = obj("epic");
    std::vector<float> xy = {0, 0};
    ASSERT_EQ(FLDset_nnodes(pic, 1), 1);
    ASSERT_EQ(FLDset_coord(pic, xy.data(), 2, OM_SET_ARRAY_COPY), 1);
    // Stocked slices are counted as components of the stock's node data, and a stock without nodes
    // counts as 0.
    auto levels = [&] {
        xp_long nn = 0;
        int nc = 0;
        EXPECT_EQ(FLDget_nnodes_n(s.stk, &nn), 1);
        EXPECT_EQ(FLDget_node_data_ncomp(s.stk, &nc), 1);
        return nn > 0 ? nc : 0;
    };

    // a mask made for another plane size is refused after the slice was stocked
    EXPECT_EQ(KZfunc_roi_2d_control_added1(s.ct, wide, 1, 2, 1, 0, s.stk, s.roi), -1);
    EXPECT_EQ(reports(), errs({"un'match dims size"}));
    EXPECT_EQ(levels(), 1);
    EXPECT_EQ(bytes("roi_e"), s.before);
    clear_records();

    // a mask of shorts is refused when it is copied
    std::vector<short> shorts(24, 1);
    OMobj_id smask = ct_volume("smask", 6, 4, 1, shorts);
    int d2[2] = {6, 4};
    // Cut down to 6 x 4, the field has the shape of the plane, so its data type is the one ground
    // left for refusing it.
    ASSERT_EQ(FLDset_ndim(smask, 2), 1);
    ASSERT_EQ(FLDset_dims(smask, d2), 1);
    EXPECT_EQ(KZfunc_roi_2d_control_delete1(s.ct, smask, 1, 2, 1, 1, s.stk, s.roi), -1);
    EXPECT_EQ(reports(), errs({"node_data_type is not BYTE.", "KZfunc_roi_2d_control_getroi"}));
    EXPECT_EQ(bytes("roi_e"), s.before);
    clear_records();

    // a group outside 1..7, a target group outside 1..7 or a slice beyond the axis: nothing at all
    for (int g : {0, 8, -1}) {
        // The result 0 means that the step did not apply and reported nothing; 1 stands for done
        // and -1 for a reported failure.
        EXPECT_EQ(KZfunc_roi_2d_control_added1(s.ct, mask, g, 2, 1, 0, s.stk, s.roi), 0);
        EXPECT_EQ(KZfunc_roi_2d_control_added2(s.ct, pic, g, 2, 1, s.stk, s.roi), 0);
        EXPECT_EQ(KZfunc_roi_2d_control_changed2(s.ct, pic, 1, 2, 1, g, s.stk, s.roi), 0);
        EXPECT_EQ(KZfunc_roi_2d_control_iproc5(s.ct, g, 2, 1, 1, 0, s.stk, s.roi), 0);
    }
    for (int slice : {3, 1000}) {
        EXPECT_EQ(KZfunc_roi_2d_control_delete1(s.ct, mask, 1, 2, slice, 0, s.stk, s.roi), 0);
        EXPECT_EQ(KZfunc_roi_2d_control_delete2(s.ct, pic, 1, 2, slice, s.stk, s.roi), 0);
        EXPECT_EQ(KZfunc_roi_2d_control_iproc7(s.ct, 1, 2, slice, 5, 0, s.stk, s.roi), 0);
        EXPECT_EQ(KZfunc_roi_2d_control_undo(s.ct, 2, slice, s.stk, s.roi), 0);
    }
    EXPECT_EQ(bytes("roi_e"), s.before);
    // This is still the single level stocked by the call with the wide mask.
    EXPECT_EQ(levels(), 1);
    EXPECT_TRUE(reports().empty()) << messages();

    // an axis outside 0..2: the painted steps report it, the picked steps and clean-up slab runs skip it
    EXPECT_EQ(KZfunc_roi_2d_control_added1(s.ct, mask, 1, 3, 1, 1, s.stk, s.roi), -1);
    EXPECT_EQ(reports(), errs({"unknown axis."}));
    clear_records();
    // The two calls differ only in the flag before the stock. With 1 no slice is stocked and the
    // bad axis is passed over with 0; with 0 the stocking comes first and reports the axis.
    EXPECT_EQ(KZfunc_roi_2d_control_iproc1(s.ct, 1, 5, 1, 1, s.stk, s.roi), 0);
    EXPECT_EQ(KZfunc_roi_2d_control_iproc1(s.ct, 1, 5, 1, 0, s.stk, s.roi), -1);
    EXPECT_EQ(reports(), errs({"unknown axis.", "KZfunc_roi_2d_control_stock"}));
    EXPECT_EQ(bytes("roi_e"), s.before);
    clear_records();

    // absent or empty inputs: done, nothing changed
    load("Field nopic { nspace = 2; }; Field flat { nspace = 3; };");
    EXPECT_EQ(KZfunc_roi_2d_control_added2(s.ct, obj("nopic"), 1, 2, 1, s.stk, s.roi), 1);
    Bytes empty;
    OMobj_id nomask = image2d("nomask", 0, 0, empty);
    EXPECT_EQ(KZfunc_roi_2d_control_added1(s.ct, nomask, 1, 2, 1, 0, s.stk, s.roi), 1);
    OMobj_id ct2 = image2d("ct2", 6, 4, Bytes(24, 0));
    EXPECT_EQ(KZfunc_roi_2d_control_extract1(ct2, mask, 1, 2, 1, 0, s.stk, s.roi), 1);
    EXPECT_EQ(KZfunc_roi_2d_control_extract2(ct2, pic, 1, 2, 1, s.stk, s.roi), 1);
    EXPECT_EQ(bytes("roi_e"), s.before);
    EXPECT_EQ(levels(), 1);

    // a ROI volume without components is refused by the write access
    auto t = stage("z", 2, 6, 4, plane_from(kGroup), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(t.roi, 0), 1);
    // The flag 1 leaves stocking out, so the report comes from the step's own access to the ROI.
    EXPECT_EQ(KZfunc_roi_2d_control_added1(t.ct, mask, 1, 2, 1, 1, t.stk, t.roi), -1);
    EXPECT_EQ(reports(), errs({"node_data_ncomp is under 1.", "KZfunc_roi_2d_control_getoutp"}));
}
