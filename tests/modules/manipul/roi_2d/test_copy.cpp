// Threshold copy: one plane from the CT values (signed or unsigned) or from the filtered plane, along every axis;
// the slab; the whole volume after a confirmation, with and without hole filling.
#include <cstdlib>
#include <random>
#include <string>

#include "roi2d_fixture.h"

using namespace roi2d_test;

namespace {

// CT values of a 5 x 4 x 3 volume: distinct values from -100 upward, with the range ends 99, 100, 200, 201 and
// the all-ones pattern (-1 signed, 65535 unsigned) placed in every plane of every axis through voxel (1, 1, 1).
std::vector<short> ct_values() {
    // The index is i + 5j + 20k. Since 37 shares no factor with 400, the 60 generated values
    // differ from one another and run within -100 .. 299 before some are overwritten.
    std::vector<short> v(60);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<short>((i * 37 + 11) % 400 - 100);
    // At slice 1 each axis meets its own share of these: axis 0 sees 99, 200, 201 and -1, axis 1
    // sees 99, 100, 201 and -1, axis 2 sees 99, 100, 200 and -1.
    v[1 + 5 * 1 + 20 * 1] = 99;
    v[2 + 5 * 1 + 20 * 1] = 100;
    v[1 + 5 * 2 + 20 * 1] = 200;
    v[1 + 5 * 1 + 20 * 2] = 201;
    v[1 + 5 * 1 + 20 * 0] = -1;
    v[0 + 5 * 1 + 20 * 1] = -1;
    return v;
}

}  // namespace

