// The data label of a view: the update entry and its extent and load-text steps.
#pragma once

#include <string>

#include "om.h"

int KZdatalabel_update(OMobj_id obj, unsigned event_mask, int seq_num);

// The extent of a field of 3D nodes; (0, 0, 0)-(1, 1, 1) for a field without nodes. 1, or -1 after a report.
int KZfunc_datalabel_extent(OMobj_id field, float* min, float* max);

// The load lines of every defined case, at now_time (seconds) when act_solv is set; units: load, moment, time,
// pressure codes. 1, or -1 after a report.
int KZfunc_datalabel_load(OMobj_id set_in, OMobj_id force_in, OMobj_id times_in, int act_solv, double now_time,
                          const int* units, std::string& text);
