// Iso-lines, iso-surfaces, cuts and contour bands: one pass over the cells, marching tetrahedra and
// triangles (marching squares for quads in iso-lines), new nodes shared through a hashed edge table; the
// iso-surface of a 3D grid goes slice by slice with the new nodes indexed by grid edge.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "threads/threads.h"
#include "util_detail.h"
#include "util_map.h"
#include "util_pool.h"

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
        float h[3];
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
};

struct GridTetTables {
    // corner c of the cell at (i + dx, j + dy, k + dz)
    static constexpr int dx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
    static constexpr int dy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static constexpr int dz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    int tet[6][4];
    int owner[8][8];  // owner corner of the edge between two corners
    int dir[8][8];    // its direction: 0 x, 1 y, 2 xy (in a slice), 3 z, 4 xz, 5 yz, 6 xyz (between slices)
    GridTetTables() {
        static const int ring[7] = {1, 2, 3, 7, 4, 5, 1};
        for (int i = 0; i < 6; ++i) {
            tet[i][0] = 0;
            tet[i][1] = ring[i];
            tet[i][2] = ring[i + 1];
            tet[i][3] = 6;
        }
        for (int a = 0; a < 8; ++a)
            for (int b = 0; b < 8; ++b) {
                owner[a][b] = dir[a][b] = -1;
                int lo = a, hi = b;
                if (dx[lo] > dx[hi] || dy[lo] > dy[hi] || dz[lo] > dz[hi]) std::swap(lo, hi);
                const int x = dx[hi] - dx[lo], y = dy[hi] - dy[lo], z = dz[hi] - dz[lo];
                if (x < 0 || y < 0 || z < 0 || x + y + z == 0) continue;
                static const int code[2][2][2] = {{{-1, 3}, {1, 5}}, {{0, 4}, {2, 6}}};  // [x][y][z]
                owner[a][b] = lo;
                dir[a][b] = code[x][y][z];
            }
        for (int code = 0; code < 256; ++code) {
            ntris[code] = 0;
            for (const int* tc : tet) {
                int nab = 0;
                for (int i = 0; i < 4; ++i) nab += code >> tc[i] & 1;
                ntris[code] += nab == 2 ? 2 : (nab == 1 || nab == 3) ? 1 : 0;
            }
        }
    }
    int ntris[256];   // triangles made in a cell of this above-level code
};

// Iso-surface of the hexahedra of a 3D structured grid, each split into six tetrahedra around its diagonal
// 0-6 (the split of split_solid). The result is the one the explicit hexahedra give, node for node and
// triangle for triangle, but the work is done slice by slice: the above-level flags of two node slices, a
// per-cell test that skips the cells on one side eight at a time, and new nodes found through the grid edge
// they lie on instead of a hash table. Every edge a tetrahedron uses runs from a node ("owner", the lower
// index) in one of seven directions: x, y, z, xy, xz, yz, xyz.
//
// The cell layers are split into slabs of consecutive layers, a few per thread on the common threads. A slab
// numbers the new nodes it meets from 0 and writes its triangles in their place of the whole list; the only
// nodes two slabs share lie on the in-slice edges of the slice between them, so once every slab is done, the
// nodes a slab's first layer met on its lower slice are looked up in the edge ids the slab below left on that
// slice, and all nodes are renumbered as one pass over the layers in order numbers them: the result does not
// depend on the split. Id is the type of the per-slab edge ids (32-bit where a slab's nodes fit).

// One slab of layers [k0, k1).
template <class Id>
struct GridSlab {
    int64_t k0 = 0, k1 = 0;
    Buffer<int64_t> cut;   // its cut cells, in order
    Buffer<uint8_t> codes;  // and their above-level codes
    int64_t ntris = 0;
    Buffer<int64_t> node_a, node_b;  // its new nodes, numbered from 0
    std::vector<std::pair<int64_t, Id>> top;  // its nodes on the in-slice edges of slice k1: edge, id
    std::vector<int64_t> low_edge;   // the nodes its first layer met on in-slice edges of slice k0: edge, id
    std::vector<Id> low_id;
    std::vector<std::pair<Id, Id>> shared;  // of those, the ones the slab below made: id here, id there
    std::vector<int64_t> rank;       // per node: among the nodes met first here, its rank; -1 - id below: shared
    int64_t nfirst = 0, base = 0;
};

