// slicer_roiedit on a 7 x 5 x 4 rectilinear CT and ROI: the four views, the colours and the grey window, the
// outlines, the slab, the filter view and the refused inputs.
#include <algorithm>

#include "modules/mapper/slicer_fixture.h"

using namespace slicer_test;

namespace {

constexpr const char* kRoiedit = "slicer_roiedit";

// CT value of voxel (i, j, k): tells every voxel apart.
short ct_value(int i, int j, int k) { return static_cast<short>(i + 10 * j + 100 * k); }

std::vector<short> ct_ramp() {
    std::vector<short> v(static_cast<size_t>(kNx * kNy * kNz));
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i) v[at(i, j, k)] = ct_value(i, j, k);
    return v;
}

}  // namespace

class SlicerRoieditTest : public SlicerTest {};

// The raw slice of each axis shows the voxels of that axis' plane, in the pixel order and extent of the image
// axes; a plane outside the volume is clamped and the position is the shown plane's coordinate.
TEST_F(SlicerRoieditTest, SliceOfEachAxisKeepsItsVoxelsExtentAndPosition) {
    network("slicer_roiedit", ct_ramp(), roi_empty());
    struct Case {
        int axis, plane, shown;
    } cases[] = {{0, 3, 3}, {1, 2, 2}, {2, 1, 1}, {0, -5, 0}, {2, 1000, kNz - 1}, {1, 99, kNy - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " plane " << c.plane);
        ASSERT_EQ(update({{"dselect", 0}, {"iso_vis", 1}, {"axis", c.axis}, {"plane", c.plane}}), 1) << messages();
        const int u = u_axis(c.axis), v = v_axis(c.axis);
        EXPECT_EQ(dims_of("s.dat_out"), (std::vector<int>{dim(u), dim(v)}));
        EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{dim(u), dim(v)}));
        EXPECT_EQ(points("s.dat_out"),
                  (std::vector<float>{grid(u, 0), grid(v, 0), grid(u, dim(u) - 1), grid(v, dim(v) - 1)}));
        const std::vector<short> raw = pixels<short>("s.dat_out");
        const std::vector<short> all = ct_ramp();
        ASSERT_EQ(raw.size(), static_cast<size_t>(dim(u) * dim(v)));
        for (int b = 0; b < dim(v); ++b)
            for (int a = 0; a < dim(u); ++a)
                EXPECT_EQ(raw[static_cast<size_t>(a + dim(u) * b)], all[voxel(c.axis, c.shown, a, b)]);
        EXPECT_FLOAT_EQ(getr("s.position"), grid(c.axis, c.shown));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// The grey window over 0..1000 and the signed reading of the CT information.
TEST_F(SlicerRoieditTest, GreyWindowScalesClampsAndReadsSignedness) {
    struct Case {
        short value;
        int pm, lo, hi;
        unsigned char grey;
    } cases[] = {
        {1000, 1, 0, 1000, 255}, {999, 1, 0, 1000, 254}, {500, 1, 0, 1000, 127}, {0, 1, 0, 1000, 0},
        {-20, 1, 0, 1000, 0},    {3000, 1, 0, 1000, 255}, {-1, 1, 0, 255, 0},    {-1, 0, 0, 255, 255},
        {300, 1, 200, 200, 100}, {900, 1, 200, 200, 255},
    };
    std::vector<short> ct(static_cast<size_t>(kNx * kNy * kNz), 0);
    network("slicer_roiedit", ct, roi_empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " pm " << c.pm << " window " << c.lo << ".." << c.hi);
        ct[at(2, 1, 0)] = c.value;
        ASSERT_EQ(FLDset_node_data(obj("ct"), 0, reinterpret_cast<char*>(ct.data()), DTYPE_SHORT,
                                   static_cast<xp_long>(ct.size()), OM_SET_ARRAY_COPY),
                  1);
        set("ctm.pm", c.pm);
        ASSERT_EQ(update({{"dselect", 0}, {"axis", 2}, {"plane", 0}, {"min", c.lo}, {"max", c.hi}}), 1) << messages();
        const auto img = pixels<unsigned char>("s.img_out");
        ASSERT_EQ(img.size(), static_cast<size_t>(kNx * kNy));
        EXPECT_EQ(img[static_cast<size_t>(2 + kNx * 1)], c.grey);
    }
}

