// Plane cuts and slab projections of byte, 16-bit and ROI volumes.
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "KZvols.h"
#include "isa/isa.h"
#include "threads/threads.h"
#include "vols_internal.h"

namespace {

// The box, the cut axis and the image geometry of one cut.
struct Cut {
    int32_t lo[3], hi[3];  // inclusive box
    int axis;              // cut axis (0 x, 1 y, 2 z)
    int col, row;          // image column and row axes
    int32_t width, height;
    int64_t stride[3];     // element step per axis
};

bool make_cut(const int32_t* dims, const int32_t* xr, const int32_t* yr, const int32_t* zr, int orient, Cut& c) {
    if (!kz::vols::dims_ok(dims) || !xr || !yr || !zr) return false;
    const int32_t* r[3] = {xr, yr, zr};
    for (int a = 0; a < 3; ++a) {
        if (r[a][0] < 0 || r[a][1] >= dims[a] || r[a][1] < r[a][0]) return false;
        c.lo[a] = r[a][0];
        c.hi[a] = r[a][1];
    }
    c.axis = orient;
    c.col = orient == 0 ? 1 : 0;
    c.row = orient == 2 ? 1 : 2;
    c.width = c.hi[c.col] - c.lo[c.col] + 1;
    c.height = c.hi[c.row] - c.lo[c.row] + 1;
    c.stride[0] = 1;
    c.stride[1] = dims[0];
    c.stride[2] = int64_t{dims[0]} * dims[1];
    return true;
}

// Index of the absolute plane of offset k along the cut axis, or -1 outside the box.
int32_t plane_of(const Cut& c, int32_t k) {
    const int64_t p = int64_t{c.lo[c.axis]} + k;
    return (k < 0 || p > c.hi[c.axis]) ? -1 : static_cast<int32_t>(p);
}

// Calls f(pixel index, voxel index) for every pixel of the cut at absolute plane p.
template <class F>
void each_pixel(const Cut& c, int32_t p, F&& f) {
    const int64_t base = p * c.stride[c.axis];
    int64_t pix = 0;
    for (int32_t r = 0; r < c.height; ++r) {
        const int64_t rowbase = base + (int64_t{c.lo[c.row]} + r) * c.stride[c.row];
        for (int32_t q = 0; q < c.width; ++q)
            f(pix++, rowbase + (int64_t{c.lo[c.col]} + q) * c.stride[c.col]);
    }
}

// Rows of a cut gathered a block at a time: each column of the block reads one voxel of every row of the block
// before moving on, and asks a few columns ahead for theirs, so that the reads far apart of a cut across x (a
// column step of a whole volume row, every voxel on a cache line of its own) are in flight together instead of
// one row's after another's. put(pixel index, voxel index) for every pixel of the height x width image whose
// pixel (q, r) is voxel first + r * row_step + q * col_step, ahead(voxel index) for voxels read soon; pixels are
// visited by columns within a block of rows.
constexpr int32_t kGatherRows = 8, kGatherAhead = 8;

template <int32_t Rows, class Put, class Ahead>
inline void gather_block(int64_t first, int64_t row_step, int64_t col_step, int32_t width, int32_t rows, int64_t pix,
                         Put& put, Ahead& ahead) {
    if (Rows > 0) rows = Rows;
    for (int32_t q = 0; q < width; ++q) {
        const int64_t at = first + q * col_step;
        if (q + kGatherAhead < width)
            for (int32_t k = 0; k < rows; ++k) ahead(at + kGatherAhead * col_step + k * row_step);
        for (int32_t k = 0; k < rows; ++k) put(pix + int64_t{k} * width + q, at + k * row_step);
    }
}

template <class Put, class Ahead>
void gather_rows(int64_t first, int64_t row_step, int64_t col_step, int32_t width, int32_t height, Put put,
                 Ahead ahead) {
    int32_t r = 0;
    for (; r + kGatherRows <= height; r += kGatherRows)
        gather_block<kGatherRows>(first + r * row_step, row_step, col_step, width, 0, int64_t{r} * width, put, ahead);
    if (r < height)
        gather_block<0>(first + r * row_step, row_step, col_step, width, height - r, int64_t{r} * width, put, ahead);
}

// The read of voxel i of vol asked for ahead, into the outer caches (every voxel of the cut is read once).
template <class T>
inline auto ahead_in(const T* vol) {
    return [vol](int64_t i) { __builtin_prefetch(vol + i, 0, 2); };
}

// The first voxel of a cut's image at absolute plane p.
inline int64_t corner_of(const Cut& c, int32_t p) {
    return p * c.stride[c.axis] + int64_t{c.lo[c.row]} * c.stride[c.row] + int64_t{c.lo[c.col]} * c.stride[c.col];
}

template <class T>
T* alloc_image(const Cut& c) {
    const std::size_t n = static_cast<std::size_t>(int64_t{c.width} * c.height);
    return static_cast<T*>(std::malloc(n * sizeof(T)));
}

inline int32_t value_of(const int16_t* vol, int64_t i, int sign) {
    return sign ? int32_t{vol[i]} : int32_t{static_cast<uint16_t>(vol[i])};
}

// Window scaling: (v - lo) * f in single precision, truncated, clamped to a byte.
struct Window {
    int32_t lo;
    float f;
    explicit Window(const int32_t* w) : lo(w[0]) {
        const float span = static_cast<float>(w[1] - w[0]);
        f = w[1] - w[0] <= 0 ? 1.0f : static_cast<float>(255.0 / static_cast<double>(span));
    }
    unsigned char operator()(int32_t v) const {
        // clamped before the cut toward zero: the same bytes as 0 below, 255 from 255 on, without a branch
        const float s = static_cast<float>(v - lo) * f;
        return static_cast<unsigned char>(static_cast<int>(std::min(std::max(s, 0.0f), 255.0f)));
    }
};

// n voxels step apart windowed into bytes, read signed or not. The window is passed by value and the pointers do
// not alias, so that the byte stores do not make the compiler read them again; a run of consecutive voxels (step 1)
// vectorises, on processors that have them with the wider vectors.
template <bool Signed>
[[gnu::always_inline]] inline void window_voxels(const int16_t* __restrict src, int64_t step, int64_t n, Window w,
                          unsigned char* __restrict out) {
    auto byte = [w](int16_t raw) { return w(Signed ? int32_t{raw} : int32_t{static_cast<uint16_t>(raw)}); };
    if (step == 1) {
        for (int64_t i = 0; i < n; ++i) out[i] = byte(src[i]);
        return;
    }
    for (int64_t i = 0; i < n; ++i) out[i] = byte(src[i * step]);
}

[[gnu::always_inline]] inline void window_run_each(const int16_t* __restrict src, int64_t step, int64_t n,
                                                   Window w, bool sign, unsigned char* __restrict out) {
    if (sign)
        window_voxels<true>(src, step, n, w, out);
    else
        window_voxels<false>(src, step, n, w, out);
}
KZ_ISA_AVX2_OR_PLAIN(void, window_run, window_run_each,
                     (const int16_t* __restrict src, int64_t step, int64_t n, Window w, bool sign,
                      unsigned char* __restrict out),
                     (src, step, n, w, sign, out))

// The height x width pixels of a cut from first (pixel (q, r) at first[r * row_step + q * col_step]) windowed
// into bytes: rows of consecutive voxels a row at a time, as window_run does them; columns far apart (a cut across
// x) a block of rows at a time.
template <bool Signed>
[[gnu::always_inline]] inline void window_pixels(const int16_t* first, int64_t row_step, int64_t col_step, int32_t width, int32_t height,
                          Window w, unsigned char* __restrict img) {
    if (col_step == 1) {
        for (int32_t r = 0; r < height; ++r)
            window_voxels<Signed>(first + r * row_step, 1, width, w, img + int64_t{r} * width);
        return;
    }
    gather_rows(
        0, row_step, col_step, width, height,
        [w, first, img](int64_t px, int64_t v) {
            img[px] = w(Signed ? int32_t{first[v]} : int32_t{static_cast<uint16_t>(first[v])});
        },
        ahead_in(first));
}

[[gnu::always_inline]] inline void window_cut_each(const int16_t* first, int64_t row_step, int64_t col_step,
                                                   int32_t width, int32_t height, Window w, bool sign,
                                                   unsigned char* img) {
    if (sign)
        window_pixels<true>(first, row_step, col_step, width, height, w, img);
    else
        window_pixels<false>(first, row_step, col_step, width, height, w, img);
}
KZ_ISA_AVX2_OR_PLAIN(void, window_cut, window_cut_each,
                     (const int16_t* first, int64_t row_step, int64_t col_step, int32_t width, int32_t height,
                      Window w, bool sign, unsigned char* img),
                     (first, row_step, col_step, width, height, w, sign, img))

// A 16-bit cut and a byte cut of two volumes of the same dims across x in one pass: pixel (q, r) of both images is
// voxel first + r * row_step + q * col_step of its volume. Every voxel of either cut is on a cache line of its own;
// reading the two volumes' lines side by side keeps twice as many of them in flight as one cut after the other.
// Blocks of four rows: the rows of a column share their cache set (the plane step is a multiple of the page), so
// that more rows a block make the loads and the lines asked for ahead push one another out of that set.
constexpr int32_t kPairRows = 4, kPairAhead = 12;

[[gnu::always_inline]] inline void gather_pair_each(
    const int16_t* __restrict short_first, const unsigned char* __restrict byte_first, int64_t row_step,
    int64_t col_step, int32_t width, int32_t height, int16_t* __restrict shorts, unsigned char* __restrict bytes) {
    for (int32_t r = 0; r < height; r += kPairRows) {
        const int32_t rows = std::min(kPairRows, height - r);
        const int16_t* s = short_first + r * row_step;
        const unsigned char* b = byte_first + r * row_step;
        int16_t* si = shorts + int64_t{r} * width;
        unsigned char* bi = bytes + int64_t{r} * width;
        for (int32_t q = 0; q < width; ++q) {
            const int64_t at = q * col_step;
            if (q + kPairAhead < width)
                for (int32_t k = 0; k < rows; ++k) {
                    __builtin_prefetch(s + at + kPairAhead * col_step + k * row_step, 0, 2);
                    __builtin_prefetch(b + at + kPairAhead * col_step + k * row_step, 0, 2);
                }
            for (int32_t k = 0; k < rows; ++k) {
                si[int64_t{k} * width + q] = s[at + k * row_step];
                bi[int64_t{k} * width + q] = b[at + k * row_step];
            }
        }
    }
}

KZ_ISA_AVX2_OR_PLAIN(void, gather_pair, gather_pair_each,
                     (const int16_t* __restrict short_first, const unsigned char* __restrict byte_first,
                      int64_t row_step, int64_t col_step, int32_t width, int32_t height, int16_t* __restrict shorts,
                      unsigned char* __restrict bytes),
                     (short_first, byte_first, row_step, col_step, width, height, shorts, bytes))

void zero(int32_t* odims) {
    if (odims) odims[0] = odims[1] = 0;
}

bool orient_ok(int orient) { return orient >= 0 && orient <= 2; }

template <class T>
int fail(int32_t* odims, T** image) {
    zero(odims);
    if (image) *image = nullptr;
    return -1;
}

// Cut of a box at offset k0 or, for k1 > k0, the per-pixel largest (by key) over the offsets k0 .. k1
// (k1 beyond the box stops at its end). value(voxel index) gives the pixel value.
// The checks of such a cut and its box and planes p0 .. p1: 0 when there is an image to make (odims set), else
// what the cut returns (1 with no image for another orientation, -1 refused).
template <class T>
int open_cut(const int32_t* dims, bool have_input, const int32_t* xr, const int32_t* yr, const int32_t* zr,
             int orient, int32_t k0, int32_t k1, int32_t* odims, T** image, Cut& c, int32_t& p0, int32_t& p1) {
    zero(odims);
    if (!image || !odims) return -1;
    *image = nullptr;
    if (!have_input) return -1;
    if (!orient_ok(orient)) return kz::vols::dims_ok(dims) ? 1 : -1;
    if (!make_cut(dims, xr, yr, zr, orient, c)) return -1;
    p0 = plane_of(c, k0);
    if (p0 < 0) return -1;
    p1 = k1 <= k0 ? p0 : (plane_of(c, k1) < 0 ? c.hi[c.axis] : plane_of(c, k1));
    odims[0] = c.width;
    odims[1] = c.height;
    return 0;
}

template <class T, class Value, class Key, class Ahead>
int cut_box(const int32_t* dims, bool have_input, const int32_t* xr, const int32_t* yr, const int32_t* zr,
            int orient, int32_t k0, int32_t k1, int32_t* odims, T** image, Value value, Key key, Ahead ahead) {
    Cut c;
    int32_t p0 = 0, p1 = 0;
    if (const int r = open_cut(dims, have_input, xr, yr, zr, orient, k0, k1, odims, image, c, p0, p1); r != 0)
        return r;
    T* img = alloc_image<T>(c);
    if (!img) return -1;
    if (c.stride[c.col] == 1)
        each_pixel(c, p0, [&](int64_t px, int64_t v) { img[px] = value(v); });
    else
        gather_rows(corner_of(c, p0), c.stride[c.row], c.stride[c.col], c.width, c.height,
                    [&](int64_t px, int64_t v) { img[px] = value(v); }, ahead);
    for (int32_t p = p0 + 1; p <= p1; ++p)
        each_pixel(c, p, [&](int64_t px, int64_t v) {
            const T t = value(v);
            if (key(t) > key(img[px])) img[px] = t;
        });
    *image = img;
    return 1;
}

// out[q] = max(out[q], in[q]) for q < n. A function of its own: its count and pointers are values of its own, so
// that the stores through out (bytes may alias anything) do not make the compiler reload them, and the loop
// vectorises (with the wider vectors where isa() allows AVX2: one pair of forms per value type).
template <class T>
[[gnu::always_inline]] inline void max_into_each(T* __restrict out, const T* __restrict in, int64_t n) {
    for (int64_t q = 0; q < n; ++q) out[q] = std::max(out[q], in[q]);
}

// out[q] = max(out[q], a[q], b[q], c[q], d[q]) for q < n: four planes folded in per pass over the image, so that
// the image is read and written once for every four planes instead of once for each.
template <class T>
[[gnu::always_inline]] inline void max4_into_each(T* __restrict out, const T* __restrict a, const T* __restrict b,
                                                  const T* __restrict c, const T* __restrict d, int64_t n) {
    for (int64_t q = 0; q < n; ++q) out[q] = std::max(std::max(out[q], std::max(a[q], b[q])), std::max(c[q], d[q]));
}

#define KZ_MAX_INTO(T)                                                                                         \
    KZ_ISA_AVX2_OR_PLAIN(void, max_into, max_into_each, (T* __restrict out, const T* __restrict in, int64_t n),   \
                         (out, in, n))                                                                            \
    KZ_ISA_AVX2_OR_PLAIN(void, max4_into, max4_into_each,                                                         \
                         (T* __restrict out, const T* __restrict a, const T* __restrict b, const T* __restrict c, \
                          const T* __restrict d, int64_t n),                                                      \
                         (out, a, b, c, d, n))
KZ_MAX_INTO(uint8_t)
KZ_MAX_INTO(int16_t)
KZ_MAX_INTO(uint16_t)
#undef KZ_MAX_INTO

// The largest of the n entries of a contiguous run.
template <class T>
T run_max(const T* __restrict run, int64_t n) {
    T m = run[0];
    for (int64_t k = 1; k < n; ++k) m = std::max(m, run[k]);
    return m;
}

// The per-pixel largest value over the planes p0 .. p1 (absolute, inside the box) of a cut, into img (one T per
// pixel). The image rows are shared out among threads. Across y or z a part takes its rows in blocks that stay in
// the cache and runs over the planes for each block, four planes a pass, so that the volume is read plane by plane
// in memory order; across x every pixel is the largest of a contiguous run.
template <class T>
void slab_max(const Cut& c, const T* vol, int32_t p0, int32_t p1, T* img) {
    const int64_t w = c.width, planes = int64_t{p1} - p0 + 1;
    const int64_t row_step = c.stride[c.row], col_step = c.stride[c.col], plane_step = c.stride[c.axis];
    const int64_t first_row = c.lo[c.row], first_col = c.lo[c.col];
    const bool along_x = c.axis == 0;
    const int64_t block = std::max<int64_t>(1, (int64_t{512} << 10) / (w * static_cast<int64_t>(sizeof(T))));
    auto rows = [=](int64_t r0, int64_t r1, int) {
        const T* corner = vol + first_row * row_step + first_col * col_step;
        if (along_x) {
            for (int64_t r = r0; r < r1; ++r) {
                const T* row = corner + r * row_step + p0;
                for (int64_t q = 0; q < w; ++q) img[r * w + q] = run_max(row + q * col_step, planes);
            }
            return;
        }
        for (int64_t b0 = r0; b0 < r1; b0 += block) {
            const int64_t b1 = std::min(r1, b0 + block);
            const T* first = corner + int64_t{p0} * plane_step;
            for (int64_t r = b0; r < b1; ++r) std::copy_n(first + r * row_step, w, img + r * w);
            int64_t p = 1;
            for (; p + 4 <= planes; p += 4)
                for (int64_t r = b0; r < b1; ++r) {
                    const T* in = first + p * plane_step + r * row_step;
                    max4_into(img + r * w, in, in + plane_step, in + 2 * plane_step, in + 3 * plane_step, w);
                }
            for (; p < planes; ++p)
                for (int64_t r = b0; r < b1; ++r) max_into(img + r * w, first + p * plane_step + r * row_step, w);
        }
    };
    const int64_t h = c.height, work = h * w * planes;
    const int parts = static_cast<int>(std::min<int64_t>(h, kz::parts_for(work, int64_t{1} << 22)));
    kz::run_parts(std::max(parts, 1), h, rows);
}

// The box, planes and image of a slab projection (as cut_box checks them). false: no image (-1 for the caller).
bool slab_cut(const int32_t* dims, const int32_t* xr, const int32_t* yr, const int32_t* zr, int orient, int32_t k0,
              int32_t k1, Cut& c, int32_t& p0, int32_t& p1) {
    if (!make_cut(dims, xr, yr, zr, orient, c)) return false;
    p0 = plane_of(c, k0);
    if (p0 < 0) return false;
    p1 = k1 <= k0 ? p0 : (plane_of(c, k1) < 0 ? c.hi[c.axis] : plane_of(c, k1));
    return true;
}

}  // namespace

