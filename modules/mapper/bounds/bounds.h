// Extent frames: the box of a field (bounds) and the line across the common extent of the mesh blocks
// (extender_mesh).
#pragma once

#include "om.h"

int KZbounds_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZextender_mesh_update(OMobj_id obj, unsigned event_mask, int seq_num);
// 1 on success or with nothing to draw, -1 after a report.
int KZfunc_bounds(OMobj_id in, OMobj_id out);
int KZfunc_extender_mesh(OMobj_id in, OMobj_id out);
