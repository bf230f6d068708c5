// The femoral bone axis from one pick: the bone's voxels under the pick, the shaft axis through slab centroids,
// the trochanter point, the head sphere, the neck and the head axis; a later pick near the head axis moves the
// head centre onto it.
#include <algorithm>
#include <cmath>

#include "arr.h"
#include "calc/KZcalc_femur.h"
#include "calc/KZcalc_geom.h"
#include "calc/KZcalc_rot.h"
#include "calc/KZcalc_stat.h"
#include "fld.h"
#include "manipul/common/KZbaxis.h"

namespace kz::baxis {

namespace {

// Every array the step takes, released on every way out.
struct Taken {
    float* nodes = nullptr;
    int* tris = nullptr;
    unsigned char* bits = nullptr;
    float* roi = nullptr;
    int* dims = nullptr;
    int* list = nullptr;
    float* surf = nullptr;
    ~Taken() {
        for (void* p : {static_cast<void*>(nodes), static_cast<void*>(tris), static_cast<void*>(bits),
                        static_cast<void*>(roi), static_cast<void*>(dims), static_cast<void*>(list),
                        static_cast<void*>(surf)})
            if (p) ARRfree(p);
    }
};

// A guarded case of the fit: reported, the step ends with nothing changed.
int nothing(const M& m, const char* text) {
    fail(m, text);
    return 1;
}

}  // namespace

int femural(const M& m, OMobj_id in, const float* pick, OMobj_id stock, OMobj_id roi, int* status) {
    *status = 0;
    Taken t;
    int nn = 0, nt = 0;
    float box[6];
    const int r = getin_data(m, in, &nn, &nt, &t.nodes, &t.tris, box);
    if (r < 0) return fail(m, step(m, "getin_data"));
    if (r == 0 || nn < 1) return 1;

    KZbaxis_work w;
    if (get_wk(m, stock, w) != 1) return fail(m, step(m, "get_wk"));
    if (w.pre_type != w.type) {
        if (init0(m, 1, 3, stock) != 1) return fail(m, step(m, "init0"));
        if (w.count > 0 || w.nset != 0) {
            *status = 2;
            return 1;
        }
    }

    int rn = 0;
    if (getoutp(m, roi, &rn, &t.bits) != 1) return fail(m, step(m, "getoutp"));
    int csize = 0, ndim = 0;
    if (FLDget_coord(roi, &t.roi, &csize, OM_GET_ARRAY_RD) != 1 || !t.roi) return fail(m, "FLDget_coord");
    if (FLDget_dims(roi, &t.dims, &ndim) != 1 || !t.dims || ndim != 3) return fail(m, "FLDget_dims");
    // Node i + j nx + k nx ny must exist in the coordinates and the group bits alike.
    const int64_t nvox = static_cast<int64_t>(t.dims[0]) * t.dims[1] * t.dims[2];
    if (t.dims[0] < 1 || t.dims[1] < 1 || t.dims[2] < 1 || nvox > rn || 3 * nvox > csize)
        return fail(m, "the ROI volume's dimensions do not match its nodes.");

    const float P[3] = {pick[0], pick[1], pick[2]};
    bool adjust = false;
    if (w.nset == 1) {
        float d = 0;
        for (int k = 0; k < 3; ++k) {
            const double mid = (w.setpoint[6 + k] + w.setpoint[9 + k]) / 2;
            d += static_cast<float>((P[k] - mid) * (P[k] - mid));
        }
        adjust = d <= 1600;
    }

    int nlist = 0;
    roivoxels(rn, t.roi, t.bits, t.dims, P, &nlist, &t.list);
    if (nlist < 10) return 1;

    // The surface nodes the fits use: every node of the mesh model, the nodes of the triangles of a field.
    const float* cloud = t.nodes;
    int ncloud = nn;
    if (m.geom) {
        if (surfnodes(nn, t.nodes, nt, t.tris, &ncloud, &t.surf) != 1) return fail(m, "memory allocation failure!");
        cloud = t.surf;
    }

    double* S = w.setpoint;
    if (!adjust) {
        // Stage 1: shaft axis through slab centroids, then the trochanter point on a first definition.
        double V[3] = {0, 0, -1}, Q[3] = {1, 1, 1};
        float T[3] = {P[0], P[1], P[2]};
        double ax = 0, ay = 0, bx = 0, by = 0;
        for (int i = 0; i < 10; ++i) {
            if (KZcalc_least_square_3dz2(t.roi, rn, nlist, t.list, V, T, &ax, &ay, &bx, &by) != 1 && i == 0)
                return nothing(m, "KZcalc_least_square_3dz2");
            const float vz = std::fabs(static_cast<float>(V[2]));
            float zlo, zhi;
            if (vz < 0.1f) {
                zlo = T[2] - 6;
                zhi = T[2] + 8;
            } else {
                zlo = T[2] - 60 * vz;
                zhi = T[2] + 80 * vz;
            }
            const double seg[6] = {ax * zhi + bx, ay * zhi + by, zhi, ax * zlo + bx, ay * zlo + by, zlo};
            std::copy(seg, seg + 6, w.point);
            std::copy(seg, seg + 6, w.setpoint);
            KZcalc_measure_point2nvectd(seg, seg + 3, V);
            if (!std::isfinite(V[0]) || !std::isfinite(V[1]) || !std::isfinite(V[2]))
                return nothing(m, "KZcalc_least_square_3dz2");
            if (i > 0 && V[0] == Q[0] && V[1] == Q[1] && V[2] == Q[2]) break;
            std::copy(V, V + 3, Q);
            if (i > 0 && w.nset == 0 &&
                KZcalc_trochanter(ncloud, cloud, t.roi, t.dims, nlist, t.list, V, seg, T) != 1)
                return nothing(m, "KZcalc_trochanter");
        }
        std::copy(V, V + 3, w.vector);
        for (int k = 0; k < 3; ++k) w.point[18 + k] = w.setpoint[18 + k] = T[k];
        w.perc[2] = 0.5;
        w.alpha[2] = w.beta[2] = 0;
        KZcalc_rot_vec2zaxis_yxdegd(w.vector, &w.alpha[0], &w.beta[0]);
    }

    // Head: moved onto the line through the pick, or fitted anew.
    float H[3], stat[2];
    if (adjust) {
        for (int k = 0; k < 3; ++k) H[k] = static_cast<float>(w.point[12 + k]);
        if (KZcalc_bone_head_rev(H, w.setpoint + 6, P) != 1) return nothing(m, "KZcalc_bone_head_rev");
        stat[0] = static_cast<float>(w.point[21]);
        stat[1] = static_cast<float>(w.point[22]);
    } else {
        float h[3] = {static_cast<float>(w.setpoint[18]), static_cast<float>(w.setpoint[19]),
                      static_cast<float>(w.setpoint[20])};
        if (KZcalc_bone_head(ncloud, cloud, t.roi, nlist, t.list, w.vector, S, h, H, stat) != 1)
            return nothing(m, "KZcalc_bone_head");
        w.point[21] = stat[0];
        w.point[22] = stat[1];
    }

    // Neck.
    float a[3], K[3];
    double vec[15];
    std::copy(w.vector, w.vector + 15, vec);
    if (KZcalc_bone_neck(ncloud, cloud, t.roi, nlist, t.list, vec, w.setpoint, a, H, stat, K) != 1)
        return nothing(m, "KZcalc_bone_neck");
    std::copy(vec + 6, vec + 9, w.vector + 6);
    for (int k = 0; k < 3; ++k) {
        w.point[12 + k] = H[k];
        w.point[15 + k] = K[k];
        w.setpoint[6 + k] = H[k];
    }

    // Head axis: across the plane of the shaft axis and the head centre, over the head cube.
    const float cube[6] = {H[0] - 30, H[1] - 30, H[2] - 30, H[0] + 30, H[1] + 30, H[2] + 30};
    double N[3];
    if (KZcalc_measure_unit_normd(w.setpoint, N) != 1) return fail(m, "KZcalc_measure_unit_normd");
    for (int k = 0; k < 3; ++k) w.setpoint[9 + k] = w.setpoint[6 + k] + N[k];
    KZcalc_measure_point2nvectd(w.setpoint + 6, w.setpoint + 9, w.vector + 3);
    if (lineext(m, cube, cube + 3, w.setpoint + 6, w.vector + 3, &w.alpha[1], &w.beta[1]) != 1)
        return fail(m, step(m, "lineext"));
    std::copy(w.setpoint + 6, w.setpoint + 12, w.point + 6);

    if (set_wk(m, stock, 3, 1, 0, w) != 1) return fail(m, step(m, "set_wk"));
    return 1;
}

}  // namespace kz::baxis
