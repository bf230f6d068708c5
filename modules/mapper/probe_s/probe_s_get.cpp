// The result probe's gathering: the picked items of the selection and what the result field holds for them,
// every number checked against the field before anything is read through it.
#include <cstdint>
#include <string>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "probe_s.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace {

const char* const kModule = "probe_solv";

bool in_range(const int* v, int64_t n, int64_t limit) {
    for (int64_t i = 0; i < n; ++i)
        if (v[i] < 0 || v[i] >= limit) return false;
    return true;
}

// The first non-empty cell set of triangles (dim 2) or tetrahedra (dim 3).
bool find_cell_set(OMobj_id in, int dim, OMobj_id* cs, int64_t* ncells, const char** failed) {
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return *failed = "FLDget_ncell_sets", false;
    for (int k = 0; k < nsets; ++k) {
        OMobj_id c;
        xp_long n = 0;
        int cdim = 0, cnodes = 0;
        if (FLDget_cell_set(in, k, &c) != 1) return *failed = "FLDget_cell_set", false;
        if (FLDget_ncells_n(c, &n) != 1) return *failed = "FLDget_ncells", false;
        if (n < 1) continue;
        if (FLDget_cell_ndim(c, &cdim) != 1) return *failed = "FLDget_cell_ndim", false;
        if (FLDget_cell_set_nnodes(c, &cnodes) != 1) return *failed = "FLDget_cell_set_nnodes", false;
        if (cdim == dim && cnodes == dim + 1) {
            *cs = c;
            *ncells = n;
            return true;
        }
    }
    return *failed = "un'get node-list", false;
}

}  // namespace

int KZfunc_probe_solv_free(int** numbs, int** group, float** coords, int** lists, float** ndata, float** cdata,
                           int** cstate) {
    auto release = [](auto** p) {
        if (*p) ARRfree_f(*p, __FILE__, __LINE__);
        *p = nullptr;
    };
    release(numbs);
    release(group);
    release(coords);
    release(lists);
    for (int i = 0; i < 5; ++i) release(&ndata[i]);
    for (int i = 0; i < 9; ++i) release(&cdata[i]);
    release(cstate);
    return 1;
}

