/*
 * Checks the edge, merge, histogram, clustering and disc mean functions on slices small enough to
 * work out by hand, then the 3 x 3 Laplacians against their formula. Slices are stored row by row,
 * so pixel (x, y) sits at x + y * nx. Output buffers mostly start with a value that is not an
 * expected result, and they are reused from call to call, so a pixel that a function fails to
 * write shows up as a leftover. Because of this reuse, the expectations after a call hold only
 * until the next call on the same buffer.
 */
#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Columns below `at` get lo and the rest get hi, the same in each row, so only horizontal
// differences exist. With at = 4 the jump lies between x = 3 and x = 4.
std::vector<float> step(int nx, int ny, int at, float lo, float hi) {
    std::vector<float> s(nx * ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) s[x + y * nx] = x < at ? lo : hi;
    return s;
}

TEST(ImgsEdge, OperatorsOnAStepEdge) {
    const int nx = 8, ny = 5;
    const auto s = step(nx, ny, 4, 0, 10);
    std::vector<float> d(nx * ny, -1);
    std::vector<unsigned char> dir(nx * ny, 99);
    KZimgs_image_edge_sobel(KimgDims{nx, ny, 0}, s.data(), d.data());
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // Only columns 3 and 4 have the jump inside their 3 x 3 window. The right column minus
            // the left one, weighted 1, 2, 1, gives 4 * 10 = 40. The outermost rows and columns
            // must be written as 0, not left at -1.
            const bool inner = y > 0 && y < ny - 1 && (x == 3 || x == 4);
            EXPECT_EQ(d[x + y * nx], inner ? 40.0f : 0.0f) << x << "," << y;
        }
    KZimgs_image_edge_prewitt(KimgDims{nx, ny, 0}, s.data(), d.data(), dir.data());
    // Equal weights over three rows give 3 * 10 = 30, on both sides of the jump.
    EXPECT_EQ(d[3 + 2 * nx], 30.0f);
    EXPECT_EQ(d[4 + 2 * nx], 30.0f);
    EXPECT_EQ(dir[3 + 2 * nx], 5);
    EXPECT_EQ(dir[4 + 2 * nx], 6);
    // Where the slice is flat both the magnitude and the direction code are 0, and the 99 from the
    // setup must be gone.
    EXPECT_EQ(d[1 + 2 * nx], 0.0f);
    EXPECT_EQ(dir[1 + 2 * nx], 0);
    KZimgs_image_gradient_mag(KimgDims{nx, ny, 0}, s.data(), d.data());
    EXPECT_EQ(d[3 + 2 * nx], 10.0f);
    EXPECT_EQ(d[2 + 2 * nx], 0.0f);
    KZimgs_image_edge_laplace(KimgDims{nx, ny, 0}, 1, s.data(), d.data());
    // Neighbour sum minus four times the centre: at x = 3 this is 0 + 10 + 0 + 0 - 0 = 10, and at
    // x = 4 it is 0 + 10 + 10 + 10 - 40 = -10. The sign therefore tells the dark side from the
    // bright side.
    EXPECT_EQ(d[3 + 2 * nx], 10.0f);
    EXPECT_EQ(d[4 + 2 * nx], -10.0f);
    KZimgs_image_edge_laplace(KimgDims{nx, ny, 0}, 2, s.data(), d.data());
    // Type 2 also takes the diagonals, so three neighbours of 10 lie to the right of x = 3.
    EXPECT_EQ(d[3 + 2 * nx], 30.0f);
    // 9 x 9 block Laplacians: one bright pixel at (6, 6) of a 13 x 13 slice
    std::vector<float> b(13 * 13, 0.0f);
    // With a single pixel of 1, each output value is the weight of the 3 x 3 block in which that
    // pixel falls, seen from the output position. Offsets -1 to 1 belong to the centre block and 2
    // to 4 to the next one.
    b[6 + 6 * 13] = 1.0f;
    std::vector<float> l(169);
    KZimgs_image_edge_laplace(KimgDims{13, 13, 0}, 3, b.data(), l.data());
    EXPECT_EQ(l[6 + 6 * 13], -4.0f);
    EXPECT_EQ(l[6 + 4 * 13], 1.0f);  // in the block below the centre block
    EXPECT_EQ(l[4 + 4 * 13], 0.0f);  // in a corner block, which type 3 leaves out
    EXPECT_EQ(l[3 + 6 * 13], 0.0f);  // border band
    KZimgs_image_edge_laplace(KimgDims{13, 13, 0}, 4, b.data(), l.data());
    // Offset (1, 1) is still in the centre block, which weighs -8 here because the corner blocks
    // count too; offset (2, 2) is in such a corner block.
    EXPECT_EQ(l[5 + 5 * 13], -8.0f);
    EXPECT_EQ(l[4 + 4 * 13], 1.0f);
    // a constant slice gives no edges
    std::vector<float> c(nx * ny, 3.0f);
    KZimgs_image_edge_sobel(KimgDims{nx, ny, 0}, c.data(), d.data());
    // d still holds the Laplacian of the step, so this also proves that border and inner pixels
    // are all overwritten.
    EXPECT_EQ(d, std::vector<float>(nx * ny, 0.0f));
}

