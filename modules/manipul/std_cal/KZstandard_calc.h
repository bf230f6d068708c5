// standard_calc: the CT value histogram of the CT volume and its cut to a percentage window.
#pragma once

#include "om.h"

int KZstandard_calc_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Empties both histograms and sets their "org_range" from the CT volume information. 1 or -1.
int KZfunc_standard_calc_init(OMobj_id form_in, OMobj_id stock, OMobj_id out);
// Counts every CT value of the volume into the stock. 1 (also when the input holds no usable data), 0 when
// the dimensions multiply to less than 1, -1 after a report.
int KZfunc_standard_calc_stock(OMobj_id org_in, OMobj_id form_in, OMobj_id stock);
// Cuts the bins from permin to permax percent of the stock into out (at least two bins). 1 or -1.
int KZfunc_standard_calc_out(OMobj_id stock, float* permin, float* permax, OMobj_id out);
