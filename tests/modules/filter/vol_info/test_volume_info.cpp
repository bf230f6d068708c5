// volume_info on a small network: a CT volume and its information group in, the grid of the chosen range out.
#include <gtest/gtest.h>

#include <vector>

#include "arr.h"
#include "fld.h"
#include "modules/filter/common/grid_read.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

// Tests fill the information group through info(), link the module to it and to the CT volume, and
// read the resulting grid through dims() and points().
class VolumeInfo : public ModuleTest {
protected:
    std::vector<int> dims() { return kz_test::grid_dims(obj("vi.out")); }
    std::vector<float> points() { return kz_test::grid_points(obj("vi.out")); }
    // CT information of a 4 x 3 x 3 volume: spacing (0.5, 2), origin (10, 20), uneven slices (room for a fourth).
    void info(const int* dims, const int* im, const int* jm, const int* km) {
        // The slice positions are absolute offsets, not thicknesses. The fourth one is needed when
        // a test announces four slices.
        const double dij[2] = {0.5, 2}, dk[4] = {0, 1, 5, 6}, origin[2] = {10, 20};
        OMobj_id f = obj("ctm");
        // The dimensions go in first, and the spacing call takes the same dims to know how many
        // slice positions to read.
        ASSERT_EQ(KZvacs_set_ctminf_dims(f, dims), 1);
        ASSERT_EQ(KZvacs_set_ctminf_dijk(f, dims, dij, dk), 1);
        ASSERT_EQ(KZvacs_set_ctminf_origin(f, origin), 1);
        ASSERT_EQ(KZvacs_set_ctminf_minmax(f, im, jm, km), 1);
    }
    void SetUp() override {
        ModuleTest::SetUp();
        load("KctmForm ctm;");
        ct_volume("ct", 4, 3, 3, std::vector<short>(36, 0));
    }
};

TEST_F(VolumeInfo, FullAndPartialRanges) {
    const int d[3] = {4, 3, 3};
    const int im[2] = {0, 3}, jm[2] = {0, 2}, km[2] = {0, 2};
    info(d, im, jm, km);
    add("volume_info", "vi", "in => <-.ct; form_in => <-.ctm;");
    EXPECT_EQ(dims(), (std::vector<int>{4, 3, 3}));
    std::vector<float> p = points();
    // The grid stores points per axis, not per node: 4 + 3 + 3 = 10 points of 3 values. Points 0-3
    // run along x, 4-6 along y and 7-9 along z. Column 3 lies at 10 + 3 * 0.5 = 11.5 and row 2 at
    // 20 + 2 * 2 = 24.
    ASSERT_EQ(p.size(), 30u);
    EXPECT_FLOAT_EQ(p[3 * 3], 11.5f);  // x of column 3
    EXPECT_FLOAT_EQ(p[3 * 6 + 1], 24.0f);  // y of row 2
    EXPECT_EQ((std::vector<float>{p[3 * 7 + 2], p[3 * 8 + 2], p[3 * 9 + 2]}), (std::vector<float>{0, 1, 5}));

    // Both ends of a range are included, so columns 1-2, row 1 and slices 1-2 give 2 x 1 x 2 nodes
    // and (2 + 1 + 2) * 3 = 15 values. The first point is (10 + 0.5, 20 + 2, 1), and the last has
    // the z of slice 2, which is 5.
    const int im2[2] = {1, 2}, jm2[2] = {1, 1}, km2[2] = {1, 2};
    info(d, im2, jm2, km2);
    run();
    EXPECT_EQ(dims(), (std::vector<int>{2, 1, 2}));
    p = points();
    ASSERT_EQ(p.size(), 15u);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{10.5f, 22, 1}));
    EXPECT_EQ((std::vector<float>{p[12], p[13], p[14]}), (std::vector<float>{10.5f, 22, 5}));
    EXPECT_TRUE(reports().empty()) << messages();
}

// Bad information: reported, the output stays empty.
TEST_F(VolumeInfo, MismatchAndOutOfRangeAreRefused) {
    const int im[2] = {0, 3}, jm[2] = {0, 2}, km[2] = {0, 2};
    add("volume_info", "vi", "in => <-.ct; form_in => <-.ctm;");
    // The information claims four slices while the volume has three.
    const int big[3] = {4, 3, 4};
    info(big, im, jm, km);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" volume_info : Error!! not match, ctm_dpixel & in_dpixel.",
                                                   " volume_info : Error!! KZfunc_volume_info"}));
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
    clear_records();
    // The dimensions match again, but slice index 3 lies past the last slice, 2.
    const int d[3] = {4, 3, 3}, km_bad[2] = {0, 3};
    info(d, im, jm, km_bad);
    run();
    EXPECT_EQ(reports(), (std::vector<std::string>{" volume_info : Error!! index range outside the CT volume.",
                                                   " volume_info : Error!! KZfunc_volume_info"}));
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
}

// The information group is left unfilled too; the empty grid must end the run without a report.
TEST_F(VolumeInfo, EmptyInputIsQuiet) {
    load("Field_Rect none { ndim = 3; nspace = 3; };");
    add("volume_info", "vi", "in => <-.none; form_in => <-.ctm;");
    run();
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
}

}  // namespace
