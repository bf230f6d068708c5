/*
 * Computes lengths, unit vectors, areas, volumes, bounding boxes and 2D rotations on raw
 * coordinate arrays. The arithmetic sits in helpers in an unnamed namespace, and the exported
 * functions choose the number type and the number of dimensions and forward to them. Nothing is
 * kept between calls, and results go into arrays owned by the caller. Functions that return int
 * give 1 on success and -1 for degenerate input or, in the node area sum, when memory runs out.
 * Node indices count from zero and are used to address the coordinate array directly.
 */
#include "KZcalc_geom.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kz {
namespace {

// As a squared length this stands for a length of 1e-10; as a triangle radicand, four times the
// squared area, it stands for an area of 5e-11.
constexpr double kZero = 1e-20;
constexpr double kDegToRad = 0.01745329251;

// Distance from the squared sum: 0 below the tolerance.
double root_or_zero(double s) { return s < kZero ? 0.0 : std::sqrt(s); }

// Radicand |a|^2 |b|^2 - (a.b)^2 of the triangle area, a = p1 - p0, b = p2 - p0 in double.
template <class T>
double tri_radicand(const T* t) {
    // By Lagrange's identity the result equals |a x b|^2, four times the squared area: legs
    // (3,0,0) and (0,4,0) give 9 * 16 - 0 = 144, root 12, area 6. Rounding can push it slightly
    // below zero for nearly collinear points, so test it against kZero before taking the root.
    double a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = static_cast<double>(t[3 + c]) - static_cast<double>(t[c]);
        b[c] = static_cast<double>(t[6 + c]) - static_cast<double>(t[c]);
    }
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return aa * bb - ab * ab;
}

// Area with the root rounded to single and halved in single.
float tri_area_single(const float* t) {
    const double r = tri_radicand(t);
    if (r < kZero) return 0.0f;
    return static_cast<float>(std::sqrt(r)) * 0.5f;
}

// Cross product (p1 - p0) x (p2 - p1) formed in the precision of T.
template <class T>
void tri_cross(const T* t, T* n) {
    // Starting the second edge at p1 instead of p0 leaves the exact product unchanged, since (p1 -
    // p0) x (p1 - p0) is zero.
    const T e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
    const T e2[3] = {t[6] - t[3], t[7] - t[4], t[8] - t[5]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

template <class T>
double sq3(const T* v) {
    return static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2];
}

template <class In, class Out>
int unit_norm(const In* tri, Out* out) {
    In n[3];
    tri_cross(tri, n);
    const double s = sq3(n);
    if (s < kZero) return -1;
    const double l = std::sqrt(s);
    for (int c = 0; c < 3; ++c) out[c] = static_cast<Out>(static_cast<double>(n[c]) / l);
    return 1;
}

// Unit vector from a to b over dim coordinates; the divisor is rounded to single.
template <class In, class Out>
int point2nvect(const In* a, const In* b, Out* out, int dim) {
    // The last axis is stored as a default before a and b are read, so out must not overlap them.
    // It stays in out when -1 is returned: (0,0,1) in 3D, (0,1) in 2D.
    for (int c = 0; c < dim; ++c) out[c] = 0;
    out[dim - 1] = 1;
    double d[3] = {0, 0, 0};
    double s = 0;
    for (int c = 0; c < dim; ++c) {
        d[c] = static_cast<double>(b[c] - a[c]);
        s += d[c] * d[c];
    }
    // The limit applies to the squared length, so points closer than 1e-5 count as coincident.
    if (s < 1e-10) return -1;
    const double l = static_cast<float>(std::sqrt(s));
    for (int c = 0; c < dim; ++c) out[c] = static_cast<Out>(d[c] / l);
    return 1;
}

template <class In>
double dist_sq(const In* a, const In* b, int dim) {
    double s = 0;
    for (int c = 0; c < dim; ++c) {
        const double d = static_cast<double>(b[c]) - static_cast<double>(a[c]);
        s += d * d;
    }
    return s;
}

// Single-precision distance: differences in single, sum in double, root rounded to single.
float dist_single(const float* a, const float* b, int dim) {
    double s = 0;
    for (int c = 0; c < dim; ++c) {
        const float d = b[c] - a[c];
        s += static_cast<double>(d) * d;
    }
    return static_cast<float>(root_or_zero(s));
}

template <class T>
void extent(int n, const T* p, T* out) {
    // An empty or null set yields the box from -1 to 1, which puts its centre at the origin.
    if (n < 1 || !p) {
        out[0] = out[1] = out[2] = -1;
        out[3] = out[4] = out[5] = 1;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] = out[3 + c] = p[c];
    for (int i = 1; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            out[c] = std::min(out[c], p[3 * i + c]);
            out[3 + c] = std::max(out[3 + c], p[3 * i + c]);
        }
}

// Volume of a tetrahedron; round_normal rounds the unit normal to single before the dot product.
int tetra_volume(const float* t, double* vol, bool round_normal) {
    *vol = 0;
    // Volume is base area times height over three, with p1, p2, p3 as the base. For p0 = (0,0,1)
    // over a right triangle with unit legs in z = 0, A is 0.5, h is 1 and the volume about 0.1667.
    const float A = tri_area_single(t + 3);
    double e1[3], e2[3], d[3];
    for (int c = 0; c < 3; ++c) {
        e1[c] = static_cast<double>(t[6 + c]) - t[3 + c];
        e2[c] = static_cast<double>(t[9 + c]) - t[6 + c];
        d[c] = static_cast<double>(t[c]) - t[3 + c];
    }
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double s = sq3(n);
    if (s < kZero) return -1;
    // An apex p0 lying on p1 is rejected like a flat base; the volume already holds 0 by then.
    if (sq3(d) < kZero) return -1;
    const double l = std::sqrt(s);
    for (double& v : n) {
        v /= l;
        if (round_normal) v = static_cast<float>(v);
    }
    // The projection of d on the unit normal is the height; the absolute value makes the volume
    // independent of the orientation of the corners.
    const double h = std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
    *vol = A * h * 0.3333333333;
    return 1;
}

void gather_tri(const int* tri, const float* coords, float* t) {
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) t[3 * k + c] = coords[3 * tri[k] + c];
}
void gather_tet(const int* tet, const float* coords, float* t) {
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) t[3 * k + c] = coords[3 * tet[k] + c];
}

