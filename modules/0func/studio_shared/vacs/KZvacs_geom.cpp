// Geometry groups of the meshed model (before material assignment) and of the analysis model.
#include <cstdlib>
#include <vector>

#include "filter/KZfilter.h"
#include "misc/KZmisc.h"
#include "KZvacs.h"
#include "KZvacs_io.h"

using kz::vacs::Io;

namespace {

// Lets const input reach Io, which takes plain pointers for reading and writing alike. Apply it
// only where Io is opened for writing the object, otherwise the caller's const data would be
// overwritten.
template <typename T>
T* w(const T* p) {
    return const_cast<T*>(p);
}

// Keeps the seven count fields in one place for both directions. The setter passes addresses of
// its own by-value arguments, the getter those of the caller.
int before_param(OMobj_id obj, bool set, int* nnodes, int* nsolid, int* nshell, int* nkind, int* nneighb,
                 int* nshkey, int* nspeckey) {
    Io io(obj, set);
    io.i("nnodes", nnodes).i("nsolid", nsolid).i("nshell", nshell).i("nkind", nkind).i("nneighb", nneighb);
    return io.i("nshkey", nshkey).i("nspeckey", nspeckey).result();
}

// Has to name each count field that appears in the table of spec_type. One left out would keep its
// old value when an entry changes type.
const char* const kSpecCounts[8] = {"type0_val",  "type1n_val", "type1c_val", "type2m_val",
                                    "type2s_val", "type3_val",  "type4e_val", "type4n_val"};

// Describes where an entry of one type keeps its counts and lists. The widths are not used for
// access here; they are handed to the caller as they stand.
struct SpecType {
    const char* count1;
    const char* count2;  // null: none
    const char* list1;   // null: none
    const char* list2;
    int width1, width2;
    bool lists_by_count2;  // type 4: both lists only when the second count is at least 1
};

// The type number is the row index, so the order of the rows matters. Numbers outside 0 to 4 give
// null, which spec_value turns into -1.
const SpecType* spec_type(int type) {
    static const SpecType kTypes[5] = {
        {"type0_val", nullptr, "type0_list", nullptr, 1, 0, false},
        {"type1n_val", "type1c_val", "type1n_list", "type1c_list", 1, 3, false},
        {"type2m_val", "type2s_val", "type2m_list", "type2s_list", 3, 3, false},
        {"type3_val", nullptr, nullptr, nullptr, 0, 0, false},
        {"type4e_val", "type4n_val", "type4n_list", "type4m_list", 2, 1, true},
    };
    return type >= 0 && type < 5 ? &kTypes[type] : nullptr;
}

// Zeroes the counts of all types, not just the current one, so that nothing remains from an
// earlier type of the same entry.
int clear_counts(Io& io) {
    int zero = 0;
    for (const char* c : kSpecCounts) io.i(c, &zero);
    return io.ok() ? K_SUCCESS : -1;
}

// Reads (get) or writes (set) the counts of an entry and hands out its lists.
int spec_value(OMobj_id obj, int i, bool set, int* count1, int* count2, int* width1, int* width2, int** list1,
               int** list2, bool lists) {
    // Cleared before anything can fail, so a list that is not requested, or not reached, comes
    // back as null. KZvacs_get_geom_before_specnum passes no list pointers at all, hence the
    // checks.
    if (list1) *list1 = nullptr;
    if (list2) *list2 = nullptr;
    Io io(kz::vacs::element(obj, "spec", i, set), set);
    // Must run before the new counts are written further down, or it would wipe them.
    if (set) KZ_TRY(clear_counts(io));
    int type = -1;
    // When setting, io would write the -1 out instead of fetching the type, so a second Io on the
    // same element reads it. The type must therefore have been stored beforehand, by
    // KZvacs_set_geom_before_spec_param or the init call.
    if (set) {
        Io rd(io.obj(), false);
        KZ_TRY(rd.i("type", &type).result());
    } else {
        KZ_TRY(io.i("type", &type).result());
    }
    const SpecType* t = spec_type(type);
    // An unknown type fails here. In the set direction the old counts have already been zeroed by
    // then.
    if (!t) return -1;
    io.i(t->count1, count1);
    // Types 0 and 3 have no second count and leave count2 alone, which is why the public getters
    // zero it first.
    if (t->count2) io.i(t->count2, count2);
    KZ_TRY(io.result());
    if (width1) *width1 = t->width1;
    if (width2) *width2 = t->width2;
    // Type 3 has a count but no lists, so it ends here with success and null list pointers.
    if (!lists || !t->list1) return K_SUCCESS;
    if (t->lists_by_count2) {
        // The first count plays no part for this type: with counts 6 and 0 neither list is
        // requested, with 6 and 2 both are.
        if (*count2 >= 1) io.p(t->list1, list1).p(t->list2, list2);
    } else {
        // Here each list depends on its own count. Type 1 with counts 5 and 0 yields the first
        // list and leaves the second null.
        if (*count1 >= 1) io.p(t->list1, list1);
        if (t->list2 && *count2 >= 1) io.p(t->list2, list2);
    }
    return io.result();
}

// Five arrays of exactly 10 ints each, so the caller must supply full arrays in both directions.
int after_items(OMobj_id obj, bool set, int* a, int* b, int* c, int* d, int* e) {
    Io io(obj, set);
    io.a("bones_solid", a, 10).a("bones_shell", b, 10).a("others_solid", c, 10).a("others_shell", d, 10);
    return io.a("rubb_solid", e, 10).result();
}

int gap_value(OMobj_id obj, int i, bool set, int* ngapnd, int* ngapsh, int** gandlist, float** ganorm,
              float** gaarea, int** gashlist) {
    *gandlist = nullptr, *ganorm = nullptr, *gaarea = nullptr, *gashlist = nullptr;
    Io io(kz::vacs::element(obj, "gapgrp", i, set), set);
    // The counts go first because they decide which lists are requested. With ngapnd 4 and ngapsh
    // 0 the caller gets the three node arrays, while gashlist stays null.
    KZ_TRY(io.i("ngapnd", ngapnd).i("ngapsh", ngapsh).result());
    if (*ngapnd > 0) io.p("gandlist", gandlist).p("ganorm", ganorm).p("gaarea", gaarea);
    if (io.ok() && *ngapsh < 1) return io.result();
    io.p("gashlist", gashlist);
    return io.result();
}

int touch_value(OMobj_id obj, int i, bool set, int* ntouch, int** mlist, int** slist) {
    *mlist = nullptr, *slist = nullptr;
    Io io(kz::vacs::element(obj, "touchgrp", i, set), set);
    // ntouch[0] governs the touchmlist array and ntouch[1] the touchslist array; a count below 1
    // leaves the matching pointer null on success.
    KZ_TRY(io.a("ntouch", ntouch, 2).result());
    if (ntouch[0] > 0) io.p("touchmlist", mlist);
    if (io.ok() && ntouch[1] < 1) return io.result();
    io.p("touchslist", slist);
    return io.result();
}

int truss_value(OMobj_id obj, int i, bool set, int* trussnum, int** list) {
    *list = nullptr;
    Io io(kz::vacs::element(obj, "trussgrp", i, set), set);
    KZ_TRY(io.i("trussnum", trussnum).result());
    // An empty group succeeds with a null list, so callers should test the count before using it.
    if (*trussnum >= 1) io.p("trusslist", list);
    return io.result();
}

}  // namespace

