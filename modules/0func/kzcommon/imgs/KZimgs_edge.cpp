// Edge operators, zero crossings, gradient magnitude, histogram shares, level clamps, edge
// merging, region clustering and the mean in a disc.
#include "KZimgs.h"
#include "isa/isa.h"
#include "calc/KZcalc_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kz {
namespace {

// Widening one side first keeps the product in 64 bits. An empty or negative side gives 0, which
// the callers test or simply loop over zero times.
inline int64_t npix(KimgDims d) { return (d.nx < 1 || d.ny < 1) ? 0 : static_cast<int64_t>(d.nx) * d.ny; }

// Clears dst and calls f(x, y, window pointer at the pixel) for every pixel with margin m.
template <class F>
void each_inner(KimgDims d, int m, float* dst, F f) {
    const int64_t n = npix(d);
    if (n == 0) return;
    // The clear runs before the first call of f, so dst must not share memory with an image that f
    // reads. It also lets f leave a pixel unwritten to mean 0.
    std::memset(dst, 0, static_cast<size_t>(n) * sizeof(float));
    const int64_t nx = d.nx, ny = d.ny;
    // A side shorter than 2m + 1 leaves the loop empty and the output all zero: with m = 4 and nx
    // = 8, x would start at 4 and need to stay below 4.
    for (int64_t y = m; y < ny - m; ++y)
        for (int64_t x = m; x < nx - m; ++x) f(x, y, y * nx + x);
}

// The 3 x 3 Laplacians row by row, each output written once (the border rows and columns 0): type 1 the four
// edge neighbours summed left, right, above, below, minus 4 times the centre; type 2 the eight neighbours in
// row-major order minus 8 times the centre; the difference taken in double.
template <bool Eight>
[[gnu::always_inline]] inline void laplace_rows(int64_t nx, int64_t ny, const float* __restrict src,
                                                float* __restrict dst) {
    std::memset(dst, 0, static_cast<size_t>(nx) * sizeof(float));
    std::memset(dst + (ny - 1) * nx, 0, static_cast<size_t>(nx) * sizeof(float));
    for (int64_t y = 1; y + 1 < ny; ++y) {
        // The restrict pointers promise that src and dst do not overlap, so an in-place call is
        // not allowed.
        const float* __restrict u = src + (y - 1) * nx;
        const float* __restrict c = src + y * nx;
        const float* __restrict w = src + (y + 1) * nx;
        float* __restrict d = dst + y * nx;
        d[0] = 0.0f;
        d[nx - 1] = 0.0f;
        for (int64_t x = 1; x + 1 < nx; ++x) {
            if constexpr (Eight) {
                const float s = u[x - 1] + u[x] + u[x + 1] + c[x - 1] + c[x + 1] + w[x - 1] + w[x] + w[x + 1];
                // The weights sum to 0, so flat areas vanish: a constant 5 gives 40 - 8 * 5 = 0. A
                // pixel darker than its surroundings comes out positive, a brighter one negative.
                d[x] = static_cast<float>(static_cast<double>(s) - 8.0 * c[x]);
            } else {
                const float s = c[x - 1] + c[x + 1] + u[x] + w[x];
                d[x] = static_cast<float>(static_cast<double>(s) - 4.0 * c[x]);
            }
        }
    }
}

[[gnu::always_inline]] inline void laplace_3x3_each(KimgDims d, bool eight, const float* src, float* dst) {
    const int64_t nx = d.nx, ny = d.ny;
    // Without an interior pixel the whole result is border. The product is positive here because
    // the public entry has already turned away empty images.
    if (nx < 3 || ny < 3) {
        std::memset(dst, 0, static_cast<size_t>(nx * ny) * sizeof(float));
        return;
    }
    if (eight) laplace_rows<true>(nx, ny, src, dst);
    else laplace_rows<false>(nx, ny, src, dst);
}
KZ_ISA_AVX2_OR_PLAIN(void, laplace_3x3, laplace_3x3_each, (KimgDims d, bool eight, const float* src, float* dst),
                     (d, eight, src, dst))

}  // namespace
}  // namespace kz