// The ROI view colours a voxel by the fill colours of its shown groups.
TEST_F(SlicerRoieditTest, RoiViewColoursByFillPalette) {
    struct Case {
        unsigned char bits;
        int all_mode, roigrp;
        unsigned char rgb[3];
    } cases[] = {
        {0x08, 1, 1, {255, 127, 0}},   {0x01 | 0x08 | 0x20, 1, 1, {255, 153, 85}}, {0x7F, 1, 1, {154, 163, 116}},
        {0x03, 1, 1, {127, 255, 0}},   {0x10, 1, 1, {63, 127, 255}},                {0x20, 1, 1, {255, 76, 255}},
        {0x40, 1, 1, {255, 51, 51}},   {0x04, 1, 1, {0, 255, 255}},                 {0x03, 0, 2, {0, 255, 0}},
        {0x04, 0, 2, {0, 0, 0}},       {0x80, 1, 1, {0, 0, 0}},
    };
    std::vector<unsigned char> roi = roi_empty();
    network("slicer_roiedit", ct_ramp(), roi);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << int{c.bits} << " all " << c.all_mode << " group " << c.roigrp);
        roi[at(3, 2, 1)] = c.bits;
        ASSERT_EQ(FLDset_node_data(obj("roi"), 0, reinterpret_cast<char*>(roi.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(roi.size()), OM_SET_ARRAY_COPY),
                  1);
        ASSERT_EQ(update({{"dselect", 1}, {"axis", 1}, {"plane", 2}, {"all_mode", c.all_mode}, {"roigrp", c.roigrp}}), 1)
            << messages();
        const auto img = pixels<unsigned char>("s.img_out");
        ASSERT_EQ(img.size(), static_cast<size_t>(4 * kNx * kNz));
        const size_t p = 4 * static_cast<size_t>(3 + kNx * 1);
        EXPECT_EQ((std::vector<int>{img[p], img[p + 1], img[p + 2], img[p + 3]}),
                  (std::vector<int>{0, c.rgb[0], c.rgb[1], c.rgb[2]}));
        int id = 0;
        EXPECT_EQ(FLDget_node_data_id(obj("s.img_out"), 0, &id), 1);
        EXPECT_EQ(id, 669);
        EXPECT_EQ(ncomp("s.dat_out"), 0);
        EXPECT_TRUE(segments("s.geo_out").empty());
    }
}

// One ROI pixel inside an empty slice is framed by four segments on its cell's edges, in its group's colour; a
// change between groups 1+3 and 3 takes group 1's colour; a region along the border has no border segment.
TEST_F(SlicerRoieditTest, OutlinesFrameRegionsOnCellEdges) {
    std::vector<unsigned char> roi = roi_empty();
    roi[at(3, 2, 1)] = 0x10;                        // slice z = 1: pixel (3, 2), group 5
    roi[at(0, 0, 2)] = 0x05;                        // slice z = 2: groups 1 and 3 at (0, 0)
    roi[at(1, 0, 2)] = 0x04;                        //              group 3 at (1, 0)
    network("slicer_roiedit", ct_ramp(), roi);
    ASSERT_EQ(update({{"dselect", 0}, {"axis", 2}, {"plane", 1}}), 1) << messages();
    const float du = (gx(kNx - 1) - gx(0)) / kNx, dv = (gy(kNy - 1) - gy(0)) / kNy;
    const float u0 = gx(0) + 3 * du, u1 = gx(0) + 4 * du, v0 = gy(0) + 2 * dv, v1 = gy(0) + 3 * dv;
    auto segs = segments("s.geo_out");
    ASSERT_EQ(segs.size(), 4u);
    float lo_u = 1e9f, hi_u = -1e9f, lo_v = 1e9f, hi_v = -1e9f;
    for (auto& s : segs) {
        for (auto& p : s.p) {
            lo_u = std::min(lo_u, p[0]), hi_u = std::max(hi_u, p[0]);
            lo_v = std::min(lo_v, p[1]), hi_v = std::max(hi_v, p[1]);
            EXPECT_EQ(p[2], 0.0f);
        }
        EXPECT_EQ((std::vector<float>{s.rgb[0], s.rgb[1], s.rgb[2]}), (std::vector<float>{0.25f, 0.5f, 1.0f}));
    }
    EXPECT_NEAR(lo_u, u0, 1e-4);
    EXPECT_NEAR(hi_u, u1, 1e-4);
    EXPECT_NEAR(lo_v, v0, 1e-4);
    EXPECT_NEAR(hi_v, v1, 1e-4);

    ASSERT_EQ(update({{"plane", 2}}), 1) << messages();
    segs = segments("s.geo_out");
    // (0,0)|(1,0): yellow; (1,0)|(2,0) and the two lower edges of (0,0) and (1,0): cyan / group 1 below (0,0).
    ASSERT_EQ(segs.size(), 4u);
    int yellow = 0;
    for (auto& s : segs) {
        const bool vertical = s.p[0][0] == s.p[1][0];
        EXPECT_GE(std::min(s.p[0][1], s.p[1][1]), gy(0) - 1e-4f) << "no segment along the border";
        if (vertical && std::abs(s.p[0][0] - (gx(0) + du)) < 1e-4f) {
            EXPECT_EQ((std::vector<float>{s.rgb[0], s.rgb[1], s.rgb[2]}), (std::vector<float>{1, 1, 0}));
            ++yellow;
        }
    }
    EXPECT_EQ(yellow, 1);

    // Only group 2 shown: group 5 draws nothing.
    ASSERT_EQ(update({{"plane", 1}, {"all_mode", 0}, {"roigrp", 2}}), 1);
    EXPECT_TRUE(segments("s.geo_out").empty());
}

