// Mapping algorithms of the kit over plain arrays: external faces, cell-to-node averaging, iso-lines and
// iso-surfaces, cuts, contour bands, resampling and glyph placement. The UTIL entry points wrap these for
// the field library; tests and benchmarks call them directly.
//
// Conventions
// - Connectivity is int64, 0-based node indexes, nodes-per-cell entries per cell.
// - Coordinates are float32, nspace per node.
// - Values are arrays of one of the kit's data types (codes 0-6: char, byte, short, int32, float32,
//   float64, int64), read through value_at().
// - Numeric cell types: 1 Point, 2 Line, 3 Polyline, 4 Tri, 5 Quad, 6 Tet, 7 Pyr, 8 Prism, 9 Hex.
//   Corner orders: Tri 0-1-2; Quad 0-1-2-3 around; Tet 0-3; Pyr base 0-1-2-3 around, apex 4; Prism
//   triangles 0-1-2 and 3-4-5 with edges 0-3, 1-4, 2-5; Hex bottom 0-1-2-3, top 4-5-6-7 with 4 above 0.
// - Solids other than tetrahedra are split into tetrahedra where they are cut: pyramids into 2, prisms
//   into 3 (quad faces split by the diagonal through their smallest node id, so that neighbouring cells
//   agree), hexahedra into 6 around the diagonal 0-6. Quads are split by the diagonal through their
//   smallest node id. New nodes on an edge are created once per edge (hashed by its two end nodes) and
//   shared by every cell that crosses that edge, so the results are watertight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "util_buffer.h"

namespace kz::util {

enum CellType : int {
    kPoint = 1, kLine = 2, kPolyline = 3, kTri = 4, kQuad = 5, kTet = 6, kPyr = 7, kPrism = 8, kHex = 9
};

// Output slots of cut and contour, in this order.
enum Slot : int { kSlotTet = 0, kSlotPrism, kSlotPyr, kSlotHex, kSlotTri, kSlotQuad, kSlotLine, kNumSlots };

struct CellSet {
    int type = 0;             // numeric cell type
    int nnodes = 0;           // nodes per cell
    int64_t ncells = 0;
    const int64_t* conn = nullptr;
    // Instead of conn, the same node numbers as the field keeps them, 32-bit; only iso(), cut(), band() and
    // cell_to_node() take such a set.
    const int32_t* conn32 = nullptr;
    // Every node number of the set is known to lie in [0, nnodes) of its mesh: the routines need not check them.
    bool ids_in_range = false;
    // The connectivity's change stamp, or -1: while it stays the same, so do the node numbers (iso() keeps the node
    // bounds of its blocks of cells by it).
    int64_t conn_stamp = -1;
};

struct Mesh {
    int64_t nnodes = 0;
    int nspace = 3;
    const float* coord = nullptr;  // nspace per node
    const CellSet* sets = nullptr;
    int nsets = 0;
    // A structured grid instead of cell sets (iso() only): grid_ndim 2 or 3 and its node dims, x fastest;
    // its cells are the quadrilaterals or hexahedra between neighbouring nodes, one implicit set, cell
    // (i, j, k) numbered i + (nx-1) (j + (ny-1) k). nnodes must be the product of the dims.
    int grid_ndim = 0;
    int64_t grid_dims[3] = {0, 0, 0};
    // Instead of coord, a uniform or rectilinear grid may give its node positions by its axes: node
    // i + n0 (j + n1 k) lies at (axis[0][i], axis[1][j], axis[2][k]), n the axis_n; an axis that is null gives 0.
    // Only the routines that say so take such a mesh (iso, eval_coord, glyph).
    const float* axis[3] = {nullptr, nullptr, nullptr};
    int64_t axis_n[3] = {1, 1, 1};

