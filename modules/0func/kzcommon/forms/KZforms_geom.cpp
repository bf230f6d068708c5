/*
 * Loads the analysis part of a model file, either in full or as counts and bone axes only. Both
 * readers step over the mesher's part by computing its length from its counts, then read and check
 * the analysis counts. The full reader allocates from these counts and fills the arrays in file
 * order, while the head reader walks the same layout with skips, so a change of layout has to be
 * made in both. Group data is placed at running offsets that may not pass the totals read earlier.
 * The file is read strictly forwards, so the order of the steps is fixed.
 */
#include "KZforms_geom.h"

#include <cstring>

#include "futil/KZbinio.h"
#include "misc/KZmisc.h"

namespace kz {
namespace {

// Sets pointers and truss counts only. Old arrays are not freed, so a loaded record must be
// released before it is read into again. Magic, counts and axes keep the caller's values if the
// file then cannot be opened.
void clear_geom(PRJform_geom* g) {
    g->coords = nullptr;
    g->solist = g->soprop = g->shlist = g->shprop = nullptr;
    g->gandlist = nullptr;
    g->ganorm = g->gaarea = nullptr;
    g->gashlist = g->ntouch = g->touchmlist = g->touchpairs = nullptr;
    for (int i = 0; i < KZ_GEOM_MAXTRUSS; ++i) {
        g->trussnum[i] = 0;
        g->trusslist[i] = nullptr;
    }
}

// Magic, reconstruction flag and the mesher part (rows 1-13), leaving r at row 14.
bool skip_mesher_part(BinReader& r, PRJform_geom* g) {
    char magic[9];
    int32_t reconst = 0;
    // A zero flag is refused, so a file without the reconstructed part gives -1 in both readers.
    if (!read_magic(r, "GEO130", 6, magic) || !r.i32(reconst) || reconst == 0) return false;
    std::memcpy(g->magic, magic, 8);
    int32_t c[6];  // nnodes, nsolid, nshell, nkind, nshkey, nspeckey
    if (!r.i32s(c, 6)) return false;
    if (c[0] < 1 || c[1] < 1 || c[3] < 1 || c[4] < 1 || c[2] < 0 || c[5] < 0) return false;
    // For 100 nodes, 50 solids, 10 shells, nkind 2 and nshkey 1 this is 8 + 1000 + 1200 + 12 + 200
    // + 152 = 2572 bytes. The ull factors keep the products from overflowing 32 bits.
    const uint64_t rows = 4ull * c[3] + 20ull * c[1] + 12ull * c[0] + 12ull * c[4] + 20ull * c[2] + 152;
    if (!r.skip(rows)) return false;
    for (int32_t k = 0; k < c[5]; ++k) {
        int32_t h[5];  // bprop[2], type, a, b
        if (!r.i32s(h, 5)) return false;
        const int64_t a = h[3], b = h[4];
        if (a < 0 || b < 0) return false;
        uint64_t n = 0;
        // The type decides how many bytes follow the five ints: type 1 with a = 10 and b = 2 has
        // 40 + 24 = 64, type 3 has none. An unknown type ends the read, since the start of the
        // next block could not be found.
        switch (h[2]) {
            case 0: n = 4 * a; break;
            case 1: n = 4 * a + 12 * b; break;
            case 2: n = 12 * (a + b); break;
            case 3: n = 0; break;
            case 4: n = 8 * a + 4 * b; break;
            default: return false;
        }
        if (!r.skip(n)) return false;
    }
    return true;
}

// Rows 14-16 with every count checked.
bool read_counts(BinReader& r, PRJform_geom* g) {
    r.i32(g->nnodes);
    r.i32(g->nsolid);
    r.i32(g->nrubb);
    r.i32(g->nshell);
    r.i32s(g->ngaps, 3);
    r.i32s(g->ntouchs, 3);
    r.i32s(g->ntruss, 2);
    r.i32(g->nprop);
    r.i32s(g->bones_solid, 10);
    r.i32s(g->bones_shell, 10);
    r.i32s(g->others_solid, 10);
    r.i32s(g->others_shell, 10);
    r.i32s(g->rubb_solid, 10);
    if (!r.ok()) return false;
    if (g->nnodes < 1 || g->nsolid < 1 || g->nprop < 1) return false;
    if (g->nrubb < 0 || g->nrubb > g->nsolid || g->nshell < 0) return false;
    for (int i = 0; i < 3; ++i)
        if (g->ngaps[i] < 0 || g->ntouchs[i] < 0) return false;
    // trussnum and trusslist have KZ_GEOM_MAXTRUSS slots and are indexed by group, so a larger
    // group count would write past them.
    if (g->ntruss[0] < 0 || g->ntruss[1] < 0 || g->ntruss[1] > KZ_GEOM_MAXTRUSS) return false;
    // the fixed rows that follow must fit before anything is allocated
    const uint64_t fixed = 36ull * g->nnodes + 20ull * g->nsolid + 16ull * g->nshell + 28ull * g->ngaps[0] +
                           24ull * g->ngaps[1] + 12ull * g->ntouchs[0] + 8ull * g->ntouchs[2] + 8ull * g->ntruss[0] +
                           20 + 5 * 444;
    // This is a lower bound, as the counts in front of each group are not included; the group
    // loops therefore still check their own reads. A node counts 36 bytes for three coordinate
    // sets, a gap node 8 + 12 + 8 = 28.
    return fixed <= r.remaining();
}

bool read_axes(BinReader& r, PRJform_geom* g) { return read_bone_axes(r, g->axis_calc, g->axis); }

template <class T>
bool alloc(T** p, int64_t n) {
    // Callers multiply in 64 bits so that this test sees the true element count: 4 x 600000000 =
    // 2400000000 is refused instead of wrapping when narrowed.
    if (n > INT32_MAX) return false;
    return do_K_ALLOC(p, static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(n)) == K_SUCCESS;
}

bool read_groups(BinReader& r, PRJform_geom* g) {
    // gap groups, placed at running offsets that must stay inside the totals
    int64_t at_nd = 0, at_sh = 0;
    for (int32_t k = 0; k < g->ngaps[2]; ++k) {
        int32_t nnd = 0, nsh = 0;
        if (!r.i32(nnd) || !r.i32(nsh) || nnd < 0 || nsh < 0) return false;
        // Only an overrun is refused; groups that add up to less than the totals are accepted.
        if (at_nd + nnd > g->ngaps[0] || at_sh + nsh > g->ngaps[1]) return false;
        if (nnd >= 1) {
            // With groups of 4 and 6 gap nodes, the second starts at at_nd = 4, that is at
            // gandlist[8], ganorm[12] and gaarea[8]. A nonzero nnd implies ngaps[0] >= 1, so these
            // arrays have been allocated.
            r.i32s(g->gandlist + 2 * at_nd, 2ull * nnd);
            r.f32s(g->ganorm + 3 * at_nd, 3ull * nnd);
            r.f32s(g->gaarea + 2 * at_nd, 2ull * nnd);
        }
        if (nsh >= 1) r.i32s(g->gashlist + 6 * at_sh, 6ull * nsh);
        if (!r.ok()) return false;
        at_nd += nnd;
        at_sh += nsh;
    }
    int64_t at_tri = 0;
    for (int32_t k = 0; k < g->ntouchs[1]; ++k) {
        int32_t m = 0, s = 0;
        if (!r.i32(m) || !r.i32(s) || m < 0 || s < 0) return false;
        if (at_tri + m + s > g->ntouchs[0]) return false;
        // Triangles of all groups share one array, so group k is found by adding up the m + s of
        // the groups before it.
        g->ntouch[2 * k] = m;
        g->ntouch[2 * k + 1] = s;
        if (!r.i32s(g->touchmlist + 3 * at_tri, 3ull * (static_cast<uint64_t>(m) + s))) return false;
        at_tri += static_cast<int64_t>(m) + s;
    }
    if (g->ntouchs[2] >= 1 && !r.i32s(g->touchpairs, 2ull * g->ntouchs[2])) return false;
    int64_t at_mem = 0;
    for (int32_t k = 0; k < g->ntruss[1]; ++k) {
        int32_t n = 0;
        // Truss lists are allocated per group inside the loop, so the bytes must be known to exist
        // first. An empty group keeps a null list.
        if (!r.i32(n) || n < 0 || at_mem + n > g->ntruss[0] || !r.fits(n, 8)) return false;
        g->trussnum[k] = n;
        if (n >= 1) {
            if (!alloc(&g->trusslist[k], 2ll * n) || !r.i32s(g->trusslist[k], 2ull * n)) return false;
        }
        at_mem += n;
    }
    return true;
}

}  // namespace
}  // namespace kz