int KZvols_slice_char(const int32_t* dims, const unsigned char* vol, int orient, int32_t index, int32_t* odims,
                      unsigned char** image) {
    zero(odims);
    if (!image || !odims) return -1;
    *image = nullptr;
    if (!vol || !kz::vols::dims_ok(dims)) return -1;
    if (!orient_ok(orient)) return 1;
    const int32_t xr[2] = {0, dims[0] - 1}, yr[2] = {0, dims[1] - 1}, zr[2] = {0, dims[2] - 1};
    Cut c;
    if (!make_cut(dims, xr, yr, zr, orient, c) || index < 0 || index >= dims[orient]) return -1;
    odims[0] = c.width;
    odims[1] = c.height;
    unsigned char* img = alloc_image<unsigned char>(c);
    if (!img) return -1;
    if (orient == 2) {
        std::memcpy(img, vol + index * c.stride[2], static_cast<std::size_t>(c.stride[2]));
    } else if (orient == 1) {
        for (int32_t r = 0; r < c.height; ++r)
            std::memcpy(img + int64_t{r} * dims[0], vol + int64_t{r} * c.stride[2] + int64_t{index} * dims[0],
                        static_cast<std::size_t>(dims[0]));
    } else {
        gather_rows(corner_of(c, index), c.stride[c.row], c.stride[c.col], c.width, c.height,
                    [img, vol](int64_t px, int64_t v) { img[px] = vol[v]; }, ahead_in(vol));
    }
    *image = img;
    return 1;
}

