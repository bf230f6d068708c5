// The module "import_control": the update, the working copy of an import group, and the steps that add,
// change, fit, and delete its parts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "KZimport_control.h"
#include "geom/KZgeom.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

namespace {

void report(const char* text) { KZimport_control_report(text); }

// Groups count from 1 here, while the tables are indexed with g - 1, so this test has to come
// before any table access.
bool group_number(int g) { return g >= 1 && g <= KZIMP_NGROUP; }

// Copies a label of at most 20 characters into a part name.
void set_name(char* dst, const char* label) {
    // strncpy adds no terminator when the label has 20 characters or more, so the last of the 21
    // bytes is set by hand. A null label gives an empty name.
    std::strncpy(dst, label ? label : "", 20);
    dst[20] = '\0';
}

// The label, or the default name "import<g>-<p>" when it is empty.
void name_or_default(char* dst, const char* label, int g, int p) {
    if (label && *label)
        set_name(dst, label);
    else
        std::snprintf(dst, 21, "import%d-%d", g, p);
}

}  // namespace

void KZimport_control_report(const char* text) { KZmodule_error(KZIMPORT_CONTROL_NAME, text); }

// ---------------- the working copy of a group ----------------

int KimpGroup::read(OMobj_id mb, int group) {
    // Fills the working copy from the block: the group tables, the part table of this group, and
    // the names. The block and group number are kept because write uses them later. The caller
    // must have checked the group number, since it indexes the tables as g - 1.
    mblock = mb;
    g = group;
    if (KZvacs_get_mblock_group(mb, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_get_mblock_group");
        return -1;
    }
    if (KZvacs_get_mblock_impparts(mb, g - 1, &ngroup, nodearr, shellarr, baseaxis, centre, disppos, dispsiz,
                                   localvec, centre_org, localvec_org) != 1) {
        report("KZvacs_get_mblock_impparts");
        return -1;
    }
    if (KZvacs_get_mblock_name(mb, roi_name, imp_name) != 1) {
        report("KZvacs_get_mblock_name");
        return -1;
    }
    // The part count is held twice, in the part table and in the group table. A step that changes
    // it must set both, or the next read fails here.
    if (ngroup != impgrp[g - 1]) {
        report("imp-group don't match.");
        return -1;
    }
    return 1;
}

// Copies row p, counted from 0, out of the parallel arrays, which hold 6, 3 or 9 floats per part:
// for p = 2 the centre starts at 6 and the local vectors at 18. The result is independent of the
// group, so it survives a later read or remove. The name isn't part of it.
KimpPart KimpGroup::get(int p) const {
    KimpPart e;
    e.nnodes = nodearr[p];
    e.ntri = shellarr[p];
    std::memcpy(e.baseaxis, baseaxis + 6 * p, sizeof e.baseaxis);
    std::memcpy(e.centre, centre + 3 * p, sizeof e.centre);
    std::memcpy(e.disppos, disppos + 3 * p, sizeof e.disppos);
    e.dispsiz = dispsiz[p];
    std::memcpy(e.localvec, localvec + 9 * p, sizeof e.localvec);
    std::memcpy(e.centre_org, centre_org + 3 * p, sizeof e.centre_org);
    std::memcpy(e.localvec_org, localvec_org + 9 * p, sizeof e.localvec_org);
    return e;
}

// Mirror of get: a field added to KimpPart has to be copied in both, or remove will lose it when
// it shifts the rows. The name has to be set separately.
void KimpGroup::put(int p, const KimpPart& e) {
    nodearr[p] = e.nnodes;
    shellarr[p] = e.ntri;
    std::memcpy(baseaxis + 6 * p, e.baseaxis, sizeof e.baseaxis);
    std::memcpy(centre + 3 * p, e.centre, sizeof e.centre);
    std::memcpy(disppos + 3 * p, e.disppos, sizeof e.disppos);
    dispsiz[p] = e.dispsiz;
    std::memcpy(localvec + 9 * p, e.localvec, sizeof e.localvec);
    std::memcpy(centre_org + 3 * p, e.centre_org, sizeof e.centre_org);
    std::memcpy(localvec_org + 9 * p, e.localvec_org, sizeof e.localvec_org);
}

// Closes the gap left by part p, counted from 0, by moving each later row and its name down one
// place, then resets the last row. The part counts are left to the caller.
void KimpGroup::remove(int p) {
    for (int q = p; q + 1 < KZIMP_NPART; ++q) {
        put(q, get(q + 1));
        std::memcpy(name(q), name(q + 1), 21);
    }
    KimpPart d;
    KZimport_part_default(&d);
    put(KZIMP_NPART - 1, d);
    std::memset(name(KZIMP_NPART - 1), 0, 21);
}

// Stores the surface and the tables in the block, stopping at the first failure. The surface must
// hold the parts in table order, because a part's nodes and triangles are found only by adding up
// the sizes before it. with_group also stores the group table, which is needed when the part count
// has changed.
int KimpGroup::write(const KimpSurface& s, bool with_group) {
    // The fields of the import groups follow six others, so group 1 is in slot 7.
    const int slot = g + 6;
    OMobj_id field = OMnull_obj;
    if (KZvacs_set_mblock_field(mblock, slot, &field) != 1) {
        report("KZvacs_set_mblock_field");
        return -1;
    }
    if (KZvacs_set_mblock_fieldcolor(field, slot, 1) != 1) {
        report("KZvacs_set_mblock_fieldcolor");
        return -1;
    }
    if (KZgeom_init_output(field) != 1) {
        report("KZgeom_init_output");
        return -1;
    }
    KgeomBuilder* b = KZgeom_create(0);
    if (!b) {
        report("memory allocation failure!");
        return -1;
    }
    // An empty point or triangle list is skipped rather than passed to the builder, and counts as
    // built.
    const bool built = (s.nnodes < 1 || KZgeom_add_points(b, s.coord.data(), nullptr, s.nnodes) == 1) &&
                       (s.ntri < 1 || KZgeom_add_trilists(b, s.tris.data(), s.ntri) == 1);
    const bool written = built && KZgeom_set_output(field, b) == 1;
    // The builder is freed before either result is tested, so both error paths below leave without
    // it.
    KZgeom_free(b);
    // built is tested first because written is false as well when building failed; the other order
    // would report the wrong cause.
    if (!built) {
        report("memory allocation failure!");
        return -1;
    }
    if (!written) {
        report("KZgeom_set_output");
        return -1;
    }
    if (with_group && KZvacs_set_mblock_group(mblock, roigrp, impgrp, mstype, capa_org, capa_cal) != 1) {
        report("KZvacs_set_mblock_group");
        return -1;
    }
    if (KZvacs_set_mblock_impparts(mblock, g - 1, ngroup, nodearr, shellarr, baseaxis, centre, disppos, dispsiz,
                                   localvec, centre_org, localvec_org) != 1) {
        report("KZvacs_set_mblock_impparts");
        return -1;
    }
    if (KZvacs_set_mblock_reset_info(mblock) != 1) {
        report("KZvacs_set_mblock_reset_info");
        return -1;
    }
    if (KZvacs_set_mblock_name(mblock, roi_name, imp_name) != 1) {
        report("KZvacs_set_mblock_name");
        return -1;
    }
    return 1;
}

// ---------------- steps ----------------

namespace {

}  // namespace

// Fetches the merged surface of all parts of group g, using the same slot rule as
// KimpGroup::write.
int KZimport_read_group_field(OMobj_id mblock, int g, KimpSurface* s) {
    OMobj_id field = OMnull_obj;
    if (KZvacs_get_mblock_field(mblock, g + 6, &field) != 1) {
        report("KZvacs_get_mblock_field");
        return -1;
    }
    if (KZfunc_import_control_getin(field, s) != 1) {
        report("KZfunc_import_control_getin");
        return -1;
    }
    return 1;
}

namespace {

// Clears the group's slot and checks that its part count is 0 afterwards; grp is read again.
int clear_slot(OMobj_id mblock, int g, KimpGroup* grp) {
    if (KZvacs_set_mblock_init_seqno(mblock, g + 6) != 1) {
        report("KZvacs_set_mblock_init_seqno");
        return -1;
    }
    // The second read brings the working copy in line with the cleared block. Whatever the caller
    // still needs from the old parts must be copied out before this call.
    if (grp->read(mblock, g) != 1) return -1;
    if (grp->parts() != 0) {
        report("imp-group initialize error!");
        return -1;
    }
    return 1;
}

// The group made of the placed surface alone (an empty surface leaves it empty).
int only_part(KimpGroup& grp, const KimpSurface& s, const KimpPart& part, const char* label) {
    if (s.nnodes < 1 || s.ntri < 1) return 1;
    grp.put(0, part);
    name_or_default(grp.name(0), label, grp.g, 1);
    // Both copies of the count are set together, which is what the check in KimpGroup::read relies
    // on.
    grp.impgrp[grp.g - 1] = grp.ngroup = 1;
    return grp.write(s, true);
}

// Replaces part k (1-based) by the placed surface s; other k replace nothing. The group field is rebuilt.
int replace_part(KimpGroup& grp, const KimpSurface& old, int k, const KimpSurface& s, const KimpPart& part,
                 const char* name) {
    const int np = grp.parts();
    const bool hit = k >= 1 && k <= np;
    // Totals of the finished surface: the new sizes for part k and the stored sizes for the
    // others.
    long nodes = 0, tris = 0;
    for (int p = 0; p < np; ++p) {
        nodes += p == k - 1 ? s.nnodes : grp.nodearr[p];
        tris += p == k - 1 ? s.ntri : grp.shellarr[p];
    }
    if (nodes < 1 || tris < 1) {
        report("nnodes,ncells is under 1.");
        return -1;
    }
    KimpSurface out;
    // Reserving the totals here brings the large allocations forward, to a point where the group
    // hasn't been touched yet.
    try {
        out.coord.reserve(3 * static_cast<size_t>(nodes));
        out.tris.reserve(3 * static_cast<size_t>(tris));
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    // Where the current part starts in the old surface. These advance by the old sizes, even past
    // the replaced part.
    size_t in_node = 0, in_tri = 0;
    int shift = 0;  // how much lower the node indexes of parts after k stand
    for (int p = 0; p < np; ++p) {
        const int base = static_cast<int>(out.coord.size() / 3);
        // The sizes are taken before put overwrites them for the replaced part; the advance at the
        // end of the loop needs the old values.
        const size_t pn = static_cast<size_t>(grp.nodearr[p]), pt = static_cast<size_t>(grp.shellarr[p]);
        // The part table and the stored surface are separate data, so each slice is checked
        // against the surface before it is copied.
        if (in_node + pn > static_cast<size_t>(old.nnodes) || in_tri + pt > static_cast<size_t>(old.ntri)) {
            report(in_node + pn > static_cast<size_t>(old.nnodes) ? "un'match nnodes." : "un'match ncells.");
            return -1;
        }
        if (hit && p == k - 1) {
            out.coord.insert(out.coord.end(), s.coord.begin(), s.coord.end());
            // The new surface numbers its nodes from 0, so its indexes are raised by the nodes
            // already placed.
            for (int v : s.tris) out.tris.push_back(v + base);
            // This has to be worked out before put replaces the stored size. With parts of 4, 6
            // and 5 nodes and 9 new nodes for the second, shift is 6 - 9 = -3, and the third
            // part's first index goes from 10 to 13, which is 4 + 9. A larger replacement thus
            // raises the later indexes through a negative shift.
            shift = grp.nodearr[p] - s.nnodes;
            grp.put(p, part);
            set_name(grp.name(p), name);
        } else {
            out.coord.insert(out.coord.end(), old.coord.begin() + 3 * in_node, old.coord.begin() + 3 * (in_node + pn));
            const int lower = hit && p > k - 1 ? shift : 0;
            for (size_t i = 3 * in_tri; i < 3 * (in_tri + pt); ++i) out.tris.push_back(old.tris[i] - lower);
        }
        in_node += pn;
        in_tri += pt;
    }
    out.nnodes = static_cast<int>(out.coord.size() / 3);
    out.ntri = static_cast<int>(out.tris.size() / 3);
    // The number of parts is the same as before, so the group table needn't be stored.
    return grp.write(out, false);
}

}  // namespace

// Places the surface and appends it as the last part of group g. An invalid group number, a full
// part table or an empty surface changes nothing and returns 1.
int KZfunc_import_control_add(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, OMobj_id mblock,
                              const char* label) {
    if (!group_number(g)) return 1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    const int np = grp.parts();
    if (np >= KZIMP_NPART) return 1;
    KimpSurface old;
    // A group without parts has no surface to fetch, so old stays empty and the new part becomes
    // the whole surface.
    if (np > 0 && KZimport_read_group_field(mblock, g, &old) != 1) return -1;
    KimpSurface s;
    KimpPart part;
    if (KZfunc_import_control_surfrotin(base, offset, xform, &s, &part) != 1) {
        report("KZfunc_import_control_surfrotin");
        return -1;
    }
    if (s.nnodes < 1 || s.ntri < 1) return 1;
    KimpSurface out = std::move(old);
    try {
        // The offset is the node count before the append, so out.nnodes may only be raised after
        // this loop. With 100 nodes present, the triangle 0, 1, 2 becomes 100, 101, 102.
        for (int v : s.tris) out.tris.push_back(v + out.nnodes);
        out.coord.insert(out.coord.end(), s.coord.begin(), s.coord.end());
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    out.nnodes += s.nnodes;
    out.ntri += s.ntri;
    // np is the index of the first free row, while the default name counts from 1 and so uses np +
    // 1.
    grp.put(np, part);
    name_or_default(grp.name(np), label, g, np + 1);
    grp.impgrp[g - 1] = grp.ngroup = np + 1;
    return grp.write(out, true);
}

int KZfunc_import_control_del_all(int g, OMobj_id mblock) {
    if (!group_number(g)) return 1;
    if (KZvacs_set_mblock_init_seqno(mblock, g + 6) != 1) {
        report("KZvacs_set_mblock_init_seqno");
        return -1;
    }
    return 1;
}

// Removes part k, counted from 1, and rebuilds the surface from the others. An invalid or empty
// group returns 1 without a change.
int KZfunc_import_control_del_parts(int g, int k, OMobj_id mblock) {
    if (!group_number(g)) return 1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    const int np = grp.parts();
    if (np == 0) return 1;
    // Removing the only part would leave totals of zero, which the checks below reject, so this
    // case clears the whole slot instead.
    if (k == 1 && np == 1) {
        if (KZfunc_import_control_del_all(g, mblock) == 1) return 1;
        report("KZfunc_import_control_del_all");
        return -1;
    }
    // a number that names no part of the group removes nothing
    if (k < 1 || k > np) {
        report("nnodes,ncells is under 1.");
        return -1;
    }
    KimpSurface old;
    if (KZimport_read_group_field(mblock, g, &old) != 1) return -1;
    long nodes = 0, tris = 0;
    // The comma keeps both sums under the if, so part k is left out of each.
    for (int p = 0; p < np; ++p)
        if (p != k - 1) nodes += grp.nodearr[p], tris += grp.shellarr[p];
    if (nodes < 1 || tris < 1) {
        report("nnodes,ncells is under 1.");
        return -1;
    }
    // Together with the triangle check below, this proves that the sizes in the part table add up
    // to the stored surface, so the slices copied later stay inside it.
    if (nodes != old.nnodes - grp.nodearr[k - 1]) {
        report("un'match nnodes.");
        return -1;
    }
    if (tris != old.ntri - grp.shellarr[k - 1]) {
        report("un'match ncells.");
        return -1;
    }
    KimpSurface out;
    size_t in_node = 0, in_tri = 0;
    // Parts after the removed one lose this many nodes in front of them. With parts of 4, 6 and 5
    // nodes and k = 2, the third part's first index drops from 10 to 4.
    const int drop = grp.nodearr[k - 1];
    for (int p = 0; p < np; ++p) {
        const size_t pn = static_cast<size_t>(grp.nodearr[p]), pt = static_cast<size_t>(grp.shellarr[p]);
        if (p != k - 1) {
            out.coord.insert(out.coord.end(), old.coord.begin() + 3 * in_node, old.coord.begin() + 3 * (in_node + pn));
            const int lower = p > k - 1 ? drop : 0;
            for (size_t i = 3 * in_tri; i < 3 * (in_tri + pt); ++i) out.tris.push_back(old.tris[i] - lower);
        }
        in_node += pn;
        in_tri += pt;
    }
    out.nnodes = static_cast<int>(nodes);
    out.ntri = static_cast<int>(tris);
    // The rows are shifted only after the copy loop, which still needs the sizes in their old
    // order.
    grp.remove(k - 1);
    grp.impgrp[g - 1] = grp.ngroup = np - 1;
    return grp.write(out, true);
}

// Replaces everything in group g by one placed surface. The slot is cleared before the surface is
// made, so the old parts are gone whatever that yields.
int KZfunc_import_control_chg_all(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, OMobj_id mblock,
                                  const char* label) {
    if (!group_number(g)) return 1;
    KimpGroup grp;
    if (clear_slot(mblock, g, &grp) != 1) return -1;
    KimpSurface s;
    KimpPart part;
    if (KZfunc_import_control_surfrotin(base, offset, xform, &s, &part) != 1) {
        report("KZfunc_import_control_surfrotin");
        return -1;
    }
    return only_part(grp, s, part, label);
}

// Replaces part k by the placed surface. A group without parts gets it through add, and a group
// whose only part is meant goes through chg_all; the rest is rebuilt by replace_part.
int KZfunc_import_control_chg_parts(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, int k, OMobj_id mblock,
                                    const char* label) {
    if (!group_number(g)) return 1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    const int np = grp.parts();
    if (np == 0) {
        if (KZfunc_import_control_add(base, offset, xform, g, mblock, label) == 1) return 1;
        report("KZfunc_import_control_add");
        return -1;
    }
    if (k == 1 && np == 1) {
        if (KZfunc_import_control_chg_all(base, offset, xform, g, mblock, label) == 1) return 1;
        report("KZfunc_import_control_chg_all");
        return -1;
    }
    KimpSurface old;
    if (KZimport_read_group_field(mblock, g, &old) != 1) return -1;
    KimpSurface s;
    KimpPart part;
    if (KZfunc_import_control_surfrotin(base, offset, xform, &s, &part) != 1) {
        report("KZfunc_import_control_surfrotin");
        return -1;
    }
    // An empty surface leaves the group as it was, unlike chg_all, where the slot is already
    // cleared by then.
    if (s.nnodes < 1 || s.ntri < 1) return 1;
    return replace_part(grp, old, k, s, part, label);
}

int KZfunc_import_control_fitchg_all(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, OMobj_id mblock,
                                     const char* label) {
    if (!group_number(g)) return 1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    // The target is copied out before clear_slot, which empties the table and reads it again. Its
    // centre and local vectors are what the new surface is fitted to.
    const KimpPart target = grp.get(0);
    if (clear_slot(mblock, g, &grp) != 1) return -1;
    KimpSurface s;
    KimpPart part;
    if (KZfunc_import_control_surffitin(base, offset, xform, target.centre, target.localvec, &s, &part) != 1) {
        report("KZfunc_import_control_surffitin");
        return -1;
    }
    return only_part(grp, s, part, label);
}

// Like chg_parts, but the new surface takes over the centre and local vectors of the part it
// replaces. An empty group offers nothing to fit to and returns 1.
int KZfunc_import_control_fitchg_parts(OMobj_id base, OMobj_id offset, OMobj_id xform, int g, int k,
                                       OMobj_id mblock, const char* label) {
    if (!group_number(g)) return 1;
    KimpGroup grp;
    if (grp.read(mblock, g) != 1) return -1;
    const int np = grp.parts();
    if (np == 0) return 1;
    // In a group with one part, 0 and 1 both mean that part.
    if (np == 1 && (k == 0 || k == 1)) {
        if (KZfunc_import_control_fitchg_all(base, offset, xform, g, mblock, label) == 1) return 1;
        report("KZfunc_import_control_fitchg_all");
        return -1;
    }
    KimpSurface old;
    if (KZimport_read_group_field(mblock, g, &old) != 1) return -1;
    KimpSurface s;
    KimpPart part;
    // When k names no part, nothing below fills part, so it is given defaults before being passed
    // on.
    KZimport_part_default(&part);
    // only a part of the group gives a target; any other number replaces nothing
    if (k >= 1 && k <= np) {
        const KimpPart target = grp.get(k - 1);
        if (KZfunc_import_control_surffitin(base, offset, xform, target.centre, target.localvec, &s, &part) != 1) {
            report("KZfunc_import_control_surffitin");
            return -1;
        }
        if (s.nnodes < 1 || s.ntri < 1) return 1;
    }
    char name[21];
    // replace_part copies the name as it gets it, so an empty label is turned into the default
    // name here.
    name_or_default(name, label, g, k);
    return replace_part(grp, old, k, s, part, name);
}

// ---------------- update ----------------

namespace {

// A string parameter whole; false when it cannot be read.
bool get_str(OMobj_id obj, const char* name, std::string& out) {
    char* p = nullptr;
    // With a null pointer and a length of 0 the object manager allocates the string itself, so its
    // length isn't limited here and it has to be freed below. Freeing a null pointer after a
    // failure does nothing.
    const bool ok = OMget_name_str_val(obj, OMstr_to_name(name), &p, 0) == 1;
    out = ok && p ? p : "";
    std::free(p);
    return ok;
}

}  // namespace

// Reads the parameters, runs the step selected by mode if that mode's trigger fired, and refreshes
// the information output. Failed reads and failed steps return 0; a failure to write a result
// parameter back returns -1.
int KZimport_control_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const char* const kName = KZIMPORT_CONTROL_NAME;
    auto port = [&](const char* name) { return OMfind_subobj(obj, OMstr_to_name(name), OM_OBJ_RW); };
    const OMobj_id roi = port("roi_in"), base = port("surf_in"), offset = port("soff_in"), xform = port("mat_in");
    const OMobj_id mblock = port("iout"), out = port("out"), info = port("out_info");

    int grpno = 0, mode = 0, sub = 0;
    if (!KZmodule_get_int(kName, obj, "grpno", grpno) || !KZmodule_get_int(kName, obj, "mode", mode) ||
        !KZmodule_get_int(kName, obj, "sub_grpno", sub))
        return 0;
    // the trigger of each mode
    static const char* const kTrigger[7] = {"added", "chged1", "chged2", "deled", "reled", nullptr, "vissw"};
    // This order differs from the one in kTrigger, which is indexed by mode, so values are matched
    // by name and not by position.
    static const char* const kReadOrder[6] = {"added", "deled", "chged1", "chged2", "reled", "vissw"};
    int trig[6] = {};
    for (int i = 0; i < 6; ++i)
        if (!KZmodule_get_int(kName, obj, kReadOrder[i], trig[i])) return 0;
    std::string label_text;
    if (!get_str(obj, "imp_label", label_text)) {
        KZmodule_error_get(kName, "imp_label");
        return 0;
    }
    char label[21];
    // The label is cut to 20 characters here, so the steps receive it at the length a part name
    // can hold.
    set_name(label, label_text.c_str());

    bool fired = false;
    // The range test guards the table lookup. Mode 5 has no trigger, so it never runs a step.
    if (mode >= 0 && mode <= 6 && kTrigger[mode]) {
        int value = 0;
        for (int i = 0; i < 6; ++i)
            if (std::strcmp(kReadOrder[i], kTrigger[mode]) == 0) value = trig[i];
        fired = KZmodule_triggered(OMfind_subobj(obj, OMstr_to_name(kTrigger[mode]), OM_OBJ_RD), seq_num, value) != 0;
    }
    const KZmodule_own_writes own(obj);
    auto step = [&](int rc, const char* name) {
        if (rc == 1) return true;
        report(name);
        return false;
    };
    auto set_str = [&](const char* name, const char* value) {
        if (OMset_name_str_val(obj, OMstr_to_name(name), value) == 1) return true;
        KZmodule_error_set(kName, name);
        return false;
    };
    if (fired) {
        switch (mode) {
        case 0:
            if (!step(KZfunc_import_control_add(base, offset, xform, grpno, mblock, label), "KZfunc_import_control_add"))
                return 0;
            // The label is used up by a successful step; clearing it keeps the next part from
            // taking the same name. After a failed step it stays.
            if (!set_str("imp_label", "")) return -1;
            break;
        case 1:
            // A sub-group number of 0 addresses the whole group, any other number a single part.
            if (sub == 0
                    ? !step(KZfunc_import_control_chg_all(base, offset, xform, grpno, mblock, label),
                            "KZfunc_import_control_chg_all")
                    : !step(KZfunc_import_control_chg_parts(base, offset, xform, grpno, sub, mblock, label),
                            "KZfunc_import_control_chg_parts"))
                return 0;
            if (!set_str("imp_label", "")) return -1;
            break;
        case 2:
            // No split on 0 here: fitchg_parts handles it itself, as the only part of a group with
            // one part.
            if (!step(KZfunc_import_control_fitchg_parts(base, offset, xform, grpno, sub, mblock, label),
                      "KZfunc_import_control_fitchg_parts"))
                return 0;
            if (!set_str("imp_label", "")) return -1;
            break;
        case 3:
            if (sub == 0 ? !step(KZfunc_import_control_del_all(grpno, mblock), "KZfunc_import_control_del_all")
                         : !step(KZfunc_import_control_del_parts(grpno, sub, mblock), "KZfunc_import_control_del_parts"))
                return 0;
            break;
        case 4: {
            std::string tmpname;
            if (!get_str(obj, "tmpname", tmpname)) {
                KZmodule_error_get(kName, "tmpname");
                return 0;
            }
            char path[512] = "";
            float centre[3] = {0, 0, 0};
            // path, label and centre are filled by the call. label is reused as an output here, so
            // it no longer holds the user's text afterwards.
            const int rc = KZfunc_import_control_rel_parts(tmpname.c_str(), grpno, sub, mblock, path, label, centre);
            if (rc < 0) {
                report("KZfunc_import_control_rel_parts");
                return 0;
            }
            // Only a result of 1 delivers a part: its file, name and centre are then loaded into
            // the input parameters. Another non-negative result leaves them alone.
            if (rc == 1) {
                if (!KZmodule_set_int(kName, obj, "filemode", 1) || !set_str("impname", path) ||
                    !set_str("imp_label", label) || !KZmodule_set_real(kName, obj, "abs_x", centre[0]) ||
                    !KZmodule_set_real(kName, obj, "abs_y", centre[1]) ||
                    !KZmodule_set_real(kName, obj, "abs_z", centre[2]))
                    return -1;
            }
            break;
        }
        case 6:
            if (!step(KZfunc_import_control_vissw(grpno, mblock), "KZfunc_import_control_vissw")) return 0;
            break;
        default:
            break;
        }
    }
    // Runs on each update that gets this far, fired or not, and after the step, so the information
    // shows the block as the step left it.
    if (KZfunc_import_control_info(roi, base, mblock, mode, grpno, sub, out, info) != 1) {
        report("KZfunc_import_control_info");
        return 0;
    }
    return 1;
}
