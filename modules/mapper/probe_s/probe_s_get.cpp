// The result probe's gathering: the picked items of the selection and what the result field holds for them,
// every number checked against the field before anything is read through it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arr.h"
#include "calc/KZcalc_geom.h"
#include "fld.h"
#include "mapper/common/probe_pick.h"
#include "misc/KZmodule.h"
#include "probe_s.h"
#include "probe_s_data.h"

namespace {

// Collects what the result field holds for the current selection and hands it out as raw arrays
// that the caller has to release. gather_solv lets the shared pick code resolve the selection,
// then goes by its kind: read_nodes for nodes, read_cells and a size total for shells and solids.
// Both readers return null on success and a text on failure, and they store each array in the
// caller's slot as soon as they have it. One release at the end of gather_solv therefore covers
// whatever was reached before a failure.
const char* const kModule = "probe_solv";

// The nine result components and the state codes of the picked element kind; the failure's text otherwise.
const char* read_cells(OMobj_id cs, int64_t ncells, bool shell, int version, float** cdata, int** cstate) {
    int ncomp = 0;
    if (FLDget_cell_data_ncomp(cs, &ncomp) != 1) return "FLDget_cell_data_ncomp";
    if (ncomp < 9) return "data type is not SOLV";
    // Another solver version is not a failure: all slots stay null, which SolvData::has_cells
    // reports as no element values, and gather_solv still totals the sizes.
    if (version != 1 && version != 2) return nullptr;
    for (int c = 0; c <= 9; ++c) {
        // Components 0 and 1 have three floats per set, the others one. A shell element stores two
        // sets of the first two and three sets of the rest, states included: 6 floats for
        // component 0, 3 for component 4, and 6 state ints in version 1.
        int width = c < 2 ? 3 : 1;  // values per element of component c
        if (c == 9) width = version == 1 ? 2 : 1;
        if (shell) width *= c < 2 ? 2 : 3;
        int type = c == 9 ? DTYPE_INT : DTYPE_FLOAT;
        char* data = nullptr;
        xp_long got = 0;
        if (FLDget_cell_data_n(cs, c, &type, &data, &got, OM_GET_ARRAY_RD) != 1 || !data) return "FLDget_cell_data";
        if (c == 9)
            *cstate = reinterpret_cast<int*>(data);
        else
            cdata[c] = reinterpret_cast<float*>(data);
        // The array is already in its slot here, so one found too short is still freed by
        // gather_solv. A longer one passes: 100 solids need at least 300 floats in component 0.
        if (got < width * ncells) return "un'match ncells.";
    }
    return nullptr;
}

// Where the vector of a step list's entry goes: the three floats of its node (rows per node), or of every pick
// position that names its node (rows per pick; none when the node is not picked).
class StepRows {
public:
    StepRows(int64_t nnodes, const int* picks, int count) : picks_(picks != nullptr), rows_(picks ? count : nnodes) {
        if (!picks_) return;
        // pick positions by node number; equal numbers keep their pick order
        by_node_.reserve(static_cast<size_t>(count));
        for (int m = 0; m < count; ++m) by_node_.push_back({picks[m], m});
        // Pairs sort by node, then by position: picks 7, 3, 7 become (3,1), (7,0), (7,2).
        std::sort(by_node_.begin(), by_node_.end());
    }
    int64_t rows() const { return rows_; }
    // Calls put(row) for every row of node n.
    template <class F>
    void each(int n, F put) const {
        // The node number itself is the row, so n must already be known to lie within the node
        // count.
        if (!picks_) return put(static_cast<int64_t>(n));
        // Position -1 sorts before every real one, so the search lands on the first pick of n. For
        // node 7 of picks 7, 3, 7 that is (7,0), and rows 0 and 2 are put.
        auto it = std::lower_bound(by_node_.begin(), by_node_.end(), std::pair<int, int>{n, -1});
        for (; it != by_node_.end() && it->first == n; ++it) put(static_cast<int64_t>(it->second));
    }

private:
    bool picks_;
    int64_t rows_;
    std::vector<std::pair<int, int>> by_node_;
};

// The displacement and the four step lists spread over every node (picks null) or over the pick positions of
// the count picked nodes; the failure's text otherwise.
const char* read_nodes(OMobj_id in, int64_t nnodes, const int* picks, int count, float** ndata) {
    int ncomp = 0, type = 0, veclen = 0;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return "FLDget_node_data_ncomp";
    if (ncomp != 1) return "node_data_ncomp is not != 1.";
    if (FLDget_node_data_type(in, 0, &type) != 1) return "FLDget_node_data_type";
    if (type != DTYPE_FLOAT) return "data type is not FLOAT.";
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return "FLDget_node_data_veclen";
    if (veclen != 3) return "veclen is not 3.";
    char* disp = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(in, 0, &type, &disp, &size, OM_GET_ARRAY_RD) != 1 || !disp) return "FLDget_node_data";
    // The displacement keeps one vector per node in both layouts, which is why SolvData::node_vec
    // finds it through numbs but the step vectors by pick position.
    ndata[0] = reinterpret_cast<float*>(disp);
    if (size < 3 * nnodes) return "un'match nnodes.";
    const StepRows rows(nnodes, picks, count);
    for (int i = 1; i <= 4; ++i) {
        // With picks the size follows the selection, not the mesh: 5 picked nodes take 15 floats
        // per list.
        ndata[i] = static_cast<float*>(ARRalloc(nullptr, DTYPE_FLOAT, 3 * rows.rows(), 0));
        if (!ndata[i]) return "memory allocation failure!";
    }
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "L" + std::to_string(i) + "_data";
        OMobj_id list = OMfind_subobj(in, OMstr_to_name(name.c_str()), OM_OBJ_RD);
        xp_long ln = 0;
        if (OMis_null_obj(list) || FLDget_nnodes_n(list, &ln) != 1) return "FLDget_nnodes";
        if (ln < 1) continue;
        int lc = 0, t0 = 0, v0 = 0, t1 = 0, v1 = 0;
        if (FLDget_node_data_ncomp(list, &lc) != 1) return "FLDget_node_data_ncomp";
        if (lc != 2) return "ncomp is not 2.";
        if (FLDget_node_data_type(list, 0, &t0) != 1) return "FLDget_node_data_type";
        if (t0 != DTYPE_INT) return "data(node_index) type is not INT.";
        if (FLDget_node_data_veclen(list, 0, &v0) != 1) return "FLDget_node_data_veclen";
        if (v0 != 1) return "veclen is not 1.";
        if (FLDget_node_data_type(list, 1, &t1) != 1) return "FLDget_node_data_type";
        if (t1 != DTYPE_FLOAT) return "data type is not FLOAT.";
        if (FLDget_node_data_veclen(list, 1, &v1) != 1) return "FLDget_node_data_veclen";
        if (v1 != 3) return "veclen is not 3.";
        char* idx = nullptr;
        char* vec = nullptr;
        xp_long ni = 0, nv = 0;
        // The vectors are asked for only once the indices have come. Both pointers start as null,
        // so the frees below suit every partial outcome.
        const bool got = FLDget_node_data_n(list, 0, &t0, &idx, &ni, OM_GET_ARRAY_RD) == 1 && idx &&
                         FLDget_node_data_n(list, 1, &t1, &vec, &nv, OM_GET_ARRAY_RD) == 1 && vec;
        const int* index = reinterpret_cast<const int*>(idx);
        const float* v = reinterpret_cast<const float*>(vec);
        // a node listed twice keeps the last vector
        const bool fits = got && ni >= ln && nv >= 3 * ln && kz::probe::in_range(index, ln, nnodes);
        // One index out of range refuses the whole list, since with a row per node it would be
        // written outside the array.
        if (fits)
            for (xp_long k = 0; k < ln; ++k)
                rows.each(index[k], [&](int64_t row) {
                    // If entry 2 names node 7 and the picks are 7, 3, 7, then v[6] to v[8] go to
                    // floats 0 to 2 and again to 6 to 8.
                    for (int j = 0; j < 3; ++j) ndata[i][3 * row + j] = v[3 * k + j];
                });
        // These two belong to this pass alone and go before either failure returns; the arrays in
        // ndata are left to gather_solv.
        if (idx) ARRfree(idx);
        if (vec) ARRfree(vec);
        if (!got) return "FLDget_node_data";
        if (!fits) return "un'match nnodes.";
    }
    return nullptr;
}

}  // namespace

