// standard_hist: a range of CT values picked on the CT value histogram with the mouse or typed in.
#pragma once

#include "manipul/ctstat/KZctstat.h"
#include "om.h"

// The working values of one update: the picked minimum and maximum and the anchor of a two-sided pick.
struct KZstandard_hist_pick {
    int min;
    int max;
    int anchor;
};

int KZstandard_hist_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Applies the mode's fixed bound (mode 0: the top, mode 2: the bottom of "org_range"). 1 or -1.
int KZfunc_standard_hist_mode(OMobj_id in, int mode, KZstandard_hist_pick* pick);
// The pixel polyline and the CT values at its ends into the stock, then the draw step. 1 or -1.
int KZfunc_standard_hist_calc(OMobj_id in, OMobj_id stock, kz::ctstat::View* view, int perHigh,
                              KZstandard_hist_pick* pick);
// The mouse position as CT values of the pick, then the draw step. 1 or -1.
int KZfunc_standard_hist_mouse(OMobj_id in, kz::ctstat::View* view, OMobj_id stock, int mouseX, int mouseState,
                               int mode, KZstandard_hist_pick* pick);
// One full redraw: the polyline, the bounds' lines and the line between them, the axes. 1 or -1.
int KZfunc_standard_hist_draw(kz::ctstat::View* view, OMobj_id stock, KZstandard_hist_pick* pick);
