// The display-geometry builder.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "calc/KZcalc_glyph.h"
#include "KZgeom.h"
#include "arr.h"
#include "fld.h"

namespace {

// Both tables are indexed by the KgeomList values and by the position in KgeomBuilder::lists, so
// the three orders must change together. Entry 7, for instance, is the hexahedron list with 8
// nodes per cell, written as "Hex".
const int kNodesPerCell[8] = {1, 2, 3, 4, 4, 5, 6, 8};
const char* const kSetNames[8] = {"Point", "Line", "Tri", "Quad", "Tet", "Pyr", "Prism", "Hex"};

// Floats stored per point for a node-data kind. Any kind other than 1, 2 or 3 gives 0, which the
// code below treats as a builder without node data.
int data_width(int kind) { return kind == 1 ? 1 : (kind == 2 || kind == 3 ? 3 : 0); }

// Room for n more points: grows by `step`, or by half the capacity when that is more (so that a builder of
// millions of points is not copied at every step), when count + n reaches the capacity. false leaves the
// builder as it was.
bool grow_points(KgeomBuilder* b, int n, int64_t step) {
    // Equality already grows the block, so a new builder with capacity 10 grows when its tenth
    // point arrives. The sum is taken in 64 bits because count + n could pass the int32 range.
    if (int64_t{b->point_count} + n < b->point_capacity) return true;
    int64_t cap = int64_t{b->point_capacity} + std::max<int64_t>(step, b->point_capacity / 2);
    if (cap > INT32_MAX) cap = int64_t{b->point_capacity} + step;  // the last steps stay within the index range
    if (cap > INT32_MAX) return false;
    float* p = static_cast<float*>(std::realloc(b->points, static_cast<std::size_t>(cap) * 3 * sizeof(float)));
    if (!p) return false;
    // Stored at once, since realloc may have released the old block; a later failure for the node
    // data must not leave b->points pointing at it.
    b->points = p;
    const int w = data_width(b->kind);
    if (w > 0) {
        float* d = static_cast<float*>(std::realloc(b->node_data, static_cast<std::size_t>(cap) * w * sizeof(float)));
        if (!d) return false;  // points keep the larger block; the capacity stays
        b->node_data = d;
    }
    b->point_capacity = static_cast<int32_t>(cap);
    return true;
}

// Makes room for n more cells, by the same rule as grow_points. With step 100 a capacity of 10
// becomes 110, while 1000 becomes 1500 because half the capacity is then the larger increase. One
// growth must be enough, so callers pass a step of at least n.
bool grow_list(KgeomCellList& l, int nodes, int n, int64_t step) {
    if (int64_t{l.count} + n < l.capacity) return true;
    int64_t cap = int64_t{l.capacity} + std::max<int64_t>(step, l.capacity / 2);
    // The limit applies to node entries, not cells: a hexahedron list has 8 per cell and so stops
    // at 268435455 cells. When growing by half would pass it, the plain step is tried before
    // giving up.
    if (cap * nodes > INT32_MAX) cap = int64_t{l.capacity} + step;
    if (cap * nodes > INT32_MAX) return false;
    int32_t* p = static_cast<int32_t*>(std::realloc(l.nodes, static_cast<std::size_t>(cap) * nodes * sizeof(int32_t)));
    if (!p) return false;
    l.nodes = p;
    l.capacity = static_cast<int32_t>(cap);
    return true;
}

// The next multiple of 100 above n, so that a single growth holds the whole batch: 250 gives 300,
// and 100 gives 200.
int64_t step_for(int n) { return (int64_t{n} / 100 + 1) * 100; }

// Appends n points; data: n values, or one value repeated when uniform.
int append_points(KgeomBuilder* b, const float* pts, const float* data, int n, bool uniform, int64_t step) {
    if (!b || n < 0 || (n > 0 && !pts)) return -1;
    const int w = data_width(b->kind);
    if (n > 0 && w > 0 && !data) return -1;
    // Growth comes before any copying, so a failure here leaves the count and the stored values
    // unchanged.
    if (!grow_points(b, n, step)) return -1;
    if (n > 0)  // no points may come as a null pointer
        std::memcpy(b->points + 3 * int64_t{b->point_count}, pts, static_cast<std::size_t>(n) * 3 * sizeof(float));
    if (w > 0) {
        // Node data is packed with w floats per point: in a vector builder holding 5 points, the
        // next value starts at float 15. The offset is computed in 64 bits.
        float* d = b->node_data + int64_t{w} * b->point_count;
        for (int i = 0; i < n; ++i) std::memcpy(d + int64_t{w} * i, uniform ? data : data + int64_t{w} * i, w * sizeof(float));
    }
    b->point_count += n;
    return 1;
}

// Appends n cells to one list. The node indexes are stored as given, without comparing them with
// point_count; KZgeom_set_output_over does such a check for the caller's points.
int add_cells(KgeomBuilder* b, int list, const int32_t* cells, int n, int64_t step) {
    if (!b || n < 0 || (n > 0 && !cells)) return -1;
    KgeomCellList& l = b->lists[list];
    const int k = kNodesPerCell[list];
    if (!grow_list(l, k, n, step)) return -1;
    if (n > 0)  // no cells may come as a null pointer
        std::memcpy(l.nodes + int64_t{l.count} * k, cells, static_cast<std::size_t>(n) * k * sizeof(int32_t));
    l.count += n;
    return 1;
}

// Adds the points first and then one cell over them, with the list chosen by the number of points.
// The fixed step of 100 is enough because n is at most 8.
int add_cell(KgeomBuilder* b, const float* pts, const float* data, int n, int dim, bool uniform) {
    if (!b || n < 1 || n > 8) return -1;
    // Taken before the append, since the cell's indexes start here: with 20 points already stored,
    // a triangle becomes 20, 21, 22.
    const int first = b->point_count;
    if (append_points(b, pts, data, n, uniform, 100) != 1) return -1;
    int list = -1;
    switch (n) {
        case 1: list = KGEOM_POINT; break;
        case 2: list = KGEOM_LINE; break;
        case 3: list = KGEOM_TRI; break;
        case 4: list = dim == 2 ? KGEOM_QUAD : KGEOM_TET; break;
        case 5: list = KGEOM_PYR; break;
        case 6: list = KGEOM_PRISM; break;
        case 8: list = KGEOM_HEX; break;
        // Seven points match no cell type; they stay in the builder and the call succeeds.
        default: return 1;
    }
    int32_t cell[8];
    for (int i = 0; i < n; ++i) cell[i] = first + i;
    if (add_cells(b, list, cell, 1, 100) != 1) {
        // Resetting the count is enough to drop the points: the next append overwrites their
        // values, and the enlarged blocks are kept.
        b->point_count = first;  // nothing stored for a failed add
        return -1;
    }
    return 1;
}

bool ok(int rc) { return rc == 1; }

}  // namespace

