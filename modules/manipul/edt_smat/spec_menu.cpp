// edit_spec_material: the selection record and the list menu (add a working item, delete a list entry, take a
// list entry into the working item for correction).
#include "manipul/edt_smat/edt_smat.h"

#include <algorithm>
#include <vector>

#include "misc/KZmisc.h"
#include "err.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "vacs/KZvacs.h"

using kz::material::GeomCounts;
using kz::material::KitArray;
using kz::material::set_int;
using kz::specmat::SpecItem;
using kz::specmat::fail;
using kz::specmat::kModule;

namespace {

// The panel's menu of a working item type: 1 master menu only (separate nodes, gaps, trusses), 2 master and
// slave menus (contacts), 0 for the old gap form, which can only be deleted.
int menu_type_of(int type) {
    if (type == 0 || type == 1 || type == 4) return 1;
    return type == 2 ? 2 : 0;
}

// Anything but an explicit yes, the dialog's result 1, counts as a refusal.
bool ask(const char* en, const char* ja) { return ERRsync_yesno_dialog(1, kz::specmat::kTitle, KZlang_text(en, ja)) == 1; }

bool discard_ok(bool dirty) {
    // The question appears only when there is something to lose; without a dirty item the answer
    // is yes at once.
    return !dirty || ask("There is working item. Discard it?", "作業中の項目があります。破棄しますか？");
}

// The editing state of a working item just started (flag 10) or taken from list entry listno (flag 20).
int write_state(OMobj_id spec_stock, int flag, int listno, int type, int prop1, int prop2, int ncells1,
                int ncells2) {
    // The values are written one after another and the first failure stops the sequence, leaving
    // those already written in place.
    if (kz::specmat::write_flag(spec_stock, flag) != 1) return -1;
    const struct {
        const char* name;
        int value;
    } values[] = {{"upd_listno", listno}, {"menu_type", menu_type_of(type)}, {"menu_mode", type},
                  {"menu_prop1", prop1},  {"menu_prop2", prop2},             {"menu_ncells1", ncells1},
                  {"menu_ncells2", ncells2}};
    for (const auto& v : values)
        if (!set_int(spec_stock, v.name, v.value, kModule)) return -1;
    return 1;
}

// Add: a new working item of the type, after the checks against rubber materials and the mix of gaps and
// contacts.
int add_item(const GeomCounts& c, int type, const KspecSelection& sel, bool dirty, OMobj_id iout,
             OMobj_id spec_stock, const SpecItem& work, int* errorNo, int* menu1_master, int* menu2_slave) {
    // Collects the smallest code from 0 to 99, which both menus are preset to. Codes 7, 3 and 100
    // give 3; with no code in that range the value stays 100.
    int min = 100;
    bool rubber = false;
    {
        KitArray<int> kind2prop;
        // Without kinds the array is not fetched at all, and the loop below has nothing to do.
        if (c.nkind > 0 && (KZvacs_getp_geom_before_kind2prop(iout, kind2prop.out()) != 1 || !kind2prop))
            return fail("KZvacs_getp_geom_before_kind2prop");
        const xp_long nkind = std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop"));
        for (xp_long k = 0; k < nkind; ++k) {
            const int m = kind2prop[k];
            if (m >= 0 && m < 100) min = std::min(min, m);
            if (kz::material::is_rubber_code(m)) rubber = true;
        }
    }
    // Rubber rules out a new gap; the other types pass this check.
    if (rubber && type == 1) {
        *errorNo = 10;
        return 1;
    }
    int gaps = 0, contacts = 0;
    for (int k = 0; k < c.nspeckey; ++k) {
        int bprop[2], t = 0;
        if (KZvacs_get_geom_before_spec_param(iout, k, bprop, &t) != 1) return fail("KZvacs_get_geom_before_spec_param");
        gaps += t == 1;
        contacts += t == 2;
    }
    // A list with gaps alone refuses a contact, and one with contacts alone refuses a gap. A list
    // that already holds both accepts either, as does one with neither.
    if ((gaps && !contacts && type == 2) || (contacts && !gaps && type == 1)) {
        *errorNo = 11;
        return 1;
    }
    // Asked after the checks, so the user is not made to give up an item for an addition that is
    // refused anyway. A no changes nothing and is not an error.
    if (!discard_ok(dirty)) return 1;
    // The new item takes over the properties of the previous working item; only the type changes.
    if (KZvacs_set_geom_before_spec_param(spec_stock, 0, work.bprop, type) != 1)
        return fail("KZvacs_set_geom_before_spec_param");
    {
        KitArray<int> l1, l2;
        // Setting both lengths to zero empties the lists, so nothing of the previous item's
        // selection is left.
        if (KZvacs_setp_geom_before_spec_value(spec_stock, 0, 0, 0, l1.out(), l2.out()) != 1)
            return fail("KZvacs_setp_geom_before_spec_value");
    }
    if (write_state(spec_stock, kz::specmat::kFlagAdd, 0, type, sel.material, sel.material, 0, 0) != 1) return -1;
    *menu1_master = *menu2_slave = min;
    return 1;
}

// Delete: the shortened list is built from copies and written from the deleted entry on, then the count;
// when a write fails the entries already rewritten are restored and the count stays.
int delete_item(const GeomCounts& c, int listno, bool dirty, OMobj_id iout, OMobj_id spec_stock) {
    // An index outside the list is quietly ignored, before any question is asked.
    if (listno < 0 || listno >= c.nspeckey) return 1;
    if (!discard_ok(dirty)) return 1;
    if (!ask("Delete selected list, OK?", "選択リストを削除します。よろしいですか？")) return 1;
    // Holds the deleted entry and all after it. It is filled completely before the first write,
    // since the entries are overwritten in place.
    std::vector<SpecItem> tail(static_cast<size_t>(c.nspeckey - listno));
    for (int p = listno; p < c.nspeckey; ++p)
        if (kz::specmat::read_item(iout, p, tail[static_cast<size_t>(p - listno)]) != 1) return -1;
    auto restore = [&](int upto) {
        for (int p = listno; p < upto; ++p) kz::specmat::write_item(iout, p, tail[static_cast<size_t>(p - listno)]);
    };
    // Each place takes the entry that followed it. Deleting entry 2 of 5 writes old entries 3 and
    // 4 to places 2 and 3, and the count then drops to 4.
    for (int p = listno; p + 1 < c.nspeckey; ++p) {
        if (kz::specmat::write_item(iout, p, tail[static_cast<size_t>(p + 1 - listno)]) != 1) {
            // Goes up to and including p, because the failed write may have left that entry half
            // changed.
            restore(p + 1);
            return -1;
        }
    }
    // The count goes last: until then the last entry still stands in its old place, so the list
    // can be put back in full.
    if (KZvacs_set_geom_before_param(iout, c.nnodes, c.nsolid, c.nshell, c.nkind, c.nneighb, c.nshkey,
                                     c.nspeckey - 1) != 1) {
        kz::specmat::report("KZvacs_set_geom_before_param");
        // The loop did not touch the last entry, so the ones before it are enough.
        restore(c.nspeckey - 1);
        return -1;
    }
    return kz::specmat::reset_state(spec_stock);
}

// Select: list entry listno copied into the working item for correction; no entry ends the edit.
int select_item(const GeomCounts& c, int listno, bool dirty, OMobj_id iout, OMobj_id spec_stock,
                int* menu1_master, int* menu2_slave) {
    if (!discard_ok(dirty)) return 1;
    if (listno < 0) {
        kz::specmat::reset_state(spec_stock);
        return 1;
    }
    // Too large an index leaves the working item and its state alone, unlike a negative one.
    if (listno >= c.nspeckey) return 1;
    SpecItem entry;
    // The working item is written only after the list entry was read successfully.
    if (kz::specmat::read_item(iout, listno, entry) != 1 || kz::specmat::write_item(spec_stock, 0, entry) != 1)
        return -1;
    // listno is stored as upd_listno, which the commit later uses to find the entry to replace.
    if (write_state(spec_stock, kz::specmat::kFlagCorrect, listno, entry.type, entry.bprop[0], entry.bprop[1],
                    entry.count1, entry.count2) != 1)
        return -1;
    *menu1_master = entry.bprop[0];
    *menu2_slave = entry.bprop[1];
    return 1;
}

}  // namespace


