// Float-volume filters of CT volumes: conversions, refinement along z, Gaussian and edge-keeping smoothing,
// Laplacians and the extremal plane Laplacian.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calc/KZcalc_stat.h"
#include "KZvols.h"
#include "vols_internal.h"

namespace {

using kz::vols::Geo;

// Calls f(index) for every voxel at least r voxels away from each face.
template <class F>
void each_inner(const Geo& g, int r, F&& f) {
    // With r = 2 and nx = 10, x runs from 2 to 7. A volume with fewer than 2r + 1 voxels along
    // some axis has no inner voxels, and f is not called.
    for (int32_t z = r; z <= g.nz - 1 - r; ++z)
        for (int32_t y = r; y <= g.ny - 1 - r; ++y)
            for (int32_t x = r; x <= g.nx - 1 - r; ++x) f(g.at(x, y, z));
}

void copy_volume(const Geo& g, const float* src, float* dst) {
    // The test avoids a memcpy of an array onto itself, which is undefined for overlapping memory.
    if (src != dst) std::memcpy(dst, src, static_cast<std::size_t>(g.count()) * sizeof(float));
}

// Gaussian weights by sorted absolute offsets.
float gauss3(int a, int b, int c) {
    // Indexed by the number of non-zero offsets: centre, face, edge, corner. Over the 27 voxels,
    // 1, 6, 12 and 8 times these weights add up to 1 within rounding, so flat regions keep their
    // value.
    static const float w[4] = {0.196217f, 0.070726f, 0.025493f, 0.009189f};
    return w[(a != 0) + (b != 0) + (c != 0)];
}

float gauss5(int a, int b, int c) {
    // Sorting the absolute offsets maps all mirrored and permuted positions to one entry: (2, -1,
    // 0) becomes {0, 1, 2}. The table covers every offset from -2 to 2, and its weights over the
    // 125 voxels also add up to 1 within rounding.
    int o[3] = {std::abs(a), std::abs(b), std::abs(c)};
    std::sort(o, o + 3);
    static const struct {
        int o[3];
        float w;
    } table[] = {{{0, 0, 0}, 0.028584f}, {{0, 0, 1}, 0.022148f}, {{0, 0, 2}, 0.010303f}, {{0, 1, 1}, 0.017161f},
                 {{0, 1, 2}, 0.007983f}, {{0, 2, 2}, 0.003714f}, {{1, 1, 1}, 0.013297f}, {{1, 1, 2}, 0.006186f},
                 {{1, 2, 2}, 0.002878f}, {{2, 2, 2}, 0.001339f}};
    for (const auto& t : table)
        if (t.o[0] == o[0] && t.o[1] == o[1] && t.o[2] == o[2]) return t.w;
    return 0.0f;
}

// ---- sub-neighbourhoods of the edge-keeping smoothing ----
struct Offset {
    int dx, dy, dz;
};
using Pattern = std::vector<Offset>;

const int kSides[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
const int kOctants[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// The offset along a side's axis by d and within the layer by (u, w) on the two other axes.
Offset side_offset(const int* s, int d, int u, int w) {
    // The two other axes follow in cyclic order. For the side (0, -1, 0) with d = 2, u = 1, w = 0
    // the axis is y, u goes to z and w to x, which gives (0, -2, 1).
    const int axis = s[0] ? 0 : (s[1] ? 1 : 2);
    const int sign = s[axis];
    int o[3];
    o[axis] = sign * d;
    o[(axis + 1) % 3] = u;
    o[(axis + 2) % 3] = w;
    return {o[0], o[1], o[2]};
}

// Builds the candidate neighbourhoods for radius r: the 3 x 3 x 3 cube when r >= 2, six that
// extend towards a face and eight that extend towards a corner. Each holds the centre voxel and
// stays within r voxels of it, which the margins in minrange_plane rely on. Radius 1 gives 14
// patterns, radius 2 and 3 give 15.
std::vector<Pattern> build_patterns(int r) {
    std::vector<Pattern> out;
    if (r >= 2) {
        Pattern cube;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) cube.push_back({dx, dy, dz});
        out.push_back(cube);
    }
    for (const auto& s : kSides) {
        Pattern p{{0, 0, 0}};
        // For radius 1 the side pattern is the centre and a five-voxel cross in the next layer;
        // for larger radii it is the centre and r full 3 x 3 layers, 19 voxels for r = 2 and 28
        // for r = 3.
        if (r == 1) {
            p.push_back(side_offset(s, 1, 0, 0));
            p.push_back(side_offset(s, 1, -1, 0));
            p.push_back(side_offset(s, 1, 1, 0));
            p.push_back(side_offset(s, 1, 0, -1));
            p.push_back(side_offset(s, 1, 0, 1));
        } else {
            for (int d = 1; d <= r; ++d)
                for (int u = -1; u <= 1; ++u)
                    for (int w = -1; w <= 1; ++w) p.push_back(side_offset(s, d, u, w));
        }
        out.push_back(p);
    }
    for (const auto& o : kOctants) {
        Pattern p;
        // Successive 2 x 2 x 2 blocks along the diagonal share a corner, which would otherwise
        // count twice in the mean. For r = 2 the 16 candidates leave 15 voxels, for r = 3 the 24
        // leave 22.
        auto add = [&p](Offset q) {
            for (const auto& e : p)
                if (e.dx == q.dx && e.dy == q.dy && e.dz == q.dz) return;
            p.push_back(q);
        };
        for (int c = 0; c < r; ++c)
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) add({o[0] * (c + i), o[1] * (c + j), o[2] * (c + k)});
        out.push_back(p);
    }
    return out;
}

const std::vector<Pattern>& patterns(int r) {
    // All three sets are built on the first call, whatever r is, and then shared. Initialisation
    // of local statics is thread-safe in C++11 and later.
    static const std::vector<Pattern> p1 = build_patterns(1), p2 = build_patterns(2), p3 = build_patterns(3);
    return r == 1 ? p1 : (r == 2 ? p2 : p3);
}

// Filters one plane. src must hold 2r + 1 planes with the one to filter in the middle, and dst
// receives a single plane. Each inner voxel becomes the mean of the pattern around it with the
// smallest range value, so that a pattern lying on one side of an edge is preferred to one
// crossing it.
void minrange_plane(const int32_t* dims, int r, const float* src, float* dst) {
    if (!dims || !src || !dst || dims[0] <= 0 || dims[1] <= 0) return;
    const Geo g(dims);
    const float* centre = src + g.sz * r;
    // Voxels closer than r to the plane's border are not filtered and keep this copy.
    std::memcpy(dst, centre, static_cast<std::size_t>(g.sz) * sizeof(float));
    const auto& pats = patterns(r);
    // The patterns become index offsets once per plane, as they depend on the volume's row and
    // plane sizes.
    std::vector<std::vector<int64_t>> offs;
    for (const auto& p : pats) {
        std::vector<int64_t> o;
        for (const auto& e : p) o.push_back(g.off(e.dx, e.dy, e.dz));
        offs.push_back(std::move(o));
    }
    // Must hold the largest pattern, which is 28 voxels (a side pattern for radius 3); a larger
    // radius would need more room.
    float vals[32];
    for (int32_t y = r; y <= g.ny - 1 - r; ++y)
        for (int32_t x = r; x <= g.nx - 1 - r; ++x) {
            const int64_t c = g.at(x, y, 0) + g.sz * r;
            float best_range = 0.0f, best_mean = 0.0f;
            for (std::size_t k = 0; k < offs.size(); ++k) {
                const int n = static_cast<int>(offs[k].size());
                for (int i = 0; i < n; ++i) vals[i] = src[c + offs[k][static_cast<std::size_t>(i)]];
                float range = 0.0f, mean = 0.0f;
                KZcalc_array_fabs(n, vals, &range);
                KZcalc_array_average(n, vals, &mean);
                // On equal ranges the earlier pattern wins, so for radius 2 and 3 the cube, which
                // comes first, is kept in flat regions.
                if (k == 0 || range < best_range) {
                    best_range = range;
                    best_mean = mean;
                }
            }
            dst[g.at(x, y, 0)] = best_mean;
        }
}

// Sum, not mean, of the 27 voxels around c. c must be at least one voxel away from every face.
float box_sum(const float* src, int64_t c, const Geo& g) {
    float s = 0.0f;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) s += src[c + g.off(dx, dy, dz)];
    return s;
}

}  // namespace

