// The pieces of write_results (fea_core.h), one file for each thing it reads, derives or writes: ccx's printout
// read into steps (fea_ccx_printout.cpp), the constraint forces at shell nodes from the elements' own nodal forces
// (fea_ccx_forces.cpp), the elements' stresses and strains (fea_ccx_stresses.cpp), the residual of K u = f
// (fea_ccx_residual.cpp); fea_ccx_output.cpp checks each step's balance and writes the result pair. Also the
// element geometry more than one of them needs.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fea_core.h"
#include "forms/KZforms_bstr.h"

namespace kz::tools::ccx {

// One step's printed blocks.
struct Step {
    std::vector<double> u;                  // 3 per node
    std::vector<char> u_seen;               // the lines of each node (2 where more than one)
    std::vector<int32_t> rf_node;           // 1-based
    std::vector<double> rf;                 // 3 per entry
    std::vector<double> so_s, so_e;         // 6 per solid
    std::vector<double> sh_s, sh_e;         // 12 per shell: 6 per integration point
    // the lines ccx printed of each block of an element (2 where more than one): a solid's stresses and strains
    // (2 per solid), a shell's stresses and strains at its first and second integration point (4 per shell, in
    // that order)
    std::vector<uint8_t> so_lines, sh_lines;
};

// A linear tetrahedron's shape-function gradients (g[i], node i of t) and its volume: the edges from node 0 are the
// rows of J, the gradients of nodes 1-3 the columns of J's inverse (each the cross product of the other two rows
// over the determinant), node 0's minus their sum.
inline double tet_gradients(const KdeckModel& m, const int32_t* t, double g[4][3]) {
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

// The sum over the frame's pairs of a_ab (f_a x f_b) for each global component (xx, yy, zz, xy, xz, yz), with
// Magnitude the products' magnitudes |f_a| x |f_b| in their place.
template <bool Magnitude>
inline void frame_to_global(const double a[6], const double* const f[3], double out[6]) {
    static const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    const double full[3][3] = {{a[0], a[3], a[4]}, {a[3], a[1], a[5]}, {a[4], a[5], a[2]}};
    for (int q = 0; q < 6; ++q) {
        const int i = ij[q][0], j = ij[q][1];
        double v = 0;
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < 3; ++r)
                v += Magnitude ? full[p][r] * std::fabs(f[p][i] * f[r][j]) : full[p][r] * f[p][i] * f[r][j];
        out[q] = v;
    }
}

// A tensor given by its components (11, 22, 33, 12, 13, 23) in the orthonormal frame f[0], f[1], f[2] in global
// components (xx, yy, zz, xy, xz, yz): the sum over the frame's pairs of a_ab (f_a x f_b).
inline void to_global(const double a[6], const double* const f[3], double out[6]) { frame_to_global<false>(a, f, out); }

// The magnitudes of to_global's terms: with a the components' magnitudes, the sum over the frame's pairs of
// a_ab |f_a| x |f_b| (what rounding in a's printed digits can move each global component by, over those digits).
inline void to_global_magnitude(const double a[6], const double* const f[3], double out[6]) {
    frame_to_global<true>(a, f, out);
}

// The frame in which ccx prints a shell's stresses and strains: the normal n by the node order, the first axis the
// global x axis projected onto the shell's plane (the global z axis when x lies along the normal: ccx switches
// where the projection is shorter than about 3e-5), the second n x the first.
inline void ccx_shell_frame(const double p[3][3], double f[3][3]) {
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

// ccx's printout (text, the file dat_path) into one step each of the plan's nsteps: the displacements and the
// printed forces per node, the stresses and strains per element, with the lines of each element's blocks counted
// (Step::so_lines, sh_lines). false with why at the first line, in the file's order, that does not read or names
// an unknown node or element (a shell without thickness among them: ccx is not given one), or when ccx printed
// another number of steps.
bool read_printout(const KdeckModel& m, size_t nsteps, std::string_view text, const std::string& dat_path,
                   std::vector<Step>& steps, std::string* why);

// The forces the shells with a thickness and the truss bars exert on the nodes (those want marks, all when want is
// null), added to force (3 per node), and with magnitude the sums of their terms' magnitudes added to it:
//  - a shell: the wedge's nodal forces at its two integration points (the centre of the triangle at -1/sqrt 3 and
//    1/sqrt 3 through the thickness, weight 1/2 each) from its printed stresses, the wedge's nodes where ccx puts
//    them: the shell's nodes moved by half the thickness either way along the node's normal, the mean of the
//    normals of the node's shells (every one of them) that lie within 20 degrees of the first one's (by element
//    number) and have its thickness (the others taking their own mean likewise); the two wedge nodes' forces are
//    the shell node's;
//  - a truss bar: its tension per strain (a bar of unit section) times its strain along it, from the printed
//    displacements.
void shell_truss_forces(const KdeckModel& m, const CcxPlan& plan, const Step& d, const std::vector<char>* want,
                        std::vector<double>& force, std::vector<double>* magnitude);

// The constraint force at a node of a shell with a thickness, from the elements' own nodal forces: ccx expands
// such a shell into a wedge (C3D6) around its nodes, and what it prints at a node whose rotations it holds is short
// of the wedges' forces in a turned frame. So the force at such a node is the sum over its elements of the force
// each exerts on it: a linear tetrahedron its volume times its (constant) stress times the gradient of the node's
// shape function, a shell and a truss bar as shell_truss_forces has them.
// The force ccx printed at a free degree of freedom is the load there, at a held one the constraint force: these
// forces are the nodal forces of the printed stresses, so at every node they balance the loads as ccx's own do.
void whole_constraint_forces(const KdeckModel& m, const CcxPlan& plan, Step& d);

// The residuals of the steps (each one's printed results) of the plan's steps first_step, first_step + 1, ... in
// one pass over the model (fea_core.h: Residual).
std::vector<Residual> solution_residuals(const KdeckModel& m, const CcxPlan& plan, size_t first_step,
                                         const std::vector<const Step*>& steps);

// Each step's values per element as the stress file holds them: a solid's principal stresses and strains with their
// directions, its strain energy density and equivalent stress; a shell's in three layers (its lower surface, its
// middle, its upper surface) in its own frame.
std::vector<KbstrStepOut> stress_steps(const KdeckModel& m, const CcxPlan& plan, const std::vector<Step>& steps);

}  // namespace kz::tools::ccx
