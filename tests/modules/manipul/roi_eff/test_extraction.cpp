// The extraction: three passes of plane filtering and thresholding on the extraction grid, merged by vote.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "imgs/KZimgs.h"
#include "misc/KZmisc.h"
#include "filter3d_fixture.h"

namespace {

TEST(Filter3dInsertion, FactorFollowsSpacingAndMode) {
    struct Row {
        int insert, nx, nz;
        double dx, dz;
        int k;
    } rows[] = {
        {1, 24, 9, 1.0, 2.7, 2}, {1, 24, 9, 1.0, 0.6, 1}, {2, 24, 9, 1.0, 5.0, 4}, {2, 24, 9, 1.0, 3.9, 3},
        {1, 24, 9, 1.0, 9.0, 2}, {0, 24, 9, 1.0, 5.0, 1},
        // an axis of one point has no mean spacing; a zero or reversed spacing gives no factor either
        {2, 1, 9, 0.0, 5.0, 1}, {2, 24, 1, 1.0, 0.0, 1}, {2, 24, 9, 0.0, 5.0, 1}, {2, 24, 9, -1.0, 5.0, 1},
    };
    for (auto& r : rows)
        EXPECT_EQ(KZfunc_roi_effect_insertion(r.insert, r.nx, r.nz, r.dx, r.dz), r.k)
            << r.insert << " " << r.nx << " " << r.nz << " " << r.dx << " " << r.dz;
}

// A bright body in a 24 x 20 x 9 volume with dz/dx 2.7: k = 2, 17 grid slices.
TEST_F(Filter3dTest, ExtractionWritesPassesAndResultOnTheRefinedGrid) {
    rect_ct(24, 20, 9, boxes(24, 20, 9, {{4, 3, 2, 19, 16, 6}}, 1000), 2.7f);
    network();
    EXPECT_EQ(extract(0, 500), 1) << messages();
    EXPECT_EQ(questions, std::vector<std::string>{KZlang_text("Execute Extraction, OK?", "抽出実行します。よろしいですか？")});
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(flag("stk_org"), 1);
    EXPECT_EQ(flag("stk_img"), 0);
    EXPECT_EQ(flag("pick_set"), 0);
    for (const char* name : {"tmp_x", "tmp_y", "tmp_z", "org_xyz"}) {
        SCOPED_TRACE(name);
        Bits b = read_bits(name);
        EXPECT_EQ(std::vector<int>(b.dims, b.dims + 3), (std::vector<int>{24, 20, 17}));
        EXPECT_EQ(b.k, 2);
        ASSERT_EQ(b.z.size(), 17u);
        EXPECT_NEAR(b.z[3], 1.5 * 2.7, 1e-5);  // between CT slices 1 and 2
        EXPECT_NEAR(b.z[16], 8 * 2.7, 1e-5);
        EXPECT_DOUBLE_EQ(b.x[23], 23.0);
        EXPECT_DOUBLE_EQ(b.y[19], 19.0);
        // CT slices 2..6 are grid slices 4..12; the inserted slices 3 and 13 hold 500, at the threshold
        EXPECT_EQ(b.zcol(10, 10), "...###########...");
        EXPECT_EQ(b.zcol(2, 10), ".................");
        EXPECT_EQ(b.xrow(3, 8), "....################....");
        EXPECT_EQ(b.count(), 16 * 14 * 11);
    }
    EXPECT_EQ(files(), (std::set<std::string>{"tmp_x.xyz", "tmp_y.xyz", "tmp_z.xyz", "org_xyz.xyz"}));
    // The display shows the outline of the body on the slices that lie on CT slices only.
    auto pts = points("ef.out");
    ASSERT_FALSE(pts.empty());
    std::set<float> zs;
    for (auto& p : pts) zs.insert(p[2]);
    EXPECT_EQ(zs.size(), 5u);
    for (float z : zs) EXPECT_NEAR(std::fmod(z + 0.01f, 2.7f), 0.01f, 1e-3) << z;
    EXPECT_EQ(pts.size(), 5u * (2 * 16 + 2 * 12));
}

// CT slice 0 holds 100 and slice 1 holds 300 in the body: grid slice 1 holds their mean, 200.
TEST_F(Filter3dTest, InterpolatedSliceAndBothThresholdTypesAtTheValue) {
    std::vector<short> ct = boxes(12, 10, 3, {{2, 2, 0, 9, 7, 0}}, 100);
    std::vector<short> upper = boxes(12, 10, 3, {{2, 2, 1, 9, 7, 2}}, 300);
    for (size_t i = 0; i < ct.size(); ++i) ct[i] = static_cast<short>(ct[i] + upper[i]);
    rect_ct(12, 10, 3, ct, 2.7f);
    network();
    struct Row {
        int type, value;
        const char* column;
    } rows[] = {{0, 200, ".####"}, {1, 200, "##..."}, {0, 300, "..###"}, {1, 100, "#...."}};
    for (auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + std::to_string(r.value));
        EXPECT_EQ(extract(r.type, r.value), 1) << messages();
        Bits b = read_bits("org_xyz");
        EXPECT_EQ(b.zcol(5, 5), r.column);
    }
}