// The edge ids of a slab at work (see below), all -1 when not in use: a slab takes the ones a slab done before it
// left, so that no more are made than slabs run at once.
template <class Id>
struct GridTables {
    std::vector<Id> in0, in1, across;
    std::vector<int64_t> set0, set1, set_across[2];
    GridTables(int64_t plane, int64_t nx)
        : in0(static_cast<size_t>(plane * 3), Id(-1)), in1(static_cast<size_t>(plane * 3), Id(-1)),
          across(static_cast<size_t>(nx * 2 * 4), Id(-1)) {}
    static void clear(std::vector<Id>& table, std::vector<int64_t>& list) {
        for (int64_t e : list) table[static_cast<size_t>(e)] = Id(-1);
        list.clear();
    }
    void clear_all() {
        clear(in0, set0);
        clear(in1, set1);
        clear(across, set_across[0]);
        clear(across, set_across[1]);
    }
};

template <class T, class Id>
void grid_iso3_slabs(const Mesh& mesh, const T* val, double level, bool orient, Buffer<int64_t>* src,
                     IsoResult& out, int nslab) {
    static const GridTetTables tab;
    const int64_t nx = mesh.grid_dims[0], ny = mesh.grid_dims[1], nz = mesh.grid_dims[2];
    const int64_t plane = nx * ny, cx = nx - 1, cy = ny - 1;
    const int64_t step[7] = {1, nx, nx + 1, plane, plane + 1, plane + nx, plane + nx + 1};
    int64_t corner[8];
    for (int c = 0; c < 8; ++c) corner[c] = tab.dx[c] + nx * (tab.dy[c] + ny * tab.dz[c]);
    const int64_t layers = nz - 1;
    std::vector<GridSlab<Id>> slabs(static_cast<size_t>(nslab));

    // First pass: the cut cells (corners not all on one side) and their above-level codes, from the flags of
    // two node slices at a time; the cells on one side are skipped eight at a time. The triangle counts give
    // every slab its place in the output.
    kz::run_parts(nslab, layers, [&](int64_t k0, int64_t k1, int p) {
        GridSlab<Id>& s = slabs[p];
        s.k0 = k0;
        s.k1 = k1;
        // room for whole 8-byte words past the row ends (never cut: their flags stay 0)
        std::vector<uint8_t> above0(plane + 16, 0), above1(plane + 16, 0), mixed(cx + 16, 0);
        const Above<T> above(level);
        auto flags = [&](int64_t k, uint8_t* f) { above.flags(val + k * plane, plane, f); };
        flags(k0, above0.data());
        for (int64_t k = k0; k < k1; ++k) {
            flags(k + 1, above1.data());
            for (int64_t j = 0; j < cy; ++j) {
                const uint8_t* r0 = above0.data() + j * nx;
                const uint8_t* r1 = r0 + nx;
                const uint8_t* r2 = above1.data() + j * nx;
                const uint8_t* r3 = r2 + nx;
                uint8_t* mx = mixed.data();
                mixed_cells_row(r0, r1, r2, r3, cx, mx);
                const int64_t row_cell = cx * (j + cy * k);
                for (int64_t i0 = 0; i0 < cx; i0 += 8) {
                    uint64_t word;
                    std::memcpy(&word, mx + i0, 8);
                    if (word == 0) continue;
                    const int64_t end = std::min<int64_t>(i0 + 8, cx);
                    for (int64_t i = i0; i < end; ++i) {
                        if (!mx[i]) continue;
                        const int code = r0[i] | r0[i + 1] << 1 | r1[i + 1] << 2 | r1[i] << 3 | r2[i] << 4 |
                                         r2[i + 1] << 5 | r3[i + 1] << 6 | r3[i] << 7;
                        s.cut.push_back(row_cell + i);
                        s.codes.push_back(static_cast<uint8_t>(code));
                        s.ntris += tab.ntris[code];
                    }
                }
            }
            std::swap(above0, above1);
        }
    });
    std::vector<int64_t> tri_at(static_cast<size_t>(nslab) + 1, 0);
    for (int p = 0; p < nslab; ++p) tri_at[p + 1] = tri_at[p] + slabs[p].ntris;
    const int64_t total_tris = tri_at[nslab];
    out.tris.resize_for_overwrite(static_cast<size_t>(3 * total_tris));
    if (src) src->resize_for_overwrite(static_cast<size_t>(total_tris));

    // Second pass over every slab's cut cells, layer by layer. New-node ids on the in-slice edges of the layer's
    // lower and upper slice (3 per node) and on the edges between them (4 per node); a row of cells uses only the
    // edges between the slices that start at a node of its own row or of the next one, so those are kept for two
    // rows of nodes, row r at (r & 1). The entries set are listed so that they can be cleared when the layer (or
    // for the edges between the slices, the row) moves on.
    auto make = [plane, nx] { return std::make_unique<GridTables<Id>>(plane, nx); };
    ReusePool<GridTables<Id>, decltype(make)> pool(make);
    kz::run_parts(nslab, nslab, [&](int64_t, int64_t, int p) {
        GridSlab<Id>& s = slabs[p];
        std::unique_ptr<GridTables<Id>> tables = pool.take();
        std::vector<Id>&in0 = tables->in0, &in1 = tables->in1, &across = tables->across;
        std::vector<int64_t>&set0 = tables->set0, &set1 = tables->set1, *set_across = tables->set_across;
        // a closed surface of triangles has about half as many nodes: one node per triangle is room enough in
        // practice (beyond it the buffers grow without copying large blocks)
        s.node_a.reserve(static_cast<size_t>(s.ntris));
        s.node_b.reserve(static_cast<size_t>(s.ntris));
        Buffer<float> pos;  // where the new nodes lie, for orienting the triangles
        if (orient) pos.reserve(static_cast<size_t>(3 * s.ntris));
        int64_t base = 0, base_in_plane = 0;  // node index of the cell's corner 0, and within its slice
        int64_t base_i = 0, row = -2;          // and its column and row
        int64_t layer = s.k0 - 2;              // no layer yet
        auto node = [&](int ca, int cb) -> int64_t {
            const int o = tab.owner[ca][cb], d = tab.dir[ca][cb];
            const int64_t a = base + corner[o];
            const int64_t in_plane = base_in_plane + tab.dx[o] + nx * tab.dy[o];
            const bool lower = d < 3 && tab.dz[o] == 0;
            const int ring = static_cast<int>((row + tab.dy[o]) & 1);  // the owner's row, for the edges between
            std::vector<Id>& table = d >= 3 ? across : lower ? in0 : in1;
            std::vector<int64_t>& list = d >= 3 ? set_across[ring] : lower ? set0 : set1;
            const int64_t e = d >= 3 ? (base_i + tab.dx[o] + nx * ring) * 4 + (d - 3) : in_plane * 3 + d;
            if (table[e] >= 0) return table[e];
            const int64_t id = static_cast<int64_t>(s.node_a.size());
            table[e] = static_cast<Id>(id);
            list.push_back(e);
            if (lower && layer == s.k0) {
                s.low_edge.push_back(e);
                s.low_id.push_back(static_cast<Id>(id));
            }
            const int64_t b = a + step[d];
            s.node_a.push_back(a);
            s.node_b.push_back(b);
            if (orient) edge_point(mesh, a, b, static_cast<double>(val[a]), static_cast<double>(val[b]), level, pos);
            return id;
        };
        int64_t* tri = out.tris.data() + 3 * tri_at[p];
        int64_t* from = src ? src->data() + tri_at[p] : nullptr;
        auto add_tri = [&](int64_t n0, int64_t n1, int64_t n2, int64_t high) {
            if (orient) {
                float h[3];
                mesh.position(high, h);
                const float* q = pos.data();
                if (faces_away(q + n0 * 3, q + n1 * 3, q + n2 * 3, h)) std::swap(n1, n2);
            }
            *tri++ = n0;
            *tri++ = n1;
            *tri++ = n2;
        };
        auto clear = [](std::vector<Id>& table, std::vector<int64_t>& list) {
            for (int64_t e : list) table[e] = Id(-1);
            list.clear();
        };
        const int64_t layer_cells = cx * cy;
        for (size_t n = 0; n < s.cut.size(); ++n) {
            const int64_t c = s.cut[n];
            const int64_t k = c / layer_cells, rest = c - k * layer_cells, j = rest / cx, i = rest - j * cx;
            if (k != layer) {
                // the upper slice of the old layer is the lower slice of the next one
                clear(in0, set0);
                if (k == layer + 1) {
                    std::swap(in0, in1);
                    std::swap(set0, set1);
                } else {
                    clear(in1, set1);
                }
                layer = k;
                row = -2;
            }
            if (j != row) {
                // the rows of nodes the cells before used and these do not
                clear(across, set_across[(j + 1) & 1]);
                if (j != row + 1) clear(across, set_across[j & 1]);
                row = j;
            }
            base_i = i;
            base_in_plane = i + nx * j;
            base = base_in_plane + plane * k;
            const int code = s.codes[n];
            for (const int* tc : tab.tet) {
                const int m = (code >> tc[0] & 1) | (code >> tc[1] & 1) << 1 | (code >> tc[2] & 1) << 2 |
                              (code >> tc[3] & 1) << 3;
                if (m == 0 || m == 15) continue;
                const int nab = (m & 1) + (m >> 1 & 1) + (m >> 2 & 1) + (m >> 3 & 1);
                if (nab == 2) {
                    int hi[2], lo[2], h = 0, l = 0;
                    for (int q = 0; q < 4; ++q) {
                        if (m >> q & 1) hi[h++] = tc[q];
                        else lo[l++] = tc[q];
                    }
                    const int64_t n0 = node(hi[0], lo[0]), n1 = node(hi[0], lo[1]), n2 = node(hi[1], lo[1]),
                                  n3 = node(hi[1], lo[0]);
                    add_tri(n0, n1, n2, base + corner[hi[0]]);
                    add_tri(n0, n2, n3, base + corner[hi[0]]);
                    if (from) {
                        *from++ = c;
                        *from++ = c;
                    }
                } else {
                    // one corner alone on its side
                    int lone = 0;
                    for (int q = 0; q < 4; ++q)
                        if (static_cast<int>(m >> q & 1) == (nab == 1 ? 1 : 0)) lone = q;
                    int o[3], k2 = 0;
                    for (int q = 0; q < 4; ++q)
                        if (q != lone) o[k2++] = tc[q];
                    const int l = tc[lone];
                    const int64_t high = base + corner[nab == 1 ? l : o[0]];
                    const int64_t a = node(l, o[0]), b = node(l, o[1]), d = node(l, o[2]);
                    add_tri(a, b, d, high);
                    if (from) *from++ = c;
                }
            }
        }
        // what the slab above needs: the ids on its lower slice, when the last layer met nodes there
        if (p + 1 < nslab && layer == s.k1 - 1) {
            s.top.reserve(set1.size());
            for (int64_t e : set1) s.top.emplace_back(e, in1[static_cast<size_t>(e)]);
        }
        tables->clear_all();
        pool.give(std::move(tables));
        Buffer<int64_t>().swap(s.cut);
        Buffer<uint8_t>().swap(s.codes);
    });

    if (nslab == 1) {  // one pass: its numbers are the result's
        out.node_a = std::move(slabs[0].node_a);
        out.node_b = std::move(slabs[0].node_b);
        return;
    }
    // The numbering of one pass over all layers: a node a slab shares with the slab below is that slab's; the
    // others follow the nodes of all slabs below, in the order their slab met them (the first slab's numbers
    // are the result's).
    {
        std::vector<Id> at;  // the ids the slab below left on a slice, by edge
        for (int p = 1; p < nslab; ++p) {
            const GridSlab<Id>& below = slabs[p - 1];
            GridSlab<Id>& s = slabs[p];
            if (below.top.empty() || s.low_edge.empty()) continue;
            if (at.empty()) at.assign(static_cast<size_t>(plane * 3), Id(-1));
            for (const auto& [e, id] : below.top) at[static_cast<size_t>(e)] = id;
            for (size_t q = 0; q < s.low_edge.size(); ++q) {
                const Id there = at[static_cast<size_t>(s.low_edge[q])];
                if (there >= 0) s.shared.emplace_back(s.low_id[q], there);
            }
            for (const auto& [e, id] : below.top) at[static_cast<size_t>(e)] = Id(-1);
        }
    }
    kz::run_parts(nslab, nslab, [&](int64_t, int64_t, int p) {
        GridSlab<Id>& s = slabs[p];
        const size_t n = s.node_a.size();
        s.rank.assign(n, 0);
        for (const auto& [here, there] : s.shared)
            s.rank[static_cast<size_t>(here)] = -1 - static_cast<int64_t>(there);
        int64_t r = 0;
        for (size_t i = 0; i < n; ++i)
            if (s.rank[i] >= 0) s.rank[i] = r++;
        s.nfirst = r;
    });
    int64_t nodes = 0;
    for (GridSlab<Id>& s : slabs) {
        s.base = nodes;
        nodes += s.nfirst;
    }
    out.node_a.resize_for_overwrite(static_cast<size_t>(nodes));
    out.node_b.resize_for_overwrite(static_cast<size_t>(nodes));
    kz::run_parts(nslab, nslab, [&](int64_t, int64_t, int p) {
        GridSlab<Id>& s = slabs[p];
        const size_t n = s.node_a.size();
        std::vector<int64_t> id(n);
        for (size_t i = 0; i < n; ++i) {
            const int64_t r = s.rank[i];
            if (r >= 0) {
                id[i] = s.base + r;
                out.node_a[static_cast<size_t>(id[i])] = s.node_a[i];
                out.node_b[static_cast<size_t>(id[i])] = s.node_b[i];
            } else {
                const GridSlab<Id>& below = slabs[p - 1];  // its nodes on the shared slice are its own
                id[i] = below.base + below.rank[static_cast<size_t>(-1 - r)];
            }
        }
        if (p == 0) return;
        int64_t* t = out.tris.data() + 3 * tri_at[p];
        int64_t* end = out.tris.data() + 3 * tri_at[p + 1];
        for (; t != end; ++t) *t = id[static_cast<size_t>(*t)];
    });
}

