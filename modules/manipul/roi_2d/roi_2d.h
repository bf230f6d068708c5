// The slice editor of ROI volumes ("roi_2d_control"): edits one group of the ROI volume one slice plane at a
// time (painted masks, picked regions, drawn lines, threshold copies and clean-up steps) with an undo stock of
// single-slice edits.
//
// Every step returns 1 when it ran or found nothing to do, -1 after it reported a failure on the kit's error
// channel, and 0 where noted (nothing done, nothing reported). Fields are passed as object identifiers; "grp"
// is the ROI group 1..7 (bit grp-1 of every ROI byte); a slab flag of 1 means the step is one of a slab run and
// stocks nothing.
#pragma once

#include "om.h"

#include <cstdint>

struct KimgDims;

int KZroi_2d_control_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- frame ----
int KZfunc_roi_2d_control_init(OMobj_id in_org, OMobj_id roi_data);
// Slice range of a range-driven step: 1 with (first, last, slab flag), 0 when the CT field gives none.
int KZfunc_roi_2d_control_range(OMobj_id in_org, int data, int axis, int slice, int thick1, int thick2, int* first,
                                int* last, int* slab);

// ---- undo stock ----
int KZfunc_roi_2d_control_stock(int axis, int slice, OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_undo(OMobj_id in_org, int axis, int slice, OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_sclear(OMobj_id stk_data);
int KZfunc_roi_2d_control_sdrop(OMobj_id stk_data);

// ---- mask access ----
int KZfunc_roi_2d_control_checks(OMobj_id in_org, OMobj_id in_roi, int* vdims, int* mdims);
int KZfunc_roi_2d_control_getroi(OMobj_id in_roi, unsigned char** mask);
int KZfunc_roi_2d_control_getoutp(OMobj_id roi_data, xp_long* nnodes, unsigned char** bytes);

// ---- painted-mask and picked-region editing ----
int KZfunc_roi_2d_control_added1(OMobj_id in_org, OMobj_id in_roi, int grp, int axis, int slice, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_delete1(OMobj_id in_org, OMobj_id in_roi, int grp, int axis, int slice, int slab,
                                  OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_extract1(OMobj_id in_org, OMobj_id in_roi, int grp, int axis, int slice, int slab,
                                   OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_added2(OMobj_id in_org, OMobj_id in_pic, int grp, int axis, int slice, OMobj_id stk_data,
                                 OMobj_id roi_data);
int KZfunc_roi_2d_control_delete2(OMobj_id in_org, OMobj_id in_pic, int grp, int axis, int slice,
                                  OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_extract2(OMobj_id in_org, OMobj_id in_pic, int grp, int axis, int slice,
                                   OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_changed2(OMobj_id in_org, OMobj_id in_pic, int grp, int axis, int slice, int to_grp,
                                   OMobj_id stk_data, OMobj_id roi_data);

// ---- image clean-up steps ----
// 1 fills enclosed holes; 2 opens, 3 closes, 4 erodes, 5 dilates by "areaval" pixels (city-block distance);
// 6 fills background regions and 7 removes group regions of at most "fine_areaval" pixels.
int KZfunc_roi_2d_control_iproc1(OMobj_id in_org, int grp, int axis, int slice, int slab, OMobj_id stk_data,
                                 OMobj_id roi_data);
int KZfunc_roi_2d_control_iproc2(OMobj_id in_org, int grp, int axis, int slice, int areaval, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_iproc3(OMobj_id in_org, int grp, int axis, int slice, int areaval, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_iproc4(OMobj_id in_org, int grp, int axis, int slice, int areaval, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_iproc5(OMobj_id in_org, int grp, int axis, int slice, int areaval, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_iproc6(OMobj_id in_org, int grp, int axis, int slice, int fine_areaval, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);
int KZfunc_roi_2d_control_iproc7(OMobj_id in_org, int grp, int axis, int slice, int fine_areaval, int slab,
                                 OMobj_id stk_data, OMobj_id roi_data);

// ---- threshold copy ----
// thres: the group's inclusive CT range (min, max); filrange: the inclusive range of the filtered slice.
int KZfunc_roi_2d_control_copy(OMobj_id in_org, OMobj_id in_ctm, int grp, OMobj_id in_filter, int data, int axis,
                               int slice, const int* thres, const int* filrange, int slab, OMobj_id stk_data,
                               OMobj_id roi_data);
// Every slice along the axis, after a confirmation; records the group's threshold type and range in "status".
int KZfunc_roi_2d_control_acopy(OMobj_id in_org, OMobj_id in_ctm, int grp, OMobj_id in_filter, int data, int axis,
                                int slice, int thres_type, const int* thres, const int* filrange, int apaint,
                                OMobj_id status, OMobj_id stk_data, OMobj_id roi_data);
// The filtered 16-bit plane of one CT slice (w*h values in plane order, owned by the caller: free()).
int KZfunc_roi_2d_control_sfilter(OMobj_id in_filter, const int* dims, int pm, const int* mmx_val, int axis,
                                  int slice, const int16_t* ct, int16_t** image);

// ---- drawn-line editing ----
// erase 0 adds the stroke (roipaint 1: with the areas it closes), 1 cuts it from the group.
int KZfunc_roi_2d_control_add_del3(OMobj_id in_org, OMobj_id in_pic, int grp, int axis, int slice, int slab,
                                   OMobj_id stk_data, OMobj_id roi_data, int thickness, int roipaint, int erase);
void KZfunc_roi_2d_control_thickline(float ax, float ay, float bx, float by, unsigned char* canvas, KimgDims dims,
                                     unsigned char marker, float r);
void KZfunc_roi_2d_control_discfill(int cx, int cy, int x, int y, unsigned char* canvas, KimgDims dims,
                                    unsigned char marker, float r);
