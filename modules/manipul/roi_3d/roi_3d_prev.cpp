// Preview methods of the 3D ROI editor that add voxels to the preview mark (bit 7): the face-connected part of
// the selected group(s) at a picked voxel, the voxels inside a box drawn in the view, and the voxels inside a
// primitive solid placed by a transform.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "calc/KZcalc_rot.h"
#include "arr.h"
#include "threads/threads.h"
#include "om.h"
#include "roi_3d.h"
#include "vacs/KZvacs.h"
#include "vols/KZvols.h"

using namespace kz::roi3d;

namespace {

// Index of the coordinate nearest v (the lowest of equal distances).
int nearest(const float* c, int n, float v) {
    int best = 0;
    float bd = std::fabs(c[0] - v);
    for (int t = 1; t < n; ++t) {
        const float d = std::fabs(c[t] - v);
        if (d < bd) bd = d, best = t;
    }
    return best;
}

// Element count of an array member of a group (0 when it cannot be read).
int64_t member_size(OMobj_id group, const char* name) {
    xp_long n = 0;
    OMobj_id a = OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RD);
    if (OMis_null_obj(a) || OMget_array_size_n(a, &n) != 1) return 0;
    return n;
}

// The box test of the view points of a row of voxels: voxel i's view point is its x offset from the center
// turned by the view matrix's first column (m0, m1), plus the row's part (by, byy) and the view's shift (ox, oy);
// it lies inside when strictly between the box's corners (b0, b1) and (b2, b3).
struct BoxView {
    const float* x = nullptr;
    int nx = 0;
    float cx = 0, m0 = 0, m1 = 0, ox = 0, oy = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;

    float dx(int i) const { return x[i] - cx; }
    float vx(int i, float by) const { return dx(i) * m0 + by + ox; }
    float vy(int i, float byy) const { return dx(i) * m1 + byy + oy; }
    bool inside(int i, float by, float byy) const {
        const float a = vx(i, by), c = vy(i, byy);
        return b0 < a && a < b2 && b1 < c && c < b3;
    }

    // Every rounded step of vx and vy (a difference, a product, two sums) is a monotone function of the one
    // before, so along x coordinates that only rise or only fall each view coordinate only rises or only falls,
    // and each of the four box tests changes at most once along the row, as long as no step meets an infinity
    // (where a NaN could arise): the inputs finite, and every step finite at both ends of the row, which bound it.
    bool monotone() const {
        bool up = true, down = true;
        for (int i = 0; i < nx; ++i) {
            if (!std::isfinite(x[i])) return false;
            if (i > 0) up = up && x[i - 1] <= x[i], down = down && x[i - 1] >= x[i];
        }
        return (up || down) && nx > 0 && std::isfinite(cx) && std::isfinite(m0) && std::isfinite(m1) &&
               std::isfinite(ox) && std::isfinite(oy);
    }
    bool ends_finite(float by, float byy) const {
        if (!std::isfinite(by) || !std::isfinite(byy)) return false;
        for (int i : {0, nx - 1}) {
            const float d = dx(i), px = d * m0, py = d * m1;
            if (!std::isfinite(d) || !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(px + by) ||
                !std::isfinite(py + byy) || !std::isfinite(vx(i, by)) || !std::isfinite(vy(i, byy)))
                return false;
        }
        return true;
    }

    // The run [lo, hi) of the row where test t (0..3: b0 < vx, vx < b2, b1 < vy, vy < b3) holds, for a test that
    // changes at most once along the row; guess is where it changed on the row before, and is moved to where it
    // changes on this one. The change is looked for in steps that double from the guess, then by halves.
    template <class Test>
    void run_of(Test test, int* guess, int* lo, int* hi) const {
        const bool first = test(0), last = test(nx - 1);
        if (first == last) {
            *lo = 0, *hi = first ? nx : 0;
            return;
        }
        // test(a) == first, test(c) != first; the change is the first index c of that kind
        int a = 0, c = nx - 1;
        const int g = std::clamp(*guess, 1, nx - 1);
        if (test(g) != first) {
            c = g;
            for (int step = 1; c - step > a; step *= 2) {
                if (test(c - step) == first) {
                    a = c - step;
                    break;
                }
                c -= step;
            }
        } else {
            a = g;
            for (int step = 1; a + step < c; step *= 2) {
                if (test(a + step) != first) {
                    c = a + step;
                    break;
                }
                a += step;
            }
        }
        while (c - a > 1) {
            const int mid = a + (c - a) / 2;
            (test(mid) == first ? a : c) = mid;
        }
        *guess = c;
        if (first)
            *lo = 0, *hi = c;
        else
            *lo = c, *hi = nx;
    }
    // The run of the row whose view points lie inside the box (empty: lo >= hi); guess holds one guess a test.
    void inside_run(float by, float byy, int* guess, int* lo, int* hi) const {
        int l[4], h[4];
        run_of([&](int i) { return b0 < vx(i, by); }, guess + 0, l + 0, h + 0);
        run_of([&](int i) { return vx(i, by) < b2; }, guess + 1, l + 1, h + 1);
        run_of([&](int i) { return b1 < vy(i, byy); }, guess + 2, l + 2, h + 2);
        run_of([&](int i) { return vy(i, byy) < b3; }, guess + 3, l + 3, h + 3);
        *lo = std::max(std::max(l[0], l[1]), std::max(l[2], l[3]));
        *hi = std::min(std::min(h[0], h[1]), std::min(h[2], h[3]));
    }
};

