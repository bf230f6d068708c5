// slicer_prop on CT and ROI files written at test time: the crop-box slice whole or masked by the ROI groups, its
// placement, and the refused ROI of another size.
#include "modules/mapper/slicer_fixture.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

class SlicerPropTest : public SlicerTest {
protected:
    kz_test::TempDir dir;
    kz_fixture::Ctm ct;
    kz_fixture::Roi roi;
    std::string base;
    void SetUp() override {
        SlicerTest::SetUp();
        kz_fixture::Counter c;
        ct = kz_fixture::make_ctm(kz_fixture::Options(), c);  // 6 x 5 x 4, crop box 1..4, 1..3, 1..2
        roi = kz_fixture::make_roi(ct, c);                   // 4 x 3 x 2
        base = dir.file("prj");
        ASSERT_TRUE(kz_fixture::write_ctm(base + ".ctm", ct));
        ASSERT_TRUE(kz_fixture::write_roi(base + ".roi", roi));
        add("slicer_prop", "s");
        set("s.filename", base);
    }
};

TEST_F(SlicerPropTest, CropBoxSliceWholeOrMaskedByTheRoiGroups) {
    ASSERT_EQ(update({{"mode", 1}, {"plane", 0}}), 1) << messages();
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{4, 3}));
    EXPECT_EQ(points("s.img_out"), (std::vector<float>{0.5f, 0.75f, 4 * 0.5f, 3 * 0.75f}));
    const auto whole = pixels<unsigned char>("s.img_out");
    ASSERT_EQ(whole.size(), 12u);
    // the byte of crop pixel (0, 0) of slice 0: voxel (1, 1, 1)
    const int v = ct.volume[1 + 6 * (1 + 5 * 1)];
    EXPECT_EQ(whole[0], static_cast<int>((v - ct.mmx_val[0]) * 255.0 / (ct.mmx_val[1] - ct.mmx_val[0])));

    ASSERT_EQ(update({{"mode", 0}}), 1) << messages();
    const auto masked = pixels<unsigned char>("s.img_out");
    ASSERT_EQ(masked.size(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(masked[i], roi.regions[i] ? whole[i] : 0) << i;

    ASSERT_EQ(update({{"mode", 2}}), 1);
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(SlicerPropTest, RoiOfAnotherSizeIsRefused) {
    roi.dims[2] = 3;
    roi.regions.resize(36, 1);
    roi.dk.push_back(99.0);
    ASSERT_TRUE(kz_fixture::write_roi(base + ".roi", roi));
    EXPECT_EQ(update({{"mode", 0}, {"plane", 1}}), 0);
    EXPECT_EQ(reports(), errs("slicer_prop", {"Un'match org-dims and roi-dims", "KZfunc_slicer_prop_orgroi"}));
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
}
