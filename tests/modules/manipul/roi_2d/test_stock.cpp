// The undo stock: ten levels at most, undo in reverse order, exact restoration along every axis, levels that
// do not fit the current plane, clearing and dropping the oldest.
#include "roi2d_fixture.h"

using namespace roi2d_test;

namespace {

int levels(OMobj_id stk) {
    xp_long nn = 0;
    int nc = 0;
    EXPECT_EQ(FLDget_nnodes_n(stk, &nn), 1);
    EXPECT_EQ(FLDget_node_data_ncomp(stk, &nc), 1);
    return nn > 0 ? nc : 0;
}

}  // namespace

TEST_F(Roi2dTest, ElevenEditsKeepTheNewestTenAndUndoWalksThemBack) {
    Bytes vol(12 * 9 * 3, 0);
    vol[12 * 9] = 1;  // (0, 0, 1): a seed in the corner of slice 1: every dilation grows it
    vol[12 * 9 + 5 + 12 * 5] = 2;  // (5, 5, 1): another group, untouched by the edits
    network(12, 9, 3, vol);
    apply({{"slice", 1}});
    std::vector<Bytes> states = {roi()};
    for (int e = 1; e <= 11; ++e) {
        apply({{"proc5", e}});
        states.push_back(roi());
        EXPECT_NE(states[e], states[e - 1]) << "edit " << e;
    }
    EXPECT_EQ(geti("ed.undo_count"), 10);
    for (int u = 1; u <= 10; ++u) {
        apply({{"undo", u}});
        EXPECT_EQ(roi(), states[11 - u]) << "undo " << u;
        EXPECT_EQ(geti("ed.undo_count"), 10 - u);
    }
    apply({{"undo", 11}});
    EXPECT_EQ(roi(), states[1]) << "the oldest edit was dropped: nothing left to undo";
    EXPECT_EQ(geti("ed.undo_count"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, UndoRestoresThePlaneByteForByteAlongEveryAxis) {
    Bytes vol(5 * 4 * 3);
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<unsigned char>(i * 7 + 3);
    network(5, 4, 3, vol);
    for (int axis = 0; axis < 3; ++axis)
        for (int s = 0; s < planes(axis); ++s) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " slice " + std::to_string(s));
            set_roi(vol);
            ASSERT_EQ(KZfunc_roi_2d_control_stock(axis, s, stk_id(), roi_id()), 1);
            set_roi(Bytes(vol.size(), 0));
            ASSERT_EQ(KZfunc_roi_2d_control_undo(ct_id(), axis, s, stk_id(), roi_id()), 1);
            Bytes want(vol.size(), 0);
            put_plane(want, axis, s, plane(vol, axis, s));
            EXPECT_EQ(roi(), want);
            EXPECT_EQ(levels(stk_id()), 0) << "undoing the only level empties the stock";
        }
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, LevelsOfAnotherPlaneSizeAreNeverPasted) {
    Bytes vol(5 * 4 * 3, 9);
    network(5, 4, 3, vol);
    ASSERT_EQ(KZfunc_roi_2d_control_stock(2, 1, stk_id(), roi_id()), 1);
    set_roi(Bytes(vol.size(), 0));
    // a plane of axis 0 has 12 pixels, the level 20
    EXPECT_EQ(KZfunc_roi_2d_control_undo(ct_id(), 0, 1, stk_id(), roi_id()), 0);
    EXPECT_EQ(roi(), Bytes(vol.size(), 0));
    EXPECT_EQ(levels(stk_id()), 1);
    // stocking a plane of another size starts the stock again
    ASSERT_EQ(KZfunc_roi_2d_control_stock(0, 1, stk_id(), roi_id()), 1);
    EXPECT_EQ(levels(stk_id()), 1);
    xp_long nn = 0;
    ASSERT_EQ(FLDget_nnodes_n(stk_id(), &nn), 1);
    EXPECT_EQ(nn, 12);

    // a new CT volume empties the stock before anything could be pasted into it
    ASSERT_EQ(KZfunc_roi_2d_control_stock(0, 2, stk_id(), roi_id()), 1);
    std::vector<short> ct(vol.size(), 1);
    ASSERT_EQ(FLDset_node_data(ct_id(), 0, reinterpret_cast<char*>(ct.data()), DTYPE_SHORT,
                               static_cast<xp_long>(ct.size()), OM_SET_ARRAY_COPY),
              1);
    run();
    EXPECT_EQ(geti("ed.undo_count"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, ClearAndDropOldest) {
    network(5, 4, 3, Bytes(60, 0));
    // dropping the oldest of three levels keeps the two newest in order
    for (unsigned char v : {1, 2, 3}) {
        set_roi(Bytes(60, v));
        ASSERT_EQ(KZfunc_roi_2d_control_stock(2, 0, stk_id(), roi_id()), 1);
    }
    ASSERT_EQ(KZfunc_roi_2d_control_sdrop(stk_id()), 1);
    EXPECT_EQ(levels(stk_id()), 2);
    for (unsigned char v : {3, 2}) {
        set_roi(Bytes(60, 0));
        ASSERT_EQ(KZfunc_roi_2d_control_undo(ct_id(), 2, 0, stk_id(), roi_id()), 1);
        EXPECT_EQ(roi()[0], v);
    }
    // one level: dropping it empties the stock (no nodes, one byte component)
    ASSERT_EQ(KZfunc_roi_2d_control_stock(2, 0, stk_id(), roi_id()), 1);
    ASSERT_EQ(KZfunc_roi_2d_control_sdrop(stk_id()), 1);
    xp_long nn = -1;
    int nc = 0, type = 0;
    ASSERT_EQ(FLDget_nnodes_n(stk_id(), &nn), 1);
    ASSERT_EQ(FLDget_node_data_ncomp(stk_id(), &nc), 1);
    ASSERT_EQ(FLDget_node_data_type(stk_id(), 0, &type), 1);
    EXPECT_EQ(nn, 0);
    EXPECT_EQ(nc, 1);
    EXPECT_EQ(type, DTYPE_BYTE);
    // undo on an empty stock, or with an empty CT volume, changes nothing
    set_roi(Bytes(60, 4));
    EXPECT_EQ(KZfunc_roi_2d_control_undo(ct_id(), 2, 0, stk_id(), roi_id()), 1);
    OMobj_id none = image2d("none", 0, 0, {});
    ASSERT_EQ(KZfunc_roi_2d_control_stock(2, 0, stk_id(), roi_id()), 1);
    EXPECT_EQ(KZfunc_roi_2d_control_undo(none, 2, 0, stk_id(), roi_id()), 1);
    EXPECT_EQ(roi(), Bytes(60, 4));
    EXPECT_EQ(levels(stk_id()), 1);
    EXPECT_TRUE(reports().empty()) << messages();
}
