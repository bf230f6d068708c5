// Iso-lines, iso-surfaces, cuts and contour bands: one pass over the cells, marching tetrahedra and
// triangles (marching squares for quads in iso-lines), new nodes shared through a hashed edge table; the
// iso-surface of a 3D grid goes cube by cube (marching cubes) with the new nodes indexed by grid edge.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "threads/threads.h"
#include "util_detail.h"
#include "util_map.h"

namespace kz::util {

using detail::EdgeTable;

namespace {

// Whether every entry of ids[0, len) is a node index below nnodes. Negative ids turn into large unsigned ones;
// no early exit, so the loop runs on vector registers.
template <class Id>
bool ids_below(const Id* ids, int64_t len, int64_t nnodes) {
    uint8_t bad = 0;
    for (int64_t i = 0; i < len; ++i)
        bad |= static_cast<uint64_t>(static_cast<int64_t>(ids[i])) >= static_cast<uint64_t>(nnodes);
    return !bad;
}

// The same for a whole connectivity list, large ones on all cores.
template <class Id>
bool nodes_in_range(const Id* conn, int64_t len, int64_t nnodes) {
    const int parts = kz::parts_for(len, int64_t(1) << 18);
    std::vector<uint8_t> ok(static_cast<size_t>(parts), 0);
    kz::run_parts(parts, len, [&](int64_t begin, int64_t end, int p) {
        ok[p] = ids_below(conn + begin, end - begin, nnodes);
    });
    return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

// Whether every node number of a set lies in [0, nnodes): known already, or checked.
bool set_in_range(const CellSet& cs, int64_t nnodes) {
    const int64_t len = cs.ncells * cs.nnodes;
    return cs.ids_in_range ||
           (cs.conn ? nodes_in_range(cs.conn, len, nnodes) : nodes_in_range(cs.conn32, len, nnodes));
}

// The mesh's layout; with ids also the node ids of its cells (callers that read every cell anyway check the
// ids of a block of cells just before its work, while the block is in the cache).
bool check_cells(const Mesh& mesh, bool ids = true) {
    if (mesh.nnodes < 0 || mesh.nsets < 0 || (mesh.nsets > 0 && !mesh.sets)) return false;
    if (mesh.nspace < 1 || mesh.nspace > 3) return false;
    if (mesh.grid_ndim != 0) {
        if (mesh.grid_ndim != 2 && mesh.grid_ndim != 3) return false;
        int64_t n = 1;
        for (int i = 0; i < mesh.grid_ndim; ++i) {
            if (mesh.grid_dims[i] < 2) return false;
            n *= mesh.grid_dims[i];
        }
        return n == mesh.nnodes;
    }
    for (int s = 0; s < mesh.nsets; ++s) {
        const CellSet& cs = mesh.sets[s];
        if (cs.ncells < 0) return false;
        if (cs.ncells == 0) continue;
        if (!(cs.conn || cs.conn32) || cs.nnodes < 1) return false;
        int need = cell_corner_count(cs.type);
        if (need > 0 && cs.nnodes < need) return false;
        if (ids && !set_in_range(cs, mesh.nnodes)) return false;
    }
    return true;
}

// The corners of cell c of a set as 64-bit node numbers: the set's own when it keeps them so, else the first
// ncorner (at most 8) widened into buf.
inline const int64_t* cell_corners(const CellSet& cs, int64_t c, int ncorner, int64_t* buf) {
    if (cs.conn) return cs.conn + c * cs.nnodes;
    const int32_t* p = cs.conn32 + c * cs.nnodes;
    for (int i = 0; i < ncorner && i < 8; ++i) buf[i] = p[i];
    return buf;
}

// Marks with 1 the nodes for which pred(value) holds.
template <class Pred>
bool classify(int dtype, const void* values, int64_t n, std::vector<uint8_t>& flag, Pred pred) {
    flag.resize(static_cast<size_t>(n));
    return detail::with_values(dtype, values, [&](auto* v) {
        kz::run_parts(kz::parts_for(n, int64_t(1) << 14), n, [&](int64_t begin, int64_t end, int) {
            for (int64_t i = begin; i < end; ++i) flag[i] = pred(static_cast<double>(v[i])) ? 1 : 0;
        });
    });
}

// Clips a tetrahedron to the nodes for which in(id) holds; nn(inside, outside) gives the node on that
// edge; emit(const int64_t[4]) receives each piece.
template <class In, class NewNode, class Emit>
inline void clip_tet(const int64_t* t, In&& in, NewNode&& nn, Emit&& emit) {
    int ins[4], outs[4], ni = 0, no = 0;
    for (int i = 0; i < 4; ++i) {
        if (in(t[i])) ins[ni++] = i;
        else outs[no++] = i;
    }
    if (ni == 0) return;
    if (ni == 4) { emit(t); return; }
    if (ni == 1) {
        const int64_t p = t[ins[0]];
        const int64_t tet[4] = {p, nn(p, t[outs[0]]), nn(p, t[outs[1]]), nn(p, t[outs[2]])};
        emit(tet);
        return;
    }
    int64_t prism[6];
    if (ni == 3) {
        const int64_t q = t[outs[0]], p = t[ins[0]], r = t[ins[1]], s = t[ins[2]];
        const int64_t w[6] = {p, r, s, nn(p, q), nn(r, q), nn(s, q)};
        std::copy(w, w + 6, prism);
    } else {
        const int64_t p = t[ins[0]], q = t[ins[1]], r = t[outs[0]], s = t[outs[1]];
        const int64_t w[6] = {p, nn(p, r), nn(p, s), q, nn(q, r), nn(q, s)};
        std::copy(w, w + 6, prism);
    }
    int64_t tets[12];
    detail::split_prism(prism, tets);
    for (int i = 0; i < 3; ++i) emit(tets + i * 4);
}

// The same for a triangle.
template <class In, class NewNode, class Emit>
inline void clip_tri(const int64_t* t, In&& in, NewNode&& nn, Emit&& emit) {
    int ins[3], outs[3], ni = 0, no = 0;
    for (int i = 0; i < 3; ++i) {
        if (in(t[i])) ins[ni++] = i;
        else outs[no++] = i;
    }
    if (ni == 0) return;
    if (ni == 3) { emit(t); return; }
    if (ni == 1) {
        const int64_t p = t[ins[0]];
        const int64_t tri[3] = {p, nn(p, t[outs[0]]), nn(p, t[outs[1]])};
        emit(tri);
        return;
    }
    // keep the corner order of the input triangle around the quad
    int64_t p = t[ins[0]], q = t[ins[1]];
    const int64_t r = t[outs[0]];
    if (ins[0] == 0 && ins[1] == 2) std::swap(p, q);  // inside corners 2, 0 follow each other
    const int64_t quad[4] = {p, q, nn(q, r), nn(p, r)};
    int64_t tris[6];
    detail::split_quad(quad, tris);
    emit(tris);
    emit(tris + 3);
}

// A cell's tetrahedra or triangles: solids split into tets, quads into triangles.
inline int pieces(int type, const int64_t* c, int64_t* buf) {
    if (cell_ndim(type) == 3) return detail::split_solid(type, c, buf);
    if (type == kTri) { std::copy(c, c + 3, buf); return 1; }
    if (type == kQuad) { detail::split_quad(c, buf); return 2; }
    return 0;
}

// Where the node on edge a-b lies at the level (t = 0 where both ends have the same value).
inline void edge_point(const Mesh& mesh, int64_t a, int64_t b, double va, double vb, double level,
                       Buffer<float>& pos) {
    const float t = vb != va ? static_cast<float>((level - va) / (vb - va)) : 0.0f;
    float pa[3], pb[3];
    mesh.position(a, pa);
    mesh.position(b, pb);
    for (int k = 0; k < 3; ++k) pos.push_back(pa[k] + t * (pb[k] - pa[k]));
}

// True when triangle p0-p1-p2 faces away from the point h (its corners 1 and 2 are then swapped).
inline bool faces_away(const float* p0, const float* p1, const float* p2, const float* h) {
    double e1[3], e2[3], d[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = p1[k] - p0[k];
        e2[k] = p2[k] - p0[k];
        d[k] = h[k] - p0[k];
    }
    const double x = e1[1] * e2[2] - e1[2] * e2[1];
    const double y = e1[2] * e2[0] - e1[0] * e2[2];
    const double z = e1[0] * e2[1] - e1[1] * e2[0];
    return x * d[0] + y * d[1] + z * d[2] < 0;
}

// Appends triangle n0-n1-n2 facing the node high; without positions (pos null) as it comes.
inline void add_triangle(Buffer<int64_t>& tris, const float* pos, const Mesh& mesh, int64_t n0, int64_t n1,
                         int64_t n2, int64_t high) {
    if (pos) {
        float h[3] = {0.0f, 0.0f, 0.0f};
        mesh.position(high, h);
        if (faces_away(pos + n0 * 3, pos + n1 * 3, pos + n2 * 3, h)) std::swap(n1, n2);
    }
    tris.push_back(n0);
    tris.push_back(n1);
    tris.push_back(n2);
}

// value > level over a run of values, as 0/1 bytes. Float values are compared as floats against the largest
// float not above the level, which gives the same answer as comparing in double and lets the loop run on
// vector registers; other types are compared in double.
template <class T>
struct Above {
    double level;
    explicit Above(double l) : level(l) {}
    void flags(const T* v, int64_t n, uint8_t* f) const {
        for (int64_t i = 0; i < n; ++i) f[i] = static_cast<double>(v[i]) > level;
    }
    static constexpr bool kBits = false;  // no bits(): the flags are packed from the bytes
    void bits(const T*, int64_t, uint64_t*) const {}
};
template <>
struct Above<float> {
    float below;  // the largest float <= level
    bool none = false;
    explicit Above(double level) {
        if (std::isnan(level)) {
            none = true;  // nothing compares greater than NaN
            below = 0;
            return;
        }
        if (level >= static_cast<double>(std::numeric_limits<float>::max())) {
            below = std::numeric_limits<float>::max();
            if (level >= std::numeric_limits<double>::infinity()) none = true;
            return;
        }
        if (level < -static_cast<double>(std::numeric_limits<float>::max())) {
            below = -std::numeric_limits<float>::infinity();
            return;
        }
        below = static_cast<float>(level);
        if (static_cast<double>(below) > level) below = std::nextafter(below, -std::numeric_limits<float>::infinity());
    }
    void flags(const float* v, int64_t n, uint8_t* f) const {
        if (none) {
            std::memset(f, 0, static_cast<size_t>(n));
            return;
        }
        const float b = below;
        int64_t i = 0;
        for (; i + 16 <= n; i += 16)
            for (int q = 0; q < 16; ++q) f[i + q] = v[i + q] > b;
        for (; i < n; ++i) f[i] = v[i] > b;
    }
#if defined(__SSE2__)
    // The flags as bits, bit i of word i / 64 for value i, over whole words (the bits past n clear): four values
    // a compare and a mask, without the bytes.
    static constexpr bool kBits = true;
    void bits(const float* v, int64_t n, uint64_t* w) const {
        const int64_t whole = n / 64, words = (n + 63) / 64;
        if (none) {
            std::memset(w, 0, static_cast<size_t>(words) * sizeof(uint64_t));
            return;
        }
        const __m128 b = _mm_set1_ps(below);
        for (int64_t x = 0; x < whole; ++x) {
            const float* p = v + 64 * x;
            uint64_t word = 0;
            for (int q = 0; q < 16; ++q)
                word |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(p + 4 * q), b))) << (4 * q);
            w[x] = word;
        }
        if (whole < words) {
            uint64_t word = 0;
            for (int64_t i = 64 * whole; i < n; ++i) word |= static_cast<uint64_t>(v[i] > below) << (i - 64 * whole);
            w[whole] = word;
        }
    }
#else
    static constexpr bool kBits = false;
    void bits(const float*, int64_t, uint64_t*) const {}
#endif
};