// Fills sel from the menu that was used: 1 and 2 give side, material and part, 0 gives the
// material alone. The record is cleared first, so fields not set here hold their defaults.
int KZfunc_edit_spec_material_props(int menu, int menu0_listno, int menu1_master, int menu1_parts, int menu2_slave,
                                    int menu2_parts, OMobj_id spec_stock, OMobj_id iout, KspecSelection* sel) {
    *sel = KspecSelection{};
    auto valid = [](int m) { return m >= 0 && m <= 29; };
    if (menu == 1) {
        sel->side = 1;
        sel->material = valid(menu1_master) ? menu1_master : -1;
        // Negative part numbers are all reduced to -1.
        sel->part = menu1_parts < 0 ? -1 : menu1_parts;
    } else if (menu == 2) {
        sel->side = 2;
        sel->material = valid(menu1_master) ? menu2_slave : -1;
        sel->part = menu2_parts < 0 ? -1 : menu2_parts;
    } else if (menu == 0) {
        int flag = 0;
        if (kz::specmat::read_flag(spec_stock, flag) != 1) return -1;
        int bprop[2] = {0, 0}, type = 0;
        // With no edit under way the material comes from the selected list entry; an index outside
        // the list leaves the default.
        if (flag == 0) {
            kz::material::GeomCounts c;
            if (kz::material::read_counts(iout, c, kz::specmat::kModule) != 1) return -1;
            if (menu0_listno >= 0 && menu0_listno < c.nspeckey) {
                if (KZvacs_get_geom_before_spec_param(iout, menu0_listno, bprop, &type) != 1)
                    return fail("KZvacs_get_geom_before_spec_param");
                sel->material = bprop[0];
            }
        } else if (flag == kz::specmat::kFlagAdd || flag == kz::specmat::kFlagCorrect) {
            // An item just started or just taken over follows the panel's master menu.
            sel->material = menu1_master;
        } else {
            // Once changed, the item's own stored material counts, whatever the menu shows now.
            if (KZvacs_get_geom_before_spec_param(spec_stock, 0, bprop, &type) != 1)
                return fail("KZvacs_get_geom_before_spec_param");
            sel->material = bprop[0];
        }
    }
    return 1;
}

