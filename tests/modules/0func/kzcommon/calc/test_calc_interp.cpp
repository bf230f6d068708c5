#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "calc/KZcalc_interp.h"
#include "misc/KZmisc.h"

namespace {

// A 4 x 2 x 2 grid whose samples depend on x only: 0, 10, 20, 40 (plus add).
template <class T>
std::vector<T> xramp(T add = 0) {
    const T v[4] = {0, 10, 20, 40};
    std::vector<T> out;
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 4; i++) out.push_back(static_cast<T>(v[i] + add));
    return out;
}

const float kX[4] = {0, 1, 2, 3}, kY[2] = {0, 5}, kZ[2] = {-1, 1};

}  // namespace

TEST(CalcInterp, VolumeSamples) {
    const KimgDims dims{4, 2, 2};
    const std::vector<unsigned char> vol = xramp<unsigned char>();
    struct Case { float x; int want; } cases[] = {{2.5f, 30}, {-7, 0}, {9, 40}, {1, 10}, {2, 20}, {0.5f, 5}, {1.29f, 12}};
    for (const auto& c : cases) {
        const float pos[3] = {c.x, 2.5f, 0.3f};
        unsigned char out = 99;
        KZcalc_interp_struct_char(pos, dims, vol.data(), kX, kY, kZ, &out);
        EXPECT_EQ(out, c.want) << c.x;
    }
    const std::vector<unsigned char> high = xramp<unsigned char>(215);
    const float pos[3] = {2.9f, 0, 0};
    unsigned char out;
    KZcalc_interp_struct_char(pos, dims, high.data(), kX, kY, kZ, &out);
    EXPECT_EQ(out, 253);
    const float top[3] = {3, 0, 0};
    KZcalc_interp_struct_char(top, dims, high.data(), kX, kY, kZ, &out);
    EXPECT_EQ(out, 255);

    std::vector<int16_t> sv = xramp<int16_t>(-20);
    double d;
    const float mid[3] = {0.5f, 1, 0};
    KZcalc_interp_struct_short(mid, dims, sv.data(), 1, kX, kY, kZ, &d);
    EXPECT_DOUBLE_EQ(d, -15);
    KZcalc_interp_struct_short(mid, dims, sv.data(), 0, kX, kY, kZ, &d);
    EXPECT_NEAR(d, 65521, 0.01);  // -20 and -10 read unsigned

    // An axis with a single coordinate: nothing is read, the value is 0.
    const KimgDims flat{4, 1, 2};
    out = 7;
    KZcalc_interp_struct_char(pos, flat, nullptr, kX, kY, kZ, &out);
    EXPECT_EQ(out, 0);
    d = 7;
    KZcalc_interp_struct_short(pos, flat, nullptr, 1, kX, kY, kZ, &d);
    EXPECT_EQ(d, 0);
}

// The prepared grid gives exactly the values of the one-point sampler: on a strictly ascending axis of uneven
// spacing (the spacing's guess is off and the cell is walked to), on samples themselves, beyond the ends, on an
// axis that does not ascend (searched as before), signed and unsigned.
TEST(CalcInterp, PreparedGridSamplesAsTheOnePointSampler) {
    const float xs[6] = {0, 0.5f, 3, 3.25f, 7, 9}, ys[3] = {0, 1, 2}, zs[3] = {0, 1, 2};
    const float flat_x[6] = {0, 1, 1, 2, 4, 5};  // a repeated coordinate: no strict ascent
    const KimgDims dims{6, 3, 3};
    std::vector<int16_t> vol(6 * 3 * 3);
    for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<int16_t>(static_cast<int>(i * 7919 % 4001) - 2000);
    std::vector<float> at;
    for (float x : {-1.0f, 0.0f, 0.2f, 0.5f, 1.7f, 2.99f, 3.0f, 3.1f, 3.25f, 5.5f, 7.0f, 8.2f, 9.0f, 11.0f})
        for (float y : {0.0f, 0.4f, 1.0f, 2.0f})
            at.insert(at.end(), {x, y, 1.6f});
    for (const float* cx : {xs, flat_x}) {
        const KZcalc_interp_grid grid(dims, cx, ys, zs);
        for (int sign : {1, 0})
            for (size_t p = 0; p < at.size(); p += 3) {
                double one = 0;
                KZcalc_interp_struct_short(&at[p], dims, vol.data(), sign, cx, ys, zs, &one);
                EXPECT_EQ(static_cast<double>(grid.short_value(&at[p], vol.data(), sign)), one)
                    << "x " << at[p] << " y " << at[p + 1] << " sign " << sign << (cx == xs ? "" : " (searched)");
            }
    }
    const KZcalc_interp_grid unusable(KimgDims{6, 1, 3}, xs, ys, zs);
    EXPECT_EQ(unusable.short_value(at.data(), nullptr, 1), 0.0f);
}

