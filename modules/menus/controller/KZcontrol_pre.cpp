// The selectors of the optional panels: a press of one of the twelve panel buttons as a panel kind and a project
// source (control_pre1), and the two ways a project name arrives merged into one (control_pre2).
#include <string>

#include "futil/KZfutil.h"
#include "menus/generic/KZgeneric.h"
#include "om.h"


int KZcontrol_pre1_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "control_pre1");
    // the buttons in their order of priority; the kind is the position from 1
    static const char* const buttons[] = {"p_ctorg", "p_ctroi", "p_mesh", "p_mate", "p_cond",  "p_solv",
                                          "p_solvlt", "e_stl1",  "e_stl2", "e_stl3", "e_stl4", "e_graph"};
    OMobj_id stat = OMfind_subobj(obj, OMstr_to_name("stat"), OM_OBJ_RD);
    int pe_mode = 0;
    if (!p.get("pe_mode", pe_mode)) return 0;
    int kind = 0;
    for (int k = 0; k < 12; ++k) {
        int v = 0;
        if (!p.get(buttons[k], v)) return 0;
        if (kind == 0 && v != 0 && p.changed(buttons[k], seq_num)) kind = k + 1;
    }
    if (kind == 0) return 1;
    if (pe_mode != 0) {
        const std::string prjname = OMis_null_obj(stat) ? std::string() : kz::menus::text_or_empty(stat, "prjname");
        if (!p.set("type1_filename", prjname) || !p.set("filetype", 1)) return 0;
    } else if (!p.set("type0_brows", 1) || !p.set("filetype", 0)) {
        return 0;
    }
    return p.set("access_no", kind) ? 1 : 0;
}

int KZcontrol_pre2_update(OMobj_id obj, unsigned, int seq_num) {
    const KZmodule_params p(obj, "control_pre2");
    const char* from = p.changed("in1_name", seq_num) ? "in1_name" : p.changed("in2_name", seq_num) ? "in2_name" : nullptr;
    if (!from) return 1;
    std::string name = kz::menus::text_or_empty(obj, from);
    if (from[2] == '1') {
        // a chosen file goes through the path copy, which gives nothing rather than a cut path
        char copy[KZ_PATH_LEN];
        KZfutil_avsbug_copy_string(name.size() < KZ_PATH_LEN ? name.c_str() : "", copy);
        name = copy;
    }
    return p.set("out_name", name) ? 1 : 0;
}
