#include "imgs/KZimgs.h"
#include "imgs/KZimgs_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<float> random_slice(int nx, int ny, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<float> s(nx * ny);
    for (auto& v : s) v = static_cast<float>(static_cast<int>(rng() % 4000) - 1000) * 0.37f;
    return s;
}

// The Gaussian weights by squared distance, as the filter's definition gives them.
const double kGaussTables[3][19] = {
    {0.331911, 0.122103, 0.044919},
    {0.092198, 0.071804, 0.055921, 0, 0.033918, 0.026415, 0, 0, 0.012478},
    {0.032434, 0.03043, 0.02855, 0, 0.025131, 0.023578, 0, 0, 0.019472, 0.018269, 0.017141, 0, 0, 0.014156, 0, 0, 0,
     0, 0.010291}};

// The plain definition of a Gaussian result: the window's products in double, added in row-major order from 0;
// without the centre's product when centre is false.
double row_major_gauss(const std::vector<float>& src, int nx, int x, int y, int t, bool centre = true) {
    double acc = 0;
    for (int dy = -t; dy <= t; ++dy)
        for (int dx = -t; dx <= t; ++dx)
            if (centre || dx || dy)
                acc += static_cast<double>(src[static_cast<size_t>(x + dx) + static_cast<size_t>(y + dy) * nx]) *
                       kGaussTables[t - 1][dx * dx + dy * dy];
    return acc;
}

TEST(ImgsSmooth, MedianMeanAndGaussianMatchTheirWindows) {
    const int nx = 23, ny = 17;  // odd widths exercise the tails of the vector loops
    const auto src = random_slice(nx, ny, 5);
    std::vector<float> med(nx * ny), avg(nx * ny), avg5(nx * ny);
    KZimgs_image_smooth_median(KimgDims{nx, ny, 0}, src.data(), med.data());
    KZimgs_image_smooth_average(KimgDims{nx, ny, 0}, 0, src.data(), avg.data());
    KZimgs_image_smooth_average(KimgDims{nx, ny, 0}, 1, src.data(), avg5.data());
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int i = x + y * nx;
            if (x < 1 || y < 1 || x >= nx - 1 || y >= ny - 1) {
                EXPECT_EQ(med[i], src[i]);
                EXPECT_EQ(avg[i], src[i]);
                continue;
            }
            std::vector<float> w;
            float sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    w.push_back(src[i + dx + dy * nx]);
                    sum += src[i + dx + dy * nx];
                }
            std::sort(w.begin(), w.end());
            EXPECT_EQ(med[i], w[4]);
            EXPECT_EQ(avg[i], sum / 9.0f);
            if (x >= 2 && y >= 2 && x < nx - 2 && y < ny - 2) {
                float s5 = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) s5 += src[i + dx + dy * nx];
                EXPECT_EQ(avg5[i], s5 / 25.0f);
            }
        }
    // Gaussians: every pixel is the double sum of its window's products in row-major order
    const double tables[3][19] = {
        {0.331911, 0.122103, 0.044919},
        {0.092198, 0.071804, 0.055921, 0, 0.033918, 0.026415, 0, 0, 0.012478},
        {0.032434, 0.03043, 0.02855, 0, 0.025131, 0.023578, 0, 0, 0.019472, 0.018269, 0.017141, 0, 0, 0.014156, 0, 0,
         0, 0, 0.010291}};
    const int wide = 61;  // blocks of 32, 16 and 4 pixels and a scalar tail in every row
    const auto src2 = random_slice(wide, 11, 8);
    for (int t = 1; t <= 3; ++t) {
        std::vector<float> g(wide * 11);
        KZimgs_image_smooth_gauss(KimgDims{wide, 11, 0}, t, src2.data(), g.data());
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < wide; ++x) {
                if (x < t || y < t || x >= wide - t || y >= 11 - t) {
                    EXPECT_EQ(g[x + y * wide], src2[x + y * wide]);
                    continue;
                }
                double acc = 0;
                for (int dy = -t; dy <= t; ++dy)
                    for (int dx = -t; dx <= t; ++dx)
                        acc += static_cast<double>(src2[x + dx + (y + dy) * wide]) * tables[t - 1][dx * dx + dy * dy];
                ASSERT_EQ(g[x + y * wide], static_cast<float>(acc)) << t << " " << x << "," << y;
            }
    }
}

