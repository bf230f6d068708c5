/*
 * Reduces number arrays to a range, mean, deviation or nearest index, and fits straight lines by
 * least squares. The two-coordinate fits share line_fit and differ only in which array serves as
 * abscissa. The node fits gather sums in ZSums and hand them to z_line, which gives x and y as
 * linear functions of z. Fits return 1, or -1 with the coefficients unwritten when the determinant
 * is nearly zero.
 */
#include "KZcalc_stat.h"

#include <cmath>
#include <vector>

// Largest minus smallest value, so -3 and 5 give 8; an empty array gives 0.
void KZcalc_array_fabs(int32_t n, const float* v, float* range) {
    *range = 0;
    if (n < 1) return;
    float lo = v[0], hi = v[0];
    for (int32_t i = 1; i < n; i++) {
        if (v[i] < lo) lo = v[i];
        if (v[i] > hi) hi = v[i];
    }
    *range = std::fabs(hi - lo);
}

void KZcalc_array_average(int32_t n, const float* v, float* mean) {
    *mean = 0;
    if (n < 1) return;
    float s = 0;
    for (int32_t i = 0; i < n; i++) s += v[i];
    *mean = s / static_cast<float>(n);
}

// Divides by n, not n - 1: the values 2 and 4 give mean 3 and deviation 1.
void KZcalc_array_stddeflect(int32_t n, const float* v, float* mean, float* dev) {
    *mean = 0;
    *dev = 0;
    if (n < 1) return;
    float s = 0;
    for (int32_t i = 0; i < n; i++) s += v[i];
    const float m = s / static_cast<float>(n);
    float q = 0;
    for (int32_t i = 0; i < n; i++) q += (m - v[i]) * (m - v[i]);
    *mean = m;
    *dev = std::sqrt(q / static_cast<float>(n));
}

// Walks forward only while the distance to the target shrinks, so the values must be in order for
// the result to be the nearest. For 1, 4, 9 and target 5 the distances 4, 1, 4 stop the walk at
// index 1.
void KZcalc_array_nearist(int32_t n, const float* v, const float* target, int32_t* index) {
    *index = 0;
    if (n <= 1) return;
    const float t = *target;
    float e = std::fabs(v[0] - t);
    for (int32_t i = 1; i < n; i++) {
        const float f = std::fabs(v[i] - t);
        // An equal distance also stops the walk, so the earlier of two equally near entries is
        // kept.
        if (!(f < e)) break;
        *index = i;
        e = f;
    }
}

namespace kz {
namespace {

// ordinate = a * abscissa + b.
int line_fit(int32_t n, const double* abscissa, const double* ordinate, double* a, double* b) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int32_t i = 0; i < n; i++) {
        sx += abscissa[i];
        sy += ordinate[i];
        sxx += abscissa[i] * abscissa[i];
        sxy += abscissa[i] * ordinate[i];
    }
    const double dn = n > 0 ? n : 0;
    // Determinant of the normal equations, zero for fewer than two points or equal abscissae.
    // Points (0,1) and (1,3) give d = 1, a = 2, b = 1.
    const double d = dn * sxx - sx * sx;
    if (std::fabs(d) < 1e-20) return -1;
    *a = (dn * sxy - sx * sy) / d;
    *b = (sxx * sy - sx * sxy) / d;
    return 1;
}

struct ZSums {
    double n = 0, x = 0, y = 0, z = 0, zz = 0, xz = 0, yz = 0;
};

int z_line(const ZSums& s, double* ax, double* ay, double* bx, double* by) {
    const double d = s.n * s.zz - s.z * s.z;
    if (std::fabs(d) < 1e-20) return -1;
    *ax = (s.n * s.xz - s.x * s.z) / d;
    *bx = (s.x * s.zz - s.z * s.xz) / d;
    *ay = (s.n * s.yz - s.y * s.z) / d;
    *by = (s.y * s.zz - s.z * s.yz) / d;
    return 1;
}

}  // namespace
}  // namespace kz

