// isoctm: the bordered CT volume's closed surface, the size question above 3,000,000 bordered voxels with both
// answers, clearing by a new volume, and the refused units.
#include <algorithm>

#include "misc/KZmisc.h"
#include "modules/mapper/slicer_fixture.h"

class IsoCtmTest : public SlicerTest {
protected:
    // A cubic CT volume of n^3 voxels, all `fill` but voxel (1, 1, 1) = `peak`, with the given units.
    void volume(int n, short fill, short peak, const char* units = "signed") {
        std::vector<short> v(static_cast<size_t>(n) * n * n, fill);
        v[static_cast<size_t>(1 + n * (1 + n))] = peak;
        load("Field_Rect ct { ndim = 3; nspace = 3; };");
        const int dims[3] = {n, n, n};
        ASSERT_EQ(FLDset_dims(obj("ct"), dims), 1);
        std::vector<float> pts;
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < n; ++k) {
                float p[3] = {0, 0, 0};
                p[a] = 2.0f * static_cast<float>(k);
                pts.insert(pts.end(), p, p + 3);
            }
        ASSERT_EQ(FLDset_points(obj("ct"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(obj("ct"), 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(obj("ct"), 0, 1, "", units), 1);
        ASSERT_EQ(FLDset_node_data(obj("ct"), 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT,
                                   static_cast<xp_long>(v.size()), OM_SET_ARRAY_COPY),
                  1);
        load("KctmForm ctm { pm = 1; mmx_val = {" + std::to_string(fill) + ", " + std::to_string(peak) + "}; };");
        add("isoctm", "s", "ctm_in => <-.ct; ctmform_in => <-.ctm;");
    }
    int calc(double level) {
        set("s.level", level);
        set("s.go_calc", geti("s.go_calc") + 1);
        for (auto& r : run())
            if (r.name == "s") return r.result;
        return -999;
    }
};

TEST_F(IsoCtmTest, BorderedVolumeGivesClosedSurfacesAndCounts) {
    volume(4, 0, 1000);
    // level 500: the single high voxel (1, 1, 1), bordered at (2, 2, 2) (even): an octahedron
    ASSERT_EQ(calc(500.0), 1) << messages();
    EXPECT_EQ(geti("s.info.nnodes"), 6);
    EXPECT_EQ(geti("s.info.ntri"), 8);
    // level at the lowest value: every voxel but the border is inside, a closed box around the volume
    ASSERT_EQ(calc(0.0), 1) << messages();
    EXPECT_GT(geti("s.info.ntri"), 0);
    // at or below the border's value every voxel is inside: no triangle
    ASSERT_EQ(calc(-1.0), 1);
    EXPECT_EQ(geti("s.info.ntri"), 0);
    // a new volume clears the surface
    ASSERT_EQ(calc(500.0), 1);
    ASSERT_EQ(OMset_obj_ref(obj("s.ctm_in"), obj("ct"), 0), 1);
    run();
    EXPECT_EQ(geti("s.info.nnodes"), 0);
    EXPECT_EQ(geti("s.info.ntri"), 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(IsoCtmTest, LargeVolumesAskFirst) {
    volume(142, 0, 1000);  // 144^3 = 2,985,984 bordered voxels: no question
    ASSERT_EQ(calc(500.0), 1) << messages();
    EXPECT_EQ(geti("s.info.ntri"), 8);
    EXPECT_TRUE(questions.empty());
}

TEST_F(IsoCtmTest, VolumesAboveTheLimitAreComputedOnlyWhenTheUserAgrees) {
    volume(143, 0, 1000);  // 145^3 = 3,048,625
    answer(false);
    ASSERT_EQ(calc(500.0), 1) << messages();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], KZlang_text("The data is too large to perform this process, continue?",
                                        "この処理を行うには非常に大きなデータです。本当によろしいですか？"));
    EXPECT_EQ(geti("s.info.ntri"), 0);
    answer(true);
    ASSERT_EQ(calc(500.0), 1) << messages();
    EXPECT_EQ(geti("s.info.ntri"), 8);
}

TEST_F(IsoCtmTest, UnknownUnitsAreReportedOnTheirWayUp) {
    volume(3, 0, 1000, "HU");
    EXPECT_EQ(calc(500.0), 0);
    EXPECT_EQ(reports(), errs("isoctm", {"unknown sign flag.", "KZfunc_isoctm_get_data", "KZfunc_isoctm_main"}));
}

// An axis with a single sample is spaced by one unit on either side of it.
TEST_F(IsoCtmTest, SingleSampleAxisIsBorderedOneUnitAway) {
    std::vector<short> v(9, 0);
    v[4] = 1000;  // voxel (0, 1, 1) of a 1 x 3 x 3 volume
    load("Field_Rect ct { ndim = 3; nspace = 3; };");
    const int dims[3] = {1, 3, 3};
    ASSERT_EQ(FLDset_dims(obj("ct"), dims), 1);
    std::vector<float> pts = {7, 0, 0, 0, 0, 0, 0, 2, 0, 0, 4, 0, 0, 0, 0, 0, 0, 2, 0, 0, 4};
    ASSERT_EQ(FLDset_points(obj("ct"), pts.data(), static_cast<xp_long>(pts.size()), OM_SET_ARRAY_COPY), 1);
    ASSERT_EQ(FLDset_node_data_ncomp(obj("ct"), 1), 1);
    ASSERT_EQ(FLDset_node_data_comp(obj("ct"), 0, 1, "", "signed"), 1);
    ASSERT_EQ(FLDset_node_data(obj("ct"), 0, reinterpret_cast<char*>(v.data()), DTYPE_SHORT, 9, OM_SET_ARRAY_COPY), 1);
    load("KctmForm ctm { pm = 1; mmx_val = {0, 1000}; };");
    add("isoctm", "s", "ctm_in => <-.ct; ctmform_in => <-.ctm;");
    ASSERT_EQ(calc(500.0), 1) << messages();
    EXPECT_GT(geti("s.info.ntri"), 0);
    float* xyz = nullptr;
    xp_long n = 0;
    ASSERT_EQ(FLDget_coord_n(obj("s.out"), &xyz, &n, OM_GET_ARRAY_RD), 1);
    float lo = 1e9f, hi = -1e9f;
    for (xp_long i = 0; i < n; i += 3) lo = std::min(lo, xyz[i]), hi = std::max(hi, xyz[i]);
    ARRfree(xyz);
    EXPECT_NEAR(lo, 6.5f, 1e-3);  // about halfway to the border at 7 - 1 and 7 + 1
    EXPECT_NEAR(hi, 7.5f, 1e-3);
}
