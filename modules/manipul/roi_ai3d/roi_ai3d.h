// The ROI editor for segmentation results ("roi_ai3d_control"): for the item selected in the label-to-ROI
// mapping's list and the group assigned to it, the outline points of what the item would bring into that group
// (coloured) and of the rest of the group (plain). It changes no volume.
#pragma once

#include "om.h"

int KZroi_ai3d_control_update(OMobj_id obj, unsigned event_mask, int seq_num);

// Clears out..out4 and draws the selected item's outlines; cls and snap hold one class and one snapshot byte per
// voxel of roiorg_in. 1, or -1 after a reported failure.
int KZfunc_roi_ai3d_control_draw(OMobj_id roiorg_in, OMobj_id roiseg_in, int roigrp, int roidisp, int bone_num,
                                 int list_sel, const int* cls, const unsigned char* snap, OMobj_id out,
                                 OMobj_id out2, OMobj_id out3, OMobj_id out4);
// The four display volumes E, S, E', S' and the axis coordinates (all new[]: the caller deletes them). 1 with
// them; 1 with dims 0 0 0 and nothing when roiorg_in is empty; 0 when it has no node data; -1 after a report.
int KZfunc_roi_ai3d_control_getin(OMobj_id roiorg_in, OMobj_id roiseg_in, int roigrp, int bone_num, int list_sel,
                                  const int* cls, const unsigned char* snap, int roidisp, int* dims, float** x,
                                  float** y, float** z, unsigned char** e, unsigned char** s, unsigned char** e2,
                                  unsigned char** s2);