void KZvols_short2float(const int32_t* dims, int sign, const int16_t* src, float* dst) {
    const int64_t n = kz::vols::voxels(dims);
    if (!src || !dst) return;
    // Without sign the same 16 bits are read as 0 .. 65535, so a stored -1 becomes 65535.
    for (int64_t i = 0; i < n; ++i)
        dst[i] = sign ? static_cast<float>(src[i]) : static_cast<float>(static_cast<uint16_t>(src[i]));
}

void KZvols_float2short(const int32_t* dims, int sign, const float* src, int16_t* dst) {
    const int64_t n = kz::vols::voxels(dims);
    if (!src || !dst) return;
    const double lo = sign ? -32768.0 : 0.0;
    for (int64_t i = 0; i < n; ++i) {
        // Truncation is towards zero: 2.9 gives 2 and -2.9 gives -2. The limits below are applied
        // before the cast, because converting a value outside the target's range is undefined.
        double v = std::trunc(static_cast<double>(src[i]));
        if (!(v >= lo)) v = lo;  // NaN too
        if (v > 32767.0) v = 32767.0;
        dst[i] = static_cast<int16_t>(v);
    }
}

int KZvols_interp_short2float(int32_t m, int clamp, const int32_t* dims, const double* z, const float* pct,
                              int sign, const int16_t* src, const int32_t* window, int32_t* odims, double** oz,
                              float** ovol) {
    if (!odims || !oz || !ovol) return -1;
    odims[0] = odims[1] = odims[2] = 0;
    *oz = nullptr;
    *ovol = nullptr;
    if (m <= 0 || !kz::vols::dims_ok(dims) || !z || !src || (clamp && (!pct || !window))) return -1;
    // With m = 3 and 4 source planes, 3 * 3 + 1 = 10 planes result, and source plane i lands at
    // plane 3i. The size is computed in 64 bits and refused if it does not fit the 32-bit odims.
    const int64_t nz2 = int64_t{m} * (dims[2] - 1) + 1;
    if (nz2 > INT32_MAX) return -1;
    const int64_t plane = int64_t{dims[0]} * dims[1];
    double* nzc = static_cast<double*>(std::malloc(static_cast<std::size_t>(nz2) * sizeof(double)));
    float* vol = static_cast<float*>(std::malloc(static_cast<std::size_t>(nz2 * plane) * sizeof(float)));
    if (!nzc || !vol) {
        std::free(nzc);
        std::free(vol);
        return -1;
    }
    auto conv = [sign](int16_t v) {
        return sign ? static_cast<float>(v) : static_cast<float>(static_cast<uint16_t>(v));
    };
    for (int32_t i = 0; i < dims[2]; ++i) {
        nzc[int64_t{m} * i] = z[i];
        const int16_t* s0 = src + plane * i;
        float* d0 = vol + plane * (int64_t{m} * i);
        for (int64_t p = 0; p < plane; ++p) d0[p] = conv(s0[p]);
        // The last source plane has no successor to interpolate towards; going on would read past
        // the end of z and src.
        if (i == dims[2] - 1) break;
        const int16_t* s1 = s0 + plane;
        for (int32_t j = 1; j < m; ++j) {
            nzc[int64_t{m} * i + j] = z[i] + (z[i + 1] - z[i]) * j / m;
            float* d = d0 + plane * j;
            // Plane j of a gap lies j / m of the way to the next source plane. With m = 4 and j =
            // 1, values 100 and 200 give 125.
            const float t = static_cast<float>(j) / static_cast<float>(m);
            for (int64_t p = 0; p < plane; ++p) {
                const float a = conv(s0[p]);
                d[p] = a + (conv(s1[p]) - a) * t;
            }
        }
    }
    if (clamp) {
        // The two percentages may come in either order. A window of 100 .. 300 with 10 and 90
        // percent limits the values to 120 .. 280.
        const float plo = std::min(pct[0], pct[1]), phi = std::max(pct[0], pct[1]);
        const double span = static_cast<double>(window[1]) - window[0];
        const float lo = static_cast<float>(plo * 0.01 * span + window[0]);
        const float hi = static_cast<float>(phi * 0.01 * span + window[0]);
        for (int64_t p = 0; p < nz2 * plane; ++p) vol[p] = std::clamp(vol[p], lo, hi);
    }
    odims[0] = dims[0];
    odims[1] = dims[1];
    odims[2] = static_cast<int32_t>(nz2);
    *oz = nzc;
    *ovol = vol;
    return 1;
}

