// Module select_vect: its steps and its cell copy (filter/common/cell_copy.h), reporting as "select_vect".
#pragma once

#include <vector>

#include "om.h"

int KZfunc_select_vect_mcopy_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                   int* nselect, std::vector<unsigned char>* cell_mask,
                                   std::vector<unsigned char>* node_mask);
int KZfunc_select_vect_mcopy_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                   int* nselect, std::vector<unsigned char>* cell_mask,
                                   std::vector<unsigned char>* node_mask);
int KZfunc_select_vect_clear(OMobj_id out);

// The output rebuilt: all nodes, the selected cells of the set, the item's vectors with their ranges. 1 built or
// nothing to do; 0 when comp names no node-data component of `in` (no report); -1 after a report.
int KZfunc_select_vect_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int select_mmx, int comp,
                             const std::vector<int>& opt_flag, const std::vector<int>& unit_node, int unit_load,
                             OMobj_id out);
int KZfunc_select_vect_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int select_mmx, int comp,
                             const std::vector<int>& opt_flag, const std::vector<int>& unit_node, int unit_load,
                             OMobj_id out);