int KZvacs_get_geom_before_param(OMobj_id obj, int* nnodes, int* nsolid, int* nshell, int* nkind, int* nneighb,
                                 int* nshkey, int* nspeckey) {
    return before_param(obj, false, nnodes, nsolid, nshell, nkind, nneighb, nshkey, nspeckey);
}
int KZvacs_set_geom_before_param(OMobj_id obj, int nnodes, int nsolid, int nshell, int nkind, int nneighb,
                                 int nshkey, int nspeckey) {
    return before_param(obj, true, &nnodes, &nsolid, &nshell, &nkind, &nneighb, &nshkey, &nspeckey);
}
int KZvacs_getp_geom_before_kind2prop(OMobj_id obj, int** p) { return Io(obj, false).p("kind2prop", p).result(); }
// p receives the array to fill, as KZvacs_set_geom_before_shkeylists does with its keys; that
// function hands such arrays back through KZvacs_free_array.
int KZvacs_setp_geom_before_kind2prop(OMobj_id obj, int** p) { return Io(obj, true).p("kind2prop", p).result(); }
int KZvacs_getp_geom_before_sokind(OMobj_id obj, int** p) { return Io(obj, false).p("sokind", p).result(); }
int KZvacs_setp_geom_before_sokind(OMobj_id obj, int** p) { return Io(obj, true).p("sokind", p).result(); }
int KZvacs_getp_geom_before_shkind(OMobj_id obj, int** p) { return Io(obj, false).p("shkind", p).result(); }
int KZvacs_setp_geom_before_shkind(OMobj_id obj, int** p) { return Io(obj, true).p("shkind", p).result(); }
int KZvacs_getp_geom_before_shneighbor(OMobj_id obj, int** p) { return Io(obj, false).p("shneighbor", p).result(); }
int KZvacs_setp_geom_before_shneighbor(OMobj_id obj, int** p) { return Io(obj, true).p("shneighbor", p).result(); }
int KZvacs_getp_geom_before_shkeylists(OMobj_id obj, int** p) { return Io(obj, false).p("shkeylists", p).result(); }
int KZvacs_setp_geom_before_shkeylists(OMobj_id obj, int** p) { return Io(obj, true).p("shkeylists", p).result(); }