// Skips null slots and nulls each one it frees, so a partly filled set or a second call is fine.
// ndata must have 5 slots and cdata 9, each either null or holding an array, never left unset.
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

// Gives the step vectors a row per node, so all five ndata arrays are indexed by node number.
int KZfunc_probe_solv_get(OMobj_id in, OMobj_id model_in, int* kind, int* sh_plane, int* count, int* ngroup,
                          int* version, int** numbs, int** group, int** lists, int* nnodes, float** coords,
                          float** ndata, float** cdata, int** cstate, double* total) {
    return kz::probe::gather_solv(in, model_in, false, kind, sh_plane, count, ngroup, version, numbs, group, lists,
                                  nnodes, coords, ndata, cdata, cstate, total);
}

// Returns 1 with the arrays filled, -1 after a failure reported here, or else the pick code's own
// result. On anything but 1 the slots are null again and kind is -1. Slots are overwritten without
// being freed, so those passed in must not still own arrays.
int kz::probe::gather_solv(OMobj_id in, OMobj_id model_in, bool per_pick, int* kind, int* sh_plane, int* count,
                           int* ngroup, int* version, int** numbs, int** group, int** lists, int* nnodes,
                           float** coords, float** ndata, float** cdata, int** cstate, double* total) {
    *version = 1;
    // Nulled before the first step that can fail, because the release at the end looks at every
    // slot.
    for (int i = 0; i < 5; ++i) ndata[i] = nullptr;
    for (int i = 0; i < 9; ++i) cdata[i] = nullptr;
    *cstate = nullptr;
    *total = 0.0;
    kz::probe::Pick p;
    int r = kz::probe::gather_pick(kModule, in, model_in, &p);
    // An unreadable version ends the gathering with 0 and no message from here. The pick's arrays
    // are still copied out below, so that the release reaches them.
    if (r == 1 && p.kind != -1 && OMget_name_int_val(in, OMstr_to_name("solver_version"), version) != 1) r = 0;
    *kind = p.kind;
    *sh_plane = p.sh_plane;
    *count = p.count;
    *ngroup = p.ngroup;
    *numbs = p.numbs;
    *group = p.group;
    *lists = p.lists;
    *nnodes = p.nnodes;
    *coords = p.coords;
    const char* failed = nullptr;
    if (r == 1 && p.kind == 0) {
        failed = read_nodes(in, p.nnodes, per_pick ? p.numbs : nullptr, p.count, ndata);
    } else if (r == 1 && p.kind > 0) {
        failed = read_cells(p.cells, p.ncells, p.kind == 1, *version, cdata, cstate);
        // Kind 1 adds up triangle areas, the higher kinds tetrahedron volumes.
        if (!failed && p.kind == 1)
            KZcalc_measure_tri_sizefd_list(p.count, p.lists, p.coords, total);
        else if (!failed)
            KZcalc_measure_tetra_sizefd_list(p.count, p.lists, p.coords, total);
    }
    if (failed) {
        KZmodule_error(kModule, failed);
        r = -1;
    }
    if (r != 1) {
        KZfunc_probe_solv_free(numbs, group, coords, lists, ndata, cdata, cstate);
        *kind = -1;
    }
    return r;
}
