// Module offset: the result field passed through (mode 0) or in its deformed shape, every node moved by its
// displacement (the first node-data component labelled "displacement") times scale. Cell sets with their cell
// data, node data, the node lists "L1_data" to "L4_data", solver_version and the transform are copied either way.
// A field without node data has nothing to deform and is passed through.
#include <cstdio>
#include <cstring>

#include "fields/KZfields.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

int KZfunc_offset_through(OMobj_id in, OMobj_id out);
int KZfunc_offset_on(OMobj_id in, double scale, OMobj_id out);

namespace {

constexpr const char* kName = "offset";

using kz::cellcopy::KitArray;

bool ok(int status) { return status == OM_STAT_SUCCESS; }

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

OMobj_id list_of(OMobj_id f, int k) {
    char name[16];
    std::snprintf(name, sizeof name, "L%01d_data", k);
    return OMfind_subobj(f, OMstr_to_name(name), OM_OBJ_RW);
}

void reset(OMobj_id out) {
    OMset_name_int_val(out, OMstr_to_name("solver_version"), 0);
    kz::cellcopy::clear(out);
    for (int k = 1; k <= 4; ++k) {
        const OMobj_id l = list_of(out, k);
        FLDset_node_data_ncomp(l, 0);
        FLDset_nnodes(l, 0);
    }
}

int copy_version(OMobj_id in, OMobj_id out) {
    int v = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), &v) != OM_STAT_SUCCESS)
        return fail("get parameter(solver_version)");
    if (OMset_name_int_val(out, OMstr_to_name("solver_version"), v) != OM_STAT_SUCCESS)
        return fail("set parameter(solver_version)");
    return 1;
}

int copy_cell_sets(OMobj_id in, OMobj_id out) {
    int nsets = 0;
    if (!ok(FLDget_ncell_sets(in, &nsets))) return fail("FLDget_ncell_sets");
    if (!ok(FLDset_ncell_sets(out, nsets))) return fail("FLDset_ncell_sets");
    for (int i = 0; i < nsets; ++i) {
        OMobj_id ics = OMnull_obj, ocs = OMnull_obj;
        int ndim = 0, ncomp = 0;
        if (!ok(FLDget_cell_set(in, i, &ics)) || !ok(FLDget_cell_set(out, i, &ocs))) return fail("FLDget_cell_set");
        if (!ok(FLDget_cell_ndim(ics, &ndim))) return fail("FLDget_cell_ndim");
        if (ndim > 2) {
            if (KZfields_copy_solid(ics, ocs) != 1) return fail("KZfields_copy_solid");
        } else if (KZfields_copy_shell(ics, ocs) != 1) {
            return fail("KZfields_copy_shell");
        }
        if (!ok(FLDget_cell_data_ncomp(ics, &ncomp))) ncomp = 0;
        FLDset_cell_data_ncomp(ocs, ncomp);
        for (int j = 0; j < ncomp; ++j)
            if (KZfields_copy_celldata(ics, j, j, ocs) != 1) return fail("KZfields_copy_celldata");
    }
    return 1;
}

// keep_empty: an empty list gets its node count 0 too (the deformed shape); else it is skipped.
int copy_lists(OMobj_id in, OMobj_id out, bool keep_empty) {
    for (int k = 1; k <= 4; ++k) {
        const OMobj_id il = list_of(in, k), ol = list_of(out, k);
        xp_long n = 0;
        int ncomp = 0;
        if (!ok(FLDget_nnodes_n(il, &n))) return fail("FLDget_nnodes");
        if (n < 1 && !keep_empty) continue;
        if (!ok(FLDset_nnodes(ol, n))) return fail("FLDset_nnodes");
        if (!ok(FLDget_node_data_ncomp(il, &ncomp))) return fail("FLDget_node_data_ncomp");
        if (!ok(FLDset_node_data_ncomp(ol, ncomp))) return fail("FLDset_node_data_ncomp");
        for (int j = 0; j < ncomp; ++j)
            if (KZfields_copy_nodedata(il, j, j, ol) != 1) return fail("KZfields_copy_nodedata");
    }
    return 1;
}

void copy_xform(OMobj_id in, OMobj_id out) {
    float mat[16];
    if (ok(FLDget_xform(in, mat))) FLDset_xform(out, mat);
}

