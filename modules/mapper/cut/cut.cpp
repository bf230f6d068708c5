// Module cut: the kit's cut of a field at a level.
#include <vector>

#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "utilmap/KZutilmap.h"

// Empties the output field and then fills it through the kit's cut, with the module's parameters
// deciding level and side. The update entry reads the parameters and passes the two fields on. The
// arrays the kit allocates along the way belong to this code and are released here.
int KZcut_update(OMobj_id obj, unsigned event_mask, int seq_num);
int KZfunc_cut(OMobj_id in, double level, int above, int has_data, OMobj_id out);

namespace {

int fail(const char* text) {
    KZmodule_error("cut", text);
    return -1;
}

}  // namespace

int KZfunc_cut(OMobj_id in, double level, int above, int has_data, OMobj_id out) {
    // Clearing first lets the early returns of 1 below stand for a valid empty result.
    if (FLDset_ncell_sets(out, 0) != 1) return fail("FLDset_ncell_set");
    if (FLDset_nnodes(out, 0) != 1) return fail("FLDset_nnodes");
    if (FLDset_coord(out, nullptr, 0, OM_SET_ARRAY_COPY) != 1) return fail("FLDset_coord");
    if (FLDset_node_data_ncomp(out, 0) != 1) return fail("FLDset_node_data_ncomp");
    const int side = above ? 1 : -1;
    int nn = 0, nspace = 0, ncomp = 0;
    if (FLDget_nnodes(in, &nn) != 1 || FLDget_nspace(in, &nspace) != 1) return 1;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (nn < 1 || ncomp < 1 || ncomp > 2) return 1;
    // One component is cut by itself and may carry cell data; with two, the second gives the cut
    // and map is switched on, without carrying.
    const int comp = ncomp == 1 ? 0 : 1, map = ncomp == 2 ? 1 : 0, carry = ncomp == 1 && has_data ? 1 : 0;
    int nsets = 0;
    std::vector<xp_long> counts;
    std::vector<xp_long*> lists;
    if (carry) {
        if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
        // Seven slots per cell set, zeroed so that the release loop can tell unused ones.
        counts.assign(7 * static_cast<size_t>(nsets), 0);
        lists.assign(7 * static_cast<size_t>(nsets), nullptr);
    }
    int r;
    {
        KZmodule_progress progress;
        r = KZutilmap_cut(in, comp, map, &level, side, carry, nsets, carry ? counts.data() : nullptr,
                          carry ? lists.data() : nullptr, out);
    }
    // Released whether or not the cut succeeded, before its result is judged.
    for (xp_long* l : lists)
        if (l) ARRfree(l);
    return r == 1 ? 1 : fail("KZutilmap_cut");
}

int KZcut_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const KZmodule_params p(obj, "cut");
    double level = 0;
    int above = 0, has_data = 0;
    if (!p.get("level", level) || !p.get("above", above) || !p.get("has_data", has_data)) return 0;
    return KZfunc_cut(p.sub("in"), level, above, has_data, p.sub("out")) == 1 ? 1 : p.fail("KZfunc_cut");
}
