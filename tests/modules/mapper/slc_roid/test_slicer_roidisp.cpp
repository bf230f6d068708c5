// slicer_roidisp on a 7 x 5 x 4 rectilinear CT and ROI: single slices and mosaics, grey and colour, the outlines
// around pixel centres, and the refused and empty cases.
#include "modules/mapper/slicer_fixture.h"

using namespace slicer_test;

namespace {

constexpr const char* kRoidisp = "slicer_roidisp";

std::vector<short> ct_planes() {
    std::vector<short> v(static_cast<size_t>(kNx * kNy * kNz));
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i) v[at(i, j, k)] = static_cast<short>(10 * (k + 1) + i);
    return v;
}

}  // namespace

class SlicerRoidispTest : public SlicerTest {};

// A grey mosaic of dimen 3 from slice 0 on 4 slices: tiles 0-3 hold slices 0-3, the other five stay 0; a start
// beyond the last slice shows the last slice in tile (0, 0) only.
TEST_F(SlicerRoidispTest, GreyMosaicTilesConsecutiveSlices) {
    network("slicer_roidisp", ct_planes(), roi_empty());
    struct Case {
        int start, first, last;
    } cases[] = {{0, 0, 3}, {2, 2, 3}, {9, 3, 3}, {-4, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start);
        ASSERT_EQ(update({{"mode", 1}, {"dselect", 0}, {"dimen", 3}, {"start", c.start}, {"min", 0}, {"max", 255}}), 1)
            << messages();
        const int w = 3 * kNx, h = 3 * kNy;
        EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{w, h}));
        EXPECT_EQ(points("s.img_out"),
                  (std::vector<float>{gx(0), gy(0), gx(0) + 3 * (gx(kNx - 1) - gx(0)), gy(0) + 3 * (gy(kNy - 1) - gy(0))}));
        const auto img = pixels<unsigned char>("s.img_out");
        ASSERT_EQ(img.size(), static_cast<size_t>(w * h));
        for (int t = 0; t < 9; ++t) {
            const int s = c.first + t;
            const int x = (t % 3) * kNx + 2, y = (t / 3) * kNy + 1;
            const int expect = s <= c.last ? 10 * (s + 1) + 2 : 0;
            EXPECT_EQ(img[static_cast<size_t>(x + w * y)], expect) << "tile " << t;
        }
        EXPECT_FLOAT_EQ(getr("s.minpos"), gz(c.first));
        EXPECT_FLOAT_EQ(getr("s.maxpos"), gz(c.last));
    }
}

// Colours: the single slice uses the fill palette, the mosaic the outline palette; averages are truncated in
// double precision.
TEST_F(SlicerRoidispTest, SingleSliceAndMosaicColours) {
    struct Case {
        unsigned char bits;
        int mode;
        int rgb[3];
    } cases[] = {
        {0x04, 0, {0, 255, 255}}, {0x04, 1, {63, 127, 255}}, {0x10, 0, {63, 127, 255}}, {0x10, 1, {0, 255, 255}},
        {0x03, 0, {127, 255, 0}}, {0x29, 0, {255, 152, 85}}, {0x00, 0, {0, 0, 0}},
    };
    std::vector<unsigned char> roi = roi_empty();
    network("slicer_roidisp", ct_planes(), roi);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << int{c.bits} << " mode " << c.mode);
        roi[at(1, 1, 0)] = c.bits;
        ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(roi.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(roi.size()), OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(update({{"mode", c.mode}, {"dselect", 1}, {"axis", 2}, {"plane", 0}, {"start", 0}, {"dimen", 2}}), 1)
            << messages();
        const auto img = pixels<unsigned char>("s.img_out");
        const int w = c.mode ? 2 * kNx : kNx;
        const size_t p = 4 * static_cast<size_t>(1 + w * 1);
        ASSERT_GT(img.size(), p + 3);
        EXPECT_EQ((std::vector<int>{img[p], img[p + 1], img[p + 2], img[p + 3]}),
                  (std::vector<int>{0, c.rgb[0], c.rgb[1], c.rgb[2]}));
        EXPECT_TRUE(segments("s.geo_out").empty());
    }
}