// The cells of a 3D structured grid as cubes (marching cubes): the table of the 256 above-level codes is built
// from the cube's faces rather than written out. On each face the edges whose ends lie on different sides of the
// level are joined in pairs, every run of corners above the level cut off by its own segment (a face whose two
// above corners lie on one diagonal so keeps them apart: the same rule seen from both cells that share the
// face, so that the surface has no cracks). The segments of the six faces close into loops, and each loop is
// split into triangles whose inner sides never join two nodes of one face. A segment runs with the above corners on its left, seen from outside the cell, so the fans'
// normals (right-hand rule) point to the higher values in a right-handed cell.
struct CubeTable {
    // corner c of the cell at (i + dx, j + dy, k + dz)
    static constexpr int dx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
    static constexpr int dy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static constexpr int dz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    // edges 0-3 along x, 4-7 along y, 8-11 along z, each from its lower corner
    static constexpr int ends[12][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}, {0, 3}, {1, 2},
                                        {4, 7}, {5, 6}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    // faces, their corners counter-clockwise seen from outside
    static constexpr int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    uint8_t ntris[256];
    uint8_t tri[256][12][3];  // the edges of each triangle's corners
    uint16_t cut[256];        // bit e: edge e is cut
    CubeTable() {
        int edge_of[8][8];
        for (auto& r : edge_of)
            for (int& e : r) e = -1;
        for (int e = 0; e < 12; ++e) edge_of[ends[e][0]][ends[e][1]] = edge_of[ends[e][1]][ends[e][0]] = e;
        for (int code = 0; code < 256; ++code) {
            auto up = [code](int c) { return (code >> c & 1) != 0; };
            cut[code] = 0;
            for (int e = 0; e < 12; ++e)
                if (up(ends[e][0]) != up(ends[e][1])) cut[code] = static_cast<uint16_t>(cut[code] | 1 << e);
            int next[12];
            for (int& n : next) n = -1;
            for (const auto& f : faces)
                for (int q = 0; q < 4; ++q) {
                    // the way into a run of above corners (f[q] below, f[q + 1] above) and out of it at edge l
                    if (up(f[q]) || !up(f[(q + 1) & 3])) continue;
                    int l = (q + 1) & 3;
                    while (up(f[(l + 1) & 3])) l = (l + 1) & 3;
                    next[edge_of[f[l]][f[(l + 1) & 3]]] = edge_of[f[q]][f[(q + 1) & 3]];
                }
            ntris[code] = 0;
            bool seen[12] = {};
            for (int e = 0; e < 12; ++e) {
                if (next[e] < 0 || seen[e]) continue;
                int loop[12], n = 0;
                for (int x = e; !seen[x]; x = next[x]) {
                    seen[x] = true;
                    loop[n++] = x;
                }
                int out[10][3];
                const int made = split(loop, n, code, out);
                for (int t = 0; t < made; ++t) {
                    uint8_t* tr = tri[code][ntris[code]++];
                    for (int q = 0; q < 3; ++q) tr[q] = static_cast<uint8_t>(out[t][q]);
                }
            }
        }
    }
    // Whether a triangle side may join the nodes on edges e and f: not two nodes of one face that its segments do
    // not join (on a face cut four times): the cell on the other side of the face might join them too, and the
    // side would then belong to four triangles.
    static bool may_join(int e, int f, int code) {
        auto up = [code](int c) { return (code >> c & 1) != 0; };
        for (const auto& face : faces) {
            int on = 0, cuts = 0;
            for (int q = 0; q < 4; ++q) {
                const int a = face[q], b = face[(q + 1) & 3];
                if (up(a) != up(b)) ++cuts;
                for (int x : {e, f})
                    if ((ends[x][0] == a && ends[x][1] == b) || (ends[x][0] == b && ends[x][1] == a)) ++on;
            }
            if (on == 2 && cuts == 4) return false;
        }
        return true;
    }
    // Triangles over the loop v[0..n) (in its order) whose inner sides all may join their nodes; their count.
    static int split(const int* v, int n, int code, int (*out)[3]) {
        if (n < 3) return 0;
        if (n == 3) {
            out[0][0] = v[0];
            out[0][1] = v[1];
            out[0][2] = v[2];
            return 1;
        }
        // the triangle on the side v[0]-v[n-1], its third corner v[k], then the two loops it leaves
        for (int k = 1; k < n - 1; ++k) {
            if ((k > 1 && !may_join(v[0], v[k], code)) || (k < n - 2 && !may_join(v[k], v[n - 1], code))) continue;
            int made = split(v, k + 1, code, out);
            if (k > 1 && made == 0) continue;
            int rest[12], m = 0;
            for (int q = k; q < n; ++q) rest[m++] = v[q];
            const int more = split(rest, m, code, out + made);
            if (m > 2 && more == 0) continue;
            out[made + more][0] = v[0];
            out[made + more][1] = v[k];
            out[made + more][2] = v[n - 1];
            return made + more + 1;
        }
        return 0;
    }
};

