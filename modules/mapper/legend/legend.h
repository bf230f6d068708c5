// The colour legend of a result fringe: the update entry and its worker.
#pragma once

#include "om.h"

int KZlegend_update(OMobj_id obj, unsigned event_mask, int seq_num);

// Builds the bar into out and the numbers and title into label. mode 0 continuous bar from range[0] to range[1]
// with n numbers; 1 blocks between the n level values; 2 bands at the labelled levels; another mode the title
// only. values holds nvalues level values (modes 1 and 2 draw only the levels it holds). corner: x0, y0, z0;
// size: width, height; digit: the number format (see mapper/common/numfmt.h). 1, or -1 after a report.
int KZfunc_legend(int visible, int mode, const float* range, const float* values, int nvalues, int n, int step,
                  const float* corner, const float* size, const char* digit, const char* title, OMobj_id out,
                  OMobj_id label);
