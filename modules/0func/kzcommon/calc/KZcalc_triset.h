// Geometry over triangle sets given as node-number lists: ring growth from a node, the boundary
// loops (holes) of a surface, the mean normal of a line fan, centroids of node lists and
// membership tests. Arrays allocated for the caller are released with Kfree.
#pragma once

#include <cstdint>

// Mask of nnodes bytes: 1 the start node, r + 1 reached in ring r (nrings 0 ... 249).
int KZcalc_geoms_tri_point2expand(int32_t nnodes, int32_t ntri, const int32_t* tris, int32_t start, int32_t nrings,
                                  unsigned char** mask);
// Boundary loops: their number, the edge count of each, their edges as node pairs, and whether
// some boundary edge belongs to no closed loop.
int KZcalc_geoms_tri_hole(int32_t ntri, const int32_t* tris, int32_t* nloop, int32_t** counts, int32_t** edges,
                          int32_t* open);
// Mean of the unit normals (A - P) x (B - A) of the lines; (0, 0, 1) when none counts.
void KZcalc_geoms_lines_norm(const float* coords, const float* p, int32_t n, const int32_t* lines, float* normal);
// Centroid of the listed nodes; (0, 0, 0) for an empty list.
void KZcalc_geoms_centre(const float* coords, int32_t n, const int32_t* list, float* centre);
// The listed node nearest to their centroid; -1 for an empty list.
void KZcalc_geoms_centre_nlist(const float* coords, int32_t n, const int32_t* list, int32_t* node);
// 1 when the list holds the triangle's three nodes, else 0.
int KZcalc_geoms_nodes_include_tri(int32_t n, const int32_t* list, const int32_t* tri);
// 1 when node is a corner of the triangle, else 0.
int KZcalc_geoms_tri_includes_node(const int32_t* tri, int32_t node);
