// Cell extraction: the update entry and its steps (stock rebuild, the three picking modes, reading the chosen
// cell set and measuring its cells).
#pragma once

#include "om.h"

int KZcell_extract_update(OMobj_id obj, unsigned event_mask, int seq_num);

int KZfunc_cell_extract_stock(OMobj_id in, int set_index, OMobj_id stock);
// Node count, cell count, cell type code (1 triangles, 2 tetrahedra), coordinates and node lists (kit arrays
// for ARRfree, every node list entry a node of the field). 1 or -1 after a report.
int KZfunc_cell_extract_getin(OMobj_id in, int set_index, int* nnodes, int* ncells, int* celltype, float** coords,
                              int** conn);
// Size and aspect ratio of every cell (a degenerate tetrahedron: 0 and 1000). 1, or -1 for another type code.
int KZfunc_cell_extract_sizeaspect(int celltype, int ncells, const float* coords, const int* conn, float* size,
                                   float* aspect);
int KZfunc_cell_extract_m1(OMobj_id in, int set_index, int m1_vis, int m1_slice, double m1_position, int max_cell,
                           int select, int cell_no, OMobj_id out, OMobj_id out2);
int KZfunc_cell_extract_m2(OMobj_id in, int set_index, int reverse, OMobj_id stock, int max_cell, int select,
                           int cell_no, OMobj_id out, OMobj_id out2);
int KZfunc_cell_extract_m3(OMobj_id in, int set_index, int reverse, OMobj_id stock, int max_cell, int select,
                           int cell_no, OMobj_id out, OMobj_id out2);
