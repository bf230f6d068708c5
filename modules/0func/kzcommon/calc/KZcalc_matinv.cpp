/*
 * Inverts the 3x3 part of transforms, extracts angles from matrices and frames, and builds the
 * rotation between two directions or two coordinate systems. The rotations between directions or
 * systems go through a common pose: turn the first into it, then apply the reverse of the second's
 * turn. The alpha/beta functions convert between a direction and two angles measured relative to a
 * reference orientation. Squared lengths below 1e-20 count as null in the code here, which then
 * falls back to 0 degrees or the identity.
 */
#include "KZcalc_matinv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KZcalc_rot.h"

namespace kz {
namespace {

// Determinant of the upper left 3x3 block, at indices 0-2, 4-6 and 8-10; the fourth row and column
// play no part.
template <class T>
T det3(const T* m) {
    return m[2] * m[4] * m[9] + m[1] * m[6] * m[8] + m[0] * m[5] * m[10] - m[0] * m[6] * m[9] -
           m[1] * m[4] * m[10] - m[5] * m[2] * m[8];
}

template <class T>
void inverse(const T* in, T* out, T* det) {
    T m[16];
    // A copy, so that in and out may be the same matrix.
    std::memcpy(m, in, sizeof(m));
    for (int i = 0; i < 16; i++) out[i] = (i % 5 == 0) ? T(1) : T(0);
    const T d = det3(m);
    *det = d;
    // A singular block leaves the identity in out, so callers must look at det to tell this from a
    // real inverse. The comparison is exact: a tiny determinant still goes on to the division.
    if (d == 0) return;
    // Signed 2x2 minors, transposed and divided by d. A uniform scale of 2 has d = 8 and gives 4 /
    // 8 = 0.5 on the diagonal. The fourth row and column stay those of the identity, so a
    // translation in the input is not carried over.
    out[0] = (m[5] * m[10] - m[6] * m[9]) / d;
    out[1] = -(m[1] * m[10] - m[2] * m[9]) / d;
    out[2] = (m[1] * m[6] - m[2] * m[5]) / d;
    out[4] = -(m[4] * m[10] - m[6] * m[8]) / d;
    out[5] = (m[0] * m[10] - m[2] * m[8]) / d;
    out[6] = -(m[0] * m[6] - m[2] * m[4]) / d;
    out[8] = (m[4] * m[9] - m[5] * m[8]) / d;
    out[9] = -(m[0] * m[9] - m[1] * m[8]) / d;
    out[10] = (m[0] * m[5] - m[1] * m[4]) / d;
}

// Determinant of what remains after striking out one row and one column, without the alternating
// sign of a cofactor. Row 0 and column 1 give m[4] * m[10] - m[6] * m[8], which inverse negates
// for out[4].
template <class T>
T minor(const T* m, int32_t row, int32_t col) {
    T v[4];
    int k = 0;
    for (int i = 0; i < 3; i++) {
        if (i == row) continue;
        for (int j = 0; j < 3; j++) {
            if (j == col) continue;
            // With an index outside 0-2 six or nine entries remain; k counts them all, but only
            // four are stored.
            if (k < 4) v[k] = m[4 * i + j];
            k++;
        }
    }
    if (k != 4) return T(0);  // row or column outside 0-2
    return v[0] * v[3] - v[1] * v[2];
}

// arccos(c / sqrt(a^2 + c^2)) in degrees, 0 for a null pair.
double acos_deg(double c, double a) {
    const double r2 = a * a + c * c;
    // Avoids dividing by zero where the pair has no direction.
    if (r2 < 1e-20) return 0.0;
    return std::acos(std::clamp(c / std::sqrt(r2), -1.0, 1.0)) * KZ_RAD2DEG;
}

// Angles ax, ay, az with frame Rx(ax) Ry(ay) Rz(az) = the common axes.
void frame_angles(const double* f, double* ax, double* ay, double* az) {
    // Works on a copy that is turned step by step: each angle is measured after the previous
    // rotation, so the three steps cannot be reordered.
    double v[9];
    std::memcpy(v, f, sizeof(v));
    const double origin[3] = {0, 0, 0};
    *ax = acos_deg(v[8], v[7]);
    // The arccosine covers only 0 to 180 degrees, so the sign comes from the other component: v[7]
    // = -1 with v[8] = 0 gives -90. The tests for ay and az have the opposite sense.
    if (v[7] < 0) *ax = -*ax;
    KZcalc_rot_xrot_noded(3, v, origin, ax, v);
    *ay = acos_deg(v[8], v[6]);
    if (v[6] >= 0) *ay = -*ay;
    KZcalc_rot_yrot_noded(3, v, origin, ay, v);
    *az = acos_deg(v[0], v[1]);
    if (v[1] >= 0) *az = -*az;
}

}  // namespace
}  // namespace kz

