// Display outputs of the 3D ROI editor: the outline points of the selected ROI group(s) in the group's colour
// and of the preview region, on a grid sampled by "factor", and the markers of the picked points. The outline
// test and the group colours are shared with the ROI editor of segmentation results.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "heap/heap.h"
#include "threads/threads.h"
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

// The outline of row (j, k) of the volume b of dims d off the x borders: put(i, preview) for every outline voxel i
// of it in [1, d[0] - 2], in order, preview when the voxel holds the preview bit; returns whether the row holds a
// preview voxel. A row without a bit of the mask (which always holds the preview bit) is passed over.
// Sixteen voxels are tested at once, on whole vectors of bytes; only those found on the outline are looked at one
// by one.
// With known_any, the OR of the row's bytes (its x borders too) is known_any's value instead: what the row holds.
template <class Put>
bool outline_row(const unsigned char* b, const int* d, int j, int k, unsigned char mask, Put put,
                 const unsigned char* known_any = nullptr) {
    const int64_t nx = d[0];
    const unsigned char* row = b + j * nx + k * nx * d[1];
    const unsigned char* up = row - nx;
    const unsigned char* down = row + nx;
    const int end = d[0] - 1;
    unsigned char any = 0;
    if (known_any)
        any = *known_any;
    else
        for (int i = 1; i < end; ++i) any |= row[i];
    if (!(any & mask)) return false;
    const Vec16 m16 = Vec16{} + mask, zero = {};
    int i = 1;
    for (; i + 16 <= end; i += 16) {
        const Vec16 m = load16(row + i) & m16;
        if (!any16(m)) continue;  // no voxel of the mask: no outline voxel
        const Vec16 diff = ((load16(row + i - 1) & m16) ^ m) | ((load16(row + i + 1) & m16) ^ m) |
                           ((load16(up + i) & m16) ^ m) | ((load16(down + i) & m16) ^ m);
        const Words2 on = reinterpret_cast<Words2>(reinterpret_cast<Vec16>((m != zero) & (diff != zero)) & 1);
        const uint64_t w[2] = {on[0], on[1]};
        if (!(w[0] | w[1])) continue;
        for (int h = 0; h < 2; ++h)
            for (uint64_t bits = w[h]; bits; bits &= bits - 1) {
                const int t = i + 8 * h + (std::countr_zero(bits) >> 3);
                put(t, (row[t] & 128) != 0);
            }
    }
    for (; i < end; ++i) {
        const unsigned char m = row[i] & mask;
        if (m && ((row[i - 1] & mask) != m || (row[i + 1] & mask) != m || (up[i] & mask) != m ||
                  (down[i] & mask) != m))
            put(i, (row[i] & 128) != 0);
    }
    return (any & 128) != 0;
}

// A block of n elements of T (kz::large_block): from 2 MB on the block an earlier drawing's field handed back
// where one fits, its pages mapped already, else a new one advised to huge pages before its first touch (fresh 4
// KB pages cost more than the drawing itself); free() or the kit releases it.
template <class T>
T* block(int64_t n) {
    return static_cast<T*>(kz::large_block(static_cast<size_t>(n) * sizeof(T)));
}

template <class T>
T* hand_over(T*& p) {
    T* q = p;
    p = nullptr;
    return q;
}