// Slabs of at least this many cell layers.
constexpr int64_t kMinLayersPerSlab = 2;
// Slabs of at least this many cell layers when there are more slabs than threads.
constexpr int64_t kMinLayersPerSmallSlab = 8;

template <class T>
void grid_iso3(const Mesh& mesh, const T* val, double level, bool orient, Buffer<int64_t>* src,
               IsoResult& out) {
    const int64_t plane = mesh.grid_dims[0] * mesh.grid_dims[1], layers = mesh.grid_dims[2] - 1;
    // a few slabs per thread, so that threads done early (fewer cut cells, or a core lost to another program) take
    // more, and a thread held up holds up only a small part
    const int threads = kz::parts_for(layers, kMinLayersPerSlab);
    const int nslab = threads <= 1 ? 1
                                   : static_cast<int>(std::max<int64_t>(
                                         threads, std::min<int64_t>(4 * threads, layers / kMinLayersPerSmallSlab)));
    // a slab's nodes lie on at most 7 edges per node of its slices
    const int64_t most_layers = (layers + nslab - 1) / nslab;
    if (7 * plane * (most_layers + 1) < std::numeric_limits<int32_t>::max())
        grid_iso3_slabs<T, int32_t>(mesh, val, level, orient, src, out, nslab);
    else
        grid_iso3_slabs<T, int64_t>(mesh, val, level, orient, src, out, nslab);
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
template <class Run, class Ends>
int64_t number_stretches(std::vector<Run>& runs, Ends&& ends) {
    const int nrun = static_cast<int>(runs.size());
    kz::run_parts(nrun, nrun, [&](int64_t, int64_t, int p) {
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
            for (int q : maybe) {
                const Run& before = runs[q];
                if (a < before.a_lo || a > before.a_hi) continue;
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

    int64_t node(int64_t a, int64_t b) {
        if (a > b) std::swap(a, b);
        bool added;
        const int64_t id = edges.find_or_add(a, b, static_cast<int64_t>(r.node_a.size()), added);
        if (added) {
            r.node_a.push_back(a);
            r.node_b.push_back(b);
            note(a);
            if (orient) edge_point(*mesh, a, b, value_at(dtype, values, a), value_at(dtype, values, b), level, pos);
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
        out.src[s].resize(static_cast<size_t>(at));
    }
    out.node_a.resize(static_cast<size_t>(nodes));
    out.node_b.resize(static_cast<size_t>(nodes));
    out.tris.resize(static_cast<size_t>(ntris));
    out.lines.resize(static_cast<size_t>(nlines));
    kz::run_parts(nrun, nrun, [&](int64_t, int64_t, int p) {
        IsoRun& run = runs[p];
        const size_t n = run.r.node_a.size();
        std::vector<int64_t> map(n);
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

bool iso(const Mesh& mesh, int dtype, const void* values, double level, bool with_surfaces, bool with_sources,
         IsoResult& out) {
    out = IsoResult();
    // the ids of the cells that give output are checked while they are visited
    if (!check_cells(mesh, false) || dtype_size(dtype) == 0 || (mesh.nnodes > 0 && !values)) return false;
    const bool orient = with_surfaces && mesh.nspace == 3 && mesh.has_positions();
    if (with_sources) out.src.resize(mesh.grid_ndim > 0 ? 1 : mesh.nsets);
    if (mesh.grid_ndim == 3 && with_surfaces) {
        Buffer<int64_t>* src = with_sources ? &out.src[0] : nullptr;
        return detail::with_values(dtype, values,
                                   [&](auto* v) { grid_iso3(mesh, v, level, orient, src, out); });
    }
    std::vector<uint8_t> above;
    classify(dtype, values, mesh.nnodes, above, [level](double v) { return v > level; });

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
            uint8_t mixed[kBlockCells];
            const uint8_t* above = run.above;
            for (int64_t c = block; c < block_end; ++c) {
                const auto* t = conn + c * nn;
                const int m = above[t[0]] | above[t[1]] << 1 | above[t[2]] << 2 | above[t[3]] << 3;
                mixed[c - block] = (m != 0) & (m != 15);
            }
            for (int64_t c = block; c < block_end; ++c)
                if (mixed[c - block]) run.solid_cell(kTet, corners_of(c), c, src);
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
            for (int64_t block = from; block < to; block += kBlockCells) {
                const int64_t block_end = std::min(to, block + kBlockCells);
                const int64_t len = (block_end - block) * cs.nnodes;
                if (!cs.ids_in_range && !(cs.conn ? ids_below(cs.conn + block * cs.nnodes, len, mesh.nnodes)
                                                  : ids_below(cs.conn32 + block * cs.nnodes, len, mesh.nnodes))) {
                    run.bad_ids = true;
                    return;
                }
                if (cs.conn) cells(run, cs, surface, cs.conn, block, block_end, src);
                else cells(run, cs, surface, cs.conn32, block, block_end, src);
            }
        }
    };
    // a few stretches per thread, so that threads that finish early (fewer cut cells, or a busy core) take
    // more of them
    const int threads = kz::parts_for(total, kMinCellsPerPart);
    const int64_t stretches = threads == 1 ? 1 : std::min<int64_t>(4 * threads, total / kMinCellsPerPart);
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