void KZcalc_dmat_inverse(const KmatD in, KmatD out, double* det) { kz::inverse(in, out, det); }
void KZcalc_mat_inverse(const KmatF in, KmatF out, float* det) { kz::inverse(in, out, det); }
void KZcalc_dmat_inverse_det(const KmatD in, double* det) { *det = kz::det3(in); }
void KZcalc_mat_inverse_det(const KmatF in, float* det) { *det = kz::det3(in); }
double KZcalc_dmat_inverse_detmod(const KmatD in, int32_t row, int32_t col, double* minor) {
    *minor = kz::minor(in, row, col);
    return *minor;
}
float KZcalc_mat_inverse_detmod(const KmatF in, int32_t row, int32_t col, float* minor) {
    *minor = kz::minor(in, row, col);
    return *minor;
}

// Replaces m by m Rx Ry Rz, so the new rotation acts after what m already does. The product is
// summed in double and rounded to float once per entry.
void KZcalc_mat_xyzrot(const float* ax, const float* ay, const float* az, KmatF m) {
    KmatD q, c;
    KZcalc_rot_xyzrot_matrix(q, *ax, *ay, *az);
    // m is overwritten below while its old rows are still being read, hence the copy.
    for (int i = 0; i < 16; i++) c[i] = m[i];
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            m[4 * i + k] = static_cast<float>(c[4 * i] * q[k] + c[4 * i + 1] * q[4 + k] + c[4 * i + 2] * q[8 + k] +
                                              c[4 * i + 3] * q[12 + k]);
}

void KZcalc_geomat_2xyz(const KmatF m, float* ax, float* ay, float* az) {
    // Rounding can put an entry of a rotation just outside [-1, 1]; keep the arcsines defined.
    const double s2 = std::clamp(static_cast<double>(m[2]), -1.0, 1.0);
    const double cb = std::cos(-std::asin(s2));
    double x, y, z;
    // Here x and z turn about the same line and cannot be told apart, so x is set to 0 and z takes
    // the whole turn. The largest float below 1 still has a cosine of about 3.5e-4, so only an
    // m[2] of 1 or more in size gets here.
    if (std::fabs(cb) < 1e-10) {
        x = 0.0;
        y = std::asin(s2) * -KZ_RAD2DEG;
        z = std::atan2(-static_cast<double>(m[4]), static_cast<double>(m[5])) * -KZ_RAD2DEG;
    } else {
        x = std::asin(std::clamp(m[6] / cb, -1.0, 1.0)) * KZ_RAD2DEG;
        // The arcsine cannot tell x from 180 - x. cb is positive, so the sign of m[10] decides:
        // m[6] / cb = 0.5 gives 30 degrees, or 150 when m[10] is negative. x thus lies between -90
        // and 270.
        if (m[10] < 0) x = 180.0 - x;
        y = std::asin(s2) * -KZ_RAD2DEG;
        z = std::atan2(static_cast<double>(m[1]), static_cast<double>(m[0])) * -KZ_RAD2DEG;
    }
    *ax = static_cast<float>(x);
    *ay = static_cast<float>(y);
    *az = static_cast<float>(z);
}

void KZcalc_mat_2vectcalc(const double* from, const double* to, KmatD out) {
    // Both vectors are copied before out is written, so out may overlap them. They need not have
    // unit length.
    const double f[3] = {from[0], from[1], from[2]};
    const double t[3] = {to[0], to[1], to[2]};
    KZcalc_dmat_init(out);
    const double sf = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
    const double st = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
    if (sf < 1e-20 || st < 1e-20) return;
    const double lf = std::sqrt(sf), lt = std::sqrt(st);
    const double u[3] = {f[0] / lf, f[1] / lf, f[2] / lf};
    const double v[3] = {t[0] / lt, t[1] / lt, t[2] / lt};
    double axu, ayu, axv, ayv;
    KZcalc_rot_vec2zaxis_yxdegd(u, &axu, &ayu);
    KZcalc_rot_vec2zaxis_yxdegd(v, &axv, &ayv);
    // The angles of the second vector are negated and applied in reverse order, x before y, which
    // undoes its turn.
    axv = -axv;
    ayv = -ayv;
    KmatD r1, r2, r3, r4, a, b;
    KZcalc_rot_yrot_matrixd(&ayu, r1);
    KZcalc_rot_xrot_matrixd(&axu, r2);
    KZcalc_rot_xrot_matrixd(&axv, r3);
    KZcalc_rot_yrot_matrixd(&ayv, r4);
    KZcalc_dmat_mul(r1, r2, a);
    KZcalc_dmat_mul(a, r3, b);
    KZcalc_dmat_mul(b, r4, out);
}

