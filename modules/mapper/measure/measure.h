// The measurement module: picked points (one point, a distance, an angle, a polyline with its point-list file)
// and the section, cutting and volume measures of a field derived from the model, kept in its "stock" group
// and shown as texts ("out_str") and markers ("out1" points, "out2" lines).
#pragma once

#include "om.h"

int KZmeasurement_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The steps: 1 on success, -1 after the report.
int KZfunc_measurement_init(OMobj_id stock);
// 1 with the model's type (0 tetrahedra, 1 triangles), 0 when it has no nodes, -1 after the report.
int KZfunc_measurement_getin(OMobj_id model, int* type);
int KZfunc_measurement_mode1(OMobj_id model, int pmode, const float* pick, OMobj_id stock);
int KZfunc_measurement_mode1_read(OMobj_id model, const char* path, OMobj_id stock);
int KZfunc_measurement_mode1_write(OMobj_id model, const char* path, OMobj_id stock);
int KZfunc_measurement_mode2(OMobj_id model, OMobj_id section, OMobj_id stock);
int KZfunc_measurement_mode3(OMobj_id model, OMobj_id part, OMobj_id stock);
int KZfunc_measurement_mode4(OMobj_id model, OMobj_id part, OMobj_id stock);
// Boundary length and area of a section of segments or triangles.
int KZfunc_measurement_getin_mode2(OMobj_id section, double* length, double* area);
// Surface area and volume of a part of triangles or tetrahedra.
int KZfunc_measurement_getin_mode34(OMobj_id part, double* area, double* volume);
// The display step: texts and markers from the stock.
int KZfunc_measurement_view(int mode, int pmode, OMobj_id stock, float radius, OMobj_id out1, OMobj_id out2,
                            OMobj_id out_str);
