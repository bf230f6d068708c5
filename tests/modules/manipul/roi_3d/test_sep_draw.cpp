// Separation of the preview at a CT threshold, and the outline and marker drawing.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "heap/heap.h"
#include "roi3d_fixture.h"

namespace {

// A slab of nx x 5 x 1 voxels, all in group 1 and in the preview, with the CT value of column i from ct_of(i)
// on every row but the bridge columns, which hold tissue on row 2 only.
struct Slab {
    std::vector<unsigned char> roi;
    std::vector<short> ct;
};
template <class F>
Slab slab(int nx, int bridge0, int bridge1, F ct_of) {
    Slab s;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < nx; ++i) {
            const bool gap = i >= bridge0 && i <= bridge1 && j != 2;
            s.roi.push_back(gap ? 0 : 129);
            s.ct.push_back(gap ? 0 : ct_of(i));
        }
    return s;
}

}  // namespace

TEST_F(Roi3dTest, SeparationRemovesThePartOfPointOneAtTheBridge) {
    // Bodies at columns 0..4 and 7..11 (CT 1000) joined by a bridge of CT 300 on row 2.
    Slab s = slab(12, 5, 6, [](int i) { return short(i == 5 || i == 6 ? 300 : 1000); });
    network(12, 5, 1, s.roi, s.ct);
    params(2, 1);
    {
        Quiet q(ed);
        set("ed.mous_act", 1);
        set("ed.stock.exec_flag", 1);
    }
    // Picks snap onto the nearest preview voxel; the first is point 1, the second point 2.
    set_array("ed.pick_in", OM_TYPE_FLOAT, std::vector<float>{-3, 2, 7});
    run();
    EXPECT_EQ(geti("ed.stock.pick_set"), 1);
    set_array("ed.pick_in", OM_TYPE_FLOAT, std::vector<float>{10.2f, 2.1f, 0});
    run();
    EXPECT_EQ(geti("ed.stock.pick_set"), 2);
    EXPECT_EQ(values("ed.stock.pick_val"), (std::vector<double>{0, 2, 0, 10, 2, 0}));

    EXPECT_EQ(fire("preview"), 1);
    // Point 2's part grown back by one voxel keeps the bridge's last column.
    EXPECT_EQ(marked(0), (std::vector<std::string>{".......#####", ".......#####", "......######",
                                                   ".......#####", ".......#####"}));
    EXPECT_TRUE(reports().empty()) << messages();
    // The groups are untouched.
    for (size_t t = 0; t < s.roi.size(); ++t) EXPECT_EQ(roi()[t] & 127, s.roi[t] & 127);
}

TEST_F(Roi3dTest, SeparationSearchEnds) {
    const struct {
        const char* name;
        Slab s;
        bool separates;
    } cases[] = {
        // Apart at every threshold down to 0: the last pass at 0 splits.
        {"apart", slab(17, 5, 6, [](int i) { return short(i == 5 || i == 6 ? -5 : 1000); }), true},
        // Joined up to 2000: the search leaves the range.
        {"joined", slab(17, 5, 6, [](int) { return short(2500); }), false},
        // Point 1's body and the bridge at 300, point 2's body 14 columns away: passes above 300 find point 1's
        // nearest voxel too far, down to a step of one.
        {"far", slab(17, 2, 13, [](int i) { return short(i >= 14 ? 1000 : 300); }), false},
    };
    network(17, 5, 1, cases[0].s.roi, cases[0].s.ct);
    params(2, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 17;
        put_ct(c.s.ct);
        run();  // the change of "in" runs the init
        put_roi(c.s.roi);
        {
            Quiet q(ed);
            set("ed.stock.exec_flag", 1);
        }
        stock_points({0, 2, 0, float(w - 1), 2, 0});
        clear_records();
        const int r = fire("preview");
        if (c.separates) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(marked(0)[0], ".......##########");
            EXPECT_TRUE(reports().empty()) << messages();
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(roi(), c.s.roi);
            EXPECT_EQ(reports(), errs({"Divide Error!", "KZfunc_roi_3d_control_sepprev"}));
        }
    }
}