template <class A, class P>
void rotate2d(double deg, const A* centre, P* p) {
    const double a = deg * kDegToRad;
    const double ca = std::cos(a), sa = std::sin(a);
    // Both offsets are taken before p is written, which allows the in-place update. Turning (1,0)
    // by 90 degrees about (0,0) gives (0,1) up to rounding.
    const double dx = static_cast<double>(p[0]) - centre[0], dy = static_cast<double>(p[1]) - centre[1];
    const double x = centre[0] + ca * dx - sa * dy;
    const double y = centre[1] + sa * dx + ca * dy;
    p[0] = static_cast<P>(x);
    p[1] = static_cast<P>(y);
}

// Dividing the vertical gap |y - a x - b| by sqrt(a^2 + 1) makes it perpendicular: a = 0.75, b = 0
// and the point (0,5) give 5 / 1.25 = 4. A vertical line cannot be expressed this way.
double linpoint(double a, double b, double x, double y) { return std::fabs(y - a * x - b) / std::sqrt(a * a + 1.0); }

}  // namespace
}  // namespace kz

void KZcalc_measure_leng(const float* a, const float* b, float* len) { *len = kz::dist_single(a, b, 3); }
void KZcalc_measure_lengd(const double* a, const double* b, double* len) {
    *len = kz::root_or_zero(kz::dist_sq(a, b, 3));
}
void KZcalc_measure_lengfd(const float* a, const float* b, double* len) {
    *len = kz::root_or_zero(kz::dist_sq(a, b, 3));
}

void KZcalc_measure_vector_leng(const float* v, float* len) {
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    *len = s < kz::kZero ? 0.0f : std::sqrt(s);
}
void KZcalc_measure_vector_lengd(const double* v, double* len) { *len = kz::root_or_zero(kz::sq3(v)); }