void KZvols_filter_gauss(const int32_t* dims, int kernel, const float* src, float* dst) {
    if (!kz::vols::dims_ok(dims) || !src || !dst) return;
    const Geo g(dims);
    // Voxels within r of a face keep their source value, as does the whole volume for a kernel
    // other than 1 or 2.
    copy_volume(g, src, dst);
    if (kernel != 1 && kernel != 2) return;
    const int r = kernel;
    std::vector<int64_t> offs;
    std::vector<float> w;
    for (int dz = -r; dz <= r; ++dz)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                offs.push_back(g.off(dx, dy, dz));
                w.push_back(r == 1 ? gauss3(dx, dy, dz) : gauss5(dx, dy, dz));
            }
    each_inner(g, r, [&](int64_t c) {
        float s = 0.0f;
        // Neighbours come from src and results go to dst, so the arrays must be separate for
        // filtered values not to feed into later voxels.
        for (std::size_t k = 0; k < offs.size(); ++k) s += w[k] * src[c + offs[k]];
        dst[c] = s;
    });
}

void KZvols_filter_minrange_plane1(const int32_t* dims, const float* src, float* dst) {
    minrange_plane(dims, 1, src, dst);
}
void KZvols_filter_minrange_plane2(const int32_t* dims, const float* src, float* dst) {
    minrange_plane(dims, 2, src, dst);
}
void KZvols_filter_minrange_plane3(const int32_t* dims, const float* src, float* dst) {
    minrange_plane(dims, 3, src, dst);
}