int KZvols_slice_short(const int32_t* dims, const int16_t* vol, const int32_t* xr, const int32_t* yr,
                       const int32_t* zr, int orient, int32_t k, int32_t* odims, int16_t** image) {
    return cut_box(dims, vol != nullptr, xr, yr, zr, orient, k, k, odims, image,
                   [vol](int64_t v) { return vol[v]; }, [](int16_t a) { return int32_t{a}; }, ahead_in(vol));
}


int KZvols_slice_short2char(const int32_t* dims, const int16_t* vol, int sign, const int32_t* xr,
                            const int32_t* yr, const int32_t* zr, const int32_t* window, int orient, int32_t k,
                            int32_t* odims, unsigned char** image) {
    if (!window) return fail(odims, image);
    Cut c;
    int32_t p = 0, last = 0;
    if (const int r = open_cut(dims, vol != nullptr, xr, yr, zr, orient, k, k, odims, image, c, p, last); r != 0)
        return r;
    unsigned char* img = alloc_image<unsigned char>(c);
    if (!img) return -1;
    window_cut(vol + corner_of(c, p), c.stride[c.row], c.stride[c.col], c.width, c.height, Window(window), sign != 0,
               img);
    *image = img;
    return 1;
}

int KZvols_slice_float(const int32_t* dims, const int16_t* vol, int sign, const int32_t* xr, const int32_t* yr,
                       const int32_t* zr, int orient, int32_t k, int32_t* odims, float** image) {
    return cut_box(dims, vol != nullptr, xr, yr, zr, orient, k, k, odims, image,
                   [&](int64_t v) { return static_cast<float>(value_of(vol, v, sign)); }, [](float a) { return a; },
                   ahead_in(vol));
}