TEST(ImgsEdge, ZeroCrossingsAndMerge) {
    const int nx = 5, ny = 4;
    std::vector<float> lap(nx * ny, 1.0f);
    lap[0] = -1.0f;            // border
    lap[2 + 1 * nx] = -2.0f;   // inner
    std::vector<float> z(nx * ny, 7);
    KZimgs_image_edge_laplace_zcross(KimgDims{nx, ny, 0}, 4, lap.data(), z.data());
    // Type 4 marks negative pixels, those on the border included; type 2 below marks the inner
    // ones only.
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[2 + nx], 1.0f);
    EXPECT_EQ(z[1], 0.0f);
    KZimgs_image_edge_laplace_zcross(KimgDims{nx, ny, 0}, 2, lap.data(), z.data());
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[2 + nx], 1.0f);
    EXPECT_EQ(z[1 + nx], 0.0f);
    KZimgs_image_edge_laplace_zcross(KimgDims{nx, ny, 0}, 3, lap.data(), z.data());
    EXPECT_EQ(z[2 + nx], 0.0f);
    EXPECT_EQ(z[1 + nx], 1.0f);  // next to the inner negative pixel (and to the border one)
    // (3, 2) touches the negative pixel (2, 1) only diagonally, so type 3 looks at all eight
    // neighbours. It marks the positive side of the crossing, not the negative pixel itself.
    EXPECT_EQ(z[3 + 2 * nx], 1.0f);
    std::vector<float> src = {10, 10, 10}, edge = {-4, 2, 50}, dst(3, -1);
    const float clamp[2] = {0, 15};
    const float w = 2.0f;
    KZimgs_image_merge_added(KimgDims{3, 1, 0}, 0, &w, src.data(), clamp, edge.data(), dst.data());
    // The result is src - w * edge, then clamped: 10 + 8 = 18 becomes 15, 10 - 4 = 6, and 10 - 100
    // = -90 becomes 0.
    EXPECT_EQ(dst, (std::vector<float>{15, 6, 0}));
    KZimgs_image_merge_added(KimgDims{3, 1, 0}, 1, &w, src.data(), clamp, edge.data(), dst.data());
    // Mode 1 applies only the negative edge values and mode 2 only the positive ones; the other
    // pixels keep src.
    EXPECT_EQ(dst, (std::vector<float>{15, 10, 10}));
    KZimgs_image_merge_added(KimgDims{3, 1, 0}, 2, &w, src.data(), clamp, edge.data(), dst.data());
    EXPECT_EQ(dst, (std::vector<float>{10, 6, 0}));
    std::vector<float> before = dst;
    KZimgs_image_merge_added(KimgDims{3, 1, 0}, 5, &w, src.data(), clamp, edge.data(), dst.data());
    // An unknown mode must leave the output as the previous call left it.
    EXPECT_EQ(dst, before);
    std::vector<float> lv = {-10, 0, 50, 200};
    const float win[2] = {80, 10}, range[2] = {0, 100};
    KZimgs_image_levels_clamp(KimgDims{4, 1, 0}, win, lv.data(), range);
    // The window is given with its larger number first, yet the values end up between 10 and 80;
    // 50 lies inside and stays.
    EXPECT_EQ(lv, (std::vector<float>{10, 10, 50, 80}));
}