// The Gaussians bit for bit against the plain row-major double sum of the window's products, over slices of many
// sizes (a single pixel, two rows or columns, slices just as wide or high as the window, widths below, at and
// past a multiple of the eight-pixel vectors, so that a row's first and last vectors hold the frame's columns in
// every lane position) and values of every kind: CT-like numbers, magnitudes from 1e-30 to 1e30 side by side,
// zeros of both signs with a few tiny values, infinities, and large values that cancel to small sums. NaN results
// only need to be NaN.
TEST(ImgsSmooth, GaussianIsTheRowMajorSumBitForBit) {
    const double tables[3][19] = {
        {0.331911, 0.122103, 0.044919},
        {0.092198, 0.071804, 0.055921, 0, 0.033918, 0.026415, 0, 0, 0.012478},
        {0.032434, 0.03043, 0.02855, 0, 0.025131, 0.023578, 0, 0, 0.019472, 0.018269, 0.017141, 0, 0, 0.014156, 0, 0,
         0, 0, 0.010291}};
    enum Kind { Ct, Wide, Zeros, Infinite, Cancel };
    struct Case {
        int nx, ny;
        Kind kind;
    };
    const Case cases[] = {{9, 9, Ct},        {66, 8, Ct},      {69, 9, Wide},     {70, 12, Zeros},  {130, 10, Ct},
                          {133, 9, Wide},    {200, 7, Zeros},  {517, 11, Ct},     {521, 9, Wide},   {512, 8, Zeros},
                          {300, 9, Infinite}, {71, 71, Ct},    {1000, 7, Wide},   {1, 1, Ct},       {2, 9, Ct},
                          {9, 2, Wide},      {3, 3, Ct},       {3, 12, Wide},     {5, 5, Cancel},   {7, 7, Ct},
                          {7, 10, Cancel},   {8, 9, Ct},       {10, 3, Ct},       {11, 8, Cancel},  {15, 7, Wide},
                          {16, 16, Cancel},  {17, 9, Ct},      {23, 11, Zeros},   {25, 8, Cancel},  {31, 13, Ct},
                          {33, 7, Infinite}, {41, 9, Cancel},  {67, 15, Cancel}};
    std::mt19937 rng(130);
    for (const Case& c : cases) {
        std::vector<float> src(static_cast<size_t>(c.nx) * c.ny);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (auto& v : src) {
            switch (c.kind) {
            case Ct: v = std::round(unit(rng) * 2000.0f) + 0.25f * static_cast<float>(rng() % 4); break;
            case Wide: v = std::ldexp(unit(rng), static_cast<int>(rng() % 200) - 100); break;
            case Zeros: v = rng() % 16 == 0 ? unit(rng) * 1e-38f : (rng() % 2 ? 0.0f : -0.0f); break;
            case Infinite:
                v = rng() % 50 == 0 ? (rng() % 2 ? INFINITY : -INFINITY) : unit(rng) * 3000.0f;
                break;
            case Cancel: v = (rng() % 2 ? 1.0f : -1.0f) * (16777216.0f + static_cast<float>(rng() % 64)); break;
            }
        }
        for (int t = 1; t <= 3; ++t) {
            SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + " kind " + std::to_string(c.kind) +
                         " type " + std::to_string(t));
            std::vector<float> g(src.size());
            KZimgs_image_smooth_gauss(KimgDims{c.nx, c.ny, 0}, t, src.data(), g.data());
            int wrong = 0;
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x) {
                    const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * c.nx;
                    float want = src[i];
                    if (x >= t && y >= t && x < c.nx - t && y < c.ny - t) {
                        double acc = 0;
                        for (int dy = -t; dy <= t; ++dy)
                            for (int dx = -t; dx <= t; ++dx)
                                acc += static_cast<double>(src[i + dx + static_cast<ptrdiff_t>(dy) * c.nx]) *
                                       tables[t - 1][dx * dx + dy * dy];
                        want = static_cast<float>(acc);
                    }
                    const bool same = std::isnan(want) ? std::isnan(g[i])
                                                       : std::memcmp(&want, &g[i], sizeof(float)) == 0;
                    if (!same && ++wrong <= 3) ADD_FAILURE() << x << "," << y << ": " << g[i] << " != " << want;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Sums that nearly cancel: every window of a grid of windows that tile the slice gets a centre that cancels the
// rest of its sum down to a few units of the centre's last place, so that any other order of the sum, or a
// certification margin too narrow for it, rounds to another single. Those results too are the row-major sums.
TEST(ImgsSmooth, GaussianNearlyCancellingSumsAreTheRowMajorSums) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int t = 1; t <= 3; ++t) {
        const int k = 2 * t + 1, nx = 9 * k + 4, ny = 7 * k + 2;
        std::vector<float> src(static_cast<size_t>(nx) * ny);
        for (auto& v : src) v = std::ldexp(unit(rng), static_cast<int>(rng() % 24));
        int centres = 0;
        for (int y = t; y + t < ny; y += k)
            for (int x = t; x + t < nx; x += k, ++centres)
                src[static_cast<size_t>(x) + static_cast<size_t>(y) * nx] =
                    static_cast<float>(-row_major_gauss(src, nx, x, y, t, false) / kGaussTables[t - 1][0]);
        std::vector<float> g(src.size());
        KZimgs_image_smooth_gauss(KimgDims{nx, ny, 0}, t, src.data(), g.data());
        int wrong = 0;
        for (int y = t; y + t < ny; ++y)
            for (int x = t; x + t < nx; ++x) {
                const float want = static_cast<float>(row_major_gauss(src, nx, x, y, t));
                const float got = g[static_cast<size_t>(x) + static_cast<size_t>(y) * nx];
                if (std::memcmp(&want, &got, sizeof(float)) != 0 && ++wrong <= 3)
                    ADD_FAILURE() << "type " << t << " at " << x << "," << y << ": " << got << " != " << want;
            }
        EXPECT_EQ(wrong, 0) << "type " << t << ", " << centres << " cancelling windows";
    }
}

