// Mapping wrappers over the kit's routines: contour bands and cuts written into output fields, iso-lines,
// iso-surfaces, outer faces, and thin pass-through wrappers. Results: 1 success, -1 failure.
#pragma once

#include <cstdint>

#include "om.h"

// Bands between the levels (nlevels + 1 of them, each cell set carrying its band value as cell data); with
// outflag the two outer bands go to out2 without cell data. No levels: one band carrying (min + max) / 2.
int KZutilmap_contour(OMobj_id in, int comp, int nlevels, const float* levels, int outflag, OMobj_id out,
                      OMobj_id out2);
// The part of the field on one side of *value (side 1 or -1). map: carry node-data component 0 onto the
// cut. celldata 1: copy the cell data of the kept cells through the caller's tables (nsets × 7 entries).
int KZutilmap_cut(OMobj_id in, int comp, int map, const double* value, int side, int celldata, int nsets,
                  xp_long* set_counts, xp_long** set_lists, OMobj_id out);
// Copies the cell data of the n listed cells of in_set into out_set from cell `offset` on. 1; 0 when the
// input's component count cannot be read; -1 failure.
int KZutilmap_cut_celldata(OMobj_id in_field, OMobj_id in_set, OMobj_id out_set, xp_long n, const xp_long* list,
                           int ncomp, const int* comps, xp_long offset);

// One "Line" cell set per level that has points; value_flag: a float32 component holding each point's level.
int KZutilmap_isoline(void* mesh, int nspace, const void* values, int dtype, int nlevels, const double* levels,
                      int value_flag, const double* range, OMobj_id out);
// Iso-surface at *level: node coordinates (kit array), lines and triangles (kit arrays) in the caller's
// places; the interpolation object receives "nnodes", "min_node", "max_node" and "tpar". above: the above-level
// flags of a grid's float values, made by the caller as it wrote them (kz::util::iso_above_row per node row), or
// null.
int KZutilmap_isosurface(void* mesh, const void* values, int dtype, const double* level, int* nnodes,
                         float** coords, int* nlines, xp_long** lines, int* ntris, xp_long** tris,
                         xp_long* set_counts, xp_long** set_lists, OMobj_id interp, const uint64_t* above = nullptr);
// Outer triangles of a tetrahedron mesh (3 int64 per face, a kit array owned by the caller).
int KZutilmap_external_faces(int nnodes, int ntets, const xp_long* conn, int* nfaces, xp_long** faces);
// Outer faces of every solid cell set of a field; refs' "cell_set" lists the new sets and the input's
// point, line and surface sets.
int KZutilmap_external_faces_field(OMobj_id in, OMobj_id out, OMobj_id refs);

int KZutilmap_cell_to_node(void* mesh, int set, int dtype, const void* cell_values, int order, void* node_values,
                           void* slot1, void* slot2);
int KZutilmap_copy_array_list(int count, int veclen, int dtype, const void* in, xp_long list_len,
                              const xp_long* list, void* out);
int KZutilmap_glyph_func(void* mesh, int dtype, int veclen, const void* vectors, int null_flag,
                         const void* null_value, int veclen2, int veclen3, const void* vectors2,
                         const void* vectors3, int one, int zero, int normalize, double scale, const int* ones,
                         const float* in_xform, int glyph_nnodes, int glyph_nspace, const float* glyph_coords,
                         const float* glyph_xform, int out_nspace, float* out_coords, float* out_values);
// n = 1 to 3 dimensions.
int KZutilmap_resample(int n, const int* in_dims, const int* out_dims, int veclen, int dtype, const void* in,
                       void* out);