KgeomBuilder* KZgeom_create(int kind) {
    // The zeroed block matters on failure: pointers not yet allocated are null, so KZgeom_free can
    // release a partly built builder.
    auto* b = static_cast<KgeomBuilder*>(std::calloc(1, sizeof(KgeomBuilder)));
    if (!b) return nullptr;
    b->kind = kind;
    b->point_capacity = 10;
    b->points = static_cast<float*>(std::malloc(10 * 3 * sizeof(float)));
    bool good = b->points != nullptr;
    const int w = data_width(kind);
    if (w > 0) {
        b->node_data = static_cast<float*>(std::malloc(10 * w * sizeof(float)));
        good = good && b->node_data;
    }
    for (int i = 0; i < 8; ++i) {
        b->lists[i].capacity = 10;
        b->lists[i].nodes = static_cast<int32_t*>(std::malloc(10 * kNodesPerCell[i] * sizeof(int32_t)));
        good = good && b->lists[i].nodes;
    }
    if (!good) {
        KZgeom_free(b);
        return nullptr;
    }
    return b;
}

void KZgeom_free(KgeomBuilder* b) {
    if (!b) return;
    std::free(b->points);
    std::free(b->node_data);
    for (auto& l : b->lists) std::free(l.nodes);
    std::free(b);
}

