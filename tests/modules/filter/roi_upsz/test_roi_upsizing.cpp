// roi_upsizing on a small network: a rectilinear ROI bit volume and a ROI volume group in, the refined or padded
// copy out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "modules/filter/common/grid_read.h"
#include "module_fixture.h"
#include "vacs/KZvacs.h"

namespace {

class RoiUpsizing : public ModuleTest {
protected:
    std::vector<int> dims() { return kz_test::grid_dims(obj("up.out")); }
    std::vector<float> points() { return kz_test::grid_points(obj("up.out")); }
    std::vector<unsigned char> data() { return kz_test::grid_values<unsigned char>(obj("up.out"), DTYPE_BYTE); }
    // A rectilinear byte volume of nx x ny x nz with unit x/y spacing and the given slice positions.
    void make_input(int nx, int ny, const std::vector<float>& z, const std::vector<unsigned char>& v) {
        load("Field_Rect vol { ndim = 3; nspace = 3; };");
        OMobj_id f = obj("vol");
        const int nz = static_cast<int>(z.size());
        const int dims[3] = {nx, ny, nz};
        ASSERT_EQ(FLDset_dims(f, dims), 1);
        std::vector<float> pts;
        for (int i = 0; i < nx; ++i) pts.insert(pts.end(), {10.0f + i, 20.0f, z[0]});
        for (int j = 0; j < ny; ++j) pts.insert(pts.end(), {10.0f, 20.0f + j, z[0]});
        for (int k = 0; k < nz; ++k) pts.insert(pts.end(), {10.0f, 20.0f, z[k]});
        ASSERT_EQ(FLDset_points(f, pts.data(), nx + ny + nz, OM_SET_ARRAY_COPY), 1);
        ASSERT_EQ(FLDset_node_data_ncomp(f, 1), 1);
        ASSERT_EQ(FLDset_node_data_comp(f, 0, 1, "roi", ""), 1);
        std::vector<unsigned char> copy = v;
        ASSERT_EQ(FLDset_node_data(f, 0, reinterpret_cast<char*>(copy.data()), DTYPE_BYTE,
                                   static_cast<xp_long>(copy.size()), OM_SET_ARRAY_COPY),
                  1);
    }
    void declare(const std::vector<int>& flags = {1, 1, 1, 1, 1, 1, 1}) {
        load("KroiForm roiform;");
        ASSERT_EQ(KZvacs_set_roinf_group(obj("roiform"), flags.data()), 1);
        add("roi_upsizing", "up", "in => <-.vol; roi_in => <-.roiform;");
    }
    void go(int mode, int oversize) {
        {
            Quiet q(obj("up"));
            set("up.mode", mode);
            set("up.oversize", oversize);
        }
        set("up.go_calc", geti("up.go_calc") + 1);
        run();
    }
};

// The dims table: every mode with and without the margin, and the product flag it leaves.
TEST_F(RoiUpsizing, DimsAndProductFollowModeAndMargin) {
    make_input(4, 3, {0, 1, 2, 4}, std::vector<unsigned char>(4 * 3 * 4, 1));
    declare();
    struct Case {
        int mode, oversize;
        std::vector<int> dims;
        int product;
    } cases[] = {{0, 0, {4, 3, 4}, 0}, {0, 1, {10, 9, 10}, 1}, {1, 0, {4, 3, 7}, 2},
                 {1, 1, {10, 9, 13}, 3}, {2, 0, {4, 3, 10}, 4}, {2, 1, {10, 9, 16}, 5}};
    for (const Case& c : cases) {
        go(c.mode, c.oversize);
        EXPECT_EQ(dims(), c.dims) << c.mode << "/" << c.oversize;
        EXPECT_EQ(geti("up.now_data_mode"), c.product) << c.mode << "/" << c.oversize;
        EXPECT_EQ(data().size(), static_cast<size_t>(c.dims[0] * c.dims[1] * c.dims[2]));
    }
    EXPECT_TRUE(reports().empty()) << messages();
}

// z positions with the margin in mode 1: half spacings in front and behind, midpoints between slices; x keeps
// whole spacings and lies at c0 - 3s at index 0.
TEST_F(RoiUpsizing, MarginAndInsertedCoordinates) {
    make_input(2, 2, {0, 2, 6}, std::vector<unsigned char>(12, 0));
    // the slices' entries carry x and y values of their own: 100 + k and 200 + k for slice k
    {
        std::vector<float> in = {10, 20, 0, 11, 20, 0, 10, 20, 0, 10, 21, 0, 100, 200, 0, 101, 201, 2, 102, 202, 6};
        ASSERT_EQ(FLDset_points(obj("vol"), in.data(), 7, OM_SET_ARRAY_COPY), 1);
    }
    declare();
    go(1, 1);
    const std::vector<float> p = points();
    ASSERT_EQ(p.size(), 3u * (8 + 8 + 11));
    EXPECT_FLOAT_EQ(p[0], 7.0f);       // x: 10 - 3
    EXPECT_FLOAT_EQ(p[3 * 3], 10.0f);  // first input column at index 3
    EXPECT_FLOAT_EQ(p[3 * 7], 14.0f);  // 11 + 3
    const float* z = p.data() + 3 * 16;
    const float want[] = {-3, -2, -1, 0, 1, 2, 4, 6, 8, 10, 12};
    // the other components: from the first slice in front, from the later neighbour for an inserted entry, from
    // the last slice behind
    const int from[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2};
    for (int k = 0; k < 11; ++k) {
        EXPECT_FLOAT_EQ(z[3 * k + 2], want[k]) << k;
        EXPECT_FLOAT_EQ(z[3 * k], 100.0f + from[k]) << k;
        EXPECT_FLOAT_EQ(z[3 * k + 1], 200.0f + from[k]) << k;
    }
}

// Shape-based interpolation of one group: inside in both slices stays inside, outside in both stays outside,
// an unflagged group keeps its copied bits and never appears in inserted slices.
TEST_F(RoiUpsizing, InsertedSlicesFollowTheShapes) {
    // 5 x 5 slices; group 1 a 3 x 3 square in both slices, group 2 (unflagged) everywhere in slice 0.
    std::vector<unsigned char> v(5 * 5 * 2, 0);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) v[y * 5 + x] |= 1, v[25 + y * 5 + x] |= 1;
    for (int p = 0; p < 25; ++p) v[p] |= 2;
    make_input(5, 5, {0, 1}, v);
    declare({1, 0, 0, 0, 0, 0, 0});
    for (int mode : {1, 2}) {
        go(mode, 0);
        const std::vector<unsigned char> out = data();
        ASSERT_EQ(out.size(), 25u * (mode + 2));
        for (int q = 1; q <= mode; ++q)
            for (int p = 0; p < 25; ++p) {
                const int x = p % 5, y = p / 5;
                const bool in = x >= 1 && x <= 3 && y >= 1 && y <= 3;
                EXPECT_EQ(out[25 * q + p], in ? 1 : 0) << mode << " slice " << q << " pixel " << p;
            }
        EXPECT_EQ(out[0], 2);  // copied slice keeps the unflagged bit
    }
}

