// graph_extract2: the solids or shells of chosen groups by property or by the result of one stored step into
// the working entry 10 of the model summary, and the range search; the used elements and element values beneath.
#pragma once

#include <cstdint>

#include "om.h"

// One used element and its value.
struct KZgraphValue {
    int32_t number;
    float value;
};

int KZgraph_extract2_update(OMobj_id obj, unsigned event_mask, int seq_num);

namespace kz::gextra2 {
// " graph_extract2 : Error!! <text>", then -1.
int fail(const char* text);
// A kit array released (null passes).
void release(void* p);
}  // namespace kz::gextra2

// Used elements: count N, used count U, flags (heap, Kfree) and the cell set's connectivity (kit array,
// ARRfree). 1, 0 when the field has no nodes, -1 reported.
int KZfunc_graph_extract2_used_solid(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* nused,
                                     unsigned char** flags, int** conn);
int KZfunc_graph_extract2_used_shell(OMobj_id in, OMobj_id geom, int fact, int index, int* count, int* nused,
                                     unsigned char** flags, int** conn);
// The values of the used elements in element order (heap list of nused entries, Kfree). 1 or -1 reported.
int KZfunc_graph_extract2_prop_values(int kind, const char* base, int item, int count, const unsigned char* flags,
                                      int nused, KZgraphValue** list);
int KZfunc_graph_extract2_result_values(int kind, const char* base, int item, int layer, int step, const int* conn,
                                        int count, const unsigned char* flags, int nused, KZgraphValue** list);
// Values between the internal units and the user's (to_user 1), by table (0 property, 1 nodal vectors, 2 solid
// stresses, 3 shell stresses) and index; units: pressure, load, density codes.
int KZfunc_graph_extract2_units(int to_user, int table, int index, const int* units, float* values, int count);

// Extraction: 1 solids by property, 2 solids by result, 3 shells by property, 4 shells by result.
int KZfunc_graph_extract2_type1(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                int seqtype, int seqnums, const float* bounds, OMobj_id summary);
int KZfunc_graph_extract2_type2(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item, int step,
                                int seqtype, int seqnums, const float* bounds, OMobj_id summary);
int KZfunc_graph_extract2_type3(OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
                                int item, int seqtype, int seqnums, const float* bounds, OMobj_id summary);
int KZfunc_graph_extract2_type4(OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
                                int item, int step, int seqtype, int seqnums, const float* bounds, OMobj_id summary);
// Range search in the user's units (units: pressure, load, density).
int KZfunc_graph_extract2_type1_search(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                       const int* units, float* range);
int KZfunc_graph_extract2_type2_search(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                       int step, const int* units, float* range);
int KZfunc_graph_extract2_type3_search(OMobj_id in, OMobj_id geom, int fact, int index, const char* base, int item,
                                       const int* units, float* range);
int KZfunc_graph_extract2_type4_search(OMobj_id in, OMobj_id geom, int fact, int layer, int index, const char* base,
                                       int item, int step, const int* units, float* range);
