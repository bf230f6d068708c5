// Display outputs of the 3D ROI editor: the outline points of the selected ROI group(s) in the group's colour
// and of the preview region, on a grid sampled by "factor", and the markers of the picked points. The outline
// test and the group colours are shared with the ROI editor of segmentation results.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "om.h"
#include "roi_3d.h"

namespace kz::roi3d {

unsigned char draw_mask(int roigrp) {
    if (roigrp >= 1 && roigrp <= 7) return static_cast<unsigned char>(128u | (1u << (roigrp - 1)));
    return 255;
}

const float* group_colour(int roigrp) {
    static const float kColours[8][3] = {{1, 1, 1},       {1, 1, 0},    {0, 1, 0},   {0, 1, 1},
                                         {1, 0.5f, 0},    {0.25f, 0.5f, 1}, {1, 0.3f, 1}, {1, 0.2f, 0.2f}};
    return kColours[roigrp >= 1 && roigrp <= 7 ? roigrp : 0];
}

bool outline_voxel(const unsigned char* b, const int* d, int i, int j, int k, unsigned char mask) {
    const int64_t nx = d[0], o = i + j * nx + int64_t(k) * nx * d[1];
    const unsigned char m = b[o] & mask;
    if (m == 0) return false;
    return (b[o - 1] & mask) != m || (b[o + 1] & mask) != m || (b[o - nx] & mask) != m || (b[o + nx] & mask) != m;
}

}  // namespace kz::roi3d

using namespace kz::roi3d;

namespace {

void factor_steps(int factor, int* s) {
    static const int kSteps[5][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {2, 2, 1}, {3, 3, 1}};
    const int* t = kSteps[factor >= 1 && factor <= 4 ? factor : 0];
    std::memcpy(s, t, 3 * sizeof(int));
}

}  // namespace

int KZfunc_roi_3d_control_getin(OMobj_id roi_data, int factor, int* dims, float** x, float** y, float** z,
                                unsigned char** bytes) {
    dims[0] = dims[1] = dims[2] = 0;
    *x = *y = *z = nullptr;
    *bytes = nullptr;
    RoiVol v;
    const int r = v.read_only(roi_data);
    if (r != 1 || v.empty()) return r;
    int s[3];
    factor_steps(factor, s);
    int nd[3];
    for (int a = 0; a < 3; ++a) nd[a] = std::max(2, (v.d[a] + s[a] - 1) / s[a]);
    const int64_t count = int64_t(nd[0]) * nd[1] * nd[2];
    std::unique_ptr<float[]> cx(new (std::nothrow) float[static_cast<size_t>(nd[0])]);
    std::unique_ptr<float[]> cy(new (std::nothrow) float[static_cast<size_t>(nd[1])]);
    std::unique_ptr<float[]> cz(new (std::nothrow) float[static_cast<size_t>(nd[2])]);
    std::unique_ptr<unsigned char[]> sb(new (std::nothrow) unsigned char[static_cast<size_t>(count)]);
    if (!cx || !cy || !cz || !sb) return report("memory allocation failure!"), -1;
    auto node = [&](int a, int t) { return std::min(t * s[a], v.d[a] - 1); };
    for (int t = 0; t < nd[0]; ++t) cx[t] = v.x[node(0, t)];
    for (int t = 0; t < nd[1]; ++t) cy[t] = v.y[node(1, t)];
    for (int t = 0; t < nd[2]; ++t) cz[t] = v.z[node(2, t)];
    unsigned char* o = sb.get();
    const int64_t nx = v.d[0], nxy = nx * v.d[1];
    for (int k = 0; k < nd[2]; ++k)
        for (int j = 0; j < nd[1]; ++j) {
            const unsigned char* row = v.b + node(2, k) * nxy + node(1, j) * nx;
            if (s[0] == 1 && nd[0] == v.d[0]) {
                std::memcpy(o, row, static_cast<size_t>(nd[0]));
                o += nd[0];
            } else {
                for (int i = 0; i < nd[0]; ++i) *o++ = row[node(0, i)];
            }
        }
    std::memcpy(dims, nd, sizeof nd);
    *x = cx.release(), *y = cy.release(), *z = cz.release(), *bytes = sb.release();
    return 1;
}