int KZvols_slice_short_mip(int32_t nx, int32_t ny, int32_t nz, const int16_t* vol, int sign, const int32_t* xr,
                           const int32_t* yr, const int32_t* zr, int orient, int32_t k0, int32_t k1,
                           int32_t* odims, int16_t** image) {
    const int32_t dims[3] = {nx, ny, nz};
    if (k1 <= k0)
        return cut_box(dims, vol != nullptr, xr, yr, zr, orient, k0, k1, odims, image,
                       [vol](int64_t v) { return vol[v]; },
                       [sign](int16_t a) { return sign ? int32_t{a} : int32_t{static_cast<uint16_t>(a)}; },
                       ahead_in(vol));
    // a slab: the largest value (signed or not) of every pixel as the slab projections take it, the volume read
    // plane by plane in blocks of rows, or runs along x
    Cut c;
    int32_t p0 = 0, p1 = 0;
    if (const int r = open_cut(dims, vol != nullptr, xr, yr, zr, orient, k0, k1, odims, image, c, p0, p1); r != 0)
        return r;
    int16_t* img = alloc_image<int16_t>(c);
    if (!img) return -1;
    if (sign)
        slab_max(c, vol, p0, p1, img);
    else
        slab_max(c, reinterpret_cast<const uint16_t*>(vol), p0, p1, reinterpret_cast<uint16_t*>(img));
    *image = img;
    return 1;
}

