// edit_spec_material: the working item built by a screen rectangle, by whole material surfaces, by one ring of
// neighbours grown or shrunk, and from one side of a defined contact.
//
// Every step reads the working item as private copies and writes both of its lists back from them, so a side
// that a step does not change never rests on the store keeping an array whose count was written again.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "KZfilter.h"
#include "KZmisc.h"
#include "err.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_smat/edt_smat_part2.h"
#include "vacs/KZvacs.h"

using kz::material::KitArray;
using kz::specedit::Merge;
using kz::specedit::Side;

namespace {

using kz::specedit::kModule;

int fail(const std::string& text) {
    kz::material::report(kModule, text);
    return -1;
}

enum class Kind { Sep, Gap, Toc };

// The working item of "spec_stock" as private copies.
struct Item {
    int flag = 0;
    int bprop[2] = {0, 0};
    int type = 0;
    int count1 = 0, count2 = 0, width1 = 0, width2 = 0;
    std::vector<int> list1, list2;
    // the list and count of a contact's side (1 master, 2 slave)
    std::vector<int>& faces(int side) { return side == 2 ? list2 : list1; }
    int& count(int side) { return side == 2 ? count2 : count1; }
};

int read_flag(OMobj_id ss, int& flag) { return kz::material::get_int(ss, "flag", flag, kModule) ? 1 : -1; }

int read_entry(OMobj_id ss, Item& w) {
    if (KZvacs_get_geom_before_spec_param(ss, 0, w.bprop, &w.type) != 1)
        return fail("KZvacs_get_geom_before_spec_param");
    KitArray<int> l1, l2;
    if (KZvacs_getp_geom_before_spec_value(ss, 0, &w.count1, &w.count2, &w.width1, &w.width2, l1.out(), l2.out()) !=
        1)
        return fail("KZvacs_getp_geom_before_spec_value");
    if (l1) w.list1.assign(l1.get(), l1.get() + static_cast<size_t>(std::max(w.count1, 0)) * w.width1);
    if (l2) w.list2.assign(l2.get(), l2.get() + static_cast<size_t>(std::max(w.count2, 0)) * w.width2);
    return 1;
}

int check_widths(const Item& w, Kind kind) {
    static const int kWidths[3][2] = {{1, 0}, {1, 3}, {3, 3}};
    const int* want = kWidths[static_cast<int>(kind)];
    if (w.width1 != want[0] || w.width2 != want[1]) return fail("un'match cellnode.");
    return 1;
}

// The side whose material and count a member compares and records: separate nodes and gaps only on the master
// side, contacts on the selection's side; 0 when none applies.
int material_side(Kind kind, const Side& sel) {
    if (kind == Kind::Toc) return sel.side == 1 || sel.side == 2 ? sel.side : 0;
    return sel.side == 1 ? 1 : 0;
}

enum class Check { Go, Redo, Stop };

// The working side holds entries of another material than the selection's: ask (append: start again with the
// chosen material; delete: delete at the same place anyway), or stop without asking.
Check check_material(const Item& w, Kind kind, const Side& sel, Merge mode, bool ask) {
    const int s = material_side(kind, sel);
    if (s == 0) return Check::Go;
    const int count = s == 2 ? w.count2 : w.count1;
    if (count <= 0 || w.bprop[s - 1] == sel.material) return Check::Go;
    if (!ask) return Check::Stop;
    if (mode == Merge::Replace) return Check::Go;
    const char* q = mode == Merge::Append
                        ? KZlang_text("Material number was changed. Redo for selected material number?",
                                      "設定中の材料番号が変化しました。指定材料番号でやり直しますか？")
                        : KZlang_text("Material number was changed. Delete element on same position?",
                                      "設定中の材料番号が異なります。同位置の要素を削除しますか？");
    if (ERRsync_yesno_dialog(1, kz::material::kTitle, q) == 0) return Check::Stop;
    return mode == Merge::Append ? Check::Redo : Check::Go;
}

// flag 10 -> 11 and 20 -> 21, with the status line of the new state.
int mark_changed(OMobj_id ss, int& flag) {
    if (flag == 10) flag = 11;
    if (flag == 20) flag = 21;
    if (!kz::material::set_int(ss, "flag", flag, kModule)) return -1;
    const char* text = flag == 11   ? KZlang_text("Status: Add mode(change)", "現在設定状態：追加モード(改変)")
                       : flag == 21 ? KZlang_text("Status: Correct mode(change)", "現在設定状態：修正モード(改変)")
                       : flag == 10 ? KZlang_text("Status: Add mode", "現在状態：追加モード")
                       : flag == 20 ? KZlang_text("Status: Correct mode", "現在設定状態：修正モード")
                                    : "";
    if (OMset_name_str_val(ss, OMstr_to_name("flag_str"), text) != OM_STAT_SUCCESS)
        return fail("set parameter(flag_str)");
    return 1;
}

// The side's material into bprop (type unchanged) and into "menu_prop1" / "menu_prop2".
int record_material(OMobj_id ss, Item& w, int side, int material) {
    w.bprop[side - 1] = material;
    if (KZvacs_set_geom_before_spec_param(ss, 0, w.bprop, w.type) != 1)
        return fail("KZvacs_set_geom_before_spec_param");
    return kz::material::set_int(ss, side == 2 ? "menu_prop2" : "menu_prop1", material, kModule) ? 1 : -1;
}

int write_ncells(OMobj_id ss, const Item& w) {
    if (!kz::material::set_int(ss, "menu_ncells1", w.count1, kModule) ||
        !kz::material::set_int(ss, "menu_ncells2", w.count2, kModule))
        return -1;
    return 1;
}

// Both counts and both lists of the working item, the lists from the copies.
int write_lists(OMobj_id ss, const Item& w) {
    KitArray<int> l1, l2;
    if (KZvacs_setp_geom_before_spec_value(ss, 0, w.count1, w.count2, l1.out(), l2.out()) != 1)
        return fail("KZvacs_setp_geom_before_spec_value");
    const size_t n1 = static_cast<size_t>(std::max(w.count1, 0)) * w.width1;
    const size_t n2 = static_cast<size_t>(std::max(w.count2, 0)) * w.width2;
    if ((n1 > 0 && (!l1 || w.list1.size() < n1)) || (n2 > 0 && (!l2 || w.list2.size() < n2)))
        return fail("KZvacs_setp_geom_before_spec_value");
    std::copy(w.list1.begin(), w.list1.begin() + static_cast<long>(n1), l1.get());
    std::copy(w.list2.begin(), w.list2.begin() + static_cast<long>(n2), l2.get());
    return 1;
}

// The end of every member: changed state, the material when recorded, the counts shown and the lists.
int finish(OMobj_id ss, Item& w, Kind kind, const Side& sel, bool record) {
    if (mark_changed(ss, w.flag) != 1) return -1;
    const int s = material_side(kind, sel);
    if (record && s != 0 && record_material(ss, w, s, sel.material) != 1) return -1;
    if (write_ncells(ss, w) != 1) return -1;
    return write_lists(ss, w);
}

// The start of every member: the picking surface (0 when there is nothing to pick on), the flag (0 when there is
// no working item) and the working item of the member's widths.
int start(OMobj_id in, OMobj_id iout, OMobj_id stock, const Side& sel, OMobj_id ss, Kind kind,
          kz::specedit::Surface& surf, Item& w) {
    const int r = kz::specedit::picking_surface(in, iout, stock, sel, surf);
    if (r != 1) return r == 0 ? 0 : fail("KZfunc_edit_spec_material_getin");
    if (read_flag(ss, w.flag) != 1) return -1;
    if (w.flag == 0) return 0;
    if (read_entry(ss, w) != 1 || check_widths(w, kind) != 1) return -1;
    return 1;
}

// A merge of chosen nodes (separate nodes) or chosen faces (gaps, contacts) into the item.
void merge(Item& w, Kind kind, const Side& sel, Merge mode, bool redo, int nnodes, const std::vector<int>& nodes,
           const std::vector<int>& faces) {
    using namespace kz::specedit;
    switch (kind) {
        case Kind::Sep:
            w.list1 = merge_nodes(nnodes, mode, redo ? std::vector<int>{} : w.list1, nodes);
            w.count1 = static_cast<int>(w.list1.size());
            w.count2 = 0;
            w.list2.clear();
            break;
        case Kind::Gap: {
            const std::vector<int> base = redo ? std::vector<int>{} : w.list2;
            std::vector<int> result = merge_faces(mode, base, faces);
            if (mode == Merge::Append) {
                // the stored nodes and those of the faces appended
                std::vector<int> added(result.begin() + static_cast<long>(base.size()), result.end());
                w.list1 = merge_nodes(nnodes, Merge::Append, redo ? std::vector<int>{} : w.list1,
                                      face_nodes(nnodes, added));
            } else {
                w.list1 = face_nodes(nnodes, result);
            }
            w.list2 = std::move(result);
            w.count1 = static_cast<int>(w.list1.size());
            w.count2 = static_cast<int>(w.list2.size() / 3);
            break;
        }
        case Kind::Toc: {
            const int side = sel.side == 2 ? 2 : 1;
            std::vector<int>& list = w.faces(side);
            list = merge_faces(mode, redo ? std::vector<int>{} : list, faces);
            w.count(side) = static_cast<int>(list.size() / 3);
            break;
        }
    }
}

// One member of the rectangle or the material-surface step.
int area_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, Merge mode, const Side& sel, OMobj_id ss,
                const kz::specedit::Box* box) {
    kz::specedit::Surface surf;
    Item w;
    int r = start(in, iout, stock, sel, ss, kind, surf, w);
    if (r != 1) return r == 0 ? 1 : -1;
    const Check check = check_material(w, kind, sel, mode, true);
    if (check == Check::Stop) return 1;
    std::vector<int> nodes, faces;
    if (box) {
        r = kind == Kind::Sep ? kz::specedit::box_nodes(*box, surf, nodes) : kz::specedit::box_faces(*box, surf, faces);
        if (r != 1) return 0;
    } else if (kind == Kind::Sep) {
        nodes = kz::specedit::face_nodes(surf.nnodes, surf.tris);
    } else {
        faces = surf.tris;
    }
    merge(w, kind, sel, mode, check == Check::Redo, surf.nnodes, nodes, faces);
    return finish(ss, w, kind, sel, mode != Merge::Delete);
}

