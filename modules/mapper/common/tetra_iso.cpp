#include "tetra_iso.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "threads/threads.h"
#include "util_map.h"
#include "util_pool.h"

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

// One tetrahedron whose inside corners are `code` (bit c for local corner c; 1 to 14), with its four values: for
// each triangle of its case in order, the points on its three edges in order from point(a, b, t, index) (a the
// edge's first corner as the case table lists it; t() the level's place along the edge from a, to be asked only
// for a point not made yet), then kept(index) decides whether the triangle is kept and add(index) takes it.
// point and add answer false when out of memory. The number of triangles kept, or -1 out of memory.
template <class Point, class Kept, class Add>
inline int triangulate_case(int code, const float* value, float level, Point&& point, Kept&& kept, Add&& add) {
    const Case& c = kCases[code];
    int made = 0;
    for (int n = 0; n < c.count; ++n) {
        int32_t idx[3];
        for (int e = 0; e < 3; ++e) {
            const int a = c.edge[n][e][0], b = c.edge[n][e][1];
            if (!point(a, b, [&] { return (level - value[a]) / (value[b] - value[a]); }, idx[e])) return -1;
        }
        if (!kept(idx)) continue;
        if (!add(idx)) return -1;
        ++made;
    }
    return made;
}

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

// A voxel's key order (z, then y, then x) among the corners of one cube.
int corner_key(int c) { return kCorner[c][2] * 4 + kCorner[c][1] * 2 + kCorner[c][0]; }

// Everything about a cube that depends only on its parity and the inside marks of its corners: which of its five
// tetrahedra the level crosses, in order, with the inside marks of their local corners; and for each pair of cube
// corners the edge's slot: the slab (plane of its lower-keyed end), that end's corner and the direction.
struct CubeTables {
    struct Crossed {
        uint8_t count;
        uint8_t tet[5];   // in the parity's order
        uint8_t code[5];  // bit q for local corner q inside
    };
    Crossed cube[2][256];
    // the edge's slot: kind 0 / 1 an edge in the lower / upper plane (direction 0-3), 2 an edge between them
    // (direction 4-8, counted from 0), at the owner corner
    uint8_t kind[8][8], owner[8][8], dir[8][8];
    bool forward[8][8];  // the first corner is the lower-keyed one
    CubeTables() {
        for (int a = 0; a < 8; ++a)
            for (int b = 0; b < 8; ++b) {
                const int lo = corner_key(a) < corner_key(b) ? a : b, hi = lo == a ? b : a;
                forward[a][b] = lo == a;
                owner[a][b] = static_cast<uint8_t>(lo);
                const int d = direction(kCorner[hi][0] - kCorner[lo][0], kCorner[hi][1] - kCorner[lo][1],
                                        kCorner[hi][2] - kCorner[lo][2]);
                kind[a][b] = static_cast<uint8_t>(d >= 4 ? 2 : kCorner[lo][2]);
                dir[a][b] = static_cast<uint8_t>(d < 0 ? 0 : d >= 4 ? d - 4 : d);
            }
        for (int p = 0; p < 2; ++p)
            for (int code = 0; code < 256; ++code) {
                Crossed& t = cube[p][code];
                t.count = 0;
                for (int n = 0; n < 5; ++n) {
                    int tc = 0;
                    for (int q = 0; q < 4; ++q) tc |= (code >> kTetra[p][n][q] & 1) << q;
                    if (tc == 0 || tc == 15) continue;
                    t.tet[t.count] = static_cast<uint8_t>(n);
                    t.code[t.count++] = static_cast<uint8_t>(tc);
                }
            }
    }
};

const CubeTables& tables() {
    static const CubeTables t;
    return t;
}

// Padding past a plane of marks, so that whole 8-byte words can be read beyond the last row.
constexpr int64_t kPad = 16;

// Marks 1 inside (not below the level) for n values.
void marks(const float* v, int64_t n, float level, uint8_t* m) {
    for (int64_t i = 0; i < n; ++i) m[i] = !(v[i] < level);
}

