// Module glyph: the kit's glyph routine over a vector node component; output sizes and indexes in 64 bits.
#include <algorithm>
#include <cmath>
#include <vector>

#include "arr.h"
#include "fld.h"
#include "mapper/common/mapper_cells.h"
#include "misc/KZmodule.h"
#include "util_mat.h"
#include "utilmap/KZutilmap.h"

// Places a copy of a glyph field at the nodes of an input field, driven by one 3-component float
// vector per node, and builds the result as a new field. KZglyph_update reads the module
// parameters and hands them to KZfunc_glyph, which empties the output, checks the inputs, has
// KZutilmap_glyph_func fill coordinates and values, then repeats the glyph's cell sets. The output
// is ordered copy by copy: with G glyph nodes, node j of the copy at input node i is i * G + j.
// Coordinates, connectivity and the index component all depend on that order.
int KZglyph_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_glyph(OMobj_id in, OMobj_id glyph, int normalize, const float* scale, int limit, const float* limit_val,
                 int glyph_comp, OMobj_id out);

namespace {

// Returns -1 so that a caller can report and leave in one statement.
int fail(const char* text) {
    KZmodule_error("glyph", text);
    return -1;
}

using kz::mapper::Held;

// Indexes 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, which i % 5 == 0 picks out. The
// comparison is exact, so a matrix off by rounding counts as a real transform.
bool identity(const float* m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

// The transform of a field, or null for none or the identity; false when the query fails.
bool transform(OMobj_id f, float* m, const float** use) {
    // A negative result is a failure, 0 means no transform and a positive one means m was filled.
    // On success *use may point into m, so the caller's array has to outlive every use of that
    // pointer.
    const int r = FLDget_xform(f, m);
    if (r < 0) return false;
    *use = r > 0 && !identity(m) ? m : nullptr;
    return true;
}

}  // namespace

// Returns 1 when the output is built or there is nothing to draw, and -1 after a reported error.
// scale must point to a value whenever there is something to draw; limit_val is read only when
// limit is nonzero.
int KZfunc_glyph(OMobj_id in, OMobj_id glyph, int normalize, const float* scale, int limit, const float* limit_val,
                 int glyph_comp, OMobj_id out) {
    // Emptying the output first means that a check failing below leaves no geometry from an
    // earlier run.
    FLDset_nnodes(out, 0);
    FLDset_node_data_ncomp(out, 0);
    FLDset_ncell_sets(out, 0);
    FLDset_coord(out, nullptr, 0, OM_SET_ARRAY_COPY);
    int N = 0, G = 0, ncomp = 0;
    // An unavailable or empty input or glyph is no error: the output stays empty and the call
    // succeeds.
    if (FLDget_nnodes(in, &N) != 1 || FLDget_nnodes(glyph, &G) != 1 || FLDget_node_data_ncomp(in, &ncomp) != 1 ||
        N < 1 || G < 1 || ncomp < 1)
        return 1;
    if (glyph_comp < 0 || glyph_comp >= ncomp) return fail("node_data_ncomp is over.");
    int in_nspace = 0, g_nspace = 0, type = 0, veclen = 0, null_flag = 0;
    if (FLDget_nspace(in, &in_nspace) != 1 || FLDget_nspace(glyph, &g_nspace) != 1) return fail("FLDget_nspace");
    if (FLDget_node_data_type(in, glyph_comp, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_FLOAT) return fail("data_type is not FLOAT.");
    if (FLDget_node_data_veclen(in, glyph_comp, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 3) return fail("veclen is not 3.");
    // Read as floats, which holds because the component type was checked above.
    float null_value[4] = {0, 0, 0, 0};
    if (FLDget_node_null_data(in, glyph_comp, &null_flag, reinterpret_cast<char*>(null_value)) != 1)
        return fail("FLDget_node_null_data");
    // Widened before multiplying: 100000 nodes with a 100000-node glyph give 10000000000, beyond a
    // 32-bit int.
    const int64_t total = static_cast<int64_t>(N) * G;
    std::vector<float> vectors;
    try {
        // Sizing the vector here keeps the allocation inside the try; the assign below has the
        // same length and reuses this storage.
        vectors.resize(3 * static_cast<size_t>(N));
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    {
        // The values are copied out because the limit step overwrites them, while the input array
        // is only opened for reading.
        Held<char> v;
        int dtype = DTYPE_FLOAT, size = 0;
        if (FLDget_node_data(in, glyph_comp, &dtype, &v.p, &size, OM_GET_ARRAY_RD) != 1 || size < 3 * N)
            return fail("FLDget_node_data");
        const float* f = reinterpret_cast<const float*>(v.p);
        vectors.assign(f, f + 3 * static_cast<size_t>(N));
    }
    // Vectors no longer than the limit are flattened, the limit itself included. With a limit of
    // 5, (3, 4, 0) has length 5 and is replaced: by (-1, -1, -1) if the null value is -1, or by
    // zeros if there is no null value.
    if (limit) {
        const float replace = null_flag ? null_value[0] : 0.0f;
        for (int i = 0; i < N; ++i) {
            float* x = &vectors[3 * static_cast<size_t>(i)];
            const float s = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
            // A NaN sum fails s > 0 and so gets length 0, like a zero vector.
            const float len = s > 0 ? std::sqrt(s) : 0.0f;
            if (len <= *limit_val) x[0] = x[1] = x[2] = replace;
        }
    }
    void* mesh = nullptr;
    if (FLDget_mesh_info(in, &mesh) != 1 || !mesh) return fail("FLDget_mesh_info");
    // Frees the mesh info on each return from here on, the error paths included.
    struct Mesh {
        void* m;
        ~Mesh() { FLDfree_mesh_info(m); }
    } hold_mesh{mesh};
    Held<float> gcoord;
    int gsize = 0;
    if (FLDget_coord(glyph, &gcoord.p, &gsize, OM_GET_ARRAY_RD) != 1 || gsize < G * g_nspace) return fail("FLDget_coord");
    float gm[16], im[16];
    const float *g_xform = nullptr, *in_xform = nullptr;
    if (!transform(glyph, gm, &g_xform) || !transform(in, im, &in_xform)) return fail("FLDget_xform");
    int out_nspace = std::max(in_nspace, g_nspace);
    // A 2D result whose input has a transform takes its dimension from that transform. Otherwise
    // the larger of the two dimensions stands.
    if (out_nspace == 2 && in_xform) out_nspace = MATmat4_xform_dim(in_xform);
    char units[64] = {0};
    // Units that cannot be read are skipped; only a failure to store units that were read is an
    // error.
    if (FLDget_coord_units(in, units, sizeof units) == 1 && FLDset_coord_units(out, units) != 1)
        return fail("FLDset_coord_units");
    if (FLDset_nspace(out, out_nspace) != 1) return fail("FLDset_nspace");
    // The dimension and node count are set before the coordinate array is requested, and the size
    // check then confirms room for total * out_nspace floats.
    if (FLDset_nnodes(out, total) != 1) return fail("FLDset_nnodes");
    Held<float> ocoord;
    xp_long osize = 0;
    if (FLDget_coord_n(out, &ocoord.p, &osize, OM_GET_ARRAY_WR) != 1 || osize < total * out_nspace)
        return fail("FLDget_coord");
    char label[31] = "", unit[31] = "";
    // The results are not checked, so a label or unit that cannot be read does not stop the
    // module.
    FLDget_node_data_label(in, glyph_comp, label, sizeof label);
    FLDget_node_data_units(in, glyph_comp, unit, sizeof unit);
    // Component 0 holds the scalar values written by the glyph routine; component 1 receives the
    // input node index at the end.
    if (FLDset_node_data_ncomp(out, 2) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_comp(out, 0, 1, label, unit) != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_data_type(out, 0, DTYPE_FLOAT) != 1) return fail("FLDset_node_data_type");
    Held<char> ovalues;
    {
        int vtype = DTYPE_FLOAT;
        xp_long vsize = 0;
        if (FLDget_node_data_n(out, 0, &vtype, &ovalues.p, &vsize, OM_GET_ARRAY_WR) != 1 || vsize < total)
            return fail("FLDget_node_data");
    }
    if (FLDcopy_node_minmax(in, out, glyph_comp, 0) != 1) return fail("FLDcopy_node_minmax");
    if (FLDset_node_null_flag(out, 0, null_flag) != 1) return fail("FLDset_node_null_flag");
    if (null_flag && FLDset_node_null_data(out, 0, reinterpret_cast<char*>(null_value), DTYPE_FLOAT) != 1)
        return fail("FLDset_node_null_data");
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_sets");
    const int ones[3] = {1, 1, 1};
    // The same vectors are passed in three roles, after the limit step, so a replaced vector is
    // seen replaced in each of them.
    if (KZutilmap_glyph_func(mesh, DTYPE_FLOAT, 3, vectors.data(), null_flag, null_value, 3, 3, vectors.data(),
                             vectors.data(), 1, 0, normalize, static_cast<double>(*scale), ones, in_xform, G, g_nspace,
                             gcoord.p, g_xform, out_nspace, ocoord.p, reinterpret_cast<float*>(ovalues.p)) != 1) {
        // The arrays are given up before the node count goes back to 0, and the pointers are
        // cleared so the holders keep no freed address. The output ends empty again.
        ARRfree(ocoord.p);
        ocoord.p = nullptr;
        ARRfree(ovalues.p);
        ovalues.p = nullptr;
        FLDset_nnodes(out, 0);
        FLDset_node_data_ncomp(out, 0);
        return fail("KZutilmap_glyph_func");
    }
    ARRfree(ocoord.p);
    ocoord.p = nullptr;
    ARRfree(ovalues.p);
    ovalues.p = nullptr;
    int nsets = 0;
    if (FLDget_ncell_sets(glyph, &nsets) != 1) return fail("FLDget_ncell_sets");
    for (int k = 0; k < nsets; ++k) {
        OMobj_id gs, os;
        char name[31] = {0};
        if (FLDget_cell_set(glyph, k, &gs) != 1) return fail("FLDget_cell_set");
        if (FLDget_cell_set_name(gs, name, sizeof name) != 1) return fail("FLDget_cell_set_name");
        if (FLDadd_cell_set(out, name) != 1) return fail("FLDadd_cell_set");
        if (FLDget_cell_set(out, k, &os) != 1) return fail("FLDget_cell_set");
        int poly = 0;
        // A set whose poly flag cannot be read is handled as an ordinary one with a fixed node
        // count per cell.
        if (FLDget_poly_flag(gs, &poly) != 1) poly = 0;
        if (!poly) {
            int per = 0, C = 0;
            if (FLDget_cell_set_nnodes(gs, &per) != 1) return fail("FLDget_cell_set_nnodes");
            if (FLDget_ncells(gs, &C) != 1) return fail("FLDget_ncells");
            if (FLDset_ncells(os, static_cast<xp_long>(C) * N) != 1) return fail("FLDset_ncells");
            Held<xp_long> gconn;
            xp_long L = 0;
            if (FLDget_node_connect_w(gs, &gconn.p, &L, OM_GET_ARRAY_RD) != 1) return fail("FLDget_node_connect");
            // The glyph's node list is repeated once per input node, shifted by G each time. With
            // G = 4, the cell 0 1 2 becomes 4 5 6 in the second copy. i is 64-bit so that i * G
            // cannot wrap at int size.
            std::vector<xp_long> conn(static_cast<size_t>(L) * N);
            for (int64_t i = 0; i < N; ++i)
                for (xp_long j = 0; j < L; ++j) conn[i * L + j] = gconn.p[j] + i * G;
            if (FLDset_node_connect_w(os, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY) != 1)
                return fail("FLDget_node_connect");
        } else {
            xp_long P = 0, csize = 0;
            if (FLDget_npolys_n(gs, &P) != 1) return fail("FLDget_npolys");
            if (FLDset_npolys(os, P * N) != 1) return fail("FLDset_npolys");
            Held<int> counts;
            xp_long nsize = 0;
            if (FLDget_poly_nnodes_n(gs, &counts.p, &nsize, OM_GET_ARRAY_RD) != 1) return fail("FLDget_poly_nnodes");
            Held<xp_long> pconn;
            if (FLDget_poly_connect(gs, &pconn.p, &csize, OM_GET_ARRAY_RD) != 1) return fail("FLDget_poly_connect");
            // Node counts per polygon are the same in every copy and are repeated unchanged; only
            // the connectivity below is shifted by i * G.
            std::vector<int> ocounts(static_cast<size_t>(nsize) * N);
            for (int64_t i = 0; i < N; ++i)
                for (xp_long j = 0; j < nsize; ++j) ocounts[i * nsize + j] = counts.p[j];
            std::vector<xp_long> oconn(static_cast<size_t>(csize) * N);
            for (int64_t i = 0; i < N; ++i)
                for (xp_long j = 0; j < csize; ++j) oconn[i * csize + j] = pconn.p[j] + i * G;
            if (FLDset_poly_nnodes(os, ocounts.data(), static_cast<xp_long>(ocounts.size()), OM_SET_ARRAY_COPY) != 1)
                return fail("FLDget_poly_nnodes");
            if (FLDset_poly_connect(os, oconn.data(), static_cast<xp_long>(oconn.size()), OM_SET_ARRAY_COPY) != 1)
                return fail("FLDset_poly_connect");
        }
    }
    int n2 = 0;
    if (FLDget_nnodes(out, &n2) != 1) return fail("FLDget_nnodes");
    if (FLDset_node_data_veclen(out, 1, 1) != 1) return fail("FLDset_node_data_veclen");
    if (FLDset_node_data_id(out, 1, FLD_ID_GLYPH_INDEX) != 1) return fail("FLDset_node_data_id");
    // Tells which input node an output node came from: N = 2 and G = 3 give 0 0 0 1 1 1. The
    // element type must stay in step with the DTYPE_LONG passed below.
    std::vector<int64_t> index(static_cast<size_t>(total));
    for (int64_t i = 0; i < N; ++i)
        for (int64_t j = 0; j < G; ++j) index[i * G + j] = i;
    if (FLDset_node_data(out, 1, reinterpret_cast<char*>(index.data()), DTYPE_LONG, total, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_node_data");
    return 1;
}

// Returns 0 without running when a parameter cannot be read. The two reals are narrowed to float
// because KZfunc_glyph takes them through float pointers.
int KZglyph_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, "glyph");
    double scale = 0, limit_val = 0;
    int normalize = 0, glyph_comp = 0, limit = 0;
    if (!p.get("scale", scale) || !p.get("normalize", normalize) || !p.get("glyph_comp", glyph_comp) ||
        !p.get("limit", limit) || !p.get("limit_val", limit_val))
        return 0;
    const float s = static_cast<float>(scale), lv = static_cast<float>(limit_val);
    return KZfunc_glyph(p.sub("in"), p.sub("glyph"), normalize, &s, limit, &lv, glyph_comp, p.sub("out")) == 1
               ? 1
               : p.fail("KZfunc_glyph");
}
