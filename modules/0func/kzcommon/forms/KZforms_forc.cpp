/*
 * Reads, resizes, writes and frees a record of three tables: force, limit and velocity cases,
 * whose entries can own node, solid or shell lists. Reading starts from default tables, resizes
 * them to the counts in the file, then fills the entries in file order, forces first and
 * velocities last. The writer spells out the same field order by hand, so a field added on one
 * side must be added on the other and in the fixed sizes below. Resizing changes a table together
 * with its count and gives new entries null lists, which is what allows a half-read record to be
 * freed.
 */
#include "KZforms_forc.h"

#include <cstdlib>
#include <cstring>

#include "futil/KZbinio.h"
#include "calc/KZcalc_mat.h"
#include "misc/KZmisc.h"

namespace {

// Six ints (24), units and matrix (152), nodenum (8), rotate, displace and sums (56), display_type
// (4) and the name (100) add up to 344.
constexpr int32_t kForceFixed = 344;  // bytes of a force record without node arrays
constexpr int32_t kLimitFixed = 28;
// Four ints (16), units (24), matrix (128) and magvalue (8); the solid and shell lists come on
// top.
constexpr int32_t kVelocFixed = 176;

// Zeroing also makes the four list pointers null, so the entry can be freed before it has been
// read.
void init_force(PRJform_force* f) {
    std::memset(f, 0, sizeof(*f));
    f->units[2] = 1.0;
    KZcalc_dmat_init(f->matrix);
    // Ten blocks: 1.0 goes to subunit[2], [5] and so on up to [29], and the matrices start at
    // submat[0], [16] up to [144], which fits the 30 and 160 elements exactly.
    for (int k = 0; k < 10; ++k) {
        f->subunit[3 * k + 2] = 1.0;
        KZcalc_dmat_init(f->submat + 16 * k);
    }
}

void init_limit(PRJform_limit* l) { std::memset(l, 0, sizeof(*l)); }

void init_veloc(PRJform_veloc* v) {
    std::memset(v, 0, sizeof(*v));
    v->units[2] = 1.0;
    KZcalc_dmat_init(v->matrix);
}

void free_force(PRJform_force* f) {
    Kfree(&f->para_val);
    Kfree(&f->area_val);
    Kfree(&f->weight_val);
    Kfree(&f->nlists);
}

// Resizes one table; records beyond the new count are released, added ones initialised.
template <class T, class Init, class Free>
bool resize(T** table, int32_t* count, int32_t n, Init init, Free release) {
    if (n < 0) return false;
    // A null table is built even when the count matches, because KZforms_free_forc drops the
    // tables but leaves the counts as they were.
    if (*table && n == *count) return true;
    const int32_t old = *table ? *count : 0;
    // Shrinking from 20 to 3 frees the lists of entries 3 to 19 here, as their pointers are lost
    // once the table is cut.
    for (int32_t i = n; i < old; ++i) release(&(*table)[i]);
    T* p = nullptr;
    if (n > 0) {
        // The table must come from an allocator that realloc and free accept. The result goes to p
        // first, so a failure does not lose the old pointer.
        p = static_cast<T*>(std::realloc(*table, sizeof(T) * static_cast<size_t>(n)));
        if (!p) return false;  // the old table stays (its tail records were emptied above)
    } else {
        std::free(*table);
    }
    // Growing from 5 to 8 initialises entries 5, 6 and 7, which realloc leaves undefined;
    // shrinking makes no pass.
    for (int32_t i = old; i < n; ++i) init(&p[i]);
    *table = p;
    *count = n;
    return true;
}

void free_limit(PRJform_limit* l) { Kfree(&l->nlists); }
void free_veloc(PRJform_veloc* v) {
    Kfree(&v->solidno);
    Kfree(&v->shellno);
}

bool read_force(kz::BinReader& r, PRJform_force* f) {
    r.i32(f->type);
    r.i32s(f->flags, 3);
    r.i32(f->nnodes);
    r.i32(f->subnum);
    r.f64s(f->units, 3);
    r.f64s(f->matrix, 16);
    r.i32s(f->nodenum, 2);
    r.f64s(f->rotate, 3);
    r.f64(f->displace);
    r.f64s(f->sums, 3);
    r.i32(f->display_type);
    r.text(f->name, 100);
    f->name[100] = '\0';
    // The reads above are not tested one by one; the reader's state is checked here, before nnodes
    // is used as a size.
    if (!r.ok() || f->nnodes < 0) return false;
    const int32_t n = f->nnodes;
    // Without nodes the entry ends at the name in the file, and the sub-load arrays keep the
    // values from init_force.
    if (n == 0) return true;
    // A node takes three doubles and an int, 28 bytes. Testing this first keeps a damaged count
    // from causing a huge allocation. Arrays obtained before a failure stay in the entry for
    // KZforms_free_forc to release.
    if (!r.fits(n, 28) || do_K_ALLOC(&f->para_val, 8, n) != K_SUCCESS || do_K_ALLOC(&f->area_val, 8, n) != K_SUCCESS ||
        do_K_ALLOC(&f->weight_val, 8, n) != K_SUCCESS || do_K_ALLOC(&f->nlists, 4, n) != K_SUCCESS)
        return false;
    r.f64s(f->para_val, n);
    r.f64s(f->area_val, n);
    r.f64s(f->weight_val, n);
    r.i32s(f->nlists, n);
    r.i32s(f->subflag, 10);
    r.f64s(f->subunit, 30);
    r.f64s(f->submat, 160);
    return r.ok();
}

bool read_limit(kz::BinReader& r, PRJform_limit* l) {
    r.i32(l->nnodes);
    r.i32(l->lx_val);
    r.i32(l->ly_val);
    r.i32(l->lz_val);
    r.i32(l->lx_rot);
    r.i32(l->ly_rot);
    r.i32(l->lz_rot);
    if (!r.ok() || l->nnodes < 0) return false;
    if (l->nnodes == 0) return true;
    // The order matters: the size test guards the allocation, and the allocation guards the read
    // into nlists.
    return r.fits(l->nnodes, 4) && do_K_ALLOC(&l->nlists, 4, l->nnodes) == K_SUCCESS && r.i32s(l->nlists, l->nnodes);
}

bool read_veloc(kz::BinReader& r, PRJform_veloc* v) {
    r.i32(v->nsolid);
    r.i32(v->nshell);
    r.f64s(v->units, 3);
    r.f64s(v->matrix, 16);
    r.f64(v->magvalue);
    if (!r.ok() || v->nsolid < 0 || v->nshell < 0) return false;
    if (v->nsolid > 0 && !(r.fits(v->nsolid, 4) && do_K_ALLOC(&v->solidno, 4, v->nsolid) == K_SUCCESS &&
                           r.i32s(v->solidno, v->nsolid)))
        return false;
    if (v->nshell > 0 && !(r.fits(v->nshell, 4) && do_K_ALLOC(&v->shellno, 4, v->nshell) == K_SUCCESS &&
                           r.i32s(v->shellno, v->nshell)))
        return false;
    // These two ints lie behind both lists, so they can be reached only after the lists have been
    // read in full.
    r.i32(v->sequence);
    return r.i32(v->display_type);
}

// Writes an array, or zeros for an array the record does not hold.
void write_f64s(kz::BinWriter& w, const double* a, int32_t n) {
    if (a)
        w.f64s(a, static_cast<size_t>(n));
    else
        w.zeros(8ull * n);
}

}  // namespace