int KZcalc_measure_vector_norm(const float* v, float* out) {
    // The fallback (0,0,1) goes into out before v is read, so out must be a different array from
    // v.
    out[0] = out[1] = 0.0f;
    out[2] = 1.0f;
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (s < kz::kZero) return -1;
    const double l = std::sqrt(static_cast<double>(s));
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(v[c] / l);
    return 1;
}
int KZcalc_measure_vector_normd(const double* v, double* out) {
    out[0] = out[1] = 0.0;
    out[2] = 1.0;
    const double s = kz::sq3(v);
    if (s < kz::kZero) return -1;
    const double l = std::sqrt(s);
    for (int c = 0; c < 3; ++c) out[c] = v[c] / l;
    return 1;
}

int KZcalc_measure_point2nvect(const float* a, const float* b, float* out) { return kz::point2nvect(a, b, out, 3); }
int KZcalc_measure_point2nvectd(const double* a, const double* b, double* out) {
    return kz::point2nvect(a, b, out, 3);
}
int KZcalc_measure_point2nvectfd(const float* a, const float* b, double* out) {
    return kz::point2nvect(a, b, out, 3);
}

int KZcalc_measure_unit_norm(const float* tri, float* out) { return kz::unit_norm(tri, out); }
int KZcalc_measure_unit_normd(const double* tri, double* out) { return kz::unit_norm(tri, out); }
int KZcalc_measure_unit_normfd(const float* tri, double* out) { return kz::unit_norm(tri, out); }

int KZcalc_measure_length_point2plane(const float* p, const float* tri, float* dist) {
    return KZcalc_measure_length_point2plane_loop(1, p, tri, dist);
}

int KZcalc_measure_length_point2plane_loop(int n, const float* pts, const float* tri, float* dist) {
    // Zeroed first so that a degenerate triangle leaves defined distances along with -1; dist must
    // therefore not overlap pts.
    for (int i = 0; i < n; ++i) dist[i] = 0.0f;
    double u[3];
    if (KZcalc_measure_unit_normfd(tri, u) != 1) return -1;
    for (int i = 0; i < n; ++i) {
        double s = 0;
        // The distance is signed, positive on the side the normal points to, and measured from p1.
        // For the triangle (0,0,0), (1,0,0), (0,1,0) the normal is (0,0,1), so the point (5,5,2)
        // gets 2.
        for (int c = 0; c < 3; ++c) s += (static_cast<double>(pts[3 * i + c]) - tri[3 + c]) * u[c];
        dist[i] = static_cast<float>(s);
    }
    return 1;
}

void KZcalc_measure_centre(int n, const float* pts, float* out) {
    out[0] = out[1] = out[2] = 0.0f;
    if (n < 1 || !pts) return;
    // The sum is kept in single, so over many points the rounding depends on their order;
    // KZcalc_measure_centred sums in double.
    float s[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) s[c] += pts[3 * i + c];
    for (int c = 0; c < 3; ++c) out[c] = s[c] / static_cast<float>(n);
}
void KZcalc_measure_centred(int n, const double* pts, double* out) {
    out[0] = out[1] = out[2] = 0.0;
    if (n < 1 || !pts) return;
    double s[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) s[c] += pts[3 * i + c];
    for (int c = 0; c < 3; ++c) out[c] = s[c] / n;
}

void KZcalc_measure_extent(int n, const float* pts, float* out) { kz::extent(n, pts, out); }
void KZcalc_measure_extentd(int n, const double* pts, double* out) { kz::extent(n, pts, out); }
void KZcalc_measure_extent_centre(int n, const float* pts, float* out) {
    float box[6];
    kz::extent(n, pts, box);
    // This is the middle of the box, not the mean of the points: x values 0, 0 and 9 give 4.5,
    // while their mean is 3.
    for (int c = 0; c < 3; ++c) out[c] = (box[c] + box[3 + c]) * 0.5f;
}
void KZcalc_measure_extent_centred(int n, const double* pts, double* out) {
    double box[6];
    kz::extent(n, pts, box);
    for (int c = 0; c < 3; ++c) out[c] = (box[c] + box[3 + c]) * 0.5;
}

