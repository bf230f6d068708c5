/*
 * Builds 4x4 rotation and scale matrices and multiplies them, in float or double. The public
 * functions are thin wrappers: single-axis ones fill a matrix through axis_rot, two-axis ones
 * multiply two such matrices in double through two_axis. Inverse rotations need no matrix
 * inversion, as they swap the order of the axes and negate the angle factor. Nothing is kept
 * between calls.
 */
#include "KZcalc_mat.h"

#include <cmath>
#include <cstring>

namespace kz {
namespace {

template <class T>
void mat_identity(T* out) {
    // The diagonal entries are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; i++) out[i] = (i % 5 == 0) ? T(1) : T(0);
}

// Row by row, column by column, summed left to right in the matrices' own precision.
template <class T>
void mat_product(const T* a, const T* b, T* out) {
    // The result is collected here and copied at the end, because out may be a or b and its
    // entries are still needed while later ones are computed.
    T r[16];
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 4; k++) {
            T s = a[4 * i] * b[k];
            s = s + a[4 * i + 1] * b[4 + k];
            s = s + a[4 * i + 2] * b[8 + k];
            s = s + a[4 * i + 3] * b[12 + k];
            r[4 * i + k] = s;
        }
    }
    std::memcpy(out, r, sizeof(r));
}

enum Axis { AX, AY, AZ };

// Elementary rotation about one axis by the angle a (degrees) converted with factor.
template <class T>
void axis_rot(Axis axis, double a, double factor, T* out) {
    // The switch sets only the four entries of the turning plane; the rest must already be those
    // of the identity.
    mat_identity(out);
    // The sine and cosine are taken in double and rounded to T afterwards. The factor is itself
    // rounded, so 90 degrees gives a cosine of about 9e-10 in double, not 0.
    const double r = a * factor;
    const T co = static_cast<T>(std::cos(r));
    const T si = static_cast<T>(std::sin(r));
    // With row vectors, +90 degrees about x takes +y to +z, about y takes +z to +x and about z
    // takes +x to +y. The minus sign therefore sits in another place for y than for x and z.
    switch (axis) {
    case AX: out[5] = co; out[6] = si; out[9] = -si; out[10] = co; break;
    case AY: out[0] = co; out[2] = -si; out[8] = si; out[10] = co; break;
    case AZ: out[0] = co; out[1] = si; out[4] = -si; out[5] = co; break;
    }
}

// first(a1) second(a2), both converted with factor (negated for the inverse builders).
void two_axis(Axis first, double a1, Axis second, double a2, double factor, double* out) {
    // Float angles arrive here already widened, so the whole product is worked out in double.
    KmatD m1, m2;
    axis_rot(first, a1, factor, m1);
    axis_rot(second, a2, factor, m2);
    mat_product<double>(m1, m2, out);
}

}  // namespace
}  // namespace kz

using kz::AX;
using kz::AY;
using kz::AZ;

void KZcalc_mat_init(KmatF out) { kz::mat_identity(out); }
void KZcalc_dmat_init(KmatD out) { kz::mat_identity(out); }
void KZcalc_mat_mul(const KmatF a, const KmatF b, KmatF out) { kz::mat_product<float>(a, b, out); }
void KZcalc_dmat_mul(const KmatD a, const KmatD b, KmatD out) { kz::mat_product<double>(a, b, out); }

