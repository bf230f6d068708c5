// Contour bands of the cells of a mesh: the part between two levels, each piece clipped at both.

#include "util_iso_cells.h"

namespace kz::util {

using namespace cells;

// Works in two steps for each cut piece: the clip at lo runs first and hands each part it keeps to
// the clip at hi, so the second cut may run along edges whose ends the first one made. Cells
// wholly in the band keep their type; cut ones become tets or triangles. A false return leaves out
// empty.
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
    // Take an edge from a (value 0) to b (value 10) with lo 3 and hi 7: the lo clip makes node N
    // at t = 0.3; the hi clip then cuts the edge (b, N) at t = (7 - 10) / (3 - 10) = 3/7, which
    // lands at 0.7 of the original edge.
    auto make = [&](EdgeTable& table, double level, int64_t p, int64_t q) -> int64_t {
        // Neighbouring cells may name the edge in either direction; the ordered pair gives them
        // one key, so they share one node.
        int64_t a = std::min(p, q), b = std::max(p, q);
        bool added;
        int64_t id = table.find_or_add(a, b, N + static_cast<int64_t>(dval.size()), added);
        if (added) {
            double va = value(a), vb = value(b);
            double t = vb != va ? (level - va) / (vb - va) : 0.0;
            // Copies, not pointers: an end may itself lie in dpos, and push_back can move that
            // storage.
            float pa[3], pb[3];
            std::copy(position(a), position(a) + ns, pa);
            std::copy(position(b), position(b) + ns, pb);
            for (int k = 0; k < ns; ++k) dpos.push_back(static_cast<float>(pa[k] + t * (pb[k] - pa[k])));
            // The exact level, not an interpolated value, so that with lo <= hi the inclusive
            // tests of in_lo and in_hi take the node as inside.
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
            // Corners at 0 and 10 with a band of 3 to 7 give nin == 0, yet the cell holds a piece
            // of the band; to be skipped, all corners must lie beyond the same level.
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
    // Nodes that no piece uses stay at -1; the 0 is a mark that the loops below replace by the
    // final number. With N = 4, pieces using the nodes 1, 3, 4 and 5 see them become 0, 1, 2 and
    // 3.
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
