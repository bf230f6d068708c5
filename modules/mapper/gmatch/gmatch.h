// graph_matching: the element groups of the model summary (slots 0 to 9, filled from the working entry 10),
// their list, and the graphs over them into the graph-data group.
#pragma once

#include "om.h"

int KZgraph_matching_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_graph_matching_init(OMobj_id summary, int select, OMobj_id graph, OMobj_id info);
int KZfunc_graph_matching_redraw(OMobj_id summary, int select, int with_flags, OMobj_id info);
int KZfunc_graph_matching_added(int select, OMobj_id in, OMobj_id summary);
int KZfunc_graph_matching_deled(int select, OMobj_id summary);

// Graphs: 1 property histogram, 2 result histogram of one stored step, 3 the course over every stored step.
int KZfunc_graph_matching_graph_type1(const char* base, OMobj_id summary, int item, int bins, int unit_pres,
                                      int unit_dens, OMobj_id graph, OMobj_id info);
int KZfunc_graph_matching_graph_type2(const char* solv, OMobj_id in, OMobj_id summary, int item, int step, int bins,
                                      int unit_pres, int unit_load, OMobj_id graph, OMobj_id info);
int KZfunc_graph_matching_graph_type3(const char* base, const char* solv, OMobj_id in, OMobj_id summary, int item,
                                      int emode, int vmode, int xaxis, int unit_pres, int unit_load, int unit_time,
                                      OMobj_id graph, OMobj_id info);
// The model's solid and shell connectivity (kit arrays, ARRfree). 1, 0 no nodes, -1 reported.
int KZfunc_graph_matching_get(OMobj_id in, int* nsolid, int* nshell, int** solids, int** shells);
// One stored step (from 1): node vectors (3 a node), solid values (1 a solid) or shell values (3 a shell, one a
// layer) of the item, heap arrays (Kfree); nnodes receives the node count of the vectors. 1 or -1 reported.
int KZfunc_graph_matching_get_data(const char* dsp, const char* str, int nsolid, int nshell, const int* solids,
                                   const int* shells, int item, int step, float** nodes, float** solid_values,
                                   float** shell_values, int* version, int* nnodes);

namespace kz::gmatch {
// " graph_matching : Error!! <text>", then -1.
int fail(const char* text);
// Two floats into the range array `name` of "info" ("get parameter(<name>)" when it cannot be had). 1 or -1.
int store_range(OMobj_id info, const char* name, float lo, float hi);
}  // namespace kz::gmatch
