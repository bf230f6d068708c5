// Module edit_voxelan: four quadrilateral views joined into one coloured triangle mesh. View k is placed in
// the output frame shifted by the two offsets and turned by k quarter turns about z; every quadrilateral gives
// two triangles and every node the colour value × (red, green, blue rate). A view without quadrilaterals adds
// nothing, not even its nodes.
#include <cstddef>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "om.h"

namespace {

// Joins up to four quadrilateral fields into one output field in two passes. The first pass clears
// the output and counts the nodes and triangles of the views that take part; the second fills the
// output arrays, with running offsets that shift each view's node numbers.
// KZfunc_edit_voxelan_insize decides whether a view takes part, KZfunc_edit_voxelan_invalue
// fetches its arrays and KZfunc_edit_voxelan_place moves its nodes. Both passes must skip the same
// views, because the arrays are sized from the first.
constexpr const char* kName = "edit_voxelan";
// The cell type that a view's single cell set must report to be accepted.
constexpr int kQuad = 5;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Kit arrays released on every way out.
struct Arrays {
    void* p[4] = {};
    ~Arrays() {
        for (void* a : p)
            if (a) ARRfree(a);
    }
};

}  // namespace

// Accepts a field with exactly one set of quadrilaterals and a float scalar as node component 0.
// The counts are written at the very end, so a refused field leaves both at 0 and the caller can
// go by the counts alone.
int KZfunc_edit_voxelan_insize(OMobj_id field, int* nnodes, int* nquads) {
    *nnodes = 0;
    *nquads = 0;
    int n = 0, nsets = 0, q = 0, type = 0, ncomp = 0, veclen = 0, dtype = 0;
    OMobj_id cs;
    if (FLDget_nnodes(field, &n) != 1 || FLDget_ncell_sets(field, &nsets) != 1 || nsets != 1 ||
        FLDget_cell_set(field, 0, &cs) != 1 || FLDget_ncells(cs, &q) != 1 || FLDget_cell_type(cs, &type) != 1 ||
        type != kQuad || FLDget_node_data_ncomp(field, &ncomp) != 1 || ncomp < 1 ||
        FLDget_node_data_veclen(field, 0, &veclen) != 1 || veclen != 1 ||
        FLDget_node_data_type(field, 0, &dtype) != 1 || dtype != DTYPE_FLOAT || n < 0 || q < 0)
        return -1;
    *nnodes = n;
    *nquads = q;
    return 1;
}

// On success the caller owns all three arrays and must free them; on failure everything obtained
// is freed here and the pointers are null.
int KZfunc_edit_voxelan_invalue(OMobj_id field, float** coord, int** conn, float** value) {
    *coord = nullptr;
    *conn = nullptr;
    *value = nullptr;
    int n = 0, nq = 0, csize = 0, qsize = 0, vsize = 0;
    OMobj_id cs;
    char* v = nullptr;
    int type = DTYPE_FLOAT;
    // The tests stop at the first failure, so later pointers may still be null; the sizes are
    // compared with 3 coordinates per node, 4 corners per quadrilateral and 1 value per node.
    const bool ok = KZfunc_edit_voxelan_insize(field, &n, &nq) == 1 &&
                    FLDget_coord(field, coord, &csize, OM_GET_ARRAY_RD) == 1 && *coord && csize >= 3 * n &&
                    FLDget_cell_set(field, 0, &cs) == 1 &&
                    FLDget_node_connect(cs, conn, &qsize, OM_GET_ARRAY_RD) == 1 && *conn && qsize >= 4 * nq &&
                    FLDget_node_data(field, 0, &type, &v, &vsize, OM_GET_ARRAY_RD) == 1 && v &&
                    type == DTYPE_FLOAT && vsize >= n;
    *value = reinterpret_cast<float*>(v);
    if (ok) return 1;
    for (void* p : {static_cast<void*>(*coord), static_cast<void*>(*conn), static_cast<void*>(*value)})
        if (p) ARRfree(p);
    *coord = nullptr;
    *conn = nullptr;
    *value = nullptr;
    return -1;
}

// `out` must have room for 3 × nnodes floats. With o1 = 10, o2 = 2 and the node (1, 3, 7), a = 11
// and b = 5: view 0 gives (11, -5, -3), view 1 (5, 11, -3), view 2 (-11, 5, -3) and view 3 (-5,
// -11, -3).
void KZfunc_edit_voxelan_place(const float* coord, int nnodes, int view, float o1, float o2, float* out) {
    for (int i = 0; i < nnodes; ++i) {
        const float x = coord[3 * i], y = coord[3 * i + 1], z = coord[3 * i + 2];
        float* p = out + 3 * static_cast<size_t>(i);
        const float a = o1 + x, b = z - o2;
        switch (view) {
            case 0: p[0] = a, p[1] = -b, p[2] = -y; break;
            case 1: p[0] = b, p[1] = a, p[2] = -y; break;
            case 2: p[0] = -a, p[1] = b, p[2] = -y; break;
            default: p[0] = -b, p[1] = -a, p[2] = -y; break;
        }
    }
}