// Iso-surface of the cells of a 3D structured grid, cube by cube through CubeTable, in two passes over slabs of
// consecutive cell layers on the common threads. The new nodes are numbered by the grid edge they lie on: node
// row (j, k) (the nodes i + nx (j + ny k) of all i) owns the edges from its nodes towards +x, +y and +z, and the
// nodes of a row are its x-edge nodes, then its y-edge nodes, then its z-edge nodes, each in the order of i, rows
// one after another. The first pass takes the above-level flags of two node slices at a time, counts the cut edges
// of every node row and lists the cut cells (corners not all on one side; the others skipped eight at a time) with
// their codes; the counts give every row its first node and every slab the place of its triangles. The second
// pass makes the triangles of each slab's cut cells: along a row of cells, running counts of the cut edges of the
// four node rows it touches give the ids of its edges' nodes, and each node's edge is written by one cell only
// (the first that holds it, or the last along an axis for the edges at the grid's far end). The result does not
// depend on the split.
// The number of bits set (in a few plain operations: the processors the build targets need not have an
// instruction for it, and the library call is slower).
inline int64_t bits_set(uint64_t v) {
    v = v - (v >> 1 & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + (v >> 2 & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int64_t>((v * 0x0101010101010101ULL) >> 56);
}

struct CubeSlab {
    Buffer<int64_t> cut;    // its cut cells, in order
    Buffer<uint8_t> codes;  // and their above-level codes
    int64_t ntris = 0;
};

template <class T>
void grid_cubes(const Mesh& mesh, const T* val, double level, bool orient, Buffer<int64_t>* src, IsoResult& out,
                int nslab, const uint64_t* given) {
    static const CubeTable tab;
    const int64_t nx = mesh.grid_dims[0], ny = mesh.grid_dims[1], nz = mesh.grid_dims[2];
    if (nx < 2 || ny < 2 || nz < 2) return;
    const int64_t plane = nx * ny, cx = nx - 1, cy = ny - 1, layers = nz - 1, rows = ny * nz;
    // per node row: its cut x, y and z edges, then the id of the first node of each kind
    Buffer<int64_t> xs, ys, zs;
    xs.resize_for_overwrite(static_cast<size_t>(rows));
    ys.resize_for_overwrite(static_cast<size_t>(rows));
    zs.resize_for_overwrite(static_cast<size_t>(rows));
    std::vector<CubeSlab> slabs(static_cast<size_t>(nslab));

    // The flags as bits, a row of nodes in words words (bit i of the row: node i), at least one word past the
    // row's last node that stays 0; cells_words words hold a row of cells.
    const int64_t words = iso_row_words(nx), cells_words = (cx + 63) / 64, node_words = (nx + 63) / 64;
    const uint64_t last_cells = cx % 64 ? (uint64_t(1) << (cx % 64)) - 1 : ~uint64_t(0);
    kz::run_parts(nslab, layers, [&](int64_t k0, int64_t k1, int p) {
        CubeSlab& s = slabs[static_cast<size_t>(p)];
        std::vector<uint64_t> made0(given ? 0 : static_cast<size_t>(ny * words), 0), made1(made0.size(), 0);
        std::vector<uint8_t> row_flags(given ? 0 : static_cast<size_t>(64 * words), 0);
        const Above<T> above(level);
        // the flags of node slice k: the given ones in place, else made into f
        auto flags = [&](int64_t k, std::vector<uint64_t>& made) -> const uint64_t* {
            if (given) return given + k * ny * words;
            uint64_t* f = made.data();
            if constexpr (Above<T>::kBits) {
                for (int64_t j = 0; j < ny; ++j) above.bits(val + k * plane + j * nx, nx, f + j * words);
                return f;
            }
            for (int64_t j = 0; j < ny; ++j) {
                above.flags(val + k * plane + j * nx, nx, row_flags.data());
                uint64_t* w = f + j * words;
                const uint8_t* q = row_flags.data();
                for (int64_t x = 0; x < node_words; ++x, q += 64) {
                    uint64_t word = 0;
                    for (int b = 0; b < 8; ++b) {
                        uint64_t v;
                        std::memcpy(&v, q + 8 * b, 8);
                        word |= ((v * 0x0102040810204080ULL) >> 56) << (8 * b);  // eight 0/1 bytes to bits
                    }
                    w[x] = word;
                }
            }
            return f;
        };
        auto next = [](const uint64_t* r, int64_t x) { return r[x] >> 1 | r[x + 1] << 63; };  // bit i: node i + 1
        // the cut edges of the node rows of slice k (f its flags, g those of slice k + 1 or none)
        auto count = [&](int64_t k, const uint64_t* f, const uint64_t* g) {
            for (int64_t j = 0; j < ny; ++j) {
                const uint64_t* r = f + j * words;
                int64_t x = 0, y = 0, z = 0;
                for (int64_t w = 0; w < cells_words; ++w)
                    x += bits_set((r[w] ^ next(r, w)) & (w + 1 == cells_words ? last_cells : ~0ULL));
                if (j < cy)
                    for (int64_t w = 0; w < node_words; ++w) y += bits_set(r[w] ^ r[w + words]);
                if (g)
                    for (int64_t w = 0; w < node_words; ++w) z += bits_set(r[w] ^ g[j * words + w]);
                const size_t row = static_cast<size_t>(j + ny * k);
                xs[row] = x;
                ys[row] = y;
                zs[row] = z;
            }
        };
        const uint64_t* f0 = flags(k0, made0);
        int64_t ntris = 0;
        for (int64_t k = k0; k < k1; ++k) {
            const uint64_t* f1 = flags(k + 1, f0 == made0.data() ? made1 : made0);
            count(k, f0, f1);
            if (k + 1 == layers) count(k + 1, f1, nullptr);
            for (int64_t j = 0; j < cy; ++j) {
                const uint64_t* r0 = f0 + j * words;
                const uint64_t* r1 = r0 + words;
                const uint64_t* r2 = f1 + j * words;
                const uint64_t* r3 = r2 + words;
                const int64_t row_cell = cx * (j + cy * k);
                for (int64_t w = 0; w < cells_words; ++w) {
                    // the cube corners' flags of the word's 64 cells, in the order of the code's bits
                    const uint64_t m[8] = {r0[w], next(r0, w), next(r1, w), r1[w],
                                           r2[w], next(r2, w), next(r3, w), r3[w]};
                    // a cell is cut unless its eight corners are all above or all below
                    const uint64_t all = m[0] & m[1] & m[2] & m[3] & m[4] & m[5] & m[6] & m[7];
                    const uint64_t any = m[0] | m[1] | m[2] | m[3] | m[4] | m[5] | m[6] | m[7];
                    uint64_t cut = any & ~all;
                    if (w + 1 == cells_words) cut &= last_cells;
                    if (!cut) continue;
                    const size_t add = static_cast<size_t>(bits_set(cut));
                    int64_t* to = s.cut.extend_for_overwrite(add);
                    uint8_t* code_to = s.codes.extend_for_overwrite(add);
                    for (; cut; cut &= cut - 1) {
                        const int b = __builtin_ctzll(cut);
                        unsigned code = 0;
                        for (int c = 0; c < 8; ++c) code |= static_cast<unsigned>(m[c] >> b & 1) << c;
                        *to++ = row_cell + 64 * w + b;
                        *code_to++ = static_cast<uint8_t>(code);
                        ntris += tab.ntris[code];
                    }
                }
            }
            f0 = f1;
        }
        s.ntris = ntris;
    });
    int64_t nodes = 0;
    for (int64_t r = 0; r < rows; ++r) {
        const size_t q = static_cast<size_t>(r);
        const int64_t x = xs[q], y = ys[q], z = zs[q];
        xs[q] = nodes;
        ys[q] = nodes + x;
        zs[q] = nodes + x + y;
        nodes += x + y + z;
    }
    std::vector<int64_t> tri_at(static_cast<size_t>(nslab) + 1, 0);
    for (int p = 0; p < nslab; ++p) tri_at[p + 1] = tri_at[p] + slabs[static_cast<size_t>(p)].ntris;
    const int64_t total_tris = tri_at[static_cast<size_t>(nslab)];
    out.tris.resize_for_overwrite(static_cast<size_t>(3 * total_tris));
    out.node_a.resize_for_overwrite(static_cast<size_t>(nodes));
    out.node_b.resize_for_overwrite(static_cast<size_t>(nodes));
    if (src) src->resize_for_overwrite(static_cast<size_t>(total_tris));

    // a left-handed grid (an odd number of axes running backwards) has its triangles turned round: taken from the
    // axes of a grid given by them, else from the three edges of the grid's box at node 0, once for all cells so
    // that the surface stays consistently oriented even where a grid folds over itself
    bool flip = false;
    if (orient && !mesh.coord) {
        for (int a = 0; a < 3; ++a)
            if (mesh.axis[a] && mesh.axis[a][mesh.grid_dims[a] - 1] < mesh.axis[a][0]) flip = !flip;
    } else if (orient) {
        const float* o = mesh.coord;
        const float* px = o + 3 * (nx - 1);
        const float* py = o + 3 * (nx * (ny - 1));
        const float* pz = o + 3 * (plane * (nz - 1));
        const double u[3] = {double(px[0]) - o[0], double(px[1]) - o[1], double(px[2]) - o[2]};
        const double v[3] = {double(py[0]) - o[0], double(py[1]) - o[1], double(py[2]) - o[2]};
        const double w[3] = {double(pz[0]) - o[0], double(pz[1]) - o[1], double(pz[2]) - o[2]};
        flip = u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                   u[2] * (v[0] * w[1] - v[1] * w[0]) < 0;
    }
    const int second = flip ? 2 : 1, third = flip ? 1 : 2;
    int64_t corner[8];
    for (int c = 0; c < 8; ++c) corner[c] = tab.dx[c] + nx * (tab.dy[c] + ny * tab.dz[c]);
    const int64_t step[12] = {1, 1, 1, 1, nx, nx, nx, nx, plane, plane, plane, plane};
    int64_t low[12];
    for (int e = 0; e < 12; ++e) low[e] = corner[tab.ends[e][0]];

    kz::run_parts(nslab, nslab, [&](int64_t, int64_t, int p) {
        CubeSlab& s = slabs[static_cast<size_t>(p)];
        int64_t* tri = out.tris.data() + 3 * tri_at[static_cast<size_t>(p)];
        int64_t* from = src ? src->data() + tri_at[static_cast<size_t>(p)] : nullptr;
        int64_t* na = out.node_a.data();
        int64_t* nb = out.node_b.data();
        const int64_t layer_cells = cx * cy;
        int64_t row_first = 0;  // the first cell of the cell row (j, k); no row yet
        int64_t j = 0, k = -1;
        // the next node id on the x edges of the four node rows of the cell row, the y edges of its rows
        // (j, k) and (j, k + 1), the z edges of its rows (j, k) and (j + 1, k)
        int64_t X[4] = {0, 0, 0, 0}, Y[2] = {0, 0}, Z[2] = {0, 0};
        unsigned own_jk = 0;  // the edges a cell of the row writes whatever its column
        for (size_t n = 0; n < s.cut.size(); ++n) {
            const int64_t c = s.cut[n];
            int64_t i = c - row_first;
            if (k < 0 || i >= cx) {
                // a new cell row (cut cells come in order: most follow one of their own row)
                k = c / layer_cells;
                const int64_t rest = c - k * layer_cells;
                j = rest / cx;
                i = rest - j * cx;
                row_first = c - i;
                const size_t r00 = static_cast<size_t>(j + ny * k), r10 = r00 + 1, r01 = r00 + static_cast<size_t>(ny),
                             r11 = r01 + 1;
                X[0] = xs[r00];
                X[1] = xs[r10];
                X[2] = xs[r01];
                X[3] = xs[r11];
                Y[0] = ys[r00];
                Y[1] = ys[r01];
                Z[0] = zs[r00];
                Z[1] = zs[r10];
                const bool last_j = j + 1 == cy, last_k = k + 1 == layers;
                own_jk = 1u << 0 | 1u << 4 | 1u << 8;
                if (last_j) own_jk |= 1u << 1 | 1u << 10;
                if (last_k) own_jk |= 1u << 2 | 1u << 6;
                if (last_j && last_k) own_jk |= 1u << 3;
            }
            const int code = s.codes[n];
            const unsigned m = tab.cut[code];
            auto b = [m](int e) { return static_cast<int64_t>(m >> e & 1); };
            const int64_t id[12] = {X[0], X[1], X[2], X[3], Y[0], Y[0] + b(4), Y[1], Y[1] + b(6),
                                    Z[0], Z[0] + b(8), Z[1], Z[1] + b(10)};
            X[0] += b(0);
            X[1] += b(1);
            X[2] += b(2);
            X[3] += b(3);
            Y[0] += b(4);
            Y[1] += b(6);
            Z[0] += b(8);
            Z[1] += b(10);
            const int64_t a0 = i + nx * j + plane * k;
            unsigned own = own_jk;
            if (i + 1 == cx) {
                own |= 1u << 5 | 1u << 9;
                if (own_jk & 1u << 2) own |= 1u << 7;
                if (own_jk & 1u << 1) own |= 1u << 11;
            }
            for (unsigned w = m & own; w; w &= w - 1) {
                const int e = __builtin_ctz(w);
                const int64_t a = a0 + low[e];
                na[id[e]] = a;
                nb[id[e]] = a + step[e];
            }
            const int nt = tab.ntris[code];
            for (int t = 0; t < nt; ++t) {
                const uint8_t* tr = tab.tri[code][t];
                tri[0] = id[tr[0]];
                tri[1] = id[tr[second]];
                tri[2] = id[tr[third]];
                tri += 3;
            }
            if (from)
                for (int t = 0; t < nt; ++t) *from++ = c;
        }
        Buffer<int64_t>().swap(s.cut);
        Buffer<uint8_t>().swap(s.codes);
    });
}

// Slabs of at least this many cell layers.
constexpr int64_t kMinLayersPerSlab = 2;
// Slabs of at least this many cell layers when there are more slabs than threads.
constexpr int64_t kMinLayersPerSmallSlab = 8;

template <class T>
void grid_iso3(const Mesh& mesh, const T* val, double level, bool orient, Buffer<int64_t>* src,
               IsoResult& out, const uint64_t* given) {
    const int64_t layers = mesh.grid_dims[2] - 1;
    if (layers < 1 || mesh.grid_dims[0] < 2 || mesh.grid_dims[1] < 2) return;
    // a few slabs per thread, so that threads done early (fewer cut cells, or a core lost to another program) take
    // more, and a thread held up holds up only a small part; a whole number of slabs per thread, as a last round
    // taken by a few threads while the others wait would cost a whole slab's time more
    const int threads = kz::parts_for(layers, kMinLayersPerSlab);
    const int64_t per_thread = std::clamp<int64_t>(layers / (kMinLayersPerSmallSlab * threads), 1, 4);
    const int nslab = threads <= 1 ? 1 : static_cast<int>(threads * per_thread);
    grid_cubes(mesh, val, level, orient, src, out, nslab, given);
}

// The node bounds of the blocks of kBlockCells cells of connectivity lists, found by iso() and kept for the next
// call while the list stays the same: a list is known by its block, size and change stamp (a change stamps it
// anew). The lists met last are kept, a few of them.
struct BoundsKey {
    const void* conn;
    int64_t ncells;
    int nnodes;
    int64_t stamp;
    bool operator==(const BoundsKey&) const = default;
};

class BlockBounds {
public:
    // per block its least and greatest node number, or null
    std::shared_ptr<const std::vector<int64_t>> find(const BoundsKey& key) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->first == key) {
                std::rotate(kept_.begin(), it, it + 1);  // the newest first
                return kept_.front().second;
            }
        return nullptr;
    }
    void keep(const BoundsKey& key, std::shared_ptr<const std::vector<int64_t>> bounds) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->first == key) {
                kept_.erase(it);
                break;
            }
        kept_.insert(kept_.begin(), {key, std::move(bounds)});
        if (kept_.size() > kKept) kept_.pop_back();
    }

