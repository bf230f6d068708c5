/*
 * Finds landmarks on a bone surface from listed mesh nodes, a point cloud and a given axis.
 * KZcalc_bone_head fits a centre to the rounded end of the bone and writes it with the mean and
 * variance of the radii; KZcalc_bone_neck expects a centre and those two values in the same order
 * and follows the surface away from it. KZcalc_trochanter looks for the bulge farthest from the
 * axis, and KZcalc_bone_head_rev moves a point onto a line. They share no state, only the small
 * axis and distance helpers. A result of -1 means that the input did not determine the landmark.
 */
#include "KZcalc_femur.h"

#include <cmath>
#include <vector>

namespace kz {
namespace {

// Line through p0 along d, where dd is the squared length of d. The direction need not be a unit
// vector; parameters along the axis count in lengths of d.
struct Axis {
    float p0[3];
    double d[3];
    double dd;
};

// A null direction is accepted here. Callers check dd > 0 before they use axis_t or axis_distance,
// which divide by it.
Axis make_axis(const double* d, const double* p0) {
    Axis a;
    for (int j = 0; j < 3; j++) {
        a.p0[j] = static_cast<float>(p0[j]);
        a.d[j] = d[j];
    }
    a.dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return a;
}

// Parameter of the foot of p on the axis, rounded to single precision.
float axis_t(const Axis& a, const float* p) {
    double s = 0;
    for (int j = 0; j < 3; j++) s += static_cast<float>(p[j] - a.p0[j]) * a.d[j];
    return static_cast<float>(s / a.dd);
}

// Distance from p to its foot on the axis, with the foot rounded to single precision as well.
float axis_distance(const Axis& a, const float* p) {
    const float t = axis_t(a, p);
    float s = 0;
    for (int j = 0; j < 3; j++) {
        const float foot = static_cast<float>(a.p0[j] + t * a.d[j]);
        s += (p[j] - foot) * (p[j] - foot);
    }
    return std::sqrt(s);
}

float dist2(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Visits the listed nodes, then the cloud points.
template <class F>
void each_point(const float* coords, int32_t nlist, const int32_t* list, int32_t count, const float* cloud, F f) {
    // The order matters for ties: callers that compare strictly keep the first point met, so a
    // listed node wins over an equally distant cloud point.
    for (int32_t i = 0; i < nlist; i++) f(coords + 3 * static_cast<int64_t>(list[i]));
    for (int32_t i = 0; i < count; i++) f(cloud + 3 * static_cast<int64_t>(i));
}

// Mean and variance of the distances of the sample from a candidate centre.
void radius_stats(const std::vector<const float*>& sample, const float* c, double* m, double* v) {
    // The sample must not be empty, because its size is the divisor. A variance near zero means
    // that the points lie on a sphere about c: radii of 24, 25 and 26 give a mean of 25 and a
    // variance of 2/3.
    std::vector<float> r(sample.size());
    double s = 0;
    for (size_t i = 0; i < sample.size(); i++) {
        r[i] = std::sqrt(dist2(sample[i], c));
        s += r[i];
    }
    const double k = static_cast<double>(sample.size());
    *m = s / k;
    double q = 0;
    for (float ri : r) q += (ri - *m) * (ri - *m);
    *v = q / k;
}

}  // namespace
}  // namespace kz

int KZcalc_bone_head(int32_t count, const float* cloud, const float* coords, int32_t nlist, const int32_t* list,
                     const double* d, const double* p0, float* h, float* c, float* stat) {
    const kz::Axis ax = kz::make_axis(d, p0);
    if (!(ax.dd > 0)) return -1;
    // h is replaced by its foot on the axis, moved back by 15 lengths of d. The caller sees the
    // new h even if a later step returns -1.
    const float th = kz::axis_t(ax, h) - 15;
    for (int j = 0; j < 3; j++) h[j] = static_cast<float>(ax.p0[j] + th * ax.d[j]);
    const float df[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    // Position of a point along d. Points below the level of h, on the side d points away from,
    // are the ones considered for the top.
    auto level = [&](const float* p) { return p[0] * df[0] + p[1] * df[1] + p[2] * df[2]; };
    const float u = level(h);

    // Top point: the farthest from h beyond the start plane.
    float top[3] = {0, 0, 0};
    float far = 0;
    bool found = false;
    kz::each_point(coords, nlist, list, count, cloud, [&](const float* p) {
        if (!(level(p) < u)) return;
        const float s = kz::dist2(p, h);
        if (s > far) {
            far = s;
            for (int j = 0; j < 3; j++) top[j] = p[j];
            found = true;
        }
    });
    if (!found) return -1;

    // Direction into the head: weighted centroid of the points near the top.
    double sx = 0, sy = 0, sz = 0, w = 0;
    kz::each_point(coords, nlist, list, count, cloud, [&](const float* p) {
        if (!(level(p) < u)) return;
        const float s = kz::dist2(p, top);
        // Only points within 30 of the top count (900 is the square). The weight is the squared
        // distance, so the top itself adds nothing and the outer points steer the direction most.
        if (!(s < 900)) return;
        sx += static_cast<double>(p[0]) * s;
        sy += static_cast<double>(p[1]) * s;
        sz += static_cast<double>(p[2]) * s;
        w += s;
    });
    // Fails when no other point lies near the top, which would leave no direction to follow.
    if (!(w > 0)) return -1;
    const double dv[3] = {sx / w - top[0], sy / w - top[1], sz / w - top[2]};
    const double dl = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
    if (!(dl > 0)) return -1;
    const float dh[3] = {static_cast<float>(dv[0] / dl), static_cast<float>(dv[1] / dl), static_cast<float>(dv[2] / dl)};

    float centre[3] = {top[0], top[1], top[2]};
    float rho = 40;
    float best_c[3] = {0, 0, 0};
    double best_m = 0, best_v = 0;
    // The first pass samples the cloud within 40 of the top. The second samples again around the
    // centre just found, with the radius that pass measured, which drops points belonging to other
    // parts of the bone. The listed nodes are not used in this fit.
    for (int pass = 0; pass < 2; pass++) {
        std::vector<const float*> sample;
        for (int32_t i = 0; i < count; i++) {
            const float* p = cloud + 3 * static_cast<int64_t>(i);
            if (kz::dist2(p, centre) < rho * rho) sample.push_back(p);
        }
        if (sample.empty()) return -1;
        // Reset in each pass, because variances from different samples are not comparable.
        double bv = 1e10;
        auto consider = [&](const float* cand) {
            double m, v;
            kz::radius_stats(sample, cand, &m, &v);
            if (v < bv) {
                bv = v;
                best_m = m;
                best_v = v;
                for (int j = 0; j < 3; j++) best_c[j] = cand[j];
            }
        };
        // Coarse search: 20 candidates along the inward direction, 10 to 29 from the top.
        for (int s = 10; s <= 29; s++) {
            const float cand[3] = {top[0] + s * dh[0], top[1] + s * dh[1], top[2] + s * dh[2]};
            consider(cand);
        }
        // Fine search: 11 x 11 x 11 candidates at unit steps around the best coarse one. The copy
        // is needed because consider overwrites best_c while the loops run.
        const float b[3] = {best_c[0], best_c[1], best_c[2]};
        for (int i = -5; i <= 5; i++)
            for (int j = -5; j <= 5; j++)
                for (int l = -5; l <= 5; l++) {
                    const float cand[3] = {b[0] + i, b[1] + j, b[2] + l};
                    consider(cand);
                }
        // Mean radius plus two standard deviations: a mean of 24 and a variance of 1 give 26.
        const float reach = static_cast<float>(2 * std::sqrt(best_v) + best_m);
        if (pass == 1) {
            // After the last search the centre becomes the mean of the sample points within reach.
            // The mean and variance returned in stat are still those measured from the searched
            // centre.
            float s[3] = {0, 0, 0};
            int64_t k = 0;
            for (const float* p : sample) {
                if (std::sqrt(kz::dist2(p, best_c)) < reach) {
                    for (int j = 0; j < 3; j++) s[j] += p[j];
                    k++;
                }
            }
            // With every radius equal the band is empty; the searched centre stands.
            if (k > 0)
                for (int j = 0; j < 3; j++) best_c[j] = static_cast<float>(s[j] / static_cast<double>(k));
        }
        for (int j = 0; j < 3; j++) centre[j] = best_c[j];
        rho = reach;
    }
    for (int j = 0; j < 3; j++) c[j] = best_c[j];
    stat[0] = static_cast<float>(best_m);
    stat[1] = static_cast<float>(best_v);
    return 1;
}

int KZcalc_bone_neck(int32_t /*count*/, const float* /*cloud*/, const float* coords, int32_t nlist,
                     const int32_t* list, double* vectors, const double* parts, float* a, const float* c,
                     const float* stat, float* n) {
    const double* p0 = parts;
    const double* d = vectors;
    // The axis runs through the first point of parts along the first vector; the point stored at
    // offset 18 is projected onto it.
    const double* q = parts + 18;
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(dd > 0)) return -1;
    // The foot of q on the axis, moved back by 15 lengths of d. It is written to a at once, so a
    // is set even when a later step returns -1.
    const double t = ((q[0] - p0[0]) * d[0] + (q[1] - p0[1]) * d[1] + (q[2] - p0[2]) * d[2]) / dd - 15;
    float av[3];
    for (int j = 0; j < 3; j++) av[j] = static_cast<float>(p0[j] + t * d[j]);
    for (int j = 0; j < 3; j++) a[j] = av[j];
    const float cc[3] = {c[0], c[1], c[2]};
    // The shell starts where the fitted sphere ends, at the mean plus two standard deviations, and
    // is 10 thick. A mean of 24 and a variance of 1 give radii 26 and 36, compared below as
    // squares, 676 and 1296.
    const float r1 = 2 * std::sqrt(stat[1]) + stat[0], r2 = r1 + 10;
    auto unit = [](const float* from, const float* to, float* out) {
        const float v[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const double l = std::sqrt(static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        if (!(l > 0)) return false;
        for (int j = 0; j < 3; j++) out[j] = static_cast<float>(v[j] / l);
        return true;
    };
    float u[3];
    // The first guess points from the centre to the axis point; the passes below refine it.
    if (!unit(cc, av, u)) return -1;
    float nv[3] = {0, 0, 0};
    for (int pass = 0; pass < 2; pass++) {
        double s[3] = {0, 0, 0};
        int64_t k = 0;
        for (int32_t i = 0; i < nlist; i++) {
            const float* p = coords + 3 * static_cast<int64_t>(list[i]);
            const float r = kz::dist2(p, cc);
            if (!(r1 * r1 < r && r < r2 * r2)) continue;
            float e[3];
            // Keeps nodes within 45 degrees of the current direction, 0.707107 being the cosine.
            if (!unit(cc, p, e) || !(e[0] * u[0] + e[1] * u[1] + e[2] * u[2] > 0.707107f)) continue;
            for (int j = 0; j < 3; j++) s[j] += p[j];
            k++;
        }
        if (k == 0) return -1;
        for (int j = 0; j < 3; j++) nv[j] = static_cast<float>(s[j] / static_cast<double>(k));
        // The mean of the selected nodes gives the new direction. The second pass repeats the
        // selection with the cone turned to it, so the result depends less on the first guess.
        if (!unit(cc, nv, u)) return -1;
    }
    // vectors and n are written only after both passes have succeeded. n lies 25 beyond the mean
    // of the selected nodes.
    for (int j = 0; j < 3; j++) {
        vectors[6 + j] = u[j];
        n[j] = nv[j] + 25 * u[j];
    }
    return 1;
}

// Replaces p by its projection on the line through o parallel to the segment; t is not limited to
// the segment's length. For a segment from (0,0,0) to (0,0,2), o = (1,1,0) and p = (4,5,6), t = 12
// / 4 = 3 and p becomes (1,1,6). A null segment leaves p as it was.
int KZcalc_bone_head_rev(float* p, const double* seg, const float* o) {
    const float e[3] = {static_cast<float>(seg[3] - seg[0]), static_cast<float>(seg[4] - seg[1]),
                        static_cast<float>(seg[5] - seg[2])};
    const float ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    if (!(ee > 0)) return -1;
    const float t = ((p[0] - o[0]) * e[0] + (p[1] - o[1]) * e[1] + (p[2] - o[2]) * e[2]) / ee;
    for (int j = 0; j < 3; j++) p[j] = o[j] + t * e[j];
    return 1;
}

int KZcalc_trochanter(int32_t count, const float* cloud, const float* coords, const int32_t* dims, int32_t nlist,
                      const int32_t* list, const double* d, const double* p0, float* g) {
    // Nodes have to be numbered slice by slice, nx * ny to a slice, since the slice of a node is
    // found by dividing its number by that product.
    const int64_t nx = dims[0], ny = dims[1], nz = dims[2];
    // The peak search starts at slice 10.
    if (nx < 1 || ny < 1 || nz < 11) return -1;
    const kz::Axis ax = kz::make_axis(d, p0);
    if (!(ax.dd > 0)) return -1;
    const int64_t plane = nx * ny;
    const float gc[3] = {g[0], g[1], g[2]};
    std::vector<float> r(nz, 1e-10f), s(nz), rx(nz, 0), ry(nz, 0);
    std::vector<unsigned char> has(nz, 0);
    for (int32_t i = 0; i < nlist; i++) {
        const int64_t node = list[i];
        if (node < 0 || node >= plane * nz) continue;
        const float* p = coords + 3 * node;
        // Only nodes within 60 of the incoming g are considered.
        if (!(kz::dist2(p, gc) < 3600)) continue;
        const int64_t k = node / plane;
        const float dist = kz::axis_distance(ax, p);
        // Each slice keeps its node farthest from the axis. The has flag tells a slice with such a
        // node from one that still holds the starting value.
        if (dist > r[k]) {
            r[k] = dist;
            rx[k] = p[0];
            ry[k] = p[1];
            has[k] = 1;
        }
    }
    // Averaging over three neighbouring slices, or two at the ends, keeps a single rough slice
    // from passing for the peak.
    for (int64_t k = 1; k + 1 < nz; k++) s[k] = (r[k - 1] + r[k] + r[k + 1]) / 3;
    s[0] = (r[0] + r[1]) * 0.5f;
    s[nz - 1] = (r[nz - 2] + r[nz - 1]) * 0.5f;
    int64_t peak = 10;
    // The test reads two slices ahead, so the search needs at least 13 slices. It takes the first
    // slice with a mean distance above 20 that is no lower than the one before and higher than the
    // next two: in 21, 24, 26, 25, 23 that is 26. If none qualifies, slice nz - 2 is used.
    if (nz >= 13) {
        peak = nz - 2;
        for (int64_t k = 10; k <= nz - 3; k++) {
            if (s[k] > 20 && s[k] >= s[k - 1] && s[k] > s[k + 1] && s[k] > s[k + 2]) {
                peak = k;
                break;
            }
        }
    }
    if (!has[peak]) return -1;
    // x and y come from the farthest node and z from the first node of the slice, which relies on
    // all nodes of a slice having the same z.
    const float t[3] = {rx[peak], ry[peak], coords[3 * (peak * plane) + 2]};

    // The ten nearest cloud points within 100, nearest first; ties keep the earlier point first.
    float slot_d[10];
    int32_t slot_i[10];
    for (int k = 0; k < 10; k++) {
        slot_d[k] = 10000;
        slot_i[k] = -1;
    }
    for (int32_t i = 0; i < count; i++) {
        const float dd = kz::dist2(cloud + 3 * static_cast<int64_t>(i), t);
        if (!(dd < 10000)) continue;
        int pos = 0;
        while (pos < 10 && slot_i[pos] >= 0 && slot_d[pos] <= dd) pos++;
        if (pos == 10 || !(dd < slot_d[pos])) continue;
        // Moves the farther entries down one slot to make room; the tenth drops out.
        for (int k = 9; k > pos; k--) {
            slot_d[k] = slot_d[k - 1];
            slot_i[k] = slot_i[k - 1];
        }
        slot_d[pos] = dd;
        slot_i[pos] = i;
    }
    // Among these neighbours the cloud point farthest from the axis is chosen, so the result is a
    // cloud point and not a mesh node.
    float best = 0;
    int32_t pick = -1;
    for (int k = 0; k < 10; k++) {
        if (slot_i[k] < 0) continue;
        const float dist = kz::axis_distance(ax, cloud + 3 * static_cast<int64_t>(slot_i[k]));
        if (dist > best) {
            best = dist;
            pick = slot_i[k];
        }
    }
    // With no cloud point within 100 of the peak, g keeps its incoming value and the result is
    // still 1.
    if (pick >= 0)
        for (int j = 0; j < 3; j++) g[j] = cloud[3 * static_cast<int64_t>(pick) + j];
    return 1;
}