// The median's results bit for bit, pinned: zeros of both signs (equal when compared, different bits), NaNs and
// infinities decide which of the window's values a pixel takes, over widths that take every vector path and tail
// (no vector, one, several, a last one overlapping the one before it) and a CT-sized row, at every width the
// median takes pixels at.
TEST(ImgsSmooth, MedianResultsArePinned) {
    const int saved = kz::g_median_lanes;
    for (const int lanes : {16, 8, 1}) {
        kz::g_median_lanes = lanes;
        std::mt19937 rng(41);
        uint64_t h = 1469598103934665603ULL;
        for (const int nx : {3, 8, 9, 17, 18, 19, 23, 33, 34, 40, 65, 130, 517}) {
            const int ny = nx == 517 ? 12 : 7;
            std::vector<float> src(static_cast<size_t>(nx) * ny), dst(src.size());
            for (int kind = 0; kind < 4; ++kind) {
                for (auto& v : src) {
                    const unsigned k = rng() % 16;
                    switch (kind) {
                    case 0: v = static_cast<float>(static_cast<int>(rng() % 4000) - 1000) * 0.37f; break;
                    case 1: v = k < 7 ? 0.0f : k < 14 ? -0.0f : k == 14 ? 1e-40f : -2.5f; break;
                    case 2:
                        v = k == 0   ? NAN
                            : k == 1 ? -NAN
                            : k == 2 ? INFINITY
                            : k == 3 ? -INFINITY
                                     : static_cast<float>(static_cast<int>(rng() % 5) - 2);
                        break;
                    case 3: v = static_cast<float>(rng() % 3) * (k < 8 ? 1.0f : -1.0f); break;
                    }
                }
                KZimgs_image_smooth_median(KimgDims{nx, ny, 0}, src.data(), dst.data());
                for (const float v : dst) {
                    uint32_t u = 0;
                    std::memcpy(&u, &v, sizeof u);
                    for (int b = 0; b < 4; ++b) h = (h ^ (u >> (8 * b) & 0xff)) * 1099511628211ULL;
                }
            }
        }
        EXPECT_EQ(h, 7009782932836121699ULL) << lanes << " lanes";
    }
    kz::g_median_lanes = saved;
}