TEST_F(Filter3dTest, ClampLimitsEveryCutValueBeforeTheThreshold) {
    rect_ct(12, 10, 3, boxes(12, 10, 3, {{2, 2, 0, 9, 7, 2}}, 500, 50), 1.0f);
    network();
    set("filt.p2_insert", 0);
    struct Row {
        int clamp, type, value;
        int64_t count;
    } rows[] = {{0, 0, 100, 8 * 6 * 3}, {2, 0, 100, 12 * 10 * 3}, {2, 1, 300, 12 * 10 * 3}, {2, 0, 301, 0}};
    for (auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.clamp) + " " + std::to_string(r.type) + " " + std::to_string(r.value));
        set("filt.p1_clamp", r.clamp);
        set_array("filt.p1_clampval", OM_TYPE_FLOAT, std::vector<float>{300, 100});
        EXPECT_EQ(extract(r.type, r.value), 1) << messages();
        EXPECT_EQ(read_bits("org_xyz").count(), r.count);
    }
}

// With smoothing and an edge merge the three passes differ: the vote decides which voxels stay.
TEST_F(Filter3dTest, VoteKeepsVoxelsSetInOneTwoOrThreePasses) {
    std::mt19937 rng(7);
    std::vector<short> ct(static_cast<size_t>(16 * 14 * 6));
    for (short& v : ct) v = static_cast<short>(rng() % 1000);
    rect_ct(16, 14, 6, ct, 2.0f);
    network();
    set("filt.p2_process", 1);
    set("filt.p2_smooth", 1);
    set("filt.p2_edge", 1);
    set("filt.p3_merge", 0);
    set("filt.p3_mergeval", 0.5);
    int64_t counts[3] = {0, 0, 0};
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        set("filt.p4_bitmerge", mode);
        ASSERT_EQ(extract(0, 500), 1) << messages();
        Bits px = read_bits("tmp_x"), py = read_bits("tmp_y"), pz = read_bits("tmp_z"), org = read_bits("org_xyz");
        ASSERT_EQ(org.dims[2], 11);
        int by_votes[4] = {0, 0, 0, 0};
        for (int r = 0; r < org.dims[2]; ++r)
            for (int j = 0; j < org.dims[1]; ++j)
                for (int i = 0; i < org.dims[0]; ++i) {
                    const int votes = px.at(i, j, r) + py.at(i, j, r) + pz.at(i, j, r);
                    ++by_votes[votes];
                    ASSERT_EQ(org.at(i, j, r), votes >= mode + 1) << i << " " << j << " " << r;
                }
        // every vote count occurs, so each mode is told apart from the others
        for (int v = 0; v < 4; ++v) EXPECT_GT(by_votes[v], 0) << v;
        counts[mode] = org.count();
    }
    EXPECT_GT(counts[0], counts[1]);
    EXPECT_GT(counts[1], counts[2]);
}

