/*
 * Turns rotations into quaternions, blends them and turns them back, and along the way solves
 * small line crossings and moves geometry into another frame. Matrices act on row vectors: the
 * axes are rows 0 to 2 and the translation sits at 12 to 14. A scaled transform has to be split
 * first, with KZcalc_geomat_2scale for the factor and KZcalc_geomat_normalize for the rotation,
 * because the quaternion conversion expects unit axis rows; KZcalc_geomat_rescale puts the factor
 * back. Both crossing functions rest on cross_line_segment. Nothing is kept between calls.
 */
#include "KZcalc_quat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KZcalc_rot.h"

// Dividing by the squared length n makes a quaternion of any non-zero length give a pure rotation,
// so a blend need not be normalized first. A null quaternion gets f = 0 and yields the identity.
// Example: q = (0, 0, 1, 1) has n = 2 and f = 1, so zz = zw = 1 and row 0 becomes (0, 1, 0), a 90
// degree turn of x onto y.
void KZcalc_quaternion_to_matrix(const float* q, KmatF out) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float n = w * w + ((x * x + y * y) + z * z);
    const double f = n > 0 ? 2.0 / n : 0.0;
    const double xx = x * x * f, yy = y * y * f, zz = z * z * f;
    const double xy = x * y * f, xz = x * z * f, yz = y * z * f;
    const double xw = x * w * f, yw = y * w * f, zw = z * w * f;
    const double m[16] = {1 - (yy + zz), xy + zw, xz - yw, 0,  //
                          xy - zw, 1 - (zz + xx), yz + xw, 0,  //
                          yw + xz, yz - xw, 1 - (yy + xx), 0,  //
                          0, 0, 0, 1};
    for (int i = 0; i < 16; i++) out[i] = static_cast<float>(m[i]);
}

// Expects unit axis rows and m[15] = 1; then t equals 4 w w. The result is built in r and stored
// last, so q may overlap m.
void KZcalc_quaternion_to_quat(const KmatF m, float* q) {
    const float t = ((m[0] + m[5]) + m[10]) + m[15];
    float r[4];
    // At t >= 1 the scalar part is at least 0.5 and s = 4 w is a sound divisor.
    if (t >= 1) {
        const float s = 2 * std::sqrt(t);
        r[0] = (m[6] - m[9]) / s;
        r[1] = (m[8] - m[2]) / s;
        r[2] = (m[1] - m[4]) / s;
        r[3] = 0.25f * s;
    } else {
        // Here w is below 0.5, so the largest of x, y and z is above 0.5. The largest diagonal
        // element tells which one it is, and dividing by four times that part keeps s away from
        // zero.
        const float d[3] = {m[0], m[5], m[10]};
        int i;
        if (m[10] > std::max(m[0], m[5]))
            i = 2;
        else
            i = (m[0] > m[5]) ? 0 : 1;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const float s = 2 * std::sqrt((d[i] - d[j] - d[k]) + 1);
        r[i] = 0.25f * s;
        r[j] = (m[4 * j + i] + m[4 * i + j]) / s;
        r[k] = (m[4 * k + i] + m[4 * i + k]) / s;
        r[3] = (m[4 * j + k] - m[4 * k + j]) / s;
    }
    for (int c = 0; c < 4; c++) q[c] = r[c];
}

