// Visibility switches of the post-processing view: on a trigger, the displays of the other menus of the family
// in use are lowered, so that only the displays of the menu in use stay as they are.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "menus/generic/KZgeneric.h"


namespace {

// The switches in the order they are read.
const char* const kSwitches[] = {"edge_disp", "cext_disp", "gprb_disp", "pfri_disp", "pprb_disp", "off1_disp",
                                 "off2_disp", "frin_disp", "crac_disp", "tens_disp", "vect_disp", "prob_disp",
                                 "volm_disp", "baxs_disp", "meas_disp", "modl_disp", "prv1_disp", "prv2_disp",
                                 "prv3_disp"};

// One row of a family's table: per menu column, '0' lowers an on/off switch to 0, '1' lowers a level switch to
// 1, '-' leaves the switch alone.
struct Row {
    const char* name;
    const char* cells;
};

struct Family {
    std::vector<int> menus;  // the menu of each column
    std::vector<Row> rows;   // walked top to bottom
};

const Family kFamily0 = {{1, 2, 3, 4, 5},
                         {{"edge_disp", "-1111"},
                          {"cext_disp", "0-000"},
                          {"gprb_disp", "00-00"},
                          {"baxs_disp", "0000-"},
                          {"meas_disp", "000-0"}}};

const Family kFamily12 = {{1, 2, 3, 4, 5, 6},
                          {{"edge_disp", "-11111"},
                           {"pfri_disp", "00-000"},
                           {"pprb_disp", "000-00"},
                           {"baxs_disp", "0-0000"},
                           {"meas_disp", "0000-0"},
                           {"modl_disp", "00000-"}}};

const Family kFamily3 = {{1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 17},
                         {{"off2_disp", "--11111111111"},
                          {"frin_disp", "0-00000000000"},
                          {"crac_disp", "00-0000000000"},
                          {"tens_disp", "000-000000000"},
                          {"vect_disp", "0000-00000000"},
                          {"prob_disp", "00000-0000000"},
                          {"pfri_disp", "00000000-0000"},
                          {"pprb_disp", "000000000-000"},
                          {"volm_disp", "000000-000000"},
                          {"baxs_disp", "0000000-00000"},
                          {"meas_disp", "0000000000-00"},
                          {"modl_disp", "00000000000-0"},
                          {"prv1_disp", "000000000000-"},
                          {"prv2_disp", "000000000000-"},
                          {"prv3_disp", "000000000000-"}}};

const Family* family_of(int post_type) {
    switch (post_type) {
    case 0: return &kFamily0;
    case 1:
    case 2: return &kFamily12;
    case 3: return &kFamily3;
    default: return nullptr;
    }
}

}  // namespace

int KZunvisible_update(OMobj_id obj, unsigned, int seq_num) {
    KZmodule_params p(obj, "unvisible");
    OMobj_id go = OMfind_subobj(obj, OMstr_to_name("go"), OM_OBJ_RD);
    int go_value = 0;
    if (OMis_null_obj(go) || OMget_int_val(go, &go_value) != 1) return p.fail_get("go");
    if (!OMchanged(go, seq_num) || go_value == 0) return 1;

    int menu = 0, post_type = 0;
    if (!p.get("menu", menu) || !p.get("post_type", post_type)) return 0;
    std::map<std::string, int> value;
    for (const char* name : kSwitches)
        if (!p.get(name, value[name])) return 0;

    const Family* family = family_of(post_type);
    if (!family) return 1;
    const auto column = std::find(family->menus.begin(), family->menus.end(), menu);
    if (column == family->menus.end()) return 1;
    const size_t c = static_cast<size_t>(column - family->menus.begin());
    for (const Row& row : family->rows) {
        const char cell = row.cells[c];
        if (cell == '-') continue;
        const int limit = cell - '0';
        // a switch already at or below its limit gets no change event
        if (value[row.name] > limit && !p.set(row.name, limit)) return 0;
    }
    return 1;
}
