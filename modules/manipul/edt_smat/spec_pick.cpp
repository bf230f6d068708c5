// edit_spec_material: the frame that every selection step shares (picking surface, working item, material
// check, editing state, writing), and building the working item by picked or typed points.
#include <algorithm>
#include <new>
#include <vector>

#include "calc/KZcalc_triset.h"
#include "misc/KZmisc.h"
#include "manipul/edt_smat/edt_smat.h"
#include "vacs/KZvacs.h"

using kz::specmat::SpecFrame;
using kz::specmat::SpecItem;
using kz::specmat::fail;
using kz::specmat::kModule;

// ---------------------------------------------------------------------------------------------------------
// the frame
// ---------------------------------------------------------------------------------------------------------

namespace kz::specmat {

std::vector<int>& side_list(SpecItem& item, int side) { return side == 2 ? item.list2 : item.list1; }
int& side_count(SpecItem& item, int side) { return side == 2 ? item.count2 : item.count1; }

// The result steers the caller: 1 goes on with the step, 0 ends it quietly, and any other value is
// a failure. The order matters, since the material check needs the item, and the item is read only
// when there is a surface to pick on and the flag is not idle.
int begin_frame(OMobj_id in, OMobj_id iout, OMobj_id stock, const KspecSelection& sel, OMobj_id spec_stock,
                int width1, int width2, MaterialCheck check, SpecFrame& f) {
    float* coord = nullptr;
    const int got = KZfunc_edit_spec_material_getin(in, iout, stock, sel, &f.nnodes, &f.ntri, &coord, &f.tris);
    *f.coord.out() = coord;
    if (got == 0) return 0;
    if (got != 1) return fail("KZfunc_edit_spec_material_getin");
    if (read_flag(spec_stock, f.flag) != 1) return -1;
    if (f.flag == kFlagIdle) return 0;
    if (read_item(spec_stock, 0, f.item) != 1) return -1;
    // The caller states the widths its type works with: 1 and 0 for separate nodes, 1 and 3 for
    // gaps, 3 and 3 for contacts, 2 and 1 for type 4. An item with other widths would have its
    // lists cut into entries at the wrong places.
    if (f.item.width1 != width1 || f.item.width2 != width2) return fail("un'match cellnode.");
    // the side's recorded material against the selection's; separate nodes and gaps only in the master menu
    const bool contact = f.item.type == 2;
    if (f.item.type == 4 || (!contact && sel.side != 1)) return 1;
    const int held = contact ? side_count(f.item, sel.side) : f.item.count1;
    const int recorded = f.item.bprop[contact && sel.side == 2 ? 1 : 0];
    if (held <= 0 || recorded == sel.material) return 1;
    switch (check) {
        case kCheckRedo:
            if (!ask_material(false)) return 0;
            // The stored lists stay in the item; redo only tells the caller to start from an empty
            // set. A step that ignored it would mix nodes or faces of two materials in one side.
            f.redo = true;
            return 1;
        case kCheckDelete: return ask_material(true) ? 1 : 0;
        case kCheckStop: return 0;
        case kCheckNone: return 1;
    }
    return 1;
}

// record is false for deletions, so taking entries away leaves the recorded material as it was.
// The side condition repeats the one in begin_frame: without it, a selection on side 2 would
// overwrite the material that a separate or gap item is compared with.
int end_frame(OMobj_id spec_stock, const KspecSelection& sel, bool changed, bool record, SpecFrame& f) {
    if (changed) f.flag = changed_flag(f.flag);
    if (write_flag(spec_stock, f.flag) != 1) return -1;
    if (record && (f.item.type == 2 || sel.side == 1) &&
        record_material(spec_stock, f.item, f.item.type == 2 ? sel.side : 1, sel.material) != 1)
        return -1;
    if (write_ncells(spec_stock, f.item.count1, f.item.count2) != 1) return -1;
    return write_lists(spec_stock, 0, f.item);
}

namespace {

// Corner order counts here: (1,2,3) and (2,3,1) are two different faces, so append_faces can keep
// both, while remove_faces, which goes by same_nodes, takes both away.
bool same_order(const int* a, const int* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The rule of deleting: equal sums, and each node of the stored face among the nodes of the other.
bool same_nodes(const int* stored, const int* t) {
    // The sum is a quick rejection before the corner by corner test. With distinct corners the
    // order is free: stored (1,2,3) matches (3,2,1), with 6 on both sides, but not (1,2,4) with 7.
    if (stored[0] + stored[1] + stored[2] != t[0] + t[1] + t[2]) return false;
    return std::all_of(stored, stored + 3, [t](int n) { return n == t[0] || n == t[1] || n == t[2]; });
}

}  // namespace

// The result is base unchanged, followed by the new faces. pick_faces relies on this: it takes the
// entries from base.size() on as the appended ones. With 2 faces in base and 3 in add, one of them
// known, the result has 4 faces and the new ones begin at index 6.
std::vector<int> append_faces(const std::vector<int>& base, const std::vector<int>& add) {
    std::vector<int> out = base;
    const size_t nbase = base.size() / 3;
    for (size_t a = 0; a + 2 < add.size(); a += 3) {
        bool known = false;
        for (size_t b = 0; b < nbase && !known; ++b) known = same_order(&base[3 * b], &add[a]);
        if (!known) out.insert(out.end(), add.begin() + static_cast<std::ptrdiff_t>(a),
                               add.begin() + static_cast<std::ptrdiff_t>(a) + 3);
    }
    return out;
}

std::vector<int> remove_faces(const std::vector<int>& base, const std::vector<int>& remove) {
    std::vector<int> out;
    for (size_t b = 0; b + 2 < base.size(); b += 3) {
        bool match = false;
        for (size_t r = 0; r + 2 < remove.size() && !match; r += 3) match = same_nodes(&base[b], &remove[r]);
        if (!match) out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(b),
                               base.begin() + static_cast<std::ptrdiff_t>(b) + 3);
    }
    return out;
}

// The list comes out in ascending order with each node once, so a trip through a mask also removes
// duplicates and forgets the order of picking.
std::vector<int> mask_nodes(const std::vector<unsigned char>& mask) {
    std::vector<int> out;
    for (size_t n = 0; n < mask.size(); ++n)
        if (mask[n]) out.push_back(static_cast<int>(n));
    return out;
}

}  // namespace kz::specmat

