// Menu and panel switches that follow the project: the state of the analysis process chain from the working
// copy's file flags (file_proc), a value set for a list of menus (menu_set), the volume menu's switches reset
// while it is hidden (menu_volume), and a contrast range in percent as bytes (contrast).
#include <string>
#include <vector>

#include "arr.h"
#include "menus/generic/KZgeneric.h"
#include "om.h"


namespace {

// The outputs of file_proc in the order they are written.
enum Out {
    out_proc_s, out_proc1, out_proc2, out_proc3, out_proc4, out_proc5, out_proc6, out_proc_e,
    act_proc1, act_proc2, act_proc3, act_proc41, act_proc42, act_proc5, act_proc6,
    act_disp1, act_disp2, act_disp3, act_disp4, act_disp5, act_disp6, kNout
};
const char* const kOutNames[kNout] = {
    "out_proc_s", "out_proc1", "out_proc2",  "out_proc3",  "out_proc4", "out_proc5", "out_proc6",
    "out_proc_e", "act_proc1", "act_proc2",  "act_proc3",  "act_proc41", "act_proc42", "act_proc5",
    "act_proc6",  "act_disp1", "act_disp2",  "act_disp3",  "act_disp4", "act_disp5", "act_disp6"};

// A file flag of "in"; an unreadable one counts as 0.
int flag_of(OMobj_id in, const char* name) {
    int v = 0;
    if (OMis_null_obj(in) || OMget_name_int_val(in, OMstr_to_name(name), &v) != 1) return 0;
    return v;
}

// Every rule looks at its own flags only; a later rule overwrites what an earlier one set.
void process_chain(OMobj_id in, int out[kNout]) {
    auto f = [&](const char* n) { return flag_of(in, n); };
    for (int k = 0; k < kNout; ++k) out[k] = 0;
    if (f("fs_sys") && f("fs_set") && f("fs_pai")) out[out_proc_s] = 2, out[out_proc1] = 1, out[act_proc1] = 1;
    if (f("fs_ctm")) out[out_proc1] = 2, out[out_proc2] = 1, out[act_proc2] = 1, out[act_disp1] = 1;
    if (f("fs_roi") && f("fs_phan")) out[out_proc2] = 2, out[out_proc3] = 1, out[act_proc3] = 1, out[act_disp2] = 1;
    if (f("fs_mesh") && f("fs_geom") > 0)
        out[out_proc3] = 2, out[out_proc4] = 1, out[act_proc41] = 1, out[act_disp3] = 2;
    else if (f("fs_mesh"))
        out[act_disp3] = 1;
    if (f("fs_geom") == 2) out[act_proc42] = 1;
    if (f("fs_prop")) out[out_proc4] = 2, out[out_proc5] = 1, out[act_proc5] = 1, out[act_disp4] = 1;
    if (f("fs_forc")) out[out_proc5] = 2, out[out_proc6] = 1, out[act_proc6] = 1, out[act_disp5] = 1;
    if (f("fs_soln") && f("fs_solc")) out[out_proc6] = 2, out[out_proc_e] = 2, out[act_disp6] = 1;
    if (!f("active"))
        for (int k = act_proc1; k < kNout; ++k) out[k] = 0;
}

// Writes v when the output holds another value.
bool put_if_differs(const KZmodule_params& p, const char* name, int v) {
    int now = 0;
    if (!p.get(name, now)) return false;
    return now == v || p.set(name, v);
}

}  // namespace

int KZfile_proc_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "file_proc");
    OMobj_id in = OMfind_subobj(obj, OMstr_to_name("in"), OM_OBJ_RD);
    int edition = 0;
    if (!p.get("edition", edition)) return 0;
    if (edition < 1 || edition > 3) return p.fail("unknown SET EDITION !!");
    int out[kNout];
    process_chain(in, out);
    for (int k = 0; k < kNout; ++k)
        if (!put_if_differs(p, kOutNames[k], out[k])) return 0;
    return 1;
}

int KZmenu_set_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "menu_set");
    int menu = 0, setval = 0;
    if (!p.get("menu", menu) || !p.get("setval", setval)) return 0;
    int type = OM_TYPE_INT;
    int* menus = nullptr;
    xp_long n = 0;
    OMobj_id arr = OMfind_subobj(obj, OMstr_to_name("setmenus"), OM_OBJ_RD);
    if (OMis_null_obj(arr) ||
        OMget_array_sz_n(arr, &type, reinterpret_cast<void**>(&menus), &n, OM_GET_ARRAY_RD) != 1)
        return p.fail_get("setmenus");
    bool ok = true;
    for (xp_long i = 0; i < n; ++i)
        if (menus[i] == menu) {
            ok = p.set("outmenu", setval);
            break;
        }
    ARRfree(menus);
    return ok ? 1 : 0;
}

int KZmenu_volume_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "menu_volume");
    int visible = 0, nnodes = 0, setmenu = 0;
    if (!p.get("visible", visible) || !p.get("nnodes", nnodes) || !p.get("setmenu", setmenu)) return 0;
    if (visible != 0) return 1;
    if (setmenu > 0 && !p.set("setmenu", 0)) return 0;
    if (nnodes > 0 && !p.set("setunread", 0)) return 0;
    return 1;
}

int KZcontrast_update(OMobj_id obj, unsigned, int) {
    KZmodule_params p(obj, "contrast");
    int active = 0, contrast = 0;
    double permin = 0, permax = 0;
    if (!p.get("active", active)) return 0;
    if (active == 0) return 1;
    if (!p.get("contrast", contrast) || !p.get("permin", permin) || !p.get("permax", permax)) return 0;
    // the percentages are held as 32-bit values
    const double lo = static_cast<float>(permin < permax ? permin : permax);
    const double hi = static_cast<float>(permin < permax ? permax : permin);
    const int minval = static_cast<int>(lo * 255.0 / 100.0), maxval = static_cast<int>(hi * 255.0 / 100.0);
    const KZmodule_params out(OMfind_subobj(obj, OMstr_to_name("out"), OM_OBJ_RW), "contrast");
    if (!put_if_differs(out, "linking", contrast) || !put_if_differs(out, "minval", minval) ||
        !put_if_differs(out, "maxval", maxval))
        return 0;
    return 1;
}
