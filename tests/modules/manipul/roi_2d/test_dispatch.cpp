// The editor's update on a small network: which step a change runs, on which slices, and what it leaves in the
// undo stock; progress of slab runs; init and its failures.
#include <algorithm>

#include "roi2d_fixture.h"

using namespace roi2d_test;

namespace {

// The input a case edits besides the parameters: the CT values, a mask over the whole plane, a
// mask over its left four columns, or one point.
enum class Touch { None, Org, Mask, MaskLeft, Pic };

// One row of the table: a starting state, one change, and the slices and stock expected after it.
struct DispatchCase {
    const char* name;
    std::vector<std::pair<std::string, int>> pre;  // set and run first
    std::vector<std::pair<std::string, int>> set;  // then one level is stocked, and these are set
    Touch touch;
    float px, py;
    std::set<int> changed;  // slices along the axis that the run changed
    // One level is stocked before the change, so 2 means an edit that stocked its slice, 1 that
    // the stock was left alone, and 0 that it was emptied or undone.
    int undo_count;
    bool ask = false;  // the run asks a yes/no question, answered yes
};

// Unless a case says otherwise, slice 3 of axis 2 is current, with 7 slices along that axis. Slab
// ends are cut to the volume: 40/10 on the 12 slices of axis 0 leaves 10 and 11, -5/1 leaves 0 and
// 1, while 9/20 on 7 slices leaves none. Edits over a slab end with an empty stock.
const std::vector<DispatchCase> kCases = {
    {"axis changes: stock emptied", {}, {{"axis", 1}}, Touch::None, 0, 0, {}, 0},
    {"slice changes: stock emptied", {}, {{"slice", 4}}, Touch::None, 0, 0, {}, 0},
    {"data changes to 2: stock emptied", {}, {{"data", 2}}, Touch::None, 0, 0, {}, 0},
    {"data changes to 1: nothing", {}, {{"data", 1}}, Touch::None, 0, 0, {}, 1},
    {"data changes to 3: nothing", {}, {{"data", 3}}, Touch::None, 0, 0, {}, 1},
    {"thick1 changes: stock emptied", {}, {{"thick1", 2}}, Touch::None, 0, 0, {}, 0},
    {"thick2 changes: stock emptied", {}, {{"thick2", 2}}, Touch::None, 0, 0, {}, 0},
    {"dilation of the current slice", {}, {{"proc5", 1}}, Touch::None, 0, 0, {3}, 2},
    {"dilation with data 3 acts on the current slice", {{"data", 3}}, {{"proc5", 1}}, Touch::None, 0, 0, {3}, 2},
    {"slab 40/10 along axis 0 ends at the last slice",
     {{"axis", 0}, {"data", 2}, {"thick1", 40}, {"thick2", 10}}, {{"proc5", 1}}, Touch::None, 0, 0, {10, 11}, 0},
    {"slab from -5 starts at 0", {{"data", 2}, {"thick1", -5}, {"thick2", 1}}, {{"proc5", 1}}, Touch::None, 0, 0,
     {0, 1}, 0},
    {"slab with both ends beyond the axis: no slice, stock emptied",
     {{"data", 2}, {"thick1", 9}, {"thick2", 20}}, {{"proc5", 1}}, Touch::None, 0, 0, {}, 0},
    {"trigger changed to 0: nothing", {{"proc5", 1}}, {{"proc5", 0}}, Touch::None, 0, 0, {}, 2},
    {"negative slice is slice 0", {{"slice", -4}}, {{"proc5", 1}}, Touch::None, 0, 0, {0}, 2},
    {"CT volume and a trigger together: init only, stock emptied", {}, {{"proc5", 1}}, Touch::Org, 0, 0, {}, 0},
    {"painted add", {}, {}, Touch::Mask, 0, 0, {3}, 2},
    {"painted delete", {{"mode", 1}}, {}, Touch::Mask, 0, 0, {3}, 2},
    {"painted extract", {{"mode", 2}}, {}, Touch::MaskLeft, 0, 0, {3}, 2},
    {"roimode 3 with mode 2 extracts with the mask", {{"roimode", 3}, {"mode", 2}}, {}, Touch::MaskLeft, 0, 0, {3},
     2},
    {"mask with mode 3: nothing", {{"mode", 3}}, {}, Touch::Mask, 0, 0, {}, 1},
    {"points with roimode 3 and mode 2: nothing", {{"roimode", 3}, {"mode", 2}}, {}, Touch::Pic, 2, 2, {}, 1},
    {"points with roimode 1: nothing", {{"roimode", 1}}, {}, Touch::Pic, 2, 2, {}, 1},
    {"picked add fills the hole", {{"roimode", 2}}, {}, Touch::Pic, 4, 4, {3}, 2},
    {"picked delete", {{"roimode", 2}, {"mode", 1}}, {}, Touch::Pic, 2, 2, {3}, 2},
    {"picked extract", {{"roimode", 2}, {"mode", 2}}, {}, Touch::Pic, 2, 2, {3}, 2},
    {"picked change of group", {{"roimode", 2}, {"mode", 3}, {"to_roigrp", 2}}, {}, Touch::Pic, 2, 2, {3}, 2},
    {"hole filling", {}, {{"proc1", 1}}, Touch::None, 0, 0, {3}, 2},
    {"opening", {}, {{"proc2", 1}}, Touch::None, 0, 0, {3}, 2},
    {"closing", {{"areaval", 2}}, {{"proc3", 1}}, Touch::None, 0, 0, {3}, 2},
    {"erosion", {}, {{"proc4", 1}}, Touch::None, 0, 0, {3}, 2},
    {"small-region fill", {}, {{"proc6", 1}}, Touch::None, 0, 0, {3}, 2},
    {"small-island removal", {{"fine_areaval", 2}}, {{"proc7", 1}}, Touch::None, 0, 0, {3}, 2},
    {"undo", {}, {{"undo", 1}}, Touch::None, 0, 0, {}, 0},
    {"whole-volume threshold copy", {}, {{"reset_all", 1}}, Touch::None, 0, 0, {0, 1, 2, 3, 4, 5, 6}, 1, true},
    {"threshold copy of the current slice", {}, {{"reset", 1}}, Touch::None, 0, 0, {3}, 2},
    {"threshold copy over the slab", {{"data", 2}, {"thick1", 1}, {"thick2", 2}}, {{"reset", 1}}, Touch::None, 0, 0,
     {1, 2}, 0},
    {"drawn line added", {{"roimode", 3}}, {}, Touch::Pic, 9, 2, {3}, 2},
    {"drawn line added over the slab", {{"roimode", 3}, {"data", 2}, {"thick1", 5}, {"thick2", 6}}, {}, Touch::Pic,
     9, 2, {5, 6}, 0},
    {"drawn line erased", {{"roimode", 3}, {"mode", 1}}, {}, Touch::Pic, 2, 4, {3}, 2},
    {"points with roimode 3 and mode 3: nothing", {{"roimode", 3}, {"mode", 3}}, {}, Touch::Pic, 2, 2, {}, 1},
    {"group outside 1..7: no edit", {{"roigrp", 9}}, {{"proc5", 1}}, Touch::None, 0, 0, {}, 1},
    {"group outside 1..7: undo still runs", {{"roigrp", 9}}, {{"undo", 1}}, Touch::None, 0, 0, {}, 0},
    {"slice beyond the axis: no edit", {{"slice", 7}}, {{"proc5", 1}}, Touch::None, 0, 0, {}, 0},
};

// Group 1: a ring x, y 2..6 around a 3 x 3 hole and a bar (10..11, 7) in every slice; 12 x 9 x 7.
Bytes ring_volume() {
    // All slices are alike, so a step that works on one slice works on any, and the changed set
    // shows exactly where it ran. The picks rely on this shape: (4, 4) lies in the hole, (2, 2)
    // and (2, 4) on the ring, (9, 2) on empty ground.
    Bytes v(12 * 9 * 7, 0);
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 12; ++i) {
                const bool ring = i >= 2 && i <= 6 && j >= 2 && j <= 6 && (i == 2 || i == 6 || j == 2 || j == 6);
                // Two pixels apart from the ring, small enough for the island removal with its
                // limit of 2.
                const bool bar = j == 7 && i >= 10;
                v[static_cast<size_t>(i + 12 * (j + 9 * k))] = (ring || bar) ? 1 : 0;
            }
    return v;
}

}  // namespace