uint64_t word(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// A point's code: >= 0 a point of the slab's own, <= -2 a point borrowed from the slab before (-1 none).
constexpr int32_t kNone = -1;
int32_t borrowed_code(size_t b) { return -2 - static_cast<int32_t>(b); }

// The edge slots of two neighbouring planes: four per voxel in each plane (the cube edges and face diagonals in
// the plane that start at it) and five per voxel for the edges between the planes, each holding its point's code
// plus one (0 none yet). The cubes of a row use only the edges between the planes that start at a voxel of their
// own row or of the next one: those slots are kept for two rows of voxels, row r at (r & 1), a row's cleared as
// the cubes move on to the row after it. The slots in use are listed so that moving on clears only them, and a
// slab done leaves them all cleared for the next slab to use.
class EdgeSlots {
public:
    EdgeSlots(int64_t plane, int64_t nx) {
        for (int s = 0; s < 3; ++s) {
            bytes_[s] = static_cast<size_t>(s == 2 ? 5 * 2 * nx : 4 * plane) * sizeof(int32_t);
            // cleared by writing zeros (new with value initialisation; a malloc and memset the compiler may turn
            // into calloc), not by calloc: the pages of a fresh calloc block are first read from the system's
            // shared page of zeros, and the first write into each then replaces it, which makes the system stop
            // every other thread of the pass to flush its address cache, once per page
            try {
                slots_[s] = new int32_t[bytes_[s] / sizeof(int32_t)]();
            } catch (const std::bad_alloc&) {
                release();
                throw;
            }
        }
    }
    ~EdgeSlots() { release(); }
    EdgeSlots(const EdgeSlots&) = delete;
    EdgeSlots& operator=(const EdgeSlots&) = delete;
    // Slots of the lower plane, the upper plane and between them (two rows, see above).
    int32_t* slots(int s) { return slots_[s]; }
    // A slot taken: in plane s, or (s 2) between the planes in the row kept at `row`.
    void use(int s, int row, int32_t offset) { used_[s == 2 ? 3 + row : s].push_back(offset); }
    const std::vector<int32_t>& used(int s) const { return used_[s]; }
    // The upper plane becomes the lower one.
    void next() {
        clear(0);
        clear_between(0);
        clear_between(1);
        std::swap(slots_[0], slots_[1]);
        std::swap(used_[0], used_[1]);
        std::swap(bytes_[0], bytes_[1]);
    }
    // The slots between the planes of the row kept at `row` (0 or 1) made free for another row.
    void clear_between(int row) { clear(3 + row, 2); }
    void clear_all() {
        clear(0);
        clear(1);
        clear_between(0);
        clear_between(1);
    }

private:
    void clear(int list, int s = -1) {
        int32_t* slots = slots_[s < 0 ? list : s];
        for (int32_t o : used_[list]) slots[o] = 0;
        used_[list].clear();
    }
    void release() {
        for (int s = 0; s < 3; ++s)
            delete[] slots_[s], slots_[s] = nullptr;
    }
    int32_t* slots_[3] = {nullptr, nullptr, nullptr};
    size_t bytes_[3] = {0, 0, 0};
    std::vector<int32_t> used_[5];  // planes 0 and 1; (2 unused); between the planes, rows kept at 0 and 1
};

// A growing list of values in blocks (of a multiple of three values, so that no point or triangle is split):
// it never moves what it holds, and holds at most one block more than it needs.
template <class T>
class Blocks {
public:
    static constexpr int kShift = 16;
    static constexpr size_t kBlock = size_t(3) << kShift;
    void push3(T a, T b, T c) {
        if (fill_ == kBlock || blocks_.empty()) {
            blocks_.emplace_back(new T[kBlock]);
            fill_ = 0;
        }
        T* p = blocks_.back().get() + fill_;
        p[0] = a, p[1] = b, p[2] = c;
        fill_ += 3;
    }
    // The n-th group of three.
    const T* three(size_t n) const { return blocks_[n >> kShift].get() + 3 * (n & ((size_t(1) << kShift) - 1)); }
    size_t threes() const { return blocks_.empty() ? 0 : ((blocks_.size() - 1) * kBlock + fill_) / 3; }
    // Copies everything out, block by block, releasing each block once copied.
    template <class F>
    void drain(F&& copy) {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            copy(blocks_[b].get(), b + 1 < blocks_.size() ? kBlock : fill_);
            blocks_[b].reset();
        }
        blocks_.clear();
        fill_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t fill_ = 0;
};

// What one slab of cube layers made: its own points in order of making, the points it shares with the slab
// before (on the first plane's edges, made there first) with their slots, its kept triangles in slab codes, and
// the points on its last plane's edges (slot, own index) for the slab after.
struct SlabResult {
    Blocks<float> points;
    std::vector<float> borrowed;
    std::vector<int32_t> borrowed_slot;
    Blocks<int32_t> tris;
    std::vector<std::pair<int32_t, int32_t>> last;
    bool failed = false;
};

struct Grid {
    int64_t nx, ny, nz;
    const float *x, *y, *z;
    float level;
};

// Whether the triangle a b c (x y z each) is kept (see KZtetra_keep_triangle): most are decided here from squared
// lengths and the cross product; only those near a limit are measured. Inlined into the pass, which so needs
// no copy of the corners.
[[gnu::always_inline]] inline bool keep_triangle(const float* a, const float* b, const float* c) {
    // Kept when the area is at least 1e-20 and the aspect at most 99 as measured; a triangle is kept here at
    // once when, with room to spare for the measurement's rounding: no side below sqrt(2e-20), the longest
    // side below 98 times the shortest, the doubled area (|cross product|) above sqrt(8e-20), and its square at
    // least 1e-6 times the longest side's fourth power (not flat: Heron's formula then loses no more than
    // 1e-7 of the area, and every height is far from 0).
    double e[3][3];
    for (int q = 0; q < 3; ++q) {
        e[0][q] = static_cast<double>(b[q]) - static_cast<double>(a[q]);
        e[1][q] = static_cast<double>(c[q]) - static_cast<double>(a[q]);
        e[2][q] = static_cast<double>(c[q]) - static_cast<double>(b[q]);
    }
    double sq[3];
    for (int s = 0; s < 3; ++s) sq[s] = e[s][0] * e[s][0] + e[s][1] * e[s][1] + e[s][2] * e[s][2];
    const double cx = e[0][1] * e[1][2] - e[0][2] * e[1][1], cy = e[0][2] * e[1][0] - e[0][0] * e[1][2],
                 cz = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    const double c2 = cx * cx + cy * cy + cz * cz;
    const double lo = std::min(sq[0], std::min(sq[1], sq[2])), hi = std::max(sq[0], std::max(sq[1], sq[2]));
    if (lo >= 2e-20 && hi < 9604.0 * lo && c2 >= 8e-20 && c2 >= 1e-6 * hi * hi) return true;
    float tri[9], area = 0, aspect = 0;
    std::copy_n(a, 3, tri);
    std::copy_n(b, 3, tri + 3);
    std::copy_n(c, 3, tri + 6);
    KZcalc_measure_tri_sizeaspect(tri, &area, &aspect);
    return !(area < 1e-20f || aspect > 99.0f);
}

// Cube layers [k0, k1) into r. A slab after the first starts with layer k0 - 1 worked only for the points on
// plane k0's edges, so that they are made by the same tetrahedron (and so come out the same) as in the slab before.
void work_slab(const Grid& g, KtetraPlanes& reader, int64_t k0, int64_t k1, EdgeSlots& edges, SlabResult& r,
               bool report) {
    const CubeTables& tab = tables();
    const int64_t nx = g.nx, ny = g.ny, plane = nx * ny, cx = nx - 1;
    std::vector<uint8_t> mk[2];
    for (auto& m : mk) m.assign(static_cast<size_t>(plane + kPad), 0);
    std::vector<uint8_t> mixed(static_cast<size_t>(cx + kPad), 0);
    // per cube corner: offset in its plane and its plane (0 lower, 1 upper)
    int64_t corner_off[8];
    int corner_dz[8];
    for (int c = 0; c < 8; ++c) corner_off[c] = kCorner[c][0] + nx * kCorner[c][1], corner_dz[c] = kCorner[c][2];
    // an edge's slot from the cube's origin voxel: kind, and the offset from that voxel's slots (between the
    // planes: from the slots of the voxel's column in the owner's row, and whether that row is the next one)
    int64_t slot_off[8][8];
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            const int o = tab.owner[a][b];
            slot_off[a][b] = tab.kind[a][b] == 2 ? 5 * kCorner[o][0] + tab.dir[a][b]
                                                 : 4 * corner_off[o] + tab.dir[a][b];
        }
    // the same for each edge of each tetrahedron of either parity (local corners la to lb), with its ends in the
    // order of their keys, so that a point is found from the cube without a chain of lookups
    struct EdgeRef {
        int64_t off;
        uint8_t s, forward, lo, hi, next_row;
    };
    EdgeRef edge_ref[2][5][4][4];
    for (int p = 0; p < 2; ++p)
        for (int n = 0; n < 5; ++n)
            for (int la = 0; la < 4; ++la)
                for (int lb = 0; lb < 4; ++lb) {
                    const int a = kTetra[p][n][la], b = kTetra[p][n][lb];
                    const bool fw = tab.forward[a][b];
                    const int o = tab.owner[a][b];
                    edge_ref[p][n][la][lb] = {slot_off[a][b], tab.kind[a][b], fw, static_cast<uint8_t>(fw ? a : b),
                                              static_cast<uint8_t>(fw ? b : a),
                                              static_cast<uint8_t>(kCorner[o][1])};
                }

    const int64_t first = k0 > 0 ? k0 - 1 : k0;
    const float* v[2] = {reader.plane(first), nullptr};
    marks(v[0], plane, g.level, mk[0].data());
    KZmodule_progress* progress = nullptr;
    std::unique_ptr<KZmodule_progress> own_progress;
    if (report) own_progress = std::make_unique<KZmodule_progress>(), progress = own_progress.get();
    for (int64_t k = first; k < k1; ++k) {
        const bool shadow = k < k0;
        v[1] = reader.plane(k + 1);
        marks(v[1], plane, g.level, mk[1].data());
        if (k > first) edges.next();
        int32_t* const slots[3] = {edges.slots(0), edges.slots(1), edges.slots(2)};
        const float zc[2] = {g.z[k], g.z[k + 1]};
        for (int64_t j = 0; j + 1 < ny; ++j) {
            // the row before this one is done with: its slots between the planes take the next row's
            edges.clear_between(static_cast<int>((j + 1) & 1));
            const int64_t between_row[2] = {5 * nx * (j & 1), 5 * nx * ((j + 1) & 1)};
            const uint8_t* r0 = mk[0].data() + j * nx;
            const uint8_t* r1 = r0 + nx;
            const uint8_t* r2 = mk[1].data() + j * nx;
            const uint8_t* r3 = r2 + nx;
            uint8_t* mx = mixed.data();
            // the layer before a slab makes only points on its upper face's edges: only cubes whose upper face
            // the level crosses have any
            if (shadow) kz::util::mixed_cells_row(r2, r3, r2, r3, cx, mx);
            else kz::util::mixed_cells_row(r0, r1, r2, r3, cx, mx);
            const float yc[2] = {g.y[j], g.y[j + 1]};
            for (int64_t i0 = 0; i0 < cx; i0 += 8) {
                uint64_t w = word(mx + i0);
                while (w) {
                    const int byte = __builtin_ctzll(w) >> 3;
                    w &= ~(uint64_t(0xff) << (8 * byte));
                    const int64_t i = i0 + byte, base = i + nx * j;
                    float val[8];
                    int code = 0;
                    for (int c = 0; c < 8; ++c) {
                        const int64_t at = base + corner_off[c];
                        code |= mk[corner_dz[c]][static_cast<size_t>(at)] << c;
                        val[c] = v[corner_dz[c]][at];
                    }
                    const int parity = static_cast<int>((i + j + k) & 1);
                    const CubeTables::Crossed& cube = tab.cube[parity][code];
                    const float xc[2] = {g.x[i], g.x[i + 1]};
                    for (int q = 0; q < cube.count; ++q) {
                        const int* tet = kTetra[parity][cube.tet[q]];
                        const EdgeRef(&refs)[4][4] = edge_ref[parity][cube.tet[q]];
                        const float tv[4] = {val[tet[0]], val[tet[1]], val[tet[2]], val[tet[3]]};
                        // a point: the one already on the grid edge's slot, or made at t from the lower-keyed end
                        auto point = [&](int la, int lb, auto t, int32_t& index) {
                            const EdgeRef& e = refs[la][lb];
                            const int s = e.s;
                            if (shadow && s != 1) return index = kNone, true;
                            const int64_t off = (s == 2 ? 5 * i + between_row[e.next_row] : 4 * base) + e.off;
                            int32_t& slot = slots[s][off];
                            if (slot != 0) return index = slot - 1, true;
                            const float f = t();
                            const int lo = e.lo, hi = e.hi;
                            const float u = e.forward ? f : 1.0f - f;
                            const float pl[3] = {xc[kCorner[lo][0]], yc[kCorner[lo][1]], zc[kCorner[lo][2]]};
                            const float ph[3] = {xc[kCorner[hi][0]], yc[kCorner[hi][1]], zc[kCorner[hi][2]]};
                            float p[3];
                            for (int c = 0; c < 3; ++c) p[c] = pl[c] + (ph[c] - pl[c]) * u;
                            if (shadow) {
                                index = borrowed_code(r.borrowed_slot.size());
                                r.borrowed.insert(r.borrowed.end(), p, p + 3);
                                r.borrowed_slot.push_back(static_cast<int32_t>(off));
                            } else {
                                const size_t n = r.points.threes();
                                if (n >= static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
                                r.points.push3(p[0], p[1], p[2]);
                                index = static_cast<int32_t>(n);
                            }
                            slot = index + 1;
                            edges.use(s, static_cast<int>((j + e.next_row) & 1), static_cast<int32_t>(off));
                            return true;
                        };
                        // the layer before a slab only makes the points it shares with the slab
                        auto kept = [&](const int32_t* idx) {
                            if (shadow) return false;
                            const float* p[3];
                            for (int e = 0; e < 3; ++e)
                                p[e] = idx[e] >= 0 ? r.points.three(static_cast<size_t>(idx[e]))
                                                   : r.borrowed.data() + 3 * int64_t{-2 - idx[e]};
                            return keep_triangle(p[0], p[1], p[2]);
                        };
                        auto add = [&](const int32_t* idx) {
                            r.tris.push3(idx[0], idx[1], idx[2]);
                            return true;
                        };
                        triangulate_case(cube.code[q], tv, g.level, point, kept, add);
                    }
                }
            }
        }
        std::swap(mk[0], mk[1]);
        v[0] = v[1];
        if (progress && (k - first + 1) % 5 == 0)
            progress->at(static_cast<int>((k - first + 1) * 100 / std::max<int64_t>(k1 - first, 1)));
    }
    for (int32_t o : edges.used(1)) r.last.emplace_back(o, edges.slots(1)[o] - 1);
}

// Reads planes straight out of a whole volume.
class VolumePlanes : public KtetraPlanes {
public:
    VolumePlanes(const float* v, int64_t plane) : v_(v), plane_(plane) {}
    const float* plane(int64_t k) override { return v_ + k * plane_; }

private:
    const float* v_;
    int64_t plane_;
};

// Writes the joined slabs into the field (as the geometry builder does: nodes, no node data, one "Tri" set).
int write(OMobj_id out, std::vector<SlabResult>& slabs, int64_t plane, int* npoints, int* ntris) {
    const size_t ns = slabs.size();
    std::vector<int64_t> point_at(ns + 1, 0), tri_at(ns + 1, 0);
    for (size_t s = 0; s < ns; ++s) {
        point_at[s + 1] = point_at[s] + static_cast<int64_t>(slabs[s].points.threes());
        tri_at[s + 1] = tri_at[s] + static_cast<int64_t>(slabs[s].tris.threes());
    }
    if (point_at[ns] > INT32_MAX || tri_at[ns] * 3 > INT32_MAX) return -1;
    // the borrowed points become the points the slab before made on the same edges
    std::vector<std::vector<int32_t>> global(ns);
    {
        std::vector<int32_t> at;
        for (size_t s = 1; s < ns; ++s) {
            if (slabs[s].borrowed_slot.empty()) continue;
            if (at.empty()) at.assign(static_cast<size_t>(4 * plane), kNone);
            for (auto [o, i] : slabs[s - 1].last) at[static_cast<size_t>(o)] = i;
            global[s].resize(slabs[s].borrowed_slot.size());
            for (size_t b = 0; b < global[s].size(); ++b) {
                const int32_t i = at[static_cast<size_t>(slabs[s].borrowed_slot[b])];
                if (i < 0) return -1;  // cannot be: the slab before made every point of its last plane
                global[s][b] = static_cast<int32_t>(point_at[s - 1] + i);
            }
            for (auto [o, i] : slabs[s - 1].last) at[static_cast<size_t>(o)] = kNone;
        }
    }
    const int np = static_cast<int>(point_at[ns]), nt = static_cast<int>(tri_at[ns]);
    // the blocks are filled at their final size (the connectivity in the type the field keeps it in) and
    // handed over to the field as they are
    std::unique_ptr<float, decltype(&std::free)> xyz(nullptr, &std::free);
    std::unique_ptr<xp_long, decltype(&std::free)> conn(nullptr, &std::free);
    if (np > 0) {
        xyz.reset(static_cast<float*>(kz::kit::large_malloc(sizeof(float) * 3 * static_cast<size_t>(np))));
        if (!xyz) return -1;
    }
    if (nt > 0) {
        conn.reset(static_cast<xp_long*>(kz::kit::large_malloc(sizeof(xp_long) * 3 * static_cast<size_t>(nt))));
        if (!conn) return -1;
    }
    kz::run_parts(static_cast<int>(ns), static_cast<int64_t>(ns), [&](int64_t, int64_t, int s) {
        float* p = xyz.get() + 3 * point_at[s];
        slabs[s].points.drain([&p](const float* from, size_t n) { p = std::copy_n(from, n, p); });
        const xp_long base = point_at[s];
        const std::vector<int32_t>& shared = global[s];
        xp_long* to = conn.get() + 3 * tri_at[s];
        slabs[s].tris.drain([&](const int32_t* t, size_t n) {
            for (size_t q = 0; q < n; ++q) *to++ = t[q] >= 0 ? base + t[q] : shared[static_cast<size_t>(-2 - t[q])];
        });
    });
    // as the geometry builder writes a field: the nodes, no node data, one "Tri" set
    kz::kit::ResizeHold hold;
    if (FLDset_nnodes(out, np) != 1) return 1;
    FLDset_node_data_ncomp(out, 0);
    if (FLDset_nspace(out, 3) != 1 || FLDset_coord_units(out, "") != 1) return 1;
    *npoints = np;
    *ntris = nt;
    if (np == 0) return 1;
    if (FLDset_coord(out, xyz.release(), 3 * int64_t{np}, OM_SET_ARRAY_FREE) != 1) return 1;
    if (FLDset_ncell_sets(out, 0) != 1) return 1;
    if (nt == 0) return 1;
    OMobj_id cs;
    if (FLDadd_cell_set(out, "Tri") != 1 || FLDget_cell_set(out, 0, &cs) != 1 || FLDset_ncells(cs, nt) != 1 ||
        FLDset_poly_flag(cs, 0) != 1)
        return 1;
    FLDset_node_connect_w(cs, conn.release(), 3 * int64_t{nt}, OM_SET_ARRAY_FREE);
    return 1;
}

}  // namespace

