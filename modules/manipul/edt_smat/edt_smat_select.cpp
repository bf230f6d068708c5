// edit_spec_material: the working item built by a screen rectangle, by whole material surfaces, by one ring of
// neighbours grown or shrunk, and from one side of a defined contact.
//
// Every step reads the working item as private copies and writes both of its lists back from them, so a side
// that a step does not change never rests on the store keeping an array whose count was written again.
#include <cstdlib>
#include <vector>

#include "filter/KZfilter.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_smat/edt_smat_part2.h"
#include "vacs/KZvacs.h"

using kz::specedit::Kind;
using namespace kz::specmat;

namespace {

enum class Merge { Append = 0, Replace = 1, Delete = 2 };

// The ints per entry of the two lists that each member requires.
const int kWidths[3][2] = {{1, 0}, {1, 3}, {3, 3}};

// Node numbers into a mask; numbers outside the model are left out.
void mark(std::vector<unsigned char>& mask, const std::vector<int>& nodes, unsigned char v) {
    for (int n : nodes)
        if (n >= 0 && static_cast<size_t>(n) < mask.size()) mask[static_cast<size_t>(n)] = v;
}

std::vector<int> face_nodes(int nnodes, const std::vector<int>& faces) {
    std::vector<unsigned char> mask(static_cast<size_t>(nnodes), 0);
    mark(mask, faces, 1);
    return mask_nodes(mask);
}

// Chosen nodes (separate nodes) or chosen faces (gaps, contacts) merged into the frame's working item.
void merge(SpecFrame& f, Kind kind, const KspecSelection& sel, Merge mode, const std::vector<int>& nodes,
           const std::vector<int>& faces) {
    SpecItem& w = f.item;
    std::vector<unsigned char> mask(static_cast<size_t>(f.nnodes), 0);
    if (kind == Kind::Sep) {
        if (mode != Merge::Replace && !f.redo) mark(mask, w.list1, 1);
        mark(mask, nodes, mode == Merge::Delete ? 0 : 1);
        w.list1 = mask_nodes(mask);
        w.count1 = static_cast<int>(w.list1.size());
        w.count2 = 0;
        w.list2.clear();
        return;
    }
    std::vector<int>& list = kind == Kind::Gap ? w.list2 : side_list(w, sel.side);
    const std::vector<int> base = f.redo ? std::vector<int>{} : list;
    std::vector<int> result = mode == Merge::Append    ? append_faces(base, faces)
                              : mode == Merge::Replace ? faces
                                                       : remove_faces(base, faces);
    if (kind == Kind::Toc) {
        list = std::move(result);
        side_count(w, sel.side) = static_cast<int>(list.size() / 3);
        return;
    }
    // gap nodes: appending keeps the stored ones and adds those of the faces appended; otherwise the nodes of
    // the faces that remain
    if (mode == Merge::Append) {
        if (!f.redo) mark(mask, w.list1, 1);
        mark(mask, std::vector<int>(result.begin() + static_cast<std::ptrdiff_t>(base.size()), result.end()), 1);
    } else {
        mark(mask, result, 1);
    }
    w.list1 = mask_nodes(mask);
    w.list2 = std::move(result);
    w.count1 = static_cast<int>(w.list1.size());
    w.count2 = static_cast<int>(w.list2.size() / 3);
}

}  // namespace

namespace kz::specedit {

int area_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode_, const KspecSelection& sel,
                OMobj_id ss, const Box* box) {
    const Merge mode = static_cast<Merge>(mode_);
    const MaterialCheck check = mode == Merge::Append   ? kCheckRedo
                                : mode == Merge::Delete ? kCheckDelete
                                                        : kCheckNone;
    SpecFrame f;
    const int* w = kWidths[static_cast<int>(kind)];
    const int r = begin_frame(in, iout, stock, sel, ss, w[0], w[1], check, f);
    if (r != 1) return r == 0 ? 1 : -1;
    std::vector<int> nodes, faces;
    int count = 0;
    if (box && kind == Kind::Sep) {
        nodes.resize(static_cast<size_t>(f.nnodes));
        if (KZfunc_edit_spec_material_box_node(box->rect, box->mat, box->xlate, box->center, box->dcenter, f.nnodes,
                                               f.ntri, f.coord.get(), f.tris.data(), &count, nodes.data()) != 1)
            return 0;
        nodes.resize(static_cast<size_t>(count));
    } else if (box) {
        faces.resize(f.tris.size());
        if (KZfunc_edit_spec_material_box_cell(box->rect, box->mat, box->xlate, box->center, box->dcenter, f.nnodes,
                                               f.ntri, f.coord.get(), f.tris.data(), &count, faces.data()) != 1)
            return 0;
        faces.resize(3 * static_cast<size_t>(count));
    } else if (kind == Kind::Sep) {
        nodes = face_nodes(f.nnodes, f.tris);
    } else {
        faces = f.tris;
    }
    merge(f, kind, sel, mode, nodes, faces);
    return end_frame(ss, sel, true, mode != Merge::Delete, f);
}

