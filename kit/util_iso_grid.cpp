// The iso-surface of a 3D structured grid, cube by cube (marching cubes), with the new nodes indexed by grid
// edge, and the above-level flags of a row of float values that its callers make as they go.

#include "util_iso_cells.h"

namespace kz::util {

using namespace cells;

namespace {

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

}  // namespace

namespace cells {

bool grid_iso(const Mesh& mesh, int dtype, const void* values, double level, bool orient, Buffer<int64_t>* src,
              IsoResult& out, const uint64_t* given) {
    return detail::with_values(dtype, values, [&](auto* v) {
        using V = std::remove_const_t<std::remove_pointer_t<decltype(v)>>;
        grid_iso3(mesh, v, level, orient, src, out, std::is_same_v<V, float> ? given : nullptr);
    });
}

}  // namespace cells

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

}  // namespace kz::util
