// multi_calc: value profiles from the project's CT and ROI files (histograms over the ROI and over an area
// of a slice, the CT value along a line), each cut to a window of percentages of its points.
#pragma once

#include "om.h"

int KZmulti_calc_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Drops every result of both groups and works out the number of slices of the CT file's crop box. 1 or -1.
int KZfunc_multi_calc_initialize(const char* filename, int mode, OMobj_id stock, OMobj_id out, int* nslice);
// Set 1: histogram of the CT values of every ROI node. 1 (also without a result) or -1.
int KZfunc_multi_calc_stock1(const char* filename, OMobj_id stock);
// Set 2: histogram of the CT values of the area's pixels on one slice. 1 or -1.
int KZfunc_multi_calc_stock2(const char* filename, OMobj_id area_in, int plane, OMobj_id stock);
// Set 3: CT values at `divide` points along the line on one slice. 1 or -1.
int KZfunc_multi_calc_stock3(const char* filename, OMobj_id line_in, int plane, int divide, OMobj_id stock);
// The window permin ... permax percent (0 ... 100) of a set's points from "stock" into "out". 1 or -1.
int KZfunc_multi_calc_out1(OMobj_id stock, int permin, int permax, OMobj_id out);
int KZfunc_multi_calc_out2(OMobj_id stock, int permin, int permax, OMobj_id out);
int KZfunc_multi_calc_out3(OMobj_id stock, int permin, int permax, OMobj_id out);
