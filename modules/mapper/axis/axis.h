// Coordinate axes around a region: a triad (mode 1) or ruled axes with ticks and numbers (mode 2) around the
// extent of a field (axis), of the used mesh blocks (axis_mesh) or of a transformed field with its box
// (axis_bounds).
#pragma once

#include "om.h"

int KZaxis_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZaxis_mesh_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZaxis_bounds_update(OMobj_id obj, unsigned event_mask, int seq_num);

// tics: x, y, z tick counts. 1 on success or with nothing to draw, -1 after a report.
int KZfunc_axis(OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                OMobj_id out, OMobj_id names, OMobj_id numbers);
int KZfunc_axis_mesh(OMobj_id in, int mode, double offset, double axislen, const char* digit, const int* tics,
                     OMobj_id out, OMobj_id names, OMobj_id numbers);
int KZfunc_axis_bounds(OMobj_id in, int mode, float offset, float axislen, const char* digit, const int* tics,
                       OMobj_id out, OMobj_id names, OMobj_id numbers);
