// The residual check of ccx's solution at every free degree of freedom: the tetrahedra's K u from the model's own
// tetrahedra, the shells' and truss bars' forces (fea_ccx_forces.cpp), against the applied loads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fea_ccx_results.h"
#include "threads/threads.h"

namespace kz::tools {

std::string residual_unchecked(const KdeckModel& m, const CcxPlan& plan) {
    if (plan.solid_material.size() != m.solids.size() / 4) return "the tetrahedra's materials are not known";
    if (plan.truss_modulus.size() < m.truss_tables.size()) return "the truss bars' tension tables are not known";
    return {};
}

namespace ccx {

std::vector<Residual> solution_residuals(const KdeckModel& m, const CcxPlan& plan, size_t first_step,
                                         const std::vector<const Step*>& steps) {
    const size_t nnodes = m.coords.size() / 3, nsolid = m.solids.size() / 4, nsteps = steps.size();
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
                const double volume = ccx::tet_gradients(m, t, g);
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
                    const std::vector<double>& u = steps[s]->u;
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
    // the shells' and truss bars' forces
    if (nsteps > 0 && (plan.thick_shells > 0 || !m.trusses.empty()))
        kz::run_parts(static_cast<int>(std::min<size_t>(nsteps, static_cast<size_t>(kz::thread_count()))),
                      static_cast<int64_t>(nsteps), [&](int64_t lo, int64_t hi, int) {
                          for (int64_t s = lo; s < hi; ++s)
                              shell_truss_forces(m, plan, *steps[static_cast<size_t>(s)], nullptr, r[s], &size[s]);
                      });
    // a node of no element is held (ccx would not have it free)
    std::vector<char> used(nnodes, 0);
    for (int32_t v : m.solids) used[static_cast<size_t>(v)] = 1;
    for (int32_t v : m.trusses) used[static_cast<size_t>(v)] = 1;
    for (size_t e = 0; e < m.shell_thickness.size(); ++e)
        if (m.shell_thickness[e] > 0)
            for (int k = 0; k < 3; ++k) used[static_cast<size_t>(m.shells[3 * e + k])] = 1;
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
            if (!used[n] || (plan.held[n] & (1u << d))) held[root(3 * static_cast<int64_t>(n) + d)] = 1;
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

}  // namespace ccx

}  // namespace kz::tools