// Takes the larger of the two absolute responses instead of the root of their squares. For a step
// between columns 0, 0, 10 in each row, gx = 10 + 20 + 10 = 40 and gy = 0, so the pixel gets 40.
// src and dst must be separate buffers.
void KZimgs_image_edge_sobel(KimgDims dims, const float* src, float* dst) {
    const int64_t nx = dims.nx;
    kz::each_inner(dims, 1, dst, [&](int64_t, int64_t, int64_t i) {
        const float* a = src + i - nx;
        const float* c = src + i + nx;
        const float p1 = a[-1], p2 = a[0], p3 = a[1], p4 = src[i - 1], p6 = src[i + 1], p7 = c[-1], p8 = c[0], p9 = c[1];
        const float gx = -p1 + p3 - 2.0f * p4 + 2.0f * p6 - p7 + p9;
        const float gy = -p1 - 2.0f * p2 - p3 + p7 + 2.0f * p8 + p9;
        dst[i] = std::max(std::fabs(gx), std::fabs(gy));
    });
}

void KZimgs_image_edge_prewitt(KimgDims dims, const float* src, float* dst, unsigned char* dir) {
    // Each row holds a 3 x 3 kernel in row-major order whose weights sum to 0. The index stored in
    // dir names the bright side: 0 above, 1 above left, 2 left, 3 below left, 4 below, 5 below
    // right, 6 right, 7 above right. Reordering the rows would change the meaning of dir.
    static const float k[8][9] = {
        {1, 1, 1, 1, -2, 1, -1, -1, -1},  {1, 1, 1, 1, -2, -1, 1, -1, -1}, {1, 1, -1, 1, -2, -1, 1, 1, -1},
        {1, -1, -1, 1, -2, -1, 1, 1, 1},  {-1, -1, -1, 1, -2, 1, 1, 1, 1}, {-1, -1, 1, -1, -2, 1, 1, 1, 1},
        {-1, 1, 1, -1, -2, 1, -1, 1, 1}, {1, 1, 1, -1, -2, 1, -1, -1, 1}};
    const int64_t nx = dims.nx;
    const int64_t n = kz::npix(dims);
    // dir is optional. Its border is 0, the same byte as direction 0, so a reader must check that
    // dst is above 0 before using the direction.
    if (dir && n > 0) std::memset(dir, 0, static_cast<size_t>(n));
    kz::each_inner(dims, 1, dst, [&](int64_t, int64_t, int64_t i) {
        const float p[9] = {src[i - nx - 1], src[i - nx], src[i - nx + 1], src[i - 1],     src[i],
                            src[i + 1],      src[i + nx - 1], src[i + nx], src[i + nx + 1]};
        float best = 0.0f;
        unsigned char bd = 0;
        for (int j = 0; j < 8; ++j) {
            float s = 0.0f;
            for (int t = 0; t < 9; ++t) s += k[j][t] * p[t];
            // The strict comparison lets the lowest index win a tie, and a flat window keeps
            // strength 0 and direction 0.
            if (s > best) {
                best = s;
                bd = static_cast<unsigned char>(j);
            }
        }
        dst[i] = best;
        if (dir) dir[i] = bd;
    });
}

