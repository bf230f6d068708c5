// Rotations of directions and of node arrays about the coordinate axes.
// Angles are in degrees; rotations are right-handed in the row-vector convention of KZcalc_mat.h,
// the letters of a name give the order in which the rotations apply, and angle arguments always
// come in axis-letter order (x before y before z). Float functions round each result to single
// precision once; functions ending in d work in double throughout.
#pragma once

#include <cstdint>

#include "KZcalc_mat.h"

// ---- directions ----

// Plane N.p = D through three points (nine doubles). Writes (Nx, Ny, Nz, D) always and the length
// of N on success; -1 when the points are collinear.
int KZcalc_rot_3point_func(const double* pts, double* plane, double* leng);
// Unit normal and offset (nx, ny, nz, d) with n.p + d = 0; -1 without writing for collinear points.
int KZcalc_rot_3point_func2(const double* pts, double* plane);
// Angle between two vectors, 0 to 180; -1 with the angle 0 when either is null.
int KZcalc_rot_2vector_deg(const float* a, const float* b, float* deg);
int KZcalc_rot_2vector_degd(const double* a, const double* b, double* deg);

// The angle about one axis that turns the vector's in-plane part onto a positive target axis.
void KZcalc_rot_vec2xaxis_ydeg(const float* v, float* deg);
void KZcalc_rot_vec2xaxis_ydegd(const double* v, double* deg);
void KZcalc_rot_vec2xaxis_zdeg(const float* v, float* deg);
void KZcalc_rot_vec2xaxis_zdegd(const double* v, double* deg);
void KZcalc_rot_vec2yaxis_xdeg(const float* v, float* deg);
void KZcalc_rot_vec2yaxis_xdegd(const double* v, double* deg);
void KZcalc_rot_vec2yaxis_zdeg(const float* v, float* deg);
void KZcalc_rot_vec2yaxis_zdegd(const double* v, double* deg);
void KZcalc_rot_vec2zaxis_xdeg(const float* v, float* deg);
void KZcalc_rot_vec2zaxis_xdegd(const double* v, double* deg);
void KZcalc_rot_vec2zaxis_ydeg(const float* v, float* deg);
void KZcalc_rot_vec2zaxis_ydegd(const double* v, double* deg);

// Two angles that turn v onto a positive axis: v Ry(ay) Rx(ax), v Rz(az) Rx(ax), v Rz(az) Ry(ay).
void KZcalc_rot_vec2zaxis_yxdeg(const float* v, float* ax, float* ay);
void KZcalc_rot_vec2zaxis_yxdegd(const double* v, double* ax, double* ay);
void KZcalc_rot_vec2yaxis_zxdeg(const float* v, float* ax, float* az);
void KZcalc_rot_vec2yaxis_zxdegd(const double* v, double* ax, double* az);
void KZcalc_rot_vec2xaxis_zydeg(const float* v, float* ay, float* az);
void KZcalc_rot_vec2xaxis_zydegd(const double* v, double* ay, double* az);
// Angles with (0, 0, 1) Rx(ax) Ry(ay) = the unit vector of v.
void KZcalc_rot_axis2vec_xydeg(const float* v, float* ax, float* ay);
void KZcalc_rot_axis2vec_xydegd(const double* v, double* ax, double* ay);

// ---- node arrays ----
// n nodes of three coordinates; nothing happens for n < 1. The output may be the input array.

void KZcalc_rot_xrot_node(int32_t n, const float* in, const float* centre, const float* a, float* out);
void KZcalc_rot_xrot_noded(int32_t n, const double* in, const double* centre, const double* a, double* out);
void KZcalc_rot_yrot_node(int32_t n, const float* in, const float* centre, const float* a, float* out);
void KZcalc_rot_yrot_noded(int32_t n, const double* in, const double* centre, const double* a, double* out);
void KZcalc_rot_zrot_node(int32_t n, const float* in, const float* centre, const float* a, float* out);
void KZcalc_rot_zrot_noded(int32_t n, const double* in, const double* centre, const double* a, double* out);