    bool has_positions() const { return coord || axis[0]; }
    // The nspace coordinates of node id.
    void position(int64_t id, float* p) const {
        if (coord && nspace == 3) {
            p[0] = coord[id * 3];
            p[1] = coord[id * 3 + 1];
            p[2] = coord[id * 3 + 2];
            return;
        }
        if (coord) {
            for (int k = 0; k < nspace; ++k) p[k] = coord[id * nspace + k];
            return;
        }
        const int64_t r = id / axis_n[0], at[3] = {id - r * axis_n[0], r % axis_n[1], r / axis_n[1]};
        for (int k = 0; k < nspace; ++k) p[k] = axis[k] ? axis[k][at[k]] : 0.0f;
    }
};

int cell_ndim(int type);         // 0 point, 1 line, 2 surface, 3 solid, -1 unknown
int cell_corner_count(int type); // nodes per cell of the type, 0 unknown
int cell_slot(int type);         // output slot of the type, -1 none
size_t dtype_size(int dtype);    // bytes per value, 0 for an unknown code
double value_at(int dtype, const void* values, int64_t i);
void store_value(int dtype, void* values, int64_t i, double v);  // integers rounded to nearest

// ---- external faces ----
struct FaceSet {
    int face_type = 0;                 // 1 Point, 2 Line, 3 Tri, 4 Quad, 6 Tri2, 8 Quad2
    int nodes_per_face = 0;
    std::vector<int64_t> conn;         // nodes_per_face per face, in the cell's face order
    std::vector<int64_t> src_cell;     // cell of each face
};
// Faces used by exactly one cell. face_nnodes[f] nodes of face f are listed in face_table (positions in the
// cell); the first face_ncorners[f] of them identify the face. One result set per face type, in the order in
// which the types first occur in the face table. False on bad input.
bool external_faces(int64_t nnodes, int64_t ncells, int nodes_per_cell, const int64_t* conn, int nfaces,
                    const int* face_nnodes, const int* face_ncorners, const int64_t* face_table,
                    std::vector<FaceSet>& out);

// ---- cell to node ----
// What the first pass of cell_to_node on several threads finds, by parts of the cells in cell order and blocks
// of 2^shift consecutive nodes: at p * nblocks + b, how many of part p's node entries (a cell's repeated node
// counted once) fall in block b, and the first and the last cell of the part that has one there (-1 none).
// A caller that writes a cell set itself can note its cells as it writes them (NodeBlockNotes) and hand the
// notes to cell_to_node, which then reads the cells once instead of twice. Such notes are not exact: a count is
// at least the entries (nonzero where there are any) and a cell's span covers every block from its smallest to
// its largest node. The means are the same whatever the parts and blocks.
struct NodeBlocks {
    int shift = 0;
    int parts = 0;
    int64_t nblocks = 0;
    int64_t nnodes = 0;  // of the mesh the blocks divide
    int64_t ncells = 0;  // cells noted, all parts together (set by the writer)
    bool exact = false;  // counts and spans as cell_to_node's own first pass finds them
    std::vector<int64_t> count, first, last;
    std::vector<unsigned char> refused;  // per part: a cell with a node outside the mesh, not noted
};
// Sizes `blocks` for `parts` parts over the cells of a mesh of nnodes nodes and values of veclen components
// (the block size cell_to_node would choose), every part without cells so far. False when memory is short.
bool start_node_blocks(NodeBlocks& blocks, int64_t nnodes, int parts, int veclen);
// The parts cell_to_node splits ncells cells into: at most 1, one thread, which uses no notes.
int cell_to_node_parts(int64_t ncells);

// Part p's notes, its cells given in cell order (numbered as in the whole set) with their node numbers; kept in
// the part's own rows (side by side, the parts' rows would share cache lines) and written to `blocks` by
// finish(). Conn is the width of the node numbers, NPC the nodes per cell (0: npc, known only when running).
template <class Conn, int NPC>
class NodeBlockNotes {
public:
    NodeBlockNotes(NodeBlocks& blocks, int p, int npc)
        : b_(blocks), p_(p), npc_(NPC > 0 ? NPC : npc), shift_(blocks.shift), nnodes_(blocks.nnodes),
          rows_(static_cast<size_t>(blocks.nblocks) * 3) {
        for (size_t k = 0; k < rows_.size(); k += 3) rows_[k + 1] = rows_[k + 2] = -1;
    }
    // Cell c; one with a node outside the mesh makes the notes unusable. Neighbouring cells mostly lie in the
    // same blocks: while they do, their count and last cell stay in registers.
    inline void cell(int64_t c, const Conn* cell) {
        const int m = NPC > 0 ? NPC : npc_;
        int64_t lo = static_cast<int64_t>(cell[0]), hi = lo;
        for (int i = 1; i < m; ++i) {
            const int64_t v = static_cast<int64_t>(cell[i]);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        if (lo < 0 || hi >= nnodes_) [[unlikely]] {
            refused_ = true;
            return;
        }
        const int64_t bl = lo >> shift_, bh = hi >> shift_;
        if (bl != lo_ || bh != hi_) [[unlikely]] {
            flush();
            lo_ = bl;
            hi_ = bh;
            first_ = c;
        }
        n_ += m;
        last_ = c;
    }
    // The part's rows into `blocks`; the notes are done with.
    void finish() {
        flush();
        const size_t row = static_cast<size_t>(p_) * static_cast<size_t>(b_.nblocks);
        for (size_t k = 0; k < static_cast<size_t>(b_.nblocks); ++k) {
            b_.count[row + k] = rows_[3 * k];
            b_.first[row + k] = rows_[3 * k + 1];
            b_.last[row + k] = rows_[3 * k + 2];
        }
        b_.refused[static_cast<size_t>(p_)] = refused_;
    }

private:
    void flush() {
        if (lo_ < 0) return;
        for (int64_t b = lo_; b <= hi_; ++b) {
            int64_t* r = &rows_[3 * static_cast<size_t>(b)];
            r[0] += n_;
            if (r[1] < 0) r[1] = first_;
            r[2] = last_;
        }
        n_ = 0;
    }
    NodeBlocks& b_;
    int p_;
    int npc_;
    int shift_;
    int64_t nnodes_;
    std::vector<int64_t> rows_;  // per block: count, first, last
    int64_t lo_ = -1, hi_ = -1, first_ = -1, last_ = -1, n_ = 0;
    bool refused_ = false;
};

// node value = mean over the cells of the set that use the node (per vector component); nodes that no cell
// uses keep their value. False on bad input. `blocks`, when given, holds the notes of every cell of the set
// (in cell order, blocks of the mesh's nnodes); notes of another count of cells or nodes are not used.
bool cell_to_node(const Mesh& mesh, int set, int dtype, int veclen, const void* cell_values, void* node_values,
                  const NodeBlocks* blocks = nullptr);

// ---- iso-lines and iso-surfaces ----
struct IsoResult {
    Buffer<int64_t> node_a, node_b;        // per new node: the end nodes of its edge (a < b)
    Buffer<int64_t> lines;                 // 2 per segment, from surface cells
    Buffer<int64_t> tris;                  // 3 per triangle, from solid cells
    std::vector<Buffer<int64_t>> src;      // per cell set: source cell of every new cell made from it
};
// with_surfaces: triangles from solid cells as well (iso-surface); otherwise only segments (iso-lines).
// Triangles face the side of the higher values. with_sources fills src. Cell sets' solids are split into
// tetrahedra; the cells of a 3D grid are taken whole, as cubes (marching cubes): a closed surface of about a third
// of the triangles, its nodes numbered node row by node row of the grid (the x, then y, then z edges of each).
// above: for the iso-surface of a 3D grid of float values, the flags of its values that iso_above_row gives, row by
// row, made by a caller that had the values at hand anyway: the first pass over the grid reads them instead of the
// values (the same surface). Null otherwise, and not read for other meshes or value types.
bool iso(const Mesh& mesh, int dtype, const void* values, double level, bool with_surfaces,
         bool with_sources, IsoResult& out, const uint64_t* above = nullptr);
// The words a node row of nx nodes takes in iso's above flags, and the flags of a row of values (v > level, as iso
// decides): bit i of the row for node i, the bits past nx clear.
int64_t iso_row_words(int64_t nx);
void iso_above_row(const float* v, int64_t nx, double level, uint64_t* words);

// ---- cut and contour band ----
struct CutResult {
    std::vector<int64_t> kept;             // input nodes kept, ascending; output nodes 0..kept-1
    std::vector<int64_t> node_a, node_b;   // new nodes on cut edges; output nodes kept..kept+new-1
    std::vector<int64_t> conn[kNumSlots];  // per slot, over the output numbering
    std::vector<int64_t> src[kNumSlots];   // per slot, source cell (index in its set) of every output cell
    std::vector<int64_t> set_count;        // nsets * kNumSlots: output cells per (input set, slot); the
                                           // cells of one set follow those of the sets before it
};
// side > 0 keeps value >= level, side < 0 keeps value <= level.
bool cut(const Mesh& mesh, int dtype, const void* values, double level, int side, CutResult& out);

struct BandResult {
    std::vector<int64_t> kept;             // input nodes inside the band, ascending
    int64_t nnew = 0;                      // nodes made on band edges
    std::vector<float> coord;              // nspace per node, kept first then new
    std::vector<int64_t> conn[kNumSlots];  // per slot (Line unused), over the band's own numbering
};
// The parts of the cells where lo <= value <= hi.
bool band(const Mesh& mesh, int dtype, const void* values, double lo, double hi, BandResult& out);

// ---- new-node helpers ----
// t = (level - v[a]) / (v[b] - v[a]) per node (0 where v[a] == v[b]).
void get_param(int64_t n, int dtype, const void* values, double level, const int64_t* a, const int64_t* b,
               float* t);
// out = c[a] + t (c[b] - c[a]), nspace per node.
void eval_coord(int nspace, const float* coord, int64_t n, const int64_t* a, const int64_t* b, const float* t,
                float* out);
// The same over a mesh's node positions (explicit or by axes), nspace coordinates per new node.
void eval_coord(const Mesh& mesh, int64_t n, const int64_t* a, const int64_t* b, const float* t, float* out);
// get_param, then eval_coord over the mesh, in one pass over the new nodes.
void param_coord(const Mesh& mesh, int64_t n, int dtype, const void* values, double level, const int64_t* a,
                 const int64_t* b, float* t, float* out);
// values of new nodes by linear interpolation, veclen per node, in the values' type.
void eval_param(int64_t n, const int64_t* a, const int64_t* b, const float* t, int veclen, int dtype,
                const void* values, void* out);
// gathers the listed items (width bytes each) in list order; returns bytes written.
int64_t gather(int64_t n, const int64_t* list, const void* in, size_t width, void* out);
void fill(void* array, int64_t n, int dtype, double value);

// ---- resampling ----
// Linear interpolation along each axis, first and last samples of the input and output mapped onto each
// other (an output of one sample takes the first input sample). dims x fastest. False on bad input.
// With `range` (veclen 1 only), range[0] and range[1] are the smallest and the largest input value (NaNs left out;
// both 0 when nothing is left), found in the same pass, each input plane just before the output plane that reads
// it, so that the input is read from memory once.
bool resample(int ndim, const int64_t* in_dims, const int64_t* out_dims, int veclen, int dtype,
              const void* in, void* out, double* range = nullptr);
// The same resampling (3 dims, veclen 1, bytes) of the 0/1 flags (in[i] & bit) != 0 of a byte volume, without
// forming them first: exactly what resample gives on the flags.
bool resample_bit(const int64_t* in_dims, const int64_t* out_dims, const uint8_t* in, uint8_t bit, uint8_t* out);
// resample_bit an output plane at a time, for a caller that uses each plane as it is made (while it is still in the
// caches): set up once for the dims, then plane(z, out) writes output plane z (out_dims[0] x out_dims[1] bytes, the
// same bytes resample_bit gives it), from any thread.
// The bits that are set in every byte and in any byte of each tile of kTileX x kTileY x kTileZ bytes of a byte
// volume (x fastest; the tiles at the far faces cut short), for every bit at once, so that a BitSampler that has it
// reads only the tiles where its bit is mixed. A layer of tiles (kTileZ planes) is summed up the first time a
// sampler asks for it (from any thread, once), while its planes are read for the samples anyway. It describes the
// bytes as they were then: whoever keeps it for the next sampling keys it by the volume's block, dims and change
// stamp, and makes a new one when any of them changes.
class BitSummary {
public:
    static constexpr int64_t kTileX = 16, kTileY = 4, kTileZ = 4;
    BitSummary(const int64_t* dims, const uint8_t* in);
    BitSummary(const BitSummary&) = delete;
    BitSummary& operator=(const BitSummary&) = delete;
    // whether it describes this block of these dims
    bool covers(const int64_t* dims, const uint8_t* in) const {
        return in == in_ && dims[0] == dims_[0] && dims[1] == dims_[1] && dims[2] == dims_[2];
    }
    // layer tz of tiles summed up (at once, or by the thread that got there first)
    void need(int64_t tz) const;
    // of tile (tx, ty, tz), layer tz needed first: the bits set in all of its bytes, in any of them
    uint8_t all(int64_t tx, int64_t ty, int64_t tz) const { return all_[at(tx, ty, tz)]; }
    uint8_t any(int64_t tx, int64_t ty, int64_t tz) const { return any_[at(tx, ty, tz)]; }
    int64_t tiles_x() const { return nt_[0]; }
    // the row of tiles (ty, tz), tiles_x() of them, layer tz needed first
    const uint8_t* all_row(int64_t ty, int64_t tz) const { return all_.data() + at(0, ty, tz); }
    const uint8_t* any_row(int64_t ty, int64_t tz) const { return any_.data() + at(0, ty, tz); }

private:
    size_t at(int64_t tx, int64_t ty, int64_t tz) const { return static_cast<size_t>(tx + nt_[0] * (ty + nt_[1] * tz)); }
    void sum_layer(int64_t tz) const;
    int64_t dims_[3], nt_[3];
    const uint8_t* in_;
    mutable std::vector<uint8_t> all_, any_;
    std::unique_ptr<std::once_flag[]> done_;
};

class BitSampler {
public:
    // false on the input resample_bit refuses; with a summary that covers the input, the tiles where the bit is
    // all set or all clear are not read (the same bytes out)
    bool init(const int64_t* in_dims, const int64_t* out_dims, const uint8_t* in, uint8_t bit,
              const BitSummary* summary = nullptr);
    void plane(int64_t z, uint8_t* out) const;

private:
    int64_t din_[3] = {0, 0, 0}, dout_[3] = {0, 0, 0};
    const uint8_t* in_ = nullptr;
    uint8_t bit_ = 0;
    const BitSummary* summary_ = nullptr;
    bool same_ = false;
    std::vector<int64_t> yi_, zi_, runs_;  // runs_: x0, x1, pairs (0/1) of each run of an output row
    std::vector<int32_t> xi_;
    std::vector<double> xw_, xw1_, yw_, zw_;  // xw1_: 1 - xw_
};

// ---- glyphs ----
struct GlyphArgs {
    int64_t n = 0;                 // input nodes
    int in_nspace = 3;
    const float* in_coord = nullptr;
    const Mesh* in_mesh = nullptr;       // positions of the input nodes instead of in_coord
    const float* in_xform = nullptr;     // 4x4 row-vector transform of the input, or null
    const float* dir = nullptr;          // 3 per node, direction of the copy
    const float* mag = nullptr;          // 3 per node, vector whose length sizes the copy
    const float* val = nullptr;          // 3 per node, vector whose length is the output value
    bool has_null = false;
    float null_value = 0.0f;             // vectors with all components equal to it get no glyph
    bool normalize = false;
    double scale = 1.0;
    int64_t g = 0;                 // glyph nodes
    int glyph_nspace = 3;
    const float* glyph_coord = nullptr;
    const float* glyph_xform = nullptr;  // 4x4, or null
    int out_nspace = 3;
    float* out_coord = nullptr;          // n * g * out_nspace
    float* out_val = nullptr;            // n * g, or null
};
// Copy i of the glyph: glyph transform, then scale by scale * (normalize ? 1 : |mag_i|), then the rotation
// that takes +x onto dir_i (the smallest rotation; +x itself when dir_i is zero), then translation to node
// i (input transform applied to the node, its rotation part to the direction). Output value |val_i|.
bool glyph(const GlyphArgs& a);

// Marks the cells of one row whose eight corners are not all on the same side of a level. r0, r1 are two
// neighbouring rows of 0/1 corner flags on one plane, r2, r3 the same rows on the next plane; mixed[i] becomes 1
// for cell i (0 <= i < cells) with corners i and i + 1 of the four rows mixed, else 0. Eight cells are done per
// step from whole 8-byte words, so every row must be readable up to 8 bytes past cells + 1 and mixed writable up
// to 8 bytes past cells.
inline void mixed_cells_row(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                            int64_t cells, uint8_t* mixed) {
    auto word = [](const uint8_t* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    for (int64_t i = 0; i < cells; i += 8) {
        const uint64_t a0 = word(r0 + i), a1 = word(r0 + i + 1), b0 = word(r1 + i), b1 = word(r1 + i + 1);
        const uint64_t c0 = word(r2 + i), c1 = word(r2 + i + 1), d0 = word(r3 + i), d1 = word(r3 + i + 1);
        uint64_t m = (a0 | a1 | b0 | b1 | c0 | c1 | d0 | d1) ^ (a0 & a1 & b0 & b1 & c0 & c1 & d0 & d1);
        if (cells - i < 8) m &= (uint64_t(1) << (8 * (cells - i))) - 1;  // cells past the row end
        std::memcpy(mixed + i, &m, 8);
    }
}

}  // namespace kz::util
