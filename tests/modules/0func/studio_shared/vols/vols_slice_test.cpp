#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "test_util.h"
#include "vols/KZvols.h"

namespace {

// Voxel value x + 10 y + 100 z, so every pixel tells which voxel it came from.
struct Ct {
    int32_t dims[3] = {4, 3, 5};
    std::vector<int16_t> v;
    Ct() {
        for (int z = 0; z < 5; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) v.push_back(static_cast<int16_t>(x + 10 * y + 100 * z));
    }
};

const int32_t kX[2] = {1, 3}, kY[2] = {0, 2}, kZ[2] = {1, 4};

TEST(VolsSlice, OrientationsMapPixelsToVoxels) {
    Ct ct;
    struct Case {
        int orient;
        int32_t k, w, h;
        int16_t first, last;  // pixel (0, 0) and the last pixel
    };
    const Case cases[] = {
        {0, 1, 3, 4, 2 + 0 + 100, 2 + 20 + 400},  // cut at x = 2: columns y 0..2, rows z 1..4
        {1, 2, 3, 4, 1 + 20 + 100, 3 + 20 + 400},  // cut at y = 2
        {2, 0, 3, 3, 1 + 0 + 100, 3 + 20 + 100},   // cut at z = 1
    };
    for (const auto& c : cases) {
        int32_t od[2];
        int16_t* img = nullptr;
        ASSERT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), kX, kY, kZ, c.orient, c.k, od, &img), 1);
        EXPECT_EQ(od[0], c.w);
        EXPECT_EQ(od[1], c.h);
        EXPECT_EQ(img[0], c.first) << c.orient;
        EXPECT_EQ(img[c.w * c.h - 1], c.last) << c.orient;
        std::free(img);
    }
    // The byte cut takes the whole plane.
    std::vector<unsigned char> bytes(ct.v.begin(), ct.v.end());
    int32_t od[2];
    unsigned char* b = nullptr;
    ASSERT_EQ(KZvols_slice_char(ct.dims, bytes.data(), 1, 2, od, &b), 1);
    EXPECT_EQ(od[0], 4);
    EXPECT_EQ(od[1], 5);
    EXPECT_EQ(b[4 * 4 + 3], static_cast<unsigned char>(3 + 20 + 400));
    std::free(b);
    ASSERT_EQ(KZvols_slice_char(ct.dims, bytes.data(), 0, 3, od, &b), 1);
    EXPECT_EQ(b[2 + 3 * 4], static_cast<unsigned char>(3 + 10 * 2 + 100 * 4));
    std::free(b);
}

TEST(VolsSlice, IndicesOutsideTheVolumeAreRefused) {
    Ct ct;
    int32_t od[2] = {9, 9};
    int16_t* img = nullptr;
    const int32_t bad_x[2] = {2, 4}, rev_x[2] = {3, 1};
    EXPECT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), bad_x, kY, kZ, 2, 0, od, &img), -1);
    EXPECT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), rev_x, kY, kZ, 2, 0, od, &img), -1);
    EXPECT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), kX, kY, kZ, 2, 4, od, &img), -1);  // z 1 + 4 > 4
    EXPECT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), kX, kY, kZ, 2, -1, od, &img), -1);
    EXPECT_EQ(img, nullptr);
    EXPECT_EQ(KZvols_slice_short_mip(4, 3, 5, ct.v.data(), 1, kX, kY, kZ, 0, 3, 1, od, &img), -1);  // x 1 + 3 > 3
    std::vector<unsigned char> bytes(ct.v.size());
    unsigned char* b = nullptr;
    EXPECT_EQ(KZvols_slice_char(ct.dims, bytes.data(), 2, 5, od, &b), -1);
    // both cuts together: a plane outside the volume on any axis, no byte volume
    for (const auto& [orient, index] : {std::pair{0, 4}, {1, -1}, {2, 5}}) {
        EXPECT_EQ(kz::vols::slice_short_and_bytes(ct.dims, ct.v.data(), bytes.data(), orient, index, od, &img, &b), -1);
        EXPECT_EQ(img, nullptr);
        EXPECT_EQ(b, nullptr);
    }
    EXPECT_EQ(kz::vols::slice_short_and_bytes(ct.dims, ct.v.data(), nullptr, 0, 1, od, &img, &b), -1);
    EXPECT_EQ(img, nullptr);
    // Orientation 3: 1 with an image of 0 x 0 pixels.
    EXPECT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), kX, kY, kZ, 3, 0, od, &img), 1);
    EXPECT_EQ(od[0], 0);
    EXPECT_EQ(od[1], 0);
    EXPECT_EQ(KZvols_slice_roivol2img(ct.dims, bytes.data(), 3, 0, 4, od, &b), 1);
    EXPECT_EQ(b, nullptr);
}

