// edit_spec_material: the update with its dispatch, the rebuild of the stock of surface patches, clearing every
// special element, and the helpers that every step shares for the working item and its editing state.
#include "manipul/edt_smat/edt_smat.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "misc/KZmisc.h"
#include "err.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "manipul/con_roi/KZcond_roi.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "vacs/KZvacs.h"

using kz::material::GeomCounts;
using kz::material::KitArray;
using kz::material::get_int;
using kz::material::set_int;
using kz::material::sub;
using kz::specmat::fail;
using kz::specmat::kModule;

// ---------------------------------------------------------------------------------------------------------
// shared helpers
// ---------------------------------------------------------------------------------------------------------

namespace kz::specmat {

// Carries out at most one editing action on the special elements per update and then redraws.
// KZedit_spec_material_update reads the parameters, has the selection resolved, picks a step from
// what changed and runs it. The steps share the item being edited, which is item 0 of spec_stock,
// together with the flag and menu fields beside it; the helpers here read and write both. The init
// step rebuilds stock with one triangle set per surface key, and the steps that select on the
// surface are handed that stock. Helpers and steps return 1 on success and -1 after a report.
void report(const std::string& text) { kz::material::report(kModule, text); }

// Gives back -1 so that a step can report and return in one statement; the update appends ", 0" to
// turn it into its own failure value.
int fail(const std::string& text) {
    report(text);
    return -1;
}

// The idle state and unknown flags give an empty text, which blanks the status line.
const char* flag_text(int flag) {
    switch (flag) {
        case kFlagAdd: return KZlang_text("Status: Add mode", "現在状態：追加モード");
        case kFlagAddChanged: return KZlang_text("Status: Add mode(change)", "現在設定状態：追加モード(改変)");
        case kFlagCorrect: return KZlang_text("Status: Correct mode", "現在設定状態：修正モード");
        case kFlagCorrectChanged:
            return KZlang_text("Status: Correct mode(change)", "現在設定状態：修正モード(改変)");
        default: return "";
    }
}

// Keeps the kind of editing, add or correct, while marking it as changed. Applying it twice gives
// the same flag, and the idle state passes through unchanged.
int changed_flag(int flag) {
    if (flag == kFlagAdd || flag == kFlagAddChanged) return kFlagAddChanged;
    if (flag == kFlagCorrect || flag == kFlagCorrectChanged) return kFlagCorrectChanged;
    return flag;
}

size_t list1_size(const SpecItem& item) {
    // a truss's node list holds one int per node entry (the second count), whatever its element count says
    if (item.type == 4) return static_cast<size_t>(std::max(item.count2, 0));
    // Negative counts are taken as 0, so they cannot turn into huge sizes when converted to
    // size_t.
    return static_cast<size_t>(std::max(item.count1, 0)) * static_cast<size_t>(std::max(item.width1, 0));
}

// The factors are widened before the multiplication, so a large count times its width does not
// overflow an int.
size_t list2_size(const SpecItem& item) {
    return static_cast<size_t>(std::max(item.count2, 0)) * static_cast<size_t>(std::max(item.width2, 0));
}

int read_item(OMobj_id group, int i, SpecItem& item) {
    // A reused item starts empty, so a failed read leaves nothing of the item it held before.
    item = SpecItem{};
    if (KZvacs_get_geom_before_spec_param(group, i, item.bprop, &item.type) != 1)
        return fail("KZvacs_get_geom_before_spec_param");
    // The holders take the two list pointers from the call and let them go on each way out,
    // including the failure returns.
    KitArray<int> l1, l2;
    if (KZvacs_getp_geom_before_spec_value(group, i, &item.count1, &item.count2, &item.width1, &item.width2, l1.out(),
                                           l2.out()) != 1 ||
        (!l1 && list1_size(item) > 0) || (!l2 && list2_size(item) > 0))
        return fail("KZvacs_getp_geom_before_spec_value");
    // The values are copied into vectors, so the item stays usable after the holders are gone and
    // after the stored lists have changed. An empty list leaves its vector empty.
    auto copy = [](const KitArray<int>& a, size_t n, std::vector<int>& to) {
        if (a && n > 0) to.assign(a.get(), a.get() + n);
    };
    copy(l1, list1_size(item), item.list1);
    copy(l2, list2_size(item), item.list2);
    return 1;
}

int write_lists(OMobj_id group, int i, const SpecItem& item) {
    KitArray<int> l1, l2;
    // This call sets the new counts and hands back the arrays to fill. The widths are not passed,
    // so the sizes used below depend on item.width1 and item.width2 fitting the stored type.
    if (KZvacs_setp_geom_before_spec_value(group, i, item.count1, item.count2, l1.out(), l2.out()) != 1)
        return fail("KZvacs_setp_geom_before_spec_value");
    // both lists are written from the copies: a count written back unchanged does not keep a list's contents
    auto fill = [](const KitArray<int>& a, const std::vector<int>& from, size_t n) {
        if (!a) return;
        // The vector need not match the counts: surplus values are dropped and missing ones become
        // 0. Five values for a list of six leave a 0 in the last place.
        const size_t m = std::min(from.size(), n);
        if (m) std::memcpy(a.get(), from.data(), sizeof(int) * m);
        if (n > m) std::memset(a.get() + m, 0, sizeof(int) * (n - m));
    };
    fill(l1, item.list1, list1_size(item));
    fill(l2, item.list2, list2_size(item));
    return 1;
}

int write_item(OMobj_id group, int i, const SpecItem& item) {
    // Materials and type are stored first and the lists after them; when this call fails the lists
    // are not touched.
    if (KZvacs_set_geom_before_spec_param(group, i, item.bprop, item.type) != 1)
        return fail("KZvacs_set_geom_before_spec_param");
    return write_lists(group, i, item);
}

// Turns the bool of get_int into the 1 or -1 that the steps compare against.
int read_flag(OMobj_id spec_stock, int& flag) {
    return get_int(spec_stock, "flag", flag, kModule) ? 1 : -1;
}

// Number and text are written together so that the status line follows the state; change the flag
// through here rather than by setting the field alone.
int write_flag(OMobj_id spec_stock, int flag) {
    if (!set_int(spec_stock, "flag", flag, kModule)) return -1;
    if (!KZmodule_params(spec_stock, kModule).set("flag_str", flag_text(flag))) return -1;
    return 1;
}

int write_ncells(OMobj_id spec_stock, int count1, int count2) {
    if (!set_int(spec_stock, "menu_ncells1", count1, kModule) || !set_int(spec_stock, "menu_ncells2", count2, kModule))
        return -1;
    return 1;
}

int record_material(OMobj_id spec_stock, SpecItem& item, int side, int material) {
    // Side 2 goes to bprop[1] and menu_prop2; every other value of side goes to bprop[0] and
    // menu_prop1. The caller's item is updated as well, so it stays in step with the stored one.
    item.bprop[side == 2 ? 1 : 0] = material;
    // Only the parameters of item 0 are written; its node lists are left alone.
    if (KZvacs_set_geom_before_spec_param(spec_stock, 0, item.bprop, item.type) != 1)
        return fail("KZvacs_set_geom_before_spec_param");
    return set_int(spec_stock, side == 2 ? "menu_prop2" : "menu_prop1", material, kModule) ? 1 : -1;
}

int reset_state(OMobj_id spec_stock) {
    // The reset goes on after a failure so that as much as possible is cleared; the result is -1
    // if at least one part failed.
    int result = 1;
    if (write_flag(spec_stock, kFlagIdle) != 1) result = -1;
    for (const char* name :
         {"upd_listno", "menu_type", "menu_mode", "menu_prop1", "menu_prop2", "menu_ncells1", "menu_ncells2"})
        if (!set_int(spec_stock, name, 0, kModule)) result = -1;
    if (KZvacs_set_geom_before_spec_init(spec_stock, 0) != 1) {
        report("KZvacs_set_geom_before_spec_init");
        result = -1;
    }
    return result;
}

bool ask_material(bool deleting) {
    const char* text =
        deleting ? KZlang_text("Material number was changed. Delete element on same position?",
                               "設定中の材料番号が異なります。同位置の要素を削除しますか？")
                 : KZlang_text("Material number was changed. Redo for selected material number?",
                               "設定中の材料番号が変化しました。指定材料番号でやり直しますか？");
    // Only an answer of 1 is a yes; whatever else the dialog returns leaves the work as it is.
    return ERRsync_yesno_dialog(1, kTitle, text) == 1;
}

bool nodes_valid(const std::vector<int>& list, int nnodes) {
    // Valid numbers run from 0 to nnodes - 1. An empty list passes, so a caller that needs nodes
    // has to test for that itself.
    return std::all_of(list.begin(), list.end(), [nnodes](int n) { return n >= 0 && n < nnodes; });
}

}  // namespace kz::specmat

