// The whole-file record of the geometry upgrade: initialisation, release, the GEO130 writer, the clean-up after
// an upgrade from an old version, and the upgrade call that chooses the reader.
#include <cstring>
#include <string>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "files_internal.h"

void KZfiles_init_geomfile(KgeomFileData* geom) {
    // Zero counts and null pointers let KZfiles_free_geomfile run on the record even if a reader
    // stops before its first allocation.
    if (geom) std::memset(geom, 0, sizeof *geom);
}

// Needs a record that went through KZfiles_init_geomfile. It may follow
// KZfiles_convert_geom_clean, so some fields reach Kfree a second time; that is why the address of
// the field is passed.
void KZfiles_free_geomfile(KgeomFileData* geom) {
    if (!geom) return;
    KgeomFileBefore& b = geom->before;
    // the item count may come from a file that failed before the lists were allocated
    for (int32_t k = 0; b.list1 && b.list2 && k < b.nspeckey; ++k) {
        Kfree(&b.list1[k]);
        Kfree(&b.list2[k]);
    }
    Kfree(&b.kind2prop), Kfree(&b.coords), Kfree(&b.solist), Kfree(&b.sokind), Kfree(&b.shlist);
    Kfree(&b.shpairs), Kfree(&b.shkeylists), Kfree(&b.bprop), Kfree(&b.type), Kfree(&b.counts);
    // The two pointer arrays go after the loop above, which still needs them to reach the lists of
    // the items.
    Kfree(&b.list1), Kfree(&b.list2);
    KgeomFileAfter& a = geom->after;
    Kfree(&a.coords1), Kfree(&a.coords2), Kfree(&a.coords3), Kfree(&a.solist), Kfree(&a.soprop);
    Kfree(&a.shlist), Kfree(&a.shprop), Kfree(&a.ngapnd), Kfree(&a.ngapsh), Kfree(&a.gandlist);
    Kfree(&a.ganorm), Kfree(&a.gaarea), Kfree(&a.gashlist), Kfree(&a.ntouch), Kfree(&a.touchlist);
    Kfree(&a.sp_limit), Kfree(&a.trussnum), Kfree(&a.trusslist);
}

// Drops what an upgraded record does not keep: contact groups, sp_limit pairs and special-material
// items of type 2. It changes the record in place and keeps the order of the remaining items.
void KZfiles_convert_geom_clean(KgeomFileData* geom) {
    if (!geom) return;
    // no contact groups and no sp_limit pairs are carried over
    KgeomFileAfter& a = geom->after;
    Kfree(&a.ntouch), Kfree(&a.touchlist), Kfree(&a.sp_limit);
    // The counts must go to zero together with the arrays, since record_ok refuses a positive
    // count without its list.
    a.ntouchs[0] = a.ntouchs[1] = a.ntouchs[2] = 0;
    KgeomFileBefore& b = geom->before;
    if (!b.type) return;
    int removed = 0;
    // The index moves on only past a kept item, because a removal brings the next one into slot k.
    // Types 1, 2, 2, 4 become 1, 2, 4 and then 1, 4, both removals at k = 1.
    for (int32_t k = 0; k < b.nspeckey;) {
        if (b.type[k] != 2) {
            ++k;
            continue;
        }
        Kfree(&b.list1[k]);
        Kfree(&b.list2[k]);
        // Closes the gap by moving later items down one slot. The list pointers move, not their
        // contents; bprop and counts move in pairs.
        for (int32_t j = k; j + 1 < b.nspeckey; ++j) {
            b.bprop[2 * j] = b.bprop[2 * j + 2], b.bprop[2 * j + 1] = b.bprop[2 * j + 3];
            b.type[j] = b.type[j + 1];
            b.counts[2 * j] = b.counts[2 * j + 2], b.counts[2 * j + 1] = b.counts[2 * j + 3];
            b.list1[j] = b.list1[j + 1];
            b.list2[j] = b.list2[j + 1];
        }
        // After the shift the last slot repeats pointers held one slot lower, or those just
        // released if the last item was removed. Clearing it leaves one owner for each list.
        b.list1[b.nspeckey - 1] = nullptr;
        b.list2[b.nspeckey - 1] = nullptr;
        --b.nspeckey;
        ++removed;
    }
    // With no item left the five arrays are released too; record_ok asks for them only when
    // nspeckey is positive.
    if (removed && b.nspeckey == 0) {
        Kfree(&b.bprop), Kfree(&b.type), Kfree(&b.counts), Kfree(&b.list1), Kfree(&b.list2);
    }
}