// ---------------------------------------------------------------------------------------------------------
// picking
// ---------------------------------------------------------------------------------------------------------

namespace {

using namespace kz::specmat;

float dist2(const float* a, const float* p) {
    const float dx = a[0] - p[0], dy = a[1] - p[1], dz = a[2] - p[2];
    return dx * dx + dy * dy + dz * dz;
}

// The nearest of the candidate nodes (the first of equals); -1 when there is none.
int nearest_node(const float* coord, const int* nodes, size_t n, const float* point) {
    int best = -1;
    float best_d = 0;
    for (size_t k = 0; k < n; ++k) {
        // Node numbers index coord unchecked, so the candidates have to lie inside the field.
        // Triangle corners from begin_frame were filtered when the surface was read, and the type
        // 4 step filters its stored ends before it calls.
        const float d = dist2(coord + 3 * static_cast<size_t>(nodes[k]), point);
        if (best < 0 || d < best_d) best = nodes[k], best_d = d;
    }
    return best;
}

// The triangle whose centroid is nearest (the first of equals).
int nearest_triangle(const SpecFrame& f, const float* point) {
    int best = -1;
    float best_d = 0;
    for (int t = 0; t < f.ntri; ++t) {
        float c[3];
        KZcalc_geoms_centre(f.coord.get(), 3, f.tris.data() + 3 * t, c);
        const float d = dist2(c, point);
        if (best < 0 || d < best_d) best = t, best_d = d;
    }
    return best;
}

// Sets the mask bytes of the nodes of a list (those outside the field are skipped).
void set_nodes(std::vector<unsigned char>& mask, const int* nodes, size_t n, unsigned char v) {
    for (size_t k = 0; k < n; ++k)
        if (nodes[k] >= 0 && static_cast<size_t>(nodes[k]) < mask.size()) mask[static_cast<size_t>(nodes[k])] = v;
}

}  // namespace