int KZvacs_get_geom_before_matrix(OMobj_id obj, double* centre, double* matrix) {
    return Io(obj, false).a("centre", centre, 3).a("matrix", matrix, 16).result();
}
int KZvacs_set_geom_before_matrix(OMobj_id obj, const double* centre, const double* matrix) {
    return Io(obj, true).a("centre", w(centre), 3).a("matrix", w(matrix), 16).result();
}

int KZvacs_get_geom_before_spec_param(OMobj_id obj, int i, int* bprop, int* type) {
    return Io(kz::vacs::element(obj, "spec", i, false), false).a("bprop", bprop, 2).i("type", type).result();
}
int KZvacs_set_geom_before_spec_param(OMobj_id obj, int i, const int* bprop, int type) {
    return Io(kz::vacs::element(obj, "spec", i, true), true).a("bprop", w(bprop), 2).i("type", &type).result();
}

// Returns an entry to type 0 with zero bprop and no counts. This also gives spec_value a valid
// type to read.
int KZvacs_set_geom_before_spec_init(OMobj_id obj, int i) {
    int zero2[2] = {0, 0}, type = 0;
    Io io(kz::vacs::element(obj, "spec", i, true), true);
    io.a("bprop", zero2, 2).i("type", &type);
    return clear_counts(io);
}

int KZvacs_get_geom_before_specnum(OMobj_id obj, int i, int* count1, int* count2, int* width1, int* width2) {
    *count1 = *count2 = *width1 = *width2 = 0;
    // The null list pointers are allowed because the last argument, false, stops spec_value before
    // it would use them.
    KZ_TRY(spec_value(obj, i, false, count1, count2, width1, width2, nullptr, nullptr, false));
    if (*width1 == 2) *width2 = 0;  // the count function reports no second width for trusses
    return K_SUCCESS;
}

int KZvacs_getp_geom_before_spec_value(OMobj_id obj, int i, int* count1, int* count2, int* width1, int* width2,
                                       int** list1, int** list2) {
    *count1 = *count2 = *width1 = *width2 = 0;
    return spec_value(obj, i, false, count1, count2, width1, width2, list1, list2, true);
}

int KZvacs_setp_geom_before_spec_value(OMobj_id obj, int i, int count1, int count2, int** list1, int** list2) {
    // The counts are written from local copies, and the widths are of no interest here, so null is
    // passed for them. The lists come back as arrays to fill.
    return spec_value(obj, i, true, &count1, &count2, nullptr, nullptr, list1, list2, true);
}