TEST(VolsSlice, WindowAndSignedReadings) {
    const int32_t dims[3] = {4, 1, 1}, r0[2] = {0, 0}, rx[2] = {0, 3};
    const std::vector<int16_t> v = {-5, 100, 300, static_cast<int16_t>(0xFFFF)};
    int32_t od[2];
    unsigned char* b = nullptr;
    const int32_t flat[2] = {10, 10}, win[2] = {0, 200};
    ASSERT_EQ(KZvols_slice_short2char(dims, v.data(), 1, rx, r0, r0, flat, 2, 0, od, &b), 1);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 90, 255, 0}));  // hi = lo scales by 1
    std::free(b);
    ASSERT_EQ(KZvols_slice_short2char(dims, v.data(), 0, rx, r0, r0, win, 2, 0, od, &b), 1);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{255, 127, 255, 255}));  // unsigned: -5 is 65531
    std::free(b);
    float* f = nullptr;
    ASSERT_EQ(KZvols_slice_float(dims, v.data(), 0, rx, r0, r0, 2, 0, od, &f), 1);
    EXPECT_EQ(f[3], 65535.0f);
    std::free(f);
    ASSERT_EQ(KZvols_slice_float(dims, v.data(), 1, rx, r0, r0, 2, 0, od, &f), 1);
    EXPECT_EQ(f[3], -1.0f);
    std::free(f);
}

// Cuts of a volume wide enough for whole vector steps, across every axis and inside a box, windowed signed and
// not over windows that clamp at both ends: every pixel as the window of its own voxel, trunc((v - lo) * f)
// clamped to 0..255 with f = 255 / (hi - lo) in single precision.
TEST(VolsSlice, WideCutsWindowEveryPixelAsItsVoxel) {
    const int32_t dims[3] = {71, 45, 23};
    std::vector<int16_t> v(static_cast<size_t>(dims[0] * dims[1] * dims[2]));
    std::mt19937 rng(11);
    for (auto& x : v) x = static_cast<int16_t>(rng());
    const int32_t box[3][2] = {{3, 69}, {1, 44}, {2, 21}};
    const int32_t windows[][2] = {{-300, 1700}, {-32768, 32767}, {0, 65535}, {40, 40}};
    for (int orient = 0; orient < 3; ++orient)
        for (const auto& w : windows)
            for (const int sign : {1, 0}) {
                SCOPED_TRACE(testing::Message() << "axis " << orient << " window " << w[0] << ".." << w[1]
                                                << " signed " << sign);
                const int col = orient == 0 ? 1 : 0, row = orient == 2 ? 1 : 2;
                const int32_t k = 5;
                int32_t od[2];
                unsigned char* img = nullptr;
                ASSERT_EQ(KZvols_slice_short2char(dims, v.data(), sign, box[0], box[1], box[2], w, orient, k, od, &img),
                          1);
                ASSERT_EQ(od[0], box[col][1] - box[col][0] + 1);
                ASSERT_EQ(od[1], box[row][1] - box[row][0] + 1);
                const float f = w[1] - w[0] <= 0 ? 1.0f : static_cast<float>(255.0 / static_cast<float>(w[1] - w[0]));
                std::vector<unsigned char> want;
                for (int32_t r = box[row][0]; r <= box[row][1]; ++r)
                    for (int32_t q = box[col][0]; q <= box[col][1]; ++q) {
                        int32_t at[3];
                        at[orient] = box[orient][0] + k, at[col] = q, at[row] = r;
                        const int16_t raw = v[static_cast<size_t>(at[0] + dims[0] * (at[1] + dims[1] * at[2]))];
                        const int32_t value = sign ? int32_t{raw} : int32_t{static_cast<uint16_t>(raw)};
                        const float s = static_cast<float>(value - w[0]) * f;
                        want.push_back(s <= 0.0f ? 0 : s >= 255.0f ? 255 : static_cast<unsigned char>(s));
                    }
                EXPECT_EQ(std::vector<unsigned char>(img, img + want.size()), want);
                std::free(img);
            }
}