// The planes are filtered on several threads at once: the bit files are the same with one thread as with three
// (rounds of three planes that do not divide the planes of a pass) or eight. Planes wide enough for the vector
// paths of the 7 x 7 Gaussian.
TEST_F(Filter3dTest, OneThreadAndManyThreadsWriteTheSameBits) {
    std::mt19937 rng(130);
    std::vector<short> ct(static_cast<size_t>(72 * 70 * 7));
    for (short& v : ct) v = static_cast<short>(rng() % 1000);
    rect_ct(72, 70, 7, ct, 2.0f);
    network();
    set("filt.p2_process", 1);
    set("filt.p2_smooth", 3);
    set("filt.p2_edge", 1);
    set("filt.p3_mergeval", 0.5);
    const char* before = std::getenv("KZ_THREADS");
    const std::string saved = before ? before : "";
    std::vector<Bytes> first;
    for (const char* threads : {"1", "3", "8"}) {
        SCOPED_TRACE(threads);
        setenv("KZ_THREADS", threads, 1);
        ASSERT_EQ(extract(0, 500), 1) << messages();
        std::vector<Bytes> now;
        for (const char* name : {"tmp_x", "tmp_y", "tmp_z", "org_xyz"}) now.push_back(read_bits(name).bits);
        ASSERT_EQ(now[3].size(), static_cast<size_t>(9 * 70 * 13));
        if (first.empty())
            first = now;
        else
            EXPECT_EQ(now, first);
    }
    if (before)
        setenv("KZ_THREADS", saved.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
}

// The pass along x on volumes of awkward sizes (one voxel wide or high, widths below, at and past a byte of
// planes, an odd height, on one thread and on several): its bit file holds what each plane cut across x of the CT
// itself, filtered and thresholded straight into a bit volume of the grid, gives.
TEST_F(Filter3dTest, PassAlongXMatchesEveryPlaneCutAndThresholdedOnItsOwn) {
    const int sizes[][3] = {{1, 5, 3}, {7, 1, 4}, {8, 9, 2}, {9, 6, 3}, {17, 11, 5}, {26, 3, 4}};
    std::mt19937 rng(41);
    const char* before = std::getenv("KZ_THREADS");
    const std::string saved = before ? before : "";
    for (const auto& sz : sizes) {
        const int x = sz[0], y = sz[1], z = sz[2];
        std::vector<short> ct(static_cast<size_t>(x * y * z));
        for (short& v : ct) v = static_cast<short>(rng() % 1400) - 200;
        TearDown();
        SetUp();
        rect_ct(x, y, z, ct, 2.0f);
        network();
        set("filt.p2_process", 1);
        set("filt.p2_smooth", 1);
        set("filt.p2_edge", 1);
        set("filt.p3_mergeval", 1.0);
        // the plain pass: every plane across x cut from the CT, filtered and thresholded into the grid's bits
        const int k = KZfunc_roi_effect_insertion(1, x, z, 1.0, 2.0), nzg = (z - 1) * k + 1, rb = (x + 7) / 8;
        const KimgDims ctd{x, y, z}, grid{x, y, nzg}, pd{y, nzg, 1};
        const int box[6] = {0, 0, 0, x - 1, y - 1, z - 1}, range[2] = {-1000, 3000};
        const float frange[2] = {-1000, 3000}, clampval[2] = {0, 100}, weight = 1.0f;
        std::vector<float> a(static_cast<size_t>(y * nzg)), b(a.size()), e(a.size());
        Bytes want(static_cast<size_t>(rb * y * nzg), 0);
        for (int p = 0; p < x; ++p) {
            KZimgs_image_s2float_custom(0, p, k, 0, clampval, ctd, box, 1, ct.data(), range, a.data());
            KZimgs_image_smooth_gauss(pd, 1, a.data(), b.data());
            KZimgs_image_edge_laplace(pd, 1, b.data(), e.data());
            KZimgs_image_merge_added(pd, 0, &weight, a.data(), frange, e.data(), b.data());
            KZimgs_image_f2bit_volume_custom(grid, 0, p, b.data(), 400, INT_MAX, want.data());
        }
        for (const char* threads : {"1", "3"}) {
            SCOPED_TRACE(testing::Message() << x << " x " << y << " x " << z << " on " << threads << " threads");
            setenv("KZ_THREADS", threads, 1);
            ASSERT_EQ(extract(0, 400), 1) << messages();
            EXPECT_EQ(read_bits("tmp_x").bits, want);
        }
    }
    if (before)
        setenv("KZ_THREADS", saved.c_str(), 1);
    else
        unsetenv("KZ_THREADS");
}

TEST_F(Filter3dTest, UnknownInsertionOrVoteModeIsRefusedBeforeAnyPass) {
    rect_ct(12, 10, 3, boxes(12, 10, 3, {{2, 2, 0, 9, 7, 2}}, 500), 2.7f);
    network();
    struct Row {
        const char* member;
        int value;
        const char* text;
    } rows[] = {{"filt.p2_insert", 3, "get parameter(p2_insert)"},
                {"filt.p2_insert", -1, "get parameter(p2_insert)"},
                {"filt.p4_bitmerge", 3, "get parameter(p4_bitmerge)"}};
    for (auto& r : rows) {
        SCOPED_TRACE(std::string(r.member) + " " + std::to_string(r.value));
        set("filt.p2_insert", 1);
        set("filt.p4_bitmerge", 0);
        set(r.member, r.value);
        clear_records();
        EXPECT_EQ(extract(0, 100), 0);
        EXPECT_EQ(reports(), errs({r.text, "KZfunc_roi_effect_3dfilter"}));
        EXPECT_TRUE(files().empty());
        EXPECT_EQ(flag("stk_org"), 0);
    }
}

TEST_F(Filter3dTest, DeclinedConfirmationChangesNothing) {
    rect_ct(12, 10, 3, boxes(12, 10, 3, {{2, 2, 0, 9, 7, 2}}, 500), 2.7f);
    network();
    ASSERT_EQ(extract(0, 100), 1);
    ASSERT_EQ(preview(5, 5, 2.7f), 1);
    ASSERT_EQ(flag("stk_img"), 1);
    const auto before = files();
    const auto shown = points("ef.out").size(), region = points("ef.out2").size();
    const auto stamp = std::filesystem::last_write_time(file("org_xyz"));
    EXPECT_EQ(extract(1, 100, false), 1);
    EXPECT_EQ(flag("stk_org"), 1);
    EXPECT_EQ(flag("stk_img"), 1);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(std::filesystem::last_write_time(file("org_xyz")), stamp);
    EXPECT_EQ(points("ef.out").size(), shown);
    EXPECT_EQ(points("ef.out2").size(), region);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Filter3dTest, PlaneFieldClearsStateWithoutFiles) {
    image2d("ct", 6, 5, Bytes(30, 0));
    nx = 6, ny = 5, nz = 1;
    network();
    EXPECT_EQ(extract(0, 100), 1) << messages();
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(flag("stk_org"), 0);
    EXPECT_TRUE(points("ef.out").empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
