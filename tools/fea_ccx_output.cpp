// ccx's printed results (the ".dat" file of the translated input) into the result files: displacements, loads
// and constraint forces per node; per element the principal stresses and strains with their directions, the
// strain energy density and the equivalent stress. Tetrahedra have one integration point, so their values are
// the element's own; a shell's two integration points through its thickness give its surfaces (extrapolated
// linearly) and its middle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fea_core.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "futil/KZfutil.h"
#include "threads/threads.h"

namespace kz::tools {

namespace {

// A linear tetrahedron's shape-function gradients (g[i], node i of t) and its volume: the edges from node 0 are the
// rows of J, the gradients of nodes 1-3 the columns of J's inverse (each the cross product of the other two rows
// over the determinant), node 0's minus their sum.
double tet_gradients(const KdeckModel& m, const int32_t* t, double g[4][3]) {
    auto at = [&](int32_t n, int k) { return static_cast<double>(m.coords[3 * static_cast<size_t>(n) + k]); };
    double j[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) j[r][k] = at(t[r + 1], k) - at(t[0], k);
    const double det = j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
                       j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
                       j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
    for (int i = 0; i < 3; ++i) {
        const double* a = j[(i + 1) % 3];
        const double* b = j[(i + 2) % 3];
        g[i + 1][0] = (a[1] * b[2] - a[2] * b[1]) / det;
        g[i + 1][1] = (a[2] * b[0] - a[0] * b[2]) / det;
        g[i + 1][2] = (a[0] * b[1] - a[1] * b[0]) / det;
    }
    for (int k = 0; k < 3; ++k) g[0][k] = -(g[1][k] + g[2][k] + g[3][k]);
    return std::fabs(det) / 6;
}

// One step's printed blocks.
struct StepData {
    std::vector<double> u;                  // 3 per node
    std::vector<char> u_seen;
    std::vector<int32_t> rf_node;           // 1-based
    std::vector<double> rf;                 // 3 per entry
    std::vector<double> so_s, so_e;         // 6 per solid
    std::vector<double> sh_s, sh_e;         // 12 per shell: 6 per integration point
    int64_t so_seen = 0, sh_seen = 0;
};

bool numbers(std::string_view line, double* v, int n, size_t* end = nullptr) {
    const char* p = line.data();
    const char* e = p + line.size();
    for (int k = 0; k < n; ++k) {
        while (p < e && *p == ' ') ++p;
        const auto r = std::from_chars(p, e, v[k]);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
    }
    if (end) *end = static_cast<size_t>(p - line.data());
    return true;
}

// Eigenvalues (descending) and unit eigenvectors (rows) of a symmetric 3 x 3 matrix by Jacobi rotations.
void eigen(const double s[6], double val[3], double vec[3][3]) {
    double a[3][3] = {{s[0], s[3], s[4]}, {s[3], s[1], s[5]}, {s[4], s[5], s[2]}};
    double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-30 * diag || off == 0.0) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - sn * akq;
                    a[k][q] = sn * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - sn * aqk;
                    a[q][k] = sn * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - sn * vkq;
                    v[k][q] = sn * vkp + c * vkq;
                }
            }
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return a[i][i] > a[j][j]; });
    for (int k = 0; k < 3; ++k) {
        val[k] = a[order[k]][order[k]];
        for (int j = 0; j < 3; ++j) vec[k][j] = v[j][order[k]];
    }
}

std::string fmt_g(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3g", v);
    return b;
}

double mises(const double s[6]) {
    const double a = s[0] - s[1], b = s[1] - s[2], c = s[2] - s[0];
    return std::sqrt(0.5 * (a * a + b * b + c * c) + 3 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}
// Half the double contraction of stress and strain (tensor shear components).
double energy(const double s[6], const double e[6]) {
    return 0.5 * (s[0] * e[0] + s[1] * e[1] + s[2] * e[2] + 2 * (s[3] * e[3] + s[4] * e[4] + s[5] * e[5]));
}

// The 21 values of a solid.
void solid_values(const double s[6], const double e[6], float* out) {
    double sv[3], sd[3][3], ev[3], ed[3][3];
    eigen(s, sv, sd);
    eigen(e, ev, ed);
    std::fill(out, out + 21, 0.0f);
    for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<float>(sv[k]);
        for (int j = 0; j < 3; ++j) out[3 + 3 * k + j] = static_cast<float>(sd[k][j]);
        out[12 + k] = static_cast<float>(ev[k]);
    }
    out[15] = static_cast<float>(energy(s, e));
    out[19] = static_cast<float>(mises(s));
}

// The in-plane components (11, 22, 12) of a global tensor in the frame e1, e2.
void in_plane(const double t[6], const double e1[3], const double e2[3], double out[3]) {
    auto tv = [&](const double a[3], const double b[3]) {
        const double ta[3] = {t[0] * a[0] + t[3] * a[1] + t[4] * a[2], t[3] * a[0] + t[1] * a[1] + t[5] * a[2],
                              t[4] * a[0] + t[5] * a[1] + t[2] * a[2]};
        return ta[0] * b[0] + ta[1] * b[1] + ta[2] * b[2];
    };
    out[0] = tv(e1, e1);
    out[1] = tv(e2, e2);
    out[2] = tv(e1, e2);
}

// A tensor given by its components (11, 22, 33, 12, 13, 23) in the orthonormal frame f[0], f[1], f[2] in global
// components (xx, yy, zz, xy, xz, yz): the sum over the frame's pairs of a_ab (f_a x f_b).
void to_global(const double a[6], const double* const f[3], double out[6]) {
    static const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    const double full[3][3] = {{a[0], a[3], a[4]}, {a[3], a[1], a[5]}, {a[4], a[5], a[2]}};
    for (int q = 0; q < 6; ++q) {
        const int i = ij[q][0], j = ij[q][1];
        double v = 0;
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < 3; ++r) v += full[p][r] * f[p][i] * f[r][j];
        out[q] = v;
    }
}

