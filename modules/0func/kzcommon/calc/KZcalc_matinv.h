// Inversion and decomposition of transform matrices, the rotations between directions and between
// coordinate frames, and the bone-axis angles alpha/beta of a direction. Angles in degrees.
#pragma once

#include <cstdint>

#include "KZcalc_mat.h"

// out = inverse of the rotation part of in (translation row 0); identity when the determinant is 0.
void KZcalc_dmat_inverse(const KmatD in, KmatD out, double* det);
void KZcalc_mat_inverse(const KmatF in, KmatF out, float* det);
// Determinant of the rotation part.
void KZcalc_dmat_inverse_det(const KmatD in, double* det);
void KZcalc_mat_inverse_det(const KmatF in, float* det);
// Minor of the rotation part without the given row and column (0-2), without the cofactor sign.
double KZcalc_dmat_inverse_detmod(const KmatD in, int32_t row, int32_t col, double* minor);
float KZcalc_mat_inverse_detmod(const KmatF in, int32_t row, int32_t col, float* minor);

// m = m Rx(ax) Ry(ay) Rz(az).
void KZcalc_mat_xyzrot(const float* ax, const float* ay, const float* az, KmatF m);
// Angles with m = Rx(ax) Ry(ay) Rz(-az) for a rotation m.
void KZcalc_geomat_2xyz(const KmatF m, float* ax, float* ay, float* az);

// Rotation that turns the direction of from into that of to (through the z axis); identity for a null vector.
void KZcalc_mat_2vectcalc(const double* from, const double* to, KmatD out);
// Rotation that carries the axes of frame a onto those of frame b (x, y, z axis vectors, nine values).
void KZcalc_mat_2coordsystemd(const double* a, const double* b, KmatD out);
void KZcalc_mat_2coordsystemf(const float* a, const float* b, KmatD out);

// Unit direction of the bone-axis angles alpha and beta relative to the reference angles ref[0], ref[1].
void KZcalc_alphabeta_2_xyz(const float* ref, const float* alpha, const float* beta, float* dir);
void KZcalc_alphabeta_2_xyzd(const double* ref, const double* alpha, const double* beta, double* dir);
// Bone-axis angles of a direction of any length; (0, 0) for a null direction.
void KZcalc_xyz_2_alphabeta(const float* ref, const float* dir, float* alpha, float* beta);
void KZcalc_xyz_2_alphabetad(const double* ref, const double* dir, double* alpha, double* beta);
