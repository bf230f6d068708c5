// What the load-case editors share: the scalar members of a load case and the direction helpers of the main and
// sub-direction editors (frames, bone angles, frame turns and the panel write-back), which report under the name
// of the module that calls them.
//
// Conventions: vectors are rows, p' = p·M; in A·B, A acts first; angles in degrees.
#pragma once

#include "om.h"

// ---- the scalar members of one load case ----
struct KforceCase {
    int type = 0, flags[3] = {0, 0, 0}, nnodes = 0, subnum = 0;
    double units[3] = {0, 0, 1}, matrix[16] = {}, rotate[3] = {0, 0, 0}, displace = 0, sums[3] = {0, 0, 0};
};
// Read / write through the parameter store; false after the report of the failed call under the module's name.
bool KZforce_case_get(const char* module, OMobj_id force, int i, KforceCase& c);
bool KZforce_case_set(const char* module, OMobj_id force, int i, const KforceCase& c);
// Status code with accept 0; false after the report.
bool KZforce_case_status(const char* module, OMobj_id force, int i, int inf_id);

// ---- directions ----
// The frame that turns (0, 0, 1) into d.
void KZforce_frame(const double* d, double* matrix);
// M' = T·M with T = Rx(t1) when |t1| > 0, else Ry(t2) when |t2| > 0, else Rz(-t3).
void KZforce_turn(double t1, double t2, double t3, const double* m, double* out);
// Bone-axis group i (0-4) defined? 5 is the global axes (defined); any other index is not. 1 / 0, -1 after a
// report.
int KZforce_baxis_defined(const char* module, OMobj_id baxis, int index);
// Bone angles (a, b) of direction d against group index; (0, 0) when the group is not defined.
int KZforce_baxis_2alpha(const char* module, OMobj_id baxis, int index, const double* d, double* ab);
// Direction of the bone angles; d unchanged when the group is not defined.
int KZforce_baxis_2xyz(const char* module, OMobj_id baxis, int index, const double* ab, double* d);
// Direction along segment 0 of the group (reversed on request), (0, 0, -1) for the global axes: 1, 0 when the
// group is not defined (or the index is outside 0..5), -1 after a report.
int KZforce_baxis_vector(const char* module, OMobj_id baxis, int index, int reverse, double* d);
// Writes the n values to the named parameters of the module where they differ by more than 1e-10.
int KZforce_write_back(const char* module, OMobj_id obj, const char* const* names, const double* v, int n);

// ---- entry points of the main direction editor and of the sub-direction editor ----
int KZfunc_force_direction_baxis_2alpha(OMobj_id baxis, int index, const double* d, double* a, double* b);
int KZfunc_force_direction_baxis_2xyz(OMobj_id baxis, int index, double a, double b, double* d);
int KZfunc_force_direction_change_xyz(OMobj_id obj, const double* xyz);
int KZfunc_force_direction_change_abc(OMobj_id obj, double a, double b);
int KZfunc_force_direction_change_uvw(OMobj_id obj, const double* r);
int KZfunc_force_sub_direction_baxis_2alpha(OMobj_id baxis, int index, const double* d, double* a, double* b);
int KZfunc_force_sub_direction_baxis_2xyz(OMobj_id baxis, int index, double a, double b, double* d);
int KZfunc_force_sub_direction_change_xyz(OMobj_id obj, const double* xyz);
int KZfunc_force_sub_direction_change_abc(OMobj_id obj, double a, double b);