int KZfunc_roi_3d_control_draw(OMobj_id roi_data, int roigrp, int factor, OMobj_id out, OMobj_id out2,
                               int* exec_flag) {
    KZgeom_init_output(out);
    KZgeom_init_output(out2);
    *exec_flag = 0;
    int d[3];
    float *x = nullptr, *y = nullptr, *z = nullptr;
    unsigned char* b = nullptr;
    std::unique_ptr<float[]> hx, hy, hz;
    std::unique_ptr<unsigned char[]> hb;
    // at full resolution the volume itself is scanned; otherwise its samples, gathered by getin
    std::unique_ptr<RoiVol> whole;
    int steps[3];
    factor_steps(factor, steps);
    if (steps[0] == 1 && steps[1] == 1 && steps[2] == 1) {
        whole = std::make_unique<RoiVol>();
        if (whole->read_only(roi_data) == -1) return report("KZfunc_roi_3d_control_getin"), -1;
        if (whole->empty()) return 1;
        if (whole->d[0] < 2 || whole->d[1] < 2 || whole->d[2] < 2) {
            whole.reset();  // the sampled path pads such an axis to two samples
        } else {
            std::memcpy(d, whole->d, sizeof d);
            x = whole->x, y = whole->y, z = whole->z, b = whole->b;
        }
    }
    if (!b) {
        const int r = KZfunc_roi_3d_control_getin(roi_data, factor, d, &x, &y, &z, &b);
        if (r == -1) return report("KZfunc_roi_3d_control_getin"), -1;
        hx.reset(x), hy.reset(y), hz.reset(z), hb.reset(b);
        if (!b) return 1;
    }
    std::unique_ptr<KgeomBuilder, void (*)(KgeomBuilder*)> ga(KZgeom_create(3), KZgeom_free);
    std::unique_ptr<KgeomBuilder, void (*)(KgeomBuilder*)> gb(KZgeom_create(0), KZgeom_free);
    if (!ga || !gb) return report("memory allocation failure!"), -1;
    const unsigned char mask = draw_mask(roigrp);
    const float* colour = group_colour(roigrp);
    const int64_t nx = d[0], nxy = nx * d[1];
    for (int k = 0; k < d[2]; ++k)
        for (int j = 1; j < d[1] - 1; ++j)
            for (int i = 1; i < d[0] - 1; ++i) {
                const unsigned char v = b[i + j * nx + k * nxy];
                if (v == 0) continue;
                if (v & 128) *exec_flag = 1;
                if (!outline_voxel(b, d, i, j, k, mask)) continue;
                const float p[3] = {x[i], y[j], z[k]};
                const int added = (v & 128) ? KZgeom_add_cell(gb.get(), p, nullptr, 1, 0)
                                            : KZgeom_add_cell(ga.get(), p, colour, 1, 0);
                if (added != 1) return report("memory allocation failure!"), -1;
            }
    KZgeom_set_output(out, ga.get());
    KZgeom_set_output(out2, gb.get());
    return 1;
}

int KZfunc_roi_3d_control_modedraw(OMobj_id stock, int mode, OMobj_id out3) {
    KZgeom_init_output(out3);
    if (mode != 0 && mode != 2) return 1;
    int pick_set = 0;
    if (!get_int(stock, "pick_set", &pick_set)) return -1;
    if (pick_set == 0) return 1;
    float pv[6];
    if (!get_floats(stock, "pick_val", pv, 6)) return KZmodule_error_get(kModule, "pick_val"), -1;
    std::unique_ptr<KgeomBuilder, void (*)(KgeomBuilder*)> g(KZgeom_create(3), KZgeom_free);
    if (!g) return report("memory allocation failure!"), -1;
    static const float kRed[3] = {1, 0, 0}, kWhite[3] = {1, 1, 1}, kYellow[3] = {1, 1, 0};
    if (KZgeom_add_cell(g.get(), pv, mode == 0 ? kRed : kWhite, 1, 0) != 1) return report("memory allocation failure!"), -1;
    if (mode == 2 && pick_set == 2 && KZgeom_add_cell(g.get(), pv + 3, kYellow, 1, 0) != 1)
        return report("memory allocation failure!"), -1;
    KZgeom_set_output(out3, g.get());
    return 1;
}