// The frame in which ccx prints a shell's stresses and strains: the normal n by the node order, the first axis the
// global x axis projected onto the shell's plane (the global z axis when x lies along the normal: ccx switches
// where the projection is shorter than about 3e-5), the second n x the first.
void ccx_shell_frame(const double p[3][3], double f[3][3]) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) a[k] = p[1][k] - p[0][k], b[k] = p[2][k] - p[0][k];
    double* n = f[2];
    n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2], n[2] = a[0] * b[1] - a[1] * b[0];
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) n[k] /= ln;
    auto project = [&](int axis, double* out) {
        for (int k = 0; k < 3; ++k) out[k] = (k == axis ? 1.0 : 0.0) - n[axis] * n[k];
        return std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    };
    double len = project(0, f[0]);
    if (len < 3e-5) len = project(2, f[0]);
    for (int k = 0; k < 3; ++k) f[0][k] /= len;
    f[1][0] = n[1] * f[0][2] - n[2] * f[0][1], f[1][1] = n[2] * f[0][0] - n[0] * f[0][2];
    f[1][2] = n[0] * f[0][1] - n[1] * f[0][0];
}

// The nine values of a shell layer from its global stress and strain in the shell's frame.
void layer_values(const double s[6], const double e[6], const double e1[3], const double e2[3], float* out) {
    double sp[3], ep[3];
    in_plane(s, e1, e2, sp);
    in_plane(e, e1, e2, ep);
    auto principal = [](const double p[3], double& a, double& b) {
        const double c = 0.5 * (p[0] + p[1]), r = std::hypot(0.5 * (p[0] - p[1]), p[2]);
        a = c + r;
        b = c - r;
    };
    double s1, s2, e1v, e2v;
    principal(sp, s1, s2);
    principal(ep, e1v, e2v);
    const double angle = 0.5 * std::atan2(2 * sp[2], sp[0] - sp[1]) * 180.0 / 3.14159265358979323846;
    const float v[9] = {static_cast<float>(s1), static_cast<float>(s2), static_cast<float>(angle),
                        static_cast<float>(e1v), static_cast<float>(e2v), static_cast<float>(energy(s, e)), 0.0f,
                        static_cast<float>(mises(s)), 0.0f};
    std::memcpy(out, v, sizeof v);
}

// The global stress and strain tensors of a shell without thickness from its nodes' displacements: the constant
// strain of the triangle in its plane, the plane-stress law of its material, the strain across the plane that
// keeps the stress across it zero.
void membrane(const KdeckModel& m, int64_t e, const double* frame, const std::vector<double>& u, double s6[6],
              double e6[6]) {
    const int32_t* t = &m.shells[3 * static_cast<size_t>(e)];
    const double* e1 = frame;
    const double* e2 = frame + 3;
    double x[3], y[3], du[3], dv[3];
    for (int i = 0; i < 3; ++i) {
        double p[3], q[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = m.coords[3 * static_cast<size_t>(t[i]) + k] - m.coords[3 * static_cast<size_t>(t[0]) + k];
            q[k] = u[3 * static_cast<size_t>(t[i]) + k];
        }
        x[i] = p[0] * e1[0] + p[1] * e1[1] + p[2] * e1[2];
        y[i] = p[0] * e2[0] + p[1] * e2[1] + p[2] * e2[2];
        du[i] = q[0] * e1[0] + q[1] * e1[1] + q[2] * e1[2];
        dv[i] = q[0] * e2[0] + q[1] * e2[1] + q[2] * e2[2];
    }
    const double area2 = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    const double b[3] = {y[1] - y[2], y[2] - y[0], y[0] - y[1]}, c[3] = {x[2] - x[1], x[0] - x[2], x[1] - x[0]};
    double e11 = 0, e22 = 0, g12 = 0;
    for (int i = 0; i < 3; ++i) {
        e11 += b[i] * du[i] / area2;
        e22 += c[i] * dv[i] / area2;
        g12 += (c[i] * du[i] + b[i] * dv[i]) / area2;
    }
    const double nu = m.shell_props[9 * static_cast<size_t>(e)], young = m.shell_props[9 * static_cast<size_t>(e) + 1];
    const double k = young / (1 - nu * nu);
    const double s11 = k * (e11 + nu * e22), s22 = k * (e22 + nu * e11), s12 = young / (2 * (1 + nu)) * g12;
    const double e33 = -nu / (1 - nu) * (e11 + e22);
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double* const f[3] = {e1, e2, n};
    const double sl[6] = {s11, s22, 0.0, s12, 0.0, 0.0}, el[6] = {e11, e22, e33, 0.5 * g12, 0.0, 0.0};
    to_global(sl, f, s6);
    to_global(el, f, e6);
}

