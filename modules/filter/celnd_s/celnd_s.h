// Module cell2node_solv: its steps, each of which empties `out` and rebuilds it from the selected groups of the
// result field `in` (1 done, 0 or -1 after a failure; the update reports a step that did not return 1).
#pragma once

#include <vector>

#include "om.h"
#include "util_map.h"

// The cell copy and output reset of this module (filter/common/cell_copy.h), reporting as "cell2node_solv";
// `blocks`: the copied cells' notes for the node average.
int KZfunc_cell2node_solv_mcopy_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      std::vector<unsigned char>* node_mask, kz::util::NodeBlocks* blocks = nullptr);
int KZfunc_cell2node_solv_mcopy_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      std::vector<unsigned char>* node_mask, kz::util::NodeBlocks* blocks = nullptr);
int KZfunc_cell2node_solv_clear(OMobj_id out);

// Element `elem` of float cell-data component `comp` of a cell set of `ncells` cells: the values of the cells of
// cell_mask in cell order into `values`, the label (31 bytes) and the range (over every cell, or with select_mmx
// over the selected ones). 1, or -1 after a report.
int KZfunc_cell2node_solv_incell_getdata(OMobj_id cell_set, int ncells, int comp, int elem,
                                         const unsigned char* cell_mask, int select_mmx, float* values, char* label,
                                         float* min, float* max);

int KZfunc_cell2node_solv_incell2node_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int vec,
                                            const std::vector<int>& unit_cell, int unit_pres, int order,
                                            int select_mmx, OMobj_id out);
int KZfunc_cell2node_solv_incell2node_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int plane,
                                            int vec, int maxvec, const std::vector<int>& unit_cell, int unit_pres,
                                            int order, int select_mmx, OMobj_id out);
int KZfunc_cell2node_solv_incell2cell_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int vec,
                                            const std::vector<int>& unit_cell, int unit_pres, int select_mmx,
                                            OMobj_id out);
int KZfunc_cell2node_solv_incell2cell_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp, int plane,
                                            int vec, int maxvec, const std::vector<int>& unit_cell, int unit_pres,
                                            int select_mmx, OMobj_id out);
// list: the node lists "L<n>_data" below `in` (comp = n) instead of node-data component comp.
int KZfunc_cell2node_solv_innode_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int list, int comp,
                                       int vec, int magflg, const std::vector<int>& unit_node, int unit_load,
                                       int select_mmx, OMobj_id out);
int KZfunc_cell2node_solv_innode_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int list, int comp,
                                       int vec, int magflg, const std::vector<int>& unit_node, int unit_load,
                                       int select_mmx, OMobj_id out);