void KZcalc_rot_xyrot_node(int32_t n, const float* in, const float* centre, const float* ax, const float* ay,
                           float* out);
void KZcalc_rot_xyrot_noded(int32_t n, const double* in, const double* centre, const double* ax,
                            const double* ay, double* out);
void KZcalc_rot_yxrot_node(int32_t n, const float* in, const float* centre, const float* ax, const float* ay,
                           float* out);
void KZcalc_rot_yxrot_noded(int32_t n, const double* in, const double* centre, const double* ax,
                            const double* ay, double* out);
void KZcalc_rot_zxrot_node(int32_t n, const float* in, const float* centre, const float* ax, const float* az,
                           float* out);
void KZcalc_rot_zxrot_noded(int32_t n, const double* in, const double* centre, const double* ax,
                            const double* az, double* out);
void KZcalc_rot_zyrot_node(int32_t n, const float* in, const float* centre, const float* ay, const float* az,
                           float* out);
void KZcalc_rot_zyrot_noded(int32_t n, const double* in, const double* centre, const double* ay,
                            const double* az, double* out);
void KZcalc_rot_xyzrot_node(int32_t n, const float* in, const float* centre, const float* ax, const float* ay,
                            const float* az, float* out);
void KZcalc_rot_xyzrot_noded(int32_t n, const double* in, const double* centre, const double* ax,
                             const double* ay, const double* az, double* out);
// q + s (p - q) Rx(ax) Ry(ay).
void KZcalc_rot_xysrot_node(int32_t n, const float* in, const float* centre, const float* ax, const float* ay,
                            const float* s, float* out);
void KZcalc_rot_xysrot_noded(int32_t n, const double* in, const double* centre, const double* ax,
                             const double* ay, const double* s, double* out);

// z of (p - q) Ry(ay) Rx(ax), and of (p - q) Ry(-ay) Rx(-ax); the centre is not added back.
void KZcalc_rot_yxrot_node_z(int32_t n, const float* in, const float* centre, const float* ax, const float* ay,
                             float* depth);
void KZcalc_rot_yxrot_node_z_opp(int32_t n, const float* in, const float* centre, const float* ax,
                                 const float* ay, float* depth);

// p = q + (p - q) M with the upper 3x3 part of M, in place.
void KZcalc_rot_rotchange(const KmatD m, const float* centre, int32_t n, float* nodes);
void KZcalc_rot_rotchangef(const KmatF m, const float* centre, int32_t n, float* nodes);
void KZcalc_rot_rotchanged(const KmatD m, const double* centre, int32_t n, double* nodes);
// out = q + (p - q) M.
void KZcalc_rot_rot_base(const KmatD m, int32_t n, const float* in, const float* centre, float* out);
void KZcalc_rot_rot_basef(const KmatF m, int32_t n, const float* in, const float* centre, float* out);
void KZcalc_rot_rot_based(const KmatD m, int32_t n, const double* in, const double* centre, double* out);
// out = q + (p - q) M^T: the inverse of a rotation.
void KZcalc_rot_rot_based_reverse(const KmatD m, int32_t n, const double* in, const double* centre,
                                  double* out);
// out = [q + (p - q) M] + t, the rotated node rounded to single precision before the shift.
void KZcalc_rot_rotrans_node(int32_t n, const float* in, const KmatF m, const float* t, const float* centre,
                             float* out);
// out = (p - q) M + q + t in double, rounded once.
void KZcalc_rot_rotrans_nodefd(int32_t n, const float* in, const KmatD m, const double* t,
                               const double* centre, float* out);
// out = [(p - q) M] s + (t + q): rotate about the centre, scale about it, then shift.
void KZcalc_rot_rotranscale_node(int32_t n, const float* in, const KmatF m, const float* t, const float* s,
                                 const float* centre, float* out);

// Scaling about a centre, in place, in single precision.
void KZcalc_rot_scale_node(int32_t n, float* nodes, const float* centre, const float* s);
void KZcalc_rot_scalexyz_node(int32_t n, float* nodes, const float* centre, const float* sx, const float* sy,
                              const float* sz);
