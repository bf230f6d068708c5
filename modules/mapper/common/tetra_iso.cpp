#include "tetra_iso.h"

#include <algorithm>
#include <memory>

#include "calc/KZcalc_geom.h"
#include "misc/KZmodule.h"

namespace {

// Cube corners: offsets of corners 0-7 from the cube's origin voxel.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The five tetrahedra of an even and of an odd cube, the central one last.
constexpr int kTetra[2][5][4] = {{{0, 1, 4, 3}, {7, 4, 6, 3}, {5, 6, 4, 1}, {2, 6, 1, 3}, {4, 1, 6, 3}},
                                 {{1, 5, 0, 2}, {6, 5, 2, 7}, {4, 5, 7, 0}, {3, 0, 7, 2}, {0, 5, 7, 2}}};

// Triangles by the inside corners (bit c for local corner c): up to two, each three edges (a, b).
struct Case {
    int count;
    int edge[2][3][2];
};
constexpr Case kCases[16] = {
    {0, {}},
    {1, {{{0, 1}, {0, 3}, {0, 2}}}},                                 // 0
    {1, {{{1, 0}, {1, 2}, {1, 3}}}},                                 // 1
    {2, {{{0, 2}, {1, 2}, {1, 3}}, {{0, 2}, {1, 3}, {0, 3}}}},       // 0 1
    {1, {{{2, 0}, {2, 3}, {2, 1}}}},                                 // 2
    {2, {{{0, 3}, {2, 3}, {2, 1}}, {{0, 3}, {2, 1}, {0, 1}}}},       // 0 2
    {2, {{{1, 0}, {2, 0}, {2, 3}}, {{1, 0}, {2, 3}, {1, 3}}}},       // 1 2
    {1, {{{3, 0}, {3, 2}, {3, 1}}}},                                 // all but 3
    {1, {{{3, 0}, {3, 1}, {3, 2}}}},                                 // 3
    {2, {{{0, 1}, {3, 1}, {3, 2}}, {{0, 1}, {3, 2}, {0, 2}}}},       // 0 3
    {2, {{{3, 0}, {1, 0}, {1, 2}}, {{3, 0}, {1, 2}, {3, 2}}}},       // 1 3
    {1, {{{2, 0}, {2, 1}, {2, 3}}}},                                 // all but 2
    {2, {{{2, 0}, {3, 0}, {3, 1}}, {{2, 0}, {3, 1}, {2, 1}}}},       // 2 3
    {1, {{{1, 0}, {1, 3}, {1, 2}}}},                                 // all but 1
    {1, {{{0, 1}, {0, 2}, {0, 3}}}},                                 // all but 0
    {0, {}},
};

// The nine directions (x, y, z steps) from the lower-keyed voxel of an edge to the other one.
int direction(int dx, int dy, int dz) {
    switch ((dz + 1) * 9 + (dy + 1) * 3 + (dx + 1)) {
        case 14: return 0;  // (1, 0, 0)
        case 15: return 1;  // (-1, 1, 0)
        case 16: return 2;  // (0, 1, 0)
        case 17: return 3;  // (1, 1, 0)
        case 19: return 4;  // (0, -1, 1)
        case 21: return 5;  // (-1, 0, 1)
        case 22: return 6;  // (0, 0, 1)
        case 23: return 7;  // (1, 0, 1)
        case 25: return 8;  // (0, 1, 1)
        default: return -1;
    }
}

bool inside(float v, float level) { return !(v < level); }

}  // namespace

KtetraEdges::KtetraEdges(int64_t nx, int64_t ny) : nx_(nx), plane_(nx * ny) {
    try {
        for (auto& s : slabs_) s.assign(static_cast<size_t>(9 * plane_), -1);
    } catch (const std::bad_alloc&) {
        for (auto& s : slabs_) s.clear();
    }
}

void KtetraEdges::clear(int s) {
    for (int32_t* p : used_[s]) *p = -1;
    used_[s].clear();
}

void KtetraEdges::layer(int64_t k) {
    if (k == k0_ + 1) {
        clear(0);
        std::swap(slabs_[0], slabs_[1]);
        std::swap(used_[0], used_[1]);
    } else if (k != k0_) {
        clear(0);
        clear(1);
    }
    k0_ = k;
}

void KtetraEdges::used(int32_t* slot) {
    const int s = slot >= slabs_[1].data() && slot < slabs_[1].data() + slabs_[1].size() ? 1 : 0;
    used_[s].push_back(slot);
}

int32_t* KtetraEdges::slot(int64_t a, int64_t b) {
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    const int64_t klo = lo / plane_, khi = hi / plane_;
    const int64_t rlo = lo - klo * plane_, rhi = hi - khi * plane_;
    const int64_t jlo = rlo / nx_, jhi = rhi / nx_;
    const int d = direction(static_cast<int>(rhi - jhi * nx_ - (rlo - jlo * nx_)), static_cast<int>(jhi - jlo),
                            static_cast<int>(khi - klo));
    const int64_t s = klo - k0_;
    if (d < 0 || s < 0 || s > 1) return nullptr;
    return slabs_[s].data() + 9 * rlo + d;
}