// ---------------------------------------------------------------------------------------------------------
// init and clear
// ---------------------------------------------------------------------------------------------------------

int KZfunc_edit_spec_material_init(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock) {
    // The old patches go first, so each early return below leaves an empty stock and not patches
    // of an earlier mesh.
    FLDset_ncell_sets(stock, 0);
    // the editing state is reset whatever follows; its results do not decide the step
    OMset_name_int_val(spec_stock, OMstr_to_name("flag"), 0);
    OMset_name_str_val(spec_stock, OMstr_to_name("flag_str"), "");
    for (const char* name :
         {"upd_listno", "menu_type", "menu_mode", "menu_prop1", "menu_prop2", "menu_ncells1", "menu_ncells2"})
        OMset_name_int_val(spec_stock, OMstr_to_name(name), 0);
    KZvacs_set_geom_before_spec_init(spec_stock, 0);
    xp_long nnodes = 0;
    // No mesh is no error: the stock stays empty and the step succeeds.
    if (FLDget_nnodes_n(in, &nnodes) != 1 || nnodes < 1) return 1;

    // the first cell set of triangles
    int nsets = 0;
    if (FLDget_ncell_sets(in, &nsets) != 1) return fail("FLDget_ncell_sets");
    OMobj_id tri_set = OMnull_obj;
    // Stops at the first match; later triangle sets are not looked at.
    for (int s = 0; s < nsets && OMis_null_obj(tri_set); ++s) {
        OMobj_id cs;
        int ndim = 0, nper = 0;
        if (FLDget_cell_set(in, s, &cs) != 1) return fail("FLDget_cell_set");
        // A set whose dimension or node count cannot be read is passed over like one of another
        // shape.
        if (FLDget_cell_ndim(cs, &ndim) == 1 && FLDget_cell_set_nnodes(cs, &nper) == 1 && ndim == 2 && nper == 3)
            tri_set = cs;
    }
    if (OMis_null_obj(tri_set)) return fail("unknown SHELL");
    xp_long ntri = 0, size = 0;
    KitArray<xp_long> conn;
    if (FLDget_ncells_n(tri_set, &ntri) != 1) return fail("FLDget_ncells");
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    // The stored geometry must describe this very mesh, because the patches are found by triangle
    // index: entry t of shkind and shneighbor belongs to triangle t of the connectivity.
    if (c.nnodes != nnodes) return fail("un'match nnodes.");
    if (c.nshell != ntri) return fail("un'match nshell.");
    if (c.nkind < 1 || c.nneighb < 1 || c.nshkey < 1) return fail("nkind or nneighb or nshkey is not >= 1.");
    if (ntri > 0 && (FLDget_node_connect_w(tri_set, conn.out(), &size, OM_GET_ARRAY_RD) != 1 || !conn))
        return fail("FLDget_node_connect");
    // Each triangle takes three entries, so the count is cut to what the connectivity array really
    // holds.
    ntri = std::min(ntri, size / 3);

    KitArray<int> shkind, shneighbor, keys;
    if (KZvacs_getp_geom_before_shkind(iout, shkind.out()) != 1 || !shkind)
        return fail("KZvacs_getp_geom_before_shkind");
    if (KZvacs_getp_geom_before_shneighbor(iout, shneighbor.out()) != 1 || !shneighbor)
        return fail("KZvacs_getp_geom_before_shneighbor");
    if (KZvacs_getp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys)
        return fail("KZvacs_getp_geom_before_shkeylists");
    // stored arrays shorter than their counts (older or damaged data) are read only as far as they go
    const xp_long nsh = std::min({ntri, kz::material::member_size(iout, "shkind"),
                                  kz::material::member_size(iout, "shneighbor")});
    // A key takes three ints, of which the first two are used here. Keys past the end of the array
    // still get a set below, but an empty one.
    const int nkeys = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));

    std::vector<xp_long> patch;
    try {
        // A patch holds at most all triangles, so this single reservation covers the inserts in
        // the loop and an allocation failure shows up here, before stock gets its new sets.
        patch.reserve(static_cast<size_t>(ntri) * 3);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    // One set per key, matching triangles or not, so that the set number in stock equals the key
    // number.
    if (FLDset_ncell_sets(stock, c.nshkey) != 1) return fail("FLDset_ncell_sets");
    for (int i = 0; i < c.nshkey; ++i) {
        OMobj_id cs;
        if (FLDget_cell_set(stock, i, &cs) != 1) return fail("FLDget_cell_set");
        if (FLDset_cell_set(cs, "Tri") != 1) return fail("FLDset_cell_set");
        // Clearing keeps the reserved capacity for the next patch.
        patch.clear();
        if (i < nkeys)
            for (xp_long t = 0; t < nsh; ++t)
                if (shkind[t] == keys[3 * i] && shneighbor[t] == keys[3 * i + 1])
                    patch.insert(patch.end(), conn.get() + 3 * t, conn.get() + 3 * t + 3);
        // For key 2 the loop above compares shkind with keys[6] and shneighbor with keys[7]. Each
        // matching triangle adds three node numbers, so the size divided by 3 is the cell count.
        if (FLDset_ncells(cs, static_cast<xp_long>(patch.size() / 3)) != 1) return fail("FLDset_ncells");
        // The set remains with zero cells; there is no connectivity to store.
        if (patch.empty()) continue;
        // The copy mode is needed because patch is overwritten for the next key.
        if (FLDset_node_connect_w(cs, patch.data(), static_cast<xp_long>(patch.size()), OM_SET_ARRAY_COPY) != 1)
            return fail("FLDset_node_connect");
    }
    return 1;
}