void KZcalc_measure_tri_size(const float* tri, float* area) { *area = kz::tri_area_single(tri); }
void KZcalc_measure_tri_sizefd(const float* tri, double* area) {
    const double r = kz::tri_radicand(tri);
    *area = r < kz::kZero ? 0.0 : 0.5 * std::sqrt(r);
}
void KZcalc_measure_tri_sizefd_list(int ntri, const int* tris, const float* coords, double* total) {
    *total = 0;
    for (int i = 0; i < ntri; ++i) {
        float t[9];
        double a;
        kz::gather_tri(tris + 3 * i, coords, t);
        KZcalc_measure_tri_sizefd(t, &a);
        *total += a;
    }
}
void KZcalc_measure_tri_sizefd_each(int ntri, const int* tris, const float* coords, double* areas) {
    for (int i = 0; i < ntri; ++i) {
        float t[9];
        kz::gather_tri(tris + 3 * i, coords, t);
        KZcalc_measure_tri_sizefd(t, &areas[i]);
    }
}

int KZcalc_measure_tetra_sizefd(const float* tet, double* vol) { return kz::tetra_volume(tet, vol, false); }
void KZcalc_measure_tetra_sizefd_list(int ntet, const int* tets, const float* coords, double* total) {
    *total = 0;
    for (int i = 0; i < ntet; ++i) {
        float t[12];
        double v;
        kz::gather_tet(tets + 4 * i, coords, t);
        // The return value can be dropped because v is set to 0 before a degenerate element is
        // rejected, so it adds nothing.
        kz::tetra_volume(t, &v, false);
        *total += v;
    }
}
void KZcalc_measure_tetra_sizefd_each(int ntet, const int* tets, const float* coords, double* vols) {
    for (int i = 0; i < ntet; ++i) {
        float t[12];
        kz::gather_tet(tets + 4 * i, coords, t);
        kz::tetra_volume(t, &vols[i], false);
    }
}

void KZcalc_measure_tri_sizeaspect(const float* tri, float* area, float* aspect) {
    const double s01 = kz::dist_sq(tri, tri + 3, 3), s02 = kz::dist_sq(tri, tri + 6, 3),
                 s12 = kz::dist_sq(tri + 3, tri + 6, 3);
    const double L[3] = {std::sqrt(s01), std::sqrt(s02), std::sqrt(s12)};
    const double sq[3] = {s01, s02, s12};
    const double s = (L[0] + L[1] + L[2]) * 0.5;
    // Heron's formula: sides 3, 4, 5 give s = 6 and 6 * 3 * 2 * 1 = 36, hence area 6. Rounding can
    // make the product negative for flat triangles, which the next test turns into 0.
    const double heron = s * (s - L[0]) * (s - L[1]) * (s - L[2]);
    const double a = heron < kz::kZero ? 0.0 : std::sqrt(heron);
    *area = static_cast<float>(a);
    double hmax = 0, hmin = 0;
    for (int k = 0; k < 3; ++k) {
        // 2a / L is the altitude on a side, so hmax / hmin equals the longest side over the
        // shortest. For 3, 4, 5 the altitudes are 4, 3 and 2.4, a ratio of about 1.67. With zero
        // area the aspect becomes 100, which is not a cap for other triangles.
        const double h = sq[k] < kz::kZero ? 0.0 : 2.0 * a / L[k];
        if (k == 0 || h > hmax) hmax = h;
        if (k == 0 || h < hmin) hmin = h;
    }
    *aspect = hmin < kz::kZero ? 100.0f : static_cast<float>(hmax / hmin);
}

int KZcalc_measure_tetra_sizeaspect(const float* tet, float* vol, float* aspect) {
    *vol = 0.0f;
    *aspect = 100.0f;
    double v;
    // This call rounds the unit normal to single, so the volume can differ in its last digits from
    // KZcalc_measure_tetra_sizefd.
    if (kz::tetra_volume(tet, &v, true) != 1) return -1;
    static const int edges[6][2] = {{1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 2}, {1, 3}};
    double lmin = 0, lmax = 0;
    for (int e = 0; e < 6; ++e) {
        const double s = kz::dist_sq(tet + 3 * edges[e][1], tet + 3 * edges[e][0], 3);
        // The results are stored after the loop, so an edge shorter than 1e-10 leaves volume 0 and
        // aspect 100 in place.
        if (s < kz::kZero) return -1;
        const double l = std::sqrt(s);
        if (e == 0 || l < lmin) lmin = l;
        if (e == 0 || l > lmax) lmax = l;
    }
    *vol = static_cast<float>(v);
    *aspect = static_cast<float>(lmax / lmin);
    return 1;
}