private:
    static constexpr size_t kKept = 16;
    std::mutex mutex_;
    std::vector<std::pair<BoundsKey, std::shared_ptr<const std::vector<int64_t>>>> kept_;
};

BlockBounds& block_bounds() {
    static BlockBounds* store = new BlockBounds;  // never destroyed: a call may run while the process ends
    return *store;
}

// The least and the greatest of ids[0, len), len > 0, in plain operations the compiler runs on vector registers.
template <class Id>
std::pair<int64_t, int64_t> id_bounds(const Id* ids, int64_t len) {
    Id lo = ids[0], hi = ids[0];
    for (int64_t i = 1; i < len; ++i) {
        lo = ids[i] < lo ? ids[i] : lo;
        hi = ids[i] > hi ? ids[i] : hi;
    }
    return {static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
}

// 0/1 flags f[0, n) as bits: bit i of word i / 64 for flag i, the bits past n clear.
void pack_flags(const uint8_t* f, int64_t n, std::vector<uint64_t>& bits) {
    const int64_t whole = n / 64;
    bits.assign(static_cast<size_t>((n + 63) / 64), 0);
    for (int64_t x = 0; x < whole; ++x) {
        const uint8_t* q = f + 64 * x;
        uint64_t word = 0;
        for (int b = 0; b < 8; ++b) {
            uint64_t v;
            std::memcpy(&v, q + 8 * b, 8);
            word |= ((v * 0x0102040810204080ULL) >> 56) << (8 * b);  // eight 0/1 bytes to bits (bit 0 first)
        }
        bits[static_cast<size_t>(x)] = word;
    }
    for (int64_t i = 64 * whole; i < n; ++i)
        bits[static_cast<size_t>(whole)] |= uint64_t(f[i] & 1) << (i - 64 * whole);
}

// Whether the bits of nodes [lo, hi] (0 <= lo <= hi, within the bits) are all clear or all set.
inline bool one_side(const uint64_t* bits, int64_t lo, int64_t hi) {
    const int64_t w0 = lo >> 6, w1 = hi >> 6;
    const uint64_t first = ~uint64_t(0) << (lo & 63), last = ~uint64_t(0) >> (63 - (hi & 63));
    if (w0 == w1) {
        const uint64_t m = first & last, v = bits[w0] & m;
        return v == 0 || v == m;
    }
    uint64_t any = bits[w0] & first, all = bits[w0] | ~first;
    for (int64_t w = w0 + 1; w < w1; ++w) {
        any |= bits[w];
        all &= bits[w];
    }
    any |= bits[w1] & last;
    all &= bits[w1] | ~last;
    return any == 0 || all == ~uint64_t(0);
}

// value > level for every node, as 0/1 bytes: float values compared as floats (Above<float>, the same answer as in
// double) a vector at a time; large meshes split over the common threads.
bool above_flags(int dtype, const void* values, int64_t n, double level, std::vector<uint8_t>& flag) {
    flag.resize(static_cast<size_t>(n));
    return detail::with_values(dtype, values, [&](auto* v) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(v)>>;
        const Above<T> above(level);
        kz::run_parts(kz::parts_for(n, int64_t(1) << 18), n, [&](int64_t begin, int64_t end, int) {
            above.flags(v + begin, end - begin, flag.data() + begin);
        });
    });
}

// Cells per part below which splitting a run of cells over threads costs more than it saves.
constexpr int64_t kMinCellsPerPart = 4096;
// Cells whose node ids are checked at a time, just before their work.
constexpr int64_t kBlockCells = 1024;

// The new nodes of a run over a stretch of cells: the edge table (new nodes numbered from 0 in the order in
// which the run first meets their edges), and how they join the numbering of one run over all stretches.
struct StretchNodes {
    EdgeTable edges{16};  // sized on the run's own thread
    int64_t a_lo = std::numeric_limits<int64_t>::max(), a_hi = -1;  // range of the new nodes' first ends
    // per new node the run that met its edge first (-1: this one) and the node's number there; per node met
    // first here its rank among those nodes
    std::vector<int> first_run;
    std::vector<int64_t> first_id;
    int64_t nfirst = 0, base = 0;

    void note(int64_t a) {
        a_lo = std::min(a_lo, a);
        a_hi = std::max(a_hi, a);
    }
    // the number of new node i in the joined numbering (after number_stretches)
    template <class Run>
    int64_t joined(const std::vector<Run>& runs, size_t i) const {
        const int q = first_run[i];
        return q < 0 ? base + first_id[i] : runs[q].base + runs[q].first_id[first_id[i]];
    }
};

