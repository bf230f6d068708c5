// Distance maps of byte slices and the shrinking and expanding of their regions.
#include "KZimgs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace kz {
namespace {

inline int64_t npix(KimgDims d) { return (d.nx < 1 || d.ny < 1) ? 0 : static_cast<int64_t>(d.nx) * d.ny; }

inline bool is_object(unsigned char v, int inverse) { return inverse ? v == 0 : v != 0; }

bool object_on_border(KimgDims d, const unsigned char* img, int inverse) {
    const int32_t nx = d.nx, ny = d.ny;
    const int64_t last = static_cast<int64_t>(ny - 1) * nx;
    for (int32_t x = 0; x < nx; ++x)
        if (is_object(img[x], inverse) || is_object(img[last + x], inverse)) return true;
    for (int32_t y = 0; y < ny; ++y) {
        const int64_t r = static_cast<int64_t>(y) * nx;
        if (is_object(img[r], inverse) || is_object(img[r + nx - 1], inverse)) return true;
    }
    return false;
}

// Shrinking and expanding by at most kCrossSteps go by steps of the 4-neighbour cross on a 0/1 mask instead of the
// distance map: a pixel lies within city-block distance k of a pixel q of the plane exactly when one of its
// neighbours in the plane (or itself) lies within k - 1 of q, so that k steps reach the pixels the map's test
// (distance <= k) picks. A step runs on whole vectors of bytes; the map's raster passes carry each pixel's value to
// the next one. Beyond a few dozen steps the map costs less.
constexpr int kCrossSteps = 24;

// One cross step of mask a into b (nx x ny): erode sets a pixel when it and its neighbours in the plane are set,
// else (dilate) when it or one of them is set.
template <bool kErode>
void cross_step(const unsigned char* __restrict a, unsigned char* __restrict b, int32_t nx, int32_t ny,
                const unsigned char* __restrict off_plane) {
    auto op = [](unsigned char p, unsigned char q) { return static_cast<unsigned char>(kErode ? (p & q) : (p | q)); };
    for (int32_t y = 0; y < ny; ++y) {
        const unsigned char* __restrict c = a + static_cast<int64_t>(y) * nx;
        const unsigned char* __restrict up = y > 0 ? c - nx : off_plane;
        const unsigned char* __restrict dn = y < ny - 1 ? c + nx : off_plane;
        unsigned char* __restrict o = b + static_cast<int64_t>(y) * nx;
        if (nx == 1) {
            o[0] = op(c[0], op(up[0], dn[0]));
            continue;
        }
        o[0] = op(op(c[0], c[1]), op(up[0], dn[0]));
        for (int32_t x = 1; x < nx - 1; ++x) o[x] = op(op(op(c[x - 1], c[x]), c[x + 1]), op(up[x], dn[x]));
        o[nx - 1] = op(op(c[nx - 2], c[nx - 1]), op(up[nx - 1], dn[nx - 1]));
    }
}

// The pixels within city-block distance `steps` (0..kCrossSteps) of every (erode) or of some (dilate) pixel
// of the plane, neighbours off the plane left out: mask (1 on the pixels that are not zero) becomes 1 where the
// erosion or dilation holds. -1 when the work row cannot be had.
int cross_steps(unsigned char* mask, int32_t nx, int32_t ny, int steps, bool erode) {
    const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[n + static_cast<size_t>(nx)]);
    if (!work) return -1;
    unsigned char* off_plane = work.get() + n;  // a row that changes nothing: all 1 to erode, all 0 to dilate
    std::memset(off_plane, erode ? 1 : 0, static_cast<size_t>(nx));
    unsigned char *a = mask, *b = work.get();
    for (int s = 0; s < steps; ++s) {
        if (erode)
            cross_step<true>(a, b, nx, ny, off_plane);
        else
            cross_step<false>(a, b, nx, ny, off_plane);
        std::swap(a, b);
    }
    if (a != mask) std::memcpy(mask, a, n);
    return 1;
}

}  // namespace
}  // namespace kz

// City-block distance in two raster passes; border pixels count as background. The forward pass
// is written straight into the output and the backward pass runs over it in place, which gives
// the same values as a separate work slice.
int KZimgs_morph_length_image_standard(KimgDims dims, const unsigned char* image, int inverse, int32_t* dist) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return 1;
    const int32_t nx = dims.nx, ny = dims.ny;
    std::memset(dist, 0, static_cast<size_t>(n) * sizeof(int32_t));
    if (nx < 2 || ny < 2) return 1;
    for (int32_t y = 1; y < ny; ++y) {
        int32_t* d = dist + static_cast<int64_t>(y) * nx;
        const int32_t* up = d - nx;
        const unsigned char* s = image + static_cast<int64_t>(y) * nx;
        int32_t left = 0;  // column 0 keeps 0
        for (int32_t x = 1; x < nx; ++x) d[x] = left = kz::is_object(s[x], inverse) ? std::min(left, up[x]) + 1 : 0;
    }
    // the output's last row and last column stay 0
    std::memset(dist + static_cast<int64_t>(ny - 1) * nx, 0, static_cast<size_t>(nx) * sizeof(int32_t));
    for (int32_t y = 0; y < ny; ++y) dist[static_cast<int64_t>(y) * nx + nx - 1] = 0;
    for (int32_t y = ny - 2; y >= 0; --y) {
        int32_t* d = dist + static_cast<int64_t>(y) * nx;
        const int32_t* dn = d + nx;
        int32_t right = 0;  // the last column stays 0
        for (int32_t x = nx - 2; x >= 0; --x) {
            const int32_t v = d[x];
            // a pixel at 0 (background, first row or first column) stays 0
            d[x] = right = v == 0 ? 0 : std::min(v, std::min(right, dn[x]) + 1);
        }
    }
    return 1;
}

