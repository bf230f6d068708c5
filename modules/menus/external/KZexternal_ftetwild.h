// The module class KZexternal_ftetwild: the fTetWild job of the work folder run as a watched batch job, and its
// FIDAP result turned into the mesher-model block of the working geometry file.
#pragma once

#include "om.h"

// Starts "ftet.bat" in the work folder; 1 when the job runs and is watched, -1 after a reported failure.
int KZfunc_external_ftetwild(OMobj_id module);
// The watcher: a timer of the kit's event loop with the running-job record as its argument.
void KZfunc_external_ftetwild_watch(void* arg);
// "vx_tmp.FDNEUT" beside `path` into "vx_tmp.geom" in the form of the module's `edition` (2 or 3), logging into
// the `log_name` of "menuStatus". 0 written, 1 written but a point could not be placed, -1 failed.
int KZfunc_external_ftetwild_filechg(OMobj_id module, const char* path);
// Moves, for each point, its nearest node not yet chosen onto it unless that would flip or flatten a tetrahedron
// holding the node. 1 when every point that found a node was placed, -1 when one was refused.
int KZfunc_external_ftetwild_neighbor_node(int npoints, const float* points, int nnodes, float* coords, int nsolid,
                                           const int* solist);
