// The kit's mapping routines (UTIL*) over a field's mesh information (FLDget_mesh_info). The algorithms
// are in util_map.h; these entry points take and hand out the kit's arrays.
//
// Common rules
// - mesh: the handle of FLDget_mesh_info. Poly cell sets are skipped. A routine that reads cell sets (all of
//   them; UTILcell_to_node only its `set`) fails when one cannot be read: no linear type (a set written member by
//   member takes its type from cell_ndim and cell_nnodes), fewer nodes per cell than the type's corners, or
//   connectivity shorter than its cells. The mesh of a grid field (implicit
//   quadrilaterals or hexahedra between neighbouring nodes) is read by UTILisoline, UTILisosurf (the grid's
//   cells are one source set, not reported in set_counts/set_lists), UTILeval_coord and UTILglyph_func; the
//   other routines fail on it.
// - values/dtype: one scalar node-data component and its type code.
// - Arguments "zero" and "zero_value" (always 0 and the address of a float64 0.0) are not used.
// - Arrays handed out are kit arrays (ARRalloc_f; release with ARRfree_f) unless said "plain memory"
//   (malloc; release with free). An empty result hands out NULL with count 0.
// - Per-type slots: Tet, Prism, Pyr, Hex, Tri, Quad (+ Line for the cut). Cells that lie wholly in the
//   result keep their type; cut cells come out as tetrahedra (solids), triangles (surfaces) or lines.
// - Results: 1 success, 0 failure (bad arguments, a node index outside the mesh, no memory); on failure
//   nothing is handed out.
#pragma once

#include <cstdint>

#include "om.h"

// Band lo <= value <= hi. The band's own nodes: *n_kept input nodes (their list in *kept_list, plain
// memory), then *n_new nodes made on edges; coordinates (nspace per node) in *coords. aux1-aux3, aux20 and
// aux22 receive NULL (nothing to release); unused19 and unused21 are not touched.
int UTILcontour(void* mesh, const void* values, int dtype, int zero, double* zero_value, double lo, double hi,
                xp_long* n_kept, void** kept_list, xp_long* n_new, void** aux1, void** aux2, void** aux3,
                xp_long* counts, xp_long** conn, xp_long* lengths, int nspace, float** coords, void* unused19,
                void** aux20, void* unused21, void** aux22);

// The part where value >= level (side > 0) or value <= level (side < 0). Output nodes: the *n_kept input
// nodes of *kept_list (plain memory, ascending), then the *n_new nodes on cut edges, whose edge ends are
// (*node_a)[i], (*node_b)[i]. set_counts/set_lists (b × 7, b = the mesh's cell-set count, index
// set × 7 + slot; may be NULL): the number of output cells of each slot cut from each input set and the
// list of their source cells (index in the set); the cells of a slot come set after set.
int UTILcut(void* mesh, const void* values, int dtype, int zero, double* zero_value, double level, int side,
            xp_long* n_kept, xp_long** kept_list, xp_long* n_new, xp_long** node_a, xp_long** node_b,
            xp_long* counts, xp_long** conn, xp_long* lengths, xp_long* set_counts, xp_long** set_lists);

// Iso-lines of surface cells (triangles and quadrilaterals): *n_points new nodes on edges (ends in
// node_a/node_b), *n_lines segments in *conn (2 per segment, *length entries). last1, last2 unused.
int UTILisoline(void* mesh, const void* values, int dtype, int zero, double* zero_value, double level,
                xp_long* n_points, xp_long** node_a, xp_long** node_b, xp_long* n_lines, xp_long** conn,
                xp_long* length, int last1, int last2);

// Iso-surface: segments from surface cells, triangles from solid cells (facing the higher values). New
// nodes on edges: min_node[i] < max_node[i]. set_counts[b] and set_lists[b] (may be NULL): the new cells
// made from each input cell set and their source cells, in the order of the output cells. 0 = failure.
int UTILisosurf(void* mesh, const void* values, int dtype, int zero, double* zero_value, double level,
                xp_long* n_nodes, xp_long** min_node, xp_long** max_node, xp_long* n_lines, xp_long** line_conn,
                void* unused12, xp_long* n_tris, xp_long** tri_conn, void* unused15, xp_long* set_counts,
                xp_long** set_lists);
