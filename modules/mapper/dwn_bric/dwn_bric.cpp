// The CT crop box as a reduced-resolution brick: its six faces covered with quadrilaterals whose corner nodes carry
// the windowed CT value of the voxel under them.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/common/mapper_cells.h"
#include "mapper/common/slicer.h"
#include "threads/threads.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

using kz::mapper::Held;
using namespace kz::slicer;

namespace {

constexpr const char* kModule = "down_brick";
void report(const char* text) { KZmodule_error(kModule, text); }

// One face: the fixed axis at index `fixed`, outer and inner sample lists, and whether its cells turn the other way.
struct Face {
    int fixed_axis;
    int32_t fixed;
    int outer_axis, inner_axis;
    bool reversed;
};

// One row of a face: its nodes' coordinates (t with the inner coordinate inner_at[i] at position Inner) and the
// windowed bytes of their voxels (base[inner_off[i]], signed or not).
// Without xyz the coordinates are left as they are.
template <int Inner, bool Signed>
void face_row(const float* t, const float* inner_at, const int16_t* base, const int64_t* inner_off, int64_t n,
              const GreyWindow& grey, float* xyz, unsigned char* bytes) {
    const float t0 = t[0], t1 = t[1], t2 = t[2];
    for (int64_t i = 0; xyz && i < n; ++i) {
        const float q = inner_at[i];
        float* p = xyz + 3 * i;
        p[0] = Inner == 0 ? q : t0;
        p[1] = Inner == 1 ? q : t1;
        p[2] = t2;
    }
    // the window is held by value: stores of bytes might otherwise alias it and have it read again every time
    auto byte = [grey](int16_t raw) { return grey(Signed ? int32_t{raw} : int32_t{static_cast<uint16_t>(raw)}); };
    if (Inner == 0 && n > 0 && inner_off[n - 1] - inner_off[0] == n - 1) {
        // every voxel of the row in turn: a plain run of memory
        const int16_t* run = base + inner_off[0];
        for (int64_t i = 0; i < n; ++i) bytes[i] = byte(run[i]);
        return;
    }
    // voxels a row or more apart: a block of them is read before any is windowed, so that their reads overlap
    constexpr int64_t kBlock = 16;
    int64_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        int16_t raw[kBlock];
        for (int64_t k = 0; k < kBlock; ++k) raw[k] = base[inner_off[i + k]];
        for (int64_t k = 0; k < kBlock; ++k) bytes[i + k] = byte(raw[k]);
    }
    for (; i < n; ++i) bytes[i] = byte(base[inner_off[i]]);
}

// The quadrilaterals of one row of a face: cells between its nodes from `first` and the next row's.
template <class Index>
void face_cells(int64_t first, int64_t ni, bool reversed, Index* c) {
    const Index n = static_cast<Index>(ni);
    for (int64_t i = 0; i + 1 < ni; ++i, c += 4) {
        const Index a = static_cast<Index>(first + i);
        c[0] = a, c[2] = a + n + 1;
        c[1] = reversed ? a + n : a + 1;
        c[3] = reversed ? a + 1 : a + n;
    }
}

// The geometry of the brick last written into an output: its coordinates and quadrilaterals follow from the
// coordinates of the samples along each axis alone (the face table fixes the rest), so they stay as they are while
// those samples do and nobody else has written the two arrays. Keyed by the output; the arrays' own change stamps
// as the brick left them tell whether anyone has written them since (a resize or a new type stamps them too).
struct KeptGeometry {
    OMobj_id out = OMnull_obj;
    std::vector<float> at[3];
    OMobj_id coord = OMnull_obj, conn = OMnull_obj;
    int coord_stamp = 0, conn_stamp = 0, conn_type = 0;
};

PerOutput<KeptGeometry>& kept_geometry() {
    static PerOutput<KeptGeometry> t(16);
    return t;
}

// Whether out's coordinates and quadrilaterals are those of a brick over these samples, unchanged since.
bool geometry_kept(OMobj_id out, const std::vector<float> (&at)[3], OMobj_id coord, OMobj_id conn, int conn_type) {
    bool kept = false;
    kept_geometry().visit(out, [&](const KeptGeometry& k) {
        int type = 0;
        kept = k.coord == coord && k.conn == conn && !OMis_null_obj(coord) && !OMis_null_obj(conn) &&
               OMget_obj_seq(coord, 0) == k.coord_stamp && OMget_obj_seq(conn, 0) == k.conn_stamp &&
               OMget_array_type(conn, &type) == 1 && type == conn_type && k.conn_type == conn_type &&
               k.at[0] == at[0] && k.at[1] == at[1] && k.at[2] == at[2];
    });
    return kept;
}

void keep_geometry(OMobj_id out, const std::vector<float> (&at)[3], OMobj_id coord, OMobj_id conn, int conn_type) {
    KeptGeometry k;
    k.out = out;
    for (int a = 0; a < 3; ++a) k.at[a] = at[a];
    k.coord = coord, k.conn = conn, k.conn_type = conn_type;
    k.coord_stamp = OMget_obj_seq(coord, 0);
    k.conn_stamp = OMget_obj_seq(conn, 0);
    kept_geometry().keep(std::move(k));
}

