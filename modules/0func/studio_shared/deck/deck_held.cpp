// Whether what is held at a model's nodes holds each of its parts (KZdeck_loose_part): the solver's rule, which the
// programs that make a model check before its deck is written.
#include <algorithm>
#include <cmath>

#include "KZdeck.h"

namespace {

// Eigenvalues of a symmetric n x n matrix (row-major, destroyed) by Jacobi rotations.
std::vector<double> eigenvalues(std::vector<double> a, int n) {
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0, diag = 0;
        for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q) (p == q ? diag : off) += a[p * n + q] * a[p * n + q];
        if (off <= 1e-30 * diag || off == 0) break;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) {
                if (a[p * n + q] == 0) continue;
                const double theta = (a[q * n + q] - a[p * n + p]) / (2 * a[p * n + q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
                for (int k = 0; k < n; ++k) {
                    const double kp = a[k * n + p], kq = a[k * n + q];
                    a[k * n + p] = c * kp - sn * kq;
                    a[k * n + q] = sn * kp + c * kq;
                }
                for (int k = 0; k < n; ++k) {
                    const double pk = a[p * n + k], qk = a[q * n + k];
                    a[p * n + k] = c * pk - sn * qk;
                    a[q * n + k] = sn * pk + c * qk;
                }
            }
    }
    std::vector<double> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) v[k] = a[k * n + k];
    return v;
}

}  // namespace

bool KZdeck_loose_part(const KdeckModel& m, const std::vector<unsigned char>& held_at, KdeckLoosePart* loose) {
    const size_t n = m.coords.size() / 3;
    std::vector<int32_t> parent(n);
    for (size_t i = 0; i < n; ++i) parent[i] = static_cast<int32_t>(i);
    auto root = [&](int32_t a) {
        while (parent[a] != a) a = parent[a] = parent[parent[a]];
        return a;
    };
    auto join = [&](const std::vector<int32_t>& list, size_t per) {
        for (size_t k = 0; k + per <= list.size(); k += per)
            for (size_t j = 1; j < per; ++j) parent[root(list[k + j])] = root(list[k]);
    };
    join(m.solids, 4);
    for (size_t e = 0; e < m.shell_thickness.size(); ++e)
        if (m.shell_thickness[e] > 0) join({m.shells.begin() + 3 * e, m.shells.begin() + 3 * e + 3}, 3);
    join(m.trusses, 2);
    join(m.tie_pairs, 2);
    std::vector<char> used(n, 0);
    for (int32_t v : m.solids) used[v] = 1;
    for (int32_t v : m.trusses) used[v] = 1;
    for (size_t e = 0; e < m.shell_thickness.size(); ++e)
        if (m.shell_thickness[e] > 0)
            for (int k = 0; k < 3; ++k) used[m.shells[3 * e + k]] = 1;
    // per part: its centre and size, then the constraint rows on its rigid motions (6 x 6 normal matrix)
    struct Part {
        double c[3] = {0, 0, 0}, lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        int64_t count = 0;
        double mat[36] = {};  // of the constraints
        double all[36] = {};  // of every node's translations: the motions that move the part at all
        std::vector<int32_t> nodes;
    };
    std::vector<int32_t> part_of(n, -1), roots;
    std::vector<Part> parts;
    for (size_t i = 0; i < n; ++i) {
        if (!used[i]) continue;
        const int32_t r = root(static_cast<int32_t>(i));
        if (part_of[r] < 0) part_of[r] = static_cast<int32_t>(parts.size()), parts.emplace_back();
        Part& p = parts[part_of[r]];
        part_of[i] = part_of[r];
        ++p.count;
        if (p.nodes.size() < 20) p.nodes.push_back(static_cast<int32_t>(i + 1));
        for (int k = 0; k < 3; ++k) {
            const double x = m.coords[3 * i + k];
            p.c[k] += x;
            p.lo[k] = std::min(p.lo[k], x), p.hi[k] = std::max(p.hi[k], x);
        }
    }
    for (Part& p : parts)
        for (double& v : p.c) v /= static_cast<double>(p.count);
    for (size_t i = 0; i < n; ++i) {
        if (part_of[i] < 0) continue;
        Part& p = parts[part_of[i]];
        const double size = std::max({p.hi[0] - p.lo[0], p.hi[1] - p.lo[1], p.hi[2] - p.lo[2], 1e-30});
        double x[3];
        for (int k = 0; k < 3; ++k) x[k] = (m.coords[3 * i + k] - p.c[k]) / size;
        for (int d = 0; d < 6; ++d) {
            const bool held = i < held_at.size() && (held_at[i] & (1u << d));
            if (!held && d >= 3) continue;
            double r[6] = {0, 0, 0, 0, 0, 0};
            if (d < 3) {
                // the motion a + w x p along axis d: a_d + (p x e_d) . w
                r[d] = 1;
                const double e[3] = {d == 0 ? 1.0 : 0.0, d == 1 ? 1.0 : 0.0, d == 2 ? 1.0 : 0.0};
                r[3] = x[1] * e[2] - x[2] * e[1], r[4] = x[2] * e[0] - x[0] * e[2], r[5] = x[0] * e[1] - x[1] * e[0];
            } else {
                r[d] = 1;
            }
            for (int a = 0; a < 6; ++a)
                for (int b = 0; b < 6; ++b) {
                    if (held) p.mat[6 * a + b] += r[a] * r[b];
                    if (d < 3) p.all[6 * a + b] += r[a] * r[b];
                }
        }
    }
    // the rank of a normal matrix: its eigenvalues above a share of the largest
    auto rank = [](const double* mat, double top) {
        const std::vector<double> ev = eigenvalues(std::vector<double>(mat, mat + 36), 6);
        return static_cast<int>(std::count_if(ev.begin(), ev.end(), [&](double v) { return v > 1e-9 * top; }));
    };
    for (const Part& p : parts) {
        // a line of nodes (truss bars) has no motion in turning about itself: only motions that move nodes count
        const std::vector<double> ev = eigenvalues(std::vector<double>(p.all, p.all + 36), 6);
        const double scale = *std::max_element(ev.begin(), ev.end());
        const double top = *std::max_element(p.mat, p.mat + 36);
        const int free_motions = rank(p.all, scale) - rank(p.mat, scale);
        if (top > 0 && free_motions <= 0) continue;
        loose->nodes = p.count;
        loose->first = p.nodes;
        loose->unheld = top == 0;
        loose->free_motions = free_motions;
        loose->free_axes = 0;
        for (int d = 0; d < 6; ++d)
            if (p.mat[7 * d] <= 1e-9 * scale && p.all[7 * d] > 1e-9 * scale) loose->free_axes |= 1u << d;
        return true;
    }
    return false;
}
