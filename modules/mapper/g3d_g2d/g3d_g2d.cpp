// Module g3d_to_g2d: every node of a geometry in the plane's own frame, z dropped, the cells unchanged.
#include "g3d_g2d.h"

#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kModule = "g3d_to_g2d";

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

struct Coords {
    float* p = nullptr;
    ~Coords() {
        if (p) ARRfree(p);
    }
};

// Node count and 3D coordinates of a field: 1 read, 0 nothing to take (no nodes, node space unreadable, or
// a node count other than `want` when given), -1 after a report.
int read_nodes(OMobj_id f, int want, int* nn, Coords& c) {
    int nspace = 0, size = 0;
    if (FLDget_nnodes(f, nn) != 1 || *nn < 1 || (want > 0 && *nn != want)) return 0;
    if (FLDget_nspace(f, &nspace) != 1) return 0;
    if (nspace != 3) return fail("nspace is not 3.");
    if (FLDget_coord(f, &c.p, &size, OM_GET_ARRAY_RD) != 1 || size < 3 * *nn) return fail("FLDget_coord");
    return 1;
}

}  // namespace

int KZfunc_g3d_to_g2d(OMobj_id geom_in, OMobj_id plane_in, OMobj_id out) {
    FLDset_nnodes(out, 0);
    FLDset_ncell_sets(out, 0);
    int nn = 0, np = 0;
    Coords g, pl;
    int r = read_nodes(geom_in, 0, &nn, g);
    if (r != 1) return r < 0 ? -1 : 1;
    r = read_nodes(plane_in, 4, &np, pl);
    if (r != 1) return r < 0 ? -1 : 1;
    const float* P = pl.p;
    // normal of the triangle P0, P1, P3
    const float tri[9] = {P[0], P[1], P[2], P[3], P[4], P[5], P[9], P[10], P[11]};
    double n[3] = {0, 0, 1};
    if (KZcalc_measure_unit_normfd(tri, n) != 1) {
        n[0] = n[1] = 0;
        n[2] = 1;
    }
    double ax = 0, ay = 0;
    KZcalc_rot_vec2zaxis_yxdegd(n, &ax, &ay);
    KmatD A, Rz, F;
    KZcalc_rot_yxrot_matrixd(&ax, &ay, A);
    float p1[3] = {P[3], P[4], P[5]};
    KZcalc_rot_rotchange(A, P, 1, p1);
    const double e[3] = {static_cast<double>(p1[0]) - P[0], static_cast<double>(p1[1]) - P[1],
                         static_cast<double>(p1[2]) - P[2]};
    double az = 0;
    KZcalc_rot_vec2xaxis_zdegd(e, &az);
    KZcalc_rot_zrot_matrixd(&az, Rz);
    KZcalc_dmat_mul(A, Rz, F);
    std::vector<float> q;
    try {
        q.resize(3 * static_cast<size_t>(nn));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    const double centre[3] = {P[0], P[1], P[2]}, shift[3] = {-P[0], -P[1], -P[2]};
    KZcalc_rot_rotrans_nodefd(nn, g.p, F, shift, centre, q.data());
    if (FLDset_nnodes(out, nn) != 1) return fail("FLDset_nnodes");
    float* xy = nullptr;
    int size = 0;
    if (FLDget_coord(out, &xy, &size, OM_GET_ARRAY_RW) != 1 || !xy || size < 2 * nn) {
        if (xy) ARRfree(xy);
        return fail("FLDget_coord");
    }
    for (int i = 0; i < nn; ++i) {
        xy[2 * i] = q[3 * i];
        xy[2 * i + 1] = q[3 * i + 1];
    }
    ARRfree(xy);
    if (KZfields_allcopy_cellgeom(geom_in, out) != 1) return fail("KZfields_allcopy_cellgeom");
    return 1;
}

int KZg3d_to_g2d_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, kModule);
    return KZfunc_g3d_to_g2d(p.sub("geom_in"), p.sub("plane_in"), p.sub("out")) == 1 ? 1 : p.fail("KZfunc_g3d_to_g2d");
}
