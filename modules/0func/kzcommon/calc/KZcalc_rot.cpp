/*
 * Turns, shifts and scales node arrays about a centre, and finds the angles that bring a direction
 * onto a coordinate axis. Nodes are row vectors, so in a matrix product the leftmost rotation acts
 * first. The multi-axis functions build one matrix with compose and hand it to apply3x3, while
 * single-axis turns go through axis_node. The direction functions use angle_onto, with signs
 * matched to axis_node, so their angles can be fed straight back into the node functions. Float
 * and double entry points share templates, angles are in degrees, and no state is kept.
 */
#include "KZcalc_rot.h"

#include <algorithm>
#include <cmath>

#include "KZcalc_geom.h"

namespace kz {
namespace {

// Compared with squared lengths, so it stands for a length of 1e-10.
constexpr double kTiny = 1e-20;

// Rounding can leave a cosine slightly beyond 1 or -1, and acos would then return NaN.
double clamp1(double c) { return std::clamp(c, -1.0, 1.0); }

// The two overloads let angle_between pick the routine for its own precision; a result other than
// 1 means no unit vector could be made.
bool unit3(const float* v, float* u) { return KZcalc_measure_vector_norm(v, u) == 1; }
bool unit3(const double* v, double* u) { return KZcalc_measure_vector_normd(v, u) == 1; }

// Gives the unsigned angle, 0 to 180. The output is set to 0 before the checks, so it is defined
// even when a null vector leads to -1.
template <class T>
int angle_between(const T* a, const T* b, T* deg) {
    *deg = 0;
    T ua[3], ub[3];
    if (!unit3(a, ua) || !unit3(b, ub)) return -1;
    const T dot = ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2];
    *deg = static_cast<T>(std::acos(clamp1(dot)) * KZ_RAD2DEG);
    return 1;
}

// Angle that turns the in-plane part (t along the target axis, o across it) onto the target axis,
// negated on o >= 0 or on o < 0 as the caller says.
template <class T>
T angle_onto(T t, T o, bool neg_on_nonneg) {
    // With both parts near zero the vector has no direction in this plane, and an angle of 0
    // leaves it alone.
    const T r2 = t * t + o * o;
    if (static_cast<double>(r2) < kTiny) return T(0);
    double ang = std::acos(clamp1(static_cast<double>(t) / std::sqrt(static_cast<double>(r2)))) * KZ_RAD2DEG;
    // The flag settles the sign, which depends on the pair of axes. It also settles the half turn:
    // for t < 0 and o = 0 the result is -180 with the flag set and 180 without it.
    if (neg_on_nonneg ? (o >= 0) : (o < 0)) ang = -ang;
    return static_cast<T>(ang);
}

// ---- rotation of nodes ----

// q + (p - q) M with the upper 3x3 part of M; p - q in the nodes' precision, the rest in double.
template <class T>
void apply3x3(int32_t n, const T* in, const T* centre, const double* m, T* out) {
    if (n < 1) return;
    const T q[3] = {centre[0], centre[1], centre[2]};
    // The 64-bit counter keeps 3 * i from overflowing for large node counts.
    for (int64_t i = 0; i < n; i++) {
        const double dx = static_cast<T>(in[3 * i] - q[0]);
        const double dy = static_cast<T>(in[3 * i + 1] - q[1]);
        const double dz = static_cast<T>(in[3 * i + 2] - q[2]);
        out[3 * i] = static_cast<T>(q[0] + dx * m[0] + dy * m[4] + dz * m[8]);
        out[3 * i + 1] = static_cast<T>(q[1] + dx * m[1] + dy * m[5] + dz * m[9]);
        out[3 * i + 2] = static_cast<T>(q[2] + dx * m[2] + dy * m[6] + dz * m[10]);
    }
}

enum Axis { AX, AY, AZ };

// Positive angles turn y towards z about x, z towards x about y, and x towards y about z. The
// flags passed to angle_onto rely on these signs; change them together. As in apply3x3, in and out
// may be the same array.
template <class T>
void axis_node(Axis axis, int32_t n, const T* in, const T* centre, const T* a, T* out) {
    if (n < 1) return;
    const double r = static_cast<double>(*a) * KZ_DEG2RAD;
    const double co = std::cos(r), si = std::sin(r);
    const T q[3] = {centre[0], centre[1], centre[2]};
    for (int64_t i = 0; i < n; i++) {
        const double dx = static_cast<T>(in[3 * i] - q[0]);
        const double dy = static_cast<T>(in[3 * i + 1] - q[1]);
        const double dz = static_cast<T>(in[3 * i + 2] - q[2]);
        double x, y, z;
        switch (axis) {
        case AX: x = q[0] + dx; y = q[1] + co * dy - si * dz; z = q[2] + si * dy + co * dz; break;
        case AY: x = q[0] + co * dx + si * dz; y = q[1] + dy; z = q[2] - si * dx + co * dz; break;
        default: x = q[0] + co * dx - si * dy; y = q[1] + si * dx + co * dy; z = q[2] + dz; break;
        }
        out[3 * i] = static_cast<T>(x);
        out[3 * i + 1] = static_cast<T>(y);
        out[3 * i + 2] = static_cast<T>(z);
    }
}

void axis_matrix(Axis axis, double deg, KmatD m) {
    switch (axis) {
    case AX: KZcalc_rot_xrot_matrixd(&deg, m); break;
    case AY: KZcalc_rot_yrot_matrixd(&deg, m); break;
    default: KZcalc_rot_zrot_matrixd(&deg, m); break;
    }
}

// Product of the elementary rotations in the order of application.
void compose(std::initializer_list<std::pair<Axis, double>> rots, KmatD m) {
    KZcalc_dmat_init(m);
    for (const auto& [axis, deg] : rots) {
        KmatD r;
        axis_matrix(axis, deg, r);
        // m is both left operand and result, so KZcalc_dmat_mul has to support that overlap.
        KZcalc_dmat_mul(m, r, m);
    }
}

template <class T>
void rot_nodes(int32_t n, const T* in, const T* centre, std::initializer_list<std::pair<Axis, double>> rots,
               T* out) {
    // Returning before compose spares the matrix work and leaves out untouched when there are no
    // nodes.
    if (n < 1) return;
    KmatD m;
    compose(rots, m);
    apply3x3(n, in, centre, m, out);
}

template <class T>
void xys_nodes(int32_t n, const T* in, const T* centre, T ax, T ay, T s, T* out) {
    if (n < 1) return;
    KmatD m, sc, ms;
    compose({{AX, ax}, {AY, ay}}, m);
    KZcalc_dmat_init(sc);
    sc[0] = sc[5] = sc[10] = s;
    // Turns first and scales afterwards, both about the centre. The factor is the same on the
    // three axes, so the order does not alter the result.
    KZcalc_dmat_mul(m, sc, ms);
    apply3x3(n, in, centre, ms, out);
}

void depth_nodes(int32_t n, const float* in, const float* centre, double ax, double ay, float* depth) {
    if (n < 1) return;
    KmatD m;
    // The y turn acts before the x turn, as in KZcalc_rot_yxrot_node.
    compose({{AY, ay}, {AX, ax}}, m);
    const float q[3] = {centre[0], centre[1], centre[2]};
    for (int64_t i = 0; i < n; i++) {
        const double dx = static_cast<float>(in[3 * i] - q[0]);
        const double dy = static_cast<float>(in[3 * i + 1] - q[1]);
        const double dz = static_cast<float>(in[3 * i + 2] - q[2]);
        // The third matrix column gives z alone. The centre's z is not added back, so a depth of 0
        // means level with the centre, unlike the z from KZcalc_rot_yxrot_node.
        depth[i] = static_cast<float>(dx * m[2] + dy * m[6] + dz * m[10]);
    }
}

// Lets float matrices use the same double precision routine as the others.
void widen(const KmatF f, KmatD d) {
    for (int i = 0; i < 16; i++) d[i] = f[i];
}

// ---- directions onto axes ----

template <class T>
void vec2zaxis_yx(const T* v, T* ax, T* ay) {
    const T y = angle_onto(v[2], v[0], true);
    const T origin[3] = {0, 0, 0};
    T w[3];
    axis_node(AY, 1, v, origin, &y, w);
    const T x = angle_onto(w[2], w[1], false);
    *ax = x;
    *ay = y;
}

// Same scheme with y as the target: the z turn clears the x part, then the x turn clears the z
// part. The angles hold only in that order.
template <class T>
void vec2yaxis_zx(const T* v, T* ax, T* az) {
    const T z = angle_onto(v[1], v[0], false);
    const T origin[3] = {0, 0, 0};
    T w[3];
    axis_node(AZ, 1, v, origin, &z, w);
    const T x = angle_onto(w[1], w[2], true);
    *ax = x;
    *az = z;
}

// Here the z turn clears the y part and the y turn then clears the z part, leaving the vector on
// positive x.
template <class T>
void vec2xaxis_zy(const T* v, T* ay, T* az) {
    const T z = angle_onto(v[0], v[1], true);
    const T origin[3] = {0, 0, 0};
    T w[3];
    axis_node(AZ, 1, v, origin, &z, w);
    const T y = angle_onto(w[0], w[2], false);
    *ay = y;
    *az = z;
}

}  // namespace
}  // namespace kz

