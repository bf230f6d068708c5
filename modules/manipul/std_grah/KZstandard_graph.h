// standard_graph: the CT value histogram drawn into a view, with a threshold rate set by the mouse.
#pragma once

#include "manipul/ctstat/KZctstat.h"
#include "om.h"

int KZstandard_graph_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The pixel polyline of the histogram "in" into the stock's "nnodes" and "coord". 1 or -1.
int KZfunc_standard_graph_calc(OMobj_id in, kz::ctstat::View* view, int perHigh, OMobj_id stock);
// One full redraw: the polyline, the threshold line, the title and read-out (labelVis), the axes. 1 or -1.
int KZfunc_standard_graph_draw(OMobj_id in, kz::ctstat::View* view, OMobj_id stock, double* rate, int labelVis);