int KZtetra_triangulate(const float (*corners)[3], int, const int64_t* keys, const unsigned char* marks,
                        const float* values, float level, KtetraEdges* edges, KgeomBuilder* b, int* ntris) {
    *ntris = 0;
    const int code = marks[0] | marks[1] << 1 | marks[2] << 2 | marks[3] << 3;
    const Case& c = kCases[code];
    for (int t = 0; t < c.count; ++t) {
        int32_t idx[3];
        for (int e = 0; e < 3; ++e) {
            const int a = c.edge[t][e][0], bb = c.edge[t][e][1];
            int32_t* slot = edges->slot(keys[a], keys[bb]);
            if (slot && *slot >= 0) {
                idx[e] = *slot;
                continue;
            }
            // the point lies at t from the lower-keyed end
            const float s = (level - values[a]) / (values[bb] - values[a]);
            const bool forward = keys[a] < keys[bb];
            const float* pl = forward ? corners[a] : corners[bb];
            const float* ph = forward ? corners[bb] : corners[a];
            const float u = forward ? s : 1.0f - s;
            float p[3];
            for (int i = 0; i < 3; ++i) p[i] = pl[i] + (ph[i] - pl[i]) * u;
            idx[e] = b->point_count;
            if (KZgeom_add_points(b, p, nullptr, 1) != 1) return -1;
            if (slot) {
                *slot = idx[e];
                edges->used(slot);
            }
        }
        float tri[9];
        for (int e = 0; e < 3; ++e) std::copy_n(b->points + 3 * int64_t{idx[e]}, 3, tri + 3 * e);
        float area = 0, aspect = 0;
        KZcalc_measure_tri_sizeaspect(tri, &area, &aspect);
        if (area < 1e-20f || aspect > 99.0f) continue;
        if (KZgeom_add_trilist(b, idx) != 1) return -1;
        ++*ntris;
    }
    return 1;
}

int KZtetra_isosurface(int32_t nx, int32_t ny, int32_t nz, const float* x, const float* y, const float* z,
                       const float* values, float level, OMobj_id out, int* npoints, int* ntris) {
    *npoints = *ntris = 0;
    const int64_t n = int64_t{nx} * ny * nz;
    if (nx < 1 || ny < 1 || nz < 1) return 1;
    std::vector<unsigned char> mark;
    try {
        mark.assign(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    int64_t lo[3] = {nx - 1, ny - 1, nz - 1}, hi[3] = {0, 0, 0};
    for (int64_t k = 0, v = 0; k < nz; ++k)
        for (int64_t j = 0; j < ny; ++j)
            for (int64_t i = 0; i < nx; ++i, ++v)
                if (inside(values[v], level)) {
                    mark[static_cast<size_t>(v)] = 1;
                    lo[0] = std::min(lo[0], i), hi[0] = std::max(hi[0], i);
                    lo[1] = std::min(lo[1], j), hi[1] = std::max(hi[1], j);
                    lo[2] = std::min(lo[2], k), hi[2] = std::max(hi[2], k);
                }
    const int64_t dims[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max<int64_t>(lo[a] - 1, 0);
        hi[a] = std::min<int64_t>(hi[a] + 2, dims[a]);
    }
    KtetraEdges edges(nx, ny);
    std::unique_ptr<KgeomBuilder, decltype(&KZgeom_free)> b(KZgeom_create(0), &KZgeom_free);
    if (!edges.ok() || !b) return -1;
    const int64_t plane = int64_t{nx} * ny;
    int64_t count = 0, slabs = 0;
    try {
        KZmodule_progress progress;
        for (int64_t k = lo[2]; k <= hi[2] - 2; ++k) {
            edges.layer(k);
            for (int64_t j = lo[1]; j <= hi[1] - 2; ++j)
                for (int64_t i = lo[0]; i <= hi[0] - 2; ++i) {
                    int64_t key[8];
                    int sum = 0;
                    for (int c = 0; c < 8; ++c) {
                        key[c] = (i + kCorner[c][0]) + nx * (j + kCorner[c][1]) + plane * (k + kCorner[c][2]);
                        sum += mark[static_cast<size_t>(key[c])];
                    }
                    if (sum == 0 || sum == 8) continue;
                    const int parity = static_cast<int>((i % 2 + j % 2 + k % 2) % 2);
                    for (const auto& tet : kTetra[parity]) {
                        int64_t tk[4];
                        unsigned char tm[4];
                        float tv[4], tc[4][3];
                        int in = 0;
                        for (int q = 0; q < 4; ++q) {
                            tk[q] = key[tet[q]];
                            tm[q] = mark[static_cast<size_t>(tk[q])];
                            in += tm[q];
                        }
                        if (in == 0 || in == 4) continue;
                        for (int q = 0; q < 4; ++q) {
                            const int* o = kCorner[tet[q]];
                            tv[q] = values[tk[q]];
                            tc[q][0] = x[i + o[0]];
                            tc[q][1] = y[j + o[1]];
                            tc[q][2] = z[k + o[2]];
                        }
                        int made = 0;
                        if (KZtetra_triangulate(tc, in, tk, tm, tv, level, &edges, b.get(), &made) != 1) return -1;
                        count += made;
                    }
                }
            if (++slabs % 5 == 0) progress.at(static_cast<int>(slabs * 100 / std::max<int64_t>(hi[2] - lo[2], 1)));
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    *npoints = b->point_count;
    *ntris = static_cast<int>(count);
    KZgeom_set_output(out, b.get());
    return 1;
}