int KZfunc_edit_spec_material_pick(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                   int pick_area, const KspecSelection& sel, OMobj_id spec_stock) {
    int bprop[2], type = 0;
    if (KZvacs_get_geom_before_spec_param(spec_stock, 0, bprop, &type) != 1)
        return fail("KZvacs_get_geom_before_spec_param");
    int r = 1;
    const char* name = nullptr;
    switch (type) {
        case 0:
            r = KZfunc_edit_spec_material_pick_sep(in, iout, stock, mode, point, pick_area, sel, spec_stock);
            name = "KZfunc_edit_spec_material_pick_sep";
            break;
        case 1:
            r = KZfunc_edit_spec_material_pick_gap(in, iout, stock, mode, point, pick_area, sel, spec_stock);
            name = "KZfunc_edit_spec_material_pick_gap";
            break;
        case 2:
            r = KZfunc_edit_spec_material_pick_toc(in, iout, stock, mode, point, pick_area, sel, spec_stock);
            name = "KZfunc_edit_spec_material_pick_toc";
            break;
        case 4:
            r = KZfunc_edit_spec_material_pick_tru(in, iout, stock, mode, point, sel, spec_stock);
            name = "KZfunc_edit_spec_material_pick_tru";
            break;
        default: return 1;
    }
    return r == 1 ? 1 : fail(name);
}