int KZfunc_edit_spec_material_clear(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock) {
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    // Writes the counts back unchanged except for the number of special elements, which becomes 0.
    // With none stored the write is skipped.
    if (c.nspeckey > 0 &&
        KZvacs_set_geom_before_param(iout, c.nnodes, c.nsolid, c.nshell, c.nkind, c.nneighb, c.nshkey, 0) != 1)
        return fail("KZvacs_set_geom_before_param");
    // The init step follows so that the editing state does not refer to an element that is gone.
    return KZfunc_edit_spec_material_init(in, iout, stock, spec_stock);
}

// ---------------------------------------------------------------------------------------------------------
// update
// ---------------------------------------------------------------------------------------------------------

namespace {

// The value is read as a double and narrowed to the float that the drawing step is given.
bool get_real(OMobj_id obj, const char* name, float& v) {
    double d = 0;
    if (OMget_name_real_val(obj, OMstr_to_name(name), &d) != OM_STAT_SUCCESS) {
        KZmodule_error_get(kz::specmat::kModule, name);
        return false;
    }
    v = static_cast<float>(d);
    return true;
}

// A parameter that changed in this event (a button: also non-zero).
struct Params {
    OMobj_id obj;
    int seq;
    bool changed(const char* name) const { return OMchanged(sub(obj, name), seq) != 0; }
};

// For steps whose only good result is 1. The menu12 and region steps have further results and are
// checked where they are called.
bool step_ok(int result, const char* name) {
    if (result == 1) return true;
    kz::specmat::report(name);
    return false;
}

}  // namespace