// Cuts across every axis of volumes of awkward sizes (one voxel wide, odd, a row count below, at and past a whole
// block of the cut across x's block reads), whole and inside a box that keeps off the borders: the byte cut, the
// windowed cut and the 16-bit cut give every pixel from its own voxel.
TEST(VolsSlice, CutsOfAwkwardSizesTakeEveryPixelFromItsVoxel) {
    const int32_t sizes[][3] = {{1, 1, 1}, {1, 5, 9}, {3, 1, 7}, {2, 9, 1}, {5, 17, 8}, {4, 13, 17}, {6, 11, 25}};
    std::mt19937 rng(3);
    for (const auto& d : sizes) {
        const int32_t dims[3] = {d[0], d[1], d[2]};
        const size_t n = static_cast<size_t>(dims[0]) * dims[1] * dims[2];
        std::vector<int16_t> v(n);
        for (auto& x : v) x = static_cast<int16_t>(rng());
        std::vector<unsigned char> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(v[i] >> 3);
        const int32_t win[2] = {-2000, 3000};
        const float f = static_cast<float>(255.0 / 5000.0);
        for (int orient = 0; orient < 3; ++orient)
            for (const bool inner : {false, true}) {
                SCOPED_TRACE(testing::Message() << dims[0] << " x " << dims[1] << " x " << dims[2] << " axis " << orient
                                                << (inner ? " inside a box" : " whole"));
                const int col = orient == 0 ? 1 : 0, row = orient == 2 ? 1 : 2;
                int32_t box[3][2];
                for (int a = 0; a < 3; ++a) {
                    const bool trim = inner && dims[a] > 2;
                    box[a][0] = trim ? 1 : 0;
                    box[a][1] = trim ? dims[a] - 2 : dims[a] - 1;
                }
                const int32_t k = (box[orient][1] - box[orient][0]) / 2;
                std::vector<unsigned char> want_win, want_plane;
                std::vector<int16_t> want_raw;
                auto at = [&](int32_t p, int32_t q, int32_t r) {
                    int32_t i[3];
                    i[orient] = p, i[col] = q, i[row] = r;
                    return static_cast<size_t>(i[0] + dims[0] * (i[1] + dims[1] * i[2]));
                };
                for (int32_t r = box[row][0]; r <= box[row][1]; ++r)
                    for (int32_t q = box[col][0]; q <= box[col][1]; ++q) {
                        const int16_t raw = v[at(box[orient][0] + k, q, r)];
                        const float s = static_cast<float>(raw - win[0]) * f;
                        want_win.push_back(s <= 0.0f ? 0 : s >= 255.0f ? 255 : static_cast<unsigned char>(s));
                        want_raw.push_back(raw);
                    }
                // the byte cut always takes the whole plane
                for (int32_t r = 0; r < dims[row]; ++r)
                    for (int32_t q = 0; q < dims[col]; ++q) want_plane.push_back(bytes[at(k, q, r)]);
                int32_t od[2];
                unsigned char* img = nullptr;
                ASSERT_EQ(KZvols_slice_short2char(dims, v.data(), 1, box[0], box[1], box[2], win, orient, k, od, &img), 1);
                EXPECT_EQ(std::vector<unsigned char>(img, img + want_win.size()), want_win);
                std::free(img);
                int16_t* cut = nullptr;
                ASSERT_EQ(KZvols_slice_short(dims, v.data(), box[0], box[1], box[2], orient, k, od, &cut), 1);
                EXPECT_EQ(std::vector<int16_t>(cut, cut + want_raw.size()), want_raw);
                std::free(cut);
                ASSERT_EQ(KZvols_slice_char(dims, bytes.data(), orient, k, od, &img), 1);
                ASSERT_EQ(od[0] * od[1], static_cast<int32_t>(want_plane.size()));
                EXPECT_EQ(std::vector<unsigned char>(img, img + want_plane.size()), want_plane);
                std::free(img);
                if (inner) continue;
                // the 16-bit cut of the whole volume and the byte cut made together: the same images as each alone
                int16_t* shorts = nullptr;
                unsigned char* plane = nullptr;
                od[0] = od[1] = -1;
                ASSERT_EQ(kz::vols::slice_short_and_bytes(dims, v.data(), bytes.data(), orient, k, od, &shorts, &plane),
                          1);
                ASSERT_TRUE(shorts && plane);
                EXPECT_EQ(od[0] * od[1], static_cast<int32_t>(want_plane.size()));
                EXPECT_EQ(std::vector<int16_t>(shorts, shorts + want_raw.size()), want_raw);
                EXPECT_EQ(std::vector<unsigned char>(plane, plane + want_plane.size()), want_plane);
                std::free(shorts);
                std::free(plane);
            }
    }
}

