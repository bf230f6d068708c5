// edit_ctm: the CT sub-range kept in the CT volume information, corrected and drawn as a box of 12 edges.
#pragma once

#include "om.h"

int KZedit_ctm_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Draws the stored sub-range, moved by the index offsets, into the output field as 8 corners and 12 line
// cells, laid out by mode (0, 1 or 2; any other mode draws nothing). 1 (also without a CT volume) or -1.
int KZfunc_edit_ctm_draw(OMobj_id iout, OMobj_id out, int mode, int ioff, int joff, int koff);