int KZgeom_init_output(OMobj_id field) {
    if (!ok(FLDset_ncell_sets(field, 0))) return -1;
    FLDset_node_data_ncomp(field, 0);
    if (!ok(FLDset_nnodes(field, 0)) || !ok(FLDset_nspace(field, 3))) return -1;
    return 1;
}

int KZgeom_add_cell(KgeomBuilder* b, const float* pts, const float* data, int n, int dim) {
    return add_cell(b, pts, data, n, dim, false);
}
int KZgeom_add_cell_uniform(KgeomBuilder* b, const float* pts, const float* data, int n, int dim) {
    return add_cell(b, pts, data, n, dim, true);
}
int KZgeom_add_points(KgeomBuilder* b, const float* pts, const float* data, int n) {
    return append_points(b, pts, data, n, false, step_for(n));
}
int KZgeom_add_points_uniform(KgeomBuilder* b, const float* pts, const float* data, int n) {
    return append_points(b, pts, data, n, true, step_for(n));
}

int KZgeom_add_cylinder(KgeomBuilder* b, const float* ends, const float* data, float radius) {
    if (!b || !ends) return -1;
    // The cylinder's triangles number its own points from 0, so they are shifted by the count
    // before the append. With 40 points stored, index 17 becomes 57.
    const int first = b->point_count;
    float pts[18 * 3];
    int32_t tris[32 * 3];
    KZcalc_geocrt_wd_cylind(ends, &radius, pts, tris);
    if (KZgeom_add_points_uniform(b, pts, data, 18) != 1) return -1;
    for (int32_t& t : tris) t += first;
    return KZgeom_add_trilists(b, tris, 32) == 1 ? 1 : -1;
}

// Defines the one-cell and the n-cell adder of a list. They differ only in the growth step: 100
// for one cell, and step_for(n) for a batch so that one growth holds it.
#define KZGEOM_LIST_ADDERS(name, which)                                                      \
    int KZgeom_add_##name##list(KgeomBuilder* b, const int32_t* cell) {                      \
        return add_cells(b, which, cell, 1, 100);                                            \
    }                                                                                        \
    int KZgeom_add_##name##lists(KgeomBuilder* b, const int32_t* cells, int n) {             \
        return add_cells(b, which, cells, n, step_for(n));                                   \
    }
KZGEOM_LIST_ADDERS(point, KGEOM_POINT)
KZGEOM_LIST_ADDERS(line, KGEOM_LINE)
KZGEOM_LIST_ADDERS(tri, KGEOM_TRI)
KZGEOM_LIST_ADDERS(quad, KGEOM_QUAD)
KZGEOM_LIST_ADDERS(tet, KGEOM_TET)
KZGEOM_LIST_ADDERS(pyr, KGEOM_PYR)
KZGEOM_LIST_ADDERS(prism, KGEOM_PRISM)
KZGEOM_LIST_ADDERS(hex, KGEOM_HEX)
#undef KZGEOM_LIST_ADDERS

namespace {

// A copy of n values in a block of its own, handed to the field's array as it is (FLDset_... with
// OM_SET_ARRAY_FREE): under a kz::kit::ResizeHold the array is then neither sized nor cleared first, and the values
// are copied once instead of into a cleared block of the builder's size.
template <class T>
T* block_copy(const T* src, int64_t n) {
    T* p = static_cast<T*>(kz::kit::large_malloc(static_cast<std::size_t>(n) * sizeof(T)));
    if (p) std::memcpy(p, src, static_cast<std::size_t>(n) * sizeof(T));
    return p;
}

}  // namespace