bool KZtetra_keep_triangle(const float* tri) { return keep_triangle(tri, tri + 3, tri + 6); }

int KZtetra_triangulate(const float (*corners)[3], int, const int32_t* keys, const unsigned char* marks,
                        const float* values, float level, KgeomEdgeHash** hash, KgeomBuilder* b, int* ntris) {
    *ntris = 0;
    const int code = (marks[0] != 0) | (marks[1] != 0) << 1 | (marks[2] != 0) << 2 | (marks[3] != 0) << 3;
    auto point = [&](int a, int c, auto t, int32_t& index) {
        float ends[6];
        std::copy_n(corners[a], 3, ends);
        std::copy_n(corners[c], 3, ends + 3);
        const int32_t pair[2] = {keys[a], keys[c]};
        index = KZgeom_hash_add_edgepoint(b, ends, t(), nullptr, hash, pair);
        return index >= 0;
    };
    auto kept = [&](const int32_t* idx) {
        float tri[9];
        for (int e = 0; e < 3; ++e) std::copy_n(b->points + 3 * int64_t{idx[e]}, 3, tri + 3 * e);
        return keep_triangle(tri, tri + 3, tri + 6);
    };
    auto add = [&](const int32_t* idx) { return KZgeom_add_trilist(b, idx) == 1; };
    const int made = triangulate_case(code, values, level, point, kept, add);
    if (made < 0) return -1;
    *ntris = made;
    return 1;
}