// One pixel of group 3 away from the border: the pairs left of, right of, above and below it make four segments
// half a pixel around the centres, in the outline colour of group 3; only group 2 shown: none.
TEST_F(SlicerRoidispTest, OutlinesRunHalfAPixelAroundCentres) {
    std::vector<unsigned char> roi = roi_empty();
    roi[at(3, 2, 0)] = 0x04;
    network("slicer_roidisp", ct_planes(), roi);
    ASSERT_EQ(update({{"mode", 0}, {"dselect", 0}, {"axis", 2}, {"plane", 0}}), 1) << messages();
    auto segs = segments("s.geo_out");
    ASSERT_EQ(segs.size(), 4u);
    const float du = (gx(kNx - 1) - gx(0)) / (kNx - 1), dv = (gy(kNy - 1) - gy(0)) / (kNy - 1);
    bool right_of_pixel = false;
    for (auto& s : segs) {
        EXPECT_EQ((std::vector<float>{s.rgb[0], s.rgb[1], s.rgb[2]}), (std::vector<float>{0.25f, 0.5f, 1.0f}));
        if (s.p[0][0] == s.p[1][0] && std::abs(s.p[0][0] - (gx(0) + 3.5f * du)) < 1e-4f) {
            right_of_pixel = true;
            EXPECT_NEAR(s.p[0][1], gy(0) + 1.5f * dv, 1e-4);
            EXPECT_NEAR(s.p[1][1], gy(0) + 2.5f * dv, 1e-4);
        }
    }
    EXPECT_TRUE(right_of_pixel);
    EXPECT_FLOAT_EQ(getr("s.position"), gz(0));
    ASSERT_EQ(update({{"all_mode", 0}, {"roigrp", 2}}), 1);
    EXPECT_TRUE(segments("s.geo_out").empty());
}

// dimen below 1, no group, no axis and unknown modes show nothing and succeed; a mosaic beyond 2^28 pixels is
// refused; a byte CT is reported on its way up.
TEST_F(SlicerRoidispTest, EmptyRefusedAndWrongCases) {
    network("slicer_roidisp", ct_planes(), roi_empty());
    ASSERT_EQ(update({{"mode", 0}, {"dselect", 0}, {"axis", 1}, {"plane", 2}}), 1);
    const auto before = pixels<unsigned char>("s.img_out");
    EXPECT_EQ(update({{"mode", 2}}), 1);
    EXPECT_EQ(pixels<unsigned char>("s.img_out"), before);
    EXPECT_EQ(update({{"mode", 0}, {"dselect", 2}}), 1);
    EXPECT_EQ(pixels<unsigned char>("s.img_out"), before);
    for (auto p : {std::pair{"axis", 5}, std::pair{"roigrp", 9}}) {
        EXPECT_EQ(update({{"dselect", 0}, {"axis", 1}, {"all_mode", 0}, {"roigrp", 1}, {p.first, p.second}}), 1);
        EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    }
    EXPECT_EQ(update({{"mode", 1}, {"roigrp", 1}, {"dimen", 0}}), 1);
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(reports().empty()) << messages();

    EXPECT_EQ(update({{"dimen", 1 << 14}}), 0);
    EXPECT_EQ(reports(), errs(kRoidisp, {"memory allocation failure!", "KZfunc_slicer_roidisp_mshort",
                                     "KZfunc_slicer_roidisp_multi1"}));
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));

    std::vector<unsigned char> bytes(static_cast<size_t>(kNx * kNy * kNz), 1);
    rect_volume("ct_bytes", DTYPE_BYTE, bytes.data());
    ASSERT_EQ(OMset_obj_ref(obj("s.org_in"), obj("ct_bytes"), 0), 1);
    clear_records();
    EXPECT_EQ(update({{"mode", 0}}), 0);
    EXPECT_EQ(reports(), errs(kRoidisp, {"Invalid node_data in the input field, must be DTYPE_SHORT",
                                     "KZfunc_slicer_roidisp_sshort", "KZfunc_slicer_roidisp_single1"}));
}

int KZfunc_slicer_roidisp_line_single(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp,
                                      OMobj_id geo_out);

// The CT view draws the outlines of the ROI volume's own cut of the plane on the ROI's own grid, whatever the ROI
// volume's dims and grid; a ROI volume of the wrong type is reported by the outline step alone, after the CT image.
TEST_F(SlicerRoidispTest, CtViewOutlinesAreThoseOfTheRoiVolumesOwnCut) {
    network("slicer_roidisp", ct_planes(), roi_empty());
    set("s.mode", 0);
    expect_outlines_of_each_roi_volumes_own_cut(KZfunc_slicer_roidisp_line_single);
    EXPECT_TRUE(reports().empty()) << messages();

    expect_a_roi_of_shorts_reported_by_the_outline_step(kRoidisp, "KZfunc_slicer_roidisp_line_single", "KZfunc_slicer_roidisp_single1");
}