// The slab view: ends in either order, clamped into the volume, the largest CT value windowed over the volume's
// range, and the outlines of the slab's ROI.
TEST_F(SlicerRoieditTest, SlabProjectsLargestValueBetweenClampedEnds) {
    std::vector<unsigned char> roi = roi_empty();
    roi[at(2, 2, 3)] = 0x02;
    network("slicer_roiedit", ct_ramp(), roi, 1, 0, 1000);
    struct Case {
        int t1, t2, first, last;
    } cases[] = {{3, 1, 1, 3}, {-3, 1, 0, 1}, {2, 100, 2, kNz - 1}, {-7, -2, 0, 0}, {50, 60, kNz - 1, kNz - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t1 << ".." << c.t2);
        ASSERT_EQ(update({{"dselect", 2}, {"axis", 2}, {"thick1", c.t1}, {"thick2", c.t2}}), 1) << messages();
        EXPECT_FLOAT_EQ(getr("s.minpos"), gz(c.first));
        EXPECT_FLOAT_EQ(getr("s.maxpos"), gz(c.last));
        const auto img = pixels<unsigned char>("s.img_out");
        ASSERT_EQ(img.size(), static_cast<size_t>(kNx * kNy));
        const int largest = ct_value(4, 3, c.last);
        const float f = static_cast<float>(255.0 / 1000.0);
        EXPECT_EQ(img[static_cast<size_t>(4 + kNx * 3)], static_cast<int>(static_cast<float>(largest) * f));
        EXPECT_EQ(segments("s.geo_out").size(), c.last == 3 ? 4u : 0u);
    }
}