// Expects unit quaternions, since their dot product c is used as the cosine of the angle between
// them. The inputs are copied, so out may be either of them. The fraction is not clamped; values
// outside 0 to 1 extrapolate.
void KZcalc_quaternion_interpolation(const float* q0, const float* q1, const float* t, float* out) {
    const float a0[4] = {q0[0], q0[1], q0[2], q0[3]};
    float b[4] = {q1[0], q1[1], q1[2], q1[3]};
    const float f = *t;
    float c = a0[0] * b[0] + a0[1] * b[1] + a0[2] * b[2] + a0[3] * b[3];
    // q and -q describe the same rotation; flipping b when the dot product is negative makes the
    // blend take the shorter way round.
    if (c < 0) {
        c = -c;
        for (float& v : b) v = -v;
    }
    // From 0.95 on (about 18 degrees between the quaternions) the straight blend is close enough
    // and avoids dividing by a sine that goes to zero. Its result is slightly short, about 0.987
    // at the middle for c = 0.95, which KZcalc_quaternion_to_matrix evens out.
    if (c < 0.95f) {
        const float ang = static_cast<float>(std::acos(static_cast<double>(c)));
        const float s0 = static_cast<float>(std::sin(static_cast<double>((1 - f) * ang)));
        const float s1 = static_cast<float>(std::sin(static_cast<double>(f * ang)));
        const float sa = static_cast<float>(std::sin(static_cast<double>(ang)));
        for (int i = 0; i < 4; i++) out[i] = (a0[i] * s0 + b[i] * s1) / sa;
    } else {
        for (int i = 0; i < 4; i++) out[i] = a0[i] + (b[i] - a0[i]) * f;
    }
}

float KZcalc_geomat_2scale(const KmatF m, float* scale) {
    double sum = 0;
    for (int i = 0; i < 3; i++) {
        const float s = m[4 * i] * m[4 * i] + m[4 * i + 1] * m[4 * i + 1] + m[4 * i + 2] * m[4 * i + 2];
        sum += std::sqrt(static_cast<double>(s));
    }
    *scale = static_cast<float>(sum / 3.0);
    return *scale;
}

void KZcalc_geomat_normalize(const KmatF in, KmatF out) {
    float m[16];
    // The copy lets in and out be the same matrix, as the default row is written before the source
    // row is read.
    std::memcpy(m, in, sizeof(m));
    for (int i = 0; i < 3; i++) {
        out[4 * i] = 0;
        out[4 * i + 1] = 0;
        out[4 * i + 2] = 1;
        const float s = m[4 * i] * m[4 * i] + m[4 * i + 1] * m[4 * i + 1] + m[4 * i + 2] * m[4 * i + 2];
        if (static_cast<double>(s) >= 1e-20) {
            const double len = std::sqrt(static_cast<double>(s));
            for (int k = 0; k < 3; k++) out[4 * i + k] = static_cast<float>(m[4 * i + k] / len);
        }
    }
    out[3] = m[3];
    out[7] = m[7];
    out[11] = m[11];
    for (int k = 12; k < 16; k++) out[k] = m[k];
}

void KZcalc_geomat_rescale(const KmatF in, const float* factor, KmatF out) {
    const float f = *factor;
    // Indices 3, 7 and 11 and the translation row pass unchanged, so the object grows about its
    // own origin.
    for (int i = 0; i < 16; i++) out[i] = (i < 12 && i % 4 != 3) ? in[i] * f : in[i];
}

namespace kz {
namespace {

// The crossing of the line through a with segment b; false when parallel or outside b.
bool cross_line_segment(const double* a, const double* b, double* frac) {
    // Both lines are written as (y0 - y1) x + (x1 - x0) y = c and solved by Cramer's rule. The
    // limit on den is absolute, so it depends on the size of the coordinates; a line of zero
    // length also ends here.
    const double den = (a[2] - a[0]) * (b[1] - b[3]) - (a[1] - a[3]) * (b[2] - b[0]);
    if (den > -1e-10 && den < 1e-10) return false;
    const double ca = a[1] * a[2] - a[3] * a[0];
    const double cb = b[1] * b[2] - b[3] * b[0];
    const double x = ((a[2] - a[0]) * cb - (b[2] - b[0]) * ca) / den;
    const double y = (ca * (b[1] - b[3]) - (a[1] - a[3]) * cb) / den;
    if (x < std::min(b[0], b[2]) || x > std::max(b[0], b[2])) return false;
    if (y < std::min(b[1], b[3]) || y > std::max(b[1], b[3])) return false;
    // Dividing by the longer extent avoids a zero divisor on upright or level segments. Example:
    // the line x = 1 meets the segment (0, 0) to (4, 1) at y = 0.25; x has the longer extent, so
    // the fraction is 1 / 4.
    if (std::fabs(b[2] - b[0]) > std::fabs(b[3] - b[1]))
        *frac = (x - b[0]) / (b[2] - b[0]);
    else
        *frac = (y - b[1]) / (b[3] - b[1]);
    return true;
}

}  // namespace
}  // namespace kz