void forget_geometry(OMobj_id out) { kept_geometry().forget(out); }

}  // namespace

namespace {

// The brick into the output: 1 built, 0 nothing to show, -1 failed before the output was touched, -2 failed while
// writing it.
int build_brick(OMobj_id in, OMobj_id form, int active, int factor, OMobj_id out, const int* window) {
    if (active == 0 || factor < 0) return 0;
    int info_dims[3], dpixel = 0;
    if (KZvacs_get_ctminf_dims(form, info_dims, &dpixel) != 1 || dpixel < 1) return 0;
    int pm = 0, mmx[2];
    if (KZvacs_get_ctminf_mmxval(form, &pm, mmx) != 1) return report("KZvacs_get_ctminf_mmxval"), -1;
    int box[3][2];
    if (KZvacs_get_ctminf_minmax(form, box[0], box[1], box[2]) != 1) return report("KZvacs_get_ctminf_minmax"), -1;
    int32_t steps[3];
    reduction_steps(factor, steps);
    Volume v(in);
    const Status s = v.shape(kModule);
    if (s != kShow) return s == kEmpty ? 0 : -1;
    if (v.count() < 1) return 0;
    if (info_dims[0] != v.dims[0] || info_dims[1] != v.dims[1] || info_dims[2] != v.dims[2])
        return report("different value ctmform(dims[3]),in(dims[3])!"), -1;
    // A crop box that does not lie inside the volume cannot be sampled.
    for (int a = 0; a < 3; ++a)
        if (box[a][0] < 0 || box[a][1] < box[a][0] || box[a][1] >= v.dims[a])
            return report("KZvacs_get_ctminf_minmax"), -1;
    if (v.shorts_plain(kModule) != kShow) return -1;

    std::vector<int32_t> samples[3];
    for (int a = 0; a < 3; ++a) samples[a] = reduced_samples(box[a][0], box[a][1], steps[a]);
    const int64_t nu = static_cast<int64_t>(samples[0].size()), nv = static_cast<int64_t>(samples[1].size()),
                  nw = static_cast<int64_t>(samples[2].size());
    const int64_t nodes = 2 * (nv * nw + nu * nw + nu * nv);
    const int64_t cells = 2 * ((nv - 1) * (nw - 1) + (nu - 1) * (nw - 1) + (nu - 1) * (nv - 1));
    // Per axis, the coordinate and the voxel offset of every sample.
    const int64_t stride[3] = {1, v.dims[0], int64_t{v.dims[0]} * v.dims[1]};
    std::vector<float> at[3];
    std::vector<int64_t> offset[3];
    for (int a = 0; a < 3; ++a)
        for (const int32_t k : samples[a]) {
            at[a].push_back(v.at(a, k));
            offset[a].push_back(k * stride[a]);
        }

    // The output's own arrays are sized and then filled in place.
    if (FLDset_nnodes(out, nodes) != 1) return report("FLDset_nnodes"), -2;
    if (FLDset_nspace(out, 3) != 1) return report("FLDset_nspace"), -2;
    xp_long size = 0;
    if (FLDset_node_data_ncomp(out, 1) != 1) return report("FLDset_node_data_ncomp"), -2;
    if (FLDset_node_data_comp(out, 0, 1, v.label, v.units) != 1) return report("FLDset_node_data_comp"), -2;
    Held<unsigned char> bytes;
    if (!byte_values(kModule, out, nodes, true, &bytes.p)) return -2;
    if (FLDset_ncell_sets(out, 1) != 1) return report("FLDset_ncell_sets"), -2;
    OMobj_id cs;
    if (FLDget_cell_set(out, 0, &cs) != 1) return report("FLDget_cell_set"), -2;
    if (FLDset_cell_set(cs, "Quad") != 1) return report("FLDset_cell_set"), -2;
    if (FLDset_ncells(cs, cells) != 1) return report("FLDset_ncells"), -2;
    // The coordinates and quadrilaterals are written only when they are not already those of this brick (a change
    // of the window or of the CT values leaves them as they are). The node numbers are 32-bit where they fit.
    const OMobj_id coord_arr = OMfind_str_subobj(out, "coordinates.values", OM_OBJ_RD);
    const OMobj_id conn_arr = OMfind_str_subobj(cs, "node_connect_list", OM_OBJ_RD);
    const int conn_type = nodes <= INT32_MAX ? DTYPE_INT : DTYPE_LONG;
    const bool geometry = !geometry_kept(out, at, coord_arr, conn_arr, conn_type);
    Held<float> xyz;
    Held<void> conn;
    if (geometry) {
        if (FLDget_coord_n(out, &xyz.p, &size, OM_GET_ARRAY_WR) != 1 || !xyz.p || size != 3 * nodes)
            return report("FLDset_coord"), -2;
        int type = conn_type;
        if (OMis_null_obj(conn_arr) || OMget_array_sz_n(conn_arr, &type, &conn.p, &size, OM_GET_ARRAY_WR) != 1 ||
            !conn.p || size != 4 * cells)
            return report("FLDset_node_connect"), -2;
    }

    const GreyWindow grey(window[0], window[1]);
    const int16_t* vol = v.shorts();
    const Face faces[6] = {{0, box[0][0], 2, 1, false}, {0, box[0][1], 2, 1, true},  {1, box[1][0], 2, 0, false},
                           {1, box[1][1], 2, 0, true},  {2, box[2][0], 1, 0, false}, {2, box[2][1], 1, 0, true}};
    // Every row of every face is written on its own: the rows are split over the threads.
    struct Row {
        const Face* face;
        int64_t o, first_node, first_cell;
    };
    std::vector<Row> rows;
    int64_t node = 0, cell = 0;
    for (const Face& f : faces) {
        const int64_t no = static_cast<int64_t>(samples[f.outer_axis].size()),
                      ni = static_cast<int64_t>(samples[f.inner_axis].size());
        for (int64_t o = 0; o < no; ++o) rows.push_back({&f, o, node + o * ni, cell + o * (ni - 1)});
        node += no * ni;
        cell += (no - 1) * (ni - 1);
    }
    auto fill = [&](int64_t r0, int64_t r1, int) {
        for (int64_t r = r0; r < r1; ++r) {
            const Face& f = *rows[static_cast<size_t>(r)].face;
            const int64_t o = rows[static_cast<size_t>(r)].o, first = rows[static_cast<size_t>(r)].first_node;
            const int64_t ni = static_cast<int64_t>(samples[f.inner_axis].size());
            const int64_t no = static_cast<int64_t>(samples[f.outer_axis].size());
            const float fixed_at = v.at(f.fixed_axis, f.fixed), outer_at = at[f.outer_axis][static_cast<size_t>(o)];
            const float* inner_at = at[f.inner_axis].data();
            const int64_t* inner_off = offset[f.inner_axis].data();
            const int16_t* base = vol + f.fixed * stride[f.fixed_axis] + offset[f.outer_axis][static_cast<size_t>(o)];
            // the inner axis is y on the faces across x, x on the others
            float t[3];
            t[f.fixed_axis] = fixed_at, t[f.outer_axis] = outer_at, t[f.inner_axis] = 0.0f;
            const bool along_x = f.inner_axis == 0;
            float* p = geometry ? xyz.p + 3 * first : nullptr;
            if (along_x && pm)
                face_row<0, true>(t, inner_at, base, inner_off, ni, grey, p, bytes.p + first);
            else if (along_x)
                face_row<0, false>(t, inner_at, base, inner_off, ni, grey, p, bytes.p + first);
            else if (pm)
                face_row<1, true>(t, inner_at, base, inner_off, ni, grey, p, bytes.p + first);
            else
                face_row<1, false>(t, inner_at, base, inner_off, ni, grey, p, bytes.p + first);
            if (!geometry || o + 1 >= no) continue;
            const int64_t c = 4 * rows[static_cast<size_t>(r)].first_cell;
            if (conn_type == DTYPE_INT)
                face_cells(first, ni, f.reversed, static_cast<int32_t*>(conn.p) + c);
            else
                face_cells(first, ni, f.reversed, static_cast<xp_long*>(conn.p) + c);
        }
    };
    const int64_t nrows = static_cast<int64_t>(rows.size());
    kz::run_parts(static_cast<int>(std::min<int64_t>(kz::parts_for(nodes, 65536), nrows)), nrows, fill);
    if (geometry) {
        // released (and so stamped) before their stamps are kept
        ARRfree(xyz.p), xyz.p = nullptr;
        ARRfree(conn.p), conn.p = nullptr;
        keep_geometry(out, at, coord_arr, conn_arr, conn_type);
    }
    return 1;
}

}  // namespace

int KZfunc_down_brick(OMobj_id in, OMobj_id form, int active, int factor, OMobj_id out, const int* window) {
    // The output is emptied unless a brick replaces it: a brick of the same size reuses the output's arrays.
    const int r = build_brick(in, form, active, factor, out, window);
    if (r == 1) return 1;
    forget_geometry(out);
    if (r != -2) {
        FLDset_ncell_sets(out, 0);
        FLDset_node_data_ncomp(out, 0);
        FLDset_nnodes(out, 0);
        FLDset_nspace(out, 3);
    }
    return r == 0 ? 1 : -1;
}

int KZdown_brick_update(OMobj_id obj, unsigned, int) {
    auto input = [obj](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RD); };
    const OMobj_id in = input("in"), form = input("form_in");
    const KZmodule_params par(obj, kModule);
    int active = 0, factor = 0, window[2] = {0, 0};
    if (!par.get("active", active) || !par.get("factor", factor) || !par.get("min", window[0]) ||
        !par.get("max", window[1]))
        return 0;
    const OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    if (KZfunc_down_brick(in, form, active, factor, out, window) != 1) return par.fail("KZfunc_down_brick");
    return 1;
}