int KZforms_init_forc(PRJform_forc* forc) {
    if (!forc) return -1;
    // Pointers are overwritten, not freed, so a record that still owns tables must go through
    // KZforms_free_forc first.
    forc->nforce = forc->nlimit = forc->nveloc = 0;
    forc->force = nullptr;
    forc->limit = nullptr;
    forc->veloc = nullptr;
    if (do_K_ALLOC(&forc->force, static_cast<int32_t>(sizeof(PRJform_force)), 20) != K_SUCCESS ||
        do_K_ALLOC(&forc->limit, static_cast<int32_t>(sizeof(PRJform_limit)), 20) != K_SUCCESS ||
        do_K_ALLOC(&forc->veloc, static_cast<int32_t>(sizeof(PRJform_veloc)), 5) != K_SUCCESS) {
        Kfree(&forc->force);
        Kfree(&forc->limit);
        Kfree(&forc->veloc);
        return -1;
    }
    // The counts are set only once all three tables exist, so after a failed allocation they stay
    // 0.
    forc->nforce = 20;
    forc->nlimit = 20;
    forc->nveloc = 5;
    for (int i = 0; i < 20; ++i) init_force(&forc->force[i]);
    for (int i = 0; i < 20; ++i) init_limit(&forc->limit[i]);
    for (int i = 0; i < 5; ++i) init_veloc(&forc->veloc[i]);
    return K_SUCCESS;
}