namespace {

// An array of n x width values is there whenever it holds any.
template <class T>
bool present(const T* p, int64_t n, int width) {
    // The product is taken in 64 bits. Width 0, as for the lists of type 3, accepts a null pointer
    // whatever the count.
    return n >= 0 && (n * width == 0 || p != nullptr);
}

// Every list the writer takes is there for its count, and the groups' counts add up to their totals.
bool record_ok(const KgeomFileData& g) {
    const KgeomFileBefore& b = g.before;
    // Signs are tested first, because the writer turns these counts into size_t, where a negative
    // one would become huge.
    if (b.nnodes < 0 || b.nsolid < 0 || b.nshell < 0 || b.nkind < 0 || b.nshkey < 0 || b.nspeckey < 0) return false;
    if (!present(b.kind2prop, b.nkind, 1) || !present(b.coords, b.nnodes, 3) || !present(b.solist, b.nsolid, 4) ||
        !present(b.sokind, b.nsolid, 1) || !present(b.shlist, b.nshell, 3) || !present(b.shpairs, b.nshell, 2) ||
        !present(b.shkeylists, b.nshkey, 3))
        return false;
    if (b.nspeckey > 0 && (!b.bprop || !b.type || !b.counts || !b.list1 || !b.list2)) return false;
    for (int32_t k = 0; k < b.nspeckey; ++k) {
        const int t = b.type[k];
        // The type range is tested before the widths are used: spec_width gives 0 for an unknown
        // type, which would let missing lists pass.
        if (t < 0 || t > 4 || !present(b.list1[k], b.counts[2 * k], kz::files::spec_width(t, 0)) ||
            !present(b.list2[k], b.counts[2 * k + 1], kz::files::spec_width(t, 1)))
            return false;
    }
    // Without an analysis part the after record is neither tested here nor written.
    if (!g.reconst) return true;
    const KgeomFileAfter& a = g.after;
    for (int32_t v : {a.nnodes, a.nsolid, a.nrubb, a.nshell, a.ngaps[0], a.ngaps[1], a.ngaps[2], a.ntouchs[0],
                      a.ntouchs[1], a.ntouchs[2], a.ntruss[0], a.ntruss[1], a.nprop})
        if (v < 0) return false;
    if (!present(a.coords1, a.nnodes, 3) || !present(a.coords2, a.nnodes, 3) || !present(a.coords3, a.nnodes, 3) ||
        !present(a.solist, a.nsolid, 4) || !present(a.soprop, a.nsolid, 1) || !present(a.shlist, a.nshell, 3) ||
        !present(a.shprop, a.nshell, 1) || !present(a.ngapnd, a.ngaps[2], 1) || !present(a.ngapsh, a.ngaps[2], 1) ||
        !present(a.gandlist, a.ngaps[0], 2) || !present(a.ganorm, a.ngaps[0], 3) || !present(a.gaarea, a.ngaps[0], 2) ||
        !present(a.gashlist, a.ngaps[1], 6) || !present(a.ntouch, a.ntouchs[1], 2) ||
        !present(a.touchlist, a.ntouchs[0], 3) || !present(a.sp_limit, a.ntouchs[2], 2) ||
        !present(a.trussnum, a.ntruss[1], 1) || !present(a.trusslist, a.ntruss[0], 2))
        return false;
    // The writer finds the start of a group by adding up the counts before it, so a sum above the
    // total would read past the array. Groups of 2 and 3 gap nodes need ngaps[0] = 5. The sums are
    // 64-bit to hold many large counts.
    int64_t nd = 0, sh = 0, tc = 0, tr = 0;
    for (int32_t k = 0; k < a.ngaps[2]; ++k) {
        if (a.ngapnd[k] < 0 || a.ngapsh[k] < 0) return false;
        nd += a.ngapnd[k], sh += a.ngapsh[k];
    }
    for (int32_t k = 0; k < a.ntouchs[1]; ++k) {
        if (a.ntouch[2 * k] < 0 || a.ntouch[2 * k + 1] < 0) return false;
        tc += int64_t{a.ntouch[2 * k]} + a.ntouch[2 * k + 1];
    }
    for (int32_t k = 0; k < a.ntruss[1]; ++k) {
        if (a.trussnum[k] < 0) return false;
        tr += a.trussnum[k];
    }
    return nd == a.ngaps[0] && sh == a.ngaps[1] && tc == a.ntouchs[0] && tr == a.ntruss[0];
}

}  // namespace

