// Node selection ("cond_roi") and element selection ("cond_roimesh") on a surface or a mesh list, and the
// pieces the two modules share: the nearest node or cell to a picked point, the level-by-level growth over the
// cells, the rectangle test in view coordinates and the writer of the selection field. The shared pieces take
// the nodes per cell k (3 for triangles, 4 for tetrahedra).
//
// The selection field: one int node-data component of vector length 1 holding node (or cell) numbers from 0 in
// ascending order, the node count the number of them, and a one-character label whose byte is the operation
// code: 1 add, 2 replace, 3 remove.
#pragma once

#include <vector>

#include "om.h"

// ---- shared pieces ----

// Operation codes of the selection field's label.
enum { KZCOND_ADD = 1, KZCOND_REPLACE = 2, KZCOND_REMOVE = 3 };

// The node met first in the connectivity (k entries per cell) with the smallest squared distance (float) to p;
// -1 when no entry names a node of 0..nnodes-1.
int KZcond_nearest_node(int k, int nnodes, int ncells, const float* coords, const int* conn, const float* p);
// The cell whose centroid lies nearest to p (squared distance in float), the lowest number on a tie; -1 when
// there is no cell or a cell names a node outside 0..nnodes-1.
int KZcond_nearest_cell(int k, int nnodes, int ncells, const float* coords, const int* conn, const float* p);
// Grows the levels (0 unmarked, seeds at 1) over the cells: pick_type 0 by pick_area rings, any other value in
// passes that reach only nodes within leng of p, until a pass marks nothing. Cells naming a node outside
// 0..nnodes-1 take no part.
void KZcond_grow_levels(int k, int pick_type, int nnodes, int ncells, const float* coords, const int* conn,
                        const float* p, int pick_area, float leng, std::vector<int>& level);
// Per node: 1 when its projection (X, Y) lies strictly inside the rectangle (x0, y0, x1, y1).
void KZcond_rect_inside(const float* rect, const float* mat, const float* xlate, const float* center,
                        const float* dcenter, int nnodes, const float* coords, std::vector<unsigned char>& inside);
// Writes a selection of count numbers with the operation code into the field; 1, or -1 after a report of the
// failed kit call under the module's name.
int KZcond_write_selection(const char* module, OMobj_id out, int code, int count, const int* list);
// The reset of the selection field: one component, the empty label, 0 nodes; 1, or -1 after a report.
int KZcond_reset_selection(const char* module, OMobj_id out);
// Reads the coordinates and the only cell set (triangles) of a shell surface of nn nodes; with need_cells a set
// without cells fails ("ncells is not > 0."). Null when read, else the text of the failed read or check, with
// nothing left held. The arrays are released through ARRfree. (KZfields_read_triangles with int connectivity.)
const char* KZcond_read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, int** conn, int* ncells);
// Reads the first n values of a float array member; false when it cannot be read or holds fewer (exactly n when
// exact is set).
bool KZcond_read_floats(OMobj_id arr, int n, bool exact, float* out);

// ---- node selection ("cond_roi") ----
int KZcond_roi_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_cond_roi_init(OMobj_id out);
// Arrays belong to the caller, released through ARRfree.
int KZfunc_cond_roi_getin(OMobj_id in, int* nnodes, int* ncells, float** coords, int** conn, unsigned char** marks);
int KZfunc_cond_roi_onepick(OMobj_id in, int marked_only, int code, const float* point, OMobj_id out);
int KZfunc_cond_roi_pick(OMobj_id in, int code, const float* point, int pick_type, int pick_area, double pick_leng,
                         OMobj_id out);
// The list is allocated for the caller (release with Kfree).
int KZfunc_cond_roi_area(int pick_type, int nnodes, int ncells, const float* coords, const int* conn, int seed,
                         const float* point, int pick_area, double pick_leng, int* count, int** list);
int KZfunc_cond_roi_roi(OMobj_id in, int code, const float* rect, const float* mat, const float* xlate,
                        const float* center, const float* dcenter, OMobj_id out);
// list: caller-allocated, nnodes entries.
int KZfunc_cond_roi_calc(const float* rect, const float* mat, const float* xlate, const float* center,
                         const float* dcenter, int nnodes, int ncells, const float* coords, const int* conn,
                         int* count, int* list);
int KZfunc_cond_roi_one(OMobj_id in, OMobj_id in_force, OMobj_id in_limit, int mode, int select, int kind,
                        OMobj_id out);

// ---- element selection ("cond_roimesh") ----
int KZcond_roimesh_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_cond_roimesh_init(OMobj_id out);
int KZfunc_cond_roimesh_getin(OMobj_id in, int factor_type, int* nnodes, int* ncells, float** coords, int** conn);
int KZfunc_cond_roimesh_pick(OMobj_id in, int factor_type, int code, const float* point, int pick_type,
                             int pick_area, double pick_leng, OMobj_id out);
int KZfunc_cond_roimesh_area(int k, int pick_type, int nnodes, int ncells, const float* coords, const int* conn,
                             int seed, const float* point, int pick_area, double pick_leng, int* count, int** list);
int KZfunc_cond_roimesh_roi(OMobj_id in, int factor_type, int code, const float* rect, const float* mat,
                            const float* xlate, const float* center, const float* dcenter, OMobj_id out);
int KZfunc_cond_roimesh_calc(int k, const float* rect, const float* mat, const float* xlate, const float* center,
                             const float* dcenter, int nnodes, int ncells, const float* coords, const int* conn,
                             int* count, int** list);