// Numbers the new nodes of the runs of consecutive stretches of cells as one run over all of them would: a node
// whose edge an earlier run met is that run's node; the others follow all nodes of the runs before, in their
// run's order. This is the numbering one run in cell order gives, so results do not depend on the split. The
// runs' first ends bound which earlier tables can hold an edge. ends(run) gives a run's node_a and node_b
// lists. Returns the number of nodes.
// New nodes per part below which the passes over the runs' nodes are split no further.
constexpr int64_t kMinNodesPerPart = 4096;

template <class Run, class Ends>
int64_t total_nodes(const std::vector<Run>& runs, Ends&& ends) {
    int64_t n = 0;
    for (const Run& run : runs) n += static_cast<int64_t>(ends(run).first.size());
    return n;
}

template <class Run, class Ends>
int64_t number_stretches(std::vector<Run>& runs, Ends&& ends) {
    const int nrun = static_cast<int>(runs.size());
    // per first end: the earliest run with a node on an edge from it, so that a node whose first end no earlier
    // run has is known to be new without looking in their tables (most of them: only runs that meet near their
    // ends share edges)
    int64_t lo = std::numeric_limits<int64_t>::max(), hi = -1;
    for (const Run& run : runs) {
        lo = std::min(lo, run.a_lo);
        hi = std::max(hi, run.a_hi);
    }
    constexpr uint16_t kNone = std::numeric_limits<uint16_t>::max();
    std::vector<uint16_t> earliest;
    if (hi >= lo && nrun < kNone) {
        earliest.assign(static_cast<size_t>(hi - lo + 1), kNone);
        for (int p = 0; p < nrun; ++p)
            for (const int64_t a : ends(runs[p]).first) {
                uint16_t& e = earliest[static_cast<size_t>(a - lo)];
                if (e == kNone) e = static_cast<uint16_t>(p);
            }
    }
    // a few runs a part: most have a few hundred nodes or none
    kz::run_parts(kz::parts_for(total_nodes(runs, ends), kMinNodesPerPart), nrun, [&](int64_t p0, int64_t p1, int) {
        for (int p = static_cast<int>(p0); p < p1; ++p) {
            Run& run = runs[p];
            const auto [node_a, node_b] = ends(run);
            const size_t n = node_a.size();
            run.first_run.assign(n, -1);
            run.first_id.resize(n);
            std::vector<int> maybe;  // the earlier runs whose first ends overlap this run's
            for (int q = 0; q < p; ++q)
                if (runs[q].a_lo <= run.a_hi && run.a_lo <= runs[q].a_hi) maybe.push_back(q);
            int64_t rank = 0;
            for (size_t i = 0; i < n; ++i) {
                const int64_t a = node_a[i], b = node_b[i];
                const int from = earliest.empty() ? 0 : earliest[static_cast<size_t>(a - lo)];
                if (from == p) {
                    run.first_id[i] = rank++;
                    continue;
                }
                for (int q : maybe) {
                    const Run& before = runs[q];
                    if (q < from || a < before.a_lo || a > before.a_hi) continue;
                    const int64_t id = before.edges.find(a, b);
                    if (id >= 0) {
                        run.first_run[i] = q;
                        run.first_id[i] = id;
                        break;
                    }
                }
                if (run.first_run[i] < 0) run.first_id[i] = rank++;
            }
            run.nfirst = rank;
        }
    });
    int64_t nodes = 0;
    for (Run& run : runs) {
        run.base = nodes;
        nodes += run.nfirst;
    }
    return nodes;
}

// The iso-lines and iso-surface of a run of cells. New nodes are numbered from 0 in the order in which the run
// first meets their edges; segments and triangles refer to those numbers, sources go to the list of their set.
struct IsoRun : StretchNodes {
    int dtype = 0;
    const void* values = nullptr;
    double level = 0;
    bool orient = false;
    const Mesh* mesh = nullptr;
    const uint8_t* above = nullptr;  // 1 where a node's value is above the level

    IsoResult r;
    Buffer<float> pos;  // coordinates of the new nodes, for orienting triangles
    int64_t tets[24];
    bool bad_ids = false;  // a cell of the run has a node id out of range

    // node i's value (float values, the common case, read without the call)
    double value(int64_t i) const {
        return dtype == 4 ? static_cast<double>(static_cast<const float*>(values)[i]) : value_at(dtype, values, i);
    }
    int64_t node(int64_t a, int64_t b) {
        if (a > b) std::swap(a, b);
        bool added;
        const int64_t id = edges.find_or_add(a, b, static_cast<int64_t>(r.node_a.size()), added);
        if (added) {
            r.node_a.push_back(a);
            r.node_b.push_back(b);
            note(a);
            if (orient) edge_point(*mesh, a, b, value(a), value(b), level, pos);
        }
        return id;
    }
    void add_tri(int64_t n0, int64_t n1, int64_t n2, int64_t high) {
        add_triangle(r.tris, orient ? pos.data() : nullptr, *mesh, n0, n1, n2, high);
    }

    // one surface cell (triangle or quadrilateral): segments
    void surface_cell(int type, const int64_t* v, int64_t c, Buffer<int64_t>* src) {
        if (type == kTri) {
            int m = above[v[0]] | above[v[1]] << 1 | above[v[2]] << 2;
            if (m == 0 || m == 7) return;
            // the lone corner is the one whose side differs from the other two
            int lone = (m == 1 || m == 6) ? 0 : (m == 2 || m == 5) ? 1 : 2;
            int64_t l = v[lone], o1 = v[(lone + 1) % 3], o2 = v[(lone + 2) % 3];
            r.lines.push_back(node(l, o1));
            r.lines.push_back(node(l, o2));
            if (src) src->push_back(c);
            return;
        }
        if (type != kQuad) return;
        int m = above[v[0]] | above[v[1]] << 1 | above[v[2]] << 2 | above[v[3]] << 3;
        if (m == 0 || m == 15) return;
        int64_t e[4];  // crossing node on edge i (corner i to i+1), or -1
        int ncross = 0;
        for (int i = 0; i < 4; ++i) {
            int j = (i + 1) & 3;
            e[i] = (above[v[i]] != above[v[j]]) ? node(v[i], v[j]) : -1;
            ncross += e[i] >= 0;
        }
        if (ncross == 2) {
            int64_t ab[2], k = 0;
            for (int i = 0; i < 4; ++i)
                if (e[i] >= 0) ab[k++] = e[i];
            r.lines.push_back(ab[0]);
            r.lines.push_back(ab[1]);
            if (src) src->push_back(c);
            return;
        }
        // saddle: the centre value decides which corners are cut off
        double centre = 0;
        for (int i = 0; i < 4; ++i) centre += value_at(dtype, values, v[i]);
        bool centre_above = centre / 4 > level;
        for (int i = 0; i < 4; ++i) {
            if (static_cast<bool>(above[v[i]]) == centre_above) continue;
            r.lines.push_back(e[(i + 3) & 3]);
            r.lines.push_back(e[i]);
            if (src) src->push_back(c);
        }
    }

    // one solid cell: triangles of its tetrahedra
    void solid_cell(int type, const int64_t* cell, int64_t c, Buffer<int64_t>* src) {
        if (type != kTet) {
            // most cells of a volume grid lie on one side: skip them before splitting
            const int n = cell_corner_count(type);
            int na = 0;
            for (int i = 0; i < n; ++i) na += above[cell[i]];
            if (na == 0 || na == n) return;
        }
        int nt = (type == kTet) ? 1 : detail::split_solid(type, cell, tets);
        const int64_t* tp = (type == kTet) ? cell : tets;
        for (int k = 0; k < nt; ++k) {
            const int64_t* v = tp + k * 4;
            int m = above[v[0]] | above[v[1]] << 1 | above[v[2]] << 2 | above[v[3]] << 3;
            if (m == 0 || m == 15) continue;
            int nab = (m & 1) + (m >> 1 & 1) + (m >> 2 & 1) + (m >> 3 & 1);
            if (nab == 2) {
                int hi[2], lo[2], h = 0, l = 0;
                for (int i = 0; i < 4; ++i) {
                    if (m >> i & 1) hi[h++] = i;
                    else lo[l++] = i;
                }
                int64_t p = v[hi[0]], q = v[hi[1]], rr = v[lo[0]], s2 = v[lo[1]];
                int64_t n0 = node(p, rr), n1 = node(p, s2), n2 = node(q, s2), n3 = node(q, rr);
                add_tri(n0, n1, n2, p);
                add_tri(n0, n2, n3, p);
                if (src) { src->push_back(c); src->push_back(c); }
            } else {
                // one corner alone on its side
                int lone = 0;
                for (int i = 0; i < 4; ++i)
                    if (static_cast<int>(m >> i & 1) == (nab == 1 ? 1 : 0)) lone = i;
                int64_t l = v[lone];
                int64_t o[3], k2 = 0;
                for (int i = 0; i < 4; ++i)
                    if (i != lone) o[k2++] = v[i];
                int64_t high = (nab == 1) ? l : o[0];
                const int64_t a = node(l, o[0]), b = node(l, o[1]), d = node(l, o[2]);
                add_tri(a, b, d, high);
                if (src) src->push_back(c);
            }
        }
    }
};

