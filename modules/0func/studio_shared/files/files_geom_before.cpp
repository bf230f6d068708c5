// The part of a geometry file before material assignment into a kit field and the geometry-before group.
#include <cstring>
#include <vector>

#include "calc/KZcalc_mat.h"
#include "KZfiles.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

// List items of a special-material item, by type: (first list, second list).
const char* const kSpecLists[5][2] = {{"type0_list", nullptr},
                                      {"type1n_list", "type1c_list"},
                                      {"type2m_list", "type2s_list"},
                                      {nullptr, nullptr},
                                      {"type4n_list", "type4m_list"}};

// Checks n against the bytes left before resizing, so a damaged count fails here instead of
// causing a huge allocation.
bool read_ints(BinReader& r, std::vector<int32_t>& v, int64_t n) {
    if (!r.fits(n, 4)) return false;
    v.resize(static_cast<size_t>(n));
    return r.i32s(v.data(), v.size());
}

// Copies n values (from src, with a stride) into an array the store hands out through setp.
bool put(OMobj_id grp, const char* name, int (*setp)(OMobj_id, int**), const int32_t* src, int64_t n,
         int stride = 1) {
    // An empty array counts as success and the store is not asked for one.
    if (n <= 0) return true;
    int* p = nullptr;
    const bool ok = setp(grp, &p) == 1 && p && holds(grp, name, n);
    // With stride 2, entries 0, 1, 2 come from src[0], src[2], src[4]; a caller that passes src +
    // 1 gets the other half of each pair.
    if (ok)
        for (int64_t k = 0; k < n; ++k) p[k] = src[k * stride];
    KZvacs_free_array(p);
    return ok;
}

// Puts zero counts, a zero centre and a freshly initialised matrix into the group, so that a read
// failing early leaves no counts of a previous model behind.
bool reset_group(OMobj_id grp) {
    double centre[3] = {}, matrix[16];
    KZcalc_dmat_init(matrix);
    return KZvacs_set_geom_before_param(grp, 0, 0, 0, 0, 0, 0, 0) == 1 &&
           KZvacs_set_geom_before_matrix(grp, centre, matrix) == 1;
}

// The special-material items, their lists read straight into the arrays the store hands out.
bool read_spec(BinReader& r, OMobj_id grp, int32_t nspeckey) {
    for (int32_t i = 0; i < nspeckey; ++i) {
        int32_t h[5];  // bprop[2], type, counts[2]
        if (!r.i32s(h, 5) || h[3] < 0 || h[4] < 0) return false;
        const int type = h[2];
        if (KZvacs_set_geom_before_spec_param(grp, i, h, type) != 1) return false;
        int *l1 = nullptr, *l2 = nullptr;
        // The type test comes first because type later indexes kSpecLists, which has five rows.
        // The lengths of both lists are added in 64 bits and checked against the file before the
        // store is asked for arrays.
        if (type < 0 || type > 4 || !r.fits(int64_t{h[3]} * spec_width(type, 0) + int64_t{h[4]} * spec_width(type, 1), 4) ||
            KZvacs_setp_geom_before_spec_value(grp, i, h[3], h[4], &l1, &l2) != 1) {
            KZvacs_free_array(l1);
            KZvacs_free_array(l2);
            return false;
        }
        OMobj_id e = kz::vacs::element(grp, "spec", i, true);
        bool ok = true;
        int* lists[2] = {l1, l2};
        for (int k = 0; k < 2 && ok; ++k) {
            const int64_t n = int64_t{h[3 + k]} * spec_width(type, k);
            if (n <= 0) continue;
            // The first list lies directly before the second in the file, so the loop order is
            // also the read order.
            ok = lists[k] && holds(e, kSpecLists[type][k], n) && r.i32s(lists[k], static_cast<size_t>(n));
        }
        KZvacs_free_array(l1);
        KZvacs_free_array(l2);
        if (!ok) return false;
    }
    return true;
}

// Returns 1 on success, 0 if the path is null or the file does not open, and -1 otherwise. The
// resets run before the file is opened, so even a result of 0 has emptied the group.
int read_before(const char* path, OMobj_id field, OMobj_id grp, bool with_field) {
    if (with_field && !field_reset(field)) return -1;
    if (!reset_group(grp)) return -1;
    BinReader r;
    if (!path || !r.open(path)) return 0;
    GeomBefore b;
    if (!geom_read_header(r, &b)) return -1;
    // In the size sum below, a solid takes 20 bytes (four nodes and a kind), a shell 20 (three
    // nodes and a pair), a special item 20 (five header words), and 152 is the 3 + 16 doubles of
    // centre and matrix.
    if (b.nnodes < 1 || b.nshell < 1 || b.nsolid < 1 || b.nkind < 1 || b.nshkey < 1) return -1;
    // every array and the item headers must be in the file before a count reaches the group
    if (4ull * b.nkind + 12ull * b.nnodes + 20ull * b.nsolid + 20ull * b.nshell + 12ull * b.nshkey + 152 +
            20ull * b.nspeckey > r.remaining())
        return -1;
    std::vector<int32_t> kind2prop, sokind, shpairs, shkeylists;
    if (!read_ints(r, kind2prop, b.nkind)) return -1;
    // Without a field the same number of bytes is skipped, which keeps the reader in step for the
    // arrays that follow.
    if (with_field ? !field_read_coords(field, r, b.nnodes) : !r.skip(12ull * b.nnodes)) return -1;
    if (with_field ? !field_read_cells(field, r, "Tet", "Solid", b.nsolid, 4) : !r.skip(16ull * b.nsolid)) return -1;
    if (!read_ints(r, sokind, b.nsolid)) return -1;
    if (with_field ? !field_read_cells(field, r, "Tri", "Shell", b.nshell, 3) : !r.skip(12ull * b.nshell)) return -1;
    double centre[3], matrix[16];
    if (!read_ints(r, shpairs, 2ll * b.nshell) || !read_ints(r, shkeylists, 3ll * b.nshkey) || !r.f64s(centre, 3) ||
        !r.f64s(matrix, 16))
        return -1;
    // The setp functions are given no length, so the counts go into the group before any array is
    // requested.
    if (KZvacs_set_geom_before_param(grp, b.nnodes, b.nsolid, b.nshell, b.nkind, b.nshell, b.nshkey, b.nspeckey) != 1)
        return -1;
    if (!put(grp, "kind2prop", KZvacs_setp_geom_before_kind2prop, kind2prop.data(), b.nkind) ||
        !put(grp, "shkeylists", KZvacs_setp_geom_before_shkeylists, shkeylists.data(), 3ll * b.nshkey) ||
        !put(grp, "sokind", KZvacs_setp_geom_before_sokind, sokind.data(), b.nsolid) ||
        !put(grp, "shkind", KZvacs_setp_geom_before_shkind, shpairs.data(), b.nshell, 2) ||
        !put(grp, "shneighbor", KZvacs_setp_geom_before_shneighbor, shpairs.data() + 1, b.nshell, 2) ||
        KZvacs_set_geom_before_matrix(grp, centre, matrix) != 1)
        return -1;
    // Items are read last, as in the file; if one fails, the arrays and items already stored stay
    // in the group.
    return read_spec(r, grp, b.nspeckey) ? 1 : -1;
}

}  // namespace

}  // namespace kz::files

int KZfiles_read_geom_before(const char* path, OMobj_id field, OMobj_id group) {
    return kz::files::read_before(path, field, group, true);
}

// The null field is never touched, since coordinates and cells are skipped.
int KZfiles_read_geom_before_param(const char* path, OMobj_id group) {
    return kz::files::read_before(path, OMnull_obj, group, false);
}