// Exact city-block distance to the nearest background pixel of the slice (the border is no
// background). Peeling layers of 4-neighbours gives exactly this distance, since every shortest
// lattice path to the nearest background pixel runs through object pixels only; two raster passes
// compute it without one pass per layer.
int KZimgs_morph_length_image_perfect(KimgDims dims, const unsigned char* image, int inverse, int32_t* dist) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return 1;
    const int32_t nx = dims.nx, ny = dims.ny;
    constexpr int32_t kFar = INT32_MAX / 4;
    bool any_background = false;
    for (int32_t y = 0; y < ny; ++y) {
        int32_t* d = dist + static_cast<int64_t>(y) * nx;
        const int32_t* up = y > 0 ? d - nx : nullptr;
        const unsigned char* s = image + static_cast<int64_t>(y) * nx;
        int32_t left = kFar;
        for (int32_t x = 0; x < nx; ++x) {
            int32_t v;
            if (!kz::is_object(s[x], inverse)) {
                v = 0;
                any_background = true;
            } else {
                v = std::min(left, up ? up[x] : kFar) + 1;
                if (v > kFar) v = kFar;
            }
            d[x] = v;
            left = v;
        }
    }
    if (!any_background) {
        std::memset(dist, 0, static_cast<size_t>(n) * sizeof(int32_t));
        return 1;
    }
    for (int32_t y = ny - 1; y >= 0; --y) {
        int32_t* d = dist + static_cast<int64_t>(y) * nx;
        const int32_t* dn = y < ny - 1 ? d + nx : nullptr;
        int32_t right = kFar;
        for (int32_t x = nx - 1; x >= 0; --x) {
            const int32_t v = d[x];  // background stays 0
            d[x] = right = v == 0 ? 0 : std::min(v, std::min(right, dn ? dn[x] : kFar) + 1);
        }
    }
    return 1;
}

// Weighted distance (1 and 1.4142 on the up-left / down-right half masks).
int KZimgs_morph_length_image_standard2(KimgDims dims, const unsigned char* image, int inverse, int32_t* dist) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return 1;
    const int32_t nx = dims.nx, ny = dims.ny;
    std::memset(dist, 0, static_cast<size_t>(n) * sizeof(int32_t));
    std::vector<float> f;
    try {
        f.assign(static_cast<size_t>(n), 0.0f);
    } catch (...) {
        return -1;
    }
    for (int32_t y = 1; y < ny; ++y) {
        float* d = f.data() + static_cast<int64_t>(y) * nx;
        const float* up = d - nx;
        const unsigned char* s = image + static_cast<int64_t>(y) * nx;
        for (int32_t x = 1; x < nx; ++x) {
            if (!kz::is_object(s[x], inverse)) continue;
            const double a = static_cast<double>(d[x - 1]) + 1.0;
            const double b = static_cast<double>(up[x]) + 1.0;
            const double c = static_cast<double>(up[x - 1]) + 1.4142;
            d[x] = static_cast<float>(std::min({a, b, c}));
        }
    }
    // the backward slice runs in place; its last row and column stay 0
    if (nx >= 1 && ny >= 1) {
        std::fill(f.begin() + static_cast<int64_t>(ny - 1) * nx, f.end(), 0.0f);
        for (int32_t y = 0; y < ny; ++y) f[static_cast<size_t>(static_cast<int64_t>(y) * nx + nx - 1)] = 0.0f;
    }
    for (int32_t y = ny - 2; y >= 0; --y) {
        float* d = f.data() + static_cast<int64_t>(y) * nx;
        const float* dn = d + nx;
        for (int32_t x = nx - 2; x >= 0; --x) {
            const double a = static_cast<double>(d[x + 1]) + 1.0;
            const double b = static_cast<double>(dn[x]) + 1.0;
            const double c = static_cast<double>(dn[x + 1]) + 1.4142;
            d[x] = static_cast<float>(std::min({static_cast<double>(d[x]), a, b, c}));
        }
    }
    for (int64_t i = 0; i < n; ++i) dist[i] = static_cast<int32_t>(f[static_cast<size_t>(i)]);
    return 1;
}