int one_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Side& sel, OMobj_id ss) {
    kz::specedit::Surface surf;
    Item w;
    const int r = start(in, iout, stock, sel, ss, kind, surf, w);
    if (r != 1) return r == 0 ? 1 : -1;
    if (check_material(w, kind, sel, Merge::Append, false) == Check::Stop) return 1;
    const bool grow = mode == 0;
    std::vector<unsigned char> mask(static_cast<size_t>(surf.nnodes), grow ? 0 : 1);
    const unsigned char seed = grow ? 1 : 0;
    auto seed_nodes = [&](const std::vector<int>& nodes) {
        for (int n : nodes)
            if (n >= 0 && n < surf.nnodes) mask[static_cast<size_t>(n)] = seed;
    };
    const int side = sel.side == 2 ? 2 : 1;
    if (kind == Kind::Sep || (kind == Kind::Gap && side == 1))
        seed_nodes(w.list1);
    else
        seed_nodes(w.faces(side));
    const int ntri = static_cast<int>(surf.tris.size() / 3);
    int count = 0;
    int* out = nullptr;
    if (kind == Kind::Sep) {
        if (KZfilter_expansion_shell_node(grow ? 0 : 1, surf.nnodes, ntri, surf.tris.data(), mask.data(), &count,
                                          &out) != 1)
            return fail("KZfilter_expansion_shell_node");
        w.list1.assign(out, out + count);
        w.count1 = count;
        w.count2 = 0;
        w.list2.clear();
    } else {
        if (KZfilter_expansion_shell_cell(grow ? 0 : 1, ntri, surf.tris.data(), mask.data(), &count, &out) != 1)
            return fail("KZfilter_expansion_shell_cell");
        // the filter names the triangles of the picking surface
        std::vector<int> faces;
        for (int i = 0; i < count; ++i)
            faces.insert(faces.end(), surf.tris.begin() + 3L * out[i], surf.tris.begin() + 3L * out[i] + 3);
        if (kind == Kind::Gap) {
            w.list1 = kz::specedit::face_nodes(surf.nnodes, faces);
            w.count1 = static_cast<int>(w.list1.size());
            w.list2 = std::move(faces);
            w.count2 = count;
        } else {
            w.faces(side) = std::move(faces);
            w.count(side) = count;
        }
    }
    std::free(out);
    return finish(ss, w, kind, sel, grow);
}

