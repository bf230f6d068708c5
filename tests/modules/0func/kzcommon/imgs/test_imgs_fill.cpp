#include "imgs/KZimgs.h"

#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <vector>

namespace {

// Plain breadth-first 4-connected fill used as the reference.
std::vector<unsigned char> bfs_fill(std::vector<unsigned char> img, int nx, int ny, int x, int y, unsigned char v,
                                    int& count) {
    count = 0;
    const unsigned char seed = img[x + y * nx];
    if (seed == v) return img;
    std::queue<std::pair<int, int>> q;
    q.push({x, y});
    img[x + y * nx] = v;
    while (!q.empty()) {
        auto [cx, cy] = q.front();
        q.pop();
        ++count;
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& o : d) {
            const int px = cx + o[0], py = cy + o[1];
            if (px < 0 || py < 0 || px >= nx || py >= ny || img[px + py * nx] != seed) continue;
            img[px + py * nx] = v;
            q.push({px, py});
        }
    }
    return img;
}

TEST(ImgsFill, MatchesReferenceOnRandomAndSpiralSlices) {
    std::mt19937 rng(3);
    const int nx = 41, ny = 29;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<unsigned char> img(nx * ny);
        for (auto& p : img) p = static_cast<unsigned char>(rng() % 100 < 62 ? 0 : 1);
        const int x = static_cast<int>(rng() % nx), y = static_cast<int>(rng() % ny);
        int want_count = 0;
        const auto want = bfs_fill(img, nx, ny, x, y, 9, want_count);
        const unsigned char v = 9;
        int count = -1;
        auto a = img;
        ASSERT_EQ(KZimgs_paint_image_count(KimgDims{nx, ny, 0}, x, y, &v, a.data(), &count), 1);
        EXPECT_EQ(a, want);
        EXPECT_EQ(count, want_count);
        auto b = img;
        ASSERT_EQ(KZimgs_paint_image_pick(KimgDims{nx, ny, 0}, x, y, &v, b.data()), 1);
        EXPECT_EQ(b, want);
        std::vector<int32_t> c(img.begin(), img.end());
        ASSERT_EQ(KZimgs_paint_imageint_count(KimgDims{nx, ny, 0}, x, y, 9, c.data(), &count), 1);
        EXPECT_EQ(std::vector<int32_t>(want.begin(), want.end()), c);
        EXPECT_EQ(count, want_count);
    }
    // a spiral corridor that winds back past its own start
    const int n = 21;
    std::vector<unsigned char> sp(n * n, 1);
    int x = 1, y = 1, len = n - 3, dir = 0;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    sp[x + y * n] = 0;
    while (len > 0) {
        for (int s = 0; s < len; ++s) {
            x += dx[dir];
            y += dy[dir];
            sp[x + y * n] = 0;
        }
        dir = (dir + 1) % 4;
        if (dir % 2 == 0) len -= 2;
    }
    int want_count = 0;
    const auto want = bfs_fill(sp, n, n, x, y, 5, want_count);
    const unsigned char v = 5;
    int count = 0;
    ASSERT_EQ(KZimgs_paint_image_count(KimgDims{n, n, 0}, x, y, &v, sp.data(), &count), 1);
    EXPECT_EQ(sp, want);
    EXPECT_EQ(count, want_count);
    EXPECT_GT(count, 100);
}

TEST(ImgsFill, SmallCasesAndSeedChecks) {
    const unsigned char v = 7;
    int count = -1;
    // checkerboard: diagonal neighbours do not connect
    std::vector<unsigned char> cb(25);
    for (int i = 0; i < 25; ++i) cb[i] = static_cast<unsigned char>((i % 5 + i / 5) % 2);
    auto c2 = cb;
    ASSERT_EQ(KZimgs_paint_image_count(KimgDims{5, 5, 0}, 2, 2, &v, c2.data(), &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(c2[12], 7);
    // the new value equal to the seed: nothing changes
    const unsigned char zero = 0;
    c2 = cb;
    ASSERT_EQ(KZimgs_paint_image_count(KimgDims{5, 5, 0}, 2, 2, &zero, c2.data(), &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c2, cb);
    // seeds outside the slice, or an empty slice, are refused and change nothing
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 5}}) {
        EXPECT_EQ(KZimgs_paint_image_count(KimgDims{5, 5, 0}, x, y, &v, c2.data(), &count), -1);
        EXPECT_EQ(KZimgs_paint_image_pick(KimgDims{5, 5, 0}, x, y, &v, c2.data()), -1);
    }
    std::vector<int32_t> li(25, 0);
    EXPECT_EQ(KZimgs_paint_imageint_count(KimgDims{5, 5, 0}, 9, 9, 1, li.data(), &count), -1);
    int flag = 0;
    EXPECT_EQ(KZimgs_paint_image_all_rtn(5, 0, 1, KimgDims{5, 5, 0}, cb.data(), li.data(), &flag), -1);
    EXPECT_EQ(KZimgs_paint_image_all_rtn(0, 0, 0, KimgDims{5, 5, 0}, cb.data(), li.data(), &flag), -1);  // label 0
    EXPECT_EQ(KZimgs_paint_image_pick(KimgDims{0, 5, 0}, 0, 0, &v, c2.data()), -1);
    EXPECT_EQ(c2, cb);
}

