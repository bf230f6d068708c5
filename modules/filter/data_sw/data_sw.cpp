// Module data_sw: routes "in" to one element of its array of links; the other elements refer to nothing.
#include "misc/KZmodule.h"

namespace {

// Each update goes through the whole link array, so the element at "index" refers to "in" and the
// other readable elements are emptied. An index outside the array empties them all.
constexpr int kSwitchEvent = 1024;

}  // namespace

int KZdata_sw_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    int index = 0, n = 0;
    if (OMget_name_int_val(obj, OMstr_to_name("index"), &index) != OM_STAT_SUCCESS) return 0;
    OMobj_id links = OMfind_subobj(obj, OMstr_to_name("links"), OM_OBJ_RW);
    if (OMis_null_obj(links) || OMget_array_size(links, &n) != OM_STAT_SUCCESS) return 0;
    for (int i = 0; i < n; ++i) {
        OMobj_id elem = OMnull_obj;
        // An element that cannot be read or is not valid is passed over without failing the
        // update.
        if (OMget_array_val(links, i, &elem, OM_OBJ_RW) != 1 || OMvalid_obj(elem) != 1) continue;
        OMobj_id now = OMnull_obj;
        const bool has = OMget_obj_ref(elem, &now) == 1;
        int r = 1;
        if (i == index) {
            // A link that already refers to "in" is not set again, but the event below is sent in
            // both cases.
            if (!(has && now == in)) r = OMset_obj_ref(elem, in, 2);
            if (r == 1) OMsend_event(elem, kSwitchEvent);
        } else if (has) {
            r = OMset_obj_ref(elem, OMnull_obj, 0);
        }
        if (r != 1) {
            KZmodule_error("data_sw", "can't set link reference");
            return 0;
        }
    }
    return 1;
}