// The filter view without smoothing or edges shows the slice stretched over its own range and reports it; a
// filter chain that is neither 0 nor 1 shows nothing and reports 0..0.
TEST_F(SlicerRoieditTest, FilterViewStretchesAndReportsRange) {
    std::vector<short> ct = ct_ramp();
    ct[at(3, 2, 1)] = 1100;  // a spike: its neighbours' edge response is 1000
    network("slicer_roiedit", ct, roi_empty());
    set("fil.p2_process", 1);
    set("fil.p2_smooth", 0);
    set("fil.p2_edge", 0);
    set("fil.p3_merge", 0);
    ASSERT_EQ(update({{"dselect", 3}, {"axis", 2}, {"plane", 1}, {"min", 0}, {"max", 140}, {"iso_vis", 1}}), 1)
        << messages();
    // plane 1 holds 100 + i + 10 j: 100 .. 146, clamped to 140.
    EXPECT_EQ(geti("s.fil_min"), 100);
    EXPECT_EQ(geti("s.fil_max"), 140);
    auto img = pixels<unsigned char>("s.img_out");
    ASSERT_EQ(img.size(), static_cast<size_t>(kNx * kNy));
    EXPECT_EQ(img[0], 0);
    EXPECT_EQ(img.back(), 255);
    auto raw = pixels<short>("s.dat_out");
    ASSERT_EQ(raw.size(), img.size());
    EXPECT_EQ(raw[0], 100);
    EXPECT_EQ(raw.back(), 146);  // the raw merge is windowed by the volume's range, not min..max

    set("fil.p2_process", 5);
    ASSERT_EQ(update({}), 1) << messages();
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_EQ(geti("s.fil_min"), 0);
    EXPECT_EQ(geti("s.fil_max"), 0);

    // Merged values that reach -40000: -32768 on a signed volume, 0 on an unsigned one.
    set("fil.p2_process", 1);
    set("fil.p2_edge", 1);
    set("fil.p3_mergeval", 1000.0);
    ASSERT_EQ(update({{"min", -40000}, {"max", 140}, {"iso_vis", 0}}), 1) << messages();
    EXPECT_EQ(geti("s.fil_min"), -32768);
    set("ctm.pm", 0);
    ASSERT_EQ(update({}), 1) << messages();
    EXPECT_EQ(geti("s.fil_min"), 0);
}

// Values with nothing to show succeed with empty outputs; a wrong input is reported on its way up.
TEST_F(SlicerRoieditTest, NothingToShowAndRefusedInputs) {
    std::vector<unsigned char> roi = roi_empty();
    roi[at(3, 2, 0)] = 1;
    network("slicer_roiedit", ct_ramp(), roi);
    ASSERT_EQ(update({{"dselect", 0}, {"axis", 2}, {"plane", 0}}), 1);
    const auto before = pixels<unsigned char>("s.img_out");
    // dselect out of range: nothing touched.
    for (int d : {4, -1}) {
        EXPECT_EQ(update({{"dselect", d}}), 1);
        EXPECT_EQ(pixels<unsigned char>("s.img_out"), before);
    }
    // No orientation or no group: emptied, success.
    for (auto p : {std::pair{"axis", 3}, std::pair{"axis", -1}}) {
        EXPECT_EQ(update({{"dselect", 0}, {"axis", 2}, {p.first, p.second}}), 1);
        EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
        EXPECT_TRUE(segments("s.geo_out").empty());
    }
    EXPECT_EQ(update({{"axis", 2}, {"all_mode", 0}, {"roigrp", 0}}), 1);
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_EQ(update({{"roigrp", -3}}), 1);
    EXPECT_TRUE(reports().empty()) << messages();

    // A CT volume without nodes: no image, position 0, the outlines still drawn.
    set("s.all_mode", 1);
    set("s.position", 5.0);
    load("Field_Rect ct_none { ndim = 3; nspace = 3; };");
    ASSERT_EQ(OMset_obj_ref(obj("s.org_in"), obj("ct_none"), 0), 1);
    EXPECT_EQ(update({{"plane", 0}}), 1);
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_EQ(getr("s.position"), 0.0);
    EXPECT_EQ(segments("s.geo_out").size(), 4u);
}

