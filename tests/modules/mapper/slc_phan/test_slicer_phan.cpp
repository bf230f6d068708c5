// slicer_phan on a CT file written at test time: the whole slice with its position and range, the rod outlines
// of the listed slices in the rods' colours (a seventh rod takes the first colour again), and the quiet ends.
#include <algorithm>
#include <cmath>

#include "modules/mapper/slicer_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"
#include "vacs/KZvacs.h"

class SlicerPhanTest : public SlicerTest {
protected:
    kz_test::TempDir dir;
    kz_fixture::Ctm ct;
    std::string base;
    void SetUp() override {
        SlicerTest::SetUp();
        kz_fixture::Counter c;
        ct = kz_fixture::make_ctm(kz_fixture::Options(), c);  // 6 x 5 x 4
        base = dir.file("prj");
        ASSERT_TRUE(kz_fixture::write_ctm(base + ".ctm", ct));
        load("KphanForm phan { nslice = 2; slicearr = {1, 3}; nrod = 7; };");
        OMobj_id phan = obj("phan");
        const double avg = 0;
        // slice entry 0 (z 1): rod 1 at (1, 1), rod 2 at (4, 1), rod 7 at (4, 3), each of radius 0
        const struct {
            int rod, x, y;
        } rods[] = {{1, 1, 1}, {2, 4, 1}, {7, 4, 3}};
        for (auto& r : rods) {
            const int coord[2] = {r.x, r.y};
            ASSERT_EQ(KZvacs_set_phaninf_case(phan, r.rod - 1, 1, coord, 0, &avg, 0), 1);
        }
        add("slicer_phan", "s", "phan_in => <-.phan;");
    }
};

TEST_F(SlicerPhanTest, SliceWithRodOutlinesInRodColours) {
    set("s.filename", base);
    ASSERT_EQ(update({{"plane", 1}}), 1) << messages();
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{6, 5}));
    EXPECT_EQ(points("s.img_out"), (std::vector<float>{0, 0, 0.5f * 5, 0.75f * 4}));
    const auto vals = pixels<short>("s.img_out");
    ASSERT_EQ(vals.size(), 30u);
    EXPECT_EQ(vals[7], ct.volume[30 + 7]);
    EXPECT_FLOAT_EQ(getr("s.position"), static_cast<float>(ct.dk[1]));
    const auto segs = segments("s.geo_out");
    ASSERT_EQ(segs.size(), 12u);
    int red = 0, green = 0;
    for (auto& s : segs) {
        red += s.rgb[0] == 1 && s.rgb[1] == 0 && s.rgb[2] == 0;
        green += s.rgb[0] == 0 && s.rgb[1] == 1 && s.rgb[2] == 0;
    }
    EXPECT_EQ(red, 8);  // rods 1 and 7
    EXPECT_EQ(green, 4);
    // each rod of radius 0 is the square around its pixel: half a pixel (0.5 x 0.75) on every side of its centre
    const struct {
        float cx, cy, rgb[3];
    } boxes[] = {{1 * 0.5f, 1 * 0.75f, {1, 0, 0}}, {4 * 0.5f, 1 * 0.75f, {0, 1, 0}}, {4 * 0.5f, 3 * 0.75f, {1, 0, 0}}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(testing::Message() << "rod at " << b.cx << ", " << b.cy);
        int n = 0;
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (auto& s : segs) {
            const float mx = 0.5f * (s.p[0][0] + s.p[1][0]), my = 0.5f * (s.p[0][1] + s.p[1][1]);
            if (std::fabs(mx - b.cx) > 0.3f || std::fabs(my - b.cy) > 0.4f) continue;
            ++n;
            EXPECT_EQ(std::vector<float>(s.rgb, s.rgb + 3), std::vector<float>(b.rgb, b.rgb + 3));
            for (auto& q : s.p)
                for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
        }
        EXPECT_EQ(n, 4);
        EXPECT_FLOAT_EQ(lo[0], b.cx - 0.25f);
        EXPECT_FLOAT_EQ(hi[0], b.cx + 0.25f);
        EXPECT_FLOAT_EQ(lo[1], b.cy - 0.375f);
        EXPECT_FLOAT_EQ(hi[1], b.cy + 0.375f);
    }

    // a slice no entry lists: the slice without outlines
    ASSERT_EQ(update({{"plane", 2}}), 1) << messages();
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{6, 5}));
    EXPECT_TRUE(segments("s.geo_out").empty());
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SlicerPhanTest, NoFileOrShortNameShowsNothing) {
    set("s.filename", dir.file("missing"));
    set("s.position", 5.0);
    ASSERT_EQ(update({{"plane", 1}}), 1) << messages();
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(segments("s.geo_out").empty());
    EXPECT_EQ(getr("s.position"), 0.0);
    set("s.position", 5.0);
    set("s.filename", "ab");
    ASSERT_EQ(update({{"plane", 2}}), 1);
    EXPECT_EQ(getr("s.position"), 5.0);
    EXPECT_TRUE(reports().empty()) << messages();
}
