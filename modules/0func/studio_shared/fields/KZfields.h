// Copying between kit mesh fields: coordinates, cell sets, node data and cell data, finding the solid
// (tetrahedron) and shell (triangle) cell sets of a field, and reading a triangle surface. Results: 1 success,
// -1 a failed kit call, 0 where said.
#pragma once

#include "om.h"

// Kind 0 solid, 1 shell. With prefer_shell 0 the first solid set wins, else the last shell set; with
// prefer_shell set the roles swap. 0 when the field has no nodes or no such set (outputs untouched).
int KZfields_check_factor(OMobj_id field, int prefer_shell, int* kind, int* index);
// Node count and the cell counts and indexes of the last solid and the last shell set (found flags 1/0,
// indexes -1 when none). A field without nodes gives 1 with the outputs reset.
int KZfields_check_active_factor(OMobj_id field, int* nnodes, int* solid_cells, int* solid_found,
                                 int* solid_index, int* shell_cells, int* shell_found, int* shell_index);
// Node count, nspace (3) and coordinates (the source's block held by both, copied by whichever changes first). -1
// for a source without nodes.
int KZfields_copy_coords(OMobj_id src, OMobj_id dst);
// One node-data component (vector length, label, units, id, type and values). 0 when the source has no
// nodes.
int KZfields_copy_nodedata(OMobj_id src, int src_comp, int dst_comp, OMobj_id dst);
// A triangle (shell) or tetrahedron (solid) cell set: type, user name, cell count and connectivity.
int KZfields_copy_shell(OMobj_id src_set, OMobj_id dst_set);
int KZfields_copy_solid(OMobj_id src_set, OMobj_id dst_set);
// One cell-data component. 0 when the source cell set has no cells.
int KZfields_copy_celldata(OMobj_id src_set, int src_comp, int dst_comp, OMobj_id dst_set);
// The triangles whose flag shares a bit with mask (flags: one int per source cell).
int KZfields_copy_shell_masked(OMobj_id src_set, const int* flags, int mask, OMobj_id dst_set);
// Every cell set: type, user name, and cells or polygons.
int KZfields_allcopy_cellgeom(OMobj_id src, OMobj_id dst);
// Reads the coordinates (at least 3 nn values) and the only cell set, of triangles, of a shell surface of nn
// nodes, with its connectivity (3 per cell; none read for a set without cells); with need_cells a set without
// cells fails ("ncells is not > 0."). Null when read, else the name of the failed kit call or the text of the
// failed check ("input (ncell_sets != 1)", "cell_type is not SHELL."), with nothing left held. The arrays are
// released through ARRfree.
const char* KZfields_read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, int** conn, int* ncells);
const char* KZfields_read_triangles(OMobj_id in, int nn, bool need_cells, float** coords, xp_long** conn,
                                    int* ncells);