int KZcalc_measure_node_area(int nnodes, int ntri, const float* coords, const int* tris, int nlist,
                             const int* list, double* areas, double* total) {
    *total = 0;
    if (nlist < 1) return 1;
    // Cleared before the returns below, so areas is defined even without triangles or after a
    // failed allocation.
    for (int j = 0; j < nlist; ++j) areas[j] = 0;
    if (nnodes < 1 || ntri < 1) return 1;
    std::vector<unsigned char> mask;
    std::vector<float> sums;
    try {
        mask.assign(static_cast<std::size_t>(nnodes), 0);
        sums.assign(static_cast<std::size_t>(nlist), 0.0f);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Listed nodes outside 0 .. nnodes - 1 stay unmarked and keep area 0. The mask saves a list
    // search for each triangle corner.
    for (int j = 0; j < nlist; ++j)
        if (list[j] >= 0 && list[j] < nnodes) mask[list[j]] = 1;
    auto marked = [&](int node) { return node >= 0 && node < nnodes && mask[node]; };
    for (int t = 0; t < ntri; ++t) {
        const int* tr = tris + 3 * t;
        if (!marked(tr[0]) || !marked(tr[1]) || !marked(tr[2])) continue;
        float tc[9];
        kz::gather_tri(tr, coords, tc);
        const float third = kz::tri_area_single(tc) / 3.0f;
        // A selected triangle of area 6 adds 2 to the entry of each corner. The whole list is
        // scanned, so a node listed twice gets its share in both entries and counts twice in the
        // total.
        for (int j = 0; j < nlist; ++j)
            for (int k = 0; k < 3; ++k)
                if (tr[k] == list[j]) sums[j] += third;
    }
    for (int j = 0; j < nlist; ++j) {
        areas[j] = sums[j];
        *total += areas[j];
    }
    return 1;
}

void KZcalc_measure2d_leng(const float* a, const float* b, float* len) { *len = kz::dist_single(a, b, 2); }
void KZcalc_measure2d_lengd(const double* a, const double* b, double* len) {
    *len = kz::root_or_zero(kz::dist_sq(a, b, 2));
}
void KZcalc_measure2d_lengfd(const float* a, const float* b, double* len) {
    *len = kz::root_or_zero(kz::dist_sq(a, b, 2));
}
int KZcalc_measure2d_point2nvect(const float* a, const float* b, float* out) { return kz::point2nvect(a, b, out, 2); }
int KZcalc_measure2d_point2nvectd(const double* a, const double* b, double* out) {
    return kz::point2nvect(a, b, out, 2);
}
int KZcalc_measure2d_point2nvectfd(const float* a, const float* b, double* out) {
    return kz::point2nvect(a, b, out, 2);
}

void KZcalc_measure2d_rotate(const float* deg, const float* centre, float* p) { kz::rotate2d(*deg, centre, p); }
void KZcalc_measure2d_rotated(const double* deg, const double* centre, double* p) { kz::rotate2d(*deg, centre, p); }
void KZcalc_measure2d_rotatefd(const float* deg, const float* centre, double* p) { kz::rotate2d(*deg, centre, p); }

// Here a and b are the slope and intercept of the line, single numbers passed by pointer, not
// points as in the length functions.
void KZcalc_measure2d_linpoint_leng(const float* a, const float* b, const float* p, float* len) {
    *len = static_cast<float>(kz::linpoint(*a, *b, p[0], p[1]));
}
void KZcalc_measure2d_linpoint_lengd(const double* a, const double* b, const double* p, double* len) {
    *len = kz::linpoint(*a, *b, p[0], p[1]);
}
void KZcalc_measure2d_linpoint_lengfd(const float* a, const float* b, const float* p, double* len) {
    *len = kz::linpoint(*a, *b, p[0], p[1]);
}
