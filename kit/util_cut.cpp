// Cuts of the cells of a mesh at a level: the part on one side, marching tetrahedra and triangles with the
// new nodes shared through a hashed edge table.

#include "util_iso_cells.h"

namespace kz::util {

using namespace cells;

namespace {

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

}  // namespace kz::util