namespace {

// The field from the builder's cell lists and node data over the points pts (point_count of them).
int set_output(OMobj_id field, const KgeomBuilder* b, const float* pts, int point_count) {
    kz::kit::ResizeHold hold;  // the coordinates are adopted at their size, not sized and cleared before
    if (!ok(FLDset_nnodes(field, point_count))) return -1;
    FLDset_node_data_ncomp(field, 0);
    if (!ok(FLDset_nspace(field, 3)) || !ok(FLDset_coord_units(field, ""))) return -1;
    // Without points the work ends here, so cells held by the builder are not written either.
    if (point_count == 0) return 1;
    float* coords = block_copy(pts, int64_t{point_count} * 3);
    if (!coords || !ok(FLDset_coord(field, coords, int64_t{point_count} * 3, OM_SET_ARRAY_FREE))) return -1;
    if (!ok(FLDset_ncell_sets(field, 0))) return -1;
    // Counts the sets added, not the lists visited, because empty lists are skipped. A builder
    // with only triangles and hexahedra fills sets 0 and 1, although their lists are 2 and 7.
    int index = 0;
    for (int i = 0; i < 8; ++i) {
        const KgeomCellList& l = b->lists[i];
        if (l.count < 1) continue;
        OMobj_id cs;
        if (!ok(FLDadd_cell_set(field, kSetNames[i])) || !ok(FLDget_cell_set(field, index, &cs)) ||
            !ok(FLDset_ncells(cs, l.count)) || !ok(FLDset_poly_flag(cs, 0)) ||
            !ok(FLDset_node_connect_n(cs, l.nodes, int64_t{l.count} * kNodesPerCell[i], OM_SET_ARRAY_COPY)))
            return -1;
        ++index;
    }
    const int w = data_width(b->kind);
    if (w == 0) return 1;
    if (!ok(FLDset_node_data_ncomp(field, 1))) return -1;
    if (b->kind == 3 && !ok(FLDset_node_data_id(field, 0, FLD_ID_RGB))) return -1;
    // Copied, like the connectivity above, because the builder keeps its arrays and KZgeom_free
    // releases them later. Only the coordinate block made by block_copy is handed over to the
    // field.
    if (!ok(FLDset_node_data_comp(field, 0, w, b->kind == 3 ? "RGB" : "", "")) ||
        !ok(FLDset_node_data(field, 0, reinterpret_cast<char*>(b->node_data), DTYPE_FLOAT,
                             int64_t{point_count} * w, OM_SET_ARRAY_COPY)) ||
        !ok(FLDset_node_null_flag(field, 0, 0)))
        return -1;
    return 1;
}

}  // namespace

int KZgeom_set_output(OMobj_id field, const KgeomBuilder* b) {
    if (!b) return -1;
    return set_output(field, b, b->points, b->point_count);
}

int KZgeom_set_output_over(OMobj_id field, const KgeomBuilder* b, const float* pts, int n) {
    if (!b || b->point_count != 0 || data_width(b->kind) != 0 || n < 0 || (n > 0 && !pts)) return -1;
    // Every index is checked before set_output runs, so a refused cell leaves the field unchanged.
    // With n = 0, any stored cell is refused.
    for (int i = 0; i < 8; ++i) {
        const KgeomCellList& l = b->lists[i];
        for (int64_t k = 0; k < int64_t{l.count} * kNodesPerCell[i]; ++k)
            if (l.nodes[k] < 0 || l.nodes[k] >= n) return -1;
    }
    return set_output(field, b, pts, n);
}

int KZgeom_set_output_radius(OMobj_id field, const KgeomBuilder* b, float radius) {
    if (KZgeom_set_output(field, b) != 1) return -1;
    if (b->point_count == 0) return 1;
    // The radius goes after the components already written: index 0 for a builder of kind 0, index
    // 1 when it has node data.
    int c = 0;
    if (!ok(FLDget_node_data_ncomp(field, &c)) || !ok(FLDset_node_data_ncomp(field, c + 1)) ||
        !ok(FLDset_node_data_id(field, c, FLD_ID_RADIUS)) || !ok(FLDset_node_data_comp(field, c, 1, "RADIUS", "")) ||
        !ok(FLDset_node_data_type(field, c, DTYPE_FLOAT)) || !ok(FLDset_node_null_flag(field, c, 0)))
        return -1;
    // The type was set above, so the array can be requested as floats and filled in place, without
    // a separate block of radii.
    int type = DTYPE_FLOAT;
    char* data = nullptr;
    xp_long size = 0;
    if (!ok(FLDget_node_data_n(field, c, &type, &data, &size, OM_GET_ARRAY_RW)) || !data) return -1;
    float* v = reinterpret_cast<float*>(data);
    for (xp_long i = 0; i < size; ++i) v[i] = radius;
    // Gives back the array obtained from the kit once the values are written; the failed return
    // above has no array to release.
    ARRfree_f(data, __FILE__, __LINE__);
    return 1;
}