TEST_F(Roi2dTest, CopySetsTheGroupWhereTheCtValueLiesInItsRange) {
    const std::vector<short> ct = ct_values();
    Bytes vol(60);
    // Bytes with mixed bits, so that a copy disturbing another group's bit, or failing to clear
    // its own, shows up in the comparison.
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<unsigned char>(i * 29);
    network(5, 4, 3, vol, ct);
    struct Range {
        int lo, hi;
    };
    // With pm 1 the stored value -1 lies in -5..3000. With pm 0 it reads as 65535 and lies in
    // 60000..65535 instead. That last range matches no signed value, so there the copy has to
    // clear the group on the whole plane.
    for (int pm : {1, 0})
        for (Range r : {Range{100, 200}, Range{-5, 3000}, Range{60000, 65535}})
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE("pm " + std::to_string(pm) + " range " + std::to_string(r.lo) + ".." +
                             std::to_string(r.hi) + " axis " + std::to_string(axis));
                // Each copy rewrites the volume, so every combination starts from the same bytes.
                set_roi(vol);
                ASSERT_EQ(OMset_name_int_val(obj("ctm"), OMstr_to_name("pm"), pm), 1);
                int thres[2] = {r.lo, r.hi}, fil[2] = {0, 0};
                // Group 3, data 1, slice 1. The 1 after the filter range keeps the copy out of the
                // undo stock, as the component count checked further down shows.
                ASSERT_EQ(KZfunc_roi_2d_control_copy(ct_id(), obj("ctm"), 3, obj("filt"), 1, axis, 1, thres, fil, 1,
                                                     stk_id(), roi_id()),
                          1);
                Bytes want(vol);
                for (int v = 0; v < height(axis); ++v)
                    for (int u = 0; u < width(axis); ++u) {
                        const size_t x = voxel(axis, 1, u, v);
                        const int c = pm ? ct[x] : static_cast<unsigned short>(ct[x]);
                        // Group 3 is bit 4. The copy replaces the group: a voxel outside the range
                        // loses a bit it had before, and the other seven bits stay.
                        want[x] = static_cast<unsigned char>(c >= r.lo && c <= r.hi ? vol[x] | 4 : vol[x] & ~4);
                    }
                EXPECT_EQ(roi(), want);
            }
    // "data" other than 0 to 3 changes nothing, after stocking the slice
    set_roi(vol);
    int thres[2] = {0, 100}, fil[2] = {0, 0};
    // Here the flag before the stock is 0, so each of the two calls adds one level even though it
    // edits nothing.
    for (int data : {4, -1})
        EXPECT_EQ(KZfunc_roi_2d_control_copy(ct_id(), obj("ctm"), 1, obj("filt"), data, 2, 1, thres, fil, 0,
                                             stk_id(), roi_id()),
                  1);
    EXPECT_EQ(roi(), vol);
    // The calls go straight to the copy function and not through the editor's update, so the stock
    // field grows while the editor's own counter stays at 0.
    EXPECT_EQ(geti("ed.undo_count"), 0);
    xp_long nn = 0;
    int nc = 0;
    ASSERT_EQ(FLDget_nnodes_n(stk_id(), &nn), 1);
    ASSERT_EQ(FLDget_node_data_ncomp(stk_id(), &nc), 1);
    // One node for each pixel of the 5 x 4 plane and one component for each stocked level: two
    // levels from the two calls just made, none from the copies in the loop.
    EXPECT_EQ(nn, 20);
    EXPECT_EQ(nc, 2);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, CopyOfTheFilteredPlaneUsesTheFilterRange) {
    std::vector<short> ct(4 * 3 * 2, 0);
    // Values just below, at and just above 500, to show that both comparison types include the
    // threshold itself.
    const short plane1[12] = {499, 500, 501, -7, 0, 700, 12, 498, 502, 1000, -500, 500};
    for (int p = 0; p < 12; ++p) ct[static_cast<size_t>(12 + p)] = plane1[p];
    network(4, 3, 2, Bytes(24, 0), ct);
    // No filter step is switched on, so the filtered plane equals the CT plane. The settings run
    // before any trigger is set.
    apply({{"data", 3}, {"slice", 1}, {"fil_thresval", 500}});
    struct Case {
        int type;
        std::vector<std::string> rows;
    } cases[] = {{0, {".##.", ".#..", "##.#"}}, {1, {"##.#", "#.##", "..##"}}};
    // Type 0 keeps values from 500 upward, type 1 values up to 500: the first row 499, 500, 501,
    // -7 gives ".##." and then "##.#".
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        apply({{"fil_thres_type", c.type}});
        // The trigger needs a new value other than 0 to fire, hence the counter. The second copy
        // also has to clear the bits left by the first, as the volume is not reset in between.
        apply({{"reset", ++n}});
        EXPECT_EQ(rows_of(plane(roi(), 2, 1), 4), c.rows);
        EXPECT_EQ(plane(roi(), 2, 0), Bytes(12, 0));
    }
    // One level for each of the two copies; changing the type alone leaves the stock as it is.
    EXPECT_EQ(geti("ed.undo_count"), 2);
    // a filter process the filter does not know gives no plane: reported, the slice stays
    Bytes before = roi();
    set("filt.p2_process", 2);
    // Setting the trigger to 0 runs no copy, so the failing copy comes from the next call alone,
    // and its result is the one checked.
    auto ran = apply({{"reset", 0}, {"fil_thres_type", 0}});
    ran = apply({{"reset", 9}});
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].result, 0);
    // The reports come innermost first: the filter's reason, then the filter function, then the
    // copy that called it.
    EXPECT_EQ(reports(), errs({"unknown p2_process.", "KZfunc_roi_2d_control_sfilter", "KZfunc_roi_2d_control_copy"}));
    EXPECT_EQ(roi(), before);
}