TEST(ImgsEdge, HistogramShares) {
    std::vector<float> s(100);
    for (int i = 0; i < 100; ++i) s[i] = static_cast<float>(i);
    std::vector<unsigned char> m(100, 9);
    auto marked = [&] {
        int n = 0;
        // Summing equals counting only while the mask holds 0 and 1, so a leftover 9 would spoil
        // the total.
        for (auto v : m) n += v;
        return n;
    };
    KZimgs_image_judge_histogram(KimgDims{10, 10, 0}, 1, 0, s.data(), m.data());
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(m[0], 1);
    KZimgs_image_judge_histogram(KimgDims{10, 10, 0}, 0, 0, s.data(), m.data());
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(m[99], 1);
    // the threshold is the lower edge of the bin where the share is reached: value 24 lies in
    // bin 242, whose edge 23.958 leaves it out
    KZimgs_image_judge_histogram(KimgDims{10, 10, 0}, 1, 25, s.data(), m.data());
    EXPECT_EQ(marked(), 24);
    KZimgs_image_judge_histogram(KimgDims{10, 10, 0}, 0, 10, s.data(), m.data());
    // Counting from the top, the lower bin edge keeps the limit pixel in: with bins 0.099 wide, 90
    // lies in bin 909, whose edge is 89.991, so 90 to 99 are marked.
    EXPECT_EQ(marked(), 10);
    EXPECT_EQ(m[90], 1);
    std::vector<float> c(100, 5.0f);
    KZimgs_image_judge_histogram(KimgDims{10, 10, 0}, 1, 50, c.data(), m.data());
    // Without any spread in the values nothing is marked, whatever the share.
    EXPECT_EQ(marked(), 0);
}

TEST(ImgsEdge, ClusteringAndDiscMean) {
    // two regions of 1 (sizes 3 and 1) and one region of 200 (size 2)
    const std::vector<unsigned char> mask = {1, 1, 0, 200,  //
                                             1, 0, 0, 200,  //
                                             0, 0, 1, 0};
    int count = -1;
    int32_t *labels = nullptr, *sizes = nullptr, *img = nullptr;
    ASSERT_EQ(KZimgs_image_c2i_clustering(KimgDims{4, 3, 0}, mask.data(), &count, &labels, &sizes, &img), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 3), (std::vector<int32_t>{1, 2, 3}));
    // Labels are numbered from 300 in scan order, but the two lists are sorted by rising size, so
    // the region found last, with one pixel, comes first. Entry i of both lists describes the same
    // region.
    EXPECT_EQ(std::vector<int32_t>(labels, labels + 3), (std::vector<int32_t>{302, 301, 300}));
    EXPECT_EQ(std::vector<int32_t>(img, img + 12),
              (std::vector<int32_t>{300, 300, 0, 301, 300, 0, 0, 301, 0, 0, 302, 0}));
    // The three arrays belong to the caller and are released with free.
    std::free(labels);
    std::free(sizes);
    std::free(img);
    const std::vector<unsigned char> empty(12, 0);
    EXPECT_EQ(KZimgs_image_c2i_clustering(KimgDims{4, 3, 0}, empty.data(), &count, &labels, &sizes, &img), 0);
    EXPECT_EQ(count, 0);
    // The pointers still hold the freed addresses before this call, so the function itself must
    // reset them when it finds no region.
    EXPECT_EQ(labels, nullptr);
    EXPECT_EQ(img, nullptr);

    std::vector<float> ones(25, 1.0f);
    ones[12] = 7.0f;
    double mean = 0;
    KZimgs_image_circleval(KimgDims{5, 5, 0}, ones.data(), 2, 2, 0, &mean);
    EXPECT_DOUBLE_EQ(mean, 7.0);
    ones[12] = 1.0f;
    KZimgs_image_circleval(KimgDims{5, 5, 0}, ones.data(), 0, 0, 1, &mean);
    // At the corner part of the disc lies outside the slice. A mean of exactly 1 requires dividing
    // by the pixels inside only.
    EXPECT_DOUBLE_EQ(mean, 1.0);
    std::vector<float> ramp(25);
    for (int i = 0; i < 25; ++i) ramp[i] = static_cast<float>(i);
    KZimgs_image_circleval(KimgDims{5, 5, 0}, ramp.data(), 2, 2, 1, &mean);
    // The expected sum takes the centre value 12 twice and its four neighbours once: 72 / 6 = 12.
    EXPECT_DOUBLE_EQ(mean, (12.0 + 12 + 7 + 11 + 13 + 17) / 6.0);
}