// A voxel at the threshold counts as tissue: a bridge of CT 600 joins the bodies at 600, the first threshold, and
// at 600 again after 650 and 625 part them; 612 parts them with a step of 6, which ends the search: five passes.
// (A bridge counted only above the threshold would part them at 600 at once and take eight.)
TEST_F(Roi3dTest, SeparationCountsTheThresholdAsTissue) {
    Slab s = slab(12, 5, 6, [](int i) { return short(i == 5 || i == 6 ? 600 : 1000); });
    network(12, 5, 1, s.roi, s.ct);
    params(2, 1);
    {
        Quiet q(ed);
        set("ed.stock.exec_flag", 1);
    }
    stock_points({0, 2, 0, 11, 2, 0});
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(kz::roi3d::last_search_passes(), 5);
    EXPECT_EQ(marked(0), (std::vector<std::string>{".......#####", ".......#####", "......######",
                                                   ".......#####", ".......#####"}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Roi3dTest, SeparationWithoutPreviewOrSecondPoint) {
    Slab s = slab(12, 5, 6, [](int) { return short(1000); });
    network(12, 5, 1, s.roi, s.ct);
    params(2, 1);
    {
        Quiet q(ed);
        set("ed.stock.exec_flag", 1);
    }
    stock_points({0, 2, 0});  // one point only
    EXPECT_EQ(fire("preview"), 1);
    EXPECT_EQ(roi(), s.roi);
    std::vector<unsigned char> plain(s.roi.size(), 1);
    put_roi(plain);
    stock_points({0, 2, 0, 11, 2, 0});
    {
        Quiet q(ed);
        set("ed.stock.exec_flag", 1);
    }
    EXPECT_EQ(fire("preview"), 0);
    EXPECT_EQ(roi(), plain);
    EXPECT_EQ(reports(), errs({"Divide Error!", "KZfunc_roi_3d_control_sepprev"}));
}

TEST_F(Roi3dTest, OutlinePointsAndPreviewFlag) {
    // A 3 x 3 block of group 1 in a 5 x 5 slice, with one preview voxel at its centre. The single slice is
    // sampled twice, so every outline point is drawn twice.
    std::vector<unsigned char> v = from_rows({".....", ".111.", ".111.", ".111.", "....."}, 0);
    network(5, 5, 1, v);
    params(0, 1);
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(nodes_of("ed.out"), 16);
    EXPECT_EQ(nodes_of("ed.out2"), 0);
    EXPECT_EQ(geti("ed.stock.exec_flag"), 0);
    EXPECT_EQ(values("ed.out.node_data[0].values")[0], 1);  // yellow: 1, 1, 0
    EXPECT_EQ(values("ed.out.node_data[0].values")[2], 0);

    v[12] = 129;
    put_roi(v);
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(nodes_of("ed.out"), 16);
    EXPECT_EQ(nodes_of("ed.out2"), 2);
    EXPECT_EQ(geti("ed.stock.exec_flag"), 1);

    // With another group selected the group 1 voxels are not drawn; the preview voxel still is.
    params(0, 3);
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(nodes_of("ed.out"), 0);
    EXPECT_EQ(nodes_of("ed.out2"), 2);

    // Factor 1 samples nodes 0, 2, 4 of x and y: only the centre is inner, and it differs from its neighbours.
    params(0, 1);
    {
        Quiet q(ed);
        set("ed.factor", 1);
    }
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(nodes_of("ed.out"), 0);
    EXPECT_EQ(nodes_of("ed.out2"), 2);
}

TEST_F(Roi3dTest, FullResolutionDrawsEverySliceOnce) {
    // Two slices with the 3 x 3 block each: at factor 0 the volume itself is scanned, 8 rim voxels a slice, and
    // the drawing leaves the volume as it was.
    std::vector<unsigned char> v = from_rows({".....", ".111.", ".111.", ".111.", "....."}, 0);
    v.insert(v.end(), v.begin(), v.end());
    network(5, 5, 2, v);
    params(0, 1);
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(nodes_of("ed.out"), 16);
    EXPECT_EQ(nodes_of("ed.out2"), 0);
    EXPECT_EQ(roi(), v);
}

TEST_F(Roi3dTest, RepeatedDrawingsTakeBackTheBlocksTheirFieldsHandBack) {
    // Stripes of group 1: every group voxel off the borders is on the outline, so that each drawing's arrays
    // (coordinates, colours, cells) are blocks of 2 MB and more. The kit hands the replaced ones back when a new
    // drawing is stored, and the next drawing takes them back: what is kept stays about one drawing's, instead of
    // growing by one drawing's at every update while each new drawing is mapped afresh.
    const int d[3] = {128, 128, 40};
    Bytes v(static_cast<size_t>(d[0]) * d[1] * d[2]);
    for (int k = 0; k < d[2]; ++k)
        for (int j = 0; j < d[1]; ++j)
            for (int i = 0; i < d[0]; ++i) v[size_t(i + d[0] * (j + d[1] * k))] = ((i + j) & 1) ? 1 : 0;
    network(d[0], d[1], d[2], v);
    params(0, 1);
    {
        Quiet q(ed);
        set("ed.factor", 0);
    }
    kz::drop_kept();
    const int64_t points = int64_t(d[0] - 2) * (d[1] - 2) / 2 * d[2];
    const size_t one_drawing = 3 * size_t(points) * sizeof(float) * 2 + size_t(points) * sizeof(xp_long);
    ASSERT_GE(size_t(points) * sizeof(xp_long), size_t(2) << 20);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(fire("refresh"), 1);
        EXPECT_EQ(nodes_of("ed.out"), points);
        EXPECT_LE(kz::kept_bytes(), one_drawing + (size_t(6) << 20)) << "drawing " << n;
    }
    EXPECT_TRUE(reports().empty()) << messages();
    kz::drop_kept();
}

TEST_F(Roi3dTest, NarrowVolumeDrawsNothing) {
    network(2, 2, 3, std::vector<unsigned char>(12, 129));
    params(0, 0);
    EXPECT_EQ(fire("refresh"), 1);
    EXPECT_EQ(nodes_of("ed.out"), 0);
    EXPECT_EQ(nodes_of("ed.out2"), 0);
    EXPECT_EQ(geti("ed.stock.exec_flag"), 0);
}

TEST_F(Roi3dTest, MarkersByMode) {
    network(3, 3, 1, std::vector<unsigned char>(9, 1));
    stock_points({1, 1, 0, 2, 2, 0});
    const struct {
        int mode;
        xp_long points;
        double red_of_first;
        double blue_of_first;
    } cases[] = {{0, 1, 1, 0}, {1, 0, 0, 0}, {2, 2, 1, 1}, {3, 0, 0, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode);
        set("ed.mode", c.mode);
        run();
        EXPECT_EQ(nodes_of("ed.out3"), c.points);
        if (c.points) {
            auto rgb = values("ed.out3.node_data[0].values");
            EXPECT_EQ(rgb[0], c.red_of_first);
            EXPECT_EQ(rgb[2], c.blue_of_first);
        }
    }
}

namespace {

// The outline points of a volume on the fixture's unit grid by the drawing's rule, at a sampling factor: the voxels
// of the sampled grid (nodes t * step, the last node for a step past the end; at least two a side) off its x and
// y borders whose byte has a bit of the mask and one of whose four in-plane neighbours differs in those bits, in
// x-fastest order, preview voxels in `preview` and the others in `group`; `flag`: a preview voxel off the borders.
struct Drawn {
    std::vector<double> group, preview;
    bool flag = false;
};

Drawn outline_by_rule(const std::vector<unsigned char>& vol, const int* d, unsigned char mask, int step_xy,
                      int step_z) {
    const int s[3] = {step_xy, step_xy, step_z};
    int n[3];
    for (int a = 0; a < 3; ++a) n[a] = std::max(2, (d[a] + s[a] - 1) / s[a]);
    auto node = [&](int a, int t) { return std::min(t * s[a], d[a] - 1); };
    auto at = [&](int i, int j, int k) {
        return vol[static_cast<size_t>(node(0, i) + node(1, j) * d[0] + node(2, k) * d[0] * d[1])];
    };
    Drawn out;
    for (int k = 0; k < n[2]; ++k)
        for (int j = 1; j < n[1] - 1; ++j)
            for (int i = 1; i < n[0] - 1; ++i) {
                const unsigned char v = at(i, j, k), m = v & mask;
                if (v & 128) out.flag = true;
                if (m == 0) continue;
                if ((at(i - 1, j, k) & mask) == m && (at(i + 1, j, k) & mask) == m &&
                    (at(i, j - 1, k) & mask) == m && (at(i, j + 1, k) & mask) == m)
                    continue;
                auto& to = (v & 128) ? out.preview : out.group;
                to.insert(to.end(), {double(node(0, i)), double(node(1, j)), double(node(2, k))});
            }
    return out;
}

// A random volume of dims d: blocks of group bits (preview marks among them), then scattered voxels of any value.
std::vector<unsigned char> blocks_and_voxels(const int* d, unsigned seed, int blocks, int voxels) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> vol(static_cast<size_t>(d[0]) * d[1] * d[2], 0);
    auto at = [d](int i, int j, int k) { return static_cast<size_t>(i + d[0] * (j + size_t(d[1]) * k)); };
    for (int block = 0; block < blocks; ++block) {
        const int i0 = int(rng() % d[0]), j0 = int(rng() % d[1]), k0 = int(rng() % d[2]);
        const int i1 = std::min(d[0], i0 + 2 + int(rng() % 30)), j1 = std::min(d[1], j0 + 2 + int(rng() % 30));
        const int k1 = std::min(d[2], k0 + 1 + int(rng() % 20));
        const unsigned char bits = static_cast<unsigned char>(rng() & 0x87);
        for (int k = k0; k < k1; ++k)
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i) vol[at(i, j, k)] |= bits;
    }
    for (int n = 0; n < voxels; ++n) vol[rng() % vol.size()] = static_cast<unsigned char>(rng());
    return vol;
}

}  // namespace

