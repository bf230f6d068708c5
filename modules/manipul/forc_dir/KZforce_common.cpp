// Load-case members and the direction helpers shared by the load-case editors.
#include <algorithm>
#include <cmath>

#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_matinv.h"
#include "calc/KZcalc_rot.h"
#include "manipul/forc_dir/KZforce_direction.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Moves one load case between the KZvacs store and a KforceCase, and converts a direction between
// XYZ components and the two angles a and b, in degrees, of a bone-axis group. The two conversions
// use inverse matrices built from the same pair of group angles, so one undoes the other. Vectors
// are rows here and stand to the left of their matrix. The KZfunc_ functions at the end only bind
// these helpers to a module name and a set of field names.
bool KZforce_case_get(const char* module, OMobj_id force, int i, KforceCase& c) {
    if (KZvacs_get_force_param(force, i, &c.type, c.flags, &c.nnodes, &c.subnum, c.units, c.matrix, c.rotate,
                               &c.displace, c.sums) == 1)
        return true;
    KZmodule_error(module, "KZvacs_get_force_param");
    return false;
}

bool KZforce_case_set(const char* module, OMobj_id force, int i, const KforceCase& c) {
    if (KZvacs_set_force_param(force, i, c.type, c.flags, c.nnodes, c.subnum, c.units, c.matrix, c.rotate,
                               &c.displace, c.sums) == 1)
        return true;
    KZmodule_error(module, "KZvacs_set_force_param");
    return false;
}

// The last argument is fixed at 0, the place where KZfunc_force_direction_accept passes its accept
// flag, so a case given a status through here is stored as not accepted.
bool KZforce_case_status(const char* module, OMobj_id force, int i, int inf_id) {
    if (KZvacs_set_force_inform(force, i, inf_id, 0) == 1) return true;
    KZmodule_error(module, "KZvacs_set_force_inform");
    return false;
}

// The frame depends on d alone. KZfunc_force_direction_change_alpha reads elements 8 to 10 of such
// a matrix back as the direction, so the row that z maps to has to stay there.
void KZforce_frame(const double* d, double* matrix) {
    static const double z[3] = {0, 0, 1};
    KZcalc_mat_2vectcalc(z, d, matrix);
}

// Applies one turn per call: t1 if it is not zero, else t2, else t3. With (5, 3, 0) only the 5 is
// used, so callers pass a single angle and zeros for the others.
void KZforce_turn(double t1, double t2, double t3, const double* m, double* out) {
    KmatD t;
    if (std::fabs(t1) > 0)
        KZcalc_rot_xrot_matrixd(&t1, t);
    else if (std::fabs(t2) > 0)
        KZcalc_rot_yrot_matrixd(&t2, t);
    else
        KZcalc_rot_zrotrev_matrixd(&t3, t);
    KmatD mm;
    // The product reads this copy, so out may be the same array as m.
    std::copy(m, m + 16, mm);
    KZcalc_dmat_mul(t, mm, out);
}