int KZfunc_probe_solv_get(OMobj_id in, OMobj_id model_in, int* kind, int* sh_plane, int* count, int* ngroup,
                          int* version, int** numbs, int** group, int** lists, int* nnodes, float** coords,
                          float** ndata, float** cdata, int** cstate, double* total) {
    *kind = -1;
    *sh_plane = 0;
    *count = 0;
    *ngroup = 1;
    *version = 1;
    *numbs = *group = *lists = nullptr;
    *nnodes = 0;
    *coords = nullptr;
    for (int i = 0; i < 5; ++i) ndata[i] = nullptr;
    for (int i = 0; i < 9; ++i) cdata[i] = nullptr;
    *cstate = nullptr;
    *total = 0.0;
    auto release = [&] { KZfunc_probe_solv_free(numbs, group, coords, lists, ndata, cdata, cstate); };
    auto fail = [&](const char* text) {
        release();
        KZmodule_error(kModule, text);
        return -1;
    };

    int accept = 0, nn = 0, nsh = 0, nso = 0, plane = 0, ng = 0;
    if (KZvacs_get_model_param(model_in, &accept, &nn, &nsh, &nso, &plane, &ng) != 1)
        return fail("KZvacs_get_model_param");
    *sh_plane = plane >= 0 && plane <= 2 ? plane : 0;
    *ngroup = ng;
    if (accept == 0) return 1;
    const char* num_name = nullptr;
    const char* grp_name = nullptr;
    const char* list_name = nullptr;
    int corners = 0;
    if (nn >= 1) {
        *kind = 0;
        *count = nn;
        if (KZvacs_getp_model_ndlist(model_in, numbs, group) != 1) return fail("KZvacs_getp_model_ndlist");
        num_name = "nd_numbs", grp_name = "nd_group";
    } else if (nsh >= 1) {
        *kind = 1;
        *count = nsh;
        corners = 3;
        if (KZvacs_getp_model_shlist(model_in, numbs, group, lists) != 1) return fail("KZvacs_getp_model_shlist");
        num_name = "sh_numbs", grp_name = "sh_group", list_name = "sh_lists";
    } else if (nso >= 1) {
        *kind = 2;
        *count = nso;
        corners = 4;
        if (KZvacs_getp_model_solist(model_in, numbs, group, lists) != 1) return fail("KZvacs_getp_model_solist");
        num_name = "so_numbs", grp_name = "so_group", list_name = "so_lists";
    } else {
        return 1;
    }
    const int64_t n = *count;
    const char* short_list = *kind == 0 ? "un'match nnodes." : "un'match ncells.";
    if (!*numbs || !*group || kz::vacs::item_size(model_in, num_name) < n || kz::vacs::item_size(model_in, grp_name) < n)
        return fail(short_list);
    if (list_name && (!*lists || kz::vacs::item_size(model_in, list_name) < corners * n))
        return fail("un'match nnodes.");

    xp_long field_nodes = 0;
    if (OMget_name_int_val(in, OMstr_to_name("solver_version"), version) != 1 ||
        FLDget_nnodes_n(in, &field_nodes) != 1 || field_nodes < 1 || field_nodes > INT32_MAX) {
        release();
        return 0;
    }
    *nnodes = static_cast<int>(field_nodes);
    int nspace = 0;
    if (FLDget_nspace(in, &nspace) != 1) {
        release();
        return 0;
    }
    if (nspace != 3) return fail("nspace is not 3.");
    xp_long size = 0;
    if (FLDget_coord_n(in, coords, &size, OM_GET_ARRAY_RD) != 1 || !*coords) return fail("FLDget_coord");
    if (size < 3 * field_nodes) return fail("un'match nnodes.");

    if (*kind != 0) {
        // Elements: the chosen cell set, its result components and the picked elements' total size.
        OMobj_id cs;
        int64_t ncells = 0;
        const char* failed = nullptr;
        if (!find_cell_set(in, *kind == 1 ? 2 : 3, &cs, &ncells, &failed)) return fail(failed);
        if (!in_range(*numbs, n, ncells)) return fail("un'match ncells.");
        if (!in_range(*lists, corners * n, field_nodes)) return fail("un'match nnodes.");
        int ncomp = 0;
        if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return fail("FLDget_cell_data_ncomp");
        if (ncomp < 9) return fail("data type is not SOLV");
        if (*version == 1 || *version == 2) {
            const bool shell = *kind == 1;
            for (int c = 0; c <= 9; ++c) {
                // values per element of component c
                int width = c < 2 ? 3 : 1;
                if (c == 9) width = *version == 1 ? 2 : 1;
                if (shell) width *= c < 2 ? 2 : 3;
                int type = c == 9 ? DTYPE_INT : DTYPE_FLOAT;
                char* data = nullptr;
                xp_long got = 0;
                if (FLDget_cell_data_n(cs, c, &type, &data, &got, OM_GET_ARRAY_RD) != 1 || !data)
                    return fail("FLDget_cell_data");
                if (c == 9)
                    *cstate = reinterpret_cast<int*>(data);
                else
                    cdata[c] = reinterpret_cast<float*>(data);
                if (got < width * ncells) return fail("un'match ncells.");
            }
        }
        if (*kind == 1)
            KZcalc_measure_tri_sizefd_list(*count, *lists, *coords, total);
        else
            KZcalc_measure_tetra_sizefd_list(*count, *lists, *coords, total);
        return 1;
    }

    // Nodes: the displacement and the four step lists spread over every node.
    if (!in_range(*numbs, n, field_nodes)) return fail("un'match nnodes.");
    int ncomp = 0, type = 0, veclen = 0;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return fail("node_data_ncomp is not != 1.");
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_FLOAT) return fail("data type is not FLOAT.");
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 3) return fail("veclen is not 3.");
    char* disp = nullptr;
    if (FLDget_node_data_n(in, 0, &type, &disp, &size, OM_GET_ARRAY_RD) != 1 || !disp)
        return fail("FLDget_node_data");
    ndata[0] = reinterpret_cast<float*>(disp);
    if (size < 3 * field_nodes) return fail("un'match nnodes.");
    for (int i = 1; i <= 4; ++i) {
        ndata[i] = static_cast<float*>(ARRalloc(nullptr, DTYPE_FLOAT, 3 * field_nodes, 0));
        if (!ndata[i]) return fail("memory allocation failure!");
    }
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "L" + std::to_string(i) + "_data";
        OMobj_id list = OMfind_subobj(in, OMstr_to_name(name.c_str()), OM_OBJ_RD);
        xp_long ln = 0;
        if (OMis_null_obj(list) || FLDget_nnodes_n(list, &ln) != 1) return fail("FLDget_nnodes");
        if (ln < 1) continue;
        int lc = 0, t0 = 0, v0 = 0, t1 = 0, v1 = 0;
        if (FLDget_node_data_ncomp(list, &lc) != 1) return fail("FLDget_node_data_ncomp");
        if (lc != 2) return fail("ncomp is not 2.");
        if (FLDget_node_data_type(list, 0, &t0) != 1) return fail("FLDget_node_data_type");
        if (t0 != DTYPE_INT) return fail("data(node_index) type is not INT.");
        if (FLDget_node_data_veclen(list, 0, &v0) != 1) return fail("FLDget_node_data_veclen");
        if (v0 != 1) return fail("veclen is not 1.");
        if (FLDget_node_data_type(list, 1, &t1) != 1) return fail("FLDget_node_data_type");
        if (t1 != DTYPE_FLOAT) return fail("data type is not FLOAT.");
        if (FLDget_node_data_veclen(list, 1, &v1) != 1) return fail("FLDget_node_data_veclen");
        if (v1 != 3) return fail("veclen is not 3.");
        char* idx = nullptr;
        char* vec = nullptr;
        xp_long ni = 0, nv = 0;
        const bool got = FLDget_node_data_n(list, 0, &t0, &idx, &ni, OM_GET_ARRAY_RD) == 1 && idx &&
                         FLDget_node_data_n(list, 1, &t1, &vec, &nv, OM_GET_ARRAY_RD) == 1 && vec;
        const int* index = reinterpret_cast<const int*>(idx);
        const float* v = reinterpret_cast<const float*>(vec);
        const bool fits = got && ni >= ln && nv >= 3 * ln && in_range(index, ln, field_nodes);
        if (fits)
            for (xp_long k = 0; k < ln; ++k)
                for (int j = 0; j < 3; ++j) ndata[i][3 * index[k] + j] = v[3 * k + j];
        if (idx) ARRfree(idx);
        if (vec) ARRfree(vec);
        if (!got) return fail("FLDget_node_data");
        if (!fits) return fail("un'match nnodes.");
    }
    return 1;
}
