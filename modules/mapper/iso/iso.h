// Iso-surface with carried cell data: the update entry, the worker and the carrying of one input cell set.
#pragma once

#include <cstdint>

#include "om.h"

int KZiso_update(OMobj_id obj, unsigned event_mask, int seq_num);
// 1 computed or nothing to compute, -1 after a report.
int KZfunc_iso(OMobj_id in, int active, double level, OMobj_id out, OMobj_id nparam, int ncarry, const int* carry);
// Copies the carried components of the listed cells of one input cell set into the output set's components
// from cell `offset` on. 1; 0 when the input set's component count cannot be read; -1 after a report.
int KZfunc_iso_celldata(OMobj_id in, OMobj_id in_set, OMobj_id out_set, int64_t count, const xp_long* list,
                        int ncarry, const int* carry, int64_t offset);
