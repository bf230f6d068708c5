// Quaternions and the scale of transforms (key-frame interpolation), crossings of lines in the
// plane, the closest approach of two segments, and the registration of points, bone axes and load
// directions into another frame. Quaternions are (x, y, z, w), w the scalar part.
#pragma once

#include <cstdint>

#include "KZcalc_mat.h"

void KZcalc_quaternion_to_matrix(const float* q, KmatF out);
void KZcalc_quaternion_to_quat(const KmatF m, float* q);
// Spherical (or, for close quaternions, linear) blend at fraction *t along the shorter path.
void KZcalc_quaternion_interpolation(const float* q0, const float* q1, const float* t, float* out);

// Mean length of the three axis rows; stored and returned.
float KZcalc_geomat_2scale(const KmatF m, float* scale);
// Axis rows made unit length ((0, 0, 1) for a null row); the rest copied.
void KZcalc_geomat_normalize(const KmatF in, KmatF out);
// Rotation part times *factor; the rest copied.
void KZcalc_geomat_rescale(const KmatF in, const float* factor, KmatF out);

// Where the line through plane segment a (x0, y0, x1, y1) crosses segment b: 1 and the fraction
// along b, or -1 (fraction untouched).
int KZcalc_cross(const float* a, const float* b, float* frac);
// Points where lines through a triangle's centroid at n (<= 2) angles (radians) meet its edges,
// relative to the centroid; -1 (nothing written) when a line meets no edge or an edge is null.
int KZcalc_cross_tri_vector(const float* tri, int32_t n, const float* angles, float* out);
// Sampled fraction (0 ... 0.99) of the closest approach along segment a (which 0) or b (other).
void KZcalc_cross_about_minpos(int32_t which, const double* a, const double* b, double* frac);

// p = (p - centre) M + centre + shift, in place.
void KZcalc_regist_vector(const KmatD m, const double* shift, const double* centre, int32_t n, float* pts);
// Moves the two axis points, and gives the axis direction and its vector-to-z-axis angles.
void KZcalc_regist_baxis(const KmatD m, const double* shift, const double* centre, double* axis, double* dir,
                         double* ax, double* ay);
// Turns a load direction by M and appends M to its orientation matrix.
void KZcalc_regist_force(const KmatD m, const double* shift, const double* centre, double* dir, KmatD orient);