TEST_F(Roi2dTest, SlabCopyReplacesTheGroupOnEverySlabSliceAndLeavesNoUndo) {
    std::vector<short> ct(6 * 5 * 4);
    // One voxel in seven is 150. As 7 divides none of the dimensions, the hits shift from row to
    // row and a mix-up of axes would show.
    for (size_t i = 0; i < ct.size(); ++i) ct[i] = static_cast<short>(i % 7 == 0 ? 150 : 20);
    network(6, 5, 4, Bytes(120, 1), ct);
    // One entry for each of the seven groups; only the first, 100 to 200, matters here: it takes
    // 150 and leaves out 20.
    set_array("ed.thres_min", OM_TYPE_INT, std::vector<int>{100, 0, 0, 0, 0, 0, 0});
    set_array("ed.thres_max", OM_TYPE_INT, std::vector<int>{200, 0, 0, 0, 0, 0, 0});
    // The ends are given in descending order on purpose: 3 and 1 mean slices 1 to 3, both
    // included. This runs before the trigger, so the copy finds the slab already set.
    apply({{"axis", 1}, {"data", 2}, {"thick1", 3}, {"thick2", 1}});
    Bytes before = roi();
    apply({{"reset", 1}});
    Bytes after = roi();
    EXPECT_EQ(changed(before, after, 1), (std::set<int>{1, 2, 3}));
    for (size_t i = 0; i < ct.size(); ++i) {
        // The y index of voxel i, as x runs fastest over 6 values and y over 5.
        const int j = static_cast<int>(i / 6 % 5);
        // Slices 0 and 4 keep the group everywhere; inside the slab the group survives only where
        // the CT value is 150.
        EXPECT_EQ(after[i], (j >= 1 && j <= 3) ? (ct[i] == 150 ? 1 : 0) : 1) << i;
    }
    EXPECT_EQ(geti("ed.undo_count"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi2dTest, WholeVolumeCopyAsksFirstFillsHolesAndRecordsTheThresholds) {
    // along axis 2: 7 planes; CT: a ring of 300 around a hole of 50 in every plane, 0 outside
    std::vector<short> ct(7 * 7 * 7, 0);
    for (int k = 0; k < 7; ++k)
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 5; ++i)
                ct[static_cast<size_t>(i + 7 * (j + 7 * k))] = (i == 1 || i == 5 || j == 1 || j == 5) ? 300 : 50;
    const std::vector<std::string> ring = {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."};
    const std::vector<std::string> disc = {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."};
    // The same steps without and with hole filling: the ring stays open in the first pass and
    // becomes a disc in the second.
    for (int apaint : {0, 1}) {
        SCOPED_TRACE(apaint);
        // The kit is cleared between the passes, so the types and the network are built anew and
        // no stock or question is carried over.
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        // Every voxel starts in group 2 (bit 2), so any damage to other groups by the copy to
        // group 3 is seen.
        network(7, 7, 7, Bytes(343, 2), ct);
        // Index 2 belongs to group 3. The range 250 to 400 takes the ring's 300 and leaves out the
        // hole's 50 and the outer 0.
        set_array("ed.thres_type", OM_TYPE_INT, std::vector<int>{0, 0, 9, 0, 0, 0, 0});
        set_array("ed.thres_min", OM_TYPE_INT, std::vector<int>{0, 0, 250, 0, 0, 0, 0});
        set_array("ed.thres_max", OM_TYPE_INT, std::vector<int>{0, 0, 400, 0, 0, 0, 0});
        // Has to run before the stocking below, because a change of slice empties the stock.
        apply({{"roigrp", 3}, {"apaint", apaint}, {"slice", 2}});
        // Two levels, so that a stock left alone (2) can be told from one emptied and refilled by
        // the copy (1).
        ASSERT_EQ(KZfunc_roi_2d_control_stock(2, 2, stk_id(), roi_id()), 1);
        ASSERT_EQ(KZfunc_roi_2d_control_stock(2, 2, stk_id(), roi_id()), 1);

        // declined: nothing changes, the stock stays
        setenv("XP_LANG", "C", 1);
        answer(false);
        Bytes before = roi();
        apply({{"reset_all", 1}});
        EXPECT_EQ(questions, std::vector<std::string>{"You can not undo this process, OK?"});
        EXPECT_EQ(roi(), before);
        EXPECT_EQ(geti("ed.undo_count"), 2);

        unsetenv("XP_LANG");
        answer(true);
        std::vector<int> seen;
        kz::kit::set_status_sink([&](int percent, const std::string&) { seen.push_back(percent); });
        // Returns the trigger to 0 first, which asks and copies nothing; the value 2 then starts
        // the accepted copy.
        apply({{"reset_all", 0}});
        apply({{"reset_all", 2}});
        // The sink holds a reference to a local vector, so it is removed before that vector goes
        // out of scope.
        kz::kit::set_status_sink(nullptr);
        EXPECT_EQ(questions.back(), "この処理のアンドゥは効きません。よろしいですか？");
        std::vector<int> checks;
        // Repeats of the same percentage are dropped, so the check covers the steps and not how
        // often each one is sent.
        for (int p : seen)
            if (checks.empty() || checks.back() != p) checks.push_back(p);
        // One step for every third of the 7 planes: 0/7, 3/7 and 6/7 in whole percent.
        EXPECT_EQ(checks, (std::vector<int>{0, 42, 85}));
        Bytes after = roi();
        for (int k = 0; k < 7; ++k) EXPECT_EQ(rows_of(plane(after, 2, k), 7, 4), apaint ? disc : ring) << k;
        for (unsigned char b : after) EXPECT_EQ(b & ~4, 2) << "other groups stay";
        EXPECT_EQ(geti("ed.undo_count"), 1);
        // Only group 3's entries change: its type at index 2, and its minimum and maximum at
        // indices 4 and 5 of the paired list.
        EXPECT_EQ(values("roiform.thres"), (std::vector<double>{1, 2, 9, 4, 5, 6, 7}));
        EXPECT_EQ(values("roiform.all_thval"),
                  (std::vector<double>{100, 200, 110, 210, 250, 400, 130, 230, 140, 240, 150, 250, 160, 260}));
        // the one level left is the current slice as the copy left it
        set_roi(Bytes(343, 0));
        apply({{"undo", 1}});
        Bytes restored(343, 0);
        put_plane(restored, 2, 2, plane(after, 2, 2));
        EXPECT_EQ(roi(), restored);
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(Roi2dTest, WholeVolumeCopyRefusesAnUnknownAxisBeforeItsLoop) {
    network(4, 3, 2, Bytes(24, 0));
    // The question would be answered yes, so the refusal cannot come from a declined one.
    answer(true);
    int thres[2] = {0, 10}, fil[2] = {0, 0};
    // The axis is 3, one past the last valid one. The result is -1 and the volume is untouched.
    EXPECT_EQ(KZfunc_roi_2d_control_acopy(ct_id(), obj("ctm"), 1, obj("filt"), 0, 3, 0, 0, thres, fil, 0,
                                          obj("roiform"), stk_id(), roi_id()),
              -1);
    EXPECT_EQ(reports(), errs({"unknown axis."}));
    EXPECT_EQ(roi(), Bytes(24, 0));
}

// The whole-volume copy runs over the volume at once, on all cores, and so does its hole filling: its bytes are
// those of the plane-by-plane copy (each plane's holes filled after its copy), on one thread and on many, along
// every axis.
TEST_F(Roi2dTest, WholeVolumeCopyMatchesThePlaneByPlaneCopy) {
    const int nx = 160, ny = 128, nz = 110;  // large enough for several parts
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    // A fixed seed gives the same volume on every run, so a mismatch can be repeated.
    std::mt19937 rng(130);
    std::vector<short> ct(n);
    // Values from -1500 to 2499, so the range -200 to 1500 splits them. The inner cast makes the
    // subtraction signed.
    for (auto& v : ct) v = static_cast<short>(static_cast<int>(rng() % 4000) - 1500);
    Bytes start(n);
    for (auto& b : start) b = static_cast<unsigned char>(rng());
    network(nx, ny, nz, start, ct);
    int thres[2] = {-200, 1500}, fil[2] = {0, 0};
    const char* old = std::getenv("KZ_THREADS");
    // Copied into a string, because the pointer from getenv may not outlive the setenv calls
    // below.
    const std::string keep = old ? old : "";
    for (int apaint : {0, 1})
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(axis + 10 * apaint);
            set_roi(start);
            const int planes = axis == 0 ? nx : axis == 1 ? ny : nz;
            for (int s = 0; s < planes; ++s) {
                // The reference result: one plane at a time, without stocking.
                ASSERT_EQ(KZfunc_roi_2d_control_copy(ct_id(), obj("ctm"), 3, obj("filt"), 0, axis, s, thres, fil, 1,
                                                     stk_id(), roi_id()),
                          1);
                if (apaint) {
                    // The hole filling follows its own plane's copy at once, as it works on the
                    // group bits that copy has just written.
                    ASSERT_EQ(KZfunc_roi_2d_control_iproc1(ct_id(), 3, axis, s, 1, stk_id(), roi_id()), 1);
                }
            }
            const Bytes expected = roi();
            // Guards the comparison below: if the copies did nothing, two unchanged volumes would
            // agree.
            ASSERT_NE(expected, start);
            for (const char* threads : {"1", "8"}) {
                SCOPED_TRACE(threads);
                setenv("KZ_THREADS", threads, 1);
                // Both thread counts start from the same bytes; otherwise the second run would
                // begin with the finished result.
                set_roi(start);
                answer(true);
                EXPECT_EQ(KZfunc_roi_2d_control_acopy(ct_id(), obj("ctm"), 3, obj("filt"), 0, axis, 0, 0, thres, fil,
                                                      apaint, obj("roiform"), stk_id(), roi_id()),
                          1);
                EXPECT_EQ(roi(), expected);
            }
        }
    // Later tests in the same process see the environment as it was, including the variable being
    // unset.
    if (old)
        setenv("KZ_THREADS", keep.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
    EXPECT_TRUE(reports().empty()) << messages();
}

// The whole-volume copy compares in the stored 16-bit values: for ranges at and beyond the ends of what they hold,
// signed and unsigned, it sets the voxels the plane-by-plane copy sets (CT values at both ends, -1, 0 and noise).
TEST_F(Roi2dTest, WholeVolumeCopyAtTheEndsOfTheStoredValues) {
    const int nx = 70, ny = 9, nz = 5;  // rows of more than one vector, and a tail
    const size_t n = static_cast<size_t>(nx) * ny * nz;
    std::mt19937 rng(153);
    std::vector<short> ct(n);
    const short ends[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
    // Every third voxel takes one of the end values, the others any 16-bit pattern, so each
    // comparison meets both the limits and ordinary values.
    for (size_t i = 0; i < n; ++i) ct[i] = i % 3 ? static_cast<short>(rng()) : ends[rng() % 7];
    Bytes start(n);
    for (auto& b : start) b = static_cast<unsigned char>(rng());
    network(nx, ny, nz, start, ct);
    struct Range {
        int lo, hi;
    };
    // Limits outside 16 bits must not wrap: 65536..65536 matches nothing, though cut to 16 bits it
    // would match 0. 32767..40000 holds only 32767 when signed, but all of 32767 to 40000 when
    // unsigned. -1..0 takes both values when signed and only 0 when unsigned. 5..4 is empty and
    // clears the group everywhere.
    const Range ranges[] = {{-32768, 32767}, {-40000, -32768}, {32767, 40000}, {32768, 70000}, {-70000, -32769},
                            {0, 65535}, {65535, 65535}, {65536, 65536}, {-1, 0}, {-1, -1}, {5, 4},
                            {32768, 65534}, {-100000, 100000}};
    for (int pm : {1, 0})
        for (Range r : ranges) {
            SCOPED_TRACE("pm " + std::to_string(pm) + " range " + std::to_string(r.lo) + ".." + std::to_string(r.hi));
            ASSERT_EQ(OMset_name_int_val(obj("ctm"), OMstr_to_name("pm"), pm), 1);
            int thres[2] = {r.lo, r.hi}, fil[2] = {0, 0};
            set_roi(start);
            // The plane-by-plane copy gives the reference for this range and signedness.
            for (int s = 0; s < nz; ++s)
                ASSERT_EQ(KZfunc_roi_2d_control_copy(ct_id(), obj("ctm"), 2, obj("filt"), 0, 2, s, thres, fil, 1,
                                                     stk_id(), roi_id()),
                          1);
            const Bytes expected = roi();
            set_roi(start);
            answer(true);
            EXPECT_EQ(KZfunc_roi_2d_control_acopy(ct_id(), obj("ctm"), 2, obj("filt"), 0, 2, 0, 0, thres, fil, 0,
                                                  obj("roiform"), stk_id(), roi_id()),
                      1);
            EXPECT_EQ(roi(), expected);
        }
    EXPECT_TRUE(reports().empty()) << messages();
}