void KZforms_free_geom(PRJform_geom* g) {
    if (!g) return;
    Kfree(&g->coords);
    Kfree(&g->solist);
    Kfree(&g->soprop);
    Kfree(&g->shlist);
    Kfree(&g->shprop);
    Kfree(&g->gandlist);
    Kfree(&g->ganorm);
    Kfree(&g->gaarea);
    Kfree(&g->gashlist);
    Kfree(&g->ntouch);
    Kfree(&g->touchmlist);
    Kfree(&g->touchpairs);
    // All slots are visited, not just ntruss[1], which relies on clear_geom having nulled the
    // unused ones.
    for (int i = 0; i < KZ_GEOM_MAXTRUSS; ++i) {
        Kfree(&g->trusslist[i]);
        g->trussnum[i] = 0;
    }
}

int KZforms_read_geom(const char* path, int32_t which, PRJform_geom* g) {
    if (!g) return -1;
    kz::clear_geom(g);
    if (!path) return 0;
    // The range matters for the skips below, where a negative factor would turn into a huge
    // unsigned length.
    if (which < 0 || which > 2) return -1;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!kz::skip_mesher_part(r, g) || !kz::read_counts(r, g)) return -1;
    // One coordinate set in bytes. With 1000 nodes and which = 1, 12000 bytes are skipped, 12000
    // read and 12000 skipped, so the reader passes all three sets whatever the choice.
    const uint64_t set = 12ull * g->nnodes;
    bool ok = kz::alloc(&g->coords, 3ll * g->nnodes) && r.skip(set * which) && r.f32s(g->coords, 3ull * g->nnodes) &&
              r.skip(set * (2 - which));
    ok = ok && kz::alloc(&g->solist, 4ll * g->nsolid) && kz::alloc(&g->soprop, g->nsolid);
    if (ok && g->nshell >= 1) ok = kz::alloc(&g->shlist, 3ll * g->nshell) && kz::alloc(&g->shprop, g->nshell);
    if (ok && g->ngaps[0] >= 1)
        ok = kz::alloc(&g->gandlist, 2ll * g->ngaps[0]) && kz::alloc(&g->ganorm, 3ll * g->ngaps[0]) &&
             kz::alloc(&g->gaarea, 2ll * g->ngaps[0]);
    if (ok && g->ngaps[1] >= 1) ok = kz::alloc(&g->gashlist, 6ll * g->ngaps[1]);
    if (ok && g->ntouchs[1] >= 1) ok = kz::alloc(&g->ntouch, 2ll * g->ntouchs[1]);
    if (ok && g->ntouchs[0] >= 1) ok = kz::alloc(&g->touchmlist, 3ll * g->ntouchs[0]);
    if (ok && g->ntouchs[2] >= 1) ok = kz::alloc(&g->touchpairs, 2ll * g->ntouchs[2]);
    if (ok) {
        r.i32s(g->solist, 4ull * g->nsolid);
        r.i32s(g->soprop, g->nsolid);
        if (g->nshell >= 1) {
            r.i32s(g->shlist, 3ull * g->nshell);
            r.i32s(g->shprop, g->nshell);
        }
        // The groups can be read only now, as read_groups writes into the arrays allocated above.
        ok = r.ok() && kz::read_groups(r, g) && kz::read_axes(r, g);
    }
    if (!ok) {
        // A plain return was enough for the failures before the first allocation; from there on
        // the arrays must be released.
        KZforms_free_geom(g);
        return -1;
    }
    return K_SUCCESS;
}

