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
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_smat/edt_smat_part2.h"
#include "vacs/KZvacs.h"

using kz::specedit::Kind;
using kz::specedit::Merge;
using kz::specedit::Side;
using kz::specmat::SpecItem;
using kz::specmat::fail;

namespace {

// The side's list and count of a contact (1 master, 2 slave).
std::vector<int>& faces_of(SpecItem& w, int side) { return side == 2 ? w.list2 : w.list1; }
int& count_of(SpecItem& w, int side) { return side == 2 ? w.count2 : w.count1; }

int check_widths(const SpecItem& w, Kind kind) {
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
// chosen material; delete: delete at the same place anyway; replace asks nothing), or stop without asking.
Check check_material(const SpecItem& w, Kind kind, const Side& sel, Merge mode, bool ask) {
    const int s = material_side(kind, sel);
    if (s == 0) return Check::Go;
    const int count = s == 2 ? w.count2 : w.count1;
    if (count <= 0 || w.bprop[s - 1] == sel.material) return Check::Go;
    if (!ask) return Check::Stop;
    if (mode == Merge::Replace) return Check::Go;
    if (!kz::specmat::ask_material(mode == Merge::Delete)) return Check::Stop;
    return mode == Merge::Append ? Check::Redo : Check::Go;
}

// The end of every member: changed state, the material when recorded, the counts shown and both lists.
int finish(OMobj_id ss, int flag, SpecItem& w, Kind kind, const Side& sel, bool record) {
    if (kz::specmat::write_flag(ss, kz::specmat::changed_flag(flag)) != 1) return -1;
    const int s = material_side(kind, sel);
    if (record && s != 0 && kz::specmat::record_material(ss, w, s, sel.material) != 1) return -1;
    if (kz::specmat::write_ncells(ss, w.count1, w.count2) != 1) return -1;
    return kz::specmat::write_lists(ss, 0, w);
}

// The start of every member: the picking surface (0 when there is nothing to pick on), the flag (0 when there is
// no working item) and the working item of the member's widths.
int start(OMobj_id in, OMobj_id iout, OMobj_id stock, const Side& sel, OMobj_id ss, Kind kind,
          kz::specedit::Surface& surf, int& flag, SpecItem& w) {
    const int r = kz::specedit::picking_surface(in, iout, stock, sel, surf);
    if (r != 1) return r == 0 ? 0 : fail("KZfunc_edit_spec_material_getin");
    if (kz::specmat::read_flag(ss, flag) != 1) return -1;
    if (flag == 0) return 0;
    if (kz::specmat::read_item(ss, 0, w) != 1 || check_widths(w, kind) != 1) return -1;
    return 1;
}

// A merge of chosen nodes (separate nodes) or chosen faces (gaps, contacts) into the item.
void merge(SpecItem& w, Kind kind, const Side& sel, Merge mode, bool redo, int nnodes, const std::vector<int>& nodes,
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
                const std::vector<int> added(result.begin() + static_cast<long>(base.size()), result.end());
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
            std::vector<int>& list = faces_of(w, side);
            list = merge_faces(mode, redo ? std::vector<int>{} : list, faces);
            count_of(w, side) = static_cast<int>(list.size() / 3);
            break;
        }
    }
}

}  // namespace

namespace kz::specedit {

int area_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode_, const Side& sel, OMobj_id ss,
                const Box* box) {
    const Merge mode = static_cast<Merge>(mode_);
    Surface surf;
    SpecItem w;
    int flag = 0;
    int r = start(in, iout, stock, sel, ss, kind, surf, flag, w);
    if (r != 1) return r == 0 ? 1 : -1;
    const Check check = check_material(w, kind, sel, mode, true);
    if (check == Check::Stop) return 1;
    std::vector<int> nodes, faces;
    if (box) {
        r = kind == Kind::Sep ? box_nodes(*box, surf, nodes) : box_faces(*box, surf, faces);
        if (r != 1) return 0;
    } else if (kind == Kind::Sep) {
        nodes = face_nodes(surf.nnodes, surf.tris);
    } else {
        faces = surf.tris;
    }
    merge(w, kind, sel, mode, check == Check::Redo, surf.nnodes, nodes, faces);
    return finish(ss, flag, w, kind, sel, mode != Merge::Delete);
}

int one_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const Side& sel, OMobj_id ss) {
    Surface surf;
    SpecItem w;
    int flag = 0;
    const int r = start(in, iout, stock, sel, ss, kind, surf, flag, w);
    if (r != 1) return r == 0 ? 1 : -1;
    if (check_material(w, kind, sel, Merge::Append, false) == Check::Stop) return 1;
    const bool grow = mode == 0;
    // grow: seeds 1 in a free mask; shrink: seeds 0 in a full one
    std::vector<unsigned char> mask(static_cast<size_t>(surf.nnodes), grow ? 0 : 1);
    const int side = sel.side == 2 ? 2 : 1;
    const std::vector<int>& seeds = kind == Kind::Sep || (kind == Kind::Gap && side == 1) ? w.list1 : faces_of(w, side);
    for (int n : seeds)
        if (n >= 0 && n < surf.nnodes) mask[static_cast<size_t>(n)] = grow ? 1 : 0;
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
        // the filter names triangles of the picking surface by their place
        std::vector<int> faces;
        for (int i = 0; i < count; ++i)
            faces.insert(faces.end(), surf.tris.begin() + 3L * out[i], surf.tris.begin() + 3L * out[i] + 3);
        if (kind == Kind::Gap) {
            w.list1 = face_nodes(surf.nnodes, faces);
            w.count1 = static_cast<int>(w.list1.size());
            w.list2 = std::move(faces);
            w.count2 = count;
        } else {
            faces_of(w, side) = std::move(faces);
            count_of(w, side) = count;
        }
    }
    std::free(out);
    return finish(ss, flag, w, kind, sel, grow);
}

}  // namespace kz::specedit

int KZfunc_edit_spec_material_bodylist(OMobj_id iout, OMobj_id ss, int body, KspecSelection* selp) {
    KspecSelection& sel = *selp;
    int flag = 0;
    if (kz::specmat::read_flag(ss, flag) != 1) return -1;
    if (flag == 0) return 1;
    kz::material::GeomCounts c;
    if (kz::material::read_counts(iout, c, kz::specmat::kModule) != 1) return -1;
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
        SpecItem d;
        if (kz::specmat::read_item(iout, entry, d) != 1) return -1;
        if (d.width1 != 3 || d.width2 != 3) return fail("un'match cellnode.");
        copied = body % 2 == 0 ? d.list1 : d.list2;
        sel.material = d.bprop[body % 2];
    }
    SpecItem w;
    if (kz::specmat::read_item(ss, 0, w) != 1 || check_widths(w, Kind::Toc) != 1) return -1;
    const int side = sel.side == 2 ? 2 : 1;
    faces_of(w, side) = std::move(copied);
    count_of(w, side) = static_cast<int>(faces_of(w, side).size() / 3);
    if (kz::specmat::write_flag(ss, kz::specmat::changed_flag(flag)) != 1 ||
        kz::specmat::write_ncells(ss, w.count1, w.count2) != 1 || kz::specmat::write_lists(ss, 0, w) != 1)
        return -1;
    return kz::specmat::record_material(ss, w, side, sel.material);
}
