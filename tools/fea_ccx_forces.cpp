// The forces the elements exert on their nodes, from ccx's printed stresses (shells with a thickness, tetrahedra)
// and displacements (truss bars): the constraint forces at the nodes of shells, and the shells' and bars' share of
// the residual check.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fea_ccx_results.h"

namespace kz::tools::ccx {

// Adds to force, at three components per 0-based node, what the thick shells and the truss bars
// exert; force is never cleared here, so a caller can sum other elements into it first. A null
// want means every node. Shell forces integrate printed stress times shape function gradient over
// a wedge built around each triangle, bar forces come from the displacements in d.u. If magnitude
// is given, it gathers the same sums with each term's absolute value, so it shows the size of the
// terms even where the forces cancel.
void shell_truss_forces(const KdeckModel& m, const CcxPlan& plan, const Step& d, const std::vector<char>* want,
                        std::vector<double>& force, std::vector<double>* magnitude) {
    const size_t nnodes = m.coords.size() / 3, nshell = m.shells.size() / 3;
    auto wanted = [&](int32_t n) { return want == nullptr || (*want)[static_cast<size_t>(n)] != 0; };
    auto add = [&](int32_t node, const double f[3], const double size[3]) {
        if (!wanted(node)) return;
        for (int k = 0; k < 3; ++k) force[3 * static_cast<size_t>(node) + k] += f[k];
        if (magnitude)
            for (int k = 0; k < 3; ++k) (*magnitude)[3 * static_cast<size_t>(node) + k] += size[k];
    };
    auto at = [&](int32_t n, int k) { return static_cast<double>(m.coords[3 * static_cast<size_t>(n) + k]); };
    // the shells' unit normals by their node order; each node's shells (shell and corner) by element number
    std::vector<double> normal(3 * nshell, 0.0), corner(9 * nshell, 0.0);
    // Offsets into incident: node i owns first[i] up to first[i + 1]. Counts go one slot up so
    // that a running sum turns them into starts: counts 2, 0, 3 are stored as 0, 2, 0, 3 and
    // become 0, 2, 2, 5.
    std::vector<int64_t> first(nnodes + 1, 0);
    bool any = false;
    for (size_t e = 0; e < nshell; ++e) {
        // Written as a negation so that a NaN thickness is skipped along with zero and negative
        // ones; the later shell loops apply the same test, which keeps counts and fills equal.
        if (!(m.shell_thickness[e] > 0)) continue;
        const int32_t* t = &m.shells[3 * e];
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) a[k] = at(t[1], k) - at(t[0], k), b[k] = at(t[2], k) - at(t[0], k);
        double* n = &normal[3 * e];
        n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2], n[2] = a[0] * b[1] - a[1] * b[0];
        const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; ++k) n[k] /= ln;
        for (int c = 0; c < 3; ++c) ++first[static_cast<size_t>(t[c]) + 1];
        // Stays false when no thick shell touches a wanted node; the normals and the wedge loop
        // are then skipped, while the bars are still handled.
        any = any || wanted(t[0]) || wanted(t[1]) || wanted(t[2]);
    }
    if (any) {
        for (size_t n = 0; n < nnodes; ++n) first[n + 1] += first[n];
        std::vector<int64_t> incident(static_cast<size_t>(first[nnodes]));  // 3 shell + corner
        {
            // A moving copy of the starts, as first is still needed intact below. Shells are
            // visited in rising order, so each node's list is sorted by element number, on which
            // the grouping relies. Corner 2 of shell 5 is stored as 17, and 17 / 3 and 17 % 3 give
            // 5 and 2 back.
            std::vector<int64_t> next(first.begin(), first.end() - 1);
            for (size_t e = 0; e < nshell; ++e)
                if (m.shell_thickness[e] > 0)
                    for (int c = 0; c < 3; ++c)
                        incident[static_cast<size_t>(next[static_cast<size_t>(m.shells[3 * e + c])]++)] =
                            3 * static_cast<int64_t>(e) + c;
        }
        // at each corner the normal ccx expands the shell along: the mean of the normals of every shell of the
        // node that lies within 20 degrees of the first one's (by element number) and has its thickness, the
        // others taking their own mean likewise. Every shell of the node counts, not only those the forces are
        // wanted of: a corner's normal is the node's, whichever of its shells asks.
        std::vector<char> done;
        std::vector<size_t> group;
        for (size_t i = 0; i < nnodes; ++i) {
            const int64_t* list = incident.data() + first[i];
            const size_t count = static_cast<size_t>(first[i + 1] - first[i]);
            // A shell with one wanted node needs the normals at all three of its corners, so a
            // node that is not wanted itself is still worked out when one of its shells has a
            // wanted node.
            bool needed = false;
            for (size_t r = 0; r < count && !needed; ++r) {
                const int32_t* t = &m.shells[static_cast<size_t>(list[r] / 3) * 3];
                needed = wanted(t[0]) || wanted(t[1]) || wanted(t[2]);
            }
            if (!needed) continue;
            done.assign(count, 0);
            for (size_t r = 0; r < count; ++r) {
                if (done[r]) continue;
                const size_t er = static_cast<size_t>(list[r] / 3);
                const double* ref = &normal[3 * er];
                const float thick = m.shell_thickness[er];
                double mean[3] = {0, 0, 0};
                group.clear();
                // Members are compared with the group's first normal, not with the running mean:
                // with normals at 0, 15 and 30 degrees the first takes the second, and the third
                // starts its own group. 0.939693 is the cosine of 20 degrees; j == r lets the
                // first in without the test, so a group is never empty.
                for (size_t j = r; j < count; ++j) {
                    const size_t ej = static_cast<size_t>(list[j] / 3);
                    const double* n = &normal[3 * ej];
                    if (done[j] || m.shell_thickness[ej] != thick ||
                        !(j == r || n[0] * ref[0] + n[1] * ref[1] + n[2] * ref[2] > 0.939693))
                        continue;
                    done[j] = 1;
                    group.push_back(j);
                    for (int k = 0; k < 3; ++k) mean[k] += n[k];
                }
                // Dividing the sum by its own length gives the unit mean without needing the
                // count. Each member adds a positive part along the first normal, so the sum
                // cannot cancel to zero.
                const double lm = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
                for (size_t j : group)
                    for (int k = 0; k < 3; ++k) corner[9 * static_cast<size_t>(list[j] / 3) + 3 * static_cast<size_t>(list[j] % 3) + k] = mean[k] / lm;
            }
        }
    }
    // Two-point Gauss abscissa through the thickness; in the plane the single point is the
    // centroid.
    const double z_ip = 1 / std::sqrt(3.0);
    for (size_t e = 0; any && e < nshell; ++e) {
        if (!(m.shell_thickness[e] > 0)) continue;
        const int32_t* t = &m.shells[3 * e];
        if (!wanted(t[0]) && !wanted(t[1]) && !wanted(t[2])) continue;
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
                // The offset follows the corner's shared normal, not this shell's own, so
                // neighbouring shells of one group meet along the same wedge edge. A thickness of
                // 0.2 puts the nodes 0.1 below and 0.1 above.
                w[c][k] = p[c][k] - h * corner[9 * e + 3 * c + k];
                w[c + 3][k] = p[c][k] + h * corner[9 * e + 3 * c + k];
            }
        double f[3][3] = {}, size[3][3] = {};
        for (int ip = 0; ip < 2; ++ip) {
            const double zeta = ip == 0 ? -z_ip : z_ip, l[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
            // the shape functions' derivatives along the natural coordinates (xi, eta, zeta)
            static const double dxi[3] = {-1, 1, 0}, deta[3] = {-1, 0, 1};
            double dn[6][3];
            for (int c = 0; c < 3; ++c) {
                // Derivatives of l[c] * (1 - zeta) / 2 below and l[c] * (1 + zeta) / 2 above. At
                // zeta = -0.57735 the in-plane factors are 0.788675 and 0.211325. Each column sums
                // to zero over the six nodes, so the forces of one shell balance.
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
            // Taking the rows cyclically (1 and 2, 2 and 0, 0 and 1) yields the cofactor signs
            // without writing them out.
            for (int r = 0; r < 3; ++r) {
                const double* a = j[(r + 1) % 3];
                const double* b = j[(r + 2) % 3];
                inv[0][r] = (a[1] * b[2] - a[2] * b[1]) / det;
                inv[1][r] = (a[2] * b[0] - a[0] * b[2]) / det;
                inv[2][r] = (a[0] * b[1] - a[1] * b[0]) / det;
            }
            // the printed components, each in its share of the nodal forces, and their magnitudes
            const double* printed = &d.sh_s[12 * e + 6 * static_cast<size_t>(ip)];
            double sg[6];
            to_global(printed, f3, sg);
            double sa[6], pa[6];
            for (int q = 0; q < 6; ++q) pa[q] = std::fabs(printed[q]);
            to_global_magnitude(pa, f3, sa);
            // The six components are ordered xx, yy, zz, xy, xz, yz.
            const double full[3][3] = {{sg[0], sg[3], sg[4]}, {sg[3], sg[1], sg[5]}, {sg[4], sg[5], sg[2]}};
            const double fa[3][3] = {{sa[0], sa[3], sa[4]}, {sa[3], sa[1], sa[5]}, {sa[4], sa[5], sa[2]}};
            // 0.5 is the reference triangle's area, and both Gauss weights are 1. For a flat shell
            // of area A and thickness t, det is A * t in size, so the two points together give the
            // volume. The absolute value keeps node order from flipping the forces; inv keeps the
            // signed determinant.
            const double weight = 0.5 * std::fabs(det);
            for (int q = 0; q < 6; ++q) {
                double g[3];
                for (int k = 0; k < 3; ++k) g[k] = inv[k][0] * dn[q][0] + inv[k][1] * dn[q][1] + inv[k][2] * dn[q][2];
                for (int k = 0; k < 3; ++k) {
                    // q % 3 folds the wedge's lower and upper node onto one shell node, 1 and 4
                    // both onto corner 1. Only their summed force is kept, not the couple they
                    // form.
                    f[q % 3][k] += weight * (full[k][0] * g[0] + full[k][1] * g[1] + full[k][2] * g[2]);
                    size[q % 3][k] += weight * (fa[k][0] * std::fabs(g[0]) + fa[k][1] * std::fabs(g[1]) + fa[k][2] * std::fabs(g[2]));
                }
            }
        }
        for (int c = 0; c < 3; ++c) add(t[c], f[c], size[c]);
    }
    for (size_t e = 0; e < m.trusses.size() / 2; ++e) {
        const int32_t a = m.trusses[2 * e], b = m.trusses[2 * e + 1];
        if (!wanted(a) && !wanted(b)) continue;
        // Groups count from 1; a group of 0 wraps to a huge index, which the bound below skips.
        const size_t g = static_cast<size_t>(m.truss_groups[e] - 1);
        if (g >= plan.truss_modulus.size()) continue;
        double dir[3], len = 0, stretch = 0, stretch_size = 0;
        for (int k = 0; k < 3; ++k) dir[k] = at(b, k) - at(a, k), len += dir[k] * dir[k];
        len = std::sqrt(len);
        for (int k = 0; k < 3; ++k) {
            const double ua = d.u[3 * static_cast<size_t>(a) + k], ub = d.u[3 * static_cast<size_t>(b) + k];
            dir[k] /= len;
            stretch += (ub - ua) * dir[k];
            stretch_size += (std::fabs(ub) + std::fabs(ua)) * std::fabs(dir[k]);
        }
        // Modulus times strain is used directly as the bar's force, with no area factor here:
        // modulus 1000, length 2 and stretch 0.01 give 5. A stretched bar yields a force along dir
        // at b and the opposite at a.
        const double tension = plan.truss_modulus[g] * stretch / len, tension_size = std::fabs(plan.truss_modulus[g]) * stretch_size / len;
        double fb[3], fa[3], sz[3];
        for (int k = 0; k < 3; ++k) fb[k] = tension * dir[k], fa[k] = -fb[k], sz[k] = tension_size * std::fabs(dir[k]);
        add(a, fa, sz);
        add(b, fb, sz);
    }
}

