// What the solver's results of a project say, as studio's result readers load them: studio's network
// (examples/first_network.v and a second network file that opens the project) run in-process until idle, the last
// stored step loaded, then from its result field: the largest displacement and its node, the largest equivalent
// stress of a solid and where that solid lies (also against the loaded and the held nodes), the largest principal
// strains and whether they stay within the small-strain range of a linear analysis, and the sum of the constraint
// forces (node list "L3_data") against the sum of the applied loads ("L1_data"), each line naming the step and its
// applied load ("(step 3, 100 kgf)"). Lengths in mm and forces in kgf as the solver's files store them;
// stresses in MPa, as the fringe pictures show them (stored in kgf/mm2; 1 kgf/mm2 = 9.80665 MPa).
//     build/release/solver_results examples/first_network.v <open-project network file> [tolerance %]
// Ends with 1 when nothing was loaded, 3 when the constraint forces miss the applied loads by more than the
// tolerance (default 0.5 % of the applied load). A strain beyond the small-strain range is said on its line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arr.h"
#include "cmdline/installation_env.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "studio.h"
#include "studio_values.h"
#include "driver_help.h"

namespace {

constexpr double kMpaPerKgfMm2 = 9.80665;
// A linear small-strain analysis holds while strains stay below about 1 %; beyond it its result is no physical one.
constexpr double kSmallStrain = 0.01;

// The component of the field's node data (cell set cs's cell data when cs is given) labelled label, or -1.
int component(OMobj_id field, const OMobj_id* cs, const char* label) {
    int n = 0;
    if ((cs ? FLDget_cell_data_ncomp(*cs, &n) : FLDget_node_data_ncomp(field, &n)) != 1) return -1;
    for (int c = 0; c < n; ++c) {
        char buf[64] = {};
        const int r = cs ? FLDget_cell_data_label(*cs, c, buf, sizeof buf) : FLDget_node_data_label(field, c, buf, sizeof buf);
        if (r == 1 && std::string(buf) == label) return c;
    }
    return -1;
}

std::vector<float> floats(char* data, xp_long n) {
    std::vector<float> out;
    if (data) out.assign(reinterpret_cast<float*>(data), reinterpret_cast<float*>(data) + n);
    ARRfree(data);
    return out;
}

// The sum of node list n's vectors; the nodes whose vector is not zero into *nodes when given.
bool list_sum(OMobj_id field, int n, int nnodes, double sum[3], std::vector<int>* nodes = nullptr) {
    std::vector<float> v;
    char label[64] = {};
    if (kz::cellcopy::read_node_list("solver_results", field, n, nnodes, v, label, sizeof label) != 1) return false;
    sum[0] = sum[1] = sum[2] = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        for (int k = 0; k < 3; ++k) sum[k] += v[i + k];
        if (nodes && (v[i] != 0 || v[i + 1] != 0 || v[i + 2] != 0)) nodes->push_back(static_cast<int>(i / 3));
    }
    return true;
}