int KZforms_set_nforc(PRJform_forc* forc, int32_t nforce, int32_t nlimit, int32_t nveloc) {
    if (!forc || nforce < 0 || nlimit < 0 || nveloc < 0) return -1;
    // There is no rollback: if a later table fails, the earlier ones keep their new size, each
    // still matching its own count.
    if (!resize(&forc->force, &forc->nforce, nforce, init_force, free_force)) return -1;
    if (!resize(&forc->limit, &forc->nlimit, nlimit, init_limit, free_limit)) return -1;
    if (!resize(&forc->veloc, &forc->nveloc, nveloc, init_veloc, free_veloc)) return -1;
    return K_SUCCESS;
}

void KZforms_free_forc(PRJform_forc* forc) {
    if (!forc) return;
    if (forc->force) {
        for (int32_t i = 0; i < forc->nforce; ++i) free_force(&forc->force[i]);
        Kfree(&forc->force);
    }
    if (forc->limit) {
        for (int32_t i = 0; i < forc->nlimit; ++i) free_limit(&forc->limit[i]);
        Kfree(&forc->limit);
    }
    if (forc->veloc) {
        for (int32_t i = 0; i < forc->nveloc; ++i) free_veloc(&forc->veloc[i]);
        Kfree(&forc->veloc);
    }
}

int KZforms_read_forc(const char* path, PRJform_forc* forc) {
    if (!forc) return -1;
    // A missing path or a file that cannot be opened gives 0 and leaves forc untouched; later
    // failures give -1.
    if (!path) return 0;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (KZforms_init_forc(forc) != K_SUCCESS) return -1;
    char magic[9];
    int32_t n[3] = {0, 0, 0};
    // The sum is formed in 64 bits and is the least the file must still hold: 2 forces, 1 limit
    // and 1 velocity need 688 + 28 + 176 = 892 bytes. It is tested before the tables are resized
    // to these counts.
    bool ok = kz::read_magic(r, "FOC110", 6, magic) && r.i32s(n, 3) && n[0] >= 0 && n[1] >= 0 && n[2] >= 0 &&
              static_cast<uint64_t>(kForceFixed) * n[0] + static_cast<uint64_t>(kLimitFixed) * n[1] +
                      static_cast<uint64_t>(kVelocFixed) * n[2] <=
                  r.remaining();
    if (ok) {
        std::memcpy(forc->magic, magic, 8);
        ok = KZforms_set_nforc(forc, n[0], n[1], n[2]) == K_SUCCESS;
    }
    for (int32_t i = 0; ok && i < forc->nforce; ++i) ok = read_force(r, &forc->force[i]);
    for (int32_t i = 0; ok && i < forc->nlimit; ++i) ok = read_limit(r, &forc->limit[i]);
    for (int32_t i = 0; ok && i < forc->nveloc; ++i) ok = read_veloc(r, &forc->veloc[i]);
    if (!ok) {
        // This also covers an entry that failed halfway, since lists not yet reached are still
        // null.
        KZforms_free_forc(forc);
        return -1;
    }
    return K_SUCCESS;
}

