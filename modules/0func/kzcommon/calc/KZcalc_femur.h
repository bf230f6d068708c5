// Fitting of the upper end of a femur: the femoral head sphere, the neck direction, a head point
// brought back onto a segment line, and the greater-trochanter point. Lengths in millimetres.
// The axis is a direction d and a base point p0 (three doubles each). The functions return 1, or
// -1 with their fitted outputs unchanged when a selection they divide by comes out empty.
#pragma once

#include <cstdint>

// Moves h onto the axis 15 back along d from its projection, then fits the head: centre c and
// stat = (mean radius, variance of the radii).
int KZcalc_bone_head(int32_t count, const float* cloud, const float* coords, int32_t nlist, const int32_t* list,
                     const double* d, const double* p0, float* h, float* c, float* stat);
// Neck direction (written to vectors[6..8]) and neck point n from the listed nodes in a shell
// around the head centre c; a receives the axis point opposite segment 3's start.
int KZcalc_bone_neck(int32_t count, const float* cloud, const float* coords, int32_t nlist, const int32_t* list,
                     double* vectors, const double* parts, float* a, const float* c, const float* stat, float* n);
// p = o + t e, the point of the line through o parallel to the segment nearest to p.
int KZcalc_bone_head_rev(float* p, const double* seg, const float* o);
// Greater-trochanter point near g (in and out) from the listed grid nodes and the cloud.
int KZcalc_trochanter(int32_t count, const float* cloud, const float* coords, const int32_t* dims, int32_t nlist,
                      const int32_t* list, const double* d, const double* p0, float* g);