// Joins the iso-lines and iso-surfaces of consecutive stretches of cells into the result of one run over all.
void join_runs(std::vector<IsoRun>& runs, IsoResult& out) {
    const int nrun = static_cast<int>(runs.size());
    const int64_t nodes = number_stretches(runs, [](const IsoRun& run) {
        return std::pair<const Buffer<int64_t>&, const Buffer<int64_t>&>(run.r.node_a, run.r.node_b);
    });
    int64_t ntris = 0, nlines = 0;
    std::vector<int64_t> tri_at(nrun), line_at(nrun);
    const size_t nsrc = out.src.size();
    std::vector<std::vector<int64_t>> src_at(nsrc, std::vector<int64_t>(nrun));
    for (int p = 0; p < nrun; ++p) {
        tri_at[p] = ntris;
        ntris += static_cast<int64_t>(runs[p].r.tris.size());
        line_at[p] = nlines;
        nlines += static_cast<int64_t>(runs[p].r.lines.size());
    }
    for (size_t s = 0; s < nsrc; ++s) {
        int64_t at = 0;
        for (int p = 0; p < nrun; ++p) {
            src_at[s][p] = at;
            at += static_cast<int64_t>(runs[p].r.src[s].size());
        }
        out.src[s].resize_for_overwrite(static_cast<size_t>(at));
    }
    // every entry is written below: each node by the run that met its edge first
    out.node_a.resize_for_overwrite(static_cast<size_t>(nodes));
    out.node_b.resize_for_overwrite(static_cast<size_t>(nodes));
    out.tris.resize_for_overwrite(static_cast<size_t>(ntris));
    out.lines.resize_for_overwrite(static_cast<size_t>(nlines));
    kz::run_parts(kz::parts_for(nodes + ntris + nlines, kMinNodesPerPart), nrun, [&](int64_t p0, int64_t p1, int) {
        std::vector<int64_t> map;
        for (int p = static_cast<int>(p0); p < p1; ++p) {
            IsoRun& run = runs[p];
            const size_t n = run.r.node_a.size();
            map.resize(n);
            for (size_t i = 0; i < n; ++i) {
                map[i] = run.joined(runs, i);
                if (run.first_run[i] < 0) {
                    out.node_a[map[i]] = run.r.node_a[i];
                    out.node_b[map[i]] = run.r.node_b[i];
                }
            }
            int64_t* t = out.tris.data() + tri_at[p];
            for (int64_t id : run.r.tris) *t++ = map[id];
            int64_t* l = out.lines.data() + line_at[p];
            for (int64_t id : run.r.lines) *l++ = map[id];
            for (size_t s = 0; s < nsrc; ++s)
                std::copy(run.r.src[s].begin(), run.r.src[s].end(), out.src[s].data() + src_at[s][p]);
        }
    });
}

// The cut of cells [begin, end) of the sets `active` listed one after another (first_cell[k] is the first cell
// of set active[k]): nn(inside, outside) numbers the node on a cut edge, emit(set, slot, cell, nodes, count)
// takes each kept piece in order. The order of the nn calls does not depend on the numbers they return.
template <class NewNode, class Emit>
void cut_cells(const Mesh& mesh, const uint8_t* keep, const std::vector<int>& active,
               const std::vector<int64_t>& first_cell, int64_t begin, int64_t end, NewNode&& nn, Emit&& emit) {
    const int64_t N = mesh.nnodes;
    auto is_in = [&](int64_t id) { return id >= N || keep[id]; };
    for (size_t k = 0; k < active.size(); ++k) {
        const int s = active[k];
        const CellSet& cs = mesh.sets[s];
        const int64_t from = std::max(begin, first_cell[k]) - first_cell[k];
        const int64_t to = std::min(end, first_cell[k] + cs.ncells) - first_cell[k];
        const int nd = cell_ndim(cs.type);
        const int slot = cell_slot(cs.type);
        const int ncorner = cell_corner_count(cs.type);
        int64_t buf[24], wide[8];
        for (int64_t c = from; c < to; ++c) {
            const int64_t* cell = cell_corners(cs, c, ncorner, wide);
            int nkeep = 0;
            for (int i = 0; i < ncorner; ++i) nkeep += keep[cell[i]];
            if (nkeep == 0) continue;
            if (nkeep == ncorner) {
                emit(s, slot, c, cell, ncorner);
                continue;
            }
            if (nd == 1) {
                int64_t p = keep[cell[0]] ? cell[0] : cell[1];
                int64_t q = keep[cell[0]] ? cell[1] : cell[0];
                int64_t seg[2] = {p, nn(p, q)};
                if (p != cell[0]) std::swap(seg[0], seg[1]);
                emit(s, kSlotLine, c, seg, 2);
                continue;
            }
            int np = pieces(cs.type, cell, buf);
            if (nd == 3) {
                for (int i = 0; i < np; ++i)
                    clip_tet(buf + i * 4, is_in, nn, [&](const int64_t* t) { emit(s, kSlotTet, c, t, 4); });
            } else {
                for (int i = 0; i < np; ++i)
                    clip_tri(buf + i * 3, is_in, nn, [&](const int64_t* t) { emit(s, kSlotTri, c, t, 3); });
            }
        }
    }
}

// A cut over a stretch of cells.
struct CutRun : StretchNodes {
    std::vector<int64_t> node_a, node_b;  // new nodes on cut edges, numbered from 0 within the stretch
    std::vector<int64_t> joined_id;       // their numbers in the whole cut
    size_t conn_at[kNumSlots] = {}, src_at[kNumSlots] = {};  // its pieces' counts, then where they go
    std::vector<int64_t> set_count;
};

