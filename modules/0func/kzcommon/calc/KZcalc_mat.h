// 4x4 transform matrices in single (KmatF) and double (KmatD) precision.
// Stored row by row (element (i, j) is value 4i + j). Points are row vectors multiplied from the
// left, p' = p M, so the translation sits in the fourth row (m12, m13, m14) and in a product
// A B the matrix A acts first. Angles are in degrees.
#pragma once

typedef float KmatF[16];
typedef double KmatD[16];

// Degrees to radians and back, with the exact factors every angle of the library goes through.
constexpr double KZ_DEG2RAD = 0.01745329251;
constexpr double KZ_RAD2DEG = 57.29577951;

void KZcalc_mat_init(KmatF out);
void KZcalc_dmat_init(KmatD out);
// out = a b. out may be one of the operands.
void KZcalc_mat_mul(const KmatF a, const KmatF b, KmatF out);
void KZcalc_dmat_mul(const KmatD a, const KmatD b, KmatD out);

// Rotation about one axis. No suffix: float angle, KmatF; d: double angle, KmatD; fd: float angle, KmatD.
void KZcalc_rot_xrot_matrix(const float* a, KmatF out);
void KZcalc_rot_xrot_matrixd(const double* a, KmatD out);
void KZcalc_rot_xrot_matrixfd(const float* a, KmatD out);
void KZcalc_rot_yrot_matrix(const float* a, KmatF out);
void KZcalc_rot_yrot_matrixd(const double* a, KmatD out);
void KZcalc_rot_yrot_matrixfd(const float* a, KmatD out);
void KZcalc_rot_zrot_matrix(const float* a, KmatF out);
void KZcalc_rot_zrot_matrixd(const double* a, KmatD out);
void KZcalc_rot_zrot_matrixfd(const float* a, KmatD out);
// Rz(-a).
void KZcalc_rot_zrotrev_matrix(const float* a, KmatF out);
void KZcalc_rot_zrotrev_matrixd(const double* a, KmatD out);
void KZcalc_rot_zrotrev_matrixfd(const float* a, KmatD out);

// Rotation about two axes, always into a KmatD. The angles come in alphabetical axis order; the
// first letter of the name is the rotation applied first. _rev gives the inverse rotation.
void KZcalc_rot_xyrot_matrix(const float* ax, const float* ay, KmatD out);        // Rx(ax) Ry(ay)
void KZcalc_rot_xyrot_matrixd(const double* ax, const double* ay, KmatD out);
void KZcalc_rot_xyrot_matrix_rev(const float* ax, const float* ay, KmatD out);    // Ry(-ay) Rx(-ax)
void KZcalc_rot_xyrot_matrixd_rev(const double* ax, const double* ay, KmatD out);
void KZcalc_rot_yxrot_matrix(const float* ax, const float* ay, KmatD out);        // Ry(ay) Rx(ax)
void KZcalc_rot_yxrot_matrixd(const double* ax, const double* ay, KmatD out);
void KZcalc_rot_yxrot_matrix_rev(const float* ax, const float* ay, KmatD out);    // Rx(-ax) Ry(-ay)
void KZcalc_rot_yxrot_matrixd_rev(const double* ax, const double* ay, KmatD out);
void KZcalc_rot_zxrot_matrix(const float* ax, const float* az, KmatD out);        // Rz(az) Rx(ax)
void KZcalc_rot_zxrot_matrixd(const double* ax, const double* az, KmatD out);
void KZcalc_rot_zxrot_matrix_rev(const float* ax, const float* az, KmatD out);    // Rx(-ax) Rz(-az)
void KZcalc_rot_zxrot_matrixd_rev(const double* ax, const double* az, KmatD out);
void KZcalc_rot_zyrot_matrix(const float* ay, const float* az, KmatD out);        // Rz(az) Ry(ay)
void KZcalc_rot_zyrot_matrixd(const double* ay, const double* az, KmatD out);
void KZcalc_rot_zyrot_matrix_rev(const float* ay, const float* az, KmatD out);    // Ry(-ay) Rz(-az)
void KZcalc_rot_zyrot_matrixd_rev(const double* ay, const double* az, KmatD out);

// Rx(ax) Ry(ay) Rz(az); the output comes first and the angles by value.
void KZcalc_rot_xyzrot_matrix(KmatD out, float ax, float ay, float az);
// Identity with m0 = m5 = m10 = factor.
void KZcalc_rot_scale_matrix(const float* factor, KmatF out);
void KZcalc_rot_scale_matrixd(const float* factor, KmatD out);
