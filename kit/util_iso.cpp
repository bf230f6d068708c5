// Iso-lines and iso-surfaces of the cells of a mesh: one pass over the cells, marching tetrahedra and triangles
// (marching squares for quads in iso-lines), new nodes shared through a hashed edge table; a 3D grid's
// iso-surface goes cube by cube (util_iso_grid.cpp).

#include "util_iso_cells.h"

namespace kz::util {

using namespace cells;

namespace {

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

}  // namespace

bool iso(const Mesh& mesh, int dtype, const void* values, double level, bool with_surfaces, bool with_sources,
         IsoResult& out, const uint64_t* given) {
    out = IsoResult();
    // the ids of the cells that give output are checked while they are visited
    if (!check_cells(mesh, false) || dtype_size(dtype) == 0 || (mesh.nnodes > 0 && !values)) return false;
    const bool orient = with_surfaces && mesh.nspace == 3 && mesh.has_positions();
    if (with_sources) out.src.resize(mesh.grid_ndim > 0 ? 1 : mesh.nsets);
    if (mesh.grid_ndim == 3 && with_surfaces) {
        Buffer<int64_t>* src = with_sources ? &out.src[0] : nullptr;
        return grid_iso(mesh, dtype, values, level, orient, src, out, given);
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

}  // namespace kz::util