int KZedit_spec_material_update(OMobj_id obj, unsigned, int seq) {
    using namespace kz::specmat;
    const Params p{obj, seq};
    int active = 0;
    if (!get_int(obj, "active", active, kModule)) return 0;
    const OMobj_id in = sub(obj, "in"), iout = sub(obj, "iout"), stock = sub(obj, "stock");
    const OMobj_id spec_stock = sub(obj, "spec_stock"), g1 = sub(obj, "out_geom1"), g2 = sub(obj, "out_geom2");
    const OMobj_id out_info = sub(obj, "out_info");
    // The comma expression reports first and then returns 0, the failure value of the update; the
    // same form is used further down.
    for (OMobj_id o : {in, iout, stock, spec_stock, g1, g2, out_info})
        if (OMis_null_obj(o)) return fail("OMfind_subobj"), 0;
    int basic_changed = 0, factor_type = 0, menu = 0, menu0_listno = 0, menu0_type = 0, menu1_master = 0;
    int menu0_add = 0, menu0_del = 0, menu1_parts = 0, menu2_slave = 0, menu2_parts = 0;
    if (!get_int(obj, "basic_changed", basic_changed, kModule) || !get_int(obj, "factor_type", factor_type, kModule) ||
        !get_int(obj, "menu", menu, kModule) || !get_int(obj, "menu0_listno", menu0_listno, kModule) ||
        !get_int(obj, "menu0_type", menu0_type, kModule) || !get_int(obj, "menu1_master", menu1_master, kModule) ||
        !get_int(obj, "menu0_add", menu0_add, kModule) || !get_int(obj, "menu0_del", menu0_del, kModule) ||
        !get_int(obj, "menu1_parts", menu1_parts, kModule) || !get_int(obj, "menu2_slave", menu2_slave, kModule) ||
        !get_int(obj, "menu2_parts", menu2_parts, kModule))
        return 0;

    KspecSelection sel;
    // The selection is resolved before an action is chosen, since most steps and the display take
    // it as input.
    if (KZfunc_edit_spec_material_props(menu, menu0_listno, menu1_master, menu1_parts, menu2_slave, menu2_parts,
                                        spec_stock, iout, &sel) != 1) {
        report("KZfunc_edit_spec_material_props");
        return 0;
    }

    int menu12_set = 0, select_mode = 0;
    float scale = 0, offsval = 0;
    if (!get_int(obj, "menu12_set", menu12_set, kModule) || !get_int(obj, "select_mode", select_mode, kModule) ||
        !get_real(obj, "scale", scale) || !get_real(obj, "offsval", offsval))
        return 0;

    // the parameters of the select mode
    float point[3] = {0, 0, 0}, rect[4] = {0, 0, 0, 0};
    // Filled only in select mode 1. The region step, which reads them, is chosen in that mode
    // alone, so the other modes leave them unset.
    float mat[16], xlate[3], center[3], ocenter[3], dcenter[3];
    bool pick_valid = false, rect_valid = false;
    int pick_mode = 0, pick_area = 0, roi_append = 0, roi_replace = 0, roi_delete = 0;
    int one_expans = 0, one_shrink = 0, select_body = 0, add_coord = 0, del_coord = 0;
    // While the module is inactive these parameters are not read, and the flags stay at false and
    // 0.
    if (active && select_mode >= 0 && select_mode <= 5) {
        switch (select_mode) {
            case 0:
                // A missing pick point is no error; it just keeps the pick step from being chosen.
                // A valid one is also stored in in_coord, where select mode 5 takes its point
                // from.
                pick_valid = KZcond_read_floats(sub(obj, "pick_in"), 3, false, point);
                if (pick_valid &&
                    OMset_name_array(obj, OMstr_to_name("in_coord"), OM_TYPE_FLOAT, point, 3, OM_SET_ARRAY_COPY) !=
                        OM_STAT_SUCCESS)
                    return KZmodule_error_set(kModule, "in_coord"), 0;
                if (!get_int(obj, "pick_mode", pick_mode, kModule) || !get_int(obj, "pick_area", pick_area, kModule))
                    return 0;
                break;
            case 1:
            case 2:
                if (!get_int(obj, "roi_append", roi_append, kModule) ||
                    !get_int(obj, "roi_replace", roi_replace, kModule) ||
                    !get_int(obj, "roi_delete", roi_delete, kModule))
                    return 0;
                if (select_mode == 1) {
                    // The rectangle is kept as the two minimum values followed by the two maximum
                    // values, and both halves must be readable.
                    rect_valid = KZcond_read_floats(sub(obj, "roi_min"), 2, true, rect) &&
                                 KZcond_read_floats(sub(obj, "roi_max"), 2, false, rect + 2);
                    if (KZvacs_get_default_xform_detail(sub(obj, "roi_xform"), mat, xlate, center, ocenter,
                                                        dcenter) != 1)
                        return fail("KZvacs_get_default_xform_detail"), 0;
                }
                break;
            case 3:
                if (!get_int(obj, "one_expans", one_expans, kModule) ||
                    !get_int(obj, "one_shrink", one_shrink, kModule))
                    return 0;
                break;
            case 4:
                if (!get_int(obj, "select_body", select_body, kModule)) return 0;
                break;
            case 5:
                // Unlike a pick, the coordinate has to be readable in this mode, or the update
                // ends here.
                if (!KZcond_read_floats(sub(obj, "in_coord"), 3, false, point)) return KZmodule_error_get(kModule, "in_coord"), 0;
                if (!get_int(obj, "add_coord", add_coord, kModule) || !get_int(obj, "del_coord", del_coord, kModule) ||
                    !get_int(obj, "pick_area", pick_area, kModule))
                    return 0;
                break;
        }
    }

    // the action: the first condition that holds wins
    SpecStep step = kStepNone;
    // The meaning depends on the step: add, delete or list change for menu 0; append, replace or
    // delete for a region or list; add or delete for a pick; expand or shrink for the one step.
    int mode = 0;
    const bool in_changed = p.changed("in");
    const bool basic = p.changed("basic_changed") && basic_changed != 0;
    // A button counts when it changed in this event and is non-zero, so setting it back to 0
    // starts nothing.
    auto pressed = [&](const char* name, int v) { return v != 0 && p.changed(name); };
    // These two factor types react to a new mesh and to basic_changed even while the module is
    // inactive; menus and selections are ignored.
    if (factor_type == 0 || factor_type == 1) {
        // A new mesh is tested before basic_changed, so when both arrive together the state is
        // rebuilt and the stored special elements are not cleared.
        if (in_changed)
            step = kStepInit;
        else if (basic)
            step = kStepClear;
    } else if (active && (menu == 0 || menu == 1 || menu == 2)) {
        if (in_changed) {
            step = kStepInit;
        } else if (basic) {
            step = kStepClear;
        } else if (menu == 0) {
            // Add and delete are tested before the list number, so a press that comes with a list
            // change runs as the button's action.
            if (pressed("menu0_add", menu0_add))
                step = kStepMenu0, mode = 0;
            else if (pressed("menu0_del", menu0_del))
                step = kStepMenu0, mode = 1;
            else if (p.changed("menu0_listno"))
                step = kStepMenu0, mode = 2;
        } else if (pressed("menu12_set", menu12_set)) {
            step = kStepMenu12;
        } else {
            switch (select_mode) {
                case 0:
                    if (p.changed("pick_in") && pick_valid && (pick_mode == 0 || pick_mode == 1))
                        step = kStepPick, mode = pick_mode;
                    break;
                case 1:
                case 2: {
                    const SpecStep s = select_mode == 1 ? kStepRoi : kStepList;
                    // Only the rectangle mode depends on a readable rectangle; the list mode uses
                    // the same three buttons without one.
                    const bool ok = select_mode == 2 || rect_valid;
                    if (ok && pressed("roi_append", roi_append))
                        step = s, mode = 0;
                    else if (ok && pressed("roi_replace", roi_replace))
                        step = s, mode = 1;
                    else if (ok && pressed("roi_delete", roi_delete))
                        step = s, mode = 2;
                    break;
                }
                case 3:
                    if (pressed("one_expans", one_expans))
                        step = kStepOne, mode = 0;
                    else if (pressed("one_shrink", one_shrink))
                        step = kStepOne, mode = 1;
                    break;
                case 4:
                    // A switch of menu that also changes select_body is not taken as a choice of
                    // body.
                    if (!p.changed("menu") && p.changed("select_body")) step = kStepBody;
                    break;
                case 5:
                    // The coordinate buttons reuse the pick step, with the point from in_coord in
                    // place of the picked one.
                    if (pressed("add_coord", add_coord))
                        step = kStepPick, mode = 0;
                    else if (pressed("del_coord", del_coord))
                        step = kStepPick, mode = 1;
                    break;
                default: break;
            }
        }
    }

    // run it
    switch (step) {
        case kStepNone: break;
        case kStepInit:
            if (!step_ok(KZfunc_edit_spec_material_init(in, iout, stock, spec_stock), "KZfunc_edit_spec_material_init"))
                return 0;
            // The editing state was reset, so the panel goes back to the first menu to match.
            if (!kz::material::set_own_int(obj, "menu", 0)) return KZmodule_error_set(kModule, "menu"), 0;
            break;
        case kStepClear:
            if (!step_ok(KZfunc_edit_spec_material_clear(in, iout, stock, spec_stock),
                         "KZfunc_edit_spec_material_clear"))
                return 0;
            break;
        case kStepMenu0: {
            int errorNo = 0;
            // The step may change menu1_master and menu2_slave through the pointers; the info step
            // at the end uses the new values.
            if (!step_ok(KZfunc_edit_spec_material_menu0set(menu0_listno, mode, menu0_type, sel, iout, spec_stock,
                                                            &errorNo, &menu1_master, &menu2_slave),
                         "KZfunc_edit_spec_material_menu0set"))
                return 0;
            if (mode == 0 && errorNo > 0 && !set_int(obj, "errorNo", errorNo, kModule)) return 0;
            // Deleting leaves the two material menus alone; adding and choosing from the list
            // carry the values of the step over to them.
            if (mode != 1 && (!kz::material::set_own_int(obj, "menu1_master", menu1_master) ||
                              !kz::material::set_own_int(obj, "menu2_slave", menu2_slave)))
                return fail("set parameter(menu1_master)"), 0;  // the pair is reported by its first member
            break;
        }
        case kStepMenu12: {
            int errorNo = 0;
            const int r = KZfunc_edit_spec_material_menu12set(in, iout, stock, spec_stock, &errorNo);
            if (r == -1) return report("KZfunc_edit_spec_material_menu12set"), 0;
            // 0 is a refusal, not a failure: the reason is published in errorNo and the display is
            // still refreshed.
            if (r == 0 && !set_int(obj, "errorNo", errorNo, kModule)) return 0;
            if (r == 1) {
                // The element is finished, so this pass is drawn without an active side, in line
                // with the return to menu 0.
                sel.side = 0;
                if (!kz::material::set_own_int(obj, "menu", 0)) return KZmodule_error_set(kModule, "menu"), 0;
            }
            break;
        }
        case kStepPick:
            if (!step_ok(KZfunc_edit_spec_material_pick(in, iout, stock, mode, point, pick_area, sel, spec_stock),
                         "KZfunc_edit_spec_material_pick"))
                return 0;
            break;
        case kStepRoi: {
            const int r = KZfunc_edit_spec_material_roi(in, iout, stock, mode, rect, mat, xlate, center, dcenter, sel,
                                                        spec_stock);
            if (r == -1) return report("KZfunc_edit_spec_material_roi"), 0;
            // A result of 1 also raises the clear parameter; other results apart from -1 go
            // straight on to the display.
            if (r == 1 && !set_int(obj, "clear", 1, kModule)) return 0;
            break;
        }
        case kStepList:
            if (!step_ok(KZfunc_edit_spec_material_list(in, iout, stock, mode, sel, spec_stock),
                         "KZfunc_edit_spec_material_list"))
                return 0;
            break;
        case kStepOne:
            if (!step_ok(KZfunc_edit_spec_material_one(in, iout, stock, mode, sel, spec_stock),
                         "KZfunc_edit_spec_material_one"))
                return 0;
            break;
        case kStepBody:
            // The selection is passed by pointer because the step may change it, and the display
            // below works from that same selection.
            if (!step_ok(KZfunc_edit_spec_material_bodylist(iout, spec_stock, select_body, &sel),
                         "KZfunc_edit_spec_material_bodylist"))
                return 0;
            break;
    }

    // display
    if (factor_type == 0 || factor_type == 1) {
        // Both outputs are emptied, so nothing drawn for factor type 2 stays on screen.
        KZgeom_init_output(g1);
        KZgeom_init_output(g2);
    } else if (factor_type == 2) {
        // Drawing runs on each update with factor type 2, even when no step was chosen. If it
        // fails, the info step is not run.
        if (!step_ok(KZfunc_edit_spec_material_draw(in, iout, stock, spec_stock, sel, scale, offsval, g1, g2),
                     "KZfunc_edit_spec_material_draw") ||
            !step_ok(KZfunc_edit_spec_material_info(iout, spec_stock, menu1_master, menu2_slave, out_info),
                     "KZfunc_edit_spec_material_info"))
            return 0;
    }
    return 1;
}