TEST_F(Roi2dTest, EachChangeRunsItsOneStepOnItsSlices) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh kit and network, so no trigger value or stock level reaches the
        // next one.
        kz::kit::reset();
        ASSERT_EQ(kz::studio::load_program_types(), 1);
        network(12, 9, 7, ring_volume());
        set("ed.slice", 3);
        run();
        // Run on its own, so that the effects of the preparation, such as an emptied stock, are
        // over before the level below is stocked.
        apply(c.pre);
        // Follows the editor's rule that a negative slice means slice 0.
        const int axis = geti("ed.axis"), slice = std::max(0, geti("ed.slice"));
        // The case with slice 7 on an axis of 7 has no plane to stock, which is why it expects a
        // count of 0.
        if (slice < planes(axis)) { ASSERT_EQ(KZfunc_roi_2d_control_stock(axis, slice, stk_id(), roi_id()), 1); }
        // Drops what the preparation recorded; the reports checked at the end then belong to the
        // tested change.
        clear_records();
        Bytes before = roi();
        // Only set here, not run: parameters and the touched input must reach the editor in one
        // single update.
        for (auto& [name, v] : c.set) set("ed." + name, v);
        // The full mask covers ring, hole and bar. The left one covers x 0 to 3, so extracting
        // with it cuts the ring and drops the bar.
        Bytes left(12 * 9, 0), full(12 * 9, 1);
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 4; ++i) left[static_cast<size_t>(i + 12 * j)] = 1;
        switch (c.touch) {
        case Touch::None: break;
        case Touch::Org: {
            // The new values play no part; writing the array is what marks the CT volume as
            // changed and makes the editor run its init.
            std::vector<short> ct(12 * 9 * 7, 5);
            ASSERT_EQ(FLDset_node_data(ct_id(), 0, reinterpret_cast<char*>(ct.data()), DTYPE_SHORT, 12 * 9 * 7,
                                       OM_SET_ARRAY_COPY),
                      1);
            break;
        }
        case Touch::Mask: set_mask(12, 9, full); break;
        case Touch::MaskLeft: set_mask(12, 9, left); break;
        case Touch::Pic: set_pic({c.px, c.py}); break;
        }
        if (c.ask) answer(true);
        auto ran = run();
        // However many inputs changed, there is one update, and it succeeds even where the case
        // expects no edit.
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        // Compared along the axis in force after the preparation, which is also the one the
        // expected slices refer to.
        EXPECT_EQ(changed(before, roi(), axis), c.changed);
        EXPECT_EQ(geti("ed.undo_count"), c.undo_count);
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(Roi2dTest, SlabRunReportsProgressEveryThirdSlice) {
    network(12, 9, 7, ring_volume());
    // The slab is set before the sink is installed, so only the erosion's progress is recorded.
    apply({{"data", 2}, {"thick1", 0}, {"thick2", 6}});
    std::vector<int> seen;
    kz::kit::set_status_sink([&](int percent, const std::string&) { seen.push_back(percent); });
    Bytes before = roi();
    apply({{"proc4", 1}});
    kz::kit::set_status_sink(nullptr);
    std::vector<int> checks;
    // Collapses repeated percentages, leaving the order of the distinct steps.
    for (int p : seen)
        if (checks.empty() || checks.back() != p) checks.push_back(p);
    // Slices 0, 3 and 6 of 7 report 0, 42 and 85 percent; the slices between them report no new
    // value.
    EXPECT_EQ(checks, (std::vector<int>{0, 42, 85}));
    // Reporting on every third slice must not mean working on every third: all seven are eroded.
    EXPECT_EQ(changed(before, roi(), 2), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(geti("ed.undo_count"), 0);
}

TEST_F(Roi2dTest, InitTakesTheGroupThresholdsFromTheRoiInformation) {
    network(4, 3, 2, Bytes(24, 0));
    EXPECT_EQ(values("ed.thres_type"), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    // The ROI information holds minimum and maximum in pairs (100, 200, 110, 210, ...); init
    // splits them, even places to the minima and odd places to the maxima.
    EXPECT_EQ(values("ed.thres_min"), (std::vector<double>{100, 110, 120, 130, 140, 150, 160}));
    EXPECT_EQ(values("ed.thres_max"), (std::vector<double>{200, 210, 220, 230, 240, 250, 260}));
    EXPECT_EQ(geti("ed.undo_count"), 0);
}

TEST_F(Roi2dTest, InitRefusesVolumesThatDoNotMatch) {
    network(4, 3, 2, Bytes(24, 0));
    // 4 x 6 gives 24 nodes, as many as the 4 x 3 x 2 ROI volume, so only the data type can be
    // refused.
    image2d("byte_ct", 4, 6, Bytes(24, 0));
    // 36 nodes against the CT volume's 24: right type, wrong size.
    roi_volume("roi_big", 4, 3, 3, Bytes(36, 0));
    // The right size but short values, to reach the type check on the ROI side.
    ct_volume("roi_short", 4, 3, 2, std::vector<short>(24, 0));
    image2d("empty", 0, 0, {});
    struct Bad {
        const char* link;
        const char* target;
        std::vector<std::string> texts;
    };
    // The order of the rows matters, as each link stays in place for the next ones. A changed ROI
    // link runs nothing by itself; its mismatch is found when "in_org" is linked again in the
    // following row, even though that is the same CT volume.
    const std::vector<Bad> bad = {
        {"ed.in_org", "byte_ct", errs({"node_data_type is not SHORT.", "KZfunc_roi_2d_control_init"})},
        {"ed.in_org", "ct", {}},  // back again: passes
        {"ed.roi_data", "roi_big", {}},  // the ROI field is not an input: nothing runs
        {"ed.in_org", "ct", errs({"un'match nnodes.", "KZfunc_roi_2d_control_init"})},
        {"ed.roi_data", "roi_short", {}},
        {"ed.in_org", "ct", errs({"node_data_type is not BYTE.", "KZfunc_roi_2d_control_init"})},
        {"ed.roi_data", "roi", {}},
        {"ed.in_org", "empty", {}},  // an empty CT volume: nothing to do
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(std::string(b.link) + " => " + b.target);
        ASSERT_EQ(OMset_obj_ref(obj(b.link), obj(b.target)), 1);
        auto ran = run();
        // One side is made a std::string so that the texts are compared and not the pointers.
        if (b.link == std::string("ed.in_org")) {
            ASSERT_EQ(ran.size(), 1u);
            // A row with expected texts is a refusal with result 0; the empty CT volume counts as
            // a success.
            EXPECT_EQ(ran[0].result, b.texts.empty() ? 1 : 0);
        } else {
            EXPECT_TRUE(ran.empty());
        }
        EXPECT_EQ(reports(), b.texts);
        // Without this, the texts of one row would be counted again in the next.
        clear_records();
    }
}
