// The elements' values of each step as the stress file holds them, from ccx's printed stresses and strains: per
// solid the principal stresses and strains with their directions, the strain energy density and the equivalent
// stress; per shell the same in its plane for three layers. Tetrahedra have one integration point, so their values
// are the element's own; a shell's two integration points through its thickness give its surfaces (extrapolated
// linearly) and its middle; a shell without thickness has the membrane strain of its nodes' displacements.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fea_ccx_results.h"
#include "threads/threads.h"

namespace kz::tools::ccx {

namespace {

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

}  // namespace

std::vector<KbstrStepOut> stress_steps(const KdeckModel& m, const CcxPlan& plan, const std::vector<Step>& steps) {
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    const size_t nsteps = steps.size();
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
        const Step& d = steps[s];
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
    return str;
}

}  // namespace kz::tools::ccx