// Undo clears the preview marks and draws the outline of the volume so restored, point for point as the rule gives
// it: at full resolution (marks cleared in the drawing's own pass) and sampled, on one thread and on many.
TEST_F(Roi3dTest, UndoDrawsTheOutlineOfTheRestoredVolume) {
    const int d[3] = {61, 53, 40};
    const Bytes vol = blocks_and_voxels(d, 131, 40, 2000);
    Bytes restored = vol;
    for (auto& v : restored) v &= 127;
    network(d[0], d[1], d[2], vol);
    const char* old = std::getenv("KZ_THREADS");
    const std::string keep = old ? old : "";
    for (int roigrp : {1, 0}) {
        for (int factor : {0, 1}) {
            const int step = factor == 0 ? 1 : 2;
            const Drawn want = outline_by_rule(restored, d, kz::roi3d::draw_mask(roigrp), step, step);
            ASSERT_FALSE(want.group.empty());
            for (const char* threads : {"1", "8"}) {
                SCOPED_TRACE("roigrp " + std::to_string(roigrp) + " factor " + std::to_string(factor) + " threads " +
                             threads);
                setenv("KZ_THREADS", threads, 1);
                put_roi(vol);
                params(0, roigrp);
                {
                    Quiet q(ed);
                    set("ed.factor", factor);
                    set("ed.stock.exec_flag", 1);
                }
                EXPECT_EQ(fire("undo"), 1);
                EXPECT_TRUE(roi() == restored);
                EXPECT_EQ(geti("ed.stock.exec_flag"), 0);
                EXPECT_TRUE(values("ed.out.coordinates.values") == want.group);
                EXPECT_TRUE(values("ed.out2.coordinates.values").empty());
                const auto conn = values("ed.out.cell_set[0].node_connect_list");
                ASSERT_EQ(static_cast<xp_long>(conn.size()), nodes_of("ed.out"));
                for (size_t c = 0; c < conn.size(); ++c) ASSERT_EQ(conn[c], double(c));
            }
        }
    }
    if (old)
        setenv("KZ_THREADS", keep.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
    EXPECT_TRUE(reports().empty()) << messages();
}

// Undo at full resolution on rows longer than the clearing's 64-byte blocks (two blocks and a tail): sparse blocks
// and voxels, so that many rows hold marks or group bits in one block or in the tail only, and rows the clearing
// finds empty are passed over. The outline is that of the restored volume, point for point.
TEST_F(Roi3dTest, UndoOnRowsOfSeveralBlocksDrawsTheRestoredOutline) {
    const int d[3] = {150, 31, 7};
    const Bytes vol = blocks_and_voxels(d, 1153, 9, 120);
    Bytes restored = vol;
    for (auto& v : restored) v &= 127;
    ASSERT_FALSE(restored == vol);
    network(d[0], d[1], d[2], vol);
    for (int roigrp : {1, 0}) {
        SCOPED_TRACE("roigrp " + std::to_string(roigrp));
        const Drawn want = outline_by_rule(restored, d, kz::roi3d::draw_mask(roigrp), 1, 1);
        ASSERT_FALSE(want.group.empty());
        put_roi(vol);
        params(0, roigrp);
        {
            Quiet q(ed);
            set("ed.factor", 0);
        }
        EXPECT_EQ(fire("undo"), 1);
        EXPECT_TRUE(roi() == restored);
        EXPECT_TRUE(values("ed.out.coordinates.values") == want.group);
        EXPECT_TRUE(values("ed.out2.coordinates.values").empty());
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// The drawing of a random volume of blocks and scattered voxels, preview marks among them, point for point as the
// rule gives it (coordinates, one point cell each in order, the group's colour), for every sampling factor and
// several group selections, on one thread and on many.
TEST_F(Roi3dTest, OutlineOfRandomVolumeOnOneThreadAndMany) {
    const int d[3] = {97, 83, 45};  // enough slices for several parts; odd sizes end the samplings off the grid
    const Bytes vol = blocks_and_voxels(d, 130, 60, 3000);
    network(d[0], d[1], d[2], vol);
    const struct {
        int step_xy, step_z;
    } steps[5] = {{1, 1}, {2, 2}, {3, 3}, {2, 1}, {3, 1}};
    const char* old = std::getenv("KZ_THREADS");
    const std::string keep = old ? old : "";
    for (int roigrp : {1, 3, 0}) {
        for (int factor = 0; factor < 5; ++factor) {
            const Drawn want = outline_by_rule(vol, d, kz::roi3d::draw_mask(roigrp), steps[factor].step_xy,
                                               steps[factor].step_z);
            ASSERT_FALSE(want.group.empty());
            ASSERT_FALSE(want.preview.empty());
            const float* rgb = kz::roi3d::group_colour(roigrp);
            std::vector<double> colours;
            for (size_t p = 0; p < want.group.size() / 3; ++p) colours.insert(colours.end(), rgb, rgb + 3);
            for (const char* threads : {"1", "8"}) {
                SCOPED_TRACE("roigrp " + std::to_string(roigrp) + " factor " + std::to_string(factor) + " threads " +
                             threads);
                setenv("KZ_THREADS", threads, 1);
                params(0, roigrp);
                {
                    Quiet q(ed);
                    set("ed.factor", factor);
                }
                EXPECT_EQ(fire("refresh"), 1);
                EXPECT_EQ(geti("ed.stock.exec_flag"), want.flag ? 1 : 0);
                EXPECT_TRUE(values("ed.out.coordinates.values") == want.group);
                EXPECT_TRUE(values("ed.out2.coordinates.values") == want.preview);
                EXPECT_TRUE(values("ed.out.node_data[0].values") == colours);
                int type = 0, veclen = 0, id = 0;
                EXPECT_EQ(FLDget_node_data_type(obj("ed.out"), 0, &type), 1);
                EXPECT_EQ(FLDget_node_data_veclen(obj("ed.out"), 0, &veclen), 1);
                EXPECT_EQ(FLDget_node_data_id(obj("ed.out"), 0, &id), 1);
                EXPECT_EQ(type, DTYPE_FLOAT);
                EXPECT_EQ(veclen, 3);
                EXPECT_EQ(id, FLD_ID_RGB);
                int ncomp = -1;
                EXPECT_EQ(FLDget_node_data_ncomp(obj("ed.out2"), &ncomp), 1);
                EXPECT_EQ(ncomp, 0);
                for (const char* field : {"ed.out", "ed.out2"}) {
                    const auto conn = values(std::string(field) + ".cell_set[0].node_connect_list");
                    ASSERT_EQ(static_cast<xp_long>(conn.size()), nodes_of(field)) << field;
                    for (size_t c = 0; c < conn.size(); ++c) ASSERT_EQ(conn[c], double(c)) << field;
                    EXPECT_EQ(gets(std::string(field) + ".cell_set[0].cell_name"), "Point") << field;
                }
            }
        }
    }
    if (old)
        setenv("KZ_THREADS", keep.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
    EXPECT_EQ(roi(), vol);
    EXPECT_TRUE(reports().empty()) << messages();
}