// The blend threshold is v >= 0.5: prev -1 / next 2 is set at one half and at two thirds but not at one third;
// prev -1 / next 1 is not set at one half.
TEST_F(RoiUpsizing, ThresholdAtOneHalf) {
    // one row of 7 pixels; slice 0: the group everywhere but x = 3 (distance -1 there); slice 1: the group on
    // x = 2..4 (distance 2 at x = 3).
    std::vector<unsigned char> v(7 * 2, 0);
    for (int x = 0; x < 7; ++x) v[x] = x == 3 ? 0 : 1;
    for (int x = 2; x <= 4; ++x) v[7 + x] = 1;  // x = 3 inside at distance 2
    make_input(7, 1, {0, 1}, v);
    declare({1, 0, 0, 0, 0, 0, 0});
    go(1, 0);
    std::vector<unsigned char> out = data();
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[7 + 3], 1);  // (-1 + 2) / 2 = 0.5
    go(2, 0);
    out = data();
    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(out[7 + 3], 0);      // -1 + 3/3 = 0
    EXPECT_EQ(out[14 + 3], 1);     // -1 + 3*2/3 = 1
    // prev -1 / next 1: a one-pixel group at x = 3 in slice 1
    std::vector<unsigned char> w(7 * 2, 0);
    for (int x = 0; x < 7; ++x) w[x] = x == 3 ? 0 : 1;
    w[7 + 3] = 1;
    ASSERT_EQ(FLDset_node_data(obj("vol"), 0, reinterpret_cast<char*>(w.data()), DTYPE_BYTE, 14, OM_SET_ARRAY_COPY),
              1);
    go(1, 0);
    out = data();
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[7 + 3], 0);  // (-1 + 1) / 2 = 0
}