// The cut of `total` cells split into consecutive stretches, with the result of one run over all of them: a
// first pass finds each stretch's new nodes in the order it meets their edges and counts its pieces; once the
// new nodes are numbered as one run would number them, a second pass cuts with those numbers (the splits
// compare them) and writes the pieces in their places. Marks the input nodes used; the pieces' new nodes are
// numbered N + their number.
void cut_stretches(const Mesh& mesh, const uint8_t* keep, const std::vector<int>& active,
                   const std::vector<int64_t>& first_cell, int64_t total, int nrun, std::vector<uint8_t>& used,
                   CutResult& out) {
    const int64_t N = mesh.nnodes;
    std::vector<CutRun> runs(static_cast<size_t>(nrun));
    kz::run_parts(nrun, total, [&](int64_t begin, int64_t end, int p) {
        CutRun& run = runs[p];
        run.edges.reset(256);  // grows with the nodes the run meets
        run.set_count.assign(out.set_count.size(), 0);
        cut_cells(mesh, keep, active, first_cell, begin, end,
                  [&](int64_t in, int64_t outside) -> int64_t {
                      const int64_t a = std::min(in, outside), b = std::max(in, outside);
                      bool added;
                      const int64_t id =
                          run.edges.find_or_add(a, b, static_cast<int64_t>(run.node_a.size()), added);
                      if (added) {
                          run.node_a.push_back(a);
                          run.node_b.push_back(b);
                          run.note(a);
                      }
                      return N + id;  // above every input node, like the numbers of the second pass
                  },
                  [&](int s, int sl, int64_t, const int64_t*, int n) {
                      run.conn_at[sl] += static_cast<size_t>(n);
                      ++run.src_at[sl];
                      ++run.set_count[static_cast<size_t>(s) * kNumSlots + sl];
                  });
    });
    const int64_t nodes = number_stretches(runs, [](const CutRun& run) {
        return std::pair<const std::vector<int64_t>&, const std::vector<int64_t>&>(run.node_a, run.node_b);
    });
    for (int sl = 0; sl < kNumSlots; ++sl) {
        size_t nconn = 0, nsrc = 0;
        for (CutRun& run : runs) {  // the counts become the places
            const size_t c = run.conn_at[sl], n = run.src_at[sl];
            run.conn_at[sl] = nconn;
            run.src_at[sl] = nsrc;
            nconn += c;
            nsrc += n;
        }
        out.conn[sl].resize(nconn);
        out.src[sl].resize(nsrc);
    }
    for (const CutRun& run : runs)
        for (size_t i = 0; i < out.set_count.size(); ++i) out.set_count[i] += run.set_count[i];
    out.node_a.resize(static_cast<size_t>(nodes));
    out.node_b.resize(static_cast<size_t>(nodes));
    kz::run_parts(nrun, total, [&](int64_t begin, int64_t end, int p) {
        CutRun& run = runs[p];
        const size_t n = run.node_a.size();
        run.joined_id.resize(n);
        for (size_t i = 0; i < n; ++i) {
            run.joined_id[i] = run.joined(runs, i);
            if (run.first_run[i] < 0) {
                out.node_a[run.joined_id[i]] = run.node_a[i];
                out.node_b[run.joined_id[i]] = run.node_b[i];
            }
        }
        int64_t* conn[kNumSlots];
        int64_t* src[kNumSlots];
        for (int sl = 0; sl < kNumSlots; ++sl) {
            conn[sl] = out.conn[sl].data() + run.conn_at[sl];
            src[sl] = out.src[sl].data() + run.src_at[sl];
        }
        cut_cells(mesh, keep, active, first_cell, begin, end,
                  [&](int64_t in, int64_t outside) {
                      return N + run.joined_id[run.edges.find(std::min(in, outside), std::max(in, outside))];
                  },
                  [&](int, int sl, int64_t c, const int64_t* v, int cnt) {
                      for (int i = 0; i < cnt; ++i) {
                          *conn[sl]++ = v[i];
                          // other stretches may mark the same node: every store writes the same 1
                          if (v[i] < N) std::atomic_ref<uint8_t>(used[v[i]]).store(1, std::memory_order_relaxed);
                      }
                      *src[sl]++ = c;
                  });
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

int64_t iso_row_words(int64_t nx) { return nx / 64 + 2; }

void iso_above_row(const float* v, int64_t nx, double level, uint64_t* words) {
    const int64_t used = (nx + 63) / 64;
    const Above<float> a(level);
    if constexpr (Above<float>::kBits) {
        a.bits(v, nx, words);
    } else {
        std::vector<uint8_t> f(static_cast<size_t>(nx));
        a.flags(v, nx, f.data());
        std::fill(words, words + used, 0);
        for (int64_t i = 0; i < nx; ++i) words[i / 64] |= static_cast<uint64_t>(f[static_cast<size_t>(i)]) << (i % 64);
    }
    std::fill(words + used, words + iso_row_words(nx), 0);
}

bool iso(const Mesh& mesh, int dtype, const void* values, double level, bool with_surfaces, bool with_sources,
         IsoResult& out, const uint64_t* given) {
    out = IsoResult();
    // the ids of the cells that give output are checked while they are visited
    if (!check_cells(mesh, false) || dtype_size(dtype) == 0 || (mesh.nnodes > 0 && !values)) return false;
    const bool orient = with_surfaces && mesh.nspace == 3 && mesh.has_positions();
    if (with_sources) out.src.resize(mesh.grid_ndim > 0 ? 1 : mesh.nsets);
    if (mesh.grid_ndim == 3 && with_surfaces) {
        Buffer<int64_t>* src = with_sources ? &out.src[0] : nullptr;
        return detail::with_values(dtype, values,
                                   [&](auto* v) {
                                       using V = std::remove_const_t<std::remove_pointer_t<decltype(v)>>;
                                       grid_iso3(mesh, v, level, orient, src, out,
                                                 std::is_same_v<V, float> ? given : nullptr);
                                   });
    }
    std::vector<uint8_t> above;
    above_flags(dtype, values, mesh.nnodes, level, above);
    // the flags as bits, for whole blocks of cells
    std::vector<uint64_t> above_bits;
    pack_flags(above.data(), mesh.nnodes, above_bits);
    // per active set the node bounds of its blocks: kept from an earlier call, or found by this one and kept
    struct SetBounds {
        std::shared_ptr<const std::vector<int64_t>> kept;
        std::shared_ptr<std::vector<int64_t>> made;
        const int64_t* known = nullptr;
        int64_t* fill = nullptr;
    };
    std::vector<SetBounds> bounds;

    // The cells that can give output, in order: the grid's own cells (quadrilaterals of a 2D grid; a 3D grid
    // gives nothing without surfaces), else the surface sets and, with surfaces, the solid sets one after
    // another; they are split into consecutive stretches, one run each.
    std::vector<int> active;
    std::vector<int64_t> first_cell;
    int64_t total = 0;
    if (mesh.grid_ndim == 2) {
        total = (mesh.grid_dims[0] - 1) * (mesh.grid_dims[1] - 1);
    } else if (mesh.grid_ndim == 0) {
        for (int s = 0; s < mesh.nsets; ++s) {
            const int nd = cell_ndim(mesh.sets[s].type);
            if (mesh.sets[s].ncells == 0) continue;
            if (!(nd == 2 || (nd == 3 && with_surfaces))) {
                if (!set_in_range(mesh.sets[s], mesh.nnodes)) {
                    out = IsoResult();
                    return false;
                }
                continue;
            }
            active.push_back(s);
            first_cell.push_back(total);
            total += mesh.sets[s].ncells;
        }
    }
    if (total == 0) return true;
    bounds.resize(active.size());
    for (size_t a = 0; a < active.size(); ++a) {
        const CellSet& cs = mesh.sets[active[a]];
        if (cs.conn_stamp < 0) continue;
        const BoundsKey key{cs.conn ? static_cast<const void*>(cs.conn) : cs.conn32, cs.ncells, cs.nnodes,
                            cs.conn_stamp};
        bounds[a].kept = block_bounds().find(key);
        if (bounds[a].kept) {
            bounds[a].known = bounds[a].kept->data();
        } else {
            bounds[a].made = std::make_shared<std::vector<int64_t>>(
                static_cast<size_t>(2 * ((cs.ncells + kBlockCells - 1) / kBlockCells)));
            bounds[a].fill = bounds[a].made->data();
        }
    }
    // Cells [block, block_end) of a set, their ids checked. The corners of 32-bit node numbers are widened on
    // the way (only corners are read). Tetrahedra are sorted out first in one tight pass over the block: most
    // lie on one side of the level.
    auto cells = [](IsoRun& run, const CellSet& cs, bool surface, const auto* conn, int64_t block,
                    int64_t block_end, Buffer<int64_t>* src) {
        const int64_t nn = cs.nnodes;
        const int corners = cell_corner_count(cs.type);
        int64_t v[8];
        auto corners_of = [&](int64_t c) { return cell_corners(cs, c, corners, v); };
        if (cs.type == kTet && !surface) {
            // 0/1 a cell, whole words of eight past the block's end (those cleared)
            alignas(8) uint8_t mixed[kBlockCells + 8];
            const uint8_t* above = run.above;
            const int64_t n = block_end - block;
            for (int64_t c = block; c < block_end; ++c) {
                const auto* t = conn + c * nn;
                const unsigned corners_above = above[t[0]] + above[t[1]] + above[t[2]] + above[t[3]];
                mixed[c - block] = corners_above - 1 < 3;  // neither none nor all four
            }
            std::memset(mixed + n, 0, 8);
            // the cut cells in order, eight cells a look
            for (int64_t i = 0; i < n; i += 8) {
                uint64_t w;
                std::memcpy(&w, mixed + i, 8);
                for (; w; w &= w - 1) {
                    const int64_t c = block + i + __builtin_ctzll(w) / 8;
                    run.solid_cell(kTet, corners_of(c), c, src);
                }
            }
            return;
        }
        for (int64_t c = block; c < block_end; ++c) {
            if (surface) run.surface_cell(cs.type, corners_of(c), c, src);
            else run.solid_cell(cs.type, corners_of(c), c, src);
        }
    };
    auto visit = [&](IsoRun& run, int64_t begin, int64_t end) {
        if (mesh.grid_ndim == 2) {
            // the grid's cells numbered x fastest
            Buffer<int64_t>* src = with_sources ? &run.r.src[0] : nullptr;
            const int64_t nx = mesh.grid_dims[0], cx = nx - 1;
            for (int64_t c = begin; c < end; ++c) {
                const int64_t j = c / cx, n0 = c - j * cx + nx * j;
                const int64_t q[4] = {n0, n0 + 1, n0 + 1 + nx, n0 + nx};
                run.surface_cell(kQuad, q, c, src);
            }
            return;
        }
        for (size_t a = 0; a < active.size(); ++a) {
            const CellSet& cs = mesh.sets[active[a]];
            const int64_t from = std::max(begin, first_cell[a]) - first_cell[a];
            const int64_t to = std::min(end, first_cell[a] + cs.ncells) - first_cell[a];
            Buffer<int64_t>* src = with_sources ? &run.r.src[active[a]] : nullptr;
            const bool surface = cell_ndim(cs.type) == 2;
            if (from >= to) continue;
            const int64_t* known = bounds[a].known;
            int64_t* fill = bounds[a].fill;
            // the set's blocks of kBlockCells cells from its first, those of this stretch (or their part in it)
            for (int64_t b = from / kBlockCells; b * kBlockCells < to; ++b) {
                const int64_t start = b * kBlockCells, stop = std::min(cs.ncells, start + kBlockCells);
                const int64_t block = std::max(from, start), block_end = std::min(to, stop);
                // the whole block's least and greatest node (found once while its connectivity stays the same,
                // each block's by the stretch that holds its first cell): its ids checked, and a block whose
                // nodes all lie on one side of the level (most of them, where the mesh's node numbers follow
                // its cells) has no cell to visit
                int64_t lo, hi;
                if (known) {
                    lo = known[2 * b];
                    hi = known[2 * b + 1];
                } else {
                    const int64_t len = (stop - start) * cs.nnodes;
                    std::tie(lo, hi) = cs.conn ? id_bounds(cs.conn + start * cs.nnodes, len)
                                               : id_bounds(cs.conn32 + start * cs.nnodes, len);
                    if (fill && start >= from) {
                        fill[2 * b] = lo;
                        fill[2 * b + 1] = hi;
                    }
                }
                if (lo < 0 || hi >= mesh.nnodes) {
                    run.bad_ids = true;
                    return;
                }
                if (one_side(above_bits.data(), lo, hi)) continue;
                if (cs.conn) cells(run, cs, surface, cs.conn, block, block_end, src);
                else cells(run, cs, surface, cs.conn32, block, block_end, src);
            }
        }
    };
    // two stretches per thread, so that threads that finish early (fewer cut cells, or a busy core) take more of
    // them; more would cost more in making and joining them than they save
    const int threads = kz::parts_for(total, kMinCellsPerPart);
    const int64_t stretches = threads == 1 ? 1 : std::min<int64_t>(2 * threads, total / kMinCellsPerPart);
    std::vector<IsoRun> runs(static_cast<size_t>(stretches));
    for (IsoRun& run : runs) {
        run.dtype = dtype;
        run.values = values;
        run.level = level;
        run.orient = orient;
        run.mesh = &mesh;
        run.above = above.data();
        run.r.src.resize(out.src.size());
    }
    // each run's edge table starts small and grows with the nodes it meets: a plane cut leaves most stretches
    // with a few hundred nodes or none, and tables sized for thousands had every cut clear megabytes of them
    kz::run_parts(static_cast<int>(runs.size()), total,
                  [&](int64_t begin, int64_t end, int p) {
                      runs[p].edges.reset(256);
                      visit(runs[p], begin, end);
                  });
    for (const IsoRun& run : runs)
        if (run.bad_ids) {
            out = IsoResult();
            return false;
        }
    for (size_t a = 0; a < active.size(); ++a) {
        if (!bounds[a].made) continue;
        const CellSet& cs = mesh.sets[active[a]];
        block_bounds().keep({cs.conn ? static_cast<const void*>(cs.conn) : cs.conn32, cs.ncells, cs.nnodes,
                             cs.conn_stamp},
                            std::move(bounds[a].made));
    }
    if (runs.size() == 1) out = std::move(runs[0].r);
    else join_runs(runs, out);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

bool cut(const Mesh& mesh, int dtype, const void* values, double level, int side, CutResult& out) {
    out = CutResult();
    if (!check_cells(mesh) || dtype_size(dtype) == 0 || (mesh.nnodes > 0 && !values) || side == 0) return false;
    const int64_t N = mesh.nnodes;
    std::vector<uint8_t> keep;
    if (side > 0) classify(dtype, values, N, keep, [level](double v) { return v >= level; });
    else classify(dtype, values, N, keep, [level](double v) { return v <= level; });
    out.set_count.assign(static_cast<size_t>(mesh.nsets) * kNumSlots, 0);

    // the sets with cells to cut (points and poly cells have no slot), one after another
    std::vector<int> active;
    std::vector<int64_t> first_cell;
    int64_t total = 0;
    for (int s = 0; s < mesh.nsets; ++s) {
        const CellSet& cs = mesh.sets[s];
        if (cs.ncells == 0 || cell_slot(cs.type) < 0 || cell_corner_count(cs.type) == 0) continue;
        active.push_back(s);
        first_cell.push_back(total);
        total += cs.ncells;
    }

    // While cutting, new nodes are numbered N, N+1, ... so that every id can be compared with every other
    // (the splits choose diagonals by the smallest id); the numbering is compacted at the end.
    std::vector<uint8_t> used(static_cast<size_t>(N), 0);
    const int threads = kz::parts_for(total, kMinCellsPerPart);
    const int64_t stretches = threads == 1 ? 1 : std::min<int64_t>(4 * threads, total / kMinCellsPerPart);
    if (stretches <= 1) {
        EdgeTable edges(4096);
        auto nn = [&](int64_t in, int64_t outside) -> int64_t {
            int64_t a = std::min(in, outside), b = std::max(in, outside);
            bool added;
            int64_t id = edges.find_or_add(a, b, N + static_cast<int64_t>(out.node_a.size()), added);
            if (added) {
                out.node_a.push_back(a);
                out.node_b.push_back(b);
            }
            return id;
        };
        cut_cells(mesh, keep.data(), active, first_cell, 0, total, nn,
                  [&](int s, int sl, int64_t c, const int64_t* v, int n) {
                      for (int i = 0; i < n; ++i) {
                          out.conn[sl].push_back(v[i]);
                          if (v[i] < N) used[v[i]] = 1;
                      }
                      out.src[sl].push_back(c);
                      ++out.set_count[static_cast<size_t>(s) * kNumSlots + sl];
                  });
    } else {
        cut_stretches(mesh, keep.data(), active, first_cell, total, static_cast<int>(stretches), used, out);
    }

    std::vector<int64_t> map(static_cast<size_t>(N), -1);
    for (int64_t i = 0; i < N; ++i) {
        if (!used[i]) continue;
        map[i] = static_cast<int64_t>(out.kept.size());
        out.kept.push_back(i);
    }
    const int64_t nk = static_cast<int64_t>(out.kept.size());
    for (auto& list : out.conn) {
        const int64_t len = static_cast<int64_t>(list.size());
        kz::run_parts(kz::parts_for(len, int64_t(1) << 16), len, [&](int64_t begin, int64_t end, int) {
            for (int64_t i = begin; i < end; ++i) list[i] = list[i] < N ? map[list[i]] : nk + (list[i] - N);
        });
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------

bool band(const Mesh& mesh, int dtype, const void* values, double lo, double hi, BandResult& out) {
    out = BandResult();
    if (!check_cells(mesh) || dtype_size(dtype) == 0 || (mesh.nnodes > 0 && (!values || !mesh.coord)))
        return false;
    const int64_t N = mesh.nnodes;
    const int ns = mesh.nspace;
    std::vector<double> val(static_cast<size_t>(N));
    detail::with_values(dtype, values, [&](auto* v) {
        for (int64_t i = 0; i < N; ++i) val[i] = static_cast<double>(v[i]);
    });
    // nodes made on edges: ids N, N+1, ...; their value and coordinates
    std::vector<double> dval;
    std::vector<float> dpos;
    auto value = [&](int64_t id) { return id < N ? val[id] : dval[id - N]; };
    auto position = [&](int64_t id) { return id < N ? mesh.coord + id * ns : &dpos[(id - N) * ns]; };
    EdgeTable lo_edges(4096), hi_edges(4096);
    auto make = [&](EdgeTable& table, double level, int64_t p, int64_t q) -> int64_t {
        int64_t a = std::min(p, q), b = std::max(p, q);
        bool added;
        int64_t id = table.find_or_add(a, b, N + static_cast<int64_t>(dval.size()), added);
        if (added) {
            double va = value(a), vb = value(b);
            double t = vb != va ? (level - va) / (vb - va) : 0.0;
            float pa[3], pb[3];
            std::copy(position(a), position(a) + ns, pa);
            std::copy(position(b), position(b) + ns, pb);
            for (int k = 0; k < ns; ++k) dpos.push_back(static_cast<float>(pa[k] + t * (pb[k] - pa[k])));
            dval.push_back(level);
        }
        return id;
    };
    auto nn_lo = [&](int64_t p, int64_t q) { return make(lo_edges, lo, p, q); };
    auto nn_hi = [&](int64_t p, int64_t q) { return make(hi_edges, hi, p, q); };
    auto in_lo = [&](int64_t id) { return value(id) >= lo; };
    auto in_hi = [&](int64_t id) { return value(id) <= hi; };

    std::vector<int64_t> tmp[kNumSlots];
    for (int s = 0; s < mesh.nsets; ++s) {
        const CellSet& cs = mesh.sets[s];
        const int nd = cell_ndim(cs.type);
        const int slot = cell_slot(cs.type);
        const int ncorner = cell_corner_count(cs.type);
        if (nd < 2 || slot < 0) continue;
        int64_t buf[24], wide[8];
        for (int64_t c = 0; c < cs.ncells; ++c) {
            const int64_t* cell = cell_corners(cs, c, ncorner, wide);
            int nin = 0, nbelow = 0, nabove = 0;
            for (int i = 0; i < ncorner; ++i) {
                double v = val[cell[i]];
                if (v < lo) ++nbelow;
                else if (v > hi) ++nabove;
                else ++nin;
            }
            if (nin == ncorner) {
                tmp[slot].insert(tmp[slot].end(), cell, cell + ncorner);
                continue;
            }
            if (nbelow == ncorner || nabove == ncorner) continue;
            int np = pieces(cs.type, cell, buf);
            if (nd == 3) {
                auto emit = [&](const int64_t* t) { tmp[kSlotTet].insert(tmp[kSlotTet].end(), t, t + 4); };
                for (int k = 0; k < np; ++k)
                    clip_tet(buf + k * 4, in_lo, nn_lo,
                             [&](const int64_t* t) { clip_tet(t, in_hi, nn_hi, emit); });
            } else {
                auto emit = [&](const int64_t* t) { tmp[kSlotTri].insert(tmp[kSlotTri].end(), t, t + 3); };
                for (int k = 0; k < np; ++k)
                    clip_tri(buf + k * 3, in_lo, nn_lo,
                             [&](const int64_t* t) { clip_tri(t, in_hi, nn_hi, emit); });
            }
        }
    }

    // number the used nodes: band nodes of the input first, then the new ones in order of creation
    const int64_t nd_total = static_cast<int64_t>(dval.size());
    std::vector<int64_t> map(static_cast<size_t>(N + nd_total), -1);
    for (auto& list : tmp)
        for (int64_t id : list) map[id] = 0;
    for (int64_t i = 0; i < N; ++i) {
        if (map[i] < 0) continue;
        map[i] = static_cast<int64_t>(out.kept.size());
        out.kept.push_back(i);
        out.coord.insert(out.coord.end(), mesh.coord + i * ns, mesh.coord + (i + 1) * ns);
    }
    int64_t next = static_cast<int64_t>(out.kept.size());
    for (int64_t j = 0; j < nd_total; ++j) {
        if (map[N + j] < 0) continue;
        map[N + j] = next++;
        out.coord.insert(out.coord.end(), dpos.begin() + j * ns, dpos.begin() + (j + 1) * ns);
        ++out.nnew;
    }
    for (int sl = 0; sl < kNumSlots; ++sl) {
        out.conn[sl].resize(tmp[sl].size());
        for (size_t i = 0; i < tmp[sl].size(); ++i) out.conn[sl][i] = map[tmp[sl][i]];
    }
    return true;
}

}  // namespace kz::util