// A kit array released on every way out.
struct Held {
    void* p = nullptr;
    ~Held() {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
    }
};

}  // namespace

int KZfunc_roi_3d_control_picprev(OMobj_id stock, int roigrp, OMobj_id roi_data) {
    int pick_set = 0;
    if (!get_int(stock, "pick_set", &pick_set)) return -1;
    if (pick_set == 0) return 1;
    float p[3];
    if (!get_floats(stock, "pick_val", p, 3)) return KZmodule_error_get(kModule, "pick_val"), -1;
    const unsigned char sel = select_mask(roigrp);
    if (sel == 0) return 1;
    RoiVol v;
    if (v.read(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
    if (v.empty()) return 1;
    const int i = nearest(v.x, v.d[0], p[0]), j = nearest(v.y, v.d[1], p[1]), k = nearest(v.z, v.d[2], p[2]);
    const int64_t n = v.count();
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[static_cast<size_t>(n)]);
    if (!work) return report("memory allocation failure!"), -1;
    for (int64_t t = 0; t < n; ++t) work[t] = (v.b[t] & sel) ? 1 : 0;
    const int64_t seed = i + int64_t(j) * v.d[0] + int64_t(k) * v.d[0] * v.d[1];
    if (work[seed] == 0) return 1;
    OMpush_status_range(0, 100);
    int stop = 0;
    OMstatus_check(0, nullptr, &stop);
    const unsigned char paint = 128;
    const int r = KZvols_paint_roi(v.d, i, j, k, &paint, work.get());
    if (r == 1) OMstatus_check(100, nullptr, &stop);
    OMpop_status_range();
    if (r != 1) return report("KZvols_paint_roi"), -1;
    for (int64_t t = 0; t < n; ++t)
        if (work[t] == 128) v.b[t] |= 128;
    return 1;
}

int KZfunc_roi_3d_control_boxprev(OMobj_id stock, int roigrp, OMobj_id roi_xform, OMobj_id roi_data) {
    int box_set = 0;
    if (!get_int(stock, "box_set", &box_set)) return -1;
    if (box_set == 0) return 1;
    float box[4], mat[16], xlate[3], center[3], dcenter[3];
    if (!get_floats(stock, "box_val", box, 4)) return KZmodule_error_get(kModule, "box_val"), -1;
    if (!get_floats(roi_xform, "mat", mat, 16)) return KZmodule_error_get(kModule, "mat"), -1;
    if (!get_floats(roi_xform, "xlate", xlate, 3)) return KZmodule_error_get(kModule, "xlate"), -1;
    if (!get_floats(roi_xform, "center", center, 3)) return KZmodule_error_get(kModule, "center"), -1;
    if (!get_floats(roi_xform, "dcenter", dcenter, 3)) return KZmodule_error_get(kModule, "dcenter"), 0;
    const unsigned char sel = select_mask(roigrp);
    if (sel == 0) return 1;
    const float ox = xlate[0] + dcenter[0], oy = xlate[1] + dcenter[1];
    // Calls run(row, lo, hi) for the runs [lo, hi) of every row of planes [k0, k1) whose voxels' view points lie
    // inside the box, and whose bytes the caller tests for the selected groups; stops when run returns false.
    auto walk = [&](const RoiVol& v, int64_t k0, int64_t k1, auto run) {
        BoxView bv;
        bv.x = v.x, bv.nx = v.d[0], bv.cx = center[0], bv.m0 = mat[0], bv.m1 = mat[1], bv.ox = ox, bv.oy = oy;
        bv.b0 = box[0], bv.b1 = box[1], bv.b2 = box[2], bv.b3 = box[3];
        const bool along = bv.monotone();
        const int nx = v.d[0], ny = v.d[1];
        int guess[4] = {nx / 2, nx / 2, nx / 2, nx / 2};
        unsigned char* b = v.b + k0 * nx * ny;
        for (int64_t k = k0; k < k1; ++k) {
            const float dz = v.z[k] - center[2];
            for (int j = 0; j < ny; ++j, b += nx) {
                const float dy = v.y[j] - center[1];
                const float by = dy * mat[4] + dz * mat[8], byy = dy * mat[5] + dz * mat[9];
                if (along && bv.ends_finite(by, byy)) {
                    int lo = 0, hi = 0;
                    bv.inside_run(by, byy, guess, &lo, &hi);
                    if (lo < hi && !run(b, lo, hi)) return;
                    continue;
                }
                for (int i = 0; i < nx; ++i)
                    if ((b[i] & sel) && bv.inside(i, by, byy) && !run(b, i, i + 1)) return;
            }
        }
    };
    // Looked at first: the volume is fetched for writing, and announced as changed, only when the box marks a
    // voxel not marked yet (as a compared fetch would announce it).
    {
        RoiVol v;
        if (v.read_only(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
        if (v.empty()) return 1;
        bool changes = false;
        walk(v, 0, v.d[2], [&](const unsigned char* row, int lo, int hi) {
            unsigned char unmarked = 0;
            for (int i = lo; i < hi; ++i) unmarked |= (row[i] & sel) && !(row[i] & 128);
            return !(changes = unmarked != 0);
        });
        if (!changes) return 1;
    }
    RoiVol v;
    if (v.read_to_change(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
    if (v.empty()) return 1;
    // planes on all cores: every voxel on its own
    kz::run_parts(kz::parts_for(v.d[2], 8), v.d[2], [&](int64_t k0, int64_t k1, int) {
        walk(v, k0, k1, [sel](unsigned char* row, int lo, int hi) {
            for (int i = lo; i < hi; ++i) row[i] |= (row[i] & sel) ? 128 : 0;
            return true;
        });
    });
    return 1;
}

namespace {

// Face tables: three node positions of each face within the cell's node list.
const int kTetFaces[4][3] = {{1, 2, 0}, {2, 3, 0}, {3, 1, 0}, {1, 3, 2}};
const int kPrismFaces[5][3] = {{5, 4, 3}, {0, 1, 2}, {1, 4, 5}, {1, 0, 3}, {0, 2, 5}};
const int kHexFaces[6][3] = {{0, 1, 2}, {1, 5, 6}, {3, 2, 6}, {0, 3, 7}, {0, 4, 5}, {4, 7, 6}};

// q lies in the cell: no face plane gives a positive value. A face of collinear nodes, or a node outside the
// solid, leaves the cell without a point.
bool in_cell(const double* q, const float* nodes, int nnodes, const int* cell, const int (*faces)[3], int nfaces) {
    for (int f = 0; f < nfaces; ++f) {
        double pts[9];
        for (int c = 0; c < 3; ++c) {
            const int node = cell[faces[f][c]];
            if (node < 0 || node >= nnodes) return false;
            for (int a = 0; a < 3; ++a) pts[3 * c + a] = nodes[3 * node + a];
        }
        double pl[4];
        if (KZcalc_rot_3point_func2(pts, pl) != 1) return false;
        if (pl[0] * q[0] + pl[1] * q[1] + pl[2] * q[2] + pl[3] > 0) return false;
    }
    return true;
}

}  // namespace

int KZfunc_roi_3d_control_inside(float x, float y, float z, const float* nodes, int nnodes, int ntetra,
                                 int nprism, int nhexa, const int* tetra, const int* prism, const int* hexa) {
    const double q[3] = {x, y, z};
    for (int t = 0; t < ntetra; ++t)
        if (in_cell(q, nodes, nnodes, tetra + 4 * t, kTetFaces, 4)) return 1;
    for (int t = 0; t < nprism; ++t)
        if (in_cell(q, nodes, nnodes, prism + 6 * t, kPrismFaces, 5)) return 1;
    for (int t = 0; t < nhexa; ++t)
        if (in_cell(q, nodes, nnodes, hexa + 8 * t, kHexFaces, 6)) return 1;
    return 0;
}

int KZfunc_roi_3d_control_toolprev(OMobj_id prim_in, OMobj_id mat_in, int roigrp, OMobj_id roi_data) {
    float trans[3], matrix[16], scale = 1;
    if (KZvacs_get_matrix_value(mat_in, trans, matrix, &scale) != 1)
        return report("KZvacs_get_matrix_value"), -1;
    int nnodes = 0, ntetra = 0, nprism = 0, nhexa = 0;
    if (KZvacs_get_primbase_size(prim_in, &nnodes, &ntetra, &nprism, &nhexa) != 1)
        return report("KZvacs_get_primbase_size"), -1;
    ntetra = std::max(ntetra, 0), nprism = std::max(nprism, 0), nhexa = std::max(nhexa, 0);
    if (nnodes < 1 || ntetra + nprism + nhexa < 1) return 1;
    int cent_nnodes = 0, cent_nlines = 0;
    float cent[3] = {0, 0, 0};
    if (KZvacs_get_primbase_cent_size(prim_in, &cent_nnodes, &cent_nlines, cent) != 1)
        return report("KZvacs_get_primbase_cent_size"), -1;
    Held coord;
    float* cp = nullptr;
    if (KZvacs_getp_primbase_coord(prim_in, &cp) != 1 || !cp) return report("KZvacs_getp_primbase_coord"), -1;
    coord.p = cp;
    if (member_size(prim_in, "coord") < 3 * int64_t(nnodes)) return report("KZvacs_getp_primbase_coord"), -1;
    std::vector<float> placed;
    try {
        placed.resize(3 * static_cast<size_t>(nnodes));
    } catch (const std::bad_alloc&) {
        return report("memory allocation failure!"), -1;
    }
    KZcalc_rot_rotranscale_node(nnodes, cp, matrix, trans, &scale, cent, placed.data());
    ARRfree_f(coord.p, __FILE__, __LINE__);
    coord.p = nullptr;

    Held lists[3];
    const int counts[3] = {ntetra, nprism, nhexa}, per[3] = {4, 6, 8};
    int (*const getters[3])(OMobj_id, int**) = {KZvacs_getp_primbase_tetralist, KZvacs_getp_primbase_prismlist,
                                                KZvacs_getp_primbase_hexalist};
    const char* const members[3] = {"tetra_list", "prism_list", "hexa_list"};
    const char* const names[3] = {"KZvacs_getp_primbase_tetralist", "KZvacs_getp_primbase_prismlist",
                                  "KZvacs_getp_primbase_hexalist"};
    int* lp[3] = {nullptr, nullptr, nullptr};
    for (int c = 0; c < 3; ++c) {
        if (counts[c] < 1) continue;
        if (getters[c](prim_in, &lp[c]) != 1 || !lp[c]) return report(names[c]), -1;
        lists[c].p = lp[c];
        if (member_size(prim_in, members[c]) < int64_t(per[c]) * counts[c]) return report(names[c]), -1;
    }
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = placed[static_cast<size_t>(a)];
    for (int t = 1; t < nnodes; ++t)
        for (int a = 0; a < 3; ++a) {
            const float c = placed[3 * static_cast<size_t>(t) + static_cast<size_t>(a)];
            lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
        }
    const unsigned char sel = select_mask(roigrp);
    if (sel == 0) return 1;
    RoiVol v;
    if (v.read(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
    if (v.empty()) return 1;
    OMpush_status_range(0, 100);
    int stop = 0;
    OMstatus_check(0, nullptr, &stop);
    const int nx = v.d[0], ny = v.d[1], nz = v.d[2];
    for (int k = 0; k < nz; ++k) {
        if (v.z[k] < lo[2] || v.z[k] > hi[2]) continue;
        for (int j = 0; j < ny; ++j) {
            if (v.y[j] < lo[1] || v.y[j] > hi[1]) continue;
            unsigned char* row = v.b + (int64_t(k) * ny + j) * nx;
            for (int i = 0; i < nx; ++i) {
                if (v.x[i] < lo[0] || v.x[i] > hi[0] || !(row[i] & sel)) continue;
                if (KZfunc_roi_3d_control_inside(v.x[i], v.y[j], v.z[k], placed.data(), nnodes, ntetra, nprism,
                                                 nhexa, lp[0], lp[1], lp[2]))
                    row[i] |= 128;
            }
        }
    }
    OMstatus_check(100, nullptr, &stop);
    OMpop_status_range();
    return 1;
}
