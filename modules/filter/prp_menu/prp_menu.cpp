// Modules prop_menu and rubber_menu of the material-property panel. Both read the material property group
// linked as "in" and write only their own parameters.
#include <cmath>
#include <cstdint>
#include <string>

#include "forms/KZforms_prop.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

// Fills the list of gap, contact and truss entries, picks the sub-panel to open for the chosen
// entry, and exchanges a rubber entry's modulus with the panel. The property update follows the
// link, rebuilds the list only when the link reports a change, then derives "out_menu" from the
// entry's flags. The rubber update either writes constants to "stock" on a trigger or brings
// "young_replace" in line with the entry. Both read the property group through the same link
// helper.
constexpr const char* kProp = "prop_menu";
constexpr const char* kRubber = "rubber_menu";
constexpr int kRubbers = 10;

OMobj_id sub(OMobj_id obj, const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); }

// The group linked as "in", or null when the link names none.
OMobj_id linked_in(OMobj_id mod) {
    // "in" is a reference, so its value must be fetched to reach the group; a failed fetch counts
    // as no link.
    OMobj_id ref = sub(mod, "in"), target = OMnull_obj;
    if (OMis_null_obj(ref) || OMget_obj_val(ref, &target) != OM_STAT_SUCCESS) return OMnull_obj;
    return target;
}

int prop_fail(const char* text) {
    KZmodule_error(kProp, text);
    return 0;
}

// A failed truss step goes to the check reporter under the module's entry, as the panel's checks do.
int truss_check(const char* expr, int line) {
    // The -1 returned here, unlike the 0 of prop_fail, passes unchanged through build_list and the
    // update function to the caller.
    do_K_CHECK(1, expr, __FILE__, line, "KZprop_menu_update");
    return -1;
}

// Line i of "spec_str", written only when the array the object manager reports holds it.
bool put_line(OMobj_id list, int i, const std::string& text) {
    int n = 0;
    // The size is asked for on each write, so an index the array does not hold yields false
    // instead of a write.
    if (OMis_null_obj(list) || OMget_array_size(list, &n) != OM_STAT_SUCCESS || i < 0 || i >= n) return false;
    return OMset_str_array_val(list, i, text.c_str()) == OM_STAT_SUCCESS;
}