int KZforms_read_geom_head(const char* path, PRJform_geom* g) {
    if (!g) return -1;
    kz::clear_geom(g);
    if (!path) return 0;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!kz::skip_mesher_part(r, g) || !kz::read_counts(r, g)) return -1;
    // Passes the three coordinate sets, the solids and the shells with their properties in one
    // step.
    if (!r.skip(36ull * g->nnodes + 20ull * g->nsolid + 16ull * g->nshell)) return -1;
    int64_t at_nd = 0, at_sh = 0, at_tri = 0, at_mem = 0;
    for (int32_t k = 0; k < g->ngaps[2]; ++k) {
        int32_t nnd = 0, nsh = 0;
        // A gap node takes 28 bytes and a gap shell 24, the same data read_groups loads: 3 nodes
        // and 2 shells skip 84 + 48 = 132.
        if (!r.i32(nnd) || !r.i32(nsh) || nnd < 0 || nsh < 0 || !r.skip(28ull * nnd + 24ull * nsh)) return -1;
        at_nd += nnd;
        at_sh += nsh;
        // The totals are enforced here too, so the head reader also refuses groups that overrun
        // them.
        if (at_nd > g->ngaps[0] || at_sh > g->ngaps[1]) return -1;
    }
    for (int32_t k = 0; k < g->ntouchs[1]; ++k) {
        int32_t m = 0, s = 0;
        if (!r.i32(m) || !r.i32(s) || m < 0 || s < 0 || !r.skip(12ull * (static_cast<uint64_t>(m) + s))) return -1;
        at_tri += static_cast<int64_t>(m) + s;
        if (at_tri > g->ntouchs[0]) return -1;
    }
    if (!r.skip(8ull * g->ntouchs[2])) return -1;
    for (int32_t k = 0; k < g->ntruss[1]; ++k) {
        int32_t n = 0;
        if (!r.i32(n) || n < 0 || !r.skip(8ull * n)) return -1;
        at_mem += n;
        if (at_mem > g->ntruss[0]) return -1;
    }
    // The axes follow the last truss group, which is why all groups have to be walked even though
    // nothing of them is kept.
    if (!kz::read_axes(r, g)) return -1;
    return K_SUCCESS;
}