// The constraint force at a node of a shell with a thickness, from the elements' own nodal forces: ccx expands
// such a shell into a wedge (C3D6) around its nodes, and what it prints at a node whose rotations it holds is short
// of the wedges' forces in a turned frame. So the force at such a node is the sum over its elements of the force
// each exerts on it:
//  - a linear tetrahedron: its volume times its (constant) stress times the gradient of the node's shape function;
//  - a shell: the wedge's nodal forces at its two integration points (the centre of the triangle at -1/sqrt 3 and
//    1/sqrt 3 through the thickness, weight 1/2 each), the wedge's nodes where ccx puts them: the shell's nodes
//    moved by half the thickness either way along the node's normal, the mean of the normals of the node's shells
//    that lie within 20 degrees of the first one's (by element number) and have its thickness (the others taking
//    their own mean likewise); the two wedge nodes' forces are the shell node's;
//  - a truss bar: its tension per strain (a bar of unit section) times its strain along it.
// The force ccx printed at a free degree of freedom is the load there, at a held one the constraint force: these
// forces are the nodal forces of the printed stresses, so at every node they balance the loads as ccx's own do.
void whole_constraint_forces(const KdeckModel& m, const CcxPlan& plan, StepData& d) {
    const size_t nnodes = m.coords.size() / 3, nshell = m.shells.size() / 3;
    std::vector<char> on_shell(nnodes, 0);
    for (size_t e = 0; e < nshell; ++e)
        if (m.shell_thickness[e] > 0)
            for (int k = 0; k < 3; ++k) on_shell[m.shells[3 * e + k]] = 1;
    std::vector<int64_t> entry(nnodes, -1);
    bool any = false;
    for (size_t j = 0; j < d.rf_node.size(); ++j)
        if (on_shell[d.rf_node[j] - 1]) entry[d.rf_node[j] - 1] = static_cast<int64_t>(j), any = true;
    if (!any) return;
    std::vector<double> force(3 * nnodes, 0.0);
    auto add = [&](int32_t node, const double f[3]) {
        if (entry[node] < 0) return;
        for (int k = 0; k < 3; ++k) force[3 * static_cast<size_t>(node) + k] += f[k];
    };
    auto at = [&](int32_t n, int k) { return static_cast<double>(m.coords[3 * static_cast<size_t>(n) + k]); };
    for (size_t e = 0; e < m.solids.size() / 4; ++e) {
        const int32_t* t = &m.solids[4 * e];
        if (entry[t[0]] < 0 && entry[t[1]] < 0 && entry[t[2]] < 0 && entry[t[3]] < 0) continue;
        double g[4][3];
        const double volume = tet_gradients(m, t, g);
        const double* s = &d.so_s[6 * e];
        const double full[3][3] = {{s[0], s[3], s[4]}, {s[3], s[1], s[5]}, {s[4], s[5], s[2]}};
        for (int i = 0; i < 4; ++i) {
            double f[3];
            for (int k = 0; k < 3; ++k) f[k] = volume * (full[k][0] * g[i][0] + full[k][1] * g[i][1] + full[k][2] * g[i][2]);
            add(t[i], f);
        }
    }
    // the shells' unit normals by their node order, and at each corner the normal ccx expands it along
    std::vector<double> normal(3 * nshell, 0.0), corner(9 * nshell, 0.0);
    std::vector<std::vector<std::pair<int64_t, int>>> incident(nnodes);  // per node: (shell, corner), by shell
    for (size_t e = 0; e < nshell; ++e) {
        if (!(m.shell_thickness[e] > 0)) continue;
        const int32_t* t = &m.shells[3 * e];
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) a[k] = at(t[1], k) - at(t[0], k), b[k] = at(t[2], k) - at(t[0], k);
        double* n = &normal[3 * e];
        n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2], n[2] = a[0] * b[1] - a[1] * b[0];
        const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) n[k] /= ln;
        bool needed = false;
        for (int c = 0; c < 3; ++c) needed = needed || entry[t[c]] >= 0;
        if (needed)
            for (int c = 0; c < 3; ++c) incident[t[c]].push_back({static_cast<int64_t>(e), c});
    }
    for (size_t i = 0; i < nnodes; ++i) {
        std::vector<std::pair<int64_t, int>>& list = incident[i];
        std::vector<char> done(list.size(), 0);
        for (size_t r = 0; r < list.size(); ++r) {
            if (done[r]) continue;
            const double* ref = &normal[3 * list[r].first];
            const float thick = m.shell_thickness[list[r].first];
            double mean[3] = {0, 0, 0};
            std::vector<size_t> group;
            for (size_t j = r; j < list.size(); ++j) {
                const double* n = &normal[3 * list[j].first];
                if (done[j] || m.shell_thickness[list[j].first] != thick ||
                    !(j == r || n[0] * ref[0] + n[1] * ref[1] + n[2] * ref[2] > 0.939693))
                    continue;
                done[j] = 1;
                group.push_back(j);
                for (int k = 0; k < 3; ++k) mean[k] += n[k];
            }
            const double lm = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
            for (size_t j : group)
                for (int k = 0; k < 3; ++k) corner[9 * list[j].first + 3 * list[j].second + k] = mean[k] / lm;
        }
    }
    const double z_ip = 1 / std::sqrt(3.0);
    for (size_t e = 0; e < nshell; ++e) {
        if (!(m.shell_thickness[e] > 0)) continue;
        const int32_t* t = &m.shells[3 * e];
        if (entry[t[0]] < 0 && entry[t[1]] < 0 && entry[t[2]] < 0) continue;
        double p[3][3];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) p[c][k] = at(t[c], k);
        double frame[3][3];
        ccx_shell_frame(p, frame);
        const double* const f3[3] = {frame[0], frame[1], frame[2]};
        const double h = 0.5 * m.shell_thickness[e];
        // the wedge's nodes: 0-2 below, 3-5 above
        double w[6][3];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) {
                w[c][k] = p[c][k] - h * corner[9 * e + 3 * c + k];
                w[c + 3][k] = p[c][k] + h * corner[9 * e + 3 * c + k];
            }
        double f[3][3] = {};
        for (int ip = 0; ip < 2; ++ip) {
            const double zeta = ip == 0 ? -z_ip : z_ip, l[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
            // the shape functions' derivatives along the natural coordinates (xi, eta, zeta)
            static const double dxi[3] = {-1, 1, 0}, deta[3] = {-1, 0, 1};
            double dn[6][3];
            for (int c = 0; c < 3; ++c) {
                dn[c][0] = dxi[c] * 0.5 * (1 - zeta), dn[c][1] = deta[c] * 0.5 * (1 - zeta), dn[c][2] = -0.5 * l[c];
                dn[c + 3][0] = dxi[c] * 0.5 * (1 + zeta), dn[c + 3][1] = deta[c] * 0.5 * (1 + zeta), dn[c + 3][2] = 0.5 * l[c];
            }
            double j[3][3] = {};
            for (int q = 0; q < 6; ++q)
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k) j[r][k] += dn[q][r] * w[q][k];
            const double det = j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
                               j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
                               j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
            double inv[3][3];  // of J: the columns cross products of J's rows over the determinant
            for (int r = 0; r < 3; ++r) {
                const double* a = j[(r + 1) % 3];
                const double* b = j[(r + 2) % 3];
                inv[0][r] = (a[1] * b[2] - a[2] * b[1]) / det;
                inv[1][r] = (a[2] * b[0] - a[0] * b[2]) / det;
                inv[2][r] = (a[0] * b[1] - a[1] * b[0]) / det;
            }
            double sg[6];
            to_global(&d.sh_s[12 * e + 6 * static_cast<size_t>(ip)], f3, sg);
            const double full[3][3] = {{sg[0], sg[3], sg[4]}, {sg[3], sg[1], sg[5]}, {sg[4], sg[5], sg[2]}};
            const double weight = 0.5 * std::fabs(det);
            for (int q = 0; q < 6; ++q) {
                double g[3];
                for (int k = 0; k < 3; ++k) g[k] = inv[k][0] * dn[q][0] + inv[k][1] * dn[q][1] + inv[k][2] * dn[q][2];
                for (int k = 0; k < 3; ++k)
                    f[q % 3][k] += weight * (full[k][0] * g[0] + full[k][1] * g[1] + full[k][2] * g[2]);
            }
        }
        for (int c = 0; c < 3; ++c) add(t[c], f[c]);
    }
    for (size_t e = 0; e < m.trusses.size() / 2; ++e) {
        const int32_t a = m.trusses[2 * e], b = m.trusses[2 * e + 1];
        if (entry[a] < 0 && entry[b] < 0) continue;
        const size_t g = static_cast<size_t>(m.truss_groups[e] - 1);
        if (g >= plan.truss_modulus.size()) continue;
        double dir[3], len = 0, stretch = 0;
        for (int k = 0; k < 3; ++k) dir[k] = at(b, k) - at(a, k), len += dir[k] * dir[k];
        len = std::sqrt(len);
        for (int k = 0; k < 3; ++k) dir[k] /= len, stretch += (d.u[3 * static_cast<size_t>(b) + k] - d.u[3 * static_cast<size_t>(a) + k]) * dir[k];
        const double tension = plan.truss_modulus[g] * stretch / len;
        double fb[3], fa[3];
        for (int k = 0; k < 3; ++k) fb[k] = tension * dir[k], fa[k] = -fb[k];
        add(a, fa);
        add(b, fb);
    }
    for (size_t i = 0; i < nnodes; ++i)
        if (entry[i] >= 0)
            for (int k = 0; k < 3; ++k) d.rf[3 * static_cast<size_t>(entry[i]) + k] = force[3 * i + k];
}

}  // namespace