int KZfiles_write_geomfile(const char* name, const KgeomFileData* geom) {
    // The whole record is tested before the file is opened, so a refused record leaves nothing
    // half written.
    if (!name || !geom || !record_ok(*geom)) return -1;
    kz::AtomicFile f(name);
    if (!f.is_open()) return -1;
    kz::BinWriter w(f.handle());
    const KgeomFileBefore& b = geom->before;
    // The magic is taken from the record, not from a constant: the upgrade reader must have set
    // it, as a freshly initialised record holds eight zero bytes.
    w.bytes(geom->magic, 8);
    // Any non-zero flag is written as 1, because geom_to_after accepts only 0 and 1.
    w.i32(geom->reconst ? 1 : 0);
    const int32_t counts[6] = {b.nnodes, b.nsolid, b.nshell, b.nkind, b.nshkey, b.nspeckey};
    w.i32s(counts, 6);
    w.i32s(b.kind2prop, size_t(b.nkind));
    w.f32s(b.coords, 3 * size_t(b.nnodes));
    w.i32s(b.solist, 4 * size_t(b.nsolid));
    w.i32s(b.sokind, size_t(b.nsolid));
    w.i32s(b.shlist, 3 * size_t(b.nshell));
    w.i32s(b.shpairs, 2 * size_t(b.nshell));
    w.i32s(b.shkeylists, 3 * size_t(b.nshkey));
    w.f64s(b.centre, 3);
    w.f64s(b.matrix, 16);
    for (int32_t k = 0; k < b.nspeckey; ++k) {
        const int t = b.type[k];
        w.i32s(b.bprop + 2 * k, 2);
        w.i32(t);
        w.i32s(b.counts + 2 * k, 2);
        // The count is widened to size_t before the multiplication. A width of 0 writes no values,
        // matching the skip in geom_skip_spec_items.
        w.i32s(b.list1[k], size_t(b.counts[2 * k]) * kz::files::spec_width(t, 0));
        w.i32s(b.list2[k], size_t(b.counts[2 * k + 1]) * kz::files::spec_width(t, 1));
    }
    if (geom->reconst) {
        const KgeomFileAfter& a = geom->after;
        const int32_t head[4] = {a.nnodes, a.nsolid, a.nrubb, a.nshell};
        w.i32s(head, 4);
        w.i32s(a.ngaps, 3);
        w.i32s(a.ntouchs, 3);
        w.i32s(a.ntruss, 2);
        w.i32(a.nprop);
        // The order of the tables is part of the format: the solid ones must fall on places 0, 2
        // and 4, where geom_repair_single_group and geom_fill_info look for them.
        for (const int32_t* t : {a.bones_solid, a.bones_shell, a.others_solid, a.others_shell, a.rubb_solid})
            w.i32s(t, 10);
        for (const float* c : {a.coords1, a.coords2, a.coords3}) w.f32s(c, 3 * size_t(a.nnodes));
        w.i32s(a.solist, 4 * size_t(a.nsolid));
        w.i32s(a.soprop, size_t(a.nsolid));
        if (a.nshell > 0) {
            w.i32s(a.shlist, 3 * size_t(a.nshell));
            w.i32s(a.shprop, size_t(a.nshell));
        }
        // nd and sh are the entries before group k. They are advanced before k is, so they add the
        // counts of the group just written. With ngapnd 2 and 3 the second group starts at
        // gandlist + 4 and ganorm + 6.
        for (int64_t k = 0, nd = 0, sh = 0; k < a.ngaps[2]; nd += a.ngapnd[k], sh += a.ngapsh[k], ++k) {
            w.i32(a.ngapnd[k]);
            w.i32(a.ngapsh[k]);
            w.i32s(a.gandlist + 2 * nd, 2 * size_t(a.ngapnd[k]));
            w.f32s(a.ganorm + 3 * nd, 3 * size_t(a.ngapnd[k]));
            w.f32s(a.gaarea + 2 * nd, 2 * size_t(a.ngapnd[k]));
            w.i32s(a.gashlist + 6 * sh, 6 * size_t(a.ngapsh[k]));
        }
        // Both lists of a contact group lie next to each other in touchlist, so one offset
        // advances by both counts. After a group of 3 and 4 entries the next starts at entry 7,
        // value 21.
        for (int64_t k = 0, at = 0; k < a.ntouchs[1]; at += a.ntouch[2 * k] + a.ntouch[2 * k + 1], ++k) {
            w.i32s(a.ntouch + 2 * k, 2);
            w.i32s(a.touchlist + 3 * at, 3 * (size_t(a.ntouch[2 * k]) + size_t(a.ntouch[2 * k + 1])));
        }
        w.i32s(a.sp_limit, 2 * size_t(a.ntouchs[2]));
        for (int64_t k = 0, at = 0; k < a.ntruss[1]; at += a.trussnum[k], ++k) {
            w.i32(a.trussnum[k]);
            w.i32s(a.trusslist + 2 * at, 2 * size_t(a.trussnum[k]));
        }
        kz::write_bone_axes(w, a.axis_calc, a.axis);
    }
    // The commit is reached only when the writer reports no error, so a failed write is not put in
    // place.
    return w.ok() && f.commit() ? 1 : -1;
}

