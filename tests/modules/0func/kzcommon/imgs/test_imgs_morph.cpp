#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Img = std::vector<unsigned char>;
using Dist = std::vector<int32_t>;

// Layer peeling exactly as described for the perfect method: one pass per layer.
Dist peel(const Img& img, int nx, int ny, int inverse) {
    auto obj = [&](int x, int y) { return inverse ? img[x + y * nx] == 0 : img[x + y * nx] != 0; };
    Dist d(nx * ny, 0);
    const int o[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            if (!obj(x, y)) continue;
            for (auto& k : o) {
                const int px = x + k[0], py = y + k[1];
                if (px >= 0 && py >= 0 && px < nx && py < ny && !obj(px, py)) d[x + y * nx] = 1;
            }
        }
    for (int j = 2;; ++j) {
        Dist next = d;
        bool any = false;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (!obj(x, y) || d[x + y * nx] != 0) continue;
                for (auto& k : o) {
                    const int px = x + k[0], py = y + k[1];
                    if (px >= 0 && py >= 0 && px < nx && py < ny && d[px + py * nx] == j - 1) {
                        next[x + y * nx] = j;
                        any = true;
                        break;
                    }
                }
            }
        d = next;
        if (!any) break;
    }
    return d;
}

TEST(ImgsMorph, PerfectEqualsLayerPeeling) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        const int nx = 1 + static_cast<int>(rng() % 30), ny = 1 + static_cast<int>(rng() % 30);
        Img img(nx * ny);
        const unsigned share = trial % 4 == 0 ? 100 : 97;  // some slices without background
        for (auto& p : img) p = rng() % 100 < share ? 1 : 0;
        for (int inv = 0; inv < 2; ++inv) {
            Dist d(nx * ny, -1);
            ASSERT_EQ(KZimgs_morph_length_image_perfect(KimgDims{nx, ny, 0}, img.data(), inv, d.data()), 1);
            EXPECT_EQ(d, peel(img, nx, ny, inv)) << nx << "x" << ny << " inverse " << inv;
        }
    }
}

// The standard method exactly as described: forward pass into a work slice, backward pass into
// the output, last row and column of the output left at 0.
Dist standard_reference(const Img& img, int nx, int ny, int inverse) {
    auto obj = [&](int i) { return inverse ? img[i] == 0 : img[i] != 0; };
    Dist D(nx * ny, 0), out(nx * ny, 0);
    for (int y = 1; y < ny; ++y)
        for (int x = 1; x < nx; ++x)
            if (obj(x + y * nx)) D[x + y * nx] = std::min(D[x - 1 + y * nx], D[x + (y - 1) * nx]) + 1;
    for (int y = ny - 2; y >= 0; --y)
        for (int x = nx - 2; x >= 0; --x)
            out[x + y * nx] = std::min({D[x + y * nx], out[x + 1 + y * nx] + 1, out[x + (y + 1) * nx] + 1});
    return out;
}

TEST(ImgsMorph, StandardEqualsItsTwoPasses) {
    std::mt19937 rng(12);
    for (int trial = 0; trial < 30; ++trial) {
        const int nx = 1 + static_cast<int>(rng() % 30), ny = 1 + static_cast<int>(rng() % 30);
        Img img(nx * ny);
        for (auto& p : img) p = rng() % 100 < 85 ? 1 : 0;
        for (int inv = 0; inv < 2; ++inv) {
            Dist d(nx * ny, -1);
            ASSERT_EQ(KZimgs_morph_length_image_standard(KimgDims{nx, ny, 0}, img.data(), inv, d.data()), 1);
            EXPECT_EQ(d, standard_reference(img, nx, ny, inv)) << nx << "x" << ny << " inverse " << inv;
        }
    }
}

TEST(ImgsMorph, StandardMethodsTreatTheBorderAsBackground) {
    const int nx = 7, ny = 6;
    Img all(nx * ny, 1);
    Dist d(nx * ny, -1);
    ASSERT_EQ(KZimgs_morph_length_image_standard(KimgDims{nx, ny, 0}, all.data(), 0, d.data()), 1);
    // city-block distance to the nearest border pixel, border pixels 0
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            EXPECT_EQ(d[x + y * nx], std::min(std::min(x, nx - 1 - x), std::min(y, ny - 1 - y))) << x << "," << y;
    ASSERT_EQ(KZimgs_morph_length_image_standard2(KimgDims{nx, ny, 0}, all.data(), 0, d.data()), 1);
    EXPECT_EQ(d[3 + 2 * nx], 2);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[6 + 5 * nx], 0);
    // a one-pixel object far from the border: every method gives 1 there and 0 elsewhere
    Img dot(nx * ny, 0);
    dot[3 + 3 * nx] = 1;
    Dist want(nx * ny, 0);
    want[3 + 3 * nx] = 1;
    for (auto fn : {KZimgs_morph_length_image_standard, KZimgs_morph_length_image_perfect,
                    KZimgs_morph_length_image_standard2}) {
        ASSERT_EQ(fn(KimgDims{nx, ny, 0}, dot.data(), 0, d.data()), 1);
        EXPECT_EQ(d, want);
    }
    // the weighted map uses 1.4142 on the diagonal: a 5x5 block inside a 9x9 slice has 2 at its centre
    Img blk(81, 0);
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) blk[x + 9 * y] = 1;
    Dist d9(81);
    ASSERT_EQ(KZimgs_morph_length_image_standard2(KimgDims{9, 9, 0}, blk.data(), 0, d9.data()), 1);
    EXPECT_EQ(d9[4 + 9 * 4], 3);
    EXPECT_EQ(d9[3 + 9 * 3], 2);
    EXPECT_EQ(d9[2 + 9 * 2], 1);
}