using kz::AX;
using kz::AY;
using kz::AZ;

// ---- directions ----

int KZcalc_rot_3point_func(const double* p, double* plane, double* leng) {
    const double x0 = p[0], y0 = p[1], z0 = p[2], x1 = p[3], y1 = p[4], z1 = p[5], x2 = p[6], y2 = p[7],
                 z2 = p[8];
    const double nx = y0 * (z1 - z2) + y1 * (z2 - z0) + y2 * (z0 - z1);
    const double ny = z0 * (x1 - x2) + z1 * (x2 - x0) + z2 * (x0 - x1);
    const double nz = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
    const double d = x0 * (y1 * z2 - z1 * y2) + y0 * (z1 * x2 - x1 * z2) + z0 * (x1 * y2 - y1 * x2);
    plane[0] = nx;
    plane[1] = ny;
    plane[2] = nz;
    plane[3] = d;
    const double s = nx * nx + ny * ny + nz * nz;
    // For points on one line the plane values are already stored, but leng keeps its old value.
    if (s < kz::kTiny) return -1;
    *leng = std::sqrt(s);
    return 1;
}

// Differs from KZcalc_rot_3point_func in two ways: the normal has unit length, and d has the
// opposite sign, so that n . p + d = 0. The same three points give (0, 0, 1, -1). On -1 nothing
// has been written.
int KZcalc_rot_3point_func2(const double* p, double* plane) {
    const double a[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
    const double b[3] = {p[6] - p[3], p[7] - p[4], p[8] - p[5]};
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double s = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (s < kz::kTiny) return -1;
    const double len = std::sqrt(s);
    const double u[3] = {n[0] / len, n[1] / len, n[2] / len};
    const double d = -(u[0] * p[0] + u[1] * p[1] + u[2] * p[2]);
    plane[0] = u[0];
    plane[1] = u[1];
    plane[2] = u[2];
    plane[3] = d;
    return 1;
}

int KZcalc_rot_2vector_deg(const float* a, const float* b, float* deg) { return kz::angle_between(a, b, deg); }
int KZcalc_rot_2vector_degd(const double* a, const double* b, double* deg) {
    return kz::angle_between(a, b, deg);
}

// In these twelve functions the part of v along the turning axis is ignored, and a vector parallel
// to that axis gives 0. The flag is the one that makes the matching axis_node turn end on the
// positive target axis. Example: v = (0, 0, 1) gives 90 here, and turning it by 90 about y yields
// (1, 0, 0).
void KZcalc_rot_vec2xaxis_ydeg(const float* v, float* deg) { *deg = kz::angle_onto(v[0], v[2], false); }
void KZcalc_rot_vec2xaxis_ydegd(const double* v, double* deg) { *deg = kz::angle_onto(v[0], v[2], false); }
void KZcalc_rot_vec2xaxis_zdeg(const float* v, float* deg) { *deg = kz::angle_onto(v[0], v[1], true); }
void KZcalc_rot_vec2xaxis_zdegd(const double* v, double* deg) { *deg = kz::angle_onto(v[0], v[1], true); }
void KZcalc_rot_vec2yaxis_xdeg(const float* v, float* deg) { *deg = kz::angle_onto(v[1], v[2], true); }
void KZcalc_rot_vec2yaxis_xdegd(const double* v, double* deg) { *deg = kz::angle_onto(v[1], v[2], true); }
void KZcalc_rot_vec2yaxis_zdeg(const float* v, float* deg) { *deg = kz::angle_onto(v[1], v[0], false); }
void KZcalc_rot_vec2yaxis_zdegd(const double* v, double* deg) { *deg = kz::angle_onto(v[1], v[0], false); }
void KZcalc_rot_vec2zaxis_xdeg(const float* v, float* deg) { *deg = kz::angle_onto(v[2], v[1], false); }
void KZcalc_rot_vec2zaxis_xdegd(const double* v, double* deg) { *deg = kz::angle_onto(v[2], v[1], false); }
void KZcalc_rot_vec2zaxis_ydeg(const float* v, float* deg) { *deg = kz::angle_onto(v[2], v[0], true); }
void KZcalc_rot_vec2zaxis_ydegd(const double* v, double* deg) { *deg = kz::angle_onto(v[2], v[0], true); }

// The letters at the end of the name give the order of the turns, while the outputs stay in x, y,
// z order: here ay has to be applied before ax.
void KZcalc_rot_vec2zaxis_yxdeg(const float* v, float* ax, float* ay) { kz::vec2zaxis_yx(v, ax, ay); }
void KZcalc_rot_vec2zaxis_yxdegd(const double* v, double* ax, double* ay) { kz::vec2zaxis_yx(v, ax, ay); }
void KZcalc_rot_vec2yaxis_zxdeg(const float* v, float* ax, float* az) { kz::vec2yaxis_zx(v, ax, az); }
void KZcalc_rot_vec2yaxis_zxdegd(const double* v, double* ax, double* az) { kz::vec2yaxis_zx(v, ax, az); }
void KZcalc_rot_vec2xaxis_zydeg(const float* v, float* ay, float* az) { kz::vec2xaxis_zy(v, ay, az); }
void KZcalc_rot_vec2xaxis_zydegd(const double* v, double* ay, double* az) { kz::vec2xaxis_zy(v, ay, az); }

// Undoes the turn onto the z axis: the angles change sign and the order is reversed, so the z axis
// turned by ax about x and then by ay about y points along v. Example: v = (1, 0, 0) needs -90
// about y to reach z, so ay = 90 and ax = 0.
void KZcalc_rot_axis2vec_xydeg(const float* v, float* ax, float* ay) {
    float x, y;
    kz::vec2zaxis_yx(v, &x, &y);
    *ax = -x;
    *ay = -y;
}
void KZcalc_rot_axis2vec_xydegd(const double* v, double* ax, double* ay) {
    double x, y;
    kz::vec2zaxis_yx(v, &x, &y);
    *ax = -x;
    *ay = -y;
}

// ---- node arrays ----

void KZcalc_rot_xrot_node(int32_t n, const float* in, const float* c, const float* a, float* out) {
    kz::axis_node(AX, n, in, c, a, out);
}
void KZcalc_rot_xrot_noded(int32_t n, const double* in, const double* c, const double* a, double* out) {
    kz::axis_node(AX, n, in, c, a, out);
}
void KZcalc_rot_yrot_node(int32_t n, const float* in, const float* c, const float* a, float* out) {
    kz::axis_node(AY, n, in, c, a, out);
}
void KZcalc_rot_yrot_noded(int32_t n, const double* in, const double* c, const double* a, double* out) {
    kz::axis_node(AY, n, in, c, a, out);
}
void KZcalc_rot_zrot_node(int32_t n, const float* in, const float* c, const float* a, float* out) {
    kz::axis_node(AZ, n, in, c, a, out);
}
void KZcalc_rot_zrot_noded(int32_t n, const double* in, const double* c, const double* a, double* out) {
    kz::axis_node(AZ, n, in, c, a, out);
}

// In this group the braces list the turns in the order they are applied, which for the yx, zx and
// zy versions is not the order of the parameters. Swapping entries changes the result, since
// rotations about different axes do not commute.
void KZcalc_rot_xyrot_node(int32_t n, const float* in, const float* c, const float* ax, const float* ay,
                           float* out) {
    kz::rot_nodes(n, in, c, {{AX, *ax}, {AY, *ay}}, out);
}
void KZcalc_rot_xyrot_noded(int32_t n, const double* in, const double* c, const double* ax, const double* ay,
                            double* out) {
    kz::rot_nodes(n, in, c, {{AX, *ax}, {AY, *ay}}, out);
}
void KZcalc_rot_yxrot_node(int32_t n, const float* in, const float* c, const float* ax, const float* ay,
                           float* out) {
    kz::rot_nodes(n, in, c, {{AY, *ay}, {AX, *ax}}, out);
}
void KZcalc_rot_yxrot_noded(int32_t n, const double* in, const double* c, const double* ax, const double* ay,
                            double* out) {
    kz::rot_nodes(n, in, c, {{AY, *ay}, {AX, *ax}}, out);
}
void KZcalc_rot_zxrot_node(int32_t n, const float* in, const float* c, const float* ax, const float* az,
                           float* out) {
    kz::rot_nodes(n, in, c, {{AZ, *az}, {AX, *ax}}, out);
}
void KZcalc_rot_zxrot_noded(int32_t n, const double* in, const double* c, const double* ax, const double* az,
                            double* out) {
    kz::rot_nodes(n, in, c, {{AZ, *az}, {AX, *ax}}, out);
}
void KZcalc_rot_zyrot_node(int32_t n, const float* in, const float* c, const float* ay, const float* az,
                           float* out) {
    kz::rot_nodes(n, in, c, {{AZ, *az}, {AY, *ay}}, out);
}
void KZcalc_rot_zyrot_noded(int32_t n, const double* in, const double* c, const double* ay, const double* az,
                            double* out) {
    kz::rot_nodes(n, in, c, {{AZ, *az}, {AY, *ay}}, out);
}
void KZcalc_rot_xyzrot_node(int32_t n, const float* in, const float* c, const float* ax, const float* ay,
                            const float* az, float* out) {
    kz::rot_nodes(n, in, c, {{AX, *ax}, {AY, *ay}, {AZ, *az}}, out);
}
void KZcalc_rot_xyzrot_noded(int32_t n, const double* in, const double* c, const double* ax, const double* ay,
                             const double* az, double* out) {
    kz::rot_nodes(n, in, c, {{AX, *ax}, {AY, *ay}, {AZ, *az}}, out);
}
void KZcalc_rot_xysrot_node(int32_t n, const float* in, const float* c, const float* ax, const float* ay,
                            const float* s, float* out) {
    kz::xys_nodes(n, in, c, *ax, *ay, *s, out);
}
void KZcalc_rot_xysrot_noded(int32_t n, const double* in, const double* c, const double* ax, const double* ay,
                             const double* s, double* out) {
    kz::xys_nodes(n, in, c, *ax, *ay, *s, out);
}

void KZcalc_rot_yxrot_node_z(int32_t n, const float* in, const float* c, const float* ax, const float* ay,
                             float* depth) {
    kz::depth_nodes(n, in, c, *ax, *ay, depth);
}
// Both angles are negated but the y turn still comes first, so this is in general not the inverse
// of the turn in KZcalc_rot_yxrot_node_z.
void KZcalc_rot_yxrot_node_z_opp(int32_t n, const float* in, const float* c, const float* ax, const float* ay,
                                 float* depth) {
    kz::depth_nodes(n, in, c, -static_cast<double>(*ax), -static_cast<double>(*ay), depth);
}

// Works in place, which apply3x3 allows; the translation row of m has no effect here or in the
// rot_base functions.
void KZcalc_rot_rotchange(const KmatD m, const float* c, int32_t n, float* nodes) {
    kz::apply3x3(n, nodes, c, m, nodes);
}
void KZcalc_rot_rotchangef(const KmatF m, const float* c, int32_t n, float* nodes) {
    KmatD md;
    kz::widen(m, md);
    kz::apply3x3(n, nodes, c, md, nodes);
}
void KZcalc_rot_rotchanged(const KmatD m, const double* c, int32_t n, double* nodes) {
    kz::apply3x3(n, nodes, c, m, nodes);
}
void KZcalc_rot_rot_base(const KmatD m, int32_t n, const float* in, const float* c, float* out) {
    kz::apply3x3(n, in, c, m, out);
}
void KZcalc_rot_rot_basef(const KmatF m, int32_t n, const float* in, const float* c, float* out) {
    KmatD md;
    kz::widen(m, md);
    kz::apply3x3(n, in, c, md, out);
}
void KZcalc_rot_rot_based(const KmatD m, int32_t n, const double* in, const double* c, double* out) {
    kz::apply3x3(n, in, c, m, out);
}
void KZcalc_rot_rot_based_reverse(const KmatD m, int32_t n, const double* in, const double* c, double* out) {
    // The transpose of a pure rotation is its inverse, so this undoes KZcalc_rot_rot_based with
    // the same centre. If m carried a scale, the transpose would apply it again instead of
    // removing it.
    const KmatD t = {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1};
    kz::apply3x3(n, in, c, t, out);
}

void KZcalc_rot_rotrans_node(int32_t n, const float* in, const KmatF m, const float* t, const float* c,
                             float* out) {
    if (n < 1) return;
    KmatD md;
    kz::widen(m, md);
    // Shift and centre are copied before out is written, so either may lie inside the node array.
    const float sh[3] = {t[0], t[1], t[2]};
    const float q[3] = {c[0], c[1], c[2]};
    // the turn of all nodes, then the shift: each node's value is read before it is written
    kz::apply3x3(n, in, q, md, out);
    // The shift is added to nodes already rounded to the output type, so this rounds twice where
    // KZcalc_rot_rotrans_nodefd rounds once.
    for (int64_t i = 0; i < n; i++)
        for (int j = 0; j < 3; j++) out[3 * i + j] += sh[j];
}

// Keeps the difference, turn and shift in double and rounds to float at the end, which helps when
// the centre is far from the origin. The shift comes before the centre in the arguments. In and
// out may be the same array.
void KZcalc_rot_rotrans_nodefd(int32_t n, const float* in, const KmatD m, const double* t, const double* c,
                               float* out) {
    if (n < 1) return;
    const double sh[3] = {t[0], t[1], t[2]};
    const double q[3] = {c[0], c[1], c[2]};
    for (int64_t i = 0; i < n; i++) {
        const double dx = static_cast<double>(in[3 * i]) - q[0];
        const double dy = static_cast<double>(in[3 * i + 1]) - q[1];
        const double dz = static_cast<double>(in[3 * i + 2]) - q[2];
        out[3 * i] = static_cast<float>(dx * m[0] + dy * m[4] + dz * m[8] + q[0] + sh[0]);
        out[3 * i + 1] = static_cast<float>(dx * m[1] + dy * m[5] + dz * m[9] + q[1] + sh[1]);
        out[3 * i + 2] = static_cast<float>(dx * m[2] + dy * m[6] + dz * m[10] + q[2] + sh[2]);
    }
}

void KZcalc_rot_rotranscale_node(int32_t n, const float* in, const KmatF m, const float* t, const float* s,
                                 const float* c, float* out) {
    if (n < 1) return;
    const float q[3] = {c[0], c[1], c[2]};
    // Centre and shift are joined here and added after the scaling, so the shift itself is not
    // scaled. Example: with no turn, c = (1,0,0), t = (0,5,0) and factor 2, the node (2,0,0)
    // becomes (1,0,0) * 2 + (1,5,0) = (3,5,0).
    const float qt[3] = {t[0] + q[0], t[1] + q[1], t[2] + q[2]};
    const float f = *s;
    KmatD md;
    kz::widen(m, md);
    const float zero[3] = {0, 0, 0};
    for (int64_t i = 0; i < n; i++) {
        const float d[3] = {in[3 * i] - q[0], in[3 * i + 1] - q[1], in[3 * i + 2] - q[2]};
        float r[3];
        // The difference is already relative to the centre, so apply3x3 gets a zero centre and
        // returns just the turned offset.
        kz::apply3x3(1, d, zero, md, r);
        if (f == 1.0f) {
            for (int j = 0; j < 3; j++) out[3 * i + j] = r[j] + qt[j];
        } else {
            for (int j = 0; j < 3; j++) out[3 * i + j] = r[j] * f + qt[j];
        }
    }
}

void KZcalc_rot_scale_node(int32_t n, float* nodes, const float* c, const float* s) {
    KZcalc_rot_scalexyz_node(n, nodes, c, s, s, s);
}

void KZcalc_rot_scalexyz_node(int32_t n, float* nodes, const float* c, const float* sx, const float* sy,
                              const float* sz) {
    if (n < 1) return;
    const float q[3] = {c[0], c[1], c[2]};
    const float f[3] = {*sx, *sy, *sz};
    // The flat index runs over x, y, z in turn, and i % 3 picks the matching centre and factor.
    // The count is widened before multiplying, as 3 * n can exceed 32 bits. The centre was copied
    // above, so it may be one of the nodes. A factor of 0 flattens the nodes onto the centre along
    // that axis, and a negative one mirrors them.
    for (int64_t i = 0; i < 3 * static_cast<int64_t>(n); i++) nodes[i] = (nodes[i] - q[i % 3]) * f[i % 3] + q[i % 3];
}
