// The probes' common gathering of the selection and of the probed field's nodes.
#include "probe_pick.h"

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::probe {

namespace {

// The first non-empty cell set of triangles (dim 2) or tetrahedra (dim 3); the failed step's text otherwise.
const char* find_cell_set(OMobj_id in, int dim, OMobj_id* cs, int64_t* ncells) {
    // The caller reports the returned text as the failed step; a null return means that cs and
    // ncells are set.
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return "FLDget_ncell_sets";
    for (int k = 0; k < nsets; ++k) {
        OMobj_id c;
        xp_long n = 0;
        int cdim = 0, cnodes = 0;
        if (FLDget_cell_set(in, k, &c) != 1) return "FLDget_cell_set";
        if (FLDget_ncells_n(c, &n) != 1) return "FLDget_ncells";
        // Empty sets are passed over before their type is read, so they cannot hide a usable set
        // behind them.
        if (n < 1) continue;
        if (FLDget_cell_ndim(c, &cdim) != 1) return "FLDget_cell_ndim";
        if (FLDget_cell_set_nnodes(c, &cnodes) != 1) return "FLDget_cell_set_nnodes";
        // Both tests are needed: dimension 2 with 3 nodes is a triangle, while a quadrangle has
        // the same dimension with 4 nodes and is skipped.
        if (cdim == dim && cnodes == dim + 1) {
            *cs = c;
            *ncells = n;
            return nullptr;
        }
    }
    return "un'get node-list";
}

}  // namespace

double elem_size(int kind, const int* lists, const float* coords, int m) {
    const int corners = kind == 1 ? 3 : 4;
    // m is a pick position, not a cell number. The corners are used as indices unchecked, so the
    // lists must have passed the range checks of gather_pick.
    const int* c = lists + corners * static_cast<size_t>(m);
    // Room for four corners of three coordinates; a triangle uses the first nine values.
    float pts[12];
    for (int k = 0; k < corners; ++k)
        for (int j = 0; j < 3; ++j) pts[3 * k + j] = coords[3 * static_cast<size_t>(c[k]) + j];
    double s = 0;
    if (kind == 1)
        KZcalc_measure_tri_sizefd(pts, &s);
    else
        KZcalc_measure_tetra_sizefd(pts, &s);
    return s;
}

bool in_range(const int* v, int64_t n, int64_t limit) {
    for (int64_t i = 0; i < n; ++i)
        if (v[i] < 0 || v[i] >= limit) return false;
    return true;
}

// Each pointer is cleared after its release, so a second call on the same Pick frees nothing
// twice.
void release_pick(Pick* p) {
    for (int** a : {&p->numbs, &p->group, &p->lists}) {
        if (*a) ARRfree_f(*a, __FILE__, __LINE__);
        *a = nullptr;
    }
    if (p->coords) ARRfree_f(p->coords, __FILE__, __LINE__);
    p->coords = nullptr;
}

// The Pick is reset at the start without releasing what it holds, so earlier arrays must be
// released before. Failures return with the arrays fetched so far still in it, so release_pick is
// needed after every result.
int gather_pick(const char* module, OMobj_id in, OMobj_id model_in, Pick* p, const PickRules& rules) {
    *p = Pick();
    auto fail = [&](const char* text) {
        KZmodule_error(module, text);
        return -1;
    };
    int accept = 0, nn = 0, nsh = 0, nso = 0, plane = 0, ng = 0;
    if (KZvacs_get_model_param(model_in, &accept, &nn, &nsh, &nso, &plane, &ng) != 1)
        return fail("KZvacs_get_model_param");
    p->sh_plane = plane >= 0 && plane <= 2 ? plane : 0;
    p->ngroup = ng;
    if (accept == 0 && !rules.always) return 1;
    if (!rules.shells) nsh = 0;
    const char* names[3] = {};
    int corners = 0;
    // One kind is gathered, with nodes before triangles before tetrahedra: 5 picked nodes and 2
    // picked triangles give the 5 nodes alone.
    if (nn >= 1) {
        p->kind = 0, p->count = nn;
        if (KZvacs_getp_model_ndlist(model_in, &p->numbs, &p->group) != 1) return fail("KZvacs_getp_model_ndlist");
        names[0] = "nd_numbs", names[1] = "nd_group";
    } else if (nsh >= 1) {
        p->kind = 1, p->count = nsh, corners = 3;
        if (KZvacs_getp_model_shlist(model_in, &p->numbs, &p->group, &p->lists) != 1)
            return fail("KZvacs_getp_model_shlist");
        names[0] = "sh_numbs", names[1] = "sh_group", names[2] = "sh_lists";
    } else if (nso >= 1) {
        p->kind = 2, p->count = nso, corners = 4;
        if (KZvacs_getp_model_solist(model_in, &p->numbs, &p->group, &p->lists) != 1)
            return fail("KZvacs_getp_model_solist");
        names[0] = "so_numbs", names[1] = "so_group", names[2] = "so_lists";
    } else if (rules.empty_solids) {
        // With no selection this rule keeps kind 2 with a count of 0, so the field's nodes and
        // coordinates are still fetched below.
        p->kind = 2, corners = 4;
    } else {
        return 1;
    }
    // Widened to 64 bits because corners * n can pass the int range, as 4 * 600000000 does.
    const int64_t n = p->count;
    if (n > 0 && (!p->numbs || !p->group || kz::vacs::item_size(model_in, names[0]) < n ||
                  kz::vacs::item_size(model_in, names[1]) < n))
        return fail(p->kind == 0 ? "un'match nnodes." : "un'match ncells.");
    if (n > 0 && corners && (!p->lists || kz::vacs::item_size(model_in, names[2]) < corners * n))
        return fail("un'match nnodes.");

    xp_long field_nodes = 0;
    int nspace = 0;
    // A field without a usable node count gives 0 without a report, unlike the failures around it.
    // The upper limit keeps the cast to int below exact.
    if (FLDget_nnodes_n(in, &field_nodes) != 1 || field_nodes < 1 || field_nodes > INT32_MAX ||
        FLDget_nspace(in, &nspace) != 1)
        return 0;
    p->nnodes = static_cast<int>(field_nodes);
    if (nspace != 3) return fail("nspace is not 3.");
    xp_long size = 0;
    if (FLDget_coord_n(in, &p->coords, &size, OM_GET_ARRAY_RD) != 1 || !p->coords) return fail("FLDget_coord");
    if (size < 3 * field_nodes) return fail("un'match nnodes.");
    // For nodes, numbs holds node indices, so the check is against the field's nodes and no cell
    // set is needed.
    if (p->kind == 0) return in_range(p->numbs, n, field_nodes) ? 1 : fail("un'match nnodes.");
    if (n == 0) return 1;
    if (const char* failed = find_cell_set(in, p->kind == 1 ? 2 : 3, &p->cells, &p->ncells)) return fail(failed);
    // Cell numbers count within the one set found above, so they are checked against its size,
    // while the corners are checked against the nodes of the whole field.
    if (!in_range(p->numbs, n, p->ncells)) return fail("un'match ncells.");
    if (!in_range(p->lists, corners * n, field_nodes)) return fail("un'match nnodes.");
    return 1;
}

}  // namespace kz::probe