int KZcalc_cross(const float* a, const float* b, float* frac) {
    const double ad[4] = {a[0], a[1], a[2], a[3]}, bd[4] = {b[0], b[1], b[2], b[3]};
    double f;
    if (!kz::cross_line_segment(ad, bd, &f)) return -1;
    *frac = static_cast<float>(f);
    return 1;
}

int KZcalc_cross_tri_vector(const float* tri, int32_t n, const float* angles, float* out) {
    // No angles counts as success with nothing written; more than two are cut to two.
    if (n < 1) return 1;
    n = std::min<int32_t>(n, 2);
    const float* p[3] = {tri, tri + 3, tri + 6};
    auto sub = [](const float* u, const float* v, float* w) {
        for (int j = 0; j < 3; j++) w[j] = u[j] - v[j];
    };
    auto dot = [](const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    float e01[3], e02[3], e12[3];
    sub(p[1], p[0], e01);
    sub(p[2], p[0], e02);
    sub(p[2], p[1], e12);
    const float s01 = dot(e01, e01), s02 = dot(e02, e02), s12 = dot(e12, e12);
    // A null edge has no direction to measure the angle at P0 or to cross.
    if (static_cast<double>(s01) < 1e-20 || static_cast<double>(s02) < 1e-20 || static_cast<double>(s12) < 1e-20)
        return -1;
    const float la = std::sqrt(s01), lb = std::sqrt(s02), lc = std::sqrt(s12);
    // Rounding can push the cosine just past 1, where acos would give NaN.
    const float th = static_cast<float>(std::acos(std::clamp(static_cast<double>(dot(e01, e02) / (la * lb)), -1.0, 1.0)));
    const double rq = static_cast<double>(lb) / la;
    // The triangle is laid in a plane with P0 at the origin, P1 at (1, 0) and P2 at (q, ph), in
    // units of the first edge. Angles therefore count from the edge P0 to P1 towards P2.
    const double q = rq * std::cos(static_cast<double>(th)), ph = rq * std::sin(static_cast<double>(th));
    const double gx = (1 + q) / 3, gy = ph / 3;
    const double s = 2.0 * std::max({la, lb, lc}) / la;
    const double edges[3][4] = {{0, 0, 1, 0}, {0, 0, q, ph}, {1, 0, q, ph}};
    const int corners[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    int edge[2];
    double frac[2];
    for (int32_t a = 0; a < n; a++) {
        const double c = std::cos(static_cast<double>(angles[a])), sn = std::sin(static_cast<double>(angles[a]));
        const double line[4] = {gx - s * c, gy - s * sn, gx + s * c, gy + s * sn};
        edge[a] = -1;
        // A line through the centroid leaves through two sides; the first hit in the order of
        // edges is taken, so an angle and its opposite share one point. Example: for (0,0,0),
        // (3,0,0), (0,3,0) and angle 0, edge 0 is parallel, edge 1 is hit at 1/3, and the output
        // is (0,1,0) - (1,1,0) = (-1,0,0).
        for (int e = 0; e < 3 && edge[a] < 0; e++)
            if (kz::cross_line_segment(line, edges[e], &frac[a])) edge[a] = e;
        if (edge[a] < 0) return -1;
    }
    float g[3];
    for (int j = 0; j < 3; j++) g[j] = (p[0][j] + p[1][j] + p[2][j]) / 3;
    for (int32_t a = 0; a < n; a++) {
        const float* ps = p[corners[edge[a]][0]];
        const float* pe = p[corners[edge[a]][1]];
        for (int j = 0; j < 3; j++)
            out[3 * a + j] = static_cast<float>(ps[j] + (pe[j] - ps[j]) * frac[a]) - g[j];
    }
    return 1;
}

// Tries 100 by 100 sample pairs, so the answer is good to a step of 0.01 and the far ends are not
// sampled. On equal distances the first pair wins, lowest i and then lowest k. Example: a from
// (0,0,0) to (100,0,0) and b from (25,-50,0) to (25,50,0) meet at i = 25, k = 50, giving 0.25 for
// a and 0.5 for b.
void KZcalc_cross_about_minpos(int32_t which, const double* a, const double* b, double* frac) {
    double da[3], db[3];
    for (int j = 0; j < 3; j++) {
        da[j] = (a[3 + j] - a[j]) / 100;
        db[j] = (b[3 + j] - b[j]) / 100;
    }
    double best = 1e10;
    *frac = 0;
    for (int i = 0; i < 100; i++) {
        for (int k = 0; k < 100; k++) {
            double d2 = 0;
            for (int j = 0; j < 3; j++) {
                const double u = (b[j] + k * db[j]) - (a[j] + i * da[j]);
                d2 += u * u;
            }
            const double cand = 0.01 * (which == 0 ? i : k);
            if (d2 < 1e-20) {
                if (best > 0) {
                    *frac = cand;
                    best = 0;
                }
            } else {
                const double d = std::sqrt(d2);
                if (d < best) {
                    *frac = cand;
                    best = d;
                }
            }
        }
    }
}

void KZcalc_regist_vector(const KmatD m, const double* shift, const double* centre, int32_t n, float* pts) {
    if (n < 1) return;
    const double c[3] = {centre[0], centre[1], centre[2]}, t[3] = {shift[0], shift[1], shift[2]};
    for (int64_t i = 0; i < n; i++) {
        float* p = pts + 3 * i;
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        for (int j = 0; j < 3; j++) {
            // The turned point is rounded to float before the shift is added, so the last digits
            // can differ from KZcalc_rot_rotrans_nodefd.
            const float r = static_cast<float>(d[0] * m[j] + d[1] * m[4 + j] + d[2] * m[8 + j] + c[j]);
            p[j] = static_cast<float>(r + t[j]);
        }
    }
}

void KZcalc_regist_baxis(const KmatD m, const double* shift, const double* centre, double* axis, double* dir,
                         double* ax, double* ay) {
    float pts[6];
    for (int j = 0; j < 6; j++) pts[j] = static_cast<float>(axis[j]);
    KZcalc_rot_rotrans_nodefd(2, pts, m, shift, centre, pts);
    float d[3] = {pts[3] - pts[0], pts[4] - pts[1], pts[5] - pts[2]};
    const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Axis points closer than 1e-5 after the move give no usable direction, so the z axis stands
    // in.
    if (s < 1e-10f) {
        d[0] = 0;
        d[1] = 0;
        d[2] = 1;
    } else {
        const float len = static_cast<float>(std::sqrt(static_cast<double>(s)));
        for (float& v : d) v /= len;
    }
    float fx, fy;
    KZcalc_rot_vec2zaxis_yxdeg(d, &fx, &fy);
    for (int j = 0; j < 6; j++) axis[j] = pts[j];
    for (int j = 0; j < 3; j++) dir[j] = d[j];
    *ax = fx;
    *ay = fy;
}

void KZcalc_regist_force(const KmatD m, const double* /*shift*/, const double* /*centre*/, double* dir,
                         KmatD orient) {
    float p[3] = {static_cast<float>(dir[0]), static_cast<float>(dir[1]), static_cast<float>(dir[2])};
    const double zero[3] = {0, 0, 0};
    // A direction has no position, so it is turned about the origin without a shift; that is why
    // the shift and centre arguments are ignored.
    KZcalc_regist_vector(m, zero, zero, 1, p);
    for (int j = 0; j < 3; j++) dir[j] = p[j];
    KmatD tmp;
    KZcalc_dmat_mul(orient, m, tmp);
    // The size is taken from the local tmp; orient is a pointer here and sizeof would give the
    // pointer's size.
    std::memcpy(orient, tmp, sizeof(tmp));
}