// The same with the above-level flags of a grid's float values made by the caller (kz::util::iso's `above`), or null.
int UTILisosurf(void* mesh, const void* values, int dtype, int zero, double* zero_value, double level,
                xp_long* n_nodes, xp_long** min_node, xp_long** max_node, xp_long* n_lines, xp_long** line_conn,
                void* unused12, xp_long* n_tris, xp_long** tri_conn, void* unused15, xp_long* set_counts,
                xp_long** set_lists, const uint64_t* above);

// t[i] = (level - v[a[i]]) / (v[b[i]] - v[a[i]]) (0 where the two values are equal).
int UTILget_param(xp_long count, int dtype, const void* values, double level, const xp_long* a, const xp_long* b,
                  float* t);
// Coordinates of new nodes: out = c[a] + t (c[b] - c[a]), the mesh's nspace per node.
int UTILeval_coord(void* mesh, xp_long count, const xp_long* a, const xp_long* b, const float* t, float* out);
// UTILget_param, then UTILeval_coord, in one pass over the new nodes; every end a node of the mesh, checked before
// any value is read (0 where one is not).
int UTILget_param_coord(void* mesh, xp_long count, int dtype, const void* values, double level, const xp_long* a,
                        const xp_long* b, float* t, float* out);
// Values of new nodes by interpolation (veclen per node, in dtype), written byte_offset bytes into out.
int UTILeval_param(xp_long count, const xp_long* a, const xp_long* b, const float* t, const void* values,
                   int veclen, int dtype, void* out, xp_long byte_offset);
// Coordinates of listed nodes (nspace per node).
int UTILget_coord_list(xp_long count, const xp_long* list, int nspace, const float* coords, float* out);
// Values of listed nodes; returns the number of bytes written.
xp_long UTILget_data_list(xp_long count, const xp_long* list, const void* values, int veclen, int dtype, void* out);
// Fills count values of type dtype with value.
int UTILinit_array(void* array, xp_long count, int dtype, double value);

// Faces used by exactly one cell (see util_map.h). Up to `room` result sets, one per face type (3 Tri,
// 4 Quad, ...): face count, type, source-cell list (kit array), connectivity (kit array) and its length.
int UTILexternal_faces(xp_long nnodes, xp_long ncells, int nodes_per_cell, const xp_long* conn, int nfaces,
                       const int* face_nnodes, const int* face_ncorners, const xp_long* face_table, int room,
                       int* n_sets, xp_long* set_nfaces, int* set_types, xp_long** set_cells, xp_long** set_conn,
                       xp_long* set_lengths);

// Node value = mean of the values of the set's cells that use the node (veclen per cell); nodes of no cell
// keep their value. The null flag and value and `order` are accepted and not used; slot1/slot2 untouched.
int UTILcell_to_node(void* mesh, int set, int dtype, const void* cell_values, int veclen, int null_flag,
                     double* null_value, int order, void* node_values, void* slot1, void* slot2);
namespace kz::util {
struct NodeBlocks;
}
namespace kz::kit {
// The same with the notes that the writer of the set's cells took as it wrote them (kz::util::cell_to_node):
// the cells are then read once. Notes of other cells are not used.
int cell_to_node_noted(void* mesh, int set, int dtype, const void* cell_values, int veclen, void* node_values,
                       const kz::util::NodeBlocks* blocks);
}  // namespace kz::kit

// dst[i] = src[list[i]] (veclen values each); 0 when a listed cell is outside [0, src_count).
int UTILcopy_array_list(xp_long src_count, int veclen, int dtype, const void* src, xp_long list_len,
                        const xp_long* list, void* dst);

// Linear resampling of an n-D array (n 1-3, x fastest), end samples on end samples; non-zero = success.
int UTILresample(int ndim, const xp_long* in_dims, const xp_long* out_dims, int veclen, int dtype, const void* in,
                 void* out);

// Glyph copies: output node i·G + j is glyph node j placed at input node i (util_map.h, glyph()): the glyph's
// +x axis along `vectors`, sized by scale × (normalize ? 1 : |vectors2|), value |vectors3| (the null value
// for null vectors). Float32 vectors of length 3 only.
int UTILglyph_func(void* mesh, int dtype, int veclen, const void* vectors, int null_flag, const void* null_value,
                   int veclen2, int veclen3, const void* vectors2, const void* vectors3, int one, int zero,
                   int normalize, double scale, const int* ones, const float* in_xform, xp_long glyph_nnodes,
                   int glyph_nspace, const float* glyph_coords, const float* glyph_xform, int out_nspace,
                   float* out_coords, float* out_values);