// Rebuilds shkeylists from the kind and neighbour of each shell: the pairs go through a hash
// table, the resulting number is stored as nshkey, and each pair is written out as three ints.
int KZvacs_set_geom_before_shkeylists(OMobj_id obj) {
    int nnodes, nsolid, nshell, nkind, nneighb, nshkey, nspeckey;
    KZ_TRY(KZvacs_get_geom_before_param(obj, &nnodes, &nsolid, &nshell, &nkind, &nneighb, &nshkey, &nspeckey));
    // Without nodes or shells there is nothing to build; the stored key count and list are left as
    // they are.
    if (nnodes < 1 || nshell < 1) return 0;
    // The loop below pairs shkind[k] with shneighbor[k], so there must be one neighbour entry per
    // shell.
    if (nneighb != nshell) return -1;
    int* shkind = nullptr;
    int* shneighbor = nullptr;
    KZ_TRY(KZvacs_setp_geom_before_shkind(obj, &shkind));
    if (KZvacs_setp_geom_before_shneighbor(obj, &shneighbor) != K_SUCCESS) {
        // The first array is already held at this point and must be released before leaving.
        KZvacs_free_array(shkind);
        return -1;
    }
    // nshell is a separate field and says nothing certain about the arrays, so their real lengths
    // are fetched before they are indexed up to nshell - 1.
    xp_long nk = 0, nn = 0;
    OMget_array_size_n(OMfind_subobj(obj, OMstr_to_name("shkind"), OM_OBJ_RD), &nk);
    OMget_array_size_n(OMfind_subobj(obj, OMstr_to_name("shneighbor"), OM_OBJ_RD), &nn);
    bool good = nk >= nshell && nn >= nshell;
    // the table's bucket is the kind modulo 100: a negative kind has no bucket
    for (int k = 0; good && k < nshell; ++k)
        if (shkind[k] < 0) good = false;
    KfilterHash table;
    // Done even when good is already false, so that the single KZfilter_hash_free below has an
    // initialised table on both paths.
    KZfilter_hash_init(&table);
    for (int k = 0; good && k < nshell; ++k) {
        // Kind first, neighbour second; the output triples keep this order.
        const int pair[2] = {shkind[k], shneighbor[k]};
        if (KZfilter_hash_add_key(pair, -1, &table) < 0) good = false;
    }
    int n = 0;
    int* pairs = nullptr;
    if (good && KZfilter_hash_count_key(&table, &n, &pairs) != K_SUCCESS) good = false;
    // From here on only pairs is needed. Both arrays and the table are released before good is
    // tested, so the failure return leaves none of them held.
    KZvacs_free_array(shkind);
    KZvacs_free_array(shneighbor);
    KZfilter_hash_free(&table);
    if (!good) return -1;
    // Writes back the values read at the start with nshkey replaced by n. This precedes the
    // request for the key array, whose length is then checked against the new count.
    int result = KZvacs_set_geom_before_param(obj, nnodes, nsolid, nshell, nkind, nneighb, n, nspeckey);
    int* keys = nullptr;
    if (result == K_SUCCESS) result = KZvacs_setp_geom_before_shkeylists(obj, &keys);
    if (result == K_SUCCESS) {
        xp_long nkeys = 0;
        OMget_array_size_n(OMfind_subobj(obj, OMstr_to_name("shkeylists"), OM_OBJ_RD), &nkeys);
        // Each key takes three ints, so 2 keys need at least 6. A shorter array is refused instead
        // of being overrun.
        if (nkeys >= static_cast<xp_long>(n) * 3) {
            // Spreads pairs into triples: for n = 2, pairs of 2, 7, 5, 1 become keys of 2, 7, -1,
            // 5, 1, -1.
            for (int j = 0; j < n; ++j) {
                keys[3 * j] = pairs[2 * j];
                keys[3 * j + 1] = pairs[2 * j + 1];
                keys[3 * j + 2] = -1;
            }
        } else {
            result = -1;
        }
        // Released whether or not it was long enough to be filled.
        KZvacs_free_array(keys);
    }
    // Reached on success and after a failed write alike, so do not add a return between the count
    // call and this line. Freeing null is harmless.
    std::free(pairs);
    return result == K_SUCCESS ? K_SUCCESS : -1;
}

// ---- analysis model ----

int KZvacs_get_geom_after_changed(OMobj_id obj, int* changed) { return Io(obj, false).i("changed", changed).result(); }
// The way to reset the mark, since KZvacs_set_geom_after_param can only raise it.
int KZvacs_set_geom_after_changed(OMobj_id obj, int changed) { return Io(obj, true).i("changed", &changed).result(); }

int KZvacs_get_geom_after_param(OMobj_id obj, int* nnodes, int* nsolid, int* nrubb, int* nshell, int* ngaps,
                                int* ntouchs, int* nprop) {
    Io io(obj, false);
    io.i("nnodes", nnodes).i("nsolid", nsolid).i("nrubb", nrubb).i("nshell", nshell).i("nprop", nprop);
    return io.a("ngaps", ngaps, 3).a("ntouchs", ntouchs, 3).result();
}

int KZvacs_set_geom_after_param(OMobj_id obj, int nnodes, int nsolid, int nrubb, int nshell, const int* ngaps,
                                const int* ntouchs, int nprop) {
    // Every write of the parameters also marks the model as changed, even if the values are the
    // same as before. The matching getter does not report this mark.
    int changed = 1;
    Io io(obj, true);
    io.i("changed", &changed).i("nnodes", &nnodes).i("nsolid", &nsolid).i("nrubb", &nrubb).i("nshell", &nshell);
    return io.i("nprop", &nprop).a("ngaps", w(ngaps), 3).a("ntouchs", w(ntouchs), 3).result();
}

int KZvacs_get_geom_after_truss_param(OMobj_id obj, int* ntruss) { return Io(obj, false).a("ntruss", ntruss, 2).result(); }
// ntruss holds two ints and is kept apart from the main parameters, so writing it does not touch
// the changed mark.
int KZvacs_set_geom_after_truss_param(OMobj_id obj, const int* ntruss) {
    return Io(obj, true).a("ntruss", w(ntruss), 2).result();
}

