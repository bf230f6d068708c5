// Module info_presurf: counts of the multi-surface base "in" and of its slot "seqno" (7: the model geometry
// "geom_in") written into the output group "info".
#include "fld.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

int KZinfo_presurf_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, "info_presurf");
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    OMobj_id geom = OMfind_subobj(obj, OMstr_to_name("geom_in"), OM_OBJ_RD);
    int seqno = 0;
    if (!M.get("seqno", seqno)) return 0;
    OMobj_id info = M.sub("info");
    if (OMis_null_obj(info)) return M.fail_set("ngroup");
    int used[10], ngroup = 0;
    if (KZvacs_get_multisurfbase_used(in, used, &ngroup) != 1) return M.fail("KZvacs_get_multisurfbase_used");
    int active = 0, sel_act = 0, sel_ntri = 0;
    // For 7 the selection is judged by the nodes of the model geometry, and active and sel_ntri
    // stay 0.
    if (seqno == 7) {
        xp_long nodes = 0;
        // A geometry whose node count cannot be read counts as empty, not as a failure.
        if (FLDget_nnodes_n(geom, &nodes) != OM_STAT_SUCCESS) nodes = 0;
        sel_act = nodes > 0 ? 1 : 0;
    } else {
        int nn = 0;
        // The selected slot counts as filled by its triangles alone; its node count is dropped.
        // The item active becomes 1 even when the slot is empty.
        if (KZvacs_get_multisurfbase_size(in, seqno, &nn, &sel_ntri) != 1)
            return M.fail("KZvacs_get_multisurfbase_size");
        sel_act = sel_ntri > 0 ? 1 : 0;
        active = 1;
    }
    int all_nnodes = 0, all_ntri = 0;
    float box[6];
    if (KZvacs_get_multisurfbase_allsize(in, &all_nnodes, &all_ntri, box) != 1)
        return M.fail("KZvacs_get_multisurfbase_allsize");
    const KZmodule_params I = M.at(info);
    // Nothing is written to the group until all reads have succeeded. The chain stops at the first
    // item that fails, and the update then returns 0 instead of 1.
    if (!I.set("ngroup", ngroup) || !I.set("active", active) || !I.set("sel_act", sel_act) ||
        !I.set("sel_ntri", sel_ntri) || !I.set("all_ntri", all_ntri))
        return 0;
    return 1;
}
