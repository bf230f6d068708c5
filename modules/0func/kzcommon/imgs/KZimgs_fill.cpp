// 4-connected scanline fills of byte and int slices, and the filling of enclosed background.
#include "KZimgs.h"
#include "misc/KZmisc.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace kz {
namespace {

// A run of background pixels [x0, x1) of one row, and the run it is joined to (union-find).
struct BgRun {
    int32_t x0, x1, y;
    int32_t up;
};

int32_t root_of(std::vector<BgRun>& r, int32_t i) {
    while (r[static_cast<size_t>(i)].up != i) {
        BgRun& a = r[static_cast<size_t>(i)];
        a.up = r[static_cast<size_t>(a.up)].up;  // halves the path
        i = a.up;
    }
    return i;
}

// Appends the runs of zero bytes of a row. Sixteen bytes at a time: a mask of the zero ones, then its runs.
void row_runs(const unsigned char* row, int32_t nx, int32_t y, std::vector<BgRun>& runs) {
    int32_t start = -1;  // first pixel of the open run
    int32_t x = 0;
    auto close = [&](int32_t at) {
        runs.push_back(BgRun{start, at, y, static_cast<int32_t>(runs.size())});
        start = -1;
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= nx; x += 16) {
        uint32_t z = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero)));
        if (z == (start >= 0 ? 0xffffu : 0u)) continue;  // the open run goes on, or no run
        int32_t b = 0;
        while (b < 16) {
            if (start >= 0) {  // the open run ends at the next set byte
                const uint32_t set = ~z & (0xffffu << b) & 0xffffu;
                if (!set) break;
                b = std::countr_zero(set);
                close(x + b);
            } else {
                const uint32_t zs = z & (0xffffu << b) & 0xffffu;
                if (!zs) break;
                b = std::countr_zero(zs);
                start = x + b;
            }
        }
    }
#endif
    for (; x < nx; ++x) {
        if (row[x] == 0) {
            if (start < 0) start = x;
        } else if (start >= 0) {
            close(x);
        }
    }
    if (start >= 0) close(nx);
}

}  // namespace
}  // namespace kz

// The background regions (4-connected zeros) that do not reach the frame of the slice get the value. Each row's
// runs of zeros are joined to the runs of the row above that share a column with them; a region reaches the
// frame when one of its runs lies in the first or last row or starts or ends at the slice's side.
int KZimgs_paint_image_all(KimgDims dims, const unsigned char* value, unsigned char* image) {
    if (!value || !image || dims.nx < 1 || dims.ny < 1) return -1;
    const int32_t nx = dims.nx, ny = dims.ny;
    std::vector<kz::BgRun> runs;
    std::vector<size_t> first;  // first run of each row, and the end
    try {
        first.reserve(static_cast<size_t>(ny) + 1);
        runs.reserve(static_cast<size_t>(ny) * 8);
        for (int32_t y = 0; y < ny; ++y) {
            first.push_back(runs.size());
            kz::row_runs(image + static_cast<int64_t>(y) * nx, nx, y, runs);
            if (y == 0) continue;
            // join to the overlapping runs of the row above, both lists in column order
            size_t a = first[static_cast<size_t>(y) - 1];
            const size_t a_end = first[static_cast<size_t>(y)];
            for (size_t b = a_end; b < runs.size() && a < a_end;) {
                if (runs[a].x1 <= runs[b].x0) {
                    ++a;
                    continue;
                }
                if (runs[b].x1 <= runs[a].x0) {
                    ++b;
                    continue;
                }
                const int32_t ra = kz::root_of(runs, static_cast<int32_t>(a)),
                              rb = kz::root_of(runs, static_cast<int32_t>(b));
                if (ra != rb) runs[static_cast<size_t>(std::max(ra, rb))].up = std::min(ra, rb);
                if (runs[a].x1 < runs[b].x1) ++a;
                else ++b;
            }
        }
        // roots that reach the frame
        std::vector<unsigned char> open(runs.size(), 0);
        for (size_t i = 0; i < runs.size(); ++i) {
            const kz::BgRun& r = runs[i];
            if (r.y == 0 || r.y == ny - 1 || r.x0 == 0 || r.x1 == nx)
                open[static_cast<size_t>(kz::root_of(runs, static_cast<int32_t>(i)))] = 1;
        }
        const unsigned char nv = *value;
        for (size_t i = 0; i < runs.size(); ++i) {
            const kz::BgRun& r = runs[i];
            if (!open[static_cast<size_t>(kz::root_of(runs, static_cast<int32_t>(i)))])
                std::memset(image + static_cast<int64_t>(r.y) * nx + r.x0, nv, static_cast<size_t>(r.x1 - r.x0));
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}