// The dispatch of a step by the working item's type: separate nodes, gaps, contacts; other types change nothing.
template <class Member>
int dispatch(OMobj_id ss, const char* const names[3], Member member) {
    int bprop[2] = {0, 0}, type = 0;
    if (KZvacs_get_geom_before_spec_param(ss, 0, bprop, &type) != 1)
        return fail("KZvacs_get_geom_before_spec_param");
    if (type < 0 || type > 2) return 1;
    if (member(static_cast<Kind>(type)) != 1) return fail(names[type]);
    return 1;
}

}  // namespace

namespace kz::specedit {

int roi(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Box& box, const Side& sel, OMobj_id ss) {
    static const char* const kNames[3] = {"KZfunc_edit_spec_material_roi_sep", "KZfunc_edit_spec_material_roi_gap",
                                          "KZfunc_edit_spec_material_roi_toc"};
    return dispatch(ss, kNames, [&](Kind k) {
        return area_member(k, in, iout, stock, static_cast<Merge>(mode), sel, ss, &box);
    });
}

int list(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Side& sel, OMobj_id ss) {
    static const char* const kNames[3] = {"KZfunc_edit_spec_material_list_sep", "KZfunc_edit_spec_material_list_gap",
                                          "KZfunc_edit_spec_material_list_toc"};
    return dispatch(ss, kNames, [&](Kind k) {
        return area_member(k, in, iout, stock, static_cast<Merge>(mode), sel, ss, nullptr);
    });
}

int one(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Side& sel, OMobj_id ss) {
    static const char* const kNames[3] = {"KZfunc_edit_spec_material_one_sep", "KZfunc_edit_spec_material_one_gap",
                                          "KZfunc_edit_spec_material_one_toc"};
    return dispatch(ss, kNames, [&](Kind k) { return one_member(k, in, iout, stock, mode, sel, ss); });
}

int bodylist(OMobj_id iout, OMobj_id ss, int body, Side& sel) {
    int flag = 0;
    if (read_flag(ss, flag) != 1) return -1;
    if (flag == 0) return 1;
    kz::material::GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nnodes < 1) return 1;
    std::vector<int> copied;
    if (body >= 0) {
        int ordinal = -1, entry = -1, bprop[2] = {0, 0};
        for (int k = 0; k < c.nspeckey && entry < 0; ++k) {
            int type = 0;
            if (KZvacs_get_geom_before_spec_param(iout, k, bprop, &type) != 1)
                return fail("KZvacs_get_geom_before_spec_param");
            if (type == 2 && ++ordinal == body / 2) entry = k;
        }
        if (entry < 0) return fail("not found defined body");
        int count1 = 0, count2 = 0, width1 = 0, width2 = 0;
        KitArray<int> l1, l2;
        if (KZvacs_getp_geom_before_spec_value(iout, entry, &count1, &count2, &width1, &width2, l1.out(),
                                               l2.out()) != 1)
            return fail("KZvacs_getp_geom_before_spec_value");
        if (width1 != 3 || width2 != 3) return fail("un'match cellnode.");
        const int count = body % 2 == 0 ? count1 : count2;
        const int* src = body % 2 == 0 ? l1.get() : l2.get();
        if (src && count > 0) copied.assign(src, src + 3L * count);
        sel.material = bprop[body % 2];
    }
    Item w;
    w.flag = flag;
    if (read_entry(ss, w) != 1) return -1;
    if (check_widths(w, Kind::Toc) != 1) return -1;
    const int side = sel.side == 2 ? 2 : 1;
    w.faces(side) = std::move(copied);
    w.count(side) = static_cast<int>(w.faces(side).size() / 3);
    if (mark_changed(ss, w.flag) != 1 || write_ncells(ss, w) != 1 || write_lists(ss, w) != 1) return -1;
    return record_material(ss, w, side, sel.material);
}

}  // namespace kz::specedit