int KZcalc_least_square(int32_t n, const double* x, const double* y, double* a, double* b) {
    return kz::line_fit(n, x, y, a, b);
}
int KZcalc_least_square_xz(int32_t n, const double* x, const double* z, double* a, double* b) {
    return kz::line_fit(n, z, x, a, b);
}
int KZcalc_least_square_yz(int32_t n, const double* y, const double* z, double* a, double* b) {
    return kz::line_fit(n, z, y, a, b);
}

int KZcalc_least_square_3dz(int32_t n, const float* p, double* ax, double* ay, double* bx, double* by) {
    kz::ZSums s;
    for (int64_t i = 0; i < n; i++) {
        const float x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];
        s.n += 1;
        s.x += x;
        s.y += y;
        s.z += z;
        // The products are formed from floats and only the sums are double.
        s.zz += z * z;
        s.xz += x * z;
        s.yz += y * z;
    }
    return kz::z_line(s, ax, ay, bx, by);
}

// Fits the line to centroids of slices taken along d, within a window set by p and the lowest
// listed nodes.
int KZcalc_least_square_3dz2(const float* coords, int32_t /*nnode*/, int32_t n, const int32_t* list,
                             const double* d, const float* p, double* ax, double* ay, double* bx, double* by) {
    // The limits below are in units of this projection, so they are lengths only when d is a unit
    // vector.
    const float df[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    auto proj = [&](const float* q) { return df[0] * q[0] + df[1] * q[1] + df[2] * q[2]; };
    if (n < 0) n = 0;

    float zmin = 1e10f;
    for (int32_t i = 0; i < n; i++) {
        const float z = coords[3 * static_cast<int64_t>(list[i]) + 2];
        if (z < zmin) zmin = z;
    }
    float b = 1e10f;
    for (int32_t i = 0; i < n; i++) {
        const float* q = coords + 3 * static_cast<int64_t>(list[i]);
        // Exact comparison works because zmin was copied from one of these same coordinates.
        if (q[2] == zmin) {
            const float t = proj(q);
            if (t < b) b = t;
        }
    }
    float v = proj(p);
    // Window [v, w] from start 0: b = 100 gives 25 to 60, b = 30 stays 0 to 30, b = 10 gives -20
    // to 10.
    const float w = (b - v > 60) ? v + 60 : b;
    if (w - v > 40)
        v = v + 25;
    else if (w - v < 20)
        v = v - 20;

    std::vector<int32_t> sel;
    std::vector<float> tsel;
    for (int32_t i = 0; i < n; i++) {
        const float t = proj(coords + 3 * static_cast<int64_t>(list[i]));
        if (v <= t && t <= w) {
            sel.push_back(list[i]);
            tsel.push_back(t);
        }
    }

    kz::ZSums s;
    const double span = static_cast<double>(w - v) * 0.5 + 0.5;
    const int64_t m = span > 0 ? static_cast<int64_t>(span) : 0;
    // Slices are 4 wide and step by 2, so neighbours overlap by half. Only those wholly inside the
    // window count: for 25 to 60, j = 1 (25 to 29) through j = 16 (55 to 59).
    for (int64_t j = 0; j <= m; j++) {
        const float lower = static_cast<float>(v + 2.0 * static_cast<double>(j - 1));
        const float upper = static_cast<float>(v + 2.0 * static_cast<double>(j + 1));
        if (lower < v || upper > w) continue;
        double cx = 0, cy = 0, cz = 0;
        int64_t cnt = 0;
        for (size_t k = 0; k < sel.size(); k++) {
            if (lower <= tsel[k] && tsel[k] <= upper) {
                const float* q = coords + 3 * static_cast<int64_t>(sel[k]);
                cx += q[0];
                cy += q[1];
                cz += q[2];
                cnt++;
            }
        }
        if (cnt == 0) continue;
        cx /= cnt;
        cy /= cnt;
        cz /= cnt;
        // Each occupied slice adds one centroid of equal weight, however many nodes it holds.
        s.n += 1;
        s.x += cx;
        s.y += cy;
        s.z += cz;
        s.zz += cz * cz;
        s.xz += cx * cz;
        s.yz += cy * cz;
    }
    return kz::z_line(s, ax, ay, bx, by);
}