// The gap, contact and truss lines: a header, then one numbered line per group or entry. 1, 0 after a report,
// -1 after a failed truss check.
int build_list(OMobj_id mod, OMobj_id in) {
    int gaps = 0, contacts = 0, trusses = 0;
    if (KZvacs_get_prop_spec_ngrp(in, &gaps, &contacts, &trusses) != K_SUCCESS)
        return prop_fail("KZvacs_get_prop_spec_ngrp");
    // Negative counts are taken as zero, so they cannot shorten the list or cancel out other kinds
    // in the sum.
    gaps = gaps > 0 ? gaps : 0;
    contacts = contacts > 0 ? contacts : 0;
    trusses = trusses > 0 ? trusses : 0;
    // One line is the header. The sum is made in 64 bits because three large int counts could
    // overflow before the limit is tested; once it has passed, the int sum below fits too.
    const long long nlab = 1LL + gaps + contacts + trusses;
    if (nlab > INT32_MAX || !KZmodule_set_int(kProp, mod, "spec_nlab", static_cast<int>(nlab))) {
        if (nlab > INT32_MAX) KZmodule_error_set(kProp, "spec_nlab");
        return 0;
    }
    // The list is looked up only after "spec_nlab" has been set, and put_line then checks each
    // index against the size reported at that time.
    const OMobj_id list = sub(mod, "spec_str");
    const bool any = gaps + contacts + trusses > 0;
    const char* head = any ? KZlang_text("### Gap/Contact/Truss Element List ###",
                                         "### ギャップ・接触・トラス要素 リスト ###")
                           : KZlang_text("### Gap/Contact/Truss Element None ###", "### ギャップ・接触・トラス要素 なし ###");
    if (!put_line(list, 0, head)) return prop_fail("set parameter(spec_str)");
    int count = 1;
    for (int i = 0; i < gaps; ++i, ++count) {
        int lencalc = 0, select_l = 0;
        double minleng = 0, fixleng = 0, param_l = 0, coeff = 0;
        float fric = 0, speed = 0;
        // The gap line shows none of these values; the call still has to succeed for the line to
        // be written.
        if (KZvacs_get_prop_gap_param(in, i, &lencalc, &minleng, &fixleng, &select_l, &param_l, &coeff, &fric,
                                      &speed) != K_SUCCESS)
            return prop_fail("KZvacs_get_prop_gap_param");
        if (!put_line(list, count, KZmodule_format("No.%02d %s", count, KZlang_text("Gap", "ギャップ要素"))))
            return prop_fail("set parameter(spec_str)");
    }
    for (int i = 0; i < contacts; ++i, ++count) {
        float fric = 0, speed = 0;
        if (KZvacs_get_prop_touch_param(in, i, &fric, &speed) != K_SUCCESS)
            return prop_fail("KZvacs_get_prop_touch_param");
        const std::string text = KZmodule_format("No.%02d %s %s=(%.2f %.2f)", count, KZlang_text("Contact", "接触要素"),
                                                 KZlang_text("Friction/Relaxation Coef.", "摩擦係数/緩和係数"),
                                                 static_cast<double>(fric), static_cast<double>(speed));
        if (!put_line(list, count, text)) return prop_fail("set parameter(spec_str)");
    }
    // Returning here means the truss record is set up only when there is an entry to read into it.
    if (trusses == 0) return 1;
    PRJform_prop_truss truss;
    init_prop_truss(&truss);
    for (int i = 0; i < trusses; ++i, ++count) {
        if (KZvacs_get_prop_truss_param(in, i, &truss) != K_SUCCESS) {
            free_prop_truss(&truss);
            return truss_check("KZvacs_get_prop_truss_param(in_id, i, &truss) != K_SUCCESS", __LINE__);
        }
        // The name pointer may be null, which is shown as an empty tension.
        const std::string name = truss.name.chars ? truss.name.chars : "";
        const std::string text = KZmodule_format("No.%02d %s %s=%s", count, KZlang_text("Truss", "トラス要素"),
                                                 KZlang_text("Tension", "張力"), name.c_str());
        // The text is already a separate string, so the record can be released before the write
        // and a failed write has nothing left to free.
        free_prop_truss(&truss);
        if (!put_line(list, count, text))
            return truss_check("OMset_str_array_val(subobj, count, cbuf) != OM_STAT_SUCCESS", __LINE__);
    }
    return 1;
}

// The bone-material editor's sub-panel for the panel's menu, from the entry's six property flags (f_young,
// f_poisson, f_stress, f_yield, f_relax, f_density) and f_ctpos.
int choose_menu(const int* flags, int f_ctpos, int menu) {
    // Menus 0 to 4 open sub-panel 1 when their flag is 0, while menu 5 needs its flag at 1 to open
    // sub-panel 2. So menu 2 with flags[2] at 0 gives 1, and menu 5 with flags[5] at 0 gives 0.
    // Menu 8 depends on f_ctpos alone, and other numbers, such as 6 and 7, open nothing.
    if (menu >= 0 && menu <= 4) return flags[menu] == 0 ? 1 : 0;
    if (menu == 5) return flags[5] == 1 ? 2 : 0;
    if (menu == 8) return f_ctpos == 1 ? 3 : 0;
    return 0;
}

}  // namespace