TEST(CalcInterp, SliceAndTable) {
    const int32_t slice[6] = {0, 10, 20, 100, 110, 120};  // 3 x 2
    const float cx[3] = {0, 1, 3}, cy[2] = {0, 2};
    double d;
    const float p[2] = {2, 1};
    KZcalc_interp_struct_pixel(p, 3, 2, slice, cx, cy, &d);
    EXPECT_DOUBLE_EQ(d, 65);
    const float out_of_grid[2] = {-5, 9};
    KZcalc_interp_struct_pixel(out_of_grid, 3, 2, slice, cx, cy, &d);
    EXPECT_DOUBLE_EQ(d, 100);
    KZcalc_interp_struct_pixel(p, 1, 2, nullptr, cx, cy, &d);
    EXPECT_EQ(d, 0);

    const double x[3] = {0, 1, 3}, y[3] = {5, 7, 3};
    struct Case { double x0, y0; int seg; } cases[] = {{0.5, 6, 0}, {2, 5, 1}, {-1, 5, 0}, {10, 3, 1}, {1, 7, 0}};
    for (const auto& c : cases) {
        double v;
        EXPECT_EQ(KZcalc_interp_line1d_dvalue(3, x, y, &c.x0, &v), c.seg);
        EXPECT_DOUBLE_EQ(v, c.y0);
    }
    double v = 4;
    EXPECT_EQ(KZcalc_interp_line1d_dvalue(1, x, y, &x[0], &v), -1);
    EXPECT_EQ(v, 0);
}

TEST(CalcInterp, CurveRefinement) {
    const float pts[9] = {0, 0, 0, 4, 0, 0, 8, 4, 0};
    int cnt = -1;
    float* out = nullptr;
    ASSERT_EQ(KZcalc_interp_create_curve(0, 3, pts, 4, &cnt, &out), 1);
    ASSERT_EQ(cnt, 9);
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(out[3 * 4 * k + c], pts[3 * k + c]);
    // The cubic bends through the middle point: the first segment is not straight.
    EXPECT_GT(std::fabs(out[3 * 2 + 1]), 1e-3);
    Kfree(&out);

    // Equally spaced points on a line stay on it, evenly spaced.
    const float line[12] = {0, 0, 0, 1, 2, 3, 2, 4, 6, 3, 6, 9};
    ASSERT_EQ(KZcalc_interp_create_curve(0, 4, line, 3, &cnt, &out), 1);
    ASSERT_EQ(cnt, 10);
    for (int i = 0; i < 10; i++) {
        EXPECT_NEAR(out[3 * i], i / 3.0, 1e-5);
        EXPECT_NEAR(out[3 * i + 2], i, 1e-5);
    }
    Kfree(&out);

    // Two points: linear whatever the mode.
    for (int mode : {0, 1, 5}) {
        ASSERT_EQ(KZcalc_interp_create_curve(mode, 2, pts, 4, &cnt, &out), 1);
        ASSERT_EQ(cnt, 5);
        for (int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(out[3 * i], static_cast<float>(i));
        Kfree(&out);
    }
    ASSERT_EQ(KZcalc_interp_create_curve(0, 3, pts, 1, &cnt, &out), 1);
    ASSERT_EQ(cnt, 3);
    for (int i = 0; i < 9; i++) EXPECT_EQ(out[i], pts[i]);
    Kfree(&out);
    ASSERT_EQ(KZcalc_interp_create_curve(1, 3, pts, 0, &cnt, &out), 1);
    ASSERT_EQ(cnt, 1);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 4);
    Kfree(&out);
    EXPECT_EQ(KZcalc_interp_create_curve(1, 1, pts, 4, &cnt, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(KZcalc_interp_create_curve(7, 3, pts, 4, &cnt, &out), 1);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(out, nullptr);
}
