/*
 * Runs the volume filters and value conversions on tiny inputs whose results can be worked out by
 * hand. The filter tests share a 9 x 9 x 9 grid addressed through at() and go from a constant
 * volume to a single peak and a step edge. The last test covers the float to short conversion and
 * the refinement along z, whose output arrays the test frees after each successful call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "vols/KZvols.h"

namespace {

// Nine is the smallest edge that leaves an inner voxel at distance 4 from every border, namely (4,
// 4, 4).
constexpr int kN = 9;
const int32_t kDims[3] = {kN, kN, kN};

size_t at(int x, int y, int z) { return x + kN * (y + kN * static_cast<size_t>(z)); }

// True when the voxel is at least r voxels away from all six faces.
bool inner(int x, int y, int z, int r) {
    return x >= r && y >= r && z >= r && x < kN - r && y < kN - r && z < kN - r;
}

TEST(VolsFilter, ConstantVolumeAndBorders) {
    std::vector<float> src(kN * kN * kN, 7.0f), dst(src.size());
    for (int k = 1; k <= 2; ++k) {
        KZvols_filter_gauss(kDims, k, src.data(), dst.data());
        // The tolerance is one part in 100000 of the value, so the weights must add up to 1 that
        // closely, at the borders as well.
        for (float v : dst) ASSERT_NEAR(v, 7.0f, 7e-5f);
    }
    for (int r = 1; r <= 3; ++r) {
        KZvols_filter_minrange(kDims, r, src.data(), dst.data());
        for (float v : dst) ASSERT_FLOAT_EQ(v, 7.0f);
    }
    for (int k = 1; k <= 4; ++k) {
        KZvols_filter_laplacian(kDims, k, src.data(), dst.data());
        for (float v : dst) ASSERT_EQ(v, 0.0f) << k;
    }
    for (int k = 1; k <= 3; ++k) {
        KZvols_filter_extremal_laplacian(kDims, k, src.data(), dst.data());
        // The border voxels, which keep their source value, form a layer 4 deep for kernel 3 and 1
        // deep for the others.
        const int r = k == 3 ? 4 : 1;
        for (int z = 0; z < kN; ++z)
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x) ASSERT_EQ(dst[at(x, y, z)], inner(x, y, z, r) ? 0.0f : 7.0f);
    }
}

TEST(VolsFilter, SinglePeakAndStepEdge) {
    std::vector<float> src(kN * kN * kN, 0.0f), dst(src.size());
    // With a single 1 in a volume of zeros, each output voxel shows the weight for its offset from
    // the peak. Voxel (5, 5, 3), for instance, shows a corner weight.
    src[at(4, 4, 4)] = 1.0f;
    KZvols_filter_gauss(kDims, 1, src.data(), dst.data());
    EXPECT_FLOAT_EQ(dst[at(4, 4, 4)], 0.196217f);
    EXPECT_FLOAT_EQ(dst[at(5, 5, 3)], 0.009189f);
    KZvols_filter_gauss(kDims, 2, src.data(), dst.data());
    EXPECT_FLOAT_EQ(dst[at(6, 3, 5)], 0.006186f);
    KZvols_filter_laplacian(kDims, 1, src.data(), dst.data());
    // The centre weight balances the neighbours: -6 for the six faces here, -26 for all
    // surrounding voxels with kernel 3.
    EXPECT_FLOAT_EQ(dst[at(4, 4, 4)], -6.0f);
    EXPECT_FLOAT_EQ(dst[at(4, 5, 4)], 1.0f);
    KZvols_filter_laplacian(kDims, 3, src.data(), dst.data());
    EXPECT_FLOAT_EQ(dst[at(4, 4, 4)], -26.0f);
    KZvols_filter_extremal_laplacian(kDims, 1, src.data(), dst.data());
    EXPECT_FLOAT_EQ(dst[at(4, 4, 4)], -4.0f);  // all three plane results -4

    // A flat step along x: voxels next to the edge take a pattern wholly on their own side.
    for (int z = 0; z < kN; ++z)
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x) src[at(x, y, z)] = x < 4 ? 0.0f : 100.0f;
    KZvols_filter_minrange(kDims, 1, src.data(), dst.data());
    EXPECT_EQ(dst[at(3, 4, 4)], 0.0f);
    EXPECT_EQ(dst[at(4, 4, 4)], 100.0f);
}

TEST(VolsFilter, ConversionsAndRefinement) {
    const int32_t d[3] = {4, 1, 1};
    const float f[4] = {40000.7f, -5.9f, 12.9f, -40000.0f};
    int16_t s[4];
    // Fractions are cut towards zero and values beyond the range stop at its ends. With 0 as the
    // second argument negative values become 0, but the upper end stays 32767.
    KZvols_float2short(d, 1, f, s);
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{32767, -5, 12, -32768}));
    KZvols_float2short(d, 0, f, s);
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{32767, 0, 12, 0}));

    const int32_t dims[3] = {2, 1, 2};
    const int16_t v[4] = {0, 1000, 100, static_cast<int16_t>(60000)};
    const double z[2] = {1.0, 3.0};
    int32_t od[3];
    double* oz = nullptr;
    float* ov = nullptr;
    // A factor of 2 turns 2 planes into 2 * (2 - 1) + 1 = 3. The new middle plane holds the means,
    // (0 + 100) / 2 = 50 and (1000 + 60000) / 2 = 30500.
    ASSERT_EQ(KZvols_interp_short2float(2, 0, dims, z, nullptr, 0, v, nullptr, od, &oz, &ov), 1);
    EXPECT_EQ(od[2], 3);
    EXPECT_EQ(oz[1], 2.0);
    EXPECT_FLOAT_EQ(ov[2], 50.0f);
    EXPECT_FLOAT_EQ(ov[3], 30500.0f);  // unsigned reading of 60000
    std::free(oz);
    std::free(ov);
    // Read as signed, the same 16 bits give 60000 - 65536 = -5536.
    ASSERT_EQ(KZvols_interp_short2float(1, 0, dims, z, nullptr, 1, v, nullptr, od, &oz, &ov), 1);
    EXPECT_EQ(od[2], 2);
    EXPECT_EQ(oz[1], 3.0);
    EXPECT_FLOAT_EQ(ov[3], -5536.0f);
    std::free(oz);
    std::free(ov);
    const float pct[2] = {90.0f, 10.0f};
    const int32_t win[2] = {0, 1000};
    // 10 and 90 percent of the window 0 to 1000 limit the output to 100 and 900, so the source
    // value 1000 comes out as 900.
    ASSERT_EQ(KZvols_interp_short2float(4, 1, dims, z, pct, 1, v, win, od, &oz, &ov), 1);
    EXPECT_EQ(od[2], 5);
    for (int i = 0; i < 10; ++i) {
        EXPECT_GE(ov[i], 100.0f);
        EXPECT_LE(ov[i], 900.0f);
    }
    EXPECT_FLOAT_EQ(ov[1], 900.0f);
    std::free(oz);
    std::free(ov);
    // oz still holds a freed address at this point, so the null check shows that a refused call
    // resets it.
    EXPECT_EQ(KZvols_interp_short2float(0, 0, dims, z, nullptr, 1, v, nullptr, od, &oz, &ov), -1);
    EXPECT_EQ(oz, nullptr);
}

}  // namespace
