// Module graph_model_draw: the element groups of the model summary and its working extraction drawn on the
// analysis model, each accepted entry as one or two triangle sets coloured by the entry's number (shells as they
// are, solids by their outer faces), on the model's own nodes.
#include <vector>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"

int KZgraph_model_draw_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_graph_model_draw(OMobj_id in, OMobj_id summary, OMobj_id out);
int KZfunc_graph_model_draw_get(OMobj_id in, int* nnodes, float** coords);

namespace {

constexpr const char* kName = "graph_model_draw";
constexpr int kColourId = 667;

const float kColours[11][3] = {{1, 1, 0},    {0, 1, 0},    {0, 1, 1},      {1, 0.5f, 0},  {0.25f, 0.5f, 1}, {1, 0.3f, 1},
                               {1, 0.2f, 0.2f}, {0, 0.5f, 0.3f}, {0.85f, 0.2f, 0}, {0.5f, 0, 1}, {1, 0, 0}};

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

void release(void* p) {
    if (p) ARRfree(p);
}

// One "Tri" set of the faces (3 node numbers each), every cell in the colour.
int add_set(OMobj_id out, int set, const std::vector<xp_long>& faces, const float* colour) {
    const xp_long n = static_cast<xp_long>(faces.size() / 3);
    if (FLDadd_cell_set(out, "Tri") != 1) return fail("FLDadd_cell_set");
    OMobj_id cs;
    if (FLDget_cell_set(out, set, &cs) != 1) return fail("FLDget_cell_set");
    if (FLDset_ncells(cs, n) != 1) return fail("FLDset_ncells");
    if (FLDset_poly_flag(cs, 0) != 1) return fail("FLDset_poly_flag");
    std::vector<xp_long> conn = faces;
    if (FLDset_node_connect_w(cs, conn.data(), static_cast<xp_long>(conn.size()), OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_node_connect");
    if (FLDset_cell_data_ncomp(cs, 1) != 1) return fail("FLDset_cell_data_ncomp");
    if (FLDset_cell_data_comp(cs, 0, 3, "", "") != 1) return fail("FLDset_cell_data_comp");
    if (FLDset_cell_data_type(cs, 0, DTYPE_FLOAT) != 1) return fail("FLDset_cell_data_type");
    if (FLDset_cell_data_id(cs, 0, kColourId) != 1) return fail("FLDset_cell_data_id");
    std::vector<float> rgb(3 * static_cast<size_t>(n));
    for (xp_long i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) rgb[3 * i + k] = colour[k];
    if (FLDset_cell_data(cs, 0, reinterpret_cast<char*>(rgb.data()), DTYPE_FLOAT, 3 * n, OM_SET_ARRAY_COPY) != 1)
        return fail("FLDget_cell_data");
    return 1;
}

// The node numbers of an entry's lists widened, each checked against the model's node count.
bool widen(const int* lists, int count, int nn, std::vector<xp_long>& out) {
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (lists[i] < 0 || lists[i] >= nn) return false;
        out[i] = lists[i];
    }
    return true;
}

}  // namespace

int KZfunc_graph_model_draw_get(OMobj_id in, int* nnodes, float** coords) {
    *nnodes = 0;
    *coords = nullptr;
    xp_long nn = 0;
    int nspace = 0;
    if (FLDget_nnodes_n(in, &nn) != 1 || nn <= 0) return 0;
    if (FLDget_nspace(in, &nspace) != 1) return 0;
    if (nspace != 3) return fail("nspace is not 3.");
    xp_long size = 0;
    if (FLDget_coord_n(in, coords, &size, OM_GET_ARRAY_RD) != 1 || !*coords || size < 3 * nn) {
        release(*coords);
        *coords = nullptr;
        return fail("FLDget_coord");
    }
    *nnodes = static_cast<int>(nn);
    return 1;
}

int KZfunc_graph_model_draw(OMobj_id in, OMobj_id summary, OMobj_id out) {
    KZgeom_init_output(out);
    int groups = 0, accept = 0, nnodes = 0, nshell = 0, nsolid = 0, plane = 0, ngroup = 0;
    if (KZvacs_get_modelsum_accep(summary, &groups) != 1) return fail("KZvacs_get_modelsum_accep");
    if (KZvacs_get_modelsum_param(summary, 10, &accept, &nnodes, &nshell, &nsolid, &plane, &ngroup) != 1)
        return fail("KZvacs_get_modelsum_param");
    if (groups < 1 && accept == 0) return 1;
    int nn = 0;
    float* xyz = nullptr;
    const int r = KZfunc_graph_model_draw_get(in, &nn, &xyz);
    if (r == 0) return 1;
    if (r != 1) return fail("KZfunc_graph_model_draw_get");
    const bool copied = FLDset_nnodes(out, nn) == 1 && FLDset_nspace(out, 3) == 1 && FLDset_ncell_sets(out, 0) == 1 &&
                        FLDset_coord(out, xyz, 3L * nn, OM_SET_ARRAY_COPY) == 1;
    release(xyz);
    if (!copied) return fail("FLDset_coord");
    int set = 0;
    for (int i = 0; i <= 10; ++i) {
        if (KZvacs_get_modelsum_param(summary, i, &accept, &nnodes, &nshell, &nsolid, &plane, &ngroup) != 1 ||
            accept == 0)
            continue;
        std::vector<xp_long> nodes;
        if (nshell > 0) {
            int *nums = nullptr, *grp = nullptr, *lists = nullptr;
            if (KZvacs_getp_modelsum_shlist(summary, i, &nums, &grp, &lists) != 1 || !lists) {
                release(nums), release(grp), release(lists);
                return fail("KZvacs_getp_modelsum_shlist");
            }
            release(nums), release(grp);
            // the entry's node numbers become connectivity: every one must name a node of the model
            const bool ok = widen(lists, 3 * nshell, nn, nodes);
            release(lists);
            if (!ok) return fail("un'match nnodes");
            if (add_set(out, set++, nodes, kColours[i]) != 1) return -1;
        }
        if (nsolid > 0) {
            int *nums = nullptr, *grp = nullptr, *lists = nullptr;
            if (KZvacs_getp_modelsum_solist(summary, i, &nums, &grp, &lists) != 1 || !lists) {
                release(nums), release(grp), release(lists);
                return fail("KZvacs_getp_modelsum_solist");
            }
            release(nums), release(grp);
            const bool ok = widen(lists, 4 * nsolid, nn, nodes);
            release(lists);
            if (!ok) return fail("un'match nnodes");
            int nfaces = 0;
            xp_long* faces = nullptr;
            if (KZutilmap_external_faces(nn, nsolid, nodes.data(), &nfaces, &faces) != 1)
                return fail("KZutilmap_external_faces");
            std::vector<xp_long> tri(faces, faces + 3L * nfaces);
            release(faces);
            if (add_set(out, set++, tri, kColours[i]) != 1) return -1;
        }
    }
    return 1;
}

int KZgraph_model_draw_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    OMobj_id summary = OMfind_subobj(obj, OMstr_to_name("model_in"), OM_OBJ_RD);
    OMobj_id out = OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW);
    KZmodule_own_writes own(obj);
    if (KZfunc_graph_model_draw(in, summary, out) != 1) {
        KZmodule_error(kName, "KZfunc_graph_model_draw");
        return 0;
    }
    return 1;
}