int KZfunc_edit_voxelan(const OMobj_id* in, float o1, float o2, const float* rate, OMobj_id out) {
    // The output is emptied before anything is counted, so when no view takes part the result is
    // an empty field and not the one from the last run.
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
    if (FLDset_node_data_ncomp(out, 0) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_nnodes(out, 0) != 1) return fail("FLDset_nnodes");
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    int n[4], q[4];
    long total_nodes = 0, total_tris = 0;
    for (int k = 0; k < 4; ++k) {
        KZfunc_edit_voxelan_insize(in[k], &n[k], &q[k]);
        if (n[k] < 1 || q[k] < 1) continue;  // only views that are placed count
        total_nodes += n[k];
        // Each quadrilateral becomes two triangles, so a view of 3 adds 6.
        total_tris += 2L * q[k];
    }
    if (total_nodes < 1 || total_tris < 1) return 1;

    Arrays held;  // coordinates, connectivity, values of the output
    if (FLDset_nnodes(out, total_nodes) != 1) return fail("FLDset_nnodes");
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    float* xyz = nullptr;
    int size = 0;
    if (FLDget_coord(out, &xyz, &size, OM_GET_ARRAY_WR) != 1 || !xyz || size < 3 * total_nodes) {
        // Handed to the holder even on failure, since the call may have given an array that is too
        // small.
        held.p[0] = xyz;
        return fail("FLDget_coord");
    }
    held.p[0] = xyz;
    if (FLDset_ncell_sets(out, 1) != 1) return fail("FLDset_ncell_sets");
    OMobj_id cs;
    if (FLDget_cell_set(out, 0, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDset_cell_set(cs, "Tri") != 1) return fail("FLDset_cell_set");
    if (FLDset_ncells(cs, total_tris) != 1) return fail("FLDset_ncells");
    xp_long* tri = nullptr;
    xp_long tsize = 0;
    const int got_tri = FLDget_node_connect_w(cs, &tri, &tsize, OM_GET_ARRAY_WR);
    held.p[1] = tri;
    if (got_tri != 1 || !tri || tsize < 3 * total_tris) return fail("FLDget_node_connect_w");
    if (FLDset_node_data_ncomp(out, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_type(out, 0, DTYPE_FLOAT) != 1) return fail("FLDset_node_data_type");
    if (FLDset_node_data_id(out, 0, 667) != 1) return fail("FLDset_node_data_id");
    if (FLDset_node_data_comp(out, 0, 3, "", "") != 1) return fail("FLDset_node_data_comp");
    char* data = nullptr;
    int type = DTYPE_FLOAT, vsize = 0;
    const int got_data = FLDget_node_data(out, 0, &type, &data, &vsize, OM_GET_ARRAY_WR);
    held.p[2] = data;
    if (got_data != 1 || !data || type != DTYPE_FLOAT || vsize < 3 * total_nodes) return fail("FLDget_node_data");
    float* rgb = reinterpret_cast<float*>(data);

    long base = 0, t = 0;
    for (int k = 0; k < 4; ++k) {
        // Must be the same test as in the counting loop; a view let in here but not counted there
        // would write past the end of the output arrays.
        if (n[k] < 1 || q[k] < 1) continue;
        float* coord = nullptr;
        int* conn = nullptr;
        float* value = nullptr;
        if (KZfunc_edit_voxelan_invalue(in[k], &coord, &conn, &value) != 1)
            return fail("KZfunc_edit_voxelan_invalue");
        // Declared inside the loop, so one view's input arrays are released before the next view's
        // are fetched.
        Arrays view;
        view.p[0] = coord;
        view.p[1] = conn;
        view.p[2] = value;
        KZfunc_edit_voxelan_place(coord, n[k], k, o1, o2, xyz + 3 * base);
        for (int i = 0; i < n[k]; ++i)
            for (int c = 0; c < 3; ++c) rgb[3 * (base + i) + c] = value[i] * rate[c];
        for (int j = 0; j < q[k]; ++j) {
            const int* quad = conn + 4 * static_cast<size_t>(j);
            // t counts quadrilaterals already written, and each takes 6 indices. After a view with
            // 4 nodes and 1 quadrilateral, the next one starts at index 6 and its node 0 becomes
            // node 4.
            xp_long* out_tri = tri + 6 * (t + j);
            const xp_long a = base + quad[0], b = base + quad[1], c = base + quad[2], d = base + quad[3];
            // The two triangles share the diagonal a-c and run against the quadrilateral's order:
            // (0,1,2,3) gives (0,3,2) and (0,2,1). The placement mirrors the view, so the reversed
            // order keeps the faces turned to the same side.
            out_tri[0] = a, out_tri[1] = d, out_tri[2] = c;
            out_tri[3] = a, out_tri[4] = c, out_tri[5] = b;
        }
        base += n[k];
        t += q[k];
    }
    return 1;
}

// Returns 0 if a parameter cannot be read or the join fails; `data_changed` is then not written.
int KZedit_voxelan_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    static const char* const views[4] = {"in1", "in2", "in3", "in4"};
    OMobj_id in[4];
    for (int k = 0; k < 4; ++k) in[k] = p.sub(views[k]);
    double o1 = 0, o2 = 0, r = 0, g = 0, b = 0;
    if (!p.get("offset1", o1) || !p.get("offset2", o2) || !p.get("r_rate", r) || !p.get("g_rate", g) ||
        !p.get("b_rate", b))
        return 0;
    const float rate[3] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
    if (KZfunc_edit_voxelan(in, static_cast<float>(o1), static_cast<float>(o2), rate, p.sub("out")) != 1)
        return p.fail("KZfunc_edit_voxelan");
    bool changed = false;
    // Only the four inputs count: after a change of an offset or a rate alone the mesh is rebuilt
    // but `data_changed` is 0.
    for (const char* v : views) changed = changed || p.changed(v, seq_num);
    return p.set("data_changed", changed ? 1 : 0) ? 1 : 0;
}
