// phan_hist: the phantom calibration drawn into two views: the calibration points (a square when used in the
// fit, a cross when excluded, coloured by rod) with the fitted line, and the conversion curve from CT value to
// density over the CT volume's range with its read-out texts. A mouse movement over the first view selects
// the nearest point. Densities are in mg/cm3.
#pragma once

#include "manipul/ctstat/KZctstat.h"
#include "om.h"

int KZphan_hist_update(OMobj_id obj, unsigned event_mask, int seq_num);

// Geometry into "stock", then the draw step. 1, or -1 after a report.
int KZfunc_phan_hist_calc(OMobj_id group, const kz::ctstat::View& view1, const kz::ctstat::View& view2,
                          OMobj_id stock, int used_phan, int labelVis, int units, int* selected, int* add, int* del,
                          int* ct_range, double* dens_range, int* used_zero, int* zero_dens);
// The nearest marker to the mouse selected, then the draw step. 1, or -1 after a report.
int KZfunc_phan_hist_mouse(OMobj_id group, const kz::ctstat::View& view1, const kz::ctstat::View& view2,
                           OMobj_id stock, int mouseX, int mouseY, int labelVis, int units, const int* ct_range,
                           const double* dens_range, int used_zero, int zero_dens, int* selected, int* add,
                           int* del);
// Both views drawn from "stock". 1, or -1 after a report.
int KZfunc_phan_hist_draw(const kz::ctstat::View& view1, const kz::ctstat::View& view2, OMobj_id stock,
                          int selected, int labelVis, int units, const int* ct_range, const double* dens_range,
                          int used_zero, int zero_dens);