int KZprop_menu_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id in = linked_in(obj);
    if (OMis_null_obj(in)) return 1;  // no property group to show
    int visible = 0, number = 0, fact = 0, type = 0, menu = 0;
    if (!KZmodule_get_int(kProp, obj, "visible", visible) || !KZmodule_get_int(kProp, obj, "number", number) ||
        !KZmodule_get_int(kProp, obj, "fact", fact) || !KZmodule_get_int(kProp, obj, "type", type) ||
        !KZmodule_get_int(kProp, obj, "menu", menu))
        return 0;
    // Changing only the entry number or the menu leaves the list as it is. When building fails,
    // its code is returned and "out_menu" keeps its old value.
    if (OMchanged(sub(obj, "in"), seq_num)) {
        const int rc = build_list(obj, in);
        if (rc != 1) return rc;
    }
    // f_refimp is filled by the same call as f_ctpos but plays no part in the choice.
    int proptype = 0, flags[6] = {}, f_ctpos = 0, f_refimp = 0;
    if (KZvacs_get_prop_bones_mode(in, number, &proptype) != K_SUCCESS) return prop_fail("KZvacs_get_prop_bones_mode");
    if (KZvacs_get_prop_bones_hvalues(in, number, flags) != K_SUCCESS)
        return prop_fail("KZvacs_get_prop_bones_hvalues");
    if (KZvacs_get_prop_bones_ctpos(in, number, &f_ctpos, &f_refimp) != K_SUCCESS)
        return prop_fail("KZvacs_get_prop_bones_ctpos");
    // All four conditions must hold; otherwise the choice is 0, which also closes a sub-panel left
    // open by an earlier run.
    const bool editable = visible != 0 && fact == 0 && type == 0 && proptype == 1;
    const int chosen = editable ? choose_menu(flags, f_ctpos, menu) : 0;
    int out_menu = 0;
    if (!KZmodule_get_int(kProp, obj, "out_menu", out_menu)) return 0;
    if (out_menu == chosen) return 1;  // unchanged: nothing propagates
    return KZmodule_set_int(kProp, obj, "out_menu", chosen) ? 1 : 0;
}

int KZrubber_menu_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    int visible = 0, active = 0;
    if (!KZmodule_get_int(kRubber, obj, "visible", visible) || !KZmodule_get_int(kRubber, obj, "active", active))
        return 0;
    // A hidden or inactive panel ends with success before anything else is read or written.
    if (visible == 0 || active == 0) return 1;
    int replace_go = 0, number = 0;
    if (!KZmodule_get_int(kRubber, obj, "replace_go", replace_go) ||
        !KZmodule_get_int(kRubber, obj, "rubb_number", number))
        return 0;
    // Valid entries are 0 to 9; another number is no error and leaves the parameters alone.
    if (number < 0 || number >= kRubbers) return 1;
    const OMobj_id in = linked_in(obj);
    int kinds = 0;
    double block[6] = {};
    if (OMis_null_obj(in) || KZvacs_get_prop_rubber(in, number, &kinds, block) != K_SUCCESS) {
        KZmodule_error(kRubber, "KZvacs_get_prop_rubber");
        return 0;
    }
    double young = 0;
    if (!KZmodule_get_real(kRubber, obj, "young_replace", young)) return 0;
    // This branch returns before the comparison below, so the typed value is used and not
    // overwritten in the same run. A value of 12 gives c1 = 2 and c2 = 0, which the formula below
    // turns back into 12, and "rubb_young" becomes 600000.
    if (KZmodule_triggered(sub(obj, "replace_go"), seq_num, replace_go)) {
        const OMobj_id stock = sub(obj, "stock");
        return KZmodule_set_real(kRubber, stock, "rubb_c1", young / 6.0) &&
                       KZmodule_set_real(kRubber, stock, "rubb_c2", 0.0) &&
                       KZmodule_set_real(kRubber, stock, "rubb_young", young * 50000.0)
                   ? 1
                   : 0;
    }
    // The inverse of the split above: constants 1.5 and 0.5 give 6 * 2 = 12.
    const double modulus = 6.0 * (block[0] + block[1]);
    // Without a trigger the panel's value follows the entry. The tolerance keeps rounding
    // differences from causing a write on every run.
    if (std::fabs(modulus - young) > 1e-10 && !KZmodule_set_real(kRubber, obj, "young_replace", modulus)) return 0;
    return 1;
}