int KZvols_slice_volume2imgchar(int32_t nx, int32_t ny, int32_t nz, const int16_t* vol, int sign,
                                const int32_t* xr, const int32_t* yr, const int32_t* zr, const int32_t* window,
                                int orient, int32_t k0, int32_t k1, int32_t* odims, unsigned char** image) {
    if (!window) return fail(odims, image);
    zero(odims);
    if (!image || !odims) return -1;
    *image = nullptr;
    const int32_t dims[3] = {nx, ny, nz};
    if (!vol) return -1;
    if (!orient_ok(orient)) return kz::vols::dims_ok(dims) ? 1 : -1;
    Cut c;
    int32_t p0 = 0, p1 = 0;
    if (!slab_cut(dims, xr, yr, zr, orient, k0, k1, c, p0, p1)) return -1;
    const int64_t n = int64_t{c.width} * c.height;
    unsigned char* img = alloc_image<unsigned char>(c);
    int16_t* best = alloc_image<int16_t>(c);
    if (!img || !best) {
        std::free(img);
        std::free(best);
        return -1;
    }
    // the window never lowers a larger value, so the largest byte is the byte of the largest value
    if (sign)
        slab_max(c, vol, p0, p1, best);
    else
        slab_max(c, reinterpret_cast<const uint16_t*>(vol), p0, p1, reinterpret_cast<uint16_t*>(best));
    const Window w(window);
    window_run(best, 1, n, w, sign != 0, img);
    std::free(best);
    odims[0] = c.width;
    odims[1] = c.height;
    *image = img;
    return 1;
}