// Every width of the median (16 and 8 pixels at once where the processor has them) gives the plain form's bits,
// pixel by pixel: slices of odd and even sizes, narrower than a vector, a vector's width and one pixel either side,
// two vectors and one either side, a CT row; values of every kind that decides which of equal or unordered values
// a pixel takes (zeros of both signs, NaNs, infinities) beside CT-like numbers. The only value type the median
// takes is float.
TEST(ImgsSmooth, MedianEveryWidthGivesThePlainFormsBits) {
    const int saved = kz::g_median_lanes;
    std::mt19937 rng(2718);
    const auto value = [&rng](int kind) {
        const unsigned k = rng() % 16;
        switch (kind) {
        case 0: return static_cast<float>(static_cast<int>(rng() % 4000) - 1000) * 0.37f;
        case 1: return k < 6 ? 0.0f : k < 12 ? -0.0f : k < 14 ? 1e-40f : -2.5f;
        default:
            return k == 0   ? NAN
                   : k == 1 ? -NAN
                   : k == 2 ? INFINITY
                   : k == 3 ? -INFINITY
                   : k == 4 ? -0.0f
                            : static_cast<float>(static_cast<int>(rng() % 5) - 2);
        }
    };
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 19, 23, 31, 32, 33, 34, 35, 47, 63, 65, 513};
    for (const int lanes : {16, 8}) {
        for (const int nx : widths) {
            for (const int ny : {1, 2, 3, 4, 7, 10}) {
                for (int kind = 0; kind < 3; ++kind) {
                    SCOPED_TRACE(std::to_string(lanes) + " lanes, " + std::to_string(nx) + "x" + std::to_string(ny) +
                                 " kind " + std::to_string(kind));
                    std::vector<float> src(static_cast<size_t>(nx) * ny);
                    for (auto& v : src) v = value(kind);
                    std::vector<float> plain(src.size(), 7.0f), wide(src.size(), -7.0f);
                    kz::g_median_lanes = 1;
                    KZimgs_image_smooth_median(KimgDims{nx, ny, 0}, src.data(), plain.data());
                    kz::g_median_lanes = lanes;
                    KZimgs_image_smooth_median(KimgDims{nx, ny, 0}, src.data(), wide.data());
                    int wrong = 0;
                    for (size_t i = 0; i < src.size(); ++i)
                        if (std::memcmp(&plain[i], &wide[i], sizeof(float)) != 0 && ++wrong <= 3)
                            ADD_FAILURE() << "pixel " << i % nx << "," << i / nx << ": " << wide[i]
                                          << " != " << plain[i];
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
    kz::g_median_lanes = saved;
}

// Every pixel of the output is written, the frame the window cannot cover included: what the output held before
// never shows, for any filter and slice shape.
TEST(ImgsSmooth, EveryOutputPixelIsWritten) {
    using Filter = void (*)(KimgDims, const float*, float*);
    const std::vector<std::pair<const char*, Filter>> filters = {
        {"median", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_median(d, s, o); }},
        {"mean 3", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_average(d, 0, s, o); }},
        {"mean 5", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_average(d, 1, s, o); }},
        {"mean ?", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_average(d, 7, s, o); }},
        {"gauss 3", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 1, s, o); }},
        {"gauss 5", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 2, s, o); }},
        {"gauss 7", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 3, s, o); }},
        {"gauss ?", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_gauss(d, 9, s, o); }},
        {"bilateral", [](KimgDims d, const float* s, float* o) { KZimgs_image_smooth_bilateral(d, 1, s, o); }},
    };
    for (const auto& [nx, ny] : {std::pair{37, 29}, std::pair{6, 40}, std::pair{1, 1}, std::pair{64, 7}}) {
        const auto src = random_slice(nx, ny, static_cast<unsigned>(nx * ny));
        for (const auto& [name, filter] : filters) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(nx) + "x" + std::to_string(ny));
            std::vector<float> a(src.size(), 0.0f), b(src.size(), -12345.0f);
            filter(KimgDims{nx, ny, 0}, src.data(), a.data());
            filter(KimgDims{nx, ny, 0}, src.data(), b.data());
            EXPECT_EQ(a, b);
        }
    }
}

TEST(ImgsSmooth, ConstantAndTooSmallSlices) {
    const int n = 12;
    std::vector<float> c(n * n, 42.0f), d(n * n);
    for (int t = 1; t <= 3; ++t) {
        KZimgs_image_smooth_gauss(KimgDims{n, n, 0}, t, c.data(), d.data());
        for (float v : d) EXPECT_NEAR(v, 42.0f, 1e-3f);
    }
    for (int t = 1; t <= 4; ++t) {
        KZimgs_image_smooth_bilateral(KimgDims{n, n, 0}, t, c.data(), d.data());
        for (float v : d) EXPECT_NEAR(v, 42.0f, 1e-3f);
    }
    // a 5 x 5 slice under a 7 x 7 window, and unknown types, leave the copy of the source
    const auto s = random_slice(5, 5, 9);
    std::vector<float> o(25);
    KZimgs_image_smooth_gauss(KimgDims{5, 5, 0}, 3, s.data(), o.data());
    EXPECT_EQ(o, s);
    KZimgs_image_smooth_bilateral(KimgDims{5, 5, 0}, 3, s.data(), o.data());
    EXPECT_EQ(o, s);
    KZimgs_image_smooth_gauss(KimgDims{5, 5, 0}, 4, s.data(), o.data());
    EXPECT_EQ(o, s);
    KZimgs_image_smooth_average(KimgDims{5, 5, 0}, 2, s.data(), o.data());
    EXPECT_EQ(o, s);
}