TEST_F(SlicerRoieditTest, WrongVolumesAreReportedThreeTimes) {
    network("slicer_roiedit", ct_ramp(), roi_empty());
    std::vector<unsigned char> bytes(static_cast<size_t>(kNx * kNy * kNz), 1);
    rect_volume("ct_bytes", DTYPE_BYTE, bytes.data());
    set("s.dselect", 0);
    ASSERT_EQ(OMset_obj_ref(obj("s.org_in"), obj("ct_bytes"), 0), 1);
    clear_records();
    EXPECT_EQ(update({{"plane", 1}}), 0);
    EXPECT_EQ(reports(), errs(kRoiedit, {"Invalid node_data in the input field, must be DTYPE_SHORT",
                                     "KZfunc_slicer_roiedit_sshort", "KZfunc_slicer_roiedit_single1"}));
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));

    std::vector<short> flat(static_cast<size_t>(kNx * kNy), 0);
    rect_volume("ct_2d", DTYPE_SHORT, flat.data(), {kNx, kNy}, 2);
    ASSERT_EQ(OMset_obj_ref(obj("s.org_in"), obj("ct_2d"), 0), 1);
    clear_records();
    EXPECT_EQ(update({{"plane", 2}}), 0);
    EXPECT_EQ(reports(), errs(kRoiedit, {"Invalid ndim in the input field, must be 3", "KZfunc_slicer_roiedit_sshort",
                                     "KZfunc_slicer_roiedit_single1"}));
    EXPECT_EQ(dims_of("s.img_out"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(segments("s.geo_out").empty());
}

int KZfunc_slicer_roiedit_line_single(OMobj_id roi_in, int axis, int plane, int all_mode, int roigrp,
                                      OMobj_id geo_out);

// The CT view draws the outlines of the ROI volume's own cut of the plane on the ROI's own grid, whatever the ROI
// volume's dims and grid; a ROI volume of the wrong type is reported by the outline step alone, after the CT image.
TEST_F(SlicerRoieditTest, CtViewOutlinesAreThoseOfTheRoiVolumesOwnCut) {
    network("slicer_roiedit", ct_ramp(), roi_empty());
    expect_outlines_of_each_roi_volumes_own_cut(KZfunc_slicer_roiedit_line_single);
    EXPECT_TRUE(reports().empty()) << messages();

    expect_a_roi_of_shorts_reported_by_the_outline_step(kRoiedit, "KZfunc_slicer_roiedit_line_single", "KZfunc_slicer_roiedit_single1");
}

// The CT view keeps the CT slice it showed for its next update: its grey image follows the CT's values changed in
// place, another CT volume of the same dims and another plane, on every axis.
TEST_F(SlicerRoieditTest, CtViewFollowsTheCtValuesItShowsAgain) {
    const size_t n = static_cast<size_t>(kNx * kNy * kNz);
    std::vector<short> ct(n), other(n);
    for (size_t i = 0; i < n; ++i) ct[i] = static_cast<short>(i % 200), other[i] = static_cast<short>((7 * i) % 250);
    network("slicer_roiedit", ct, roi_empty());
    rect_volume("ct_other", DTYPE_SHORT, other.data());
    // over the window 0..255 every value below 255 is its own grey
    auto expect_grey = [&](const std::vector<short>& v, int axis, int plane) {
        std::vector<unsigned char> want;
        for (int r = 0; r < dim(v_axis(axis)); ++r)
            for (int c = 0; c < dim(u_axis(axis)); ++c) want.push_back(static_cast<unsigned char>(v[voxel(axis, plane, c, r)]));
        EXPECT_EQ(pixels<unsigned char>("s.img_out"), want);
    };
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(testing::Message() << "axis " << axis);
        ASSERT_EQ(update({{"dselect", 0}, {"axis", axis}, {"plane", 1}, {"min", 0}, {"max", 255}}), 1) << messages();
        expect_grey(ct, axis, 1);
        {
            int type = DTYPE_SHORT;
            char* d = nullptr;
            xp_long nv = 0;
            ASSERT_EQ(FLDget_node_data_n(obj("ct"), 0, &type, &d, &nv, OM_GET_ARRAY_RW), 1);
            short* s = reinterpret_cast<short*>(d);
            for (size_t i = 0; i < n; ++i) s[i] = ct[i] = static_cast<short>((ct[i] + 3 * axis + 11) % 200);
            ARRfree(d);
        }
        ASSERT_EQ(update({{"plane", 1}}), 1);
        expect_grey(ct, axis, 1);
        ASSERT_EQ(OMset_obj_ref(obj("s.org_in"), obj("ct_other"), 0), 1);
        ASSERT_EQ(update({{"plane", 1}}), 1);
        expect_grey(other, axis, 1);
        ASSERT_EQ(OMset_obj_ref(obj("s.org_in"), obj("ct"), 0), 1);
        ASSERT_EQ(update({{"plane", 1}}), 1);
        expect_grey(ct, axis, 1);
        ASSERT_EQ(update({{"plane", 2}}), 1);
        expect_grey(ct, axis, 2);
    }
    EXPECT_TRUE(reports().empty()) << messages();
}