// Types 1 and 2 use the 3 x 3 window, types 3 and 4 the 9 x 9 one, and other types give a zero
// image. dst must not be src, since it is cleared before src is read.
void KZimgs_image_edge_laplace(KimgDims dims, int type, const float* src, float* dst) {
    const int64_t nx = dims.nx;
    const int64_t n = kz::npix(dims);
    if (n == 0) return;
    if (type == 1 || type == 2) {
        kz::laplace_3x3(dims, type == 2, src, dst);
    } else if (type == 3 || type == 4) {
        // 9 x 9 window as 3 x 3 blocks; type 3 takes the four edge-adjacent blocks, type 4 all eight
        const double wc = type == 3 ? 4.0 : 8.0;
        // The margin of 4 keeps the 9 x 9 window inside the image. Each block has 9 pixels, so wc
        // balances the sums: on an image of ones type 3 gives 36 - 4 * 9 = 0 and type 4 gives 72 -
        // 8 * 9 = 0.
        kz::each_inner(dims, 4, dst, [&](int64_t, int64_t, int64_t i) {
            float outer = 0.0f, centre = 0.0f;
            for (int dy = -4; dy <= 4; ++dy) {
                // Offsets -4 to -2 fall in block 0, -1 to 1 in block 1 and 2 to 4 in block 2. The
                // columns are split the same way.
                const int by = dy < -1 ? 0 : dy > 1 ? 2 : 1;
                const float* r = src + i + dy * nx;
                for (int dx = -4; dx <= 4; ++dx) {
                    const int bx = dx < -1 ? 0 : dx > 1 ? 2 : 1;
                    if (bx == 1 && by == 1) centre += r[dx];
                    else if (type == 4 || bx == 1 || by == 1) outer += r[dx];
                }
            }
            dst[i] = static_cast<float>(static_cast<double>(outer) - wc * static_cast<double>(centre));
        });
    } else {
        std::memset(dst, 0, static_cast<size_t>(n) * sizeof(float));
    }
}

// Marks pixels of a Laplacian image with 1. Type 1 marks both sides of a sign change, type 2 the
// negative side, type 3 the non-negative side; type 4 marks every negative pixel, including those
// on the border, without looking at neighbours.
void KZimgs_image_edge_laplace_zcross(KimgDims dims, int type, const float* lap, float* dst) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return;
    const int64_t nx = dims.nx;
    if (type == 4) {
        std::memset(dst, 0, static_cast<size_t>(n) * sizeof(float));
        for (int64_t i = 0; i < n; ++i)
            if (lap[i] < 0.0f) dst[i] = 1.0f;
        return;
    }
    const bool neg_case = type == 1 || type == 2;
    const bool pos_case = type == 1 || type == 3;
    kz::each_inner(dims, 1, dst, [&](int64_t, int64_t, int64_t i) {
        const float c = lap[i];
        const int64_t nb[8] = {i - nx - 1, i - nx, i - nx + 1, i - 1, i + 1, i + nx - 1, i + nx, i + nx + 1};
        bool any_nonneg = false, any_neg = false;
        for (int64_t j : nb) {
            // Zero counts as non-negative, so a negative pixel beside a zeroed border row or
            // column is taken as a crossing by types 1 and 2.
            if (lap[j] < 0.0f) any_neg = true;
            else any_nonneg = true;
        }
        if ((neg_case && c < 0.0f && any_nonneg) || (pos_case && c >= 0.0f && any_neg)) dst[i] = 1.0f;
    });
}

// The differences span two pixels and are not halved: a ramp rising by 1 per column gives dx = -2
// and a magnitude of 2.
void KZimgs_image_gradient_mag(KimgDims dims, const float* src, float* dst) {
    const int64_t nx = dims.nx;
    kz::each_inner(dims, 1, dst, [&](int64_t, int64_t, int64_t i) {
        const float dy = src[i - nx] - src[i + nx];
        const float dx = src[i - 1] - src[i + 1];
        const double m = static_cast<double>(dy) * dy + static_cast<double>(dx) * dx;
        // Magnitudes up to 1e-10 stay at the 0 that the clear left.
        if (m > 1e-20) dst[i] = static_cast<float>(std::sqrt(m));
    });
}