TEST(VolsSlice, Projections) {
    Ct ct;
    int32_t od[2];
    int16_t *mip = nullptr, *cut = nullptr;
    ASSERT_EQ(KZvols_slice_short_mip(4, 3, 5, ct.v.data(), 1, kX, kY, kZ, 2, 1, 1, od, &mip), 1);
    ASSERT_EQ(KZvols_slice_short(ct.dims, ct.v.data(), kX, kY, kZ, 2, 1, od, &cut), 1);
    EXPECT_EQ(std::vector<int16_t>(mip, mip + 9), std::vector<int16_t>(cut, cut + 9));
    std::free(mip);
    // Over the slab across z the largest value is the top plane's.
    ASSERT_EQ(KZvols_slice_short_mip(4, 3, 5, ct.v.data(), 1, kX, kY, kZ, 2, 0, 3, od, &mip), 1);
    EXPECT_EQ(mip[0], 1 + 400);
    std::free(mip);
    std::free(cut);
    unsigned char* b = nullptr;
    const int32_t win[2] = {0, 510};
    ASSERT_EQ(KZvols_slice_volume2imgchar(4, 3, 5, ct.v.data(), 1, kX, kY, kZ, win, 0, 0, 2, od, &b), 1);
    EXPECT_EQ(b[0], static_cast<unsigned char>((3 + 100) / 2));  // x 1 .. 3: largest at x = 3
    std::free(b);

    const int32_t dims[3] = {2, 1, 3};
    const std::vector<unsigned char> roi = {1, 0, 2, 0, 1, 4};
    ASSERT_EQ(KZvols_slice_roivol2img(dims, roi.data(), 2, 0, 1, od, &b), 1);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    std::free(b);
    ASSERT_EQ(KZvols_slice_roivol2img(dims, roi.data(), 2, -3, 9, od, &b), 1);  // clamped to 0 .. 2
    EXPECT_EQ(b[1], 4);
    std::free(b);
}

