// ccx's printed results (the ".dat" file of the translated input) into the result files: each step checked for
// its balance (and, where asked, its residual), then its displacements, applied loads and constraint forces per
// node into the displacement file and its elements' values (fea_ccx_stresses.cpp) into the stress file, the pair
// whole or not at all.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fea_ccx_results.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "futil/KZbinio.h"

namespace kz::tools {

namespace {

using ccx::Step;

std::string fmt_g(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3g", v);
    return b;
}

// Every step in equilibrium and, with check_residual, its displacements solving K u = f; summary (when given)
// receives each step's result line. false with why at the first step that fails, *unbalanced (when given) then set.
bool steps_balanced(const KdeckModel& m, const CcxPlan& plan, const std::vector<Step>& steps, bool check_residual,
                    std::string* why, bool* unbalanced, std::vector<std::string>* summary) {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    const size_t nsteps = steps.size();
    // the residuals of K u = f of every step in one pass (each is checked below once its step balances)
    std::vector<Residual> residuals;
    if (check_residual) {
        std::vector<const Step*> printed;
        for (const Step& d : steps) printed.push_back(&d);
        residuals = ccx::solution_residuals(m, plan, 0, printed);
    }

    // every step in equilibrium: in each direction the constraint forces at the held degrees of freedom balance
    // the loads on the free ones (ccx prints at a constrained node its whole nodal force, at a free degree of
    // freedom the load there); 1e-3 of the magnitude of loads and constraint forces allows for the printed digits
    for (size_t s = 0; s < nsteps; ++s) {
        const Step& d = steps[s];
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
    return true;
}

// Whether ccx printed every node's displacements and every element's stresses and strains (a shell's at both of
// its integration points) in every step, each node's line and each element's line of a block once; false with why.
// A line left out, or one printed in the place of another's, leaves that element's values unknown: the printout is
// cut. A line printed twice beside the others is named as such (the node or the element, as ccx numbers them).
bool steps_complete(const KdeckModel& m, const std::vector<Step>& steps, std::string* why) {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    const int64_t nnodes = static_cast<int64_t>(m.coords.size() / 3);
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    for (size_t s = 0; s < steps.size(); ++s) {
        const Step& d = steps[s];
        const std::string in_step = " in step " + std::to_string(s + 1);
        if (std::count(d.u_seen.begin(), d.u_seen.end(), 1) != nnodes) {
            const auto twice = std::find(d.u_seen.begin(), d.u_seen.end(), 2);
            if (std::count(d.u_seen.begin(), d.u_seen.end(), 0) > 0 || twice == d.u_seen.end())
                return fail("ccx printed the displacements of only some nodes" + in_step);
            return fail("ccx printed the displacements of node " + std::to_string(twice - d.u_seen.begin() + 1) +
                        " twice" + in_step);
        }
        // the first block that is not whole (its stresses, 0, or its strains, 1) where a line is missing, else the
        // first element with a line of a block twice
        int short_of = -1, twice_of = -1;
        int64_t twice = 0;
        auto seen = [&](uint8_t lines, int kind, int64_t element) {
            if (lines == 0 && short_of < 0) short_of = kind;
            if (lines > 1 && twice_of < 0) twice_of = kind, twice = element;
        };
        for (size_t i = 0; i < d.so_lines.size(); ++i) seen(d.so_lines[i], static_cast<int>(i % 2), static_cast<int64_t>(i / 2) + 1);
        for (int64_t e = 0; e < nshell; ++e)
            if (m.shell_thickness[e] > 0)
                for (int k = 0; k < 4; ++k) seen(d.sh_lines[4 * static_cast<size_t>(e) + k], k / 2, nsolid + e + 1);
        if (short_of >= 0)
            return fail(std::string("ccx printed the ") + (short_of == 0 ? "stresses" : "strains") +
                        " of only some elements" + in_step);
        if (twice_of >= 0)
            return fail(std::string("ccx printed the ") + (twice_of == 0 ? "stresses" : "strains") + " of element " +
                        std::to_string(twice) + " twice" + in_step);
    }
    return true;
}

// Each step's displacements, its applied loads summed per node (L1) and its constraint forces (L3).
std::vector<KbdspStepOut> displacement_steps(const KdeckModel& m, const CcxPlan& plan, const std::vector<Step>& steps) {
    const int64_t nnodes = static_cast<int64_t>(m.coords.size() / 3);
    std::vector<KbdspStepOut> dsp(steps.size());
    for (size_t s = 0; s < steps.size(); ++s) {
        const Step& d = steps[s];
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
    }
    return dsp;
}

// The pair whole or not at all: the stresses first, then the displacements, each written under a temporary name
// beside its own and renamed over it by its writer (which removes the temporary on any failure it meets), so that
// where EXEC.Bdsp stands its stresses stand beside it, and one temporary at most lies in the folder at any time
// (a run killed then leaves it to the next, which removes it and says so). false with why, neither file left.
// error (when given) receives the system's code of the write that failed (0 when the writer told none).
bool write_result_pair(const std::vector<KbdspStepOut>& dsp, const std::vector<KbstrStepOut>& str,
                       const std::string& bdsp, const std::string& bstr, std::string* why, int* error) {
    auto cannot = [&](const std::string& target, int err) {
        std::remove(bstr.c_str());
        std::remove(bdsp.c_str());
        if (why) *why = "cannot write " + target + (err ? std::string(": ") + std::strerror(err) : std::string());
        if (error) *error = err;
        return false;
    };
    errno = 0;
    if (KZforms_write_bstr(bstr.c_str(), str) != 1) return cannot(bstr, errno);
    errno = 0;
    if (KZforms_write_bdsp(bdsp.c_str(), dsp) != 1) return cannot(bdsp, errno);
    return true;
}

}  // namespace

bool write_results(const KdeckModel& m, const CcxPlan& plan, const std::string& dat_path, const std::string& bdsp,
                   const std::string& bstr, std::string* why, bool* unbalanced, std::vector<std::string>* summary,
                   bool check_residual, int* error) {
    if (unbalanced) *unbalanced = false;
    if (error) *error = 0;
    if (summary) summary->clear();
    // the whole file at once, then its lines in place
    std::vector<unsigned char> bytes;
    if (!kz::read_file_bytes(dat_path, bytes)) {
        if (why) *why = "ccx wrote no " + dat_path;
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<Step> steps;
    if (!ccx::read_printout(m, plan.step_times.size(), text, dat_path, steps, why)) return false;
    for (Step& d : steps) ccx::whole_constraint_forces(m, plan, d);
    // a printout short of a node or an element is no solution to check
    if (!steps_complete(m, steps, why)) return false;
    if (!steps_balanced(m, plan, steps, check_residual, why, unbalanced, summary)) return false;
    return write_result_pair(displacement_steps(m, plan, steps), ccx::stress_steps(m, plan, steps), bdsp, bstr, why,
                             error);
}

}  // namespace kz::tools