// Marks roughly the given percentage of pixels, the darkest for mode 1 and the brightest for mode
// 0, with a threshold read from a 1000-bin histogram.
void KZimgs_image_judge_histogram(KimgDims dims, int mode, int percent, const float* src, unsigned char* mask) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return;
    std::memset(mask, 0, static_cast<size_t>(n));
    float mn = src[0], mx = src[0];
    for (int64_t i = 1; i < n; ++i) {
        mn = std::min(mn, src[i]);
        mx = std::max(mx, src[i]);
    }
    const double w = (mx - mn) / 1000.0;
    // A nearly flat image has no usable bin width, so the mask stays empty and the division by w
    // below is avoided.
    if (std::fabs(w) < 1e-10) return;
    if (mode != 0 && mode != 1) return;
    // Multiplied before dividing, in 64 bits, and rounded down: 10 percent of 256 x 256 is 655360
    // / 100 = 6553 pixels.
    const int64_t target = static_cast<int64_t>(percent) * dims.ny * dims.nx / 100;
    int64_t bins[1000] = {};
    for (int64_t i = 0; i < n; ++i) {
        const double b = std::trunc((src[i] - mn) / w);
        // The maximum lands on 1000, one past the last bin, and is counted in bin 999.
        const int64_t k = b < 0.0 ? 0 : b >= 1000.0 ? 999 : static_cast<int64_t>(b);
        ++bins[k];
    }
    int64_t total = 0;
    if (mode == 1) {
        int k = 0;
        for (; k < 1000; ++k) {
            total += bins[k];
            if (total >= target) break;
        }
        const double t = mn + w * k;
        for (int64_t i = 0; i < n; ++i)
            if (src[i] <= t) mask[i] = 1;
    } else {
        int k = 999;
        for (; k >= 0; --k) {
            total += bins[k];
            if (total >= target) break;
        }
        // A target above the pixel count, as with a percent over 100, runs the loop down to -1.
        // Bin 0 then puts the threshold at the minimum and marks everything.
        if (k < 0) k = 0;
        const double t = mn + w * k;
        for (int64_t i = 0; i < n; ++i)
            if (src[i] >= t) mask[i] = 1;
    }
}

// Changes image in place. window holds percentages of range, in either order: with range 10 to 210
// and window 25 and 75, lo = 0.25 * 200 + 10 = 60 and hi = 160. range itself must ascend, or lo
// would end up above hi.
void KZimgs_image_levels_clamp(KimgDims dims, const float* window, float* image, const float* range) {
    const int64_t n = kz::npix(dims);
    const double span = static_cast<double>(range[1]) - range[0];
    const float lo = static_cast<float>(std::min(window[0], window[1]) * 0.01 * span + range[0]);
    const float hi = static_cast<float>(std::max(window[0], window[1]) * 0.01 * span + range[0]);
    for (int64_t i = 0; i < n; ++i) {
        if (image[i] < lo) image[i] = lo;
        else if (image[i] > hi) image[i] = hi;
    }
}

void KZimgs_image_merge_added(KimgDims dims, int type, const float* weight, const float* src, const float* clamp,
                              const float* edge, float* dst) {
    // An unknown type leaves dst untouched, so the caller cannot count on it being filled.
    if (type < 0 || type > 2) return;
    const int64_t n = kz::npix(dims);
    const float wt = *weight;
    for (int64_t i = 0; i < n; ++i) {
        const float e = edge[i], s = src[i];
        // Subtracting fits a Laplacian with a negative centre weight: s = 100, e = -8 and wt = 0.5
        // give 104, so a bright spot gets brighter.
        float r = s - e * wt;
        if (r < clamp[0]) r = clamp[0];
        if (r > clamp[1]) r = clamp[1];
        // Pixels whose edge sign the type does not select are copied as they are, without the
        // clamp.
        if (type == 0 || (type == 1 && e < 0.0f) || (type == 2 && e >= 0.0f)) dst[i] = r;
        else dst[i] = s;
    }
}

