// multi_hist: the value profiles drawn as graphs, with the mouse read-out of values, peaks and distances and
// one stored read-out per graph mode.
#pragma once

#include "manipul/ctstat/KZctstat.h"
#include "om.h"

int KZmulti_hist_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The graph of mode 0, 1 or 2 (result set 1, 2 or 3 of "in") into "info", then the draw step; keep 0 clears
// the three stock flags. 1 or -1.
int KZfunc_multi_hist_calc1(OMobj_id in, kz::ctstat::View* view, int perHigh, int keep, OMobj_id info);
int KZfunc_multi_hist_calc2(OMobj_id in, kz::ctstat::View* view, int perHigh, int keep, OMobj_id info);
int KZfunc_multi_hist_calc3(OMobj_id in, kz::ctstat::View* view, int perHigh, int keep, OMobj_id info);
// One full redraw of what "info" holds: the curve, the markers and the line between them, the axes. 1 or -1.
int KZfunc_multi_hist_draw(kz::ctstat::View* view, OMobj_id info);
// Read-out: the markers moved by the mouse, the peak between them (modes 0, 1) or their distance (mode 2),
// then the draw step. 1 or -1.
int KZfunc_multi_hist_mouse1(kz::ctstat::View* view, OMobj_id in, OMobj_id info, int mouseX, int mouseState);
int KZfunc_multi_hist_mouse2(kz::ctstat::View* view, OMobj_id in, OMobj_id info, int mouseX, int mouseState);
int KZfunc_multi_hist_mouse3(kz::ctstat::View* view, OMobj_id info, int mouseX, int mouseState);
// Stock: the mode's current read-out copied into its stored members, and its stock flag set. 1 or -1.
int KZfunc_multi_hist_stock1(OMobj_id info);
int KZfunc_multi_hist_stock2(OMobj_id info);
int KZfunc_multi_hist_stock3(OMobj_id info);
