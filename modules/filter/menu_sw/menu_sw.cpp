// Modules effect_menu and roi_menu: a menu's switches set from one choice, so that its panel always shows a
// consistent combination. Both run at every call.
#include "misc/KZmodule.h"

namespace {

constexpr const char* kEffect = "effect_menu";
constexpr const char* kRoi = "roi_menu";

// The ROI filter form's step switches per menu type, in the order they are written.
struct FilterRow {
    int process, insert, smooth, edge, merge;
    double mergeval;
    int bitmerge, linkmode;
};
constexpr FilterRow kFilterRows[4] = {
    {0, 0, 1, 3, 0, 1.0, 2, 0},
    {1, 0, 1, 3, 0, 1.0, 2, 0},
    {1, 1, 1, 3, 0, 1.0, 2, 0},
    {1, 2, 1, 3, 0, 1.0, 2, 1},
};

}  // namespace

int KZeffect_menu_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    int type = 0;
    if (!KZmodule_get_int(kEffect, obj, "menu_type", type)) return 0;
    if (type < 0 || type > 3) return 1;  // no switches for this menu: the form stays as it is
    const OMobj_id form = OMfind_subobj(obj, OMstr_to_name("filterForm"), OM_OBJ_RW);
    if (OMis_null_obj(form)) {
        KZmodule_error_get(kEffect, "filterForm");
        return 0;
    }
    const FilterRow& r = kFilterRows[type];
    const bool ok = KZmodule_set_int(kEffect, form, "p2_process", r.process) &&
                    KZmodule_set_int(kEffect, form, "p2_insert", r.insert) &&
                    KZmodule_set_int(kEffect, form, "p2_smooth", r.smooth) &&
                    KZmodule_set_int(kEffect, form, "p2_edge", r.edge) &&
                    KZmodule_set_int(kEffect, form, "p3_merge", r.merge) &&
                    KZmodule_set_real(kEffect, form, "p3_mergeval", r.mergeval) &&
                    KZmodule_set_int(kEffect, form, "p4_bitmerge", r.bitmerge) &&
                    KZmodule_set_int(kEffect, form, "p5_linkmode", r.linkmode);
    return ok ? 1 : 0;
}

int KZroi_menu_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    int data_type = 0, ptype = 0, mode = 0;
    if (!KZmodule_get_int(kRoi, obj, "data_type", data_type) || !KZmodule_get_int(kRoi, obj, "ptype", ptype) ||
        !KZmodule_get_int(kRoi, obj, "mode", mode))
        return 0;
    KZmodule_own_writes own(obj);
    if (data_type == 2 && ptype == 2) {
        ptype = 0;
        if (!KZmodule_set_int(kRoi, obj, "ptype", ptype)) return 0;
    }
    if (ptype != 2 && mode == 3) {
        mode = 0;
        if (!KZmodule_set_int(kRoi, obj, "mode", mode)) return 0;
    }
    return 1;
}