std::string residual_unchecked(const KdeckModel& m, const CcxPlan& plan) {
    if (m.solids.empty()) return "the model has no tetrahedra";
    if (plan.thick_shells > 0 && !m.trusses.empty())
        return "the model has shells with a thickness and truss bars, whose stiffness is ccx's own";
    if (plan.thick_shells > 0) return "the model has shells with a thickness, whose stiffness is ccx's own";
    if (!m.trusses.empty()) return "the model has truss bars, whose stiffness is ccx's own";
    if (plan.solid_material.size() != m.solids.size() / 4) return "the tetrahedra's materials are not known";
    return {};
}

std::vector<Residual> solution_residuals(const KdeckModel& m, const CcxPlan& plan, size_t first_step,
                                        const std::vector<const std::vector<double>*>& us) {
    const size_t nnodes = m.coords.size() / 3, nsolid = m.solids.size() / 4, nsteps = us.size();
    // each node's tetrahedra (element and corner) in the elements' order: a node's sums below add the element
    // forces in that order, as one pass over the elements would, whatever the threads
    std::vector<int64_t> first(nnodes + 1, 0), incident(4 * nsolid);
    for (size_t k = 0; k < 4 * nsolid; ++k) ++first[static_cast<size_t>(m.solids[k]) + 1];
    for (size_t n = 0; n < nnodes; ++n) first[n + 1] += first[n];
    {
        std::vector<int64_t> next(first.begin(), first.end() - 1);
        for (size_t k = 0; k < 4 * nsolid; ++k) incident[next[static_cast<size_t>(m.solids[k])]++] = static_cast<int64_t>(k);
    }
    // per step and degree of freedom: the element forces' sum and the sum of their magnitudes, each node's rows on
    // one thread, every step's from the same element stiffness
    std::vector<std::vector<double>> r(nsteps, std::vector<double>(3 * nnodes, 0.0)), size = r;
    const int64_t nn = static_cast<int64_t>(nnodes);
    kz::run_parts(kz::parts_for(nn, 256), nn, [&](int64_t lo, int64_t hi, int) {
        for (int64_t n = lo; n < hi; ++n)
            for (int64_t at = first[n]; at < first[n + 1]; ++at) {
                const size_t e = static_cast<size_t>(incident[at]) / 4;
                const int i = static_cast<int>(incident[at] % 4);
                const int32_t* t = &m.solids[4 * e];
                double g[4][3];
                const double volume = tet_gradients(m, t, g);
                const auto [young, nu] = plan.materials[static_cast<size_t>(plan.solid_material[e])];
                const double lambda = young * nu / ((1 + nu) * (1 - 2 * nu)), mu = young / (2 * (1 + nu));
                // the rows of node i of the element stiffness, block (i, j): V (lambda g_i g_j' + mu g_j g_i' +
                // mu (g_i . g_j) I)
                double k[3][4][3];
                for (int a = 0; a < 3; ++a)
                    for (int jn = 0; jn < 4; ++jn) {
                        const double gg = g[i][0] * g[jn][0] + g[i][1] * g[jn][1] + g[i][2] * g[jn][2];
                        for (int b = 0; b < 3; ++b)
                            k[a][jn][b] = volume * (lambda * g[i][a] * g[jn][b] + mu * g[jn][a] * g[i][b] +
                                                    (a == b ? mu * gg : 0.0));
                    }
                for (size_t s = 0; s < nsteps; ++s) {
                    const std::vector<double>& u = *us[s];
                    for (int a = 0; a < 3; ++a) {
                        double f = 0, fa = 0;
                        for (int jn = 0; jn < 4; ++jn)
                            for (int b = 0; b < 3; ++b) {
                                const double ku = k[a][jn][b] * u[3 * static_cast<size_t>(t[jn]) + b];
                                f += ku;
                                fa += std::fabs(ku);
                            }
                        r[s][3 * static_cast<size_t>(n) + a] += f;
                        size[s][3 * static_cast<size_t>(n) + a] += fa;
                    }
                }
            }
    });
    // tied degrees of freedom move as one: their residuals are summed, and a group with a held one is held
    std::vector<int64_t> lead(3 * nnodes);
    for (size_t i = 0; i < lead.size(); ++i) lead[i] = static_cast<int64_t>(i);
    auto root = [&](int64_t a) {
        while (lead[a] != a) a = lead[a] = lead[lead[a]];
        return a;
    };
    for (size_t k = 0; k + 1 < m.tie_pairs.size(); k += 2)
        for (int d = 0; d < 3; ++d) {
            const int64_t a = root(3 * static_cast<int64_t>(m.tie_pairs[k]) + d);
            const int64_t b = root(3 * static_cast<int64_t>(m.tie_pairs[k + 1]) + d);
            if (a != b) lead[std::max(a, b)] = std::min(a, b);
        }
    std::vector<char> held(3 * nnodes, 0);
    for (size_t n = 0; n < nnodes; ++n)
        for (int d = 0; d < 3; ++d)
            if (first[n] == first[n + 1] || (plan.held[n] & (1u << d))) held[root(3 * static_cast<int64_t>(n) + d)] = 1;
    std::vector<Residual> out(nsteps);
    for (size_t s = 0; s < nsteps; ++s) {
        std::vector<double>& rs = r[s];
        std::vector<double>& ss = size[s];
        // minus the applied loads
        for (size_t g = 0; g < m.loads.size(); ++g) {
            const KdeckLoadGroup& lg = m.loads[g];
            for (size_t i = 0; i < lg.force_nodes.size(); ++i)
                for (int k = 0; k < 3; ++k) {
                    const double f = plan.factors[first_step + s][g] * lg.force_values[6 * i + k];
                    rs[3 * static_cast<size_t>(lg.force_nodes[i]) + k] -= f;
                    ss[3 * static_cast<size_t>(lg.force_nodes[i]) + k] += std::fabs(f);
                }
        }
        for (size_t i = 0; i < lead.size(); ++i) {
            const int64_t top = root(static_cast<int64_t>(i));
            if (top == static_cast<int64_t>(i)) continue;
            rs[top] += rs[i];
            ss[top] += ss[i];
        }
        // a row's magnitude no less than a millionth of the largest: where the exact solution has no displacement
        // (a bar without contraction across), a row holds only the solver's round-off, which is no wrong solution
        double largest = 0;
        for (size_t i = 0; i < lead.size(); ++i)
            if (lead[i] == static_cast<int64_t>(i) && !held[i]) largest = std::max(largest, ss[i]);
        Residual& o = out[s];
        for (size_t i = 0; i < lead.size(); ++i) {
            if (lead[i] != static_cast<int64_t>(i) || held[i]) continue;
            const double floor = std::max(ss[i], 1e-6 * largest);
            const double w = floor > 0 ? std::fabs(rs[i]) / floor : rs[i] == 0 ? 0.0 : HUGE_VAL;
            if (w > o.worst) o = {w, static_cast<int32_t>(i / 3), static_cast<int>(i % 3)};
        }
    }
    return out;
}