void KZvols_filter_minrange(const int32_t* dims, int radius, const float* src, float* dst) {
    if (!kz::vols::dims_ok(dims) || !src || !dst) return;
    const Geo g(dims);
    copy_volume(g, src, dst);
    if (radius < 1 || radius > 3) return;
    // The pointer passed is the first plane of the slab, radius planes before z. The first and
    // last radius planes are not visited and keep the copy.
    for (int32_t z = radius; z <= g.nz - 1 - radius; ++z)
        minrange_plane(dims, radius, src + g.sz * (z - radius), dst + g.sz * z);
}

void KZvols_filter_laplacian(const int32_t* dims, int kind, const float* src, float* dst) {
    if (!kz::vols::dims_ok(dims) || !src || !dst) return;
    const Geo g(dims);
    // Voxels near the faces stay 0, unlike in the smoothing filters, which keep the source value
    // there. As dst is cleared before src is read, the two must be separate arrays.
    std::memset(dst, 0, static_cast<std::size_t>(g.count()) * sizeof(float));
    if (kind >= 1 && kind <= 3) {
        // kind 1: face neighbours, 2: face and edge neighbours, 3: all 26.
        std::vector<int64_t> offs;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int n = (dx != 0) + (dy != 0) + (dz != 0);
                    if (n >= 1 && n <= kind) offs.push_back(g.off(dx, dy, dz));
                }
        // The centre is weighted by the number of neighbours, 6, 18 or 26, so a constant region
        // gives 0.
        const double centre = static_cast<double>(offs.size());
        each_inner(g, 1, [&](int64_t c) {
            float s = 0.0f;
            for (int64_t o : offs) s += src[c + o];
            dst[c] = static_cast<float>(s - centre * src[c]);
        });
    } else if (kind == 4) {
        // Kind 4 compares 3 x 3 x 3 boxes instead of single voxels. Boxes centred 3 voxels away
        // cover offsets 2 to 4 and touch the centre box without overlapping it, hence the margin
        // of 4 below.
        const int64_t o[6] = {g.off(3, 0, 0), g.off(-3, 0, 0), g.off(0, 3, 0),
                              g.off(0, -3, 0), g.off(0, 0, 3), g.off(0, 0, -3)};
        each_inner(g, 4, [&](int64_t c) {
            float s = 0.0f;
            for (int64_t k : o) s += box_sum(src, c + k, g);
            dst[c] = static_cast<float>(s - 6.0 * box_sum(src, c, g));
        });
    }
}

