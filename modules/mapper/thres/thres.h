// Threshold of a field by its data: the update entry, the worker and its steps.
#pragma once

#include "om.h"

int KZthreshold_update(OMobj_id obj, unsigned event_mask, int seq_num);
// levels: level1, level2. 1 (also when nothing was kept) or -1 after a report.
int KZfunc_threshold(OMobj_id in, int mode, const double* levels, OMobj_id stock1, OMobj_id stock2, OMobj_id out,
                     OMobj_id info);
// One clip of node-data component 0 at level: below non-zero keeps the part at or below it. *kept gets the
// node count of out.
int KZfunc_threshold_node(OMobj_id in, const double* level, int below, OMobj_id out, int* kept);
// Joins two clip results: nodes, cell sets (node lists of the second raised by the first's node count) and
// their node values converted to float32.
int KZfunc_threshold_merge(OMobj_id first, OMobj_id second, OMobj_id out);
// Whole cells of the only cell set kept by their float cell data.
int KZfunc_threshold_cell(OMobj_id in, int mode, const double* levels, OMobj_id out, OMobj_id info);