TEST(ImgsSmooth, BilateralAndKernel) {
    double k1 = 0;
    const double sigma = 1.0;
    KZimgs_image_kernel2d(0, &sigma, &k1);
    EXPECT_EQ(k1, 1.0);
    double k[9];
    KZimgs_image_kernel2d(1, &sigma, k);
    double sum = 0;
    for (double v : k) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(k[0] / k[4], std::exp(-1.0));
    // a bright pixel: its own value has no weight, so it takes the mean of its equal neighbours
    std::vector<float> s(25, 10.0f), d(25);
    s[12] = 20.0f;
    KZimgs_image_smooth_bilateral(KimgDims{5, 5, 0}, 1, s.data(), d.data());
    EXPECT_NEAR(d[12], 10.0f, 1e-4f);
    // a pixel whose neighbour weights all vanish keeps its value
    std::vector<float> far(25, 0.0f);
    far[12] = 1e6f;
    KZimgs_image_smooth_bilateral(KimgDims{5, 5, 0}, 1, far.data(), d.data());
    EXPECT_EQ(d[12], 1e6f);
    KZimgs_image_smooth_median(KimgDims{5, 5, 0}, far.data(), d.data());
    EXPECT_EQ(d[12], 0.0f);
}

}  // namespace

namespace {

TEST(ImgsSmooth, EdgePreservingMeanKeepsASide) {
    // vertical step 0 | 10 between columns 3 and 4, with a little texture on the left
    const int nx = 9, ny = 9;
    std::vector<float> s(nx * ny);
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) s[x + y * nx] = x < 4 ? static_cast<float>((x + y) % 2) * 0.5f : 10.0f;
    std::vector<float> d(nx * ny);
    for (int type = 1; type <= 3; ++type) {
        KZimgs_image_smooth_edge(KimgDims{nx, ny, 0}, type, s.data(), d.data());
        // the pixel right of the step takes the mean of a region wholly on its side
        EXPECT_EQ(d[4 + 4 * nx], 10.0f) << type;
        // the pixel left of the step takes a mean of its textured side
        EXPECT_LE(d[3 + 4 * nx], 0.5f) << type;
        EXPECT_EQ(d[0], s[0]);
    }
    // a constant slice: every region has range 0, region 1 is taken, the value stays
    std::vector<float> c(nx * ny, 3.25f);
    KZimgs_image_smooth_edge(KimgDims{nx, ny, 0}, 3, c.data(), d.data());
    EXPECT_EQ(d, c);
    // type 1: ties of range take the first region in the listed order
    std::vector<float> t = {1, 0, 5,  //
                            1, 2, 5,  //
                            1, 0, 5};
    std::vector<float> o(9);
    KZimgs_image_smooth_edge(KimgDims{3, 3, 0}, 1, t.data(), o.data());
    // region 1 (centre + left column) range 1, mean 1.25; regions 3/4 (centre + top or bottom row)
    // range 5; region 5 (0,-1),(0,0),(-1,-1),(-1,0): range 2
    EXPECT_EQ(o[4], 1.25f);
}

// A checkerboard: every region of every type spans the range 1, so all tie, and the first listed region (the
// centre and its left column for type 1, the 3 x 3 block for types 2 and 3) gives the mean.
TEST(ImgsSmooth, EdgeSmoothingTiesGoToTheFirstRegion) {
    const int n = 7;
    std::vector<float> s(n * n), d(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) s[x + n * y] = static_cast<float>((x + y) % 2);
    const struct {
        int type;
        float mean;
    } cases[] = {{1, 0.25f}, {2, 4.0f / 9.0f}, {3, 4.0f / 9.0f}};
    for (const auto& c : cases) {
        KZimgs_image_smooth_edge(KimgDims{n, n, 0}, c.type, s.data(), d.data());
        EXPECT_FLOAT_EQ(d[3 + n * 3], c.mean) << c.type;
    }
}

}  // namespace
