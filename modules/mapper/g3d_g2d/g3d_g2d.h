// Plane projection: the update entry and its worker.
#pragma once

#include "om.h"

int KZg3d_to_g2d_update(OMobj_id obj, unsigned event_mask, int seq_num);
// 1 on success or with nothing to project, -1 after a report.
int KZfunc_g3d_to_g2d(OMobj_id geom_in, OMobj_id plane_in, OMobj_id out);