// In each group of three the angle reaches axis_rot as a double; only the output type changes the
// precision of the result.
void KZcalc_rot_xrot_matrix(const float* a, KmatF out) { kz::axis_rot(AX, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_xrot_matrixd(const double* a, KmatD out) { kz::axis_rot(AX, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_xrot_matrixfd(const float* a, KmatD out) { kz::axis_rot(AX, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_yrot_matrix(const float* a, KmatF out) { kz::axis_rot(AY, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_yrot_matrixd(const double* a, KmatD out) { kz::axis_rot(AY, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_yrot_matrixfd(const float* a, KmatD out) { kz::axis_rot(AY, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_zrot_matrix(const float* a, KmatF out) { kz::axis_rot(AZ, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_zrot_matrixd(const double* a, KmatD out) { kz::axis_rot(AZ, *a, KZ_DEG2RAD, out); }
void KZcalc_rot_zrot_matrixfd(const float* a, KmatD out) { kz::axis_rot(AZ, *a, KZ_DEG2RAD, out); }

namespace {
// cos and sin of +a with the signs of the sines exchanged.
template <class T>
void zrotrev(double a, T* out) {
    // Only the sines change sign, as the cosine is the same for a and -a; the result is exactly
    // the transpose of the plain z rotation.
    kz::axis_rot(AZ, a, KZ_DEG2RAD, out);
    out[1] = -out[1];
    out[4] = -out[4];
}
}  // namespace

void KZcalc_rot_zrotrev_matrix(const float* a, KmatF out) { zrotrev(*a, out); }
void KZcalc_rot_zrotrev_matrixd(const double* a, KmatD out) { zrotrev(*a, out); }
void KZcalc_rot_zrotrev_matrixfd(const float* a, KmatD out) { zrotrev(*a, out); }

void KZcalc_rot_xyrot_matrix(const float* ax, const float* ay, KmatD out) {
    kz::two_axis(AX, *ax, AY, *ay, KZ_DEG2RAD, out);
}
void KZcalc_rot_xyrot_matrixd(const double* ax, const double* ay, KmatD out) {
    kz::two_axis(AX, *ax, AY, *ay, KZ_DEG2RAD, out);
}
// Undoing two turns means undoing the second one first, hence both the swapped axes and the
// negative factor. With 90 degrees for both, the forward matrix takes +z to -y, and this one takes
// -y back to +z.
void KZcalc_rot_xyrot_matrix_rev(const float* ax, const float* ay, KmatD out) {
    kz::two_axis(AY, *ay, AX, *ax, -KZ_DEG2RAD, out);
}
void KZcalc_rot_xyrot_matrixd_rev(const double* ax, const double* ay, KmatD out) {
    kz::two_axis(AY, *ay, AX, *ax, -KZ_DEG2RAD, out);
}
void KZcalc_rot_yxrot_matrix(const float* ax, const float* ay, KmatD out) {
    kz::two_axis(AY, *ay, AX, *ax, KZ_DEG2RAD, out);
}
void KZcalc_rot_yxrot_matrixd(const double* ax, const double* ay, KmatD out) {
    kz::two_axis(AY, *ay, AX, *ax, KZ_DEG2RAD, out);
}
void KZcalc_rot_yxrot_matrix_rev(const float* ax, const float* ay, KmatD out) {
    kz::two_axis(AX, *ax, AY, *ay, -KZ_DEG2RAD, out);
}
void KZcalc_rot_yxrot_matrixd_rev(const double* ax, const double* ay, KmatD out) {
    kz::two_axis(AX, *ax, AY, *ay, -KZ_DEG2RAD, out);
}
// az is applied first although ax comes first in the parameter list. Both have the same type, so
// the compiler will not notice swapped arguments.
void KZcalc_rot_zxrot_matrix(const float* ax, const float* az, KmatD out) {
    kz::two_axis(AZ, *az, AX, *ax, KZ_DEG2RAD, out);
}
void KZcalc_rot_zxrot_matrixd(const double* ax, const double* az, KmatD out) {
    kz::two_axis(AZ, *az, AX, *ax, KZ_DEG2RAD, out);
}
void KZcalc_rot_zxrot_matrix_rev(const float* ax, const float* az, KmatD out) {
    kz::two_axis(AX, *ax, AZ, *az, -KZ_DEG2RAD, out);
}
void KZcalc_rot_zxrot_matrixd_rev(const double* ax, const double* az, KmatD out) {
    kz::two_axis(AX, *ax, AZ, *az, -KZ_DEG2RAD, out);
}
void KZcalc_rot_zyrot_matrix(const float* ay, const float* az, KmatD out) {
    kz::two_axis(AZ, *az, AY, *ay, KZ_DEG2RAD, out);
}
void KZcalc_rot_zyrot_matrixd(const double* ay, const double* az, KmatD out) {
    kz::two_axis(AZ, *az, AY, *ay, KZ_DEG2RAD, out);
}
void KZcalc_rot_zyrot_matrix_rev(const float* ay, const float* az, KmatD out) {
    kz::two_axis(AY, *ay, AZ, *az, -KZ_DEG2RAD, out);
}
void KZcalc_rot_zyrot_matrixd_rev(const double* ay, const double* az, KmatD out) {
    kz::two_axis(AY, *ay, AZ, *az, -KZ_DEG2RAD, out);
}

// The xy product is formed first and z is multiplied on the right, so z acts last.
void KZcalc_rot_xyzrot_matrix(KmatD out, float ax, float ay, float az) {
    KmatD xy, z;
    kz::two_axis(AX, ax, AY, ay, KZ_DEG2RAD, xy);
    kz::axis_rot(AZ, az, KZ_DEG2RAD, z);
    kz::mat_product<double>(xy, z, out);
}

void KZcalc_rot_scale_matrix(const float* factor, KmatF out) {
    kz::mat_identity(out);
    // out[15] stays 1, so a translation multiplied in later is not divided by the scale.
    out[0] = out[5] = out[10] = *factor;
}
void KZcalc_rot_scale_matrixd(const float* factor, KmatD out) {
    kz::mat_identity(out);
    out[0] = out[5] = out[10] = *factor;
}