// Replaces the constraint forces in d.rf at nodes that touch a thick shell with the sum of what
// tetrahedra, shells and bars exert there. Entries at other nodes keep their values.
void whole_constraint_forces(const KdeckModel& m, const CcxPlan& plan, Step& d) {
    const size_t nnodes = m.coords.size() / 3, nshell = m.shells.size() / 3;
    std::vector<char> on_shell(nnodes, 0);
    for (size_t e = 0; e < nshell; ++e)
        if (m.shell_thickness[e] > 0)
            for (int k = 0; k < 3; ++k) on_shell[m.shells[3 * e + k]] = 1;
    std::vector<int64_t> entry(nnodes, -1);
    std::vector<char> want(nnodes, 0);
    bool any = false;
    for (size_t j = 0; j < d.rf_node.size(); ++j)
        if (on_shell[d.rf_node[j] - 1]) {
            // rf_node counts from 1, the mesh arrays from 0. entry remembers where in rf the
            // result goes; if a node were listed twice, only its last entry would be rewritten.
            entry[d.rf_node[j] - 1] = static_cast<int64_t>(j), want[d.rf_node[j] - 1] = 1;
            any = true;
        }
    if (!any) return;
    std::vector<double> force(3 * nnodes, 0.0);
    for (size_t e = 0; e < m.solids.size() / 4; ++e) {
        const int32_t* t = &m.solids[4 * e];
        if (entry[t[0]] < 0 && entry[t[1]] < 0 && entry[t[2]] < 0 && entry[t[3]] < 0) continue;
        double g[4][3];
        // The stress and the shape function gradients are constant over the tetrahedron, so the
        // integral is just volume times their product.
        const double volume = tet_gradients(m, t, g);
        const double* s = &d.so_s[6 * e];
        const double full[3][3] = {{s[0], s[3], s[4]}, {s[3], s[1], s[5]}, {s[4], s[5], s[2]}};
        for (int i = 0; i < 4; ++i) {
            if (entry[t[i]] < 0) continue;
            for (int k = 0; k < 3; ++k)
                force[3 * static_cast<size_t>(t[i]) + k] +=
                    volume * (full[k][0] * g[i][0] + full[k][1] * g[i][1] + full[k][2] * g[i][2]);
        }
    }
    // Adds onto the tetrahedra's sums already in force, for the same nodes that have an entry.
    shell_truss_forces(m, plan, d, &want, force, nullptr);
    for (size_t i = 0; i < nnodes; ++i)
        if (entry[i] >= 0)
            for (int k = 0; k < 3; ++k) d.rf[3 * static_cast<size_t>(entry[i]) + k] = force[3 * i + k];
}

}  // namespace kz::tools::ccx