// The points of an output field of point cells: coordinates, a colour a point when coloured, and the connectivity
// in the type the field stores it in; handed over to the field by put.
struct PointField {
    int64_t n = 0;
    float* xyz = nullptr;
    float* rgb = nullptr;
    xp_long* cells = nullptr;
    PointField() = default;
    PointField(const PointField&) = delete;
    PointField& operator=(const PointField&) = delete;
    ~PointField() {
        std::free(xyz);
        std::free(rgb);
        std::free(cells);
    }
    bool make(int64_t count, bool colour) {
        n = count;
        xyz = block<float>(3 * n);
        if (colour) rgb = block<float>(3 * n);
        cells = block<xp_long>(n);
        return xyz && cells && (!colour || rgb);
    }
    // Writes the field as KZgeom_set_output writes a builder of n point cells (one "Point" cell set; an RGB colour
    // a point when coloured), handing the blocks over instead of copying them. The layout is set while the field
    // has no nodes, so that nothing is resized with a copy. 1, or -1 at the first failed kit call.
    int put(OMobj_id field) {
        auto ok = [](int rc) { return rc == 1; };
        if (!ok(FLDset_nnodes(field, 0))) return -1;
        FLDset_node_data_ncomp(field, 0);
        if (!ok(FLDset_nspace(field, 3)) || !ok(FLDset_coord_units(field, ""))) return -1;
        if (n == 0) return 1;
        if (rgb && (!ok(FLDset_node_data_ncomp(field, 1)) || !ok(FLDset_node_data_id(field, 0, FLD_ID_RGB)) ||
                    !ok(FLDset_node_data_comp(field, 0, 3, "RGB", "")) || !ok(FLDset_node_null_flag(field, 0, 0))))
            return -1;
        OMobj_id cs;
        if (!ok(FLDset_ncell_sets(field, 0)) || !ok(FLDadd_cell_set(field, "Point")) ||
            !ok(FLDget_cell_set(field, 0, &cs)) || !ok(FLDset_poly_flag(cs, 0)))
            return -1;
        // the arrays that follow the counts take the blocks as they are, without a cleared block first
        kz::kit::ResizeHold hold;
        if (!ok(FLDset_nnodes(field, n)) || !ok(FLDset_ncells(cs, n))) return -1;
        if (!ok(FLDset_coord(field, hand_over(xyz), 3 * n, OM_SET_ARRAY_FREE)) ||
            !ok(FLDset_node_connect_w(cs, hand_over(cells), n, OM_SET_ARRAY_FREE)))
            return -1;
        if (rgb && !ok(FLDset_node_data(field, 0, reinterpret_cast<char*>(hand_over(rgb)), DTYPE_FLOAT, 3 * n,
                                        OM_SET_ARRAY_FREE)))
            return -1;
        return 1;
    }
};