// A new ROI volume group resets to the plain copy and zeroes mode, oversize and the product flag, even when
// go_calc changes in the same event; a go_calc change to 0 or an unknown mode does nothing.
TEST_F(RoiUpsizing, ResetAndTriggers) {
    make_input(2, 2, {0, 1}, std::vector<unsigned char>(8, 1));
    declare();
    go(1, 1);
    ASSERT_EQ(geti("up.now_data_mode"), 3);
    {
        Quiet q(obj("up"));
        set("up.go_calc", 0);
    }
    set("up.go_calc", 0);
    run();
    EXPECT_EQ(geti("up.now_data_mode"), 3);
    go(7, 0);
    EXPECT_EQ(geti("up.now_data_mode"), 3);
    EXPECT_EQ(dims(), (std::vector<int>{8, 8, 9}));

    {
        Quiet q(obj("up"));
        set("up.mode", 2);
        set("up.oversize", 1);
    }
    const int flags[7] = {1, 0, 0, 0, 0, 0, 0};
    KZvacs_set_roinf_group(obj("roiform"), flags);
    set("up.go_calc", 5);
    run();
    EXPECT_EQ(dims(), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(geti("up.mode"), 0);
    EXPECT_EQ(geti("up.oversize"), 0);
    EXPECT_EQ(geti("up.now_data_mode"), 0);
}

// One-slice axes: nz = 1 refines to the slice itself; the margin on a one-entry axis uses spacing 1.
TEST_F(RoiUpsizing, SingleSampleAxes) {
    make_input(1, 1, {5}, {1});
    declare();
    go(2, 0);
    EXPECT_EQ(dims(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(data(), (std::vector<unsigned char>{1}));
    go(0, 1);
    EXPECT_EQ(dims(), (std::vector<int>{7, 7, 7}));
    const std::vector<float> p = points();
    ASSERT_EQ(p.size(), 3u * 21);
    EXPECT_FLOAT_EQ(p[0], 7.0f);
    EXPECT_FLOAT_EQ(p[3 * 6], 13.0f);
    EXPECT_FLOAT_EQ(p[3 * 14 + 2], 2.0f);
    EXPECT_EQ(data()[3 * 49 + 3 * 7 + 3], 1);
    EXPECT_TRUE(reports().empty()) << messages();
}

// Progress every fifth slice of each flagged group, (j nz + i) 100 / (nz G); no flagged group: 0 then 100.
TEST_F(RoiUpsizing, ProgressPerFifthSlice) {
    make_input(3, 3, std::vector<float>(11, 0.0f), std::vector<unsigned char>(99, 3));
    declare({1, 1, 0, 0, 0, 0, 0});
    std::vector<int> seen;
    kz::kit::set_status_sink([&seen](int percent, const std::string&) { seen.push_back(percent); });
    go(1, 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 22, 45, 50, 72, 95, 100}));
    const int none[7] = {};
    KZvacs_set_roinf_group(obj("roiform"), none);
    run();  // the reset
    seen.clear();
    go(2, 0);
    kz::kit::set_status_sink(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{0, 100}));
}

// Bad input: reported with the module's text, output left empty, the update fails; an empty input is a quiet
// success with an empty output.
TEST_F(RoiUpsizing, BadAndEmptyInput) {
    make_input(2, 2, {0, 1}, std::vector<unsigned char>(8, 1));
    declare();
    std::vector<short> s(8, 1);
    ASSERT_EQ(FLDset_node_data(obj("vol"), 0, reinterpret_cast<char*>(s.data()), DTYPE_SHORT, 8, OM_SET_ARRAY_COPY),
              1);
    go(1, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{" roi_upsizing : Error!! node_data is not byte.",
                                                   " roi_upsizing : Error!! KZfunc_roi_upsizing_filter_1"}));
    EXPECT_EQ(dims(), (std::vector<int>{2, 2, 3}));  // dims and coordinates are set before the data test
    EXPECT_TRUE(data().empty());
    clear_records();
    const int zero[3] = {0, 0, 0};
    ASSERT_EQ(FLDset_dims(obj("vol"), zero), 1);
    go(2, 1);
    EXPECT_TRUE(reports().empty()) << messages();
    EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(geti("up.now_data_mode"), 5);
    // a 2D input is the failure of each filter, with the output empty and the product flag as it was
    const int flat[2] = {2, 2};
    ASSERT_EQ(FLDset_ndim(obj("vol"), 2), 1);
    ASSERT_EQ(FLDset_dims(obj("vol"), flat), 1);
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        clear_records();
        go(mode, 0);
        EXPECT_EQ(reports(), (std::vector<std::string>{
                                 " roi_upsizing : Error!! Invalid ndim in the input field, must be 3",
                                 " roi_upsizing : Error!! KZfunc_roi_upsizing_filter_" + std::to_string(mode)}));
        EXPECT_EQ(dims(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(geti("up.now_data_mode"), 5);
    }
}

}  // namespace