int KZfunc_edit_spec_material_pick_sep(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       int pick_area, const KspecSelection& sel, OMobj_id spec_stock) {
    SpecFrame f;
    const int go = begin_frame(in, iout, stock, sel, spec_stock, 1, 0, mode == 0 ? kCheckRedo : kCheckDelete, f);
    // A quiet stop becomes success, because the dispatcher reports every result other than 1 as an
    // error.
    if (go != 1) return go == 0 ? 1 : -1;
    // The candidates are the corners of the surface triangles, so a node of the field that lies
    // off the picking surface cannot be hit. Corners shared by triangles occur several times,
    // which changes nothing in the search.
    const int seed = nearest_node(f.coord.get(), f.tris.data(), f.tris.size(), point);
    std::vector<int> area;
    if (KZfunc_edit_spec_material_area_node(f.nnodes, f.ntri, f.tris.data(), seed, pick_area, &area) != 1)
        return fail("KZfunc_edit_spec_material_area_node");
    std::vector<unsigned char> mask;
    try {
        mask.assign(static_cast<size_t>(f.nnodes), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    // The stored nodes go in before the area, so that in delete mode the area can clear them. With
    // {2,5} stored and an area of {5,6}, adding gives {2,5,6} and deleting gives {2}; after a redo
    // the result is {5,6}.
    if (!f.redo) set_nodes(mask, f.item.list1.data(), f.item.list1.size(), 1);
    set_nodes(mask, area.data(), area.size(), mode == 0 ? 1 : 0);
    f.item.list1 = mask_nodes(mask);
    f.item.count1 = static_cast<int>(f.item.list1.size());
    f.item.count2 = 0;
    f.item.list2.clear();
    return end_frame(spec_stock, sel, true, mode == 0, f);
}

namespace {

// Gaps and contacts: the picked triangle grown by the pick area, merged into the faces of the side.
int pick_faces(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point, int pick_area,
               const KspecSelection& sel, OMobj_id spec_stock, bool gap) {
    SpecFrame f;
    const int go = begin_frame(in, iout, stock, sel, spec_stock, gap ? 1 : 3, 3,
                               mode == 0 ? kCheckRedo : kCheckDelete, f);
    if (go != 1) return go == 0 ? 1 : -1;
    const int seed = nearest_triangle(f, point);
    std::vector<int> area;
    if (KZfunc_edit_spec_material_area_cell(f.nnodes, f.ntri, f.tris.data(), seed, pick_area, &area) != 1)
        return fail("KZfunc_edit_spec_material_area_cell");
    // A gap keeps its nodes in list1 and its faces in list2, whatever side is selected; a contact
    // has a face list for each side.
    const int side = gap ? 2 : sel.side;
    std::vector<int> base = f.redo ? std::vector<int>() : side_list(f.item, side);
    std::vector<int> result;
    std::vector<unsigned char> mask;
    try {
        result = mode == 0 ? append_faces(base, area) : remove_faces(base, area);
        if (gap) mask.assign(static_cast<size_t>(f.nnodes), 0);
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    if (gap) {
        if (mode == 0) {
            if (!f.redo) set_nodes(mask, f.item.list1.data(), f.item.list1.size(), 1);
            // the nodes of the appended triangles
            set_nodes(mask, result.data() + base.size(), result.size() - base.size(), 1);
        } else {
            // After a deletion the nodes are rebuilt from the faces that are left, so a shared
            // node survives. Removing (1,2,3) from (1,2,3) and (2,3,4) leaves nodes 2, 3 and 4.
            set_nodes(mask, result.data(), result.size(), 1);
        }
        f.item.list1 = mask_nodes(mask);
        f.item.count1 = static_cast<int>(f.item.list1.size());
    }
    // The count must be taken before the move below empties result.
    side_count(f.item, side) = static_cast<int>(result.size() / 3);
    side_list(f.item, side) = std::move(result);
    return end_frame(spec_stock, sel, true, mode == 0, f);
}

}  // namespace

int KZfunc_edit_spec_material_pick_gap(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       int pick_area, const KspecSelection& sel, OMobj_id spec_stock) {
    return pick_faces(in, iout, stock, mode, point, pick_area, sel, spec_stock, true);
}

int KZfunc_edit_spec_material_pick_toc(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       int pick_area, const KspecSelection& sel, OMobj_id spec_stock) {
    return pick_faces(in, iout, stock, mode, point, pick_area, sel, spec_stock, false);
}

int KZfunc_edit_spec_material_pick_tru(OMobj_id in, OMobj_id iout, OMobj_id stock, int mode, const float* point,
                                       const KspecSelection& sel, OMobj_id spec_stock) {
    SpecFrame f;
    const int go = begin_frame(in, iout, stock, sel, spec_stock, 2, 1, kCheckNone, f);
    if (go != 1) return go == 0 ? 1 : -1;
    SpecItem& it = f.item;
    // list1 holds element ends and list2 a material for each end; entries 2i and 2i+1 make one
    // element. count2 counts ends and count1 complete elements, so an odd count2 means that the
    // last end still waits for its partner.
    const int entries = it.count2;
    if (mode != 0 && entries == 0) return 1;
    std::vector<int> nodes = it.list1, mats = it.list2;
    nodes.resize(static_cast<size_t>(entries));
    mats.resize(static_cast<size_t>(entries));
    if (mode == 0) {
        const int picked = nearest_node(f.coord.get(), f.tris.data(), f.tris.size(), point);
        // Only a pending end is compared: the same node twice would make an element with both ends
        // on one node. With an even count the node may start a new element, even if it ended the
        // last one.
        if (entries % 2 == 1 && nodes.back() == picked) return fail("duplicated node");
        nodes.push_back(picked);
        mats.push_back(sel.material);
    } else {
        // stored ends outside the field take no part in the search
        std::vector<int> valid;
        for (int n : nodes)
            if (n >= 0 && n < f.nnodes) valid.push_back(n);
        const int picked = nearest_node(f.coord.get(), valid.data(), valid.size(), point);
        // Searching from the back takes the latest element that uses the node, and one element
        // goes per pick. With 5 entries, a hit at k = 3 pairs with 2 and both are erased; a hit at
        // k = 4 pairs with 5, which does not exist, so just that end goes.
        for (int k = entries - 1; picked >= 0 && k >= 0; --k) {
            if (nodes[static_cast<size_t>(k)] != picked) continue;
            const int other = k % 2 == 0 ? k + 1 : k - 1;
            const int lo = std::min(k, other), hi = std::max(k, other);
            if (hi < entries) {  // the whole element
                nodes.erase(nodes.begin() + lo, nodes.begin() + hi + 1);
                mats.erase(mats.begin() + lo, mats.begin() + hi + 1);
            } else {  // the pending single end
                nodes.erase(nodes.begin() + k);
                mats.erase(mats.begin() + k);
            }
            break;
        }
    }
    const int elements = static_cast<int>(nodes.size() / 2);
    // A pending end is stored but does not count as a change: going from 2 to 3 entries keeps 1
    // element and leaves the flag as it was, and the fourth entry makes it 2.
    const bool changed = elements != it.count1;
    it.count1 = elements;
    it.count2 = static_cast<int>(nodes.size());
    it.list1 = std::move(nodes);
    it.list2 = std::move(mats);
    return end_frame(spec_stock, sel, changed, mode == 0, f);
}