int KZimgs_morph_length_image_auto(KimgDims dims, const unsigned char* image, int inverse, int method, int length,
                                   int32_t* dist, int* method_used) {
    if (method == 0) {
        int32_t xmin = dims.nx - 1, ymin = dims.ny - 1, xmax = 0, ymax = 0;
        for (int32_t y = 0; y < dims.ny; ++y) {
            const unsigned char* s = image + static_cast<int64_t>(y) * dims.nx;
            for (int32_t x = 0; x < dims.nx; ++x) {
                if (s[x] == 0) continue;
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
                ymin = std::min(ymin, y);
                ymax = std::max(ymax, y);
            }
        }
        const int64_t m = 2 * static_cast<int64_t>(length) + 3;
        const bool standard = xmin > m && ymin > m && xmax < dims.nx - 2 * static_cast<int64_t>(length) - 4 &&
                              ymax < dims.ny - 2 * static_cast<int64_t>(length) - 4;
        method = standard ? 1 : 2;
    }
    if (method == 1) {
        if (KZimgs_morph_length_image_standard(dims, image, inverse, dist) != 1) return -1;
    } else {
        KZimgs_morph_length_image_perfect(dims, image, inverse, dist);
    }
    if (method_used) *method_used = method;
    return 1;
}

int KZimgs_morph_length_image(KimgDims dims, const unsigned char* image, int inverse, int method, int32_t* dist,
                              int* method_used) {
    if (method == 0) method = (kz::npix(dims) > 0 && kz::object_on_border(dims, image, inverse)) ? 2 : 1;
    if (method == 1) {
        if (KZimgs_morph_length_image_standard(dims, image, inverse, dist) != 1) return -1;
    } else {
        KZimgs_morph_length_image_perfect(dims, image, inverse, dist);
    }
    if (method_used) *method_used = method;
    return 1;
}

int KZimgs_morph_shrink_image(int length, KimgDims dims, unsigned char* image) {
    const int64_t n = kz::npix(dims);
    if (n == 0) return 1;
    if (length >= 0 && length <= kz::kCrossSteps) {
        // what the distance map clears (distance <= length): every pixel of a slice without background, else the
        // pixels with background within length (the border is no background)
        std::unique_ptr<unsigned char[]> mask(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
        if (!mask) return -1;
        unsigned char all = 1;
        for (int64_t i = 0; i < n; ++i) all &= mask[i] = image[i] != 0;
        if (all) {
            std::memset(image, 0, static_cast<size_t>(n));
            return 1;
        }
        if (kz::cross_steps(mask.get(), dims.nx, dims.ny, length, true) != 1) return -1;
        const unsigned char* __restrict m = mask.get();
        unsigned char* __restrict p = image;
        for (int64_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(p[i] & (0u - m[i]));
        return 1;
    }
    int32_t* d = static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    if (!d) return -1;
    int used = 0;
    if (KZimgs_morph_length_image_auto(dims, image, 0, 0, length, d, &used) != 1) {
        std::free(d);
        return -1;
    }
    for (int64_t i = 0; i < n; ++i)
        if (d[i] <= length) image[i] = 0;
    std::free(d);
    return 1;
}

int KZimgs_morph_expand_image(int length, const unsigned char* value, KimgDims dims, unsigned char* image) {
    const int64_t n = kz::npix(dims);
    if (n == 0 || !value) return n == 0 ? 1 : -1;
    if (length >= 0 && length <= kz::kCrossSteps) {
        // what the distance map sets (0 < distance <= length): the zero pixels with a pixel not zero within
        // length
        std::unique_ptr<unsigned char[]> mask(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
        if (!mask) return -1;
        for (int64_t i = 0; i < n; ++i) mask[i] = image[i] != 0;
        if (kz::cross_steps(mask.get(), dims.nx, dims.ny, length, false) != 1) return -1;
        const unsigned char nv = *value;
        const unsigned char* __restrict m = mask.get();
        unsigned char* __restrict p = image;
        for (int64_t i = 0; i < n; ++i) {
            const unsigned take = static_cast<unsigned>(m[i] & (p[i] == 0));  // without a branch: whole vectors
            p[i] = static_cast<unsigned char>(p[i] | (nv & (0u - take)));
        }
        return 1;
    }
    int32_t* d = static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    if (!d) return -1;
    int used = 0;
    if (KZimgs_morph_length_image_auto(dims, image, 1, 0, length, d, &used) != 1) {
        std::free(d);
        return -1;
    }
    int64_t x0 = 0, x1 = dims.nx - 1, y0 = 0, y1 = dims.ny - 1;
    if (used == 1) {
        x0 = length + 1;
        y0 = length + 1;
        x1 = static_cast<int64_t>(dims.nx) - length - 2;
        y1 = static_cast<int64_t>(dims.ny) - length - 2;
    }
    const unsigned char nv = *value;
    for (int64_t y = std::max<int64_t>(y0, 0); y <= y1 && y < dims.ny; ++y) {
        const int64_t r = y * dims.nx;
        for (int64_t x = std::max<int64_t>(x0, 0); x <= x1 && x < dims.nx; ++x)
            if (d[r + x] > 0 && d[r + x] <= length) image[r + x] = nv;
    }
    std::free(d);
    return 1;
}
