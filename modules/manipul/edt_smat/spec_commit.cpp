// edit_spec_material: committing the working item into the list of special elements. Separate nodes and gaps
// keep what lies on an interface of their material with another one, a contact loses the secondary faces that
// repeat primary faces or each other and needs a proper primary surface, a truss loses an unpaired last end.
#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "calc/KZcalc_sort.h"
#include "fld.h"
#include "manipul/edt_mat/KZmaterial_code.h"
#include "manipul/edt_smat/edt_smat.h"
#include "vacs/KZvacs.h"

using kz::material::GeomCounts;
using kz::material::KitArray;
using kz::specmat::SpecItem;
using kz::specmat::fail;
using kz::specmat::kModule;

namespace {

// The two side marks share no bits (240 is 0xF0, 15 is 0x0F), so they can be combined with OR, and
// 240 | 15 gives exactly kBothSides. Changed values would have to keep that property.
constexpr unsigned char kKindSide = 240;  // the item's material lies on the kind side of a triangle
constexpr unsigned char kNeighbourSide = 15;
constexpr unsigned char kBothSides = 255;
// Combining the side marks can give 0, 15, 240 or 255 but not 238, so this value can overwrite a
// node's mark without being mistaken for one.
constexpr unsigned char kGapNode = 238;  // a node of a kept gap face

// The interface marks of the stock for material m: a mark per node and per stock triangle, and the stock's
// marked triangles as sorted node triples with their running numbers.
struct Interface {
    // node_mark holds the OR of the marks of all marked triangles at a node. face_mark is indexed
    // by a running number that continues through the cell sets of the stock, unmarked triangles
    // included.
    std::vector<unsigned char> node_mark, face_mark;
    // Runs parallel to number: the triple starting at 3 * k belongs to number[k], so a sort has to
    // move both together.
    std::vector<int> sorted;  // three ascending node numbers per marked triangle
    std::vector<int> number;  // running number of each
};

// Walks the cell sets of the stock in step with the triples of shkeylists, whose first two values
// are kinds. A set is marked when the property codes of these two kinds differ and one of them is
// the wanted material. f is expected to be empty on entry, since triples are appended to it.
int mark_interface(OMobj_id iout, OMobj_id stock, const GeomCounts& c, int nnodes, int material, Interface& f) {
    KitArray<int> kind2prop, keys;
    if (KZvacs_getp_geom_before_kind2prop(iout, kind2prop.out()) != 1 || !kind2prop)
        return fail("KZvacs_getp_geom_before_kind2prop");
    if (KZvacs_getp_geom_before_shkeylists(iout, keys.out()) != 1 || !keys)
        return fail("KZvacs_getp_geom_before_shkeylists");
    // Each bound is the smaller of the stored count and the real array length, so a count that is
    // too large cannot lead to a read past the array.
    const int nkind = static_cast<int>(std::min<xp_long>(c.nkind, kz::material::member_size(iout, "kind2prop")));
    const int nkeys = static_cast<int>(std::min<xp_long>(c.nshkey, kz::material::member_size(iout, "shkeylists") / 3));
    int nsets = 0;
    if (FLDget_ncell_sets(stock, &nsets) != 1) return fail("FLDget_ncell_sets");
    try {
        f.node_mark.assign(static_cast<size_t>(nnodes), 0);
        int running = 0;
        for (int i = 0; i < nsets; ++i) {
            OMobj_id cs;
            xp_long ncells = 0;
            if (FLDget_cell_set(stock, i, &cs) != 1) return fail("FLDget_cell_set");
            if (FLDget_ncells_n(cs, &ncells) != 1) return fail("FLDget_ncells");
            const int first = running;
            // The running number advances before a set can be skipped, so numbering stays aligned
            // with the stock and skipped triangles keep mark 0. With sets of 10 and 4 triangles,
            // triangle 2 of the second set is number 12.
            running += static_cast<int>(ncells);
            f.face_mark.resize(static_cast<size_t>(running), 0);
            if (i >= nkeys || ncells < 1) continue;
            const int kind = keys[3 * i], other = keys[3 * i + 1];
            if (other == -1 || kind < 0 || kind >= nkind || other < 0 || other >= nkind) continue;
            const int a = kind2prop[kind], b = kind2prop[other];
            // Equal codes on both sides are no interface between materials, and the codes -1 and
            // 100 do not count as a material here.
            if (a == b || a == -1 || a == 100 || b == -1 || b == 100) continue;
            // a and b differ at this point, so at most one of them equals material and the order
            // of the two tests does not matter.
            const unsigned char mark = a == material ? kKindSide : b == material ? kNeighbourSide : 0;
            if (!mark) continue;
            KitArray<xp_long> conn;
            xp_long size = 0;
            if (FLDget_node_connect_w(cs, conn.out(), &size, OM_GET_ARRAY_RD) != 1 || !conn)
                return fail("FLDget_node_connect");
            // The loop is bounded by the connectivity really delivered as well as by the cell
            // count.
            for (xp_long t = 0; t < std::min(ncells, size / 3); ++t) {
                std::array<int, 3> v{};
                bool valid = true;
                for (int j = 0; j < 3; ++j) {
                    const xp_long n = conn[3 * t + j];
                    valid = valid && n >= 0 && n < nnodes;
                    v[j] = static_cast<int>(n);
                }
                // One node out of range drops the whole triangle before any mark is set, so
                // node_mark is not indexed outside its size.
                if (!valid) continue;
                f.face_mark[static_cast<size_t>(first + t)] = mark;
                // A node touched by one triangle of each side collects 240 | 15 = 255, even when
                // no single triangle has both marks.
                for (int n : v) f.node_mark[static_cast<size_t>(n)] |= mark;
                // Ascending order makes triangles comparable whatever their orientation: 7, 3, 5
                // and 5, 3, 7 both become 3, 5, 7.
                std::sort(v.begin(), v.end());
                f.sorted.insert(f.sorted.end(), v.begin(), v.end());
                f.number.push_back(first + static_cast<int>(t));
            }
        }
    } catch (const std::bad_alloc&) {
        return fail("memory allocation failure!");
    }
    return 1;
}

// Guards node numbers that come from the item's lists before they are used as indexes into
// node_mark.
bool in_range(const int* v, int n, int nnodes) {
    return std::all_of(v, v + n, [nnodes](int x) { return x >= 0 && x < nnodes; });
}

// Separate nodes: the nodes of list1 on an interface (marked from both sides).
int clean_separate(SpecItem& item, const Interface& f, int nnodes, int* errorNo) {
    std::vector<int> kept;
    for (int n : item.list1)
        if (in_range(&n, 1, nnodes) && f.node_mark[static_cast<size_t>(n)] == kBothSides) kept.push_back(n);
    // With nothing left the item stays as it was. The return value 1 says that the step ran; the
    // rejection travels through errorNo alone.
    if (kept.empty()) {
        *errorNo = 5;
        return 1;
    }
    // The count has to be taken before kept is moved from.
    item.count1 = static_cast<int>(kept.size());
    item.list1 = std::move(kept);
    return 1;
}

// Gaps: the faces of list2 that lie on an interface seen from both sides, and the nodes of list1 on them.
int clean_gap(SpecItem& item, Interface& f, int nnodes, int* errorNo) {
    const int nsorted = static_cast<int>(f.number.size());
    // The binary search below relies on the triples being in order, and number goes along so that
    // each triple still finds its face mark.
    if (nsorted > 0 && KZcalc_qsort3(f.sorted.data(), f.number.data(), nsorted) != 1)
        return fail("memory allocation failure!");
    std::vector<int> faces;
    for (int k = 0; k < item.count2; ++k) {
        const int* face = item.list2.data() + 3 * k;
        if (!in_range(face, 3, nnodes)) continue;
        std::array<int, 3> key = {face[0], face[1], face[2]};
        std::sort(key.begin(), key.end());
        int p = KZcalc_bsearch3_first(key.data(), f.sorted.data(), nsorted);
        if (p < 0) continue;
        unsigned char mark = 0;
        // Coincident triangles form a run of equal triples. One from each side gives 240 | 15 =
        // 255 and the face is kept; a face matched from one side stays at 240 or 15 and is
        // skipped.
        for (; p < nsorted && std::equal(key.begin(), key.end(), f.sorted.begin() + 3 * p); ++p)
            mark |= f.face_mark[static_cast<size_t>(f.number[static_cast<size_t>(p)])];
        if (mark != kBothSides) continue;
        // The face is stored in its original node order; the sorted key serves the search alone.
        faces.insert(faces.end(), face, face + 3);
        // From here on these nodes no longer carry their side marks, which are not needed again.
        // The filter on list1 below tests for this value, so it must run after all faces are done.
        for (int j = 0; j < 3; ++j) f.node_mark[static_cast<size_t>(face[j])] = kGapNode;
    }
    std::vector<int> nodes;
    for (int n : item.list1)
        if (in_range(&n, 1, nnodes) && f.node_mark[static_cast<size_t>(n)] == kGapNode) nodes.push_back(n);
    if (nodes.empty() || faces.empty()) {
        *errorNo = 6;
        return 1;
    }
    item.count1 = static_cast<int>(nodes.size());
    item.list1 = std::move(nodes);
    item.count2 = static_cast<int>(faces.size() / 3);
    item.list2 = std::move(faces);
    return 1;
}

// Compares two triangles regardless of rotation or reflection: 4, 9, 2 equals both 9, 2, 4 and 2,
// 9, 4.
bool same_set(const int* a, const int* b) {
    std::array<int, 3> x = {a[0], a[1], a[2]}, y = {b[0], b[1], b[2]};
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

// Contacts: secondary faces that repeat a primary face node for node, or an earlier secondary face in any
// rotation or reflection, are dropped; the primary surface must have no edge shared by three faces.
int clean_contact(SpecItem& item, int* errorNo) {
    const int ns = item.count2;
    std::vector<int> keys(static_cast<size_t>(std::max(ns, 0))), pos(keys.size());
    std::vector<char> dropped(keys.size(), 0);
    for (int j = 0; j < ns; ++j) {
        const int* f = item.list2.data() + 3 * j;
        // The node sum is a cheap key that is the same for any order of the nodes. Different faces
        // can share it (1, 2, 6 and 2, 3, 4 both give 9), so each match is compared node by node
        // afterwards.
        keys[static_cast<size_t>(j)] = f[0] + f[1] + f[2];
        pos[static_cast<size_t>(j)] = j;
    }
    // pos is sorted along with the keys and leads from a sorted place back to the face's index in
    // list2.
    if (ns > 0 && KZcalc_qsort(keys.data(), pos.data(), ns) != 1) return fail("KZcalc_qsort");
    for (int m = 0; m < item.count1; ++m) {
        const int* pf = item.list1.data() + 3 * m;
        const int s = pf[0] + pf[1] + pf[2];
        for (auto it = std::lower_bound(keys.begin(), keys.end(), s); it != keys.end() && *it == s; ++it) {
            const int j = pos[static_cast<size_t>(it - keys.begin())];
            const int* sf = item.list2.data() + 3 * j;
            // Node order counts here: primary face 1, 2, 3 drops secondary face 1, 2, 3 but leaves
            // 2, 3, 1 and 3, 2, 1.
            if (sf[0] == pf[0] && sf[1] == pf[1] && sf[2] == pf[2]) dropped[static_cast<size_t>(j)] = 1;
        }
    }
    for (int p = 0; p < ns; ++p) {
        const int jp = pos[static_cast<size_t>(p)];
        // A face already dropped does not drop others, so a reflected copy of a face that went
        // because of a primary face can still stay.
        if (dropped[static_cast<size_t>(jp)]) continue;
        for (int q = p + 1; q < ns && keys[static_cast<size_t>(q)] == keys[static_cast<size_t>(p)]; ++q) {
            const int jq = pos[static_cast<size_t>(q)];
            if (!dropped[static_cast<size_t>(jq)] &&
                same_set(item.list2.data() + 3 * jp, item.list2.data() + 3 * jq))
                dropped[static_cast<size_t>(jq)] = 1;
        }
    }
    std::vector<int> kept;
    // Going by j rather than by sorted place keeps the remaining faces in their order in list2.
    for (int j = 0; j < ns; ++j)
        if (!dropped[static_cast<size_t>(j)]) kept.insert(kept.end(), item.list2.begin() + 3 * j, item.list2.begin() + 3 * j + 3);
    if (kept.empty()) {
        *errorNo = 7;
    } else {
        item.count2 = static_cast<int>(kept.size() / 3);
        item.list2 = std::move(kept);
    }
    if (item.count1 < 1) return 1;
    // edge check of the primary surface; a shortage here fails the step without a report of its own
    std::vector<int> edges, payload;
    try {
        edges.reserve(static_cast<size_t>(item.count1) * 6);
        // The sort takes a companion array, but nothing here reads it afterwards, so zeros are
        // enough.
        payload.assign(static_cast<size_t>(item.count1) * 3, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int m = 0; m < item.count1; ++m) {
        const int* f = item.list1.data() + 3 * m;
        for (int e = 0; e < 3; ++e) {
            const int a = f[e], b = f[(e + 1) % 3];
            // With the smaller node first, an edge run through as 5-2 by one face and as 2-5 by
            // its neighbour becomes the same pair 2, 5.
            edges.push_back(std::min(a, b));
            edges.push_back(std::max(a, b));
        }
    }
    const int nedges = item.count1 * 3;
    if (KZcalc_qsort2(edges.data(), payload.data(), nedges) != 1) return -1;
    // After the sort equal edges are adjacent, so an edge equal to the one two places on occurs at
    // least three times. An edge shared by two faces passes.
    for (int e = 0; e + 2 < nedges; ++e)
        if (std::equal(edges.begin() + 2 * e, edges.begin() + 2 * e + 2, edges.begin() + 2 * (e + 2))) {
            *errorNo = 8;
            break;
        }
    return 1;
}

}  // namespace

// Works on a local copy of the working item, entry 0 of spec_stock. Returns -1 on a failure and 0
// when the item is rejected with errorNo set; otherwise the result of resetting the editing state.
int KZfunc_edit_spec_material_menu12set(OMobj_id in, OMobj_id iout, OMobj_id stock, OMobj_id spec_stock,
                                        int* errorNo) {
    *errorNo = 0;
    GeomCounts c;
    if (kz::material::read_counts(iout, c, kModule) != 1) return -1;
    int flag = 0, upd_listno = 0;
    if (kz::specmat::read_flag(spec_stock, flag) != 1 ||
        !kz::material::get_int(spec_stock, "upd_listno", upd_listno, kModule))
        return -1;
    SpecItem item;
    if (kz::specmat::read_item(spec_stock, 0, item) != 1) return -1;

    switch (item.type) {
        case 0:
            if (item.count1 < 1) *errorNo = 1;
            item.count2 = 0;
            item.list2.clear();
            break;
        case 1:
            if (item.count1 < 1 || item.count2 < 1) *errorNo = 2;
            break;
        case 2:
            if (item.count1 < 1) *errorNo = 3;
            if (item.count2 < 1) *errorNo = 4;
            break;
        case 4:
            if (item.count1 < 1) *errorNo = 9;
            // An odd count leaves one end without a partner: 5 becomes 4, and both lists are cut
            // to 4 values.
            if (item.count2 % 2 != 0) {
                --item.count2;
                item.list1.resize(static_cast<size_t>(item.count2));
                item.list2.resize(static_cast<size_t>(item.count2));
            }
            break;
        default: break;
    }

    if (item.type == 0 || item.type == 1) {
        xp_long nn = 0;
        // A failed node query is treated like a grid without nodes, and the item is rejected with
        // the same number as one with an empty list.
        if (FLDget_nnodes_n(in, &nn) != 1) nn = 0;
        if (nn < 1) {
            *errorNo = item.type == 0 ? 1 : 2;
            return 0;
        }
        const int nnodes = static_cast<int>(nn);
        Interface f;
        if (mark_interface(iout, stock, c, nnodes, item.bprop[0], f) != 1) return -1;
        if ((item.type == 0 ? clean_separate(item, f, nnodes, errorNo) : clean_gap(item, f, nnodes, errorNo)) != 1)
            return -1;
    } else if (item.type == 2) {
        if (clean_contact(item, errorNo) != 1) return -1;
    }
    // Nothing has been written so far, so a rejected item remains in spec_stock as the user left
    // it and can be edited further.
    if (*errorNo > 0) return 0;

    if (flag == kz::specmat::kFlagAddChanged) {
        // the list grows by one only with its entry written; on a failure the old count drops it again
        if (KZvacs_set_geom_before_param(iout, c.nnodes, c.nsolid, c.nshell, c.nkind, c.nneighb, c.nshkey,
                                         c.nspeckey + 1) != 1) {
            kz::specmat::report("KZvacs_set_geom_before_param");
            KZvacs_set_geom_before_param(iout, c.nnodes, c.nsolid, c.nshell, c.nkind, c.nneighb, c.nshkey,
                                         c.nspeckey);
            return -1;
        }
        // Entries count from zero, so the old count is the index of the new entry.
        if (kz::specmat::write_item(iout, c.nspeckey, item) != 1) {
            KZvacs_set_geom_before_param(iout, c.nnodes, c.nsolid, c.nshell, c.nkind, c.nneighb, c.nshkey,
                                         c.nspeckey);
            return -1;
        }
    } else if (flag == kz::specmat::kFlagCorrectChanged) {
        if (upd_listno < 0 || upd_listno >= c.nspeckey) return fail("KZvacs_set_geom_before_spec_param");
        SpecItem old;
        // The old entry is read before the write so that a write failing halfway can be undone.
        if (kz::specmat::read_item(iout, upd_listno, old) != 1) return -1;
        if (kz::specmat::write_item(iout, upd_listno, item) != 1) {
            kz::specmat::write_item(iout, upd_listno, old);
            return -1;
        }
    }
    // Reached with other flag values too; the state is then reset without a change to the list.
    return kz::specmat::reset_state(spec_stock);
}