int KZvols_slice_roivol2img(const int32_t* dims, const unsigned char* vol, int orient, int32_t a, int32_t b,
                            int32_t* odims, unsigned char** image) {
    zero(odims);
    if (!image || !odims) return -1;
    *image = nullptr;
    if (!vol || !kz::vols::dims_ok(dims)) return -1;
    if (!orient_ok(orient)) return 1;
    const int32_t xr[2] = {0, dims[0] - 1}, yr[2] = {0, dims[1] - 1}, zr[2] = {0, dims[2] - 1};
    Cut c;
    make_cut(dims, xr, yr, zr, orient, c);
    odims[0] = c.width;
    odims[1] = c.height;
    unsigned char* img = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(int64_t{c.width} * c.height), 1));
    if (!img) return -1;
    const int32_t last = dims[orient] - 1;
    a = a < 0 ? 0 : a;
    b = b > last ? last : b;
    if (a <= b) slab_max(c, vol, a, b, img);
    *image = img;
    return 1;
}

int kz::vols::slice_short_and_bytes(const int32_t* dims, const int16_t* vol, const unsigned char* bytes, int orient,
                                    int32_t index, int32_t* odims, int16_t** shorts, unsigned char** cut) {
    if (cut) *cut = nullptr;
    if (!cut || !bytes || !kz::vols::dims_ok(dims)) return fail(odims, shorts);
    const int32_t xr[2] = {0, dims[0] - 1}, yr[2] = {0, dims[1] - 1}, zr[2] = {0, dims[2] - 1};
    if (orient != 0) {
        // rows of consecutive voxels: each cut as it is made alone
        int32_t cd[2] = {0, 0};
        const int r = KZvols_slice_short(dims, vol, xr, yr, zr, orient, index, odims, shorts);
        if (r != 1 || !*shorts) return r;
        if (KZvols_slice_char(dims, bytes, orient, index, cd, cut) == 1 && *cut) return 1;
        std::free(*shorts);
        return fail(odims, shorts);
    }
    Cut c;
    int32_t p = 0, last = 0;
    if (const int r = open_cut(dims, vol != nullptr, xr, yr, zr, orient, index, index, odims, shorts, c, p, last);
        r != 0)
        return r;
    int16_t* s = alloc_image<int16_t>(c);
    unsigned char* b = alloc_image<unsigned char>(c);
    if (!s || !b) {
        std::free(s);
        std::free(b);
        return fail(odims, shorts);
    }
    const int64_t first = corner_of(c, p);
    gather_pair(vol + first, bytes + first, c.stride[c.row], c.stride[c.col], c.width, c.height, s, b);
    *shorts = s;
    *cut = b;
    return 1;
}

void kz::vols::window_shorts(const int16_t* values, int64_t n, int sign, const int32_t* window, unsigned char* out) {
    if (values && out && window && n > 0) window_run(values, 1, n, Window(window), sign != 0, out);
}
