// Small analysis models written as solver decks through the project's card routines: boxes of tetrahedra (six to
// a cube, each of positive volume), shell plates, per-element materials, load groups with their time tables,
// prescribed displacements and constraint groups. Header only.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "deck/KZdeck.h"

namespace fea_test {

struct DeckLoad {
    std::vector<int32_t> nodes;          // 0-based
    std::vector<float> values;           // 3 per node: force, or displacement when disp
    bool disp = false;
    std::vector<float> times{0.0f, 1.0f}, factors{0.0f, 1.0f};
};

struct DeckFix {
    std::vector<int32_t> nodes;
    int32_t code = 111000;  // six digits: translation x, y, z, rotation x, y, z
};

struct DeckSpec {
    int version = 2;
    std::vector<float> coords;          // 3 per node
    std::vector<int32_t> tets;          // 4 per solid
    std::vector<float> young, poisson;  // per solid
    std::vector<int32_t> tris;          // 3 per shell (stored order: the card writes first, third, second)
    std::vector<float> thickness, shell_young, shell_poisson;
    std::vector<float> times{0.0f, 1.0f};  // the start, then the end of each interval
    std::vector<int32_t> divisions{0, 1};
    std::vector<DeckLoad> loads;
    std::vector<DeckFix> fixes;
    std::vector<int32_t> ties;  // SPLNK: 2 per pair of nodes tied together
    std::vector<int32_t> trusses;                // 2 per bar, all of truss group 1
    std::vector<double> tension_table{0, 0, 0.01, 50};  // its rows: strain, tension

