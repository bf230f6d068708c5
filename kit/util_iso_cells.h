// What the cell filters (iso-lines and iso-surfaces, cuts, contour bands) share: the checks of a mesh's
// cells, the split of a cell into tetrahedra or triangles and their clipping, the placing of a new node on an
// edge, the above-level flags, and the numbering of the new nodes of runs over consecutive stretches of cells.
#pragma once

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

namespace kz::util::cells {

using detail::EdgeTable;

// Whether every entry of ids[0, len) is a node index below nnodes. Negative ids turn into large unsigned ones;
// no early exit, so the loop runs on vector registers.
template <class Id>
inline bool ids_below(const Id* ids, int64_t len, int64_t nnodes) {
    uint8_t bad = 0;
    for (int64_t i = 0; i < len; ++i)
        bad |= static_cast<uint64_t>(static_cast<int64_t>(ids[i])) >= static_cast<uint64_t>(nnodes);
    return !bad;
}

// The same for a whole connectivity list, large ones on all cores.
template <class Id>
inline bool nodes_in_range(const Id* conn, int64_t len, int64_t nnodes) {
    const int parts = kz::parts_for(len, int64_t(1) << 18);
    std::vector<uint8_t> ok(static_cast<size_t>(parts), 0);
    kz::run_parts(parts, len, [&](int64_t begin, int64_t end, int p) {
        ok[p] = ids_below(conn + begin, end - begin, nnodes);
    });
    return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

// Whether every node number of a set lies in [0, nnodes): known already, or checked.
inline bool set_in_range(const CellSet& cs, int64_t nnodes) {
    const int64_t len = cs.ncells * cs.nnodes;
    return cs.ids_in_range ||
           (cs.conn ? nodes_in_range(cs.conn, len, nnodes) : nodes_in_range(cs.conn32, len, nnodes));
}

// The mesh's layout; with ids also the node ids of its cells (callers that read every cell anyway check the
// ids of a block of cells just before its work, while the block is in the cache).
inline bool check_cells(const Mesh& mesh, bool ids = true) {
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
inline bool classify(int dtype, const void* values, int64_t n, std::vector<uint8_t>& flag, Pred pred) {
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
inline int64_t total_nodes(const std::vector<Run>& runs, Ends&& ends) {
    int64_t n = 0;
    for (const Run& run : runs) n += static_cast<int64_t>(ends(run).first.size());
    return n;
}

template <class Run, class Ends>
inline int64_t number_stretches(std::vector<Run>& runs, Ends&& ends) {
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

// The iso-surface of the cells of a 3D structured grid of values of type dtype, cube by cube
// (util_iso_grid.cpp); given: for float values the above-level flags that iso_above_row gives, or null.
bool grid_iso(const Mesh& mesh, int dtype, const void* values, double level, bool orient, Buffer<int64_t>* src,
              IsoResult& out, const uint64_t* given);

}  // namespace kz::util::cells