// Reference of the enclosed-background fill: zeros reached from the frame through 4-neighbours stay, the others
// take the value.
std::vector<unsigned char> fill_enclosed(std::vector<unsigned char> img, int nx, int ny, unsigned char v) {
    std::vector<char> out(img.size(), 0);
    std::queue<int> q;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if ((x == 0 || y == 0 || x == nx - 1 || y == ny - 1) && img[x + y * nx] == 0 && !out[x + y * nx]) {
                out[x + y * nx] = 1;
                q.push(x + y * nx);
            }
    while (!q.empty()) {
        const int p = q.front(), x = p % nx, y = p / nx;
        q.pop();
        for (int n : {x > 0 ? p - 1 : -1, x < nx - 1 ? p + 1 : -1, y > 0 ? p - nx : -1, y < ny - 1 ? p + nx : -1})
            if (n >= 0 && img[n] == 0 && !out[n]) out[n] = 1, q.push(n);
    }
    for (size_t i = 0; i < img.size(); ++i)
        if (img[i] == 0 && !out[i]) img[i] = v;
    return img;
}

// Random slices (sizes around and off the widths the row scan takes at once, densities that make many nested and
// winding regions, foreground bytes of any value) and a spiral, against the reference.
TEST(ImgsFill, EnclosedFillMatchesReference) {
    const struct {
        int nx, ny, permille;
    } cases[] = {{1, 1, 0},   {1, 9, 300},  {9, 1, 300},  {16, 16, 450}, {17, 15, 500}, {31, 33, 550},
                 {64, 40, 600}, {100, 77, 480}, {129, 65, 520}, {250, 3, 400}, {3, 250, 400}};
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        std::vector<unsigned char> img(static_cast<size_t>(c.nx * c.ny));
        for (auto& b : img) b = static_cast<int>(rng() % 1000) < c.permille ? static_cast<unsigned char>(1 + rng() % 255) : 0;
        auto got = img;
        const unsigned char v = 9;
        ASSERT_EQ(KZimgs_paint_image_all(KimgDims{c.nx, c.ny, 0}, &v, got.data()), 1);
        EXPECT_EQ(got, fill_enclosed(img, c.nx, c.ny, v)) << c.nx << " x " << c.ny;
    }
    // a square spiral wall with a one-pixel corridor: the corridor winds in from the frame and stays open, the
    // wall closes off nothing; a closed ring inside it is filled
    const int n = 41;
    std::vector<unsigned char> sp(n * n, 0);
    int x0 = 1, y0 = 1, x1 = n - 2, y1 = n - 2;
    while (x0 <= x1 && y0 <= y1) {
        for (int x = x0; x <= x1; ++x) sp[x + y0 * n] = 1;
        for (int y = y0; y <= y1; ++y) sp[x1 + y * n] = 1;
        for (int x = x0; x <= x1; ++x) sp[x + y1 * n] = 1;
        for (int y = y0 + 2; y <= y1; ++y) sp[x0 + y * n] = 1;
        x0 += 2, y0 += 2, x1 -= 2, y1 -= 2;
        if (x0 <= x1) sp[x0 - 1 + (y0 - 1) * n] = 0;  // the corridor turns inwards
    }
    auto got = sp;
    const unsigned char v = 7;
    ASSERT_EQ(KZimgs_paint_image_all(KimgDims{n, n, 0}, &v, got.data()), 1);
    EXPECT_EQ(got, fill_enclosed(sp, n, n, v));
}

TEST(ImgsFill, EnclosedBackgroundIsFilled) {
    // rings of 1 around single 0 pixels: 9 x 33 = 297 enclosed holes (more than 255 labels), the
    // outside touches the border and stays 0
    const int nx = 3 * 33 + 2, ny = 3 * 9 + 2;
    std::vector<unsigned char> img(nx * ny, 0);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 33; ++i)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    if (x != 1 || y != 1) img[(1 + 3 * i + x) + (1 + 3 * j + y) * nx] = 1;
    auto want = img;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 33; ++i) want[(2 + 3 * i) + (2 + 3 * j) * nx] = 4;
    const unsigned char v = 4;
    ASSERT_EQ(KZimgs_paint_image_all(KimgDims{nx, ny, 0}, &v, img.data()), 1);
    EXPECT_EQ(img, want);
    // a one-pixel gap on the border is never filled; a slice without 0 stays as it is
    std::vector<unsigned char> edge = {1, 1, 1, 0, 1, 1, 1, 1, 1};
    auto e2 = edge;
    ASSERT_EQ(KZimgs_paint_image_all(KimgDims{3, 3, 0}, &v, e2.data()), 1);
    EXPECT_EQ(e2, edge);
    std::vector<unsigned char> full(9, 2), f2 = full;
    ASSERT_EQ(KZimgs_paint_image_all(KimgDims{3, 3, 0}, &v, f2.data()), 1);
    EXPECT_EQ(f2, full);
    // the flag of a single region fill tells whether it touched the border
    std::vector<int32_t> lab(9, 0);
    int flag = -1;
    std::vector<unsigned char> ring = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    ASSERT_EQ(KZimgs_paint_image_all_rtn(1, 1, 3, KimgDims{3, 3, 0}, ring.data(), lab.data(), &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(lab[4], 3);
    ASSERT_EQ(KZimgs_paint_image_all_rtn(0, 1, 5, KimgDims{3, 3, 0}, edge.data(), lab.data(), &flag), 1);
    EXPECT_EQ(flag, 0);
}

}  // namespace