int KZtetra_isosurface_planes(int32_t nx, int32_t ny, int32_t nz, const float* x, const float* y, const float* z,
                              const KtetraReader& reader, float level, OMobj_id out, int* npoints, int* ntris) {
    *npoints = *ntris = 0;
    if (nx < 1 || ny < 1 || nz < 1) return 1;
    const Grid g{nx, ny, nz, x, y, z, level};
    const int64_t layers = nz - 1, plane = int64_t{nx} * ny;
    // slabs of at least eight layers (a slab after the first works the upper faces of one more for its shared
    // points), four per thread so that threads done early (fewer crossed cubes, or a core lost to another
    // program) take more, and a thread held up holds up only a small part
    const int threads = nx < 2 || ny < 2 || layers < 1 ? 0 : kz::parts_for(layers, 8);
    const int parts = threads <= 1 ? threads : static_cast<int>(std::min<int64_t>(4 * threads, layers / 8));
    std::vector<SlabResult> slabs;
    try {
        slabs.resize(static_cast<size_t>(parts));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::atomic<bool> failed{false};
    // the slots of the slabs at work: a slab takes cleared slots left by one done before it, so that no more are
    // made than slabs run at once
    auto make_slots = [plane, nx] { return std::make_unique<EdgeSlots>(plane, nx); };
    kz::util::ReusePool<EdgeSlots, decltype(make_slots)> pool(make_slots);
    if (parts > 0)
        kz::run_parts(parts, layers, [&](int64_t begin, int64_t end, int p) {
            try {
                std::unique_ptr<KtetraPlanes> planes = reader();
                if (!planes) throw std::bad_alloc();
                std::unique_ptr<EdgeSlots> edges = pool.take();
                work_slab(g, *planes, begin, end, *edges, slabs[static_cast<size_t>(p)], p == 0);
                edges->clear_all();
                pool.give(std::move(edges));
            } catch (const std::bad_alloc&) {
                failed = true;
                slabs[static_cast<size_t>(p)] = SlabResult();
            }
        });
    if (failed) return -1;
    try {
        if (write(out, slabs, plane, npoints, ntris) != 1) {
            *npoints = *ntris = 0;
            return -1;
        }
    } catch (const std::bad_alloc&) {
        *npoints = *ntris = 0;
        return -1;
    }
    return 1;
}

int KZtetra_isosurface(int32_t nx, int32_t ny, int32_t nz, const float* x, const float* y, const float* z,
                       const float* values, float level, OMobj_id out, int* npoints, int* ntris) {
    const int64_t plane = int64_t{nx} * ny;
    return KZtetra_isosurface_planes(
        nx, ny, nz, x, y, z, [values, plane] { return std::make_unique<VolumePlanes>(values, plane); }, level, out,
        npoints, ntris);
}