    int32_t nnodes() const { return static_cast<int32_t>(coords.size() / 3); }
    double x(int32_t n, int k) const { return coords[3 * static_cast<size_t>(n) + k]; }
    // the nodes whose coordinate k lies at v
    std::vector<int32_t> where(int k, double v) const {
        std::vector<int32_t> out;
        for (int32_t n = 0; n < nnodes(); ++n)
            if (std::fabs(x(n, k) - v) < 1e-6) out.push_back(n);
        return out;
    }
    std::vector<int32_t> where(const std::function<bool(double, double, double)>& f) const {
        std::vector<int32_t> out;
        for (int32_t n = 0; n < nnodes(); ++n)
            if (f(x(n, 0), x(n, 1), x(n, 2))) out.push_back(n);
        return out;
    }
    int32_t at(double px, double py, double pz) const {
        for (int32_t n = 0; n < nnodes(); ++n)
            if (std::fabs(x(n, 0) - px) + std::fabs(x(n, 1) - py) + std::fabs(x(n, 2) - pz) < 1e-6) return n;
        return -1;
    }
};

// Appends the tetrahedron t with a positive volume: the fourth node on the side the first three face (the second
// and third swapped where it is not).
inline void add_tet(DeckSpec& d, int32_t t[4]) {
    double a[3], b[3], e[3];
    for (int q = 0; q < 3; ++q) {
        a[q] = d.x(t[1], q) - d.x(t[0], q);
        b[q] = d.x(t[2], q) - d.x(t[0], q);
        e[q] = d.x(t[3], q) - d.x(t[0], q);
    }
    const double v = (a[1] * b[2] - a[2] * b[1]) * e[0] + (a[2] * b[0] - a[0] * b[2]) * e[1] +
                     (a[0] * b[1] - a[1] * b[0]) * e[2];
    if (v < 0) std::swap(t[1], t[2]);
    d.tets.insert(d.tets.end(), t, t + 4);
}

// A box [0, nx hx] x [0, ny hy] x [0, nz hz] of cells of edges hx, hy, hz, six tetrahedra to a cell, all of one
// material.
inline DeckSpec box(int nx, int ny, int nz, double hx, double hy, double hz, float young, float poisson) {
    DeckSpec d;
    auto id = [&](int i, int j, int k) { return static_cast<int32_t>((k * (ny + 1) + j) * (nx + 1) + i); };
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                d.coords.insert(d.coords.end(), {static_cast<float>(i * hx), static_cast<float>(j * hy),
                                                 static_cast<float>(k * hz)});
    static const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                for (const auto& p : perms) {
                    // the cells mirrored from one to the next (their diagonals alternate), so that the mesh has no
                    // preferred direction
                    const int m[3] = {i % 2, j % 2, k % 2};
                    int c[3] = {0, 0, 0};
                    int32_t t[4];
                    t[0] = id(i + m[0], j + m[1], k + m[2]);
                    for (int s = 0; s < 3; ++s) {
                        c[p[s]] = 1;
                        t[s + 1] = id(i + (c[0] ^ m[0]), j + (c[1] ^ m[1]), k + (c[2] ^ m[2]));
                    }
                    add_tet(d, t);
                }
    d.young.assign(d.tets.size() / 4, young);
    d.poisson.assign(d.tets.size() / 4, poisson);
    return d;
}
inline DeckSpec box(int nx, int ny, int nz, double h, float young, float poisson) {
    return box(nx, ny, nz, h, h, h, young, poisson);
}

// Nodal forces of a uniform traction (tx, ty, tz) on the tetrahedra's faces that lie in the plane coordinate k = v:
// each face's share by its area, a third to each of its nodes (the loads that give a uniform state exactly).
inline DeckLoad traction(const DeckSpec& d, int k, double v, double tx, double ty, double tz) {
    std::vector<double> f(3 * static_cast<size_t>(d.nnodes()), 0.0);
    static const int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (size_t e = 0; e < d.tets.size() / 4; ++e)
        for (const auto& fc : faces) {
            int32_t n[3];
            bool on = true;
            for (int q = 0; q < 3; ++q) {
                n[q] = d.tets[4 * e + fc[q]];
                on = on && std::fabs(d.x(n[q], k) - v) < 1e-6;
            }
            if (!on) continue;
            double a[3], b[3];
            for (int q = 0; q < 3; ++q) a[q] = d.x(n[1], q) - d.x(n[0], q), b[q] = d.x(n[2], q) - d.x(n[0], q);
            const double area = 0.5 * std::sqrt(std::pow(a[1] * b[2] - a[2] * b[1], 2) +
                                                std::pow(a[2] * b[0] - a[0] * b[2], 2) +
                                                std::pow(a[0] * b[1] - a[1] * b[0], 2));
            for (int q = 0; q < 3; ++q) {
                f[3 * n[q]] += area / 3 * tx;
                f[3 * n[q] + 1] += area / 3 * ty;
                f[3 * n[q] + 2] += area / 3 * tz;
            }
        }
    DeckLoad l;
    for (int32_t n = 0; n < d.nnodes(); ++n)
        if (f[3 * n] != 0 || f[3 * n + 1] != 0 || f[3 * n + 2] != 0) {
            l.nodes.push_back(n);
            for (int q = 0; q < 3; ++q) l.values.push_back(static_cast<float>(f[3 * n + q]));
        }
    return l;
}

// The deck as the deck writer writes it: model, control and material, load cards. false when a routine failed.
inline bool write_deck(const std::string& path, const DeckSpec& d) {
    int32_t flag = 0, failed = 0;
    auto ok = [&] { failed += flag; };
    const int32_t len = static_cast<int32_t>(path.size());
    KZdeck_open_new(path.c_str(), &len, &flag);
    if (flag) return false;
    if (d.version == 1) KZdeck_write_title_v1(&flag);
    else KZdeck_write_title_v2(&flag);
    ok();
    const int32_t nn = d.nnodes(), ns = static_cast<int32_t>(d.tets.size() / 4);
    const int32_t nsh = static_cast<int32_t>(d.tris.size() / 3), zero = 0;
    KZdeck_write_nodes(&nn, d.coords.data(), &flag), ok();
    const int32_t ntr = static_cast<int32_t>(d.trusses.size() / 2);
    if (d.version == 1) KZdeck_write_cntel_v1(&ns, &nsh, &zero, &flag);
    else KZdeck_write_cntel_v2(&ns, &nsh, &zero, &zero, &ntr, &flag);
    ok();
    const std::vector<int32_t> rubber(static_cast<size_t>(ns), 0);
    KZdeck_write_solids(&ns, rubber.data(), d.tets.data(), &flag), ok();
    if (nsh > 0) KZdeck_write_shells(&nsh, d.tris.data(), d.thickness.data(), &flag), ok();
    if (ntr > 0) KZdeck_write_trusses(&zero, &ntr, d.trusses.data(), &flag), ok();
    // control cards of a plain run
    const int32_t solver2[3] = {0, 0, 0}, lim[3] = {0, 0, 0}, one = 1, minus1 = -1, three = 3;
    const float thres = 0.5f, fzero = 0.0f, mem = 1000.0f;
    if (d.version == 1) {
        const float brk = 3000.0f;
        KZdeck_write_control_v1(&zero, &one, &one, &thres, &fzero, &zero, &one, &zero, &zero, &mem, &brk, &fzero,
                                &fzero, &zero, &zero, &zero, &one, lim, lim, &minus1, &one, &flag);
    } else {
        KZdeck_write_control_v2(&zero, solver2, &one, &thres, &fzero, &zero, &one, &zero, &mem, &fzero, &fzero, &zero,
                                &zero, &zero, &one, &three, lim, lim, &minus1, &one, &flag);
    }
    ok();
    const int32_t switches[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double otime = 0.0;
    KZdeck_write_prplt(&zero, &zero, &one, &otime, switches, &zero, &flag), ok();
    const int32_t printed = 20;  // the settings' count of elements printed (elemnum)
    KZdeck_write_cntlp(&one, &printed, &flag), ok();
    const float v6[6] = {};
    const int32_t two = 2;
    KZdeck_write_cntpr(&zero, &two, v6, &flag), ok();
    auto propt = [&](int32_t n, const std::vector<float>& e, const std::vector<float>& nu, bool shell) {
        const std::vector<int32_t> c(static_cast<size_t>(n), 0), low(static_cast<size_t>(n), 1);
        const std::vector<float> critical(static_cast<size_t>(n), 10.0f), yield(static_cast<size_t>(n), 12.0f);
        const std::vector<float> density(static_cast<size_t>(n), 1.0f), z(static_cast<size_t>(n), 0.0f);
        if (d.version == 1)
            (shell ? KZdeck_write_propt_shell_v1 : KZdeck_write_propt_solid_v1)(
                &n, c.data(), low.data(), e.data(), nu.data(), critical.data(), yield.data(), z.data(), density.data(),
                c.data(), z.data(), z.data(), z.data(), &flag);
        else
            (shell ? KZdeck_write_propt_shell_v2 : KZdeck_write_propt_solid_v2)(
                &n, c.data(), c.data(), low.data(), e.data(), nu.data(), critical.data(), yield.data(), z.data(),
                density.data(), c.data(), z.data(), z.data(), z.data(), &flag);
        ok();
    };
    propt(ns, d.young, d.poisson, false);
    if (nsh > 0) propt(nsh, d.shell_young, d.shell_poisson, true);
    if (ntr > 0) {
        const std::vector<int32_t> groups(static_cast<size_t>(ntr), 1);
        const int32_t group = 1, rows = static_cast<int32_t>(d.tension_table.size() / 2);
        KZdeck_write_propt_truss(&ntr, groups.data(), &flag), ok();
        KZdeck_write_trstb(&group, &rows, d.tension_table.data(), &flag), ok();
    }
    const int32_t npoints = static_cast<int32_t>(d.times.size()), ngroups = static_cast<int32_t>(d.loads.size());
    KZdeck_write_kukan(&npoints, d.times.data(), d.divisions.data(), &flag), ok();
    KZdeck_write_ngld(&ngroups, &flag), ok();
    for (int32_t g = 0; g < ngroups; ++g) {
        const DeckLoad& l = d.loads[g];
        const int32_t group = g + 1, rows = static_cast<int32_t>(l.times.size());
        const int32_t nl = static_cast<int32_t>(l.nodes.size());
        KZdeck_write_nload(&group, &rows, &nl, &flag), ok();
        KZdeck_write_tblld(&rows, l.times.data(), l.factors.data(), &flag), ok();
        const float rot[3] = {0, 0, 0};
        for (int32_t i = 0; i < nl; ++i) {
            if (l.disp) KZdeck_write_disp(&l.nodes[i], &l.values[3 * i], &flag);
            else KZdeck_write_force(&l.nodes[i], &l.values[3 * i], rot, &flag);
            ok();
        }
    }
    const int32_t nfix = static_cast<int32_t>(d.fixes.size());
    KZdeck_write_nglk(&nfix, &flag), ok();
    for (int32_t g = 0; g < nfix; ++g) {
        const int32_t group = g + 1, n = static_cast<int32_t>(d.fixes[g].nodes.size());
        KZdeck_write_plnk(&group, &n, d.fixes[g].nodes.data(), &d.fixes[g].code, &flag), ok();
    }
    if (!d.ties.empty()) {
        const int32_t npairs = static_cast<int32_t>(d.ties.size() / 2);
        KZdeck_write_splnk(&npairs, d.ties.data(), &flag), ok();
    }
    KZdeck_write_end(&flag), ok();
    KZdeck_close(&flag);
    return failed == 0;
}

}  // namespace fea_test