namespace {

// Uses only the upper 3x3 part of the matrix, so a translation in elements 12 to 14 has no effect.
// The result is collected in r first, which lets out be the same array as v.
void row_times(const double* v, const KmatD m, double* out) {
    double r[3];
    for (int j = 0; j < 3; ++j) r[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
    std::copy(r, r + 3, out);
}

// α0 and β0 of the group; 1, 0 when not defined (then 0, 0), -1 after a report.
int group_angles(const char* module, OMobj_id baxis, int index, double* alpha0, double* beta0) {
    *alpha0 = *beta0 = 0;
    const int def = KZforce_baxis_defined(module, baxis, index);
    // Index 5 has no stored group: it counts as defined and keeps the angles 0, 0, so it leaves
    // before the parts are read.
    if (def != 1 || index == 5) return def;
    int axistype = 0;
    double point[30], vector[15], alpha[5], beta[5];
    if (KZvacs_get_baxis_parts(baxis, index, &axistype, point, vector, alpha, beta) != 1) {
        KZmodule_error(module, "KZvacs_get_baxis_parts");
        return -1;
    }
    *alpha0 = alpha[0];
    *beta0 = beta[0];
    return 1;
}

}  // namespace

int KZforce_baxis_defined(const char* module, OMobj_id baxis, int index) {
    if (index == 5) return 1;
    // Index 5 is already answered above, so what passes here is 0 to 4, exactly the range of calc.
    if (index < 0 || index > 5) return 0;
    int calc[5];
    if (KZvacs_get_baxis_calc(baxis, calc) != 1) {
        KZmodule_error(module, "KZvacs_get_baxis_calc");
        return -1;
    }
    return calc[index] != 0 ? 1 : 0;
}

// Gives a as the angle from the group's z axis and b as the signed angle around it from x. An
// undefined group still returns 1, with both angles 0. Example with index 5: d = (0, -1, 0) gives
// a = 90 and b = -90.
int KZforce_baxis_2alpha(const char* module, OMobj_id baxis, int index, const double* d, double* ab) {
    ab[0] = ab[1] = 0;
    double alpha0 = 0, beta0 = 0;
    const int r = group_angles(module, baxis, index, &alpha0, &beta0);
    if (r != 1) return r < 0 ? -1 : 1;
    KmatD m;
    KZcalc_rot_yxrot_matrixd(&alpha0, &beta0, m);  // Ry(β0)·Rx(α0)
    double l[3];
    row_times(d, m, l);
    static const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    double a = 0;
    if (KZcalc_rot_2vector_degd(l, z, &a) != 1) return 1;
    double b = 0;
    // On the z axis the xy part has no direction, so b stays 0.
    if (a > 1e-20) {
        const double lxy[3] = {l[0], l[1], 0};
        if (KZcalc_rot_2vector_degd(lxy, x, &b) != 1) b = 0;
        // The angle between two vectors carries no sign; the y component tells which side of x the
        // direction lies on.
        if (l[1] < 0) b = -b;
    }
    ab[0] = a;
    ab[1] = b;
    return 1;
}

// For an undefined group this returns 1 and leaves d untouched, so the caller must fill d
// beforehand or check the group first.
int KZforce_baxis_2xyz(const char* module, OMobj_id baxis, int index, const double* ab, double* d) {
    double alpha0 = 0, beta0 = 0;
    const int r = group_angles(module, baxis, index, &alpha0, &beta0);
    if (r != 1) return r < 0 ? -1 : 1;
    const double a = ab[0] * KZ_DEG2RAD, b = ab[1] * KZ_DEG2RAD;
    // Unit vector in group coordinates: a = 90, b = -90 gives (0, -1, 0) up to rounding, the
    // reverse of the example at KZforce_baxis_2alpha.
    const double l[3] = {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
    KmatD m;
    KZcalc_rot_yxrot_matrixd_rev(&alpha0, &beta0, m);  // Rx(-α0)·Ry(-β0)
    row_times(l, m, d);
    return 1;
}

// Index 5 is the fixed vector (0, 0, -1); other groups use their first two stored points. Returns
// 0 with d unset when the group is not defined.
int KZforce_baxis_vector(const char* module, OMobj_id baxis, int index, int reverse, double* d) {
    if (index == 5) {
        d[0] = d[1] = 0;
        d[2] = -1;
    } else {
        const int def = KZforce_baxis_defined(module, baxis, index);
        if (def != 1) return def;
        int axistype = 0;
        double point[30], vector[15], alpha[5], beta[5];
        if (KZvacs_get_baxis_parts(baxis, index, &axistype, point, vector, alpha, beta) != 1) {
            KZmodule_error(module, "KZvacs_get_baxis_parts");
            return -1;
        }
        if (KZcalc_measure_point2nvectd(point, point + 3, d) != 1) {
            KZmodule_error(module, "KZcalc_measure_point2nvectd");
            return -1;
        }
    }
    if (reverse)
        for (int k = 0; k < 3; ++k) d[k] = -d[k];
    return 1;
}

int KZforce_write_back(const char* module, OMobj_id obj, const char* const* names, const double* v, int n) {
    for (int k = 0; k < n; ++k) {
        double now = 0;
        if (!KZmodule_get_real(module, obj, names[k], now)) return -1;
        // A field within 1e-10 of the new value is not written, so an unchanged value causes no
        // write. A failure stops the loop, and fields written before it keep their new values.
        if (std::fabs(now - v[k]) > 1e-10 && !KZmodule_set_real(module, obj, names[k], v[k])) return -1;
    }
    return 1;
}

namespace {
constexpr const char* kMain = "force_direction";
constexpr const char* kSub = "force_sub_direction";
const char* const kXyz[3] = {"fx_val", "fy_val", "fz_val"};
const char* const kAbc[2] = {"fa_val", "fb_val"};
const char* const kUvw[3] = {"rx_val", "ry_val", "rz_val"};

// KZforce_baxis_2alpha zeroes ab before anything can fail, so *a and *b are set even when the
// result is -1.
int to_alpha(const char* module, OMobj_id baxis, int index, const double* d, double* a, double* b) {
    double ab[2];
    const int r = KZforce_baxis_2alpha(module, baxis, index, d, ab);
    *a = ab[0];
    *b = ab[1];
    return r;
}
int to_xyz(const char* module, OMobj_id baxis, int index, double a, double b, double* d) {
    const double ab[2] = {a, b};
    return KZforce_baxis_2xyz(module, baxis, index, ab, d);
}
}  // namespace

int KZfunc_force_direction_baxis_2alpha(OMobj_id baxis, int index, const double* d, double* a, double* b) {
    return to_alpha(kMain, baxis, index, d, a, b);
}
int KZfunc_force_direction_baxis_2xyz(OMobj_id baxis, int index, double a, double b, double* d) {
    return to_xyz(kMain, baxis, index, a, b, d);
}
int KZfunc_force_direction_change_xyz(OMobj_id obj, const double* xyz) {
    return KZforce_write_back(kMain, obj, kXyz, xyz, 3);
}
int KZfunc_force_direction_change_abc(OMobj_id obj, double a, double b) {
    const double ab[2] = {a, b};
    return KZforce_write_back(kMain, obj, kAbc, ab, 2);
}
int KZfunc_force_direction_change_uvw(OMobj_id obj, const double* r) {
    return KZforce_write_back(kMain, obj, kUvw, r, 3);
}
int KZfunc_force_sub_direction_baxis_2alpha(OMobj_id baxis, int index, const double* d, double* a, double* b) {
    return to_alpha(kSub, baxis, index, d, a, b);
}
int KZfunc_force_sub_direction_baxis_2xyz(OMobj_id baxis, int index, double a, double b, double* d) {
    return to_xyz(kSub, baxis, index, a, b, d);
}
int KZfunc_force_sub_direction_change_xyz(OMobj_id obj, const double* xyz) {
    return KZforce_write_back(kSub, obj, kXyz, xyz, 3);
}
int KZfunc_force_sub_direction_change_abc(OMobj_id obj, double a, double b) {
    const double ab[2] = {a, b};
    return KZforce_write_back(kSub, obj, kAbc, ab, 2);
}