void KZcalc_mat_2coordsystemd(const double* a, const double* b, KmatD out) {
    double ax, ay, az;
    KmatD ma, mb, inv;
    kz::frame_angles(a, &ax, &ay, &az);
    // The angles are narrowed to float for this call, which limits the precision of the result
    // although all matrices are double.
    KZcalc_rot_xyzrot_matrix(ma, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az));
    kz::frame_angles(b, &ax, &ay, &az);
    KZcalc_rot_xyzrot_matrix(mb, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az));
    double det;
    // mb is a pure rotation with a determinant of about 1, so det is not tested.
    KZcalc_dmat_inverse(mb, inv, &det);
    KZcalc_dmat_mul(ma, inv, out);
}

void KZcalc_mat_2coordsystemf(const float* a, const float* b, KmatD out) {
    double da[9], db[9];
    for (int i = 0; i < 9; i++) {
        da[i] = a[i];
        db[i] = b[i];
    }
    KZcalc_mat_2coordsystemd(da, db, out);
}

namespace {
template <class T, class Axis1, class Axis2, class XY>
void alphabeta_to_xyz(const T* ref, T alpha, T beta, T* dir, Axis1 yrot, Axis2 zrot, XY xyrot) {
    const T origin[3] = {0, 0, 0};
    // The reference angles are negated and used in x, y order, the reverse of the yx turn in the
    // opposite conversion. They are read before dir is written.
    const T r0 = -ref[0], r1 = -ref[1];
    T p[3] = {0, 0, 1};
    yrot(1, p, origin, &alpha, p);
    zrot(1, p, origin, &beta, p);
    xyrot(1, p, origin, &r0, &r1, p);
    dir[0] = p[0];
    dir[1] = p[1];
    dir[2] = p[2];
}
}  // namespace

void KZcalc_alphabeta_2_xyz(const float* ref, const float* alpha, const float* beta, float* dir) {
    alphabeta_to_xyz(ref, *alpha, *beta, dir, KZcalc_rot_yrot_node, KZcalc_rot_zrot_node, KZcalc_rot_xyrot_node);
}
void KZcalc_alphabeta_2_xyzd(const double* ref, const double* alpha, const double* beta, double* dir) {
    alphabeta_to_xyz(ref, *alpha, *beta, dir, KZcalc_rot_yrot_noded, KZcalc_rot_zrot_noded,
                     KZcalc_rot_xyrot_noded);
}

void KZcalc_xyz_2_alphabeta(const float* ref, const float* dir, float* alpha, float* beta) {
    *alpha = 0;
    *beta = 0;
    const float origin[3] = {0, 0, 0};
    float w[3];
    KZcalc_rot_yxrot_node(1, dir, origin, &ref[0], &ref[1], w);
    const float zaxis[3] = {0, 0, 1};
    float a = 0, b = 0;
    if (KZcalc_rot_2vector_deg(w, zaxis, &a) != 1) return;
    // A direction along the z axis has no defined beta, which then stays 0.
    if (a > 1e-20f) {
        const float wp[3] = {w[0], w[1], 0};
        const float xaxis[3] = {1, 0, 0};
        if (KZcalc_rot_2vector_deg(wp, xaxis, &b) != 1) b = 0;
        // The angle to the x axis carries no sign; a negative y component makes beta negative.
        if (w[1] < 0) b = -b;
    }
    *alpha = a;
    *beta = b;
}

void KZcalc_xyz_2_alphabetad(const double* ref, const double* dir, double* alpha, double* beta) {
    *alpha = 0;
    *beta = 0;
    const double origin[3] = {0, 0, 0};
    double w[3];
    KZcalc_rot_yxrot_noded(1, dir, origin, &ref[0], &ref[1], w);
    const double s = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    if (s < 1e-20) return;
    const double a = std::acos(std::clamp(w[2] / std::sqrt(s), -1.0, 1.0)) * KZ_RAD2DEG;
    double b = 0;
    if (a > 1e-20) {
        const double h = w[0] * w[0] + w[1] * w[1];
        // Guards the opposite pole: w = (0, 0, -1) gives alpha 180, but its xy part is null, so
        // beta stays 0. For w = (0, -1, 0) the results are 90 and -90.
        if (h >= 1e-20) {
            b = std::acos(std::clamp(w[0] / std::sqrt(h), -1.0, 1.0)) * KZ_RAD2DEG;
            if (w[1] < 0) b = -b;
        }
    }
    *alpha = a;
    *beta = b;
}