// The distance from c to the nearest of nodes (-1 when there are none).
double nearest(const std::vector<float>& xyz, const std::vector<int>& nodes, const double c[3]) {
    double best = -1;
    for (int n : nodes) {
        const float* p = &xyz[3 * static_cast<size_t>(n)];
        const double d = std::hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "solver_results", "solver_results NETWORK_FILE OPEN_PROJECT_NETWORK_FILE [TOLERANCE_%]",
    R"(What the solver's results of a project say as studio's result readers load them: the largest displacement,
equivalent stress and principal strains of the last stored step, and the constraint forces against the loads.

Exit codes: 0 done, 1 nothing was loaded, 2 wrong arguments or an unknown option, 3 the constraint forces miss the
loads by more than the tolerance.
)",
    R"(studio の結果リーダーが読むプロジェクトのソルバー結果: 最後に保存したステップの最大変位・相当応力・主ひずみと、
荷重に対する拘束力を表示します。

終了コード: 0 完了、1 何も読み込めない、2 引数の誤りまたは不明なオプション、3 拘束力が荷重から許容差を超えて
ずれる。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 3}}, line); rc >= 0) return rc;
    const double tolerance = line.size() > 2 ? std::atof(line[2].c_str()) : 0.5;
    char* args[] = {argv[0], nullptr};
    void* handle = kz::studio::start(1, args);
    if (!handle) return 1;
    const kz_example::ReleaseArgs release_args;
    if (kz::studio::load_network_files({line[0], line[1]}) != 1) return 1;
    kz::studio::run_loop(handle);
    const int maxstep = kz_example::get_int("step_list.out.maxstep");
    if (maxstep < 1) {
        std::fprintf(stderr, "solver_results: the project has no stored result steps\n");
        return 1;
    }
    OMset_int_val(kz_example::at("step_loader.step"), maxstep);
    kz::studio::run_loop(handle);
    const OMobj_id field = kz_example::at("step_loader.out");
    int nnodes = 0, nsets = 0;
    float* coord = nullptr;
    xp_long ncoord = 0;
    if (FLDget_nnodes(field, &nnodes) != 1 || nnodes < 1 || FLDget_coord_n(field, &coord, &ncoord, OM_GET_ARRAY_RD) != 1 ||
        ncoord < 3 * static_cast<xp_long>(nnodes)) {
        std::fprintf(stderr, "solver_results: no result field loaded\n");
        return 1;
    }
    const std::vector<float> xyz(coord, coord + 3 * static_cast<size_t>(nnodes));
    ARRfree(coord);

    // the loaded nodes and the held ones (where the constraint forces act)
    double load[3], react[3];
    std::vector<int> loaded, held;
    if (!list_sum(field, 1, nnodes, load, &loaded) || !list_sum(field, 3, nnodes, react, &held)) {
        std::fprintf(stderr, "solver_results: the step holds no load or constraint-force list\n");
        return 1;
    }
    const double applied = std::hypot(load[0], load[1], load[2]);
    double now_time = 0;
    OMget_real_val(kz_example::at("step_loader.out_e3.now_time"), &now_time);
    std::printf("last stored step %d of %d: calculation step %d, time %g s, its loads %.4g kgf in all\n", maxstep, maxstep,
                kz_example::get_int("step_loader.out_e3.now_step"), now_time, applied);
    // every figure below names the step and the load it is of
    char step[64];
    std::snprintf(step, sizeof step, "step %d, %.4g kgf", maxstep, applied);
    // displacements
    const int dc = component(field, nullptr, "displacement");
    int type = 0;
    char* data = nullptr;
    xp_long size = 0;
    if (dc < 0 || FLDget_node_data_n(field, dc, &type, &data, &size, OM_GET_ARRAY_RD) != 1) {
        std::fprintf(stderr, "solver_results: the step holds no displacements\n");
        return 1;
    }
    const std::vector<float> disp = floats(data, size);
    int at = 0;
    double umax = -1;
    for (int i = 0; 3 * static_cast<size_t>(i) + 2 < disp.size(); ++i) {
        const double u = std::hypot(disp[3 * i], disp[3 * i + 1], disp[3 * i + 2]);
        if (u > umax) umax = u, at = i;
    }
    std::printf("largest displacement (%s): %.4g mm at node %d (%.2f, %.2f, %.2f) mm, (%.3g, %.3g, %.3g) mm\n", step,
                umax, at + 1,
                xyz[3 * at], xyz[3 * at + 1], xyz[3 * at + 2], disp[3 * at], disp[3 * at + 1], disp[3 * at + 2]);
    // equivalent stress and principal strains of the solids
    FLDget_ncell_sets(field, &nsets);
    for (int k = 0; k < nsets; ++k) {
        OMobj_id cs;
        int nn = 0, ncells = 0;
        if (FLDget_cell_set(field, k, &cs) != 1 || FLDget_cell_set_nnodes(cs, &nn) != 1 || nn != 4 ||
            FLDget_ncells(cs, &ncells) != 1 || ncells < 1)
            continue;
        const int sc = component(field, &cs, "so-ouryoku");
        int* conn = nullptr;
        xp_long nconn = 0;
        if (sc < 0 || FLDget_cell_data_n(cs, sc, &type, &data, &size, OM_GET_ARRAY_RD) != 1) continue;
        const std::vector<float> s = floats(data, size);
        if (FLDget_node_connect_n(cs, &conn, &nconn, OM_GET_ARRAY_RD) != 1 || !conn) continue;
        const std::vector<int> tets(conn, conn + nconn);
        ARRfree(conn);
        const size_t e = static_cast<size_t>(std::max_element(s.begin(), s.end()) - s.begin());
        double c[3] = {0, 0, 0};
        for (int v = 0; v < 4; ++v)
            for (int d = 0; d < 3; ++d) c[d] += xyz[3 * static_cast<size_t>(tets[4 * e + v]) + d] / 4;
        float zlo = xyz[2], zhi = xyz[2];
        for (size_t i = 2; i < xyz.size(); i += 3) zlo = std::min(zlo, xyz[i]), zhi = std::max(zhi, xyz[i]);
        // where it lies against the load and the supports: at a loaded or held node when one is a corner of it
        auto touches = [&](const std::vector<int>& nodes) {
            for (int v = 0; v < 4; ++v)
                if (std::find(nodes.begin(), nodes.end(), tets[4 * e + v]) != nodes.end()) return true;
            return false;
        };
        const double to_load = nearest(xyz, loaded, c), to_held = nearest(xyz, held, c);
        std::printf("largest equivalent stress (%s): %.4g MPa in solid %zu of %d, centred at (%.2f, %.2f, %.2f) mm "
                    "(%.0f %% of the way from the model's lowest z to its highest); %s, %.2f mm from the nearest loaded "
                    "node and %.2f mm from the nearest held one\n",
                    step, s[e] * kMpaPerKgfMm2, e + 1, ncells, c[0], c[1], c[2],
                    zhi > zlo ? 100.0 * (c[2] - zlo) / (zhi - zlo) : 0.0,
                    touches(loaded)  ? "a loaded node is a corner of it (where the load enters)"
                    : touches(held) ? "a held node is a corner of it (at the support)"
                                    : "away from the loaded and the held nodes",
                    to_load, to_held);
        // principal strains (maximum, intermediate, minimum of each solid)
        const int ec = component(field, &cs, "hizumi");
        if (ec >= 0 && FLDget_cell_data_n(cs, ec, &type, &data, &size, OM_GET_ARRAY_RD) == 1) {
            const std::vector<float> eps = floats(data, size);
            const size_t per = eps.size() / static_cast<size_t>(ncells);
            double emax = 0, emin = 0;
            size_t at_max = 0, at_min = 0;
            for (size_t k = 0; per >= 3 && k < static_cast<size_t>(ncells); ++k) {
                const float* p = &eps[k * per];
                const float hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                if (hi > emax) emax = hi, at_max = k;
                if (lo < emin) emin = lo, at_min = k;
            }
            const bool small = std::max(emax, -emin) <= kSmallStrain;
            std::printf("largest principal strains (%s): %+.3g %% (solid %zu) and %+.3g %% (solid %zu): %s\n", step,
                        100 * emax, at_max + 1, 100 * emin, at_min + 1,
                        small ? "within the small-strain range of a linear analysis (1 %)"
                              : "BEYOND the small-strain range of a linear analysis (1 %): no physical result");
        }
        break;
    }
    // equilibrium: the constraint forces hold the applied loads
    const double miss = std::hypot(load[0] + react[0], load[1] + react[1], load[2] + react[2]);
    const double pct = applied > 0 ? 100.0 * miss / applied : 100.0;
    std::printf("applied load (%s): (%.4g, %.4g, %.4g) kgf, %.4g kgf in all; constraint forces (%.4g, %.4g, %.4g) kgf: "
                "they balance it to %.3f %% (%s %.2g %%)\n",
                step, load[0], load[1], load[2], applied, react[0], react[1], react[2], pct,
                pct <= tolerance ? "within" : "NOT within", tolerance);
    return pct <= tolerance ? 0 : 3;
}