int KZvacs_get_geom_after_items(OMobj_id obj, int* bones_solid, int* bones_shell, int* others_solid,
                                int* others_shell, int* rubb_solid) {
    return after_items(obj, false, bones_solid, bones_shell, others_solid, others_shell, rubb_solid);
}
int KZvacs_set_geom_after_items(OMobj_id obj, const int* bones_solid, const int* bones_shell,
                                const int* others_solid, const int* others_shell, const int* rubb_solid) {
    return after_items(obj, true, w(bones_solid), w(bones_shell), w(others_solid), w(others_shell), w(rubb_solid));
}

int KZvacs_getp_geom_after_soprop(OMobj_id obj, int** p) { return Io(obj, false).p("soprop", p).result(); }
int KZvacs_setp_geom_after_soprop(OMobj_id obj, int** p) { return Io(obj, true).p("soprop", p).result(); }
int KZvacs_getp_geom_after_shprop(OMobj_id obj, int** p) { return Io(obj, false).p("shprop", p).result(); }
int KZvacs_setp_geom_after_shprop(OMobj_id obj, int** p) { return Io(obj, true).p("shprop", p).result(); }
int KZvacs_getp_geom_after_splimit(OMobj_id obj, int** p) { return Io(obj, false).p("sp_limit", p).result(); }
int KZvacs_setp_geom_after_splimit(OMobj_id obj, int** p) { return Io(obj, true).p("sp_limit", p).result(); }

int KZvacs_get_geom_after_gapnum(OMobj_id obj, int i, int* ngapnd, int* ngapsh) {
    *ngapnd = *ngapsh = 0;
    // Reads the two counts without asking for any array, so there is nothing for the caller to
    // release.
    return Io(kz::vacs::element(obj, "gapgrp", i, false), false).i("ngapnd", ngapnd).i("ngapsh", ngapsh).result();
}
int KZvacs_getp_geom_after_gapvalue(OMobj_id obj, int i, int* ngapnd, int* ngapsh, int** gandlist, float** ganorm,
                                    float** gaarea, int** gashlist) {
    *ngapnd = *ngapsh = 0;
    return gap_value(obj, i, false, ngapnd, ngapsh, gandlist, ganorm, gaarea, gashlist);
}
int KZvacs_setp_geom_after_gapvalue(OMobj_id obj, int i, int ngapnd, int ngapsh, int** gandlist, float** ganorm,
                                    float** gaarea, int** gashlist) {
    // Because the counts are written before the arrays are requested, pass the final sizes here
    // and fill the returned arrays afterwards.
    return gap_value(obj, i, true, &ngapnd, &ngapsh, gandlist, ganorm, gaarea, gashlist);
}

int KZvacs_get_geom_after_touchnum(OMobj_id obj, int i, int* ntouch) {
    ntouch[0] = ntouch[1] = 0;
    return Io(kz::vacs::element(obj, "touchgrp", i, false), false).a("ntouch", ntouch, 2).result();
}
int KZvacs_getp_geom_after_touchvalue(OMobj_id obj, int i, int* ntouch, int** touchmlist, int** touchslist) {
    // Both entries are cleared up front, so a lookup that stores nothing leaves counts of 0 and
    // not stale ones.
    ntouch[0] = ntouch[1] = 0;
    return touch_value(obj, i, false, ntouch, touchmlist, touchslist);
}
int KZvacs_setp_geom_after_touchvalue(OMobj_id obj, int i, const int* ntouch, int** touchmlist, int** touchslist) {
    // Copied because touch_value takes a writable pointer; the caller's array stays const without
    // a cast.
    int n[2] = {ntouch[0], ntouch[1]};
    return touch_value(obj, i, true, n, touchmlist, touchslist);
}

int KZvacs_get_geom_after_trussnum(OMobj_id obj, int i, int* trussnum) {
    *trussnum = 0;
    return Io(kz::vacs::element(obj, "trussgrp", i, false), false).i("trussnum", trussnum).result();
}
int KZvacs_getp_geom_after_trussvalue(OMobj_id obj, int i, int* trussnum, int** trusslist) {
    *trussnum = 0;
    return truss_value(obj, i, false, trussnum, trusslist);
}
int KZvacs_setp_geom_after_trussvalue(OMobj_id obj, int i, int trussnum, int** trusslist) {
    // With trussnum below 1 the count is still stored, and trusslist comes back null.
    return truss_value(obj, i, true, &trussnum, trusslist);
}
