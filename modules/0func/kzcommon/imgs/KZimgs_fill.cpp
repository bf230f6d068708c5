// 4-connected scanline fills of byte and int slices, and the filling of enclosed background.
#include "KZimgs.h"
#include "misc/KZmisc.h"

#include <cstdlib>
#include <cstring>

namespace kz {
namespace {

constexpr int32_t kSeedBlock = 50;

// The seed stack: grows in blocks; a failed growth is reported, never hidden.
class SeedStack {
public:
    ~SeedStack() { std::free(s_); }
    bool init() {
        s_ = static_cast<KfillSeed*>(std::malloc(sizeof(KfillSeed) * kSeedBlock));
        cap_ = s_ ? kSeedBlock : 0;
        return s_ != nullptr;
    }
    bool push(int32_t x, int32_t y, int32_t pl, int32_t pr, int32_t prow) {
        if (n_ == cap_) {
            const int64_t ncap = static_cast<int64_t>(cap_) + kSeedBlock;
            if (ncap > INT32_MAX) return false;
            auto* p = static_cast<KfillSeed*>(std::realloc(s_, sizeof(KfillSeed) * static_cast<size_t>(ncap)));
            if (!p) return false;
            s_ = p;
            cap_ = static_cast<int32_t>(ncap);
        }
        s_[n_++] = KfillSeed{x, y, pl, pr, prow, 1};
        return true;
    }
    bool pop(KfillSeed& out) {
        if (n_ == 0) return false;
        out = s_[--n_];
        return true;
    }

private:
    KfillSeed* s_ = nullptr;
    int32_t n_ = 0;
    int32_t cap_ = 0;
};

// Scanline fill. Fillable(i) tells whether pixel i may be set; Set(i) sets it (after which it is
// no longer fillable). Returns 1, or -1 when the stack cannot grow.
template <class Fillable, class Set>
int scan_fill(int32_t nx, int32_t ny, int32_t x0, int32_t y0, Fillable fillable, Set set) {
    SeedStack st;
    if (!st.init()) return -1;
    if (!st.push(x0, y0, x0, x0, -1)) return -1;
    KfillSeed s{};
    while (st.pop(s)) {
        const int64_t row = static_cast<int64_t>(s.y) * nx;
        int32_t left = s.x + 1;  // stays past the seed when only the rightward walk sets pixels
        if (fillable(row + s.x)) {
            int32_t xl = s.x;
            while (xl >= 0 && fillable(row + xl)) {
                set(row + xl, xl, s.y);
                --xl;
            }
            left = xl + 1;
        }
        int32_t xr = s.x + 1;
        while (xr < nx && fillable(row + xr)) {
            set(row + xr, xr, s.y);
            ++xr;
        }
        const int32_t right = xr - 1;
        if (left > right) continue;
        for (int pass = 0; pass < 2; ++pass) {
            const int32_t yy = pass == 0 ? s.y + 1 : s.y - 1;
            if (yy < 0 || yy >= ny) continue;
            const int64_t r2 = static_cast<int64_t>(yy) * nx;
            int32_t x = left;
            while (x <= right) {
                if (!fillable(r2 + x)) {
                    ++x;
                    continue;
                }
                if (!st.push(x, yy, left, right, s.y)) return -1;
                while (x <= right && fillable(r2 + x)) ++x;
            }
        }
    }
    return 1;
}

inline bool inside(KimgDims d, int x, int y) { return d.nx >= 1 && d.ny >= 1 && x >= 0 && y >= 0 && x < d.nx && y < d.ny; }

}  // namespace
}  // namespace kz

int KZimgs_paint_image_count(KimgDims dims, int x, int y, const unsigned char* value, unsigned char* image,
                             int* count) {
    if (count) *count = 0;
    if (!value || !image || !kz::inside(dims, x, y)) return -1;
    const unsigned char nv = *value;
    const unsigned char seed = image[x + static_cast<int64_t>(y) * dims.nx];
    if (nv == seed) return 1;
    int64_t n = 0;
    const int r = kz::scan_fill(
        dims.nx, dims.ny, x, y, [&](int64_t i) { return image[i] == seed; },
        [&](int64_t i, int32_t, int32_t) {
            image[i] = nv;
            ++n;
        });
    if (count) *count = static_cast<int>(n);
    return r;
}

int KZimgs_paint_image_pick(KimgDims dims, int x, int y, const unsigned char* value, unsigned char* image) {
    if (!value || !image || !kz::inside(dims, x, y)) return -1;
    const unsigned char nv = *value;
    const unsigned char seed = image[x + static_cast<int64_t>(y) * dims.nx];
    if (nv == seed) return 1;
    return kz::scan_fill(
        dims.nx, dims.ny, x, y, [&](int64_t i) { return image[i] == seed; },
        [&](int64_t i, int32_t, int32_t) { image[i] = nv; });
}

int KZimgs_paint_imageint_count(KimgDims dims, int x, int y, int value, int32_t* image, int* count) {
    if (count) *count = 0;
    if (!image || !kz::inside(dims, x, y)) return -1;
    const int32_t seed = image[x + static_cast<int64_t>(y) * dims.nx];
    if (value == seed) return 1;
    int64_t n = 0;
    const int r = kz::scan_fill(
        dims.nx, dims.ny, x, y, [&](int64_t i) { return image[i] == seed; },
        [&](int64_t i, int32_t, int32_t) {
            image[i] = value;
            ++n;
        });
    if (count) *count = static_cast<int>(n);
    return r;
}

int KZimgs_paint_image_all_rtn(int x, int y, int label, KimgDims dims, const unsigned char* image, int32_t* labels,
                               int* flag) {
    // label 0 would leave the labelled pixels fillable and the fill would never end
    if (!image || !labels || label == 0 || !kz::inside(dims, x, y)) return -1;
    int enclosed = 1;
    const int32_t nx = dims.nx, ny = dims.ny;
    const int r = kz::scan_fill(
        nx, ny, x, y, [&](int64_t i) { return image[i] == 0 && labels[i] == 0; },
        [&](int64_t i, int32_t px, int32_t py) {
            labels[i] = label;
            if (px == 0 || px == nx - 1 || py == 0 || py == ny - 1) enclosed = 0;
        });
    if (flag) *flag = enclosed;
    return r;
}

int KZimgs_paint_image_all(KimgDims dims, const unsigned char* value, unsigned char* image) {
    if (!value || !image || dims.nx < 1 || dims.ny < 1) return -1;
    const int64_t n = static_cast<int64_t>(dims.nx) * dims.ny;
    int32_t* labels = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
    int32_t* flags = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int32_t)));
    if (!labels || !flags) {
        std::free(labels);
        std::free(flags);
        return -1;
    }
    int32_t nlab = 0;
    for (int32_t y = 0; y < dims.ny; ++y) {
        const int64_t row = static_cast<int64_t>(y) * dims.nx;
        for (int32_t x = 0; x < dims.nx; ++x) {
            if (image[row + x] != 0 || labels[row + x] != 0) continue;
            int f = 0;
            if (KZimgs_paint_image_all_rtn(x, y, nlab + 1, dims, image, labels, &f) != 1) {
                std::free(labels);
                std::free(flags);
                return -1;
            }
            ++nlab;
            flags[nlab] = f;
        }
    }
    const unsigned char nv = *value;
    for (int64_t i = 0; i < n; ++i)
        if (labels[i] != 0 && flags[labels[i]] == 1) image[i] = nv;
    std::free(labels);
    std::free(flags);
    return 1;
}