// Returns 1 when the file already is GEO130 or was upgraded, 0 when it cannot be opened and -1 for
// everything else. The readers fill one record, which is then written back under the same path.
int KZfiles_convert_geom(int edition, const char* base) {
    char path[KZ_PATH_LEN] = {};
    if (KZfutil_get_filname(base, ".geom", path) != 1) return -1;
    char magic[8] = {};
    {
        // The inner block ends the life of this reader before the file is written again under the
        // same path.
        kz::BinReader r;
        if (!r.open(path)) return 0;
        if (!r.bytes(magic, 8)) return -1;
    }
    static const char* const known[] = {"GEO3.4", "GEO5.0", "GEO5.2", "GEO6.0", "GEO6.1",
                                        "GEO6.2", "GEO7.0", "GEO8.0", "GEO100", "GEO130"};
    int v = -1;
    // Only the first six characters are compared, and the position in the table becomes the
    // version index: GEO6.1 gives 4 and so case 4 below.
    for (int k = 0; k < 10 && v < 0; ++k)
        if (std::strncmp(magic, known[k], 6) == 0) v = k;
    if (v == 9) return 1;
    if (v < 3) return -1;  // GEO3.4 to GEO5.2 and unknown magics are not upgraded
    KgeomFileData geom;
    // Done before a reader is chosen, so the release at the end also works on a record that was
    // filled in part.
    KZfiles_init_geomfile(&geom);
    int res = -1;
    switch (v) {
        case 3: res = KZfiles_convert_geom_v60(edition, base, &geom); break;
        case 4: res = KZfiles_convert_geom_v61(base, &geom); break;
        // GEO6.2 and GEO7.0 share one reader, told apart by the last argument.
        case 5: res = KZfiles_convert_geom_v62_70(base, &geom, 62); break;
        case 6: res = KZfiles_convert_geom_v62_70(base, &geom, 70); break;
        case 7: res = KZfiles_convert_geom_v80(base, &geom); break;
        default: res = KZfiles_convert_geom_v100(base, &geom); break;
    }
    // Index 8, GEO100, keeps its contact groups, sp_limit pairs and type 2 items; the older
    // versions lose them here.
    if (res == 1 && v != 8) KZfiles_convert_geom_clean(&geom);
    if (res == 1) res = KZfiles_write_geomfile(path, &geom);
    // Runs after a failure as well, since the reader may have allocated some lists before it gave
    // up.
    KZfiles_free_geomfile(&geom);
    return res == 1 ? 1 : -1;
}
