// Mapping algorithms: cell tables, value access, external faces, cell-to-node and new-node helpers.
#include "util_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "arr.h"
#include "cell_types.h"
#include "threads/threads.h"
#include "util_detail.h"

namespace kz::util {

int cell_ndim(int type) {
    const kz::kit::CellTypeInfo* c = kz::kit::cell_type_info(type);
    return c && (c->linear || type == kPolyline) ? c->ndim : -1;
}

int cell_corner_count(int type) {
    const kz::kit::CellTypeInfo* c = kz::kit::cell_type_info(type);
    return c && c->linear ? c->nnodes : 0;
}

int cell_slot(int type) {
    switch (type) {
    case kTet: return kSlotTet;
    case kPrism: return kSlotPrism;
    case kPyr: return kSlotPyr;
    case kHex: return kSlotHex;
    case kTri: return kSlotTri;
    case kQuad: return kSlotQuad;
    case kLine: return kSlotLine;
    default: return -1;
    }
}

size_t dtype_size(int dtype) {
    switch (dtype) {
    case 0: case 1: return 1;
    case 2: return 2;
    case 3: case 4: return 4;
    case 5: case 6: return 8;
    default: return 0;
    }
}

double value_at(int dtype, const void* values, int64_t i) {
    switch (dtype) {
    case 0: return static_cast<const int8_t*>(values)[i];
    case 1: return static_cast<const uint8_t*>(values)[i];
    case 2: return static_cast<const int16_t*>(values)[i];
    case 3: return static_cast<const int32_t*>(values)[i];
    case 4: return static_cast<const float*>(values)[i];
    case 5: return static_cast<const double*>(values)[i];
    case 6: return static_cast<double>(static_cast<const int64_t*>(values)[i]);
    default: return 0.0;
    }
}

namespace {
template <class T>
T to_int(double v) {
    if (!(v == v)) return 0;
    double r = std::nearbyint(v);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (r <= lo) return std::numeric_limits<T>::lowest();
    if (r >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}
}  // namespace

void store_value(int dtype, void* values, int64_t i, double v) {
    switch (dtype) {
    case 0: static_cast<int8_t*>(values)[i] = to_int<int8_t>(v); break;
    case 1: static_cast<uint8_t*>(values)[i] = to_int<uint8_t>(v); break;
    case 2: static_cast<int16_t*>(values)[i] = to_int<int16_t>(v); break;
    case 3: static_cast<int32_t*>(values)[i] = to_int<int32_t>(v); break;
    case 4: static_cast<float*>(values)[i] = static_cast<float>(v); break;
    case 5: static_cast<double*>(values)[i] = v; break;
    case 6: static_cast<int64_t*>(values)[i] = to_int<int64_t>(v); break;
    default: break;
    }
}

namespace detail {

void split_quad(const int64_t* v, int64_t* out) {
    // diagonal through the smallest id: 0-2 when v0 or v2 holds it, else 1-3
    if (std::min(v[0], v[2]) < std::min(v[1], v[3])) {
        const int64_t t[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        std::copy(t, t + 6, out);
    } else {
        const int64_t t[6] = {v[1], v[2], v[3], v[1], v[3], v[0]};
        std::copy(t, t + 6, out);
    }
}

void split_prism(const int64_t* v, int64_t* out) {
    // rotate the smallest id to position 0, keeping the prism's edge structure
    static const int perm[6][6] = {{0, 1, 2, 3, 4, 5}, {1, 2, 0, 4, 5, 3}, {2, 0, 1, 5, 3, 4},
                                   {3, 5, 4, 0, 2, 1}, {4, 3, 5, 1, 0, 2}, {5, 4, 3, 2, 1, 0}};
    int m = 0;
    for (int i = 1; i < 6; ++i)
        if (v[i] < v[m]) m = i;
    int64_t w[6];
    for (int i = 0; i < 6; ++i) w[i] = v[perm[m][i]];
    if (std::min(w[1], w[5]) < std::min(w[2], w[4])) {
        const int64_t t[12] = {w[0], w[1], w[2], w[5], w[0], w[1], w[5], w[4], w[0], w[4], w[5], w[3]};
        std::copy(t, t + 12, out);
    } else {
        const int64_t t[12] = {w[0], w[1], w[2], w[4], w[0], w[4], w[2], w[5], w[0], w[4], w[5], w[3]};
        std::copy(t, t + 12, out);
    }
}

int split_solid(int type, const int64_t* c, int64_t* out) {
    switch (type) {
    case kTet:
        std::copy(c, c + 4, out);
        return 1;
    case kPyr:
        if (std::min(c[0], c[2]) < std::min(c[1], c[3])) {
            const int64_t t[8] = {c[0], c[1], c[2], c[4], c[0], c[2], c[3], c[4]};
            std::copy(t, t + 8, out);
        } else {
            const int64_t t[8] = {c[1], c[2], c[3], c[4], c[1], c[3], c[0], c[4]};
            std::copy(t, t + 8, out);
        }
        return 2;
    case kPrism:
        split_prism(c, out);
        return 3;
    case kHex: {
        // six tetrahedra around the diagonal 0-6; the ring 1-2-3-7-4-5 runs over hexahedron edges
        static const int ring[7] = {1, 2, 3, 7, 4, 5, 1};
        for (int i = 0; i < 6; ++i) {
            out[i * 4 + 0] = c[0];
            out[i * 4 + 1] = c[ring[i]];
            out[i * 4 + 2] = c[ring[i + 1]];
            out[i * 4 + 3] = c[6];
        }
        return 6;
    }
    default:
        return 0;
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------
// External faces in one pass over the cells: a face is entered into a hash table of open faces (keyed by
// its sorted corner nodes) when first met and removed when a second cell brings it again, so the table only
// holds the faces on the front of the cells visited so far. The faces left at the end are the external
// ones, written in cell order. (On a non-manifold input a face met a third time opens again.)

namespace {

int face_type_of(int nnodes, int ncorners) {
    if (ncorners == nnodes && nnodes >= 1 && nnodes <= 4) return nnodes;
    if (ncorners == 3 && nnodes == 6) return 6;
    if (ncorners == 4 && nnodes == 8) return 8;
    return 0;
}

template <class K, int NC>
class OpenFaces {
public:
    struct Entry { K key[NC]; K id; };
    static constexpr K kEmpty = std::numeric_limits<K>::max();

    OpenFaces() { rehash(1024); }

    static size_t hash_of(const K* key) { return hash(key); }
    void prefetch(size_t h) const { __builtin_prefetch(&tab_[h & mask_]); }

    // Adds the face (h = hash_of(key)), or removes it when it is already open.
    void toggle(const K* key, size_t h, K id) {
        if ((count_ + 1) * 2 > cap_) rehash(cap_ * 2);
        size_t i = h & mask_;
        for (;;) {
            Entry& e = tab_[i];
            if (e.id == kEmpty) {
                std::copy(key, key + NC, e.key);
                e.id = id;
                ++count_;
                return;
            }
            if (same(e.key, key)) {
                erase(i);
                return;
            }
            i = (i + 1) & mask_;
        }
    }
    template <class F>
    void each(F&& f) const {
        for (const Entry& e : tab_)
            if (e.id != kEmpty) f(e.id);
    }

private:
    static bool same(const K* a, const K* b) {
        for (int i = 0; i < NC; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    static size_t hash(const K* k) {
        static const uint64_t mul[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                                        0x27D4EB2F165667C5ULL};
        uint64_t h = 0;
        for (int i = 0; i < NC; ++i) h = (h ^ static_cast<uint64_t>(k[i])) * mul[i] + (h >> 29);
        h ^= h >> 32;
        return static_cast<size_t>(h);
    }
    // linear probing with backward-shift deletion: no tombstones
    void erase(size_t i) {
        size_t j = i;
        for (;;) {
            j = (j + 1) & mask_;
            if (tab_[j].id == kEmpty) break;
            size_t home = hash(tab_[j].key) & mask_;
            bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            tab_[i] = tab_[j];
            i = j;
        }
        tab_[i].id = kEmpty;
        --count_;
    }
    void rehash(size_t cap) {
        std::vector<Entry> old = std::move(tab_);
        Entry empty{};
        empty.id = kEmpty;
        tab_.assign(cap, empty);
        cap_ = cap;
        mask_ = cap - 1;
        count_ = 0;
        for (const Entry& e : old) {
            if (e.id == kEmpty) continue;
            size_t i = hash(e.key) & mask_;
            while (tab_[i].id != kEmpty) i = (i + 1) & mask_;
            tab_[i] = e;
            ++count_;
        }
    }
    std::vector<Entry> tab_;
    size_t cap_ = 0, mask_ = 0, count_ = 0;
};

template <class K, int NC>
bool external_faces_impl(int64_t nnodes, int64_t ncells, int npc, const int64_t* conn, int nfaces,
                         const int* face_nnodes, const int* face_ncorners, const int64_t* face_table,
                         const std::vector<int64_t>& face_start, const std::vector<int>& face_set,
                         std::vector<FaceSet>& out) {
    OpenFaces<K, NC> open;
    // faces wait in a short queue between hashing (with a prefetch of their slot) and their toggle, so that
    // the table's cache misses overlap; the order of the toggles is kept
    struct Pending { K key[4]; size_t h; K id; };
    constexpr int kQueue = 16;
    Pending queue[kQueue];
    int qhead = 0, qlen = 0;
    auto drain_one = [&]() {
        Pending& p = queue[qhead];
        open.toggle(p.key, p.h, p.id);
        qhead = (qhead + 1) % kQueue;
        --qlen;
    };
    for (int64_t c = 0; c < ncells; ++c) {
        const int64_t* cell = conn + c * npc;
        for (int i = 0; i < npc; ++i)
            if (cell[i] < 0 || cell[i] >= nnodes) return false;
        for (int f = 0; f < nfaces; ++f) {
            // sorted corners; unused places hold the largest K
            K k[4] = {OpenFaces<K, NC>::kEmpty, OpenFaces<K, NC>::kEmpty, OpenFaces<K, NC>::kEmpty, OpenFaces<K, NC>::kEmpty};
            const int64_t* pos = face_table + face_start[f];
            const int n = face_ncorners[f];
            for (int i = 0; i < n; ++i) k[i] = static_cast<K>(cell[pos[i]]);
            // sorting network (compare-exchanges without branches)
            auto cx = [&k](int a, int b) {
                K lo = std::min(k[a], k[b]), hi = std::max(k[a], k[b]);
                k[a] = lo;
                k[b] = hi;
            };
            if (n == 3) { cx(0, 1); cx(1, 2); cx(0, 1); }
            else if (n == 4) { cx(0, 1); cx(2, 3); cx(0, 2); cx(1, 3); cx(1, 2); }
            else if (n == 2) { cx(0, 1); }
            if (qlen == kQueue) drain_one();
            Pending& p = queue[(qhead + qlen) % kQueue];
            std::copy(k, k + 4, p.key);
            p.h = OpenFaces<K, NC>::hash_of(k);
            p.id = static_cast<K>(c * nfaces + f);
            open.prefetch(p.h);
            ++qlen;
        }
    }
    while (qlen > 0) drain_one();
    std::vector<K> ids;
    open.each([&](K id) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    for (K id : ids) {
        const int64_t c = static_cast<int64_t>(id) / nfaces;
        const int f = static_cast<int>(static_cast<int64_t>(id) % nfaces);
        const int64_t* cell = conn + c * npc;
        FaceSet& s = out[face_set[f]];
        const int64_t* pos = face_table + face_start[f];
        for (int i = 0; i < face_nnodes[f]; ++i) s.conn.push_back(cell[pos[i]]);
        s.src_cell.push_back(c);
    }
    return true;
}

}  // namespace

bool external_faces(int64_t nnodes, int64_t ncells, int nodes_per_cell, const int64_t* conn, int nfaces,
                    const int* face_nnodes, const int* face_ncorners, const int64_t* face_table,
                    std::vector<FaceSet>& out) {
    out.clear();
    if (nnodes < 0 || ncells < 0 || nodes_per_cell < 1 || nfaces < 1 || !face_nnodes || !face_ncorners ||
        !face_table || (ncells > 0 && !conn))
        return false;
    if (ncells > std::numeric_limits<int64_t>::max() / nfaces / nodes_per_cell) return false;
    std::vector<int64_t> face_start(nfaces + 1, 0);
    std::vector<int> face_set(nfaces, 0);
    for (int f = 0; f < nfaces; ++f) {
        int nn = face_nnodes[f], nc = face_ncorners[f];
        int type = face_type_of(nn, nc);
        if (type == 0) return false;
        face_start[f + 1] = face_start[f] + nn;
        for (int i = 0; i < nn; ++i) {
            int64_t p = face_table[face_start[f] + i];
            if (p < 0 || p >= nodes_per_cell) return false;
        }
        int s = 0;
        while (s < static_cast<int>(out.size()) && out[s].face_type != type) ++s;
        if (s == static_cast<int>(out.size())) {
            out.emplace_back();
            out.back().face_type = type;
            out.back().nodes_per_face = nn;
        }
        face_set[f] = s;
    }
    const int64_t total = ncells * nfaces;
    const bool small = nnodes < (int64_t{1} << 32) - 1 && total < (int64_t{1} << 32) - 1;
    const bool three = *std::max_element(face_ncorners, face_ncorners + nfaces) <= 3;
    bool ok;
    auto run = [&](auto impl) {
        return impl(nnodes, ncells, nodes_per_cell, conn, nfaces, face_nnodes, face_ncorners, face_table,
                    face_start, face_set, out);
    };
    if (small) ok = three ? run(external_faces_impl<uint32_t, 3>) : run(external_faces_impl<uint32_t, 4>);
    else ok = three ? run(external_faces_impl<uint64_t, 3>) : run(external_faces_impl<uint64_t, 4>);
    if (!ok) out.clear();
    return ok;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Whether node i of cell c repeats an earlier node of the cell: a node listed twice by one cell counts once.
template <class Conn>
inline bool again(const Conn* cell, int i) {
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || cell[j] == cell[i];
    return seen;
}

// A cell's node numbers at a glance: the smallest, the largest and how many of them are not repeats of an earlier
// one. NPC is the number of nodes per cell where it is known when compiled (the loops then unrolled), else 0.
template <int NPC, class Conn>
inline int glance(const Conn* cell, int npc, int64_t& lo, int64_t& hi) {
    const int m = NPC > 0 ? NPC : npc;
    lo = hi = static_cast<int64_t>(cell[0]);
    int distinct = 1;
    for (int i = 1; i < m; ++i) {
        const int64_t v = static_cast<int64_t>(cell[i]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        int seen = 0;
        for (int j = 0; j < i; ++j) seen |= cell[j] == cell[i];
        distinct += 1 - seen;
    }
    return distinct;
}

// Whether a cell lists no node twice.
template <int NPC, class Conn>
inline bool distinct(const Conn* cell, int npc) {
    const int m = NPC > 0 ? NPC : npc;
    for (int i = 1; i < m; ++i)
        for (int j = 0; j < i; ++j)
            if (cell[j] == cell[i]) return false;
    return true;
}

// f(std::integral_constant<int, NPC>) for the nodes per cell: tetrahedra and triangles unrolled, the rest not.
template <class F>
inline void with_npc(int npc, F&& f) {
    if (npc == 4) f(std::integral_constant<int, 4>{});
    else if (npc == 3) f(std::integral_constant<int, 3>{});
    else f(std::integral_constant<int, 0>{});
}

// The mean of each node's cells, one thread: the cells' values added to their nodes in cell order. Conn is the
// width of the set's node numbers (conn or conn32).
template <class Conn>
void cell_to_node_scatter(const CellSet& cs, const Conn* conn, int64_t n, int dtype, int veclen,
                          const void* cell_values, void* node_values) {
    std::vector<double> sum(static_cast<size_t>(n) * veclen, 0.0);
    std::vector<int32_t> cnt(static_cast<size_t>(n), 0);
    detail::with_values(dtype, cell_values, [&](auto* v) {
        for (int64_t c = 0; c < cs.ncells; ++c) {
            const Conn* cell = conn + c * cs.nnodes;
            for (int i = 0; i < cs.nnodes; ++i) {
                if (again(cell, i)) continue;
                double* s = &sum[static_cast<size_t>(cell[i]) * veclen];
                for (int k = 0; k < veclen; ++k) s[k] += static_cast<double>(v[c * veclen + k]);
                ++cnt[cell[i]];
            }
        }
    });
    for (int64_t i = 0; i < n; ++i) {
        if (cnt[i] == 0) continue;
        for (int k = 0; k < veclen; ++k)
            store_value(dtype, node_values, i * veclen + k, sum[static_cast<size_t>(i) * veclen + k] / cnt[i]);
    }
}

// The same on `parts` threads, by blocks of consecutive nodes: the cells split into parts in cell order, and
// every block adds the values of its nodes' cells to its own sums, part after part and within a part in cell
// order, so that every node gets exactly the one-thread sum. A first pass notes, per part and block, how many of
// the part's node entries fall in the block and the first and the last cell that has one (the notes of the
// cells' writer, given, stand in for it where their spans are short enough). Where those cell
// spans are short (a numbering whose neighbouring cells share nodes of nearby numbers, as a mesher's or a
// grid's), every block reads the cells of its spans again and keeps their nodes that fall in it; otherwise every
// part lists its (cell, node) pairs by block, each part's list of a block after the lists of the parts before
// it, and every block reads its pairs. Index is wide enough for every cell number.
template <class Index, class Conn>
void cell_to_node_gather(const CellSet& cs, const Conn* conn, int64_t n, int dtype, int veclen,
                         const void* cell_values, void* node_values, int parts, const NodeBlocks* given) {
    const int npc = cs.nnodes;
    // the first pass, unless the cells' writer made it
    NodeBlocks own;
    auto first_pass = [&]() {
        if (!start_node_blocks(own, n, parts, veclen)) throw std::bad_alloc();
        own.ncells = cs.ncells;
        own.exact = true;
        const int64_t nblocks = own.nblocks;
        kz::run_parts(parts, cs.ncells, [&](int64_t begin, int64_t end, int p) {
            // (rows of a part's own: the parts' rows side by side would share cache lines)
            std::vector<int64_t> num(static_cast<size_t>(nblocks), 0), from(static_cast<size_t>(nblocks), -1),
                to(static_cast<size_t>(nblocks), -1);
            // neighbouring entries mostly fall in one block: the block's count and last cell stay in registers
            // while they do, and go to its row when another block comes (a count added in memory entry by entry
            // would wait for its previous add every time)
            size_t cur = static_cast<size_t>(nblocks);
            int64_t cur_n = 0, cur_last = -1;
            auto flush = [&]() {
                if (cur == static_cast<size_t>(nblocks)) return;
                num[cur] += cur_n;
                to[cur] = cur_last;
            };
            auto note = [&](size_t b, int64_t c, int entries) {
                if (b != cur) {
                    flush();
                    cur = b;
                    cur_n = 0;
                    if (from[b] < 0) from[b] = c;
                }
                cur_n += entries;
                cur_last = c;
            };
            const int sh = own.shift;
            with_npc(npc, [&](auto known) {
                for (int64_t c = begin; c < end; ++c) {
                    const Conn* cell = conn + c * npc;
                    __builtin_prefetch(cell + 64 * npc);  // a few lines ahead: the loads are waited on otherwise
                    int64_t lo = 0, hi = 0;
                    const int distinct = glance<decltype(known)::value>(cell, npc, lo, hi);
                    // a cell within one block (most are) at once, another node by node
                    if ((lo >> sh) == (hi >> sh)) {
                        note(static_cast<size_t>(lo >> sh), c, distinct);
                        continue;
                    }
                    for (int i = 0; i < npc; ++i)
                        if (!again(cell, i)) note(static_cast<size_t>(static_cast<int64_t>(cell[i]) >> sh), c, 1);
                }
            });
            flush();
            const size_t row = static_cast<size_t>(p) * static_cast<size_t>(nblocks);
            std::copy(num.begin(), num.end(), own.count.begin() + row);
            std::copy(from.begin(), from.end(), own.first.begin() + row);
            std::copy(to.begin(), to.end(), own.last.begin() + row);
        });
        return &own;
    };
    const NodeBlocks* nb = given ? given : first_pass();
    int64_t span = 0;
    auto spans = [&]() {
        span = 0;
        for (size_t k = 0; k < nb->count.size(); ++k)
            if (nb->count[k] > 0) span += nb->last[k] - nb->first[k] + 1;
    };
    spans();
    // the pairs below need the exact counts of the first pass, by the parts they are listed by
    if (span > 2 * cs.ncells && !nb->exact) {
        nb = first_pass();
        spans();
    }
    parts = nb->parts;
    const int shift = nb->shift;
    const int64_t block = int64_t(1) << shift;
    const int64_t nblocks = nb->nblocks;
    const std::vector<int64_t>& first = nb->first;
    const std::vector<int64_t>& last = nb->last;

    // every block's nodes from their sums and counts, the sums in the block's order of its nodes' cells
    auto by_blocks = [&](auto* v, auto&& each_block_entry) {
        // a part a block: threads that finish early take the next block
        kz::run_parts(static_cast<int>(nblocks), nblocks, [&](int64_t b0, int64_t b1, int) {
            std::vector<double> sum(static_cast<size_t>(block * veclen));
            std::vector<int32_t> cnt(static_cast<size_t>(block));
            for (int64_t b = b0; b < b1; ++b) {
                std::fill(sum.begin(), sum.end(), 0.0);
                std::fill(cnt.begin(), cnt.end(), 0);
                double* const sp = sum.data();
                int32_t* const np = cnt.data();
                if (veclen == 1) {
                    each_block_entry(b, [&](int64_t c, int64_t local) {
                        sp[local] += static_cast<double>(v[c]);
                        ++np[local];
                    });
                } else {
                    each_block_entry(b, [&](int64_t c, int64_t local) {
                        double* s = sp + local * veclen;
                        for (int k = 0; k < veclen; ++k) s[k] += static_cast<double>(v[c * veclen + k]);
                        ++np[local];
                    });
                }
                const int64_t base = b << shift, here = std::min(block, n - base);
                for (int64_t i = 0; i < here; ++i) {
                    if (cnt[static_cast<size_t>(i)] == 0) continue;
                    for (int k = 0; k < veclen; ++k)
                        store_value(dtype, node_values, (base + i) * veclen + k,
                                    sum[static_cast<size_t>(i * veclen + k)] / cnt[static_cast<size_t>(i)]);
                }
            }
        });
    };

    if (span <= 2 * cs.ncells) {
        detail::with_values(dtype, cell_values, [&](auto* v) {
            by_blocks(v, [&](int64_t b, auto&& add) {
                for (int p = 0; p < parts; ++p) {
                    const size_t k = static_cast<size_t>(p) * static_cast<size_t>(nblocks) + static_cast<size_t>(b);
                    if (nb->count[k] == 0) continue;
                    const int64_t base = b << shift;
                    with_npc(npc, [&](auto known) {
                        constexpr int NPC = decltype(known)::value;
                        const int m = NPC > 0 ? NPC : npc;
                        for (int64_t c = first[k]; c <= last[k]; ++c) {
                            const Conn* cell = conn + c * npc;
                            // a cell of distinct nodes all in the block (most are) without a test a node: its
                            // nodes' places in the block together below the block's size (a power of 2) when
                            // each is
                            uint64_t places = 0;
                            for (int i = 0; i < m; ++i)
                                places |= static_cast<uint64_t>(static_cast<int64_t>(cell[i]) - base);
                            if (places < static_cast<uint64_t>(block) && distinct<NPC>(cell, npc)) {
                                for (int i = 0; i < m; ++i) add(c, static_cast<int64_t>(cell[i]) - base);
                                continue;
                            }
                            for (int i = 0; i < m; ++i) {
                                const int64_t node = static_cast<int64_t>(cell[i]);
                                if ((node >> shift) == b && !again(cell, i)) add(c, node - base);
                            }
                        }
                    });
                }
            });
        });
        return;
    }

    struct Pair {
        Index cell;
        uint32_t node;  // within its block
    };
    // block b's pairs from start[b], part after part; count becomes where each part's next pair in a block goes
    std::vector<int64_t> count = nb->count;
    std::vector<int64_t> start(static_cast<size_t>(nblocks) + 1, 0);
    int64_t pos = 0;
    for (int64_t b = 0; b < nblocks; ++b) {
        start[static_cast<size_t>(b)] = pos;
        for (int p = 0; p < parts; ++p) {
            int64_t& k = count[static_cast<size_t>(p) * static_cast<size_t>(nblocks) + static_cast<size_t>(b)];
            const int64_t c = k;
            k = pos;
            pos += c;
        }
    }
    start[static_cast<size_t>(nblocks)] = pos;
    std::unique_ptr<Pair, void (*)(void*)> pairs(
        static_cast<Pair*>(kz::kit::large_malloc(static_cast<size_t>(std::max<int64_t>(pos, 1)) * sizeof(Pair))),
        &std::free);
    if (!pairs) throw std::bad_alloc();
    Pair* pr = pairs.get();
    kz::run_parts(parts, cs.ncells, [&](int64_t begin, int64_t end, int p) {
        const size_t row = static_cast<size_t>(p) * static_cast<size_t>(nblocks);
        std::vector<int64_t> at(count.begin() + row, count.begin() + row + nblocks);
        const uint32_t low = static_cast<uint32_t>(block - 1);
        for (int64_t c = begin; c < end; ++c) {
            const Conn* cell = conn + c * npc;
            for (int i = 0; i < npc; ++i) {
                if (again(cell, i)) continue;
                const int64_t node = static_cast<int64_t>(cell[i]);
                pr[at[static_cast<size_t>(node >> shift)]++] = Pair{static_cast<Index>(c), static_cast<uint32_t>(node) & low};
            }
        }
    });
    detail::with_values(dtype, cell_values, [&](auto* v) {
        by_blocks(v, [&](int64_t b, auto&& add) {
            for (int64_t j = start[static_cast<size_t>(b)]; j < start[static_cast<size_t>(b) + 1]; ++j)
                add(static_cast<int64_t>(pr[j].cell), static_cast<int64_t>(pr[j].node));
        });
    });
}

}  // namespace

namespace {

// Whether the notes of a cells' writer are of these cells and nodes, whole.
bool usable(const NodeBlocks& nb, int64_t ncells, int64_t n) {
    if (nb.ncells != ncells || nb.nnodes != n || nb.parts < 1 || nb.shift < 0 || nb.shift > 40) return false;
    const int64_t blocks = (n + (int64_t(1) << nb.shift) - 1) >> nb.shift;
    const size_t slots = static_cast<size_t>(nb.parts) * static_cast<size_t>(blocks);
    return nb.nblocks == blocks && nb.count.size() == slots && nb.first.size() == slots && nb.last.size() == slots &&
           nb.refused.size() == static_cast<size_t>(nb.parts) &&
           std::find(nb.refused.begin(), nb.refused.end(), 1) == nb.refused.end();
}

template <class Conn>
bool cell_to_node_of(const CellSet& cs, const Conn* conn, int64_t n, int dtype, int veclen, const void* cell_values,
                     void* node_values, const NodeBlocks* blocks) {
    // every node id inside the mesh, checked in parts, unless the set's range is known to be
    const int64_t len = cs.ncells * cs.nnodes;
    if (!cs.ids_in_range) {
        const int checks = kz::parts_for(len, int64_t(1) << 18);
        std::vector<uint8_t> bad(static_cast<size_t>(checks), 0);
        kz::run_parts(checks, len, [&](int64_t begin, int64_t end, int p) {
            uint8_t b = 0;
            for (int64_t i = begin; i < end; ++i)
                b |= static_cast<uint64_t>(static_cast<int64_t>(conn[i])) >= static_cast<uint64_t>(n);
            bad[p] = b;
        });
        if (std::find(bad.begin(), bad.end(), 1) != bad.end()) return false;
    }
    const int parts = cell_to_node_parts(cs.ncells);
    if (blocks && !usable(*blocks, cs.ncells, n)) blocks = nullptr;
    if (parts <= 1) cell_to_node_scatter(cs, conn, n, dtype, veclen, cell_values, node_values);
    else if (cs.ncells <= std::numeric_limits<uint32_t>::max())
        cell_to_node_gather<uint32_t>(cs, conn, n, dtype, veclen, cell_values, node_values, parts, blocks);
    else
        cell_to_node_gather<int64_t>(cs, conn, n, dtype, veclen, cell_values, node_values, parts, blocks);
    return true;
}

}  // namespace

int cell_to_node_parts(int64_t ncells) { return kz::parts_for(ncells, int64_t(1) << 15); }

bool start_node_blocks(NodeBlocks& nb, int64_t nnodes, int parts, int veclen) {
    if (nnodes < 1 || parts < 1 || veclen < 1) return false;
    // blocks of 2^shift nodes: about two a part, and no more than keep a block's sums within a core's cache
    int shift = 10;
    while (shift < 31 && (int64_t(1) << shift) * 2 * parts < nnodes &&
           (int64_t(1) << shift) * veclen < (int64_t(1) << 14))
        ++shift;
    nb.shift = shift;
    nb.parts = parts;
    nb.nnodes = nnodes;
    nb.ncells = 0;
    nb.exact = false;
    nb.nblocks = (nnodes + (int64_t(1) << shift) - 1) >> shift;
    const size_t slots = static_cast<size_t>(parts) * static_cast<size_t>(nb.nblocks);
    try {
        nb.count.assign(slots, 0);
        nb.first.assign(slots, -1);
        nb.last.assign(slots, -1);
        nb.refused.assign(static_cast<size_t>(parts), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool cell_to_node(const Mesh& mesh, int set, int dtype, int veclen, const void* cell_values, void* node_values,
                  const NodeBlocks* blocks) {
    if (set < 0 || set >= mesh.nsets || veclen < 1 || dtype_size(dtype) == 0 || mesh.nnodes < 0) return false;
    const CellSet& cs = mesh.sets[set];
    if (cs.ncells > 0 && ((!cs.conn && !cs.conn32) || !cell_values || cs.nnodes < 1)) return false;
    if (mesh.nnodes > 0 && !node_values) return false;
    if (cs.conn32)
        return cell_to_node_of(cs, cs.conn32, mesh.nnodes, dtype, veclen, cell_values, node_values, blocks);
    return cell_to_node_of(cs, cs.conn, mesh.nnodes, dtype, veclen, cell_values, node_values, blocks);
}

// ---------------------------------------------------------------------------------------------------------

// Items per part of the per-node passes below (each item independent of the others: any split gives the same).
constexpr int64_t kItemsPerPart = int64_t(1) << 12;

namespace {

// The parameters t of the new nodes [begin, end) (values v of type dtype; 0 for a type without values).
void param_part(int dtype, const void* values, double level, const int64_t* a, const int64_t* b, float* t,
                int64_t begin, int64_t end) {
    auto part = [&](const auto* v) {
        // the ends' values lie anywhere in the volume: asked for a stretch ahead, so that many misses overlap
        constexpr int64_t kAhead = 16;
        for (int64_t i = begin; i < end; ++i) {
            if (i + kAhead < end) {
                __builtin_prefetch(v + a[i + kAhead]);
                __builtin_prefetch(v + b[i + kAhead]);
            }
            const double va = static_cast<double>(v[a[i]]);
            const double vb = static_cast<double>(v[b[i]]);
            t[i] = (vb != va) ? static_cast<float>((level - va) / (vb - va)) : 0.0f;
        }
    };
    if (!detail::with_values(dtype, values, part)) std::fill(t + begin, t + end, 0.0f);
}

void coord_part(int nspace, const float* coord, const int64_t* a, const int64_t* b, const float* t, float* out,
                int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) {
        const float* pa = coord + a[i] * nspace;
        const float* pb = coord + b[i] * nspace;
        for (int k = 0; k < nspace; ++k) out[i * nspace + k] = pa[k] + t[i] * (pb[k] - pa[k]);
    }
}

// The positions of the new nodes [begin, end) over a mesh's node positions (explicit or by axes).
void mesh_coord_part(const Mesh& mesh, const int64_t* a, const int64_t* b, const float* t, float* out, int64_t begin,
                     int64_t end) {
    if (mesh.coord) return coord_part(mesh.nspace, mesh.coord, a, b, t, out, begin, end);
    const int ns = mesh.nspace;
    const int64_t n0 = mesh.axis_n[0], n01 = mesh.axis_n[0] * mesh.axis_n[1];
    for (int64_t i = begin; i < end; ++i) {
        // the axis positions of both ends; an end one step along an axis from the other (a grid edge) is
        // found from the other's without dividing again
        const int64_t r = a[i] / n0, at[3] = {a[i] - r * n0, r % mesh.axis_n[1], r / mesh.axis_n[1]};
        int64_t bt[3] = {at[0], at[1], at[2]};
        const int64_t d = b[i] - a[i];
        if (d == 1 && at[0] + 1 < n0) {
            ++bt[0];
        } else if (d == n0 && at[1] + 1 < mesh.axis_n[1]) {
            ++bt[1];
        } else if (d == n01 && at[2] + 1 < mesh.axis_n[2]) {
            ++bt[2];
        } else {
            const int64_t q = b[i] / n0;
            bt[0] = b[i] - q * n0;
            bt[1] = q % mesh.axis_n[1];
            bt[2] = q / mesh.axis_n[1];
        }
        for (int k = 0; k < ns; ++k) {
            const float pa = mesh.axis[k] ? mesh.axis[k][at[k]] : 0.0f, pb = mesh.axis[k] ? mesh.axis[k][bt[k]] : 0.0f;
            out[i * ns + k] = pa + t[i] * (pb - pa);
        }
    }
}

}  // namespace

void get_param(int64_t n, int dtype, const void* values, double level, const int64_t* a, const int64_t* b,
               float* t) {
    kz::run_parts(kz::parts_for(n, kItemsPerPart), n, [&](int64_t begin, int64_t end, int) {
        param_part(dtype, values, level, a, b, t, begin, end);
    });
}

void eval_coord(int nspace, const float* coord, int64_t n, const int64_t* a, const int64_t* b, const float* t,
                float* out) {
    kz::run_parts(kz::parts_for(n, kItemsPerPart), n, [&](int64_t begin, int64_t end, int) {
        coord_part(nspace, coord, a, b, t, out, begin, end);
    });
}

void eval_coord(const Mesh& mesh, int64_t n, const int64_t* a, const int64_t* b, const float* t, float* out) {
    kz::run_parts(kz::parts_for(n, kItemsPerPart), n, [&](int64_t begin, int64_t end, int) {
        mesh_coord_part(mesh, a, b, t, out, begin, end);
    });
}

void param_coord(const Mesh& mesh, int64_t n, int dtype, const void* values, double level, const int64_t* a,
                 const int64_t* b, float* t, float* out) {
    kz::run_parts(kz::parts_for(n, kItemsPerPart), n, [&](int64_t begin, int64_t end, int) {
        param_part(dtype, values, level, a, b, t, begin, end);
        mesh_coord_part(mesh, a, b, t, out, begin, end);
    });
}

void eval_param(int64_t n, const int64_t* a, const int64_t* b, const float* t, int veclen, int dtype,
                const void* values, void* out) {
    kz::run_parts(kz::parts_for(n, kItemsPerPart / (veclen > 0 ? veclen : 1) + 1), n,
                  [&](int64_t begin, int64_t end, int) {
        for (int64_t i = begin; i < end; ++i)
            for (int k = 0; k < veclen; ++k) {
                double va = value_at(dtype, values, a[i] * veclen + k);
                double vb = value_at(dtype, values, b[i] * veclen + k);
                store_value(dtype, out, i * veclen + k, va + t[i] * (vb - va));
            }
    });
}

int64_t gather(int64_t n, const int64_t* list, const void* in, size_t width, void* out) {
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    for (int64_t i = 0; i < n; ++i) std::memcpy(dst + i * width, src + list[i] * width, width);
    return n * static_cast<int64_t>(width);
}

void fill(void* array, int64_t n, int dtype, double value) {
    for (int64_t i = 0; i < n; ++i) store_value(dtype, array, i, value);
}

}  // namespace kz::util