Residual solution_residual(const KdeckModel& m, const CcxPlan& plan, size_t step, const std::vector<double>& u) {
    return solution_residuals(m, plan, step, {&u})[0];
}

bool write_results(const KdeckModel& m, const CcxPlan& plan, const std::string& dat_path, const std::string& bdsp,
                   const std::string& bstr, std::string* why, bool* unbalanced, std::vector<std::string>* summary,
                   bool check_residual) {
    if (unbalanced) *unbalanced = false;
    if (summary) summary->clear();
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    const int64_t nnodes = static_cast<int64_t>(m.coords.size() / 3);
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    const size_t nsteps = plan.step_times.size();
    // the whole file at once, then its lines in place (read into memory of its own: no zeroing first)
    std::unique_ptr<char[]> bytes;
    std::string_view text;
    {
        const int fd = ::open(dat_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail("ccx wrote no " + dat_path);
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_size < 0) {
            ::close(fd);
            return fail("ccx wrote no " + dat_path);
        }
        const size_t want = static_cast<size_t>(st.st_size);
        bytes.reset(new char[std::max<size_t>(want, 1)]);
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd, bytes.get() + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // a file cut while read: its lines so far
            got += static_cast<size_t>(n);
        }
        ::close(fd);
        text = std::string_view(bytes.get(), got);
    }
    std::vector<StepData> steps(nsteps);
    enum Block { kNone, kU, kRF, kSoS, kSoE, kShS, kShE } block = kNone;
    int64_t step = -1;
    double v[8];
    // The elements' lines (the bulk of the file) are kept aside as they are met, read over threads, then taken in
    // file order (before any line after them): a failure is the one the first bad line in the file gives.
    struct Pending {
        int64_t step;
        Block block;
        size_t from, size;
    };
    // at most kShare of them at a time, in buffers kept from share to share
    constexpr size_t kShare = size_t(1) << 15;
    std::vector<Pending> pending;
    pending.reserve(kShare);
    struct Read {
        bool ok;
        double v[8];
    };
    std::vector<Read> read;
    read.reserve(kShare);
    auto take_pending = [&]() -> bool {
        read.resize(pending.size());
        const int64_t np = static_cast<int64_t>(pending.size());
        kz::run_parts(kz::parts_for(np, 4096), np, [&](int64_t lo, int64_t hi, int) {
            for (int64_t i = lo; i < hi; ++i)
                read[i].ok = numbers(std::string_view(text.data() + pending[i].from, pending[i].size), read[i].v, 8);
        });
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            const double* w = read[i].v;
            if (!read[i].ok)
                return fail("unreadable line in " + dat_path + ": " + std::string(text.data() + p.from, p.size));
            StepData& d = steps[p.step];
            const int64_t e = static_cast<int64_t>(w[0]), ip = static_cast<int64_t>(w[1]);
            if (p.block == kSoS || p.block == kSoE) {
                if (e < 1 || e > nsolid || ip != 1) return fail("ccx printed an unknown solid " + std::to_string(e));
                std::copy(w + 2, w + 8, &(p.block == kSoS ? d.so_s : d.so_e)[6 * (e - 1)]);
                if (p.block == kSoS) ++d.so_seen;
            } else {
                const int64_t sh = e - nsolid;
                if (sh < 1 || sh > nshell || ip < 1 || ip > 2)
                    return fail("ccx printed an unknown shell " + std::to_string(e));
                std::copy(w + 2, w + 8, &(p.block == kShS ? d.sh_s : d.sh_e)[12 * (sh - 1) + 6 * (ip - 1)]);
                if (p.block == kShS && ip == 1) ++d.sh_seen;
            }
        }
        pending.clear();
        return true;
    };
    // a failure met in the file's order: the kept lines before it first
    auto fail_after = [&](const std::string& w) { return take_pending() && fail(w); };
    for (size_t from = 0; from < text.size();) {
        const size_t nl = text.find('\n', from);
        const size_t to = nl == std::string::npos ? text.size() : nl;
        const std::string_view line(text.data() + from, to - from);
        from = to + 1;
        if (line.size() > 1 && line[1] >= 'a' && line[1] <= 'z') {  // a block head
            const bool solid = line.find("set ESOLID") != std::string::npos;
            const bool shell = line.find("set ESHELL") != std::string::npos;
            if (line.compare(1, 13, "displacements") == 0 && line.find("set NALL") != std::string::npos) {
                if (++step >= static_cast<int64_t>(nsteps)) return fail_after("ccx printed more steps than were asked");
                StepData& d = steps[step];
                d.u.assign(3 * static_cast<size_t>(nnodes), 0.0);
                d.u_seen.assign(static_cast<size_t>(nnodes), 0);
                d.so_s.assign(6 * static_cast<size_t>(nsolid), 0.0);
                d.so_e = d.so_s;
                d.sh_s.assign(12 * static_cast<size_t>(nshell), 0.0);
                d.sh_e = d.sh_s;
                block = kU;
            } else if (step < 0) {
                block = kNone;
            } else if (line.compare(1, 6, "forces") == 0 && line.find("set NREACT") != std::string::npos) {
                block = kRF;
            } else if (line.compare(1, 8, "stresses") == 0) {
                block = solid ? kSoS : shell ? kShS : kNone;
            } else if (line.compare(1, 7, "strains") == 0) {
                block = solid ? kSoE : shell ? kShE : kNone;
            } else {
                block = kNone;
            }
            continue;
        }
        if (block == kNone || line.find_first_not_of(' ') == std::string::npos) continue;
        StepData& d = steps[step];
        if (block == kU || block == kRF) {
            if (!numbers(line, v, 4)) return fail_after("unreadable line in " + dat_path + ": " + std::string(line));
            const int64_t n = static_cast<int64_t>(v[0]);
            if (n < 1 || n > nnodes) return fail_after("ccx printed an unknown node " + std::to_string(n));
            if (block == kU) {
                for (int k = 0; k < 3; ++k) d.u[3 * (n - 1) + k] = v[1 + k];
                d.u_seen[n - 1] = 1;
            } else {
                d.rf_node.push_back(static_cast<int32_t>(n));
                d.rf.insert(d.rf.end(), v + 1, v + 4);
            }
            continue;
        }
        pending.push_back({step, block, static_cast<size_t>(line.data() - text.data()), line.size()});
        // taken a share at a time, so that what is kept aside stays small on a large model
        if (pending.size() >= kShare && !take_pending()) return false;
    }
    if (!take_pending()) return false;
    if (step + 1 != static_cast<int64_t>(nsteps))
        return fail("ccx printed " + std::to_string(step + 1) + " of " + std::to_string(nsteps) + " steps");
    for (StepData& d : steps) whole_constraint_forces(m, plan, d);
    // the residuals of K u = f of every step in one pass (each is checked below once its step balances)
    std::vector<Residual> residuals;
    if (check_residual) {
        std::vector<const std::vector<double>*> us;
        for (const StepData& d : steps) us.push_back(&d.u);
        residuals = solution_residuals(m, plan, 0, us);
    }

    // every step in equilibrium: in each direction the constraint forces at the held degrees of freedom balance
    // the loads on the free ones (ccx prints at a constrained node its whole nodal force, at a free degree of
    // freedom the load there); 1e-3 of the magnitude of loads and constraint forces allows for the printed digits
    for (size_t s = 0; s < nsteps; ++s) {
        const StepData& d = steps[s];
        double load[3] = {0, 0, 0}, react[3] = {0, 0, 0}, size = 0;
        for (size_t g = 0; g < m.loads.size(); ++g)
            for (size_t i = 0; i < m.loads[g].force_nodes.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    if (!(plan.held[m.loads[g].force_nodes[i]] & (1u << k))) {
                        const double f = plan.factors[s][g] * m.loads[g].force_values[6 * i + k];
                        load[k] += f;
                        size += std::fabs(f);
                    }
        for (size_t j = 0; j < d.rf_node.size(); ++j)
            for (int k = 0; k < 3; ++k)
                if (plan.held[d.rf_node[j] - 1] & (1u << k)) {
                    react[k] += d.rf[3 * j + k];
                    size += std::fabs(d.rf[3 * j + k]);
                }
        const double tol = 1e-3 * size;
        auto vec = [](const double v[3]) {
            char b[128];
            std::snprintf(b, sizeof b, "(%.6g, %.6g, %.6g)", v[0], v[1], v[2]);
            return std::string(b);
        };
        if (std::fabs(load[0] + react[0]) <= tol && std::fabs(load[1] + react[1]) <= tol &&
            std::fabs(load[2] + react[2]) <= tol) {
            // the displacements themselves against K u = f: a wrong solution may still balance in its sums
            std::string checked;
            if (check_residual) {
                const Residual& res = residuals[s];
                const std::string where =
                    res.node < 0 ? std::string() : " (at node " + std::to_string(res.node + 1) + " along " + "xyz"[res.axis] + ")";
                if (!(res.worst <= kResidualTolerance)) {
                    if (unbalanced) *unbalanced = true;
                    return fail("step " + std::to_string(s + 1) + " does not solve K u = f: its residual is " +
                                fmt_g(res.worst) + " of the nodal forces' magnitude" + where + ", beyond " +
                                fmt_g(kResidualTolerance));
                }
                checked = "; K u = f holds to " + fmt_g(res.worst) + " of the nodal forces' magnitude" + where +
                          ", within " + fmt_g(kResidualTolerance);
            }
            if (summary) {
                // the sums' rounding noise (below 1e-9 of the forces' magnitude) shown as 0
                auto clean = [&](const double v[3], double out[3]) {
                    for (int k = 0; k < 3; ++k) out[k] = std::fabs(v[k]) < 1e-9 * size ? 0.0 : v[k];
                    return out;
                };
                double cr[3], cl[3];
                double top = -1;
                int64_t at = 0;
                for (size_t n = 0; n < d.u.size() / 3; ++n) {
                    const double u = std::sqrt(d.u[3 * n] * d.u[3 * n] + d.u[3 * n + 1] * d.u[3 * n + 1] +
                                               d.u[3 * n + 2] * d.u[3 * n + 2]);
                    if (u > top) top = u, at = static_cast<int64_t>(n) + 1;
                }
                summary->push_back("step " + std::to_string(s + 1) + " result: largest displacement " + fmt_g(top) +
                                   " mm (node " + std::to_string(at) + "); constraint forces " + vec(clean(react, cr)) +
                                   " kgf against applied loads " + vec(clean(load, cl)) + " kgf" + checked);
            }
            continue;
        }
        const double sum[3] = {load[0] + react[0], load[1] + react[1], load[2] + react[2]};
        if (unbalanced) *unbalanced = true;
        return fail("step " + std::to_string(s + 1) + " is not in equilibrium: constraint forces " + vec(react) +
                    ", applied loads " + vec(load) + ", their sum " + vec(sum) + " beyond " + fmt_g(tol) +
                    " (1e-3 of the forces' magnitude)");
    }

    std::vector<KbdspStepOut> dsp(nsteps);
    std::vector<KbstrStepOut> str(nsteps);
    // each shell's frame: e1 along its first edge, e2 in its plane, the normal by the card's node order
    std::vector<double> frames(6 * static_cast<size_t>(nshell)), ccx_frames(9 * static_cast<size_t>(nshell));
    for (int64_t e = 0; e < nshell; ++e) {
        const int32_t* t = &m.shells[3 * static_cast<size_t>(e)];
        double p[3][3];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) p[i][k] = m.coords[3 * static_cast<size_t>(t[i]) + k];
        double a[3], b[3], n[3], e2[3];
        for (int k = 0; k < 3; ++k) a[k] = p[1][k] - p[0][k], b[k] = p[2][k] - p[0][k];
        n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2], n[2] = a[0] * b[1] - a[1] * b[0];
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) a[k] /= la, n[k] /= ln;
        e2[0] = n[1] * a[2] - n[2] * a[1], e2[1] = n[2] * a[0] - n[0] * a[2], e2[2] = n[0] * a[1] - n[1] * a[0];
        std::copy(a, a + 3, &frames[6 * e]);
        std::copy(e2, e2 + 3, &frames[6 * e + 3]);
        double f[3][3];
        ccx_shell_frame(p, f);
        for (int k = 0; k < 3; ++k) std::copy(f[k], f[k] + 3, &ccx_frames[9 * e + 3 * k]);
    }
    const int64_t nrubb = static_cast<int64_t>(m.rubbers.size() / 4);
    for (size_t s = 0; s < nsteps; ++s) {
        const StepData& d = steps[s];
        if (std::count(d.u_seen.begin(), d.u_seen.end(), 1) != nnodes)
            return fail("ccx printed the displacements of only some nodes in step " + std::to_string(s + 1));
        if (d.so_seen != nsolid || d.sh_seen != plan.thick_shells)
            return fail("ccx printed the stresses of only some elements in step " + std::to_string(s + 1));
        KbdspStepOut& o = dsp[s];
        o.calcstep = plan.calcsteps[s];
        o.time = plan.step_times[s];
        o.disp.assign(d.u.begin(), d.u.end());
        // L1: the applied loads, summed per node
        std::vector<double> load(3 * static_cast<size_t>(nnodes), 0.0);
        std::vector<char> loaded(static_cast<size_t>(nnodes), 0);
        for (size_t g = 0; g < m.loads.size(); ++g)
            for (size_t i = 0; i < m.loads[g].force_nodes.size(); ++i) {
                const int32_t n = m.loads[g].force_nodes[i];
                loaded[n] = 1;
                for (int k = 0; k < 3; ++k) load[3 * n + k] += plan.factors[s][g] * m.loads[g].force_values[6 * i + k];
            }
        for (int64_t n = 0; n < nnodes; ++n)
            if (loaded[n]) {
                o.lnode[0].push_back(static_cast<int32_t>(n + 1));
                for (int k = 0; k < 3; ++k) o.lvalue[0].push_back(static_cast<float>(load[3 * n + k]));
            }
        // L3: the constraint forces
        o.lnode[2] = d.rf_node;
        o.lvalue[2].assign(d.rf.begin(), d.rf.end());
        for (size_t j = 0; j < d.rf_node.size(); ++j)
            for (int k = 0; k < 3; ++k)
                if (!(plan.held[d.rf_node[j] - 1] & (1u << k))) o.lvalue[2][3 * j + k] = 0.0f;  // not constrained

        KbstrStepOut& r = str[s];
        r.calcstep = plan.calcsteps[s];
        r.time = plan.step_times[s];
        r.so_codes.assign(static_cast<size_t>(nsolid), 0);
        r.so_values.resize(21 * static_cast<size_t>(nsolid));
        // each element's values on their own: split over threads
        kz::run_parts(kz::parts_for(nsolid, 2048), nsolid, [&](int64_t from, int64_t to, int) {
            for (int64_t e = from; e < to; ++e) solid_values(&d.so_s[6 * e], &d.so_e[6 * e], &r.so_values[21 * e]);
        });
        r.rubb_values.assign(16 * static_cast<size_t>(nrubb), 0.0f);
        r.sh_codes.assign(3 * static_cast<size_t>(nshell), 0);
        r.sh_values.resize(27 * static_cast<size_t>(nshell));
        const double root3 = std::sqrt(3.0);
        kz::run_parts(kz::parts_for(nshell, 2048), nshell, [&](int64_t from, int64_t to, int) {
        for (int64_t e = from; e < to; ++e) {
            if (!(m.shell_thickness[e] > 0)) {
                // a skin without thickness: the constant membrane strain of the triangle's displacements, the
                // stresses of that strain in plane stress, the same in every layer
                double s6[6], e6[6];
                membrane(m, e, &frames[6 * e], d.u, s6, e6);
                for (int l = 0; l < 3; ++l)
                    layer_values(s6, e6, &frames[6 * e], &frames[6 * e + 3], &r.sh_values[27 * e + 9 * l]);
                continue;
            }
            // layers 1, 2, 3: the lower surface, the middle, the upper surface; ccx prints them in its frame
            double ls[3][6], le[3][6];
            for (int k = 0; k < 6; ++k) {
                const double* ps = &d.sh_s[12 * e];
                const double* pe = &d.sh_e[12 * e];
                const double ms = 0.5 * (ps[k] + ps[6 + k]), hs = 0.5 * (ps[6 + k] - ps[k]) * root3;
                const double me = 0.5 * (pe[k] + pe[6 + k]), he = 0.5 * (pe[6 + k] - pe[k]) * root3;
                ls[0][k] = ms - hs, ls[1][k] = ms, ls[2][k] = ms + hs;
                le[0][k] = me - he, le[1][k] = me, le[2][k] = me + he;
            }
            const double* const f[3] = {&ccx_frames[9 * e], &ccx_frames[9 * e + 3], &ccx_frames[9 * e + 6]};
            for (int l = 0; l < 3; ++l) {
                double gs[6], ge[6];
                to_global(ls[l], f, gs);
                to_global(le[l], f, ge);
                layer_values(gs, ge, &frames[6 * e], &frames[6 * e + 3], &r.sh_values[27 * e + 9 * l]);
            }
        }
        });
    }
    // the pair whole or not at all: both written under temporary names beside their own (which the next run removes
    // when this one is killed), then renamed one right after the other, the displacements last: where EXEC.Bdsp
    // stands, its stresses stand beside it
    std::string tmp_bdsp, tmp_bstr;
    auto cannot = [&](const std::string& target, int err) {
        if (!tmp_bdsp.empty()) std::remove(tmp_bdsp.c_str());
        if (!tmp_bstr.empty()) std::remove(tmp_bstr.c_str());
        return fail("cannot write " + target + (err ? std::string(": ") + std::strerror(err) : std::string()));
    };
    auto temp = [&](const std::string& target, std::string& name) {
        const int fd = kz::create_temp_beside(target, kz::kTempTag, name);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    };
    errno = 0;
    if (!temp(bdsp, tmp_bdsp)) return cannot(bdsp, errno);
    if (KZforms_write_bdsp(tmp_bdsp.c_str(), dsp) != 1) return cannot(bdsp, errno);
    if (!temp(bstr, tmp_bstr)) return cannot(bstr, errno);
    if (KZforms_write_bstr(tmp_bstr.c_str(), str) != 1) return cannot(bstr, errno);
    if (std::rename(tmp_bstr.c_str(), bstr.c_str()) != 0) return cannot(bstr, errno);
    tmp_bstr.clear();
    if (std::rename(tmp_bdsp.c_str(), bdsp.c_str()) != 0) {
        const int err = errno;
        std::remove(bstr.c_str());
        return cannot(bdsp, err);
    }
    return true;
}

}  // namespace kz::tools