void KZvols_filter_extremal_laplacian(const int32_t* dims, int kind, const float* src, float* dst) {
    if (!kz::vols::dims_ok(dims) || !src || !dst) return;
    const Geo g(dims);
    copy_volume(g, src, dst);
    if (kind < 1 || kind > 3) return;
    // In-plane axes (u, w) of the y-z, x-z and x-y planes.
    const int planes[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    std::vector<int64_t> plus[3], minus[3];
    double centre_weight = 0.0;
    for (int p = 0; p < 3; ++p) {
        // Turns an in-plane step (u, w) into an index offset; the axis across plane p stays 0.
        auto off = [&](int u, int w) {
            int d[3] = {0, 0, 0};
            d[planes[p][0]] = u;
            d[planes[p][1]] = w;
            return g.off(d[0], d[1], d[2]);
        };
        if (kind == 1) {
            plus[p] = {off(1, 0), off(-1, 0), off(0, 1), off(0, -1)};
            minus[p] = {0};
            centre_weight = 4.0;
        } else if (kind == 2) {
            for (int w = -1; w <= 1; ++w)
                for (int u = -1; u <= 1; ++u)
                    if (u || w) plus[p].push_back(off(u, w));
            minus[p] = {0};
            centre_weight = 8.0;
        } else {
            // Kind 3 sums four 3 x 3 blocks around a central one. They hold 36 voxels against 9 in
            // the centre, so a weight of 4 balances the sum to 0 in flat regions.
            for (int w = -4; w <= 4; ++w)
                for (int u = -4; u <= 4; ++u) {
                    const int au = std::abs(u), aw = std::abs(w);
                    if ((au >= 2 && aw <= 1) || (au <= 1 && aw >= 2)) plus[p].push_back(off(u, w));
                    if (au <= 1 && aw <= 1) minus[p].push_back(off(u, w));
                }
            centre_weight = 4.0;
        }
    }
    // The blocks of kind 3 reach 4 voxels out, the other kinds 1. Voxels nearer to a face keep the
    // copied source value.
    const int r = kind == 3 ? 4 : 1;
    each_inner(g, r, [&](int64_t c) {
        float res[3];
        for (int p = 0; p < 3; ++p) {
            float s = 0.0f, m = 0.0f;
            for (int64_t o : plus[p]) s += src[c + o];
            for (int64_t o : minus[p]) m += src[c + o];
            res[p] = static_cast<float>(s - centre_weight * m);
        }
        // After sorting, the sign of the middle response shows which sign at least two of the
        // planes share, and the extreme on that side is taken: -5, -1, 3 gives -5, while -5, 1, 3
        // gives 3. A middle value of 0 takes the largest.
        std::sort(res, res + 3);
        dst[c] = res[1] < 0.0f ? res[0] : res[2];
    });
}