int KZforms_write_forc(const char* path, PRJform_forc* forc) {
    if (!path || !forc) return -1;
    if (forc->nforce < 0 || forc->nlimit < 0 || forc->nveloc < 0 || (forc->nforce > 0 && !forc->force) ||
        (forc->nlimit > 0 && !forc->limit) || (forc->nveloc > 0 && !forc->veloc))
        return -1;
    // Entries are checked before the file is opened. area_val and weight_val may be null, because
    // they are then written as zeros.
    for (int32_t i = 0; i < forc->nforce; ++i) {
        const PRJform_force& f = forc->force[i];
        if (f.nnodes < 0 || (f.nnodes > 0 && (!f.para_val || !f.nlists))) return -1;
    }
    for (int32_t i = 0; i < forc->nlimit; ++i)
        if (forc->limit[i].nnodes < 0 || (forc->limit[i].nnodes > 0 && !forc->limit[i].nlists)) return -1;
    for (int32_t i = 0; i < forc->nveloc; ++i) {
        const PRJform_veloc& v = forc->veloc[i];
        if (v.nsolid < 0 || v.nshell < 0 || (v.nsolid > 0 && !v.solidno) || (v.nshell > 0 && !v.shellno)) return -1;
    }
    kz::AtomicFile file;
    if (!file.open(path)) return 0;
    kz::BinWriter w(file.handle());
    kz::write_magic(w, "FOC110");
    w.i32(forc->nforce);
    w.i32(forc->nlimit);
    w.i32(forc->nveloc);
    for (int32_t i = 0; i < forc->nforce; ++i) {
        PRJform_force& f = forc->force[i];
        w.i32(f.type);
        w.i32s(f.flags, 3);
        w.i32(f.nnodes);
        w.i32(f.subnum);
        w.f64s(f.units, 3);
        w.f64s(f.matrix, 16);
        w.i32s(f.nodenum, 2);
        w.f64s(f.rotate, 3);
        w.f64(f.displace);
        w.f64s(f.sums, 3);
        w.i32(f.display_type);
        w.text(f.name, 100);
        if (f.nnodes >= 1) {
            // This clears subflag in the caller's record as well as in the file, so forc cannot be
            // const.
            if (f.flags[2] == 1) std::memset(f.subflag, 0, sizeof(f.subflag));
            w.f64s(f.para_val, f.nnodes);
            write_f64s(w, f.area_val, f.nnodes);
            write_f64s(w, f.weight_val, f.nnodes);
            w.i32s(f.nlists, f.nnodes);
            w.i32s(f.subflag, 10);
            w.f64s(f.subunit, 30);
            w.f64s(f.submat, 160);
        }
    }
    for (int32_t i = 0; i < forc->nlimit; ++i) {
        const PRJform_limit& l = forc->limit[i];
        w.i32(l.nnodes);
        w.i32(l.lx_val);
        w.i32(l.ly_val);
        w.i32(l.lz_val);
        w.i32(l.lx_rot);
        w.i32(l.ly_rot);
        w.i32(l.lz_rot);
        if (l.nnodes >= 1) w.i32s(l.nlists, l.nnodes);
    }
    for (int32_t i = 0; i < forc->nveloc; ++i) {
        const PRJform_veloc& v = forc->veloc[i];
        w.i32(v.nsolid);
        w.i32(v.nshell);
        w.f64s(v.units, 3);
        w.f64s(v.matrix, 16);
        w.f64(v.magvalue);
        if (v.nsolid >= 1) w.i32s(v.solidno, v.nsolid);
        if (v.nshell >= 1) w.i32s(v.shellno, v.nshell);
        w.i32(v.sequence);
        w.i32(v.display_type);
    }
    // Write errors are not tested along the way; the writer's state is checked once here, and
    // commit is called only if it is still good.
    return w.ok() && file.commit() ? K_SUCCESS : -1;
}