// The outline drawing of the volume b of dims d (coordinates x, y, z) into out (group voxels, in the colour) and
// out2 (preview voxels), in scan order (z, then y, then x); exec_flag set when a preview voxel lies off the x and
// y borders. With clear, the preview marks of each slice are cleared first (clear is b, writable), and the
// outline is that of the cleared volume. Slices in parts on all cores: the points are found once, slice by slice, each part keeping its
// points' x positions (with the preview bit on top) and the count of every row; then each part writes its points
// into blocks of the final size, each slice from its first point on, so that the result does not depend on the
// split, and the blocks are handed over to the fields. -1 after a failure.
int outline(const unsigned char* b, const int* d, const float* x, const float* y, const float* z,
            unsigned char mask, const float* colour, OMobj_id out, OMobj_id out2, int* exec_flag,
            unsigned char* clear = nullptr) {
    constexpr uint32_t kPreview = 1u << 31;
    const int rows_per_slice = std::max(0, d[1] - 2);
    const int64_t rows = int64_t(rows_per_slice) * d[2];
    // points of each row, in scan order
    std::unique_ptr<int32_t[]> row_points(new (std::nothrow) int32_t[static_cast<size_t>(rows + 1)]);
    // points of slice k in each output, then the first point of slice k in each
    std::unique_ptr<int64_t[]> first(new (std::nothrow) int64_t[static_cast<size_t>(2 * (d[2] + 1))]);
    if (!row_points || !first) return -1;
    const int parts = kz::parts_for(int64_t(d[0]) * d[1] * d[2], int64_t(1) << 20);
    std::vector<char> flags(static_cast<size_t>(parts), 0);
    std::vector<std::vector<uint32_t>> found(static_cast<size_t>(parts));
    std::atomic<bool> short_of_memory{false};
    kz::run_parts(parts, d[2], [&](int64_t k0, int64_t k1, int p) {
        try {
            std::vector<uint32_t>& mine = found[static_cast<size_t>(p)];
            const int64_t nxy = int64_t(d[0]) * d[1];
            for (int k = static_cast<int>(k0); k < k1; ++k) {
                // with clear, each row's marks are cleared just before the row above it is drawn (rows 0 and 1
                // first), so that the row is read from memory once and its OR comes with the clearing
                unsigned char next_any = 0;
                auto clear_row = [&](int j) { return clear_marks(clear, k * nxy + j * d[0], k * nxy + (j + 1) * d[0]); };
                if (clear) clear_row(0), next_any = clear_row(1);
                int64_t g = 0, v = 0;
                for (int j = 1; j <= rows_per_slice; ++j) {
                    const unsigned char row_any = next_any;
                    if (clear) next_any = clear_row(j + 1);
                    int32_t group = 0, prev = 0;
                    const bool flag = outline_row(
                        b, d, j, k, mask,
                        [&](int i, bool preview) {
                            mine.push_back(static_cast<uint32_t>(i) | (preview ? kPreview : 0));
                            ++(preview ? prev : group);
                        },
                        clear ? &row_any : nullptr);
                    row_points[static_cast<size_t>(int64_t(k) * rows_per_slice + j - 1)] = group + prev;
                    g += group, v += prev;
                    if (flag) flags[static_cast<size_t>(p)] = 1;
                }
                first[2 * (k + 1)] = g, first[2 * (k + 1) + 1] = v;
            }
        } catch (const std::bad_alloc&) {
            short_of_memory = true;
        }
    });
    if (short_of_memory) return -1;
    for (char f : flags)
        if (f) *exec_flag = 1;
    first[0] = first[1] = 0;
    for (int k = 1; k <= d[2]; ++k) first[2 * k] += first[2 * k - 2], first[2 * k + 1] += first[2 * k - 1];
    PointField group, preview;
    if (!group.make(first[2 * d[2]], true) || !preview.make(first[2 * d[2] + 1], false)) return -1;
    kz::run_parts(parts, d[2], [&](int64_t k0, int64_t k1, int p) {
        const uint32_t* e = found[static_cast<size_t>(p)].data();
        for (int k = static_cast<int>(k0); k < k1; ++k) {
            int64_t at[2] = {first[2 * k], first[2 * k + 1]};
            for (int j = 1; j <= rows_per_slice; ++j) {
                const int32_t c = row_points[static_cast<size_t>(int64_t(k) * rows_per_slice + j - 1)];
                for (const uint32_t* end = e + c; e != end; ++e) {
                    const int which = (*e & kPreview) ? 1 : 0;
                    const uint32_t i = *e & ~kPreview;
                    PointField& to = which ? preview : group;
                    const int64_t t = at[which]++;
                    float* q = to.xyz + 3 * t;
                    q[0] = x[i], q[1] = y[j], q[2] = z[k];
                    if (!which) std::memcpy(to.rgb + 3 * t, colour, 3 * sizeof(float));
                    to.cells[t] = t;
                }
            }
        }
    });
    return group.put(out) == 1 && preview.put(out2) == 1 ? 1 : -1;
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
    const int64_t nx = v.d[0], nxy = nx * v.d[1];
    // sampled slices in parts on all cores, each into its own place
    kz::run_parts(kz::parts_for(count, int64_t(1) << 18), nd[2], [&](int64_t k0, int64_t k1, int) {
        unsigned char* o = sb.get() + k0 * nd[0] * nd[1];
        for (int k = static_cast<int>(k0); k < k1; ++k)
            for (int j = 0; j < nd[1]; ++j) {
                const unsigned char* row = v.b + node(2, k) * nxy + node(1, j) * nx;
                if (s[0] == 1 && nd[0] == v.d[0]) {
                    std::memcpy(o, row, static_cast<size_t>(nd[0]));
                    o += nd[0];
                } else {
                    for (int i = 0; i < nd[0]; ++i) *o++ = row[node(0, i)];
                }
            }
    });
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
    if (outline(b, d, x, y, z, draw_mask(roigrp), group_colour(roigrp), out, out2, exec_flag) != 1)
        return report("memory allocation failure!"), -1;
    return 1;
}

int KZfunc_roi_3d_control_undo_draw(OMobj_id roi_data, int roigrp, int factor, OMobj_id out, OMobj_id out2,
                                    int* exec_flag) {
    auto draw = [&] { return KZfunc_roi_3d_control_draw(roi_data, roigrp, factor, out, out2, exec_flag) == 1 ? 1 : -2; };
    int steps[3];
    factor_steps(factor, steps);
    if (steps[0] != 1 || steps[1] != 1 || steps[2] != 1)
        return KZfunc_roi_3d_control_undo(roi_data) == 1 ? draw() : -1;
    // the volume is fetched for writing, and announced as changed, only when it holds a mark to clear
    const int marked = preview_marked(roi_data);
    if (marked == -1) return report("KZfunc_roi_3d_control_setin"), -1;
    if (marked == 0) return draw();
    {
        RoiVol v;
        if (v.read_to_change(roi_data) != 1) return report("KZfunc_roi_3d_control_setin"), -1;
        if (v.d[0] >= 2 && v.d[1] >= 2 && v.d[2] >= 2) {
            KZgeom_init_output(out);
            KZgeom_init_output(out2);
            *exec_flag = 0;
            if (outline(v.b, v.d, v.x, v.y, v.z, draw_mask(roigrp), group_colour(roigrp), out, out2, exec_flag,
                        v.b) != 1)
                return report("memory allocation failure!"), -2;
            return 1;
        }
        clear_marks(v.b, 0, v.count());
    }
    return draw();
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