// The 3 x 3 Laplacians against the pixel-by-pixel formula on planes one pixel wide or high, widths around the
// vector widths, values near the float limit (where only the double difference stays finite), infinities and NaN
// (NaN compared as NaN); every pixel outside the margin is 0.
TEST(ImgsEdge, LaplaceMatchesTheFormulaOnAwkwardSizes) {
    const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 4}, {17, 5}, {33, 3}, {3, 20}};
    for (const auto& sz : sizes) {
        const int nx = sz[0], ny = sz[1], n = nx * ny;
        std::vector<float> src(static_cast<size_t>(n));
        uint32_t r = 3u + static_cast<uint32_t>(nx * 31 + ny);
        for (auto& v : src) {
            // Unsigned arithmetic wraps, so each size gets its own repeatable sequence.
            r = r * 1664525u + 1013904223u;
            const unsigned k = r >> 28;
            v = k == 0 ? 1e38f : k == 1 ? -3e38f : k == 2 ? std::numeric_limits<float>::infinity()
                : k == 3 && (r & 0xF00) == 0 ? std::nanf("") : static_cast<float>(static_cast<int>(r >> 12) - 500000) * 0.37f;
        }
        for (int type = 1; type <= 2; ++type) {
            std::vector<float> want(static_cast<size_t>(n), 0.0f), got(static_cast<size_t>(n), -9.0f);
            for (int y = 1; y + 1 < ny; ++y)
                for (int x = 1; x + 1 < nx; ++x) {
                    const int i = x + nx * y;
                    float s;
                    double c;
                    if (type == 1) {
                        // The sum stays in float and in this order, because float addition rounds
                        // differently in another order and the results are compared bit by bit.
                        s = src[i - 1] + src[i + 1] + src[i - nx] + src[i + nx];
                        // The product must be double: for a centre of 1e38 it is 4e38, beyond
                        // float, while a neighbour sum of 1e38 still gives a finite -3e38.
                        c = 4.0 * src[i];
                    } else {
                        s = src[i - nx - 1] + src[i - nx] + src[i - nx + 1] + src[i - 1] + src[i + 1] + src[i + nx - 1] +
                            src[i + nx] + src[i + nx + 1];
                        c = 8.0 * src[i];
                    }
                    want[i] = static_cast<float>(static_cast<double>(s) - c);
                }
            KZimgs_image_edge_laplace(KimgDims{nx, ny, 0}, type, src.data(), got.data());
            for (int i = 0; i < n; ++i) {
                // Infinity minus infinity also yields NaN, whose bits are not fixed. Elsewhere
                // memcmp is stricter than ==, as it tells -0 from +0.
                if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << nx << "x" << ny << " type " << type << " at " << i;
                else EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
                         << nx << "x" << ny << " type " << type << " at " << i << ": " << got[i] << " want " << want[i];
            }
        }
    }
}

}  // namespace