int one_member(Kind kind, OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const KspecSelection& sel,
               OMobj_id ss) {
    SpecFrame f;
    const int* w = kWidths[static_cast<int>(kind)];
    const int r = begin_frame(in, iout, stock, sel, ss, w[0], w[1], kCheckStop, f);
    if (r != 1) return r == 0 ? 1 : -1;
    SpecItem& item = f.item;
    const bool grow = mode == 0;
    // grow: the seeds 1 in a free mask; shrink: the seeds 0 in a full one
    std::vector<unsigned char> mask(static_cast<size_t>(f.nnodes), grow ? 0 : 1);
    const bool by_nodes = kind == Kind::Sep || (kind == Kind::Gap && sel.side != 2);
    const std::vector<int>& seeds = by_nodes ? item.list1 : kind == Kind::Gap ? item.list2 : side_list(item, sel.side);
    mark(mask, seeds, grow ? 1 : 0);
    int count = 0;
    int* out = nullptr;
    if (kind == Kind::Sep) {
        if (KZfilter_expansion_shell_node(grow ? 0 : 1, f.nnodes, f.ntri, f.tris.data(), mask.data(), &count, &out) !=
            1)
            return fail("KZfilter_expansion_shell_node");
        item.list1.assign(out, out + count);
        item.count1 = count;
        item.count2 = 0;
        item.list2.clear();
    } else {
        if (KZfilter_expansion_shell_cell(grow ? 0 : 1, f.ntri, f.tris.data(), mask.data(), &count, &out) != 1)
            return fail("KZfilter_expansion_shell_cell");
        // the filter names the triangles of the picking surface by their place
        std::vector<int> faces;
        for (int i = 0; i < count; ++i)
            faces.insert(faces.end(), f.tris.begin() + 3L * out[i], f.tris.begin() + 3L * out[i] + 3);
        if (kind == Kind::Gap) {
            item.list1 = face_nodes(f.nnodes, faces);
            item.count1 = static_cast<int>(item.list1.size());
            item.list2 = std::move(faces);
            item.count2 = count;
        } else {
            side_list(item, sel.side) = std::move(faces);
            side_count(item, sel.side) = count;
        }
    }
    std::free(out);
    return end_frame(ss, sel, true, grow, f);
}

}  // namespace kz::specedit

int KZfunc_edit_spec_material_bodylist(OMobj_id iout, OMobj_id ss, int body, KspecSelection* sel) {
    int flag = 0;
    if (read_flag(ss, flag) != 1) return -1;
    if (flag == kFlagIdle) return 1;
    kz::material::GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    if (c.nnodes < 1) return 1;
    std::vector<int> copied;
    if (body >= 0) {
        int ordinal = -1, entry = -1;
        for (int k = 0; k < c.nspeckey && entry < 0; ++k) {
            int bprop[2] = {0, 0}, type = 0;
            if (KZvacs_get_geom_before_spec_param(iout, k, bprop, &type) != 1)
                return fail("KZvacs_get_geom_before_spec_param");
            if (type == 2 && ++ordinal == body / 2) entry = k;
        }
        if (entry < 0) return fail("not found defined body");
        SpecItem d;
        if (read_item(iout, entry, d) != 1) return -1;
        if (d.width1 != 3 || d.width2 != 3) return fail("un'match cellnode.");
        copied = body % 2 == 0 ? d.list1 : d.list2;
        sel->material = d.bprop[body % 2];
    }
    SpecItem w;
    if (read_item(ss, 0, w) != 1) return -1;
    if (w.width1 != 3 || w.width2 != 3) return fail("un'match cellnode.");
    const int side = sel->side == 2 ? 2 : 1;
    side_list(w, side) = std::move(copied);
    side_count(w, side) = static_cast<int>(side_list(w, side).size() / 3);
    if (write_flag(ss, changed_flag(flag)) != 1 || write_ncells(ss, w.count1, w.count2) != 1 ||
        write_lists(ss, 0, w) != 1)
        return -1;
    return record_material(ss, w, side, sel->material);
}
