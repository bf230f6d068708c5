// Module cell2node_prop: its steps, each of which empties `out` and rebuilds it from the selected groups of the
// property field `in` (1 done, -1 after a reported failure).
#pragma once

#include <vector>

#include "om.h"
#include "util_map.h"

// The cell copy and output reset of this module (filter/common/cell_copy.h, without the node mask), reporting as
// "cell2node_prop"; `blocks`: the copied cells' notes for the node average.
int KZfunc_cell2node_prop_mcopy_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      kz::util::NodeBlocks* blocks = nullptr);
int KZfunc_cell2node_prop_mcopy_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, OMobj_id out, int* nnodes,
                                      int* nselect, std::vector<unsigned char>* cell_mask,
                                      kz::util::NodeBlocks* blocks = nullptr);
int KZfunc_cell2node_prop_clear(OMobj_id out);

int KZfunc_cell2node_prop_incell2node_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int order, int select_mmx, OMobj_id out);
int KZfunc_cell2node_prop_incell2node_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int order, int select_mmx, OMobj_id out);
int KZfunc_cell2node_prop_incell2cell_solid(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int select_mmx, OMobj_id out);
int KZfunc_cell2node_prop_incell2cell_shell(OMobj_id in, OMobj_id geom_in, int fact, int set, int comp,
                                            const std::vector<int>& unit_type, int unit_pres, int unit_dens,
                                            int select_mmx, OMobj_id out);