int copy_node_data(OMobj_id in, OMobj_id out, int ncomp) {
    if (!ok(FLDset_node_data_ncomp(out, ncomp))) return fail("FLDset_node_data_ncomp");
    for (int j = 0; j < ncomp; ++j)
        if (KZfields_copy_nodedata(in, j, j, out) != 1) return fail("KZfields_copy_nodedata");
    return 1;
}

}  // namespace

int KZfunc_offset_through(OMobj_id in, OMobj_id out) {
    reset(out);
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn)) || nn < 1) return 1;
    if (copy_version(in, out) != 1) return -1;
    if (KZfields_copy_coords(in, out) != 1) return fail("KZfields_copy_coords");
    if (copy_cell_sets(in, out) != 1) return -1;
    int ncomp = 0;
    if (ok(FLDget_node_data_ncomp(in, &ncomp)) && copy_node_data(in, out, ncomp) != 1) return -1;
    if (copy_lists(in, out, false) != 1) return -1;
    copy_xform(in, out);
    return 1;
}

int KZfunc_offset_on(OMobj_id in, double scale, OMobj_id out) {
    reset(out);
    if (copy_version(in, out) != 1) return -1;
    xp_long nn = 0;
    if (!ok(FLDget_nnodes_n(in, &nn))) return 1;
    if (!ok(FLDset_nnodes(out, nn))) return fail("FLDset_nnodes");
    int nspace = 0, ncomp = 0;
    if (!ok(FLDget_nspace(in, &nspace))) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace is not 3.");
    if (!ok(FLDset_nspace(out, 3))) return fail("FLDset_nspace");
    if (!ok(FLDget_node_data_ncomp(in, &ncomp))) return fail("FLDget_node_data_ncomp");
    // no node data: nothing to deform by; the field is shown as it is
    if (ncomp < 1) return KZfunc_offset_through(in, out);
    if (!ok(FLDset_node_data_ncomp(out, ncomp))) return fail("FLDset_node_data_ncomp");

    KitArray<float> disp;
    for (int i = 0; i < ncomp; ++i) {
        char label[31] = {};
        if (!ok(FLDget_node_data_label(in, i, label, sizeof label))) return fail("FLDget_node_data_label");
        if (!disp.p && std::strncmp(label, "displacement", 12) == 0) {
            int veclen = 0, type = 0;
            if (!ok(FLDget_node_data_veclen(in, i, &veclen))) return fail("FLDget_node_data_veclen");
            if (veclen != 3) return fail("NodeData is not vector.");
            if (!ok(FLDget_node_data_type(in, i, &type))) return fail("FLDget_node_data_type");
            if (type != DTYPE_FLOAT) return fail("NodeData is not FLOAT.");
            if (!ok(FLDget_node_data_n(in, i, &type, disp.bytes(), &disp.n, OM_GET_ARRAY_RD)) || !disp.p ||
                disp.n < nn * 3)
                return fail("FLDget_node_data");
        }
        if (KZfields_copy_nodedata(in, i, i, out) != 1) return fail("KZfields_copy_nodedata");
    }
    if (!disp.p) return fail("not find [displacement].");

    KitArray<float> src, dst;
    if (!ok(FLDget_coord_n(in, &src.p, &src.n, OM_GET_ARRAY_RD)) || !src.p || src.n < nn * 3)
        return fail("FLDget_coord");
    if (!ok(FLDget_coord_n(out, &dst.p, &dst.n, OM_GET_ARRAY_WR)) || !dst.p || dst.n < nn * 3)
        return fail("FLDget_coord");
    const float s = static_cast<float>(scale);
    const xp_long n3 = nn * 3;
    for (xp_long k = 0; k < n3; ++k) dst.p[k] = src.p[k] + s * disp.p[k];
    disp.reset();
    src.reset();
    dst.reset();

    if (copy_lists(in, out, true) != 1) return -1;
    if (copy_cell_sets(in, out) != 1) return -1;
    copy_xform(in, out);
    return 1;
}

int KZoffset_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const KZmodule_params p(obj, kName);
    int mode = 0;
    double scale = 0;
    if (!p.get("mode", mode) || !p.get("scale", scale)) return 0;
    const OMobj_id in = p.sub("in"), out = p.sub("out");
    if ((p.changed("mode", seq_num) || p.changed("scale", seq_num)) && !p.set("result_change", 0)) return 0;
    if (mode != 0) return KZfunc_offset_on(in, scale, out) == 1 ? 1 : p.fail("KZfunc_offset_on");
    return KZfunc_offset_through(in, out) == 1 ? 1 : p.fail("KZfunc_offset_through");
}