// Slab projections of a volume large enough to be split over threads: the same image as a plain per-pixel
// maximum, on one thread and on several, across every axis (bytes, windowed 16-bit values and the 16-bit maximum
// read signed and not).
TEST(VolsSlice, SlabsOnAnyThreadCountMatchThePlainMaximum) {
    const int32_t dims[3] = {203, 160, 261};  // about 8.5M voxels: more than one part of work
    const int64_t n = int64_t{dims[0]} * dims[1] * dims[2];
    std::mt19937 rng(7);
    std::vector<unsigned char> roi(static_cast<size_t>(n));
    std::vector<int16_t> ct(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t r = rng();
        roi[i] = static_cast<unsigned char>(r % 3 == 0 ? r >> 24 : 0);
        ct[i] = static_cast<int16_t>(static_cast<int32_t>(r >> 8) % 300 - 1000);
    }
    // the CT with every fifth value raised above 0, for the maximum read without a sign
    std::vector<int16_t> mixed(ct);
    for (int64_t i = 0; i < n; i += 5) mixed[i] = static_cast<int16_t>(mixed[i] + 1500);
    const int32_t xr[2] = {0, dims[0] - 1}, yr[2] = {0, dims[1] - 1}, zr[2] = {0, dims[2] - 1};
    const int32_t win[2] = {-1000, -745};  // one step per value: the byte is v + 1000, at most 255
    for (int orient = 0; orient < 3; ++orient) {
        SCOPED_TRACE(orient);
        const int col = orient == 0 ? 1 : 0, row = orient == 2 ? 1 : 2;
        const int32_t a = 3, b = dims[orient] - 5;  // planes a .. b
        std::vector<unsigned char> want_roi, want_ct;
        std::vector<int16_t> want_signed, want_unsigned;
        for (int32_t r = 0; r < dims[row]; ++r)
            for (int32_t q = 0; q < dims[col]; ++q) {
                unsigned char m = 0;
                int16_t v = INT16_MIN;
                uint16_t u = 0;
                for (int32_t p = a; p <= b; ++p) {
                    int32_t at[3];
                    at[orient] = p, at[col] = q, at[row] = r;
                    const int64_t i = at[0] + int64_t{dims[0]} * (at[1] + int64_t{dims[1]} * at[2]);
                    m = std::max(m, roi[i]);
                    v = std::max(v, ct[i]);
                    u = std::max(u, static_cast<uint16_t>(ct[i] + (i % 5 == 0 ? 1500 : 0)));
                }
                want_roi.push_back(m);
                want_ct.push_back(static_cast<unsigned char>(std::min(255, v + 1000)));
                want_signed.push_back(v);
                want_unsigned.push_back(static_cast<int16_t>(u));
            }
        for (const char* threads : {"1", "8"}) {
            SCOPED_TRACE(threads);
            kz_test::ThreadSetting setting(threads);
            int32_t od[2];
            unsigned char* img = nullptr;
            ASSERT_EQ(KZvols_slice_roivol2img(dims, roi.data(), orient, a, b, od, &img), 1);
            EXPECT_EQ(std::vector<unsigned char>(img, img + want_roi.size()), want_roi);
            std::free(img);
            ASSERT_EQ(KZvols_slice_volume2imgchar(dims[0], dims[1], dims[2], ct.data(), 1, xr, yr, zr, win, orient, a,
                                                  b, od, &img),
                      1);
            EXPECT_EQ(std::vector<unsigned char>(img, img + want_ct.size()), want_ct);
            std::free(img);
            // the 16-bit maximum over the same planes, read signed and (with some values above 0) not
            int16_t* mip = nullptr;
            ASSERT_EQ(KZvols_slice_short_mip(dims[0], dims[1], dims[2], ct.data(), 1, xr, yr, zr, orient, a, b, od, &mip),
                      1);
            EXPECT_EQ(std::vector<int16_t>(mip, mip + want_signed.size()), want_signed);
            std::free(mip);
            ASSERT_EQ(KZvols_slice_short_mip(dims[0], dims[1], dims[2], mixed.data(), 0, xr, yr, zr, orient, a, b, od,
                                             &mip),
                      1);
            EXPECT_EQ(std::vector<int16_t>(mip, mip + want_unsigned.size()), want_unsigned);
            std::free(mip);
        }
    }
}

}  // namespace
