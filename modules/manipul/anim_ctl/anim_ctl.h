// Playback of the view animation (anim_control): the view at one step between the key frames of the animation
// group, with the rotation blended spherically, the scale linearly and the translation linearly or by a cubic
// through four key frames.
#pragma once

#include "om.h"

int KZanim_control_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The view at step `stepno` (from 1); 1 also when nothing is written, -1 after the report.
int KZfunc_anim_control(OMobj_id anim, int stepno, int interpolate, OMobj_id view);
