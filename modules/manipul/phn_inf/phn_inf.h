// phan_info: the calibration in use beside the project: a small graph of density against CT value (the
// accepted calibration line, or the relation without a phantom), the list of the calibration's slices and
// the line's values in the display unit.
#pragma once

#include "manipul/ctstat/KZctstat.h"
#include "om.h"

int KZphan_info_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The graph points, the drawing and the values of "info". 1, or -1 after a report.
int KZfunc_phan_info_calc(OMobj_id group, const kz::ctstat::View& view, int used_phan, int units, OMobj_id info);
// The axes and the polyline through n points (column, row pairs). 1.
int KZfunc_phan_info_draw(const kz::ctstat::View& view, int n, const int* points);