// Returns 1 with the regions found, 0 when there are none and -1 on failure. Only a return of 1
// hands over the three arrays, which the caller must release with free; otherwise the pointers
// stay null and count stays 0.
int KZimgs_image_c2i_clustering(KimgDims dims, const unsigned char* mask, int* count, int32_t** labels,
                                int32_t** sizes, int32_t** label_image) {
    *count = 0;
    *labels = nullptr;
    *sizes = nullptr;
    *label_image = nullptr;
    const int64_t n = kz::npix(dims);
    if (n < 1) return 0;
    int32_t* img = static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    int64_t cap = 200;
    int32_t* wsize = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * cap));
    int32_t* wlab = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * cap));
    auto release = [&]() {
        std::free(img);
        std::free(wsize);
        std::free(wlab);
    };
    if (!img || !wsize || !wlab) {
        release();
        return -1;
    }
    // The signed cast keeps mask values within -128 to 127, so no mask value can be mistaken for a
    // region label, which starts at 300.
    for (int64_t i = 0; i < n; ++i) img[i] = static_cast<int8_t>(mask[i]);
    int64_t k = 0;
    for (int32_t y = 0; y < dims.ny; ++y)
        for (int32_t x = 0; x < dims.nx; ++x) {
            const int32_t v = img[x + static_cast<int64_t>(y) * dims.nx];
            // Values above 299 belong to regions already painted, so each region is entered once,
            // at its first pixel in row order.
            if (v == 0 || v > 299) continue;
            if (k == cap) {
                cap += 200;
                auto* ns = static_cast<int32_t*>(std::realloc(wsize, sizeof(int32_t) * cap));
                // A successful realloc has already freed the old block, so the new pointer is
                // stored at once. If the other growth then fails, release still frees valid
                // pointers.
                if (ns) wsize = ns;
                auto* nl = static_cast<int32_t*>(std::realloc(wlab, sizeof(int32_t) * cap));
                if (nl) wlab = nl;
                if (!ns || !nl || k + 300 > INT32_MAX) {
                    release();
                    return -1;
                }
            }
            int c = 0;
            const int lab = static_cast<int>(300 + k);
            // The fill follows 4-connected pixels equal to the seed, so touching areas with
            // different mask values become separate regions. The label always differs from the
            // seed, so the fill never takes its early return with a count of 0.
            if (KZimgs_paint_imageint_count(dims, x, y, lab, img, &c) != 1) {
                release();
                return -1;
            }
            wsize[k] = c;
            wlab[k] = lab;
            ++k;
        }
    if (k == 0) {
        release();
        return 0;
    }
    int32_t* ol = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * k));
    int32_t* os = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * k));
    // After the sort the position of an entry need not follow scan order, so a region should be
    // found through its value in labels and not as index plus 300.
    if (!ol || !os || KZcalc_qsort(wsize, wlab, static_cast<int>(k)) != 1) {
        std::free(ol);
        std::free(os);
        release();
        return -1;
    }
    std::memcpy(ol, wlab, sizeof(int32_t) * k);
    std::memcpy(os, wsize, sizeof(int32_t) * k);
    // release is not used from here on because img now goes to the caller as the label image.
    std::free(wsize);
    std::free(wlab);
    *count = static_cast<int>(k);
    *labels = ol;
    *sizes = os;
    *label_image = img;
    return 1;
}

void KZimgs_image_circleval(KimgDims dims, const float* image, int cx, int cy, int radius, double* mean) {
    // A centre outside the image leaves mean unwritten, so the caller should set it beforehand.
    if (kz::npix(dims) == 0 || cx < 0 || cy < 0 || cx >= dims.nx || cy >= dims.ny) return;
    const int64_t nx = dims.nx;
    double sum = image[cx + nx * cy];
    int64_t cnt = 1;
    // Widening before the negation keeps even the smallest int valid. A negative radius acts like
    // its absolute value.
    const int64_t r = radius < 0 ? -static_cast<int64_t>(radius) : radius;
    const int64_t r2 = static_cast<int64_t>(radius) * radius;
    // The box around the disc is cut to the image, so a disc near the edge averages fewer pixels.
    // Within it the squared distance decides: for radius 2 the offset (1, 1) gives 2 <= 4 and is
    // in, (2, 1) gives 5 and is out.
    const int64_t y0 = std::max<int64_t>(0, cy - r), y1 = std::min<int64_t>(dims.ny - 1, cy + r);
    const int64_t x0 = std::max<int64_t>(0, cx - r), x1 = std::min<int64_t>(dims.nx - 1, cx + r);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2) {
                sum += image[x + nx * y];
                ++cnt;
            }
    *mean = sum / static_cast<double>(cnt);
}
