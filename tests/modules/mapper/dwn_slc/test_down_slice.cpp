// down_slice: the reduced sampling and factor tables, the slice within the crop box placed by its transform, the
// grey window, and the refused inputs.
#include "mapper/common/slicer.h"
#include "modules/mapper/slicer_fixture.h"

using namespace slicer_test;

// Checks the sampling helpers directly, without a network. Samples run from s0 in steps of d, and
// s1 is appended when the steps miss it: 0..9 by 2 reaches 8 and adds 9, while 0..8 ends on 8 and
// adds nothing. A range of one index gives it twice, so 3..3 becomes {3, 3}.
TEST(ReducedSampling, KeepsTheRangesLastIndexAndAtLeastTwoSamples) {
    struct Case {
        int s0, s1, d;
        std::vector<int32_t> samples;
    } cases[] = {{0, 9, 2, {0, 2, 4, 6, 8, 9}}, {0, 8, 2, {0, 2, 4, 6, 8}}, {3, 3, 2, {3, 3}},
                 {2, 11, 3, {2, 5, 8, 11}},   {0, 4, 1, {0, 1, 2, 3, 4}},   {5, 6, 3, {5, 6}}};
    for (const Case& c : cases) EXPECT_EQ(kz::slicer::reduced_samples(c.s0, c.s1, c.d), c.samples) << c.s0 << ".." << c.s1;
    // One step per axis: factors 3 and 4 leave z at full resolution, and 5 gives the same steps as
    // 0.
    struct Steps {
        int factor;
        std::vector<int32_t> steps;
    } table[] = {{0, {1, 1, 1}}, {1, {2, 2, 2}}, {2, {3, 3, 3}}, {3, {2, 2, 1}}, {4, {3, 3, 1}}, {5, {1, 1, 1}}};
    for (const Steps& t : table) {
        std::vector<int32_t> s(3);
        kz::slicer::reduction_steps(t.factor, s.data());
        EXPECT_EQ(s, t.steps) << "factor " << t.factor;
    }
}

class DownSliceTest : public SlicerTest {
protected:
    // Each voxel encodes its own index, so a pixel value tells which voxel it was read from: (1,
    // 1, 2) holds 1 + 10 + 200 = 211. The member is filled before SetUp passes its data on.
    std::vector<short> ct = [] {
        std::vector<short> v(static_cast<size_t>(kNx * kNy * kNz));
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i) v[at(i, j, k)] = static_cast<short>(i + 10 * j + 100 * k);
        return v;
    }();
    void SetUp() override {
        SlicerTest::SetUp();
        rect_volume("ct", DTYPE_SHORT, ct.data());
        load("KctmForm ctm { dims = {7, 5, 4}; dpixel = 140; pm = 1; mmx_val = {0, 400};"
             " iminmax = {1, 6}; jminmax = {1, 3}; kminmax = {1, 2}; };");
        // The window 0..255 maps values in that range to the same byte, which lets the tests
        // compare pixels with voxel values directly.
        add("down_slice", "s", "in => <-.ct; ctm_in => <-.ctm; min = 0; max = 255;");
    }
};

TEST_F(DownSliceTest, CropBoxSliceIsReducedWindowedAndPlacedAtTheSlice) {
    // crop box x 1..6, y 1..3, z 1..2; axis 2 plane 1 is z index 2; factor 3 halves x and y: x 1,3,5,6 and y 1,3
    ASSERT_EQ(update({{"ctm_act", 1}, {"axis", 2}, {"plane", 1}, {"factor", 3}}), 1) << messages();
    EXPECT_EQ(dims_of("s.out"), (std::vector<int>{4, 2}));
    // One point per column at the first y, then one per row at the first x: 4 + 2 points of two
    // coordinates each.
    EXPECT_EQ(points("s.out"), (std::vector<float>{gx(1), gy(1), gx(3), gy(1), gx(5), gy(1), gx(6), gy(1),
                                                    gx(1), gy(1), gx(1), gy(3)}));
    auto img = pixels<unsigned char>("s.out");
    ASSERT_EQ(img.size(), 8u);
    EXPECT_EQ(img[0], 211);  // voxel (1, 1, 2)
    // The last pixel: 6 + 30 + 200 = 236.
    EXPECT_EQ(img[7], 236);  // voxel (6, 3, 2)
    std::vector<float> m(16);
    ASSERT_EQ(FLDget_xform(obj("s.out"), m.data()), 1);
    // The points are two-dimensional, so the z position of the slice appears only in the
    // translation, the last row of the matrix.
    EXPECT_EQ(m, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, gz(2), 1}));
    EXPECT_FLOAT_EQ(getr("s.slice_pos"), gz(2));

    // the whole field, axis 0 at a plane beyond it: x index 6; the image runs over y (all) and z (all)
    ASSERT_EQ(update({{"ctm_act", 0}, {"axis", 0}, {"plane", 99}, {"factor", 0}}), 1) << messages();
    EXPECT_EQ(dims_of("s.out"), (std::vector<int>{kNy, kNz}));
    img = pixels<unsigned char>("s.out");
    // Pixel y = 2, z = 1 is 126, which the window leaves unclipped.
    EXPECT_EQ(img[static_cast<size_t>(2 + kNy * 1)], std::min(255, 6 + 20 + 100));
    ASSERT_EQ(FLDget_xform(obj("s.out"), m.data()), 1);
    // The first two rows send the image axes to y and z, the third sends the normal to x; the
    // translation is along x.
    EXPECT_EQ(m, (std::vector<float>{0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, gx(6), 0, 0, 1}));

    ASSERT_EQ(update({{"active", 0}}), 1);
    EXPECT_EQ(dims_of("s.out"), (std::vector<int>{0, 0}));
    EXPECT_EQ(getr("s.slice_pos"), 0.0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(DownSliceTest, MismatchedInformationAndNon16BitVolumesAreRefused) {
    set("s.ctm_act", 1);
    // The third dimension says 5 where the volume has 4.
    set_array("ctm.dims", OM_TYPE_INT, std::vector<int>{7, 5, 5});
    clear_records();
    EXPECT_EQ(update({{"active", 1}, {"plane", 0}}), 0);
    EXPECT_EQ(reports(), errs("down_slice", {"different value ctmform(dims[3]),in(dims[3])!", "KZfunc_down_slice"}));
    // Restored so that the next refusal comes from the data type and not from the dimensions
    // again.
    set_array("ctm.dims", OM_TYPE_INT, std::vector<int>{7, 5, 4});
    std::vector<unsigned char> bytes(static_cast<size_t>(kNx * kNy * kNz), 1);
    rect_volume("bytes", DTYPE_BYTE, bytes.data());
    ASSERT_EQ(OMset_obj_ref(obj("s.in"), obj("bytes"), 0), 1);
    clear_records();
    EXPECT_EQ(update({{"plane", 1}}), 0);
    EXPECT_EQ(reports(), errs("down_slice", {"node_data is not short.", "KZfunc_down_slice"}));
}
