/*
 * Fills a string array member from a list and matches a field's cell set against the analysis
 * model's counts, each stopping at its first failing step with one report.
 */
#include "mapper/common/stock_io.h"

#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::stock {

bool set_lines(const char* module, OMobj_id g, const char* name, const std::vector<std::string>& lines) {
    const OMobj_id a = item(g, name);
    // Sized before the writes so that each index below exists; a failure partway undoes nothing
    // already written.
    bool ok = OMset_array_size(a, static_cast<xp_long>(lines.size())) == OM_STAT_SUCCESS;
    for (size_t i = 0; ok && i < lines.size(); ++i)
        ok = OMset_str_array_val(a, static_cast<int>(i), lines[i].c_str()) == OM_STAT_SUCCESS;
    if (!ok) KZmodule_error_set(module, name);
    return ok;
}

int model_cells(const char* module, OMobj_id in, OMobj_id geom, int set, int64_t nn, OMobj_id* cs, int* ncells) {
    auto fail = [&](const char* text) {
        KZmodule_error(module, text);
        return -1;
    };
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != OM_STAT_SUCCESS) return fail("FLDget_ncell_sets");
    // Sets count from 0: with nsets 2, set 2 is refused.
    if (set < 0 || set >= nsets) return fail("ncell_sets is over.");
    if (FLDget_cell_set(in, set, cs) != OM_STAT_SUCCESS) return fail("FLDget_cell_set");
    if (FLDget_ncells(*cs, ncells) != OM_STAT_SUCCESS) return fail("FLDget_ncells");
    int nnodes = 0, nsolid = 0, nrubb = 0, nshell = 0, nprop = 0, ngaps[3] = {}, ntouchs[3] = {}, ntruss[2] = {};
    if (KZvacs_get_geom_after_param(geom, &nnodes, &nsolid, &nrubb, &nshell, ngaps, ntouchs, &nprop) != K_SUCCESS)
        return fail("KZvacs_get_geom_after_param");
    // The truss values are not compared; only the read must succeed.
    if (KZvacs_get_geom_after_truss_param(geom, ntruss) != K_SUCCESS) return fail("KZvacs_get_geom_after_truss_param");
    // On a mismatch *cs and *ncells are already filled, so only the return value tells success.
    if (nn != nnodes || *ncells != nsolid) return fail("un'match nnodes or nsolid.");
    return 1;
}

}  // namespace kz::stock