TEST(ImgsMorph, MethodChoice) {
    const int nx = 20, ny = 20;
    Img img(nx * ny, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) img[x + y * nx] = 1;  // touches the border
    Dist d(nx * ny);
    int used = -1;
    ASSERT_EQ(KZimgs_morph_length_image(KimgDims{nx, ny, 0}, img.data(), 0, 0, d.data(), &used), 1);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(d[0], 5);  // the border pixel gets its true distance
    ASSERT_EQ(KZimgs_morph_length_image(KimgDims{nx, ny, 0}, img.data(), 0, 7, d.data(), &used), 1);
    EXPECT_EQ(used, 7);  // other codes run the perfect method and are reported back
    Img mid(nx * ny, 0);
    for (int y = 8; y < 12; ++y)
        for (int x = 8; x < 12; ++x) mid[x + y * nx] = 1;
    ASSERT_EQ(KZimgs_morph_length_image(KimgDims{nx, ny, 0}, mid.data(), 0, 0, d.data(), &used), 1);
    EXPECT_EQ(used, 1);
    // the margin test: bounding box 8..11 needs 2 * length + 3 < 8 and 11 < 20 - 2 * length - 4
    ASSERT_EQ(KZimgs_morph_length_image_auto(KimgDims{nx, ny, 0}, mid.data(), 0, 0, 2, d.data(), &used), 1);
    EXPECT_EQ(used, 1);
    ASSERT_EQ(KZimgs_morph_length_image_auto(KimgDims{nx, ny, 0}, mid.data(), 0, 0, 3, d.data(), &used), 1);
    EXPECT_EQ(used, 2);
}

TEST(ImgsMorph, ShrinkAndExpand) {
    const int n = 15;
    Img img(n * n, 0);
    img[7 + 7 * n] = 3;
    const unsigned char v = 9;
    ASSERT_EQ(KZimgs_morph_expand_image(2, &v, KimgDims{n, n, 0}, img.data()), 1);
    int set = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dist = std::abs(x - 7) + std::abs(y - 7);
            const unsigned char want = dist == 0 ? 3 : dist <= 2 ? 9 : 0;
            EXPECT_EQ(img[x + y * n], want);
            set += want == 9;
        }
    EXPECT_EQ(set, 12);
    // shrinking by 1 removes the outer layer of the diamond
    ASSERT_EQ(KZimgs_morph_shrink_image(1, KimgDims{n, n, 0}, img.data()), 1);
    for (int i = 0; i < n * n; ++i) {
        const int dist = std::abs(i % n - 7) + std::abs(i / n - 7);
        EXPECT_EQ(img[i] != 0, dist <= 1) << i;
    }
    // shrinking by 0 changes nothing, except that a slice without background is cleared
    Img before = img;
    ASSERT_EQ(KZimgs_morph_shrink_image(0, KimgDims{n, n, 0}, img.data()), 1);
    EXPECT_EQ(img, before);
    Img full(n * n, 1);
    ASSERT_EQ(KZimgs_morph_shrink_image(0, KimgDims{n, n, 0}, full.data()), 1);
    EXPECT_EQ(full, Img(n * n, 0));
}

// Shrinking and expanding as the distance map decides them (the map of KZimgs_morph_length_image_auto, a pixel
// cleared where it is at most length, set where it lies in (0, length] inside the standard method's margin).
Img by_map(Img img, int nx, int ny, int length, bool shrink, unsigned char nv) {
    Dist d(nx * ny);
    int used = 0;
    EXPECT_EQ(KZimgs_morph_length_image_auto(KimgDims{nx, ny, 0}, img.data(), shrink ? 0 : 1, 0, length, d.data(),
                                             &used),
              1);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int i = x + y * nx;
            if (shrink && d[i] <= length) img[i] = 0;
            const bool margin = used != 1 || (x > length && y > length && x < nx - length - 1 && y < ny - length - 1);
            if (!shrink && margin && d[i] > 0 && d[i] <= length) img[i] = nv;
        }
    return img;
}

// Both steps give the distance map's pixels at every length they take by cross steps (and at the first length
// past them), on slices of one row or column up, objects on and off the border, slices all set or all clear.
TEST(ImgsMorph, ShrinkAndExpandPickTheDistanceMapsPixels) {
    std::mt19937 rng(153);
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {2, 37}, {31, 3}, {64, 64}, {67, 45}, {97, 130}};
    const int lengths[] = {0, 1, 2, 3, 5, 8, 24, 25};
    for (auto [nx, ny] : sizes)
        for (int kind = 0; kind < 5; ++kind) {
            Img img(nx * ny, 0);
            // 0: noise; 1: noise away from the border (the standard method); 2: all set; 3: all clear; 4: sparse
            const int edge = kind == 1 ? std::min(nx, ny) / 3 : 0;
            for (int y = edge; y < ny - edge; ++y)
                for (int x = edge; x < nx - edge; ++x) {
                    const unsigned r = rng() % 100;
                    img[x + y * nx] = kind == 2 ? 5 : kind == 3 ? 0 : kind == 4 ? (r < 3 ? 2 : 0) : (r < 80 ? 1 + r % 3 : 0);
                }
            for (int length : lengths)
                for (bool shrink : {true, false}) {
                    const unsigned char nv = 7;
                    Img got = img;
                    const int r = shrink ? KZimgs_morph_shrink_image(length, KimgDims{nx, ny, 0}, got.data())
                                         : KZimgs_morph_expand_image(length, &nv, KimgDims{nx, ny, 0}, got.data());
                    ASSERT_EQ(r, 1);
                    EXPECT_EQ(got, by_map(img, nx, ny, length, shrink, nv))
                        << nx << "x" << ny << " kind " << kind << " length " << length << (shrink ? " shrink" : " expand");
                }
        }
}

}  // namespace
