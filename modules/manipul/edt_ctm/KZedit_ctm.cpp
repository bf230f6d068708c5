// edit_ctm: the CT sub-range, the box of CT nodes in use, kept in step between the module's index parameters
// and the CT volume information group (the group wins when it changed; otherwise the parameters are corrected
// and stored), drawn as a wire-frame box of 12 edges, with the box's node counts along each axis.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "geom/KZgeom.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/edt_ctm/KZedit_ctm.h"
#include "vacs/KZvacs.h"

using kz::ctstat::sub;

namespace {

constexpr const char* kModule = "edit_ctm";
constexpr const char* kMin[3] = {"imin", "jmin", "kmin"};
constexpr const char* kMax[3] = {"imax", "jmax", "kmax"};

// The corners of the box by their (i, j, k) ends: 0 the first, 1 the last index.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The bottom face k0, the four edges along k, the top face k1.
constexpr int32_t kEdges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 5, 6, 6, 7, 7, 4};

// A pair of indices held within 0 ... n - 1.
void clamp_pair(int* p, int n) {
    for (int e = 0; e < 2; ++e) p[e] = std::clamp(p[e], 0, std::max(n - 1, 0));
}

// Reports a failed call of the update; the update's result then.
int update_failed(const KZmodule_params& p, const char* text) { return p.fail(text); }

}  // namespace

int KZfunc_edit_ctm_draw(OMobj_id iout, OMobj_id out, int mode, int ioff, int joff, int koff) {
    const KZmodule_params g(iout, kModule);
    int dims[3] = {0, 0, 0}, dpixel = 0;
    if (KZvacs_get_ctminf_dims(iout, dims, &dpixel) != 1) return g.fail("KZvacs_get_ctminf_dims", -1);
    if (dpixel < 1 || dims[0] < 1 || dims[1] < 1 || dims[2] < 1) return 1;
    std::vector<double> dk(static_cast<size_t>(dims[2]));
    double dij[2] = {0, 0}, origin[2] = {0, 0};
    int range[3][2];
    if (KZvacs_get_ctminf_dijk(iout, dims, dij, dk.data()) != 1) return g.fail("KZvacs_get_ctminf_dijk", -1);
    if (KZvacs_get_ctminf_origin(iout, origin) != 1) return g.fail("KZvacs_get_ctminf_origin", -1);
    if (KZvacs_get_ctminf_minmax(iout, range[0], range[1], range[2]) != 1)
        return g.fail("KZvacs_get_ctminf_minmax", -1);
    if (mode < 0 || mode > 2) return 1;  // no axis layout: nothing drawn
    const int off[3] = {ioff, joff, koff};
    for (int a = 0; a < 3; ++a) {
        clamp_pair(range[a], dims[a]);
        for (int e = 0; e < 2; ++e) range[a][e] += off[a];
    }
    clamp_pair(range[2], dims[2]);  // the slice positions are read at k

    float pts[24];
    for (int c = 0; c < 8; ++c) {
        const double pi = static_cast<float>(range[0][kCorner[c][0]]) * dij[0];
        const double pj = static_cast<float>(range[1][kCorner[c][1]]) * dij[1];
        const double pk = dk[range[2][kCorner[c][2]]];
        const double xi = pi + origin[0], yj = pj + origin[1];
        const double xyz[3][3] = {{xi, yj, pk}, {xi, pk, yj}, {yj, pk, xi}};
        for (int d = 0; d < 3; ++d) pts[3 * c + d] = static_cast<float>(xyz[mode][d]);
    }
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) return g.fail("KZgeom_create", -1);
    const char* failed = KZgeom_add_points(b, pts, nullptr, 8) != 1        ? "KZgeom_add_points"
                         : KZgeom_add_linelists(b, kEdges, 12) != 1        ? "KZgeom_add_linelists"
                         : KZgeom_set_output(out, b) != 1                  ? "KZgeom_set_output"
                                                                           : nullptr;
    KZgeom_free(b);
    return failed ? g.fail(failed, -1) : 1;
}

int KZedit_ctm_update(OMobj_id obj, unsigned, int seq) {
    const KZmodule_params p(obj, kModule);
    OMobj_id iout = sub(obj, "iout");
    int mode = 0, par[3][2], off[3];
    const char* offs[3] = {"rimin", "rjmin", "rkmin"};
    if (!p.get("mode", mode)) return 0;
    for (int a = 0; a < 3; ++a)
        if (!p.get(kMin[a], par[a][0]) || !p.get(kMax[a], par[a][1])) return 0;
    for (int a = 0; a < 3; ++a)
        if (!p.get(offs[a], off[a])) return 0;
    OMobj_id out = sub(obj, "out");
    OMobj_id out_info = sub(obj, "out_info");
    KZgeom_init_output(out);
    int dims[3] = {0, 0, 0}, dpixel = 0, stored[3][2];
    if (KZvacs_get_ctminf_dims(iout, dims, &dpixel) != 1) return update_failed(p, "KZvacs_get_ctminf_dims");
    if (dpixel < 1) return 1;  // no CT volume
    if (KZvacs_get_ctminf_minmax(iout, stored[0], stored[1], stored[2]) != 1)
        return update_failed(p, "KZvacs_get_ctminf_minmax");
    const KZmodule_own_writes own(obj);
    auto write_back = [&](int a) { return p.set(kMin[a], par[a][0]) && p.set(kMax[a], par[a][1]); };

    // the group changed when it did so since the last run, and not only by the module's own write
    int own_seq = 0;
    if (!p.get("iout_seq", own_seq)) return 0;
    if (OMchanged(iout, seq) && OMget_obj_seq(iout) != own_seq) {
        // the parameters follow the group, as it stands
        for (int a = 0; a < 3; ++a) {
            if (stored[a][0] == par[a][0] && stored[a][1] == par[a][1]) continue;
            par[a][0] = stored[a][0];
            par[a][1] = stored[a][1];
            if (!write_back(a)) return 0;
        }
    } else {
        // corrected to lie in the volume and span at least two nodes, then stored
        bool marked[3] = {false, false, false}, differs = false;
        for (int a = 0; a < 3; ++a) {
            const int was[2] = {par[a][0], par[a][1]};
            int* q = par[a];
            clamp_pair(q, dims[a]);
            if (q[0] > q[1])
                std::swap(q[0], q[1]);
            else if (q[0] == q[1])
                q[0] > 0 ? --q[0] : ++q[1];
            clamp_pair(q, dims[a]);  // an axis of one node keeps 0 ... 0
            marked[a] = q[0] != was[0] || q[1] != was[1];
            differs = differs || q[0] != stored[a][0] || q[1] != stored[a][1];
        }
        if (differs) {
            if (KZvacs_set_ctminf_minmax(iout, par[0], par[1], par[2]) != 1)
                return update_failed(p, "KZvacs_set_ctminf_minmax");
            if (!p.set("iout_seq", OMget_obj_seq(iout))) return 0;
        }
        for (int a = 0; a < 3; ++a)
            if (marked[a] && !write_back(a)) return 0;
    }
    if (KZfunc_edit_ctm_draw(iout, out, mode, off[0], off[1], off[2]) != 1)
        return update_failed(p, "KZfunc_edit_ctm_draw");
    const KZmodule_params info = p.at(out_info);
    if (!info.set("ext_x", par[0][1] - par[0][0] + 1) || !info.set("ext_y", par[1][1] - par[1][0] + 1) ||
        !info.set("ext_z", par[2][1] - par[2][0] + 1))
        return 0;
    return 1;
}