// Reads the counts, the flag and the working item once and hands them to the chosen operation: 0
// adds, 1 deletes, 2 selects, and other values do nothing. The menu outputs are set by adding and
// selecting alone, so the caller's values survive otherwise.
int KZfunc_edit_spec_material_menu0set(int menu0_listno, int operation, int menu0_type, const KspecSelection& sel,
                                       OMobj_id iout, OMobj_id spec_stock, int* errorNo, int* menu1_master,
                                       int* menu2_slave) {
    *errorNo = 0;
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    int flag = 0;
    if (kz::specmat::read_flag(spec_stock, flag) != 1) return -1;
    SpecItem work;
    if (kz::specmat::read_item(spec_stock, 0, work) != 1) return -1;
    // A changed item whose lists are both empty again is not dirty and is discarded without a
    // question.
    const bool dirty = (flag == kz::specmat::kFlagAddChanged || flag == kz::specmat::kFlagCorrectChanged) &&
                       (work.count1 != 0 || work.count2 != 0);
    switch (operation) {
        case 0:
            return add_item(c, menu0_type, sel, dirty, iout, spec_stock, work, errorNo, menu1_master, menu2_slave);
        case 1: return delete_item(c, menu0_listno, dirty, iout, spec_stock);
        case 2: return select_item(c, menu0_listno, dirty, iout, spec_stock, menu1_master, menu2_slave);
        default: return 1;
    }
}
