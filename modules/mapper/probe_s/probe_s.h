// The result probe probe_solv: the picked nodes or elements of one load step's result as an information text,
// a highlight geometry, a file status and CSV files.
#pragma once

#include "om.h"

int KZfunc_probe_solv_init(OMobj_id out_info, OMobj_id out);
// The text into out_info and the picked items into out; coll_type may be changed from 3 to 0 (nodes).
int KZfunc_probe_solv_out_strings(OMobj_id in, OMobj_id model_in, int* coll_type, int unit_pres, int unit_load,
                                  OMobj_id out_info, OMobj_id out);
// The picked items' data. ndata: 5 node arrays (displacement, load, contact force, constraint force, truss
// tension, 3 per node); cdata: 9 cell arrays (cell data components 0 to 8); cstate: component 9. 1 gathered or
// nothing picked, 0 no solver version, nodes or nspace, -1 after a report; on 0 and -1 nothing stays held.
int KZfunc_probe_solv_get(OMobj_id in, OMobj_id model_in, int* kind, int* sh_plane, int* count, int* ngroup,
                          int* version, int** numbs, int** group, int** lists, int* nnodes, float** coords,
                          float** ndata, float** cdata, int** cstate, double* total);
int KZfunc_probe_solv_free(int** numbs, int** group, float** coords, int** lists, float** ndata, float** cdata,
                           int** cstate);
int KZfunc_probe_solv_inf_file(const char* path, int* state, int* lines, int after_write);
// Grouped rows (one per group and one for all) and one row per picked item.
int KZfunc_probe_solv_out_file(OMobj_id in, OMobj_id model_in, int coll_type, int unit_pres, int unit_load,
                               const char* path);
int KZfunc_probe_solv_out_file2(OMobj_id in, OMobj_id model_in, int unit_pres, int unit_load, const char* path);
