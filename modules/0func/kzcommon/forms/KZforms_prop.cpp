/*
 * Reads and writes the property file: a header with seven counts, the element rows with
 * variable-length truss records among them, and then the settings of the material groups. Each
 * half can be loaded alone, since the settings reader steps over the rows by sizes computed from
 * the counts. Field helpers are templates shared by reader and writer, which keeps both in one
 * order. Records must be initialised before they are filled, because the failure paths free
 * whatever their pointers hold. Older layouts have their own truss and bone readers that fill the
 * same structures.
 */
#include "KZforms_prop.h"

#include <bit>
#include <cstring>
#include <limits>

#include "futil/KZbinio.h"

namespace kz {
namespace {

// ---- truss records ----

template <class In>
bool read_table(In& r, PRJform_tension_table* t) {
    // Emptied first, so a bad length leaves no stale pointer. A failure inside the rows leaves the
    // allocated array in place for the caller to free.
    t->len = 0;
    t->rows = nullptr;
    int32_t len = 0;
    if (!r.i32(len) || !r.fits(len, 16)) return false;
    t->len = len;
    if (len > 0) {
        if (do_K_ALLOC(&t->rows, static_cast<int32_t>(sizeof(PRJform_tension_table::Row)), len) != K_SUCCESS)
            return false;
        for (int32_t i = 0; i < len; ++i)
            if (!r.f64(t->rows[i].strain) || !r.f64(t->rows[i].tension)) return false;
    }
    return true;
}

// Reads id, name length, name bytes, table and optionally mag. The record must have been through
// init_prop_truss: an empty name leaves name.chars untouched, and an early failure leaves the
// table untouched, yet both are freed later. Without with_mag, mag is not assigned.
template <class In>
bool read_truss(In& r, PRJform_prop_truss* t, bool with_mag) {
    int32_t len = 0;
    if (!r.i32(t->id) || !r.i32(len) || !r.fits(len, 1)) return false;
    t->name.len = len;
    if (len > 0) {
        // one NUL kept beyond the stored bytes
        if (len == std::numeric_limits<int32_t>::max() || do_K_ALLOC(&t->name.chars, 1, len + 1) != K_SUCCESS)
            return false;
        if (!r.bytes(t->name.chars, static_cast<size_t>(len))) return false;
    }
    if (!read_table(r, &t->table)) return false;
    return with_mag ? r.f64(t->mag) : true;
}

// The smallest record has an id, a name length and a table length, 4 + 4 + 4 = 12 bytes, and mag
// makes it 20. Testing n records of that size against the file stops a false count before the
// allocation. With n = 0 the call succeeds and *p stays null.
template <class In>
int read_trusses(In& r, int32_t n, PRJform_prop_truss** p, bool with_mag) {
    if (!p) return -1;
    *p = nullptr;
    // a record takes at least 12 bytes (16 with mag)
    if (n < 0 || !r.fits(n, with_mag ? 20 : 12)) return -1;
    if (init_prop_trusses(n, p) != K_SUCCESS) return -1;
    for (int32_t i = 0; i < n; ++i) {
        if (!read_truss(r, &(*p)[i], with_mag)) {
            // Frees all n records, including those not reached yet; init_prop_trusses has given
            // them null pointers.
            free_prop_trusses(n, p);
            return -1;
        }
    }
    return K_SUCCESS;
}

// Writes the layout with mag. The number of records is not written, so the reader has to get n
// from elsewhere, such as the file header.
bool write_trusses(BinWriter& w, int32_t n, const PRJform_prop_truss* t) {
    if (n > 0 && !t) return false;
    for (int32_t i = 0; i < n; ++i) {
        const PRJform_prop_truss& x = t[i];
        // A missing array or a negative length is stored as length 0, so the length in the file
        // matches the bytes that follow it.
        const int32_t nlen = x.name.chars ? (x.name.len > 0 ? x.name.len : 0) : 0;
        const int32_t tlen = x.table.rows ? (x.table.len > 0 ? x.table.len : 0) : 0;
        w.i32(x.id);
        w.i32(nlen);
        w.bytes(x.name.chars, static_cast<size_t>(nlen));
        w.i32(tlen);
        for (int32_t k = 0; k < tlen; ++k) {
            w.f64(x.table.rows[k].strain);
            w.f64(x.table.rows[k].tension);
        }
        w.f64(x.mag);
    }
    return w.ok();
}

// ---- material-group settings ----

// One law block: did, type, n and its table.
bool read_block(BinReader& r, int32_t& did, int32_t& type, int32_t& n, double*& pnt) {
    pnt = nullptr;
    if (!r.i32(did) || !r.i32(type) || !r.i32(n)) return false;
    // A count of zero or less is kept as read and has no table behind it.
    if (n <= 0) return true;
    // Rows have five values for type 2 and two for other types. With type 2 and n = 3 the table is
    // 15 doubles, 120 bytes.
    const int32_t width = type == 2 ? 5 : 2;
    // The division keeps n * width within int32 before the product is used as an allocation count.
    if (n > INT32_MAX / width || !r.fits(n, 8u * width)) return false;
    if (do_K_ALLOC(&pnt, 8, n * width) != K_SUCCESS) return false;
    return r.f64s(pnt, static_cast<size_t>(n) * width);
}

bool write_block(BinWriter& w, int32_t did, int32_t type, int32_t n, const double* pnt) {
    // A positive count without a table becomes 0, so no reader looks for rows that were not
    // written; counts of zero or less go out unchanged.
    const int32_t nn = (n > 0 && pnt) ? n : (n > 0 ? 0 : n);
    w.i32(did);
    w.i32(type);
    w.i32(nn);
    if (nn > 0) w.f64s(pnt, static_cast<size_t>(nn) * (type == 2 ? 5 : 2));
    return w.ok();
}

// A PRP100 law block holds did and n only, then n rows of two values; the block is given type 1.
bool read_block_v100(BinReader& r, int32_t& did, int32_t& type, int32_t& n, double*& pnt) {
    pnt = nullptr;
    // Type 1 selects two values per row in write_block, which matches the table read here.
    type = 1;
    if (!r.i32(did) || !r.i32(n)) return false;
    if (n <= 0) return true;
    if (n > INT32_MAX / 2 || !r.fits(n, 16)) return false;
    if (do_K_ALLOC(&pnt, 8, n * 2) != K_SUCCESS) return false;
    return r.f64s(pnt, static_cast<size_t>(n) * 2);
}

// The five law blocks of a bone group (Young, Poisson, stress, yield, relaxation), read by one block reader.
using BlockReader = bool (*)(BinReader&, int32_t&, int32_t&, int32_t&, double*&);
// Stops at the first failing block. The tables of the later blocks then keep the null pointers
// from KZforms_init_proplimit, so the whole record can still be freed.
template <class B>
bool read_bone_blocks(BinReader& r, B& b, int g, BlockReader block) {
    return block(r, b.f_young_did[g], b.f_young_type[g], b.f_young_n[g], b.f_young_pnt[g]) &&
           block(r, b.f_poisson_did[g], b.f_poisson_type[g], b.f_poisson_n[g], b.f_poisson_pnt[g]) &&
           block(r, b.f_stress_did[g], b.f_stress_type[g], b.f_stress_n[g], b.f_stress_pnt[g]) &&
           block(r, b.f_yield_did[g], b.f_yield_type[g], b.f_yield_n[g], b.f_yield_pnt[g]) &&
           block(r, b.f_relax_did[g], b.f_relax_type[g], b.f_relax_n[g], b.f_relax_pnt[g]);
}

// The fields of one bone group around its law blocks, in file order. S is BinReader or BinWriter.
template <class S, class B>
void io_bone_head(S& s, B& b, int g) {
    // Results of the single fields are dropped here and in the other io_ helpers; callers test the
    // stream's ok() after the run.
    s.i32(b.proptype[g]);
    s.f64(b.k_young[g]);
    s.f64(b.k_poisson[g]);
    s.f64(b.k_stress[g]);
    s.f64(b.k_yield[g]);
    s.f64(b.k_relax[g]);
    s.f64(b.k_density[g]);
    s.i32(b.f_young[g]);
    s.i32(b.f_poisson[g]);
    s.i32(b.f_stress[g]);
    s.i32(b.f_yield[g]);
    s.i32(b.f_relax[g]);
    s.i32(b.f_density[g]);
}

// The bone fields that follow the law blocks, up to sh_cortex (the same in every layout).
template <class S, class B>
void io_bone_solid_options(S& s, B& b, int g) {
    s.f64(b.dens_a[g]);
    s.f64(b.dens_b[g]);
    s.i32(b.dens_lim1[g]);
    s.f64(b.dens_val1[g]);
    s.i32(b.dens_lim2[g]);
    s.f64(b.dens_val2[g]);
    s.i32(b.yong_lim1[g]);
    s.f64(b.yong_val1[g]);
    s.i32(b.yong_lim2[g]);
    s.f64(b.yong_val2[g]);
    s.i32(b.f_yieldlim[g]);
    s.i32(b.f_yieldfunc[g]);
    s.f64(b.f_ten_rel[g]);
    s.f64(b.f_com_rel[g]);
    s.f64(b.f_brstrain[g]);
    s.f64(b.f_mass1[g]);
    s.f64(b.f_mass2[g]);
    s.i32(b.f_refimp[g]);
    s.f64(b.sh_thick[g]);
    s.i32(b.sh_method[g]);
    s.f64(b.sh_cortex[g]);
}

// The bone fields that follow sh_cortex_dens: the shell values and options.
template <class S, class B>
void io_bone_shell_values(S& s, B& b, int g) {
    s.f64(b.sh_young[g]);
    s.f64(b.sh_poisson[g]);
    s.f64(b.sh_stress[g]);
    s.f64(b.sh_yield[g]);
    s.f64(b.sh_relax[g]);
    s.f64(b.sh_density[g]);
    s.i32(b.sh_dens_lim1[g]);
    s.f64(b.sh_dens_val1[g]);
    s.i32(b.sh_dens_lim2[g]);
    s.f64(b.sh_dens_val2[g]);
    s.i32(b.sh_yong_lim1[g]);
    s.f64(b.sh_yong_val1[g]);
    s.i32(b.sh_yong_lim2[g]);
    s.f64(b.sh_yong_val2[g]);
    s.i32(b.sh_yieldfunc[g]);
    s.f64(b.sh_ten_rel[g]);
    s.f64(b.sh_com_rel[g]);
    s.f64(b.sh_brstrain[g]);
    s.f64(b.sh_mass1[g]);
    s.f64(b.sh_mass2[g]);
}

// The current layout with sh_cortex_dens between the two shared runs. They are separate functions
// because the v100 reader has to leave that one field out.
template <class S, class B>
void io_bone_tail(S& s, B& b, int g) {
    io_bone_solid_options(s, b, g);
    s.f64(b.sh_cortex_dens[g]);
    io_bone_shell_values(s, b, g);
}

// One group takes 200 bytes: 4 int32 and 23 double fields. The order of these lines is the file
// layout for both directions, so moving one changes the format.
template <class S, class O>
void io_other(S& s, O& o, int g) {
    s.i32(o.mat_kinds[g]);
    s.f64(o.so_young[g]);
    s.f64(o.so_poisson[g]);
    s.f64(o.so_stress[g]);
    s.f64(o.so_yield[g]);
    s.f64(o.so_relax[g]);
    s.f64(o.so_density[g]);
    s.i32(o.so_yieldfunc[g]);
    s.f64(o.so_ten_rel[g]);
    s.f64(o.so_com_rel[g]);
    s.f64(o.so_brstrain[g]);
    s.f64(o.so_mass1[g]);
    s.f64(o.so_mass2[g]);
    s.f64(o.sh_thick[g]);
    s.i32(o.sh_method[g]);
    s.f64(o.sh_young[g]);
    s.f64(o.sh_poisson[g]);
    s.f64(o.sh_stress[g]);
    s.f64(o.sh_yield[g]);
    s.f64(o.sh_relax[g]);
    s.f64(o.sh_density[g]);
    s.i32(o.sh_yieldfunc[g]);
    s.f64(o.sh_ten_rel[g]);
    s.f64(o.sh_com_rel[g]);
    s.f64(o.sh_brstrain[g]);
    s.f64(o.sh_mass1[g]);
    s.f64(o.sh_mass2[g]);
}

template <class S, class R>
void io_rubber(S& s, R& u, int g) {
    s.i32(u.rubb_kinds[g]);
    s.f64(u.rubb_c1[g]);
    s.f64(u.rubb_c2[g]);
    s.f64(u.rubb_young[g]);
    s.f64(u.rubb_density[g]);
    s.f64(u.rubb_mass1[g]);
    s.f64(u.rubb_mass2[g]);
}

// One gap group is 2 int32, 4 double and 2 float fields, 8 + 32 + 8 = 48 bytes, the size
// read_proplimit_part uses to check the count.
template <class S, class G>
void io_gap(S& s, G& x) {
    s.i32(x.gap_lencalc);
    s.f64(x.gap_minleng);
    s.f64(x.gap_fixleng);
    s.i32(x.gap_select_l);
    s.f64(x.gap_param_l);
    s.f64(x.gap_coeff);
    s.f32(x.gap_fric);
    s.f32(x.gap_speed);
}

}  // namespace

// Reads one group. The block reader replaces the table pointers without freeing them, so group g
// must not own tables when this is called.
bool read_proplimit_bone(BinReader& r, PRJform_proplimit* lim, int g) {
    PRJform_proplimit_bones& b = lim->bones;
    io_bone_head(r, b, g);
    if (!read_bone_blocks(r, b, g, read_block)) return false;
    io_bone_tail(r, b, g);
    return r.ok();
}

// Differs from read_proplimit_bone in two places: the law blocks carry no type, and sh_cortex_dens
// is not in the file and is set to 0.0.
bool read_proplimit_bone_v100(BinReader& r, PRJform_proplimit* lim, int g) {
    PRJform_proplimit_bones& b = lim->bones;
    io_bone_head(r, b, g);
    if (!read_bone_blocks(r, b, g, read_block_v100)) return false;
    io_bone_solid_options(r, b, g);
    b.sh_cortex_dens[g] = 0.0;
    io_bone_shell_values(r, b, g);
    return r.ok();
}

bool read_proplimit_other(BinReader& r, PRJform_proplimit* lim, int g) {
    io_other(r, lim->others, g);
    return r.ok();
}

bool read_proplimit_rubber(BinReader& r, PRJform_proplimit* lim, int g) {
    io_rubber(r, lim->rubber, g);
    return r.ok();
}

bool read_proplimit_gap(BinReader& r, PRJform_gapgroup* gap) {
    io_gap(r, *gap);
    return r.ok();
}

// Reads ten complete bone groups, then ten other groups, ten rubber groups and the counted gap
// groups. On failure the tables read so far stay in lim, so the caller must initialise it before
// the call and free it afterwards.
bool read_proplimit_part(BinReader& r, PRJform_proplimit* lim) {
    for (int g = 0; g < 10; ++g)
        if (!read_proplimit_bone(r, lim, g)) return false;
    for (int g = 0; g < 10; ++g) io_other(r, lim->others, g);
    for (int g = 0; g < 10; ++g) io_rubber(r, lim->rubber, g);
    int32_t n = 0;
    if (!r.i32(n) || !r.fits(n, 48)) return false;
    lim->gaps.gap_ngrp = n;
    if (n > 0) {
        if (do_K_ALLOC(&lim->gaps.gaps, static_cast<int32_t>(sizeof(PRJform_gapgroup)), n) != K_SUCCESS) return false;
        for (int32_t i = 0; i < n; ++i) io_gap(r, lim->gaps.gaps[i]);
    }
    return r.ok();
}

// Mirrors read_proplimit_part; the five blocks must keep the order of read_bone_blocks, since
// nothing in the file names them.
bool write_proplimit_part(BinWriter& w, const PRJform_proplimit* lim) {
    const PRJform_proplimit_bones& b = lim->bones;
    for (int g = 0; g < 10; ++g) {
        io_bone_head(w, b, g);
        write_block(w, b.f_young_did[g], b.f_young_type[g], b.f_young_n[g], b.f_young_pnt[g]);
        write_block(w, b.f_poisson_did[g], b.f_poisson_type[g], b.f_poisson_n[g], b.f_poisson_pnt[g]);
        write_block(w, b.f_stress_did[g], b.f_stress_type[g], b.f_stress_n[g], b.f_stress_pnt[g]);
        write_block(w, b.f_yield_did[g], b.f_yield_type[g], b.f_yield_n[g], b.f_yield_pnt[g]);
        write_block(w, b.f_relax_did[g], b.f_relax_type[g], b.f_relax_n[g], b.f_relax_pnt[g]);
        io_bone_tail(w, b, g);
    }
    for (int g = 0; g < 10; ++g) io_other(w, lim->others, g);
    for (int g = 0; g < 10; ++g) io_rubber(w, lim->rubber, g);
    // Without a gap array the count is written as 0, whatever gap_ngrp says.
    const int32_t n = lim->gaps.gaps ? (lim->gaps.gap_ngrp > 0 ? lim->gaps.gap_ngrp : 0) : 0;
    w.i32(n);
    for (int32_t i = 0; i < n; ++i) io_gap(w, lim->gaps.gaps[i]);
    return w.ok();
}

// Moves the reader from the end of the counts to the settings part without loading the rows. The
// counts come in header order; c[1] takes up no space of its own and is only checked for its sign.
bool skip_prop_rows(BinReader& r, const int32_t c[7]) {
    const int32_t nsolid = c[0], nshell = c[2], ngap = c[3], ngapsh = c[4], ntouch = c[5], ntruss = c[6];
    // Must come before the size sums: a negative count would turn into a huge value in the
    // unsigned arithmetic.
    for (int i = 0; i < 7; ++i)
        if (c[i] < 0) return false;
    // A solid has 1 flag byte and six floats, a shell seven floats, a gap five floats, and the two
    // contact kinds two floats each. With 2 solids, 1 shell and 1 gap that is 50 + 28 + 20 = 98
    // bytes.
    const uint64_t rows3to8 = 25ull * nsolid + 28ull * (nshell >= 1 ? nshell : 0) + 20ull * ngap + 8ull * ngapsh +
                              8ull * ntouch;
    if (!r.skip(rows3to8)) return false;
    if (!r.fits(ntruss, 20)) return false;
    // Truss records vary in length, so each one is walked: id, name length, name, row count, then
    // 16 bytes per row and 8 for mag.
    for (int32_t i = 0; i < ntruss; ++i) {
        int32_t id = 0, len = 0;
        if (!r.i32(id) || !r.i32(len) || len < 0 || !r.skip(static_cast<uint64_t>(len))) return false;
        if (!r.i32(len) || len < 0 || !r.fits(len, 16) || !r.skip(16ull * len + 8)) return false;
    }
    // Behind the trusses each solid and each shell has a 4-byte yield function and five floats, 24
    // bytes; 2 solids and 1 shell give 72.
    return r.skip(24ull * nsolid + 24ull * (nshell >= 1 ? nshell : 0));
}

}  // namespace kz

// ---------------- truss records ----------------

void init_prop_truss(PRJform_prop_truss* t) {
    // Clears only what the free functions and the readers depend on; id and mag keep their old
    // contents.
    if (!t) return;
    t->name.len = 0;
    t->name.chars = nullptr;
    t->table.len = 0;
    t->table.rows = nullptr;
}

// A count below 1 is no error and gives a null array. Each new record is initialised, so the array
// can be freed before any record has been read.
int init_prop_trusses(int32_t n, PRJform_prop_truss** p) {
    if (!p) return K_SUCCESS;
    *p = nullptr;
    if (n < 1) return K_SUCCESS;
    if (do_K_ALLOC(p, static_cast<int32_t>(sizeof(PRJform_prop_truss)), n) != K_SUCCESS) return -1;
    for (int32_t i = 0; i < n; ++i) init_prop_truss(&(*p)[i]);
    return K_SUCCESS;
}

void free_prop_truss(PRJform_prop_truss* t) {
    if (!t) return;
    Kfree(&t->name.chars);
    Kfree(&t->table.rows);
}

// n must be the count the array was allocated with, since it decides how many names and tables are
// released before the array itself. A null array is accepted with any n.
void free_prop_trusses(int32_t n, PRJform_prop_truss** p) {
    if (!p || !*p) return;
    for (int32_t i = 0; i < n; ++i) free_prop_truss(&(*p)[i]);
    Kfree(p);
}

// Releases the trusses and name of each group before the group array that holds their pointers.
void free_group_trusses(int32_t ngroups, PRJform_truss_dbgroup** p_groups) {
    if (!p_groups || !*p_groups) return;
    for (int32_t i = 0; i < ngroups; ++i) {
        PRJform_truss_dbgroup& g = (*p_groups)[i];
        free_prop_trusses(g.ntruss, &g.trusses);
        free_string(&g.name);
    }
    Kfree(p_groups);
}

// Reads n records from the current position of an open stream; n comes from the caller because the
// records carry no count.
int KZforms_read_prop_truss(int32_t n, PRJform_prop_truss** p, std::FILE* fp) {
    kz::BinReader in;
    in.attach(fp);
    if (!in.ok()) return -1;
    return kz::read_trusses(in, n, p, true);
}

// Same records without mag, so the smallest one is 12 bytes and mag is left unassigned.
int KZforms_read_prop_trussv100(int32_t n, PRJform_prop_truss** p, std::FILE* fp) {
    kz::BinReader in;
    in.attach(fp);
    if (!in.ok()) return -1;
    return kz::read_trusses(in, n, p, false);
}

int KZforms_write_prop_truss(int32_t n, const PRJform_prop_truss* trusses, std::FILE* fp) {
    if (!fp) return -1;
    kz::BinWriter w(fp);
    return kz::write_trusses(w, n, trusses) ? K_SUCCESS : -1;
}

// The mode must be exactly "r" or "w"; a string such as "rb" returns -1. Reading replaces rows
// without freeing the old array, so the table must be empty or already released.
int io_prop_tension_table(PRJform_tension_table* tbl, std::FILE* fp, const char* mode) {
    if (!tbl || !fp || !mode) return -1;
    if (std::strcmp(mode, "r") == 0) {
        kz::BinReader in;
        in.attach(fp);
        if (!in.ok()) return -1;
        if (!kz::read_table(in, tbl)) {
            // read_table can fail after allocating the rows, so they are released here and the
            // table ends up empty.
            Kfree(&tbl->rows);
            tbl->len = 0;
            return -1;
        }
        return K_SUCCESS;
    }
    if (std::strcmp(mode, "w") == 0) {
        kz::BinWriter w(fp);
        const int32_t len = tbl->rows ? (tbl->len > 0 ? tbl->len : 0) : 0;
        w.i32(len);
        for (int32_t k = 0; k < len; ++k) {
            w.f64(tbl->rows[k].strain);
            w.f64(tbl->rows[k].tension);
        }
        return w.ok() ? K_SUCCESS : -1;
    }
    return -1;
}

// Works on an array the caller has allocated. On a read failure nothing is freed here: the records
// up to the failing one keep what they have received.
int io_prop_truss(int32_t n, PRJform_prop_truss* trusses, std::FILE* fp, const char* mode) {
    if (!fp || !mode || n < 0 || (n > 0 && !trusses)) return -1;
    if (std::strcmp(mode, "r") == 0) {
        kz::BinReader in;
        in.attach(fp);
        if (!in.ok()) return -1;
        for (int32_t i = 0; i < n; ++i) {
            // Drops the old pointers without freeing them, so the records must not own names or
            // tables beforehand.
            init_prop_truss(&trusses[i]);
            if (!kz::read_truss(in, &trusses[i], true)) return -1;
        }
        return K_SUCCESS;
    }
    if (std::strcmp(mode, "w") == 0) return KZforms_write_prop_truss(n, trusses, fp);
    return -1;
}

// ---------------- property file ----------------

int KZforms_init_prop(PRJform_prop* p) {
    // Nulls the array pointers only; the counts are not set, so a caller that needs valid counts
    // must assign them itself.
    if (!p) return -1;
    p->rubbflag = nullptr;
    for (auto& a : p->sodat) a = nullptr;
    for (auto& a : p->gadat) a = nullptr;
    for (auto& a : p->gashdat) a = nullptr;
    for (auto& a : p->touchdat) a = nullptr;
    p->trusses = nullptr;
    p->soyieldfunc = nullptr;
    for (auto& a : p->sooptparam) a = nullptr;
    for (auto& a : p->shdat) a = nullptr;
    p->shyieldfunc = nullptr;
    for (auto& a : p->shoptparam) a = nullptr;
    return K_SUCCESS;
}

// Each pointer must be null or allocated, and ntrussgrp must still be the count trusses was
// allocated with.
void KZforms_free_prop(PRJform_prop* p) {
    if (!p) return;
    Kfree(&p->rubbflag);
    for (auto& a : p->sodat) Kfree(&a);
    for (auto& a : p->gadat) Kfree(&a);
    for (auto& a : p->gashdat) Kfree(&a);
    for (auto& a : p->touchdat) Kfree(&a);
    free_prop_trusses(p->ntrussgrp, &p->trusses);
    Kfree(&p->soyieldfunc);
    for (auto& a : p->sooptparam) Kfree(&a);
    for (auto& a : p->shdat) Kfree(&a);
    Kfree(&p->shyieldfunc);
    for (auto& a : p->shoptparam) Kfree(&a);
}

namespace kz {
namespace {

// The order of the seven counts is also the index order of the counts array that skip_prop_rows
// takes.
bool read_prop_header(BinReader& r, PRJform_prop* p) {
    char magic[9];
    if (!read_magic(r, "PRP130", 6, magic)) return false;
    std::memcpy(p->magic, magic, 8);
    r.i32(p->nsolid);
    r.i32(p->nrubb);
    r.i32(p->nshell);
    r.i32(p->ngap);
    r.i32(p->ngapsh);
    r.i32(p->ntouchgrp);
    return r.i32(p->ntrussgrp);
}

bool counts_valid(const PRJform_prop* p) {
    // At least one solid is required, and nrubb cannot exceed nsolid. The size sums rely on no
    // count being negative.
    return p->nsolid >= 1 && p->nrubb >= 0 && p->nrubb <= p->nsolid && p->nshell >= 0 && p->ngap >= 0 &&
           p->ngapsh >= 0 && p->ntouchgrp >= 0 && p->ntrussgrp >= 0;
}

bool alloc_f(float** a, int32_t n) { return do_K_ALLOC(a, 4, n) == K_SUCCESS; }

// Allocates the plain arrays, then reads them in file order with the truss records in the middle.
// On failure the arrays already allocated stay in p for the caller to free. A truss counts as 12
// bytes in the size test, which holds with and without mag. With 2 solids, 1 shell and 1 gap the
// test needs 98 + 52 + 20 = 170 bytes.
bool read_prop_rows(BinReader& r, PRJform_prop* p, bool truss_mag = true) {
    const int32_t ns = p->nsolid, nsh = p->nshell;
    // rows 3-11 without the truss records: 49 bytes per solid, 52 per shell, 20 per gap, ...
    const uint64_t need = 49ull * ns + 52ull * nsh + 20ull * p->ngap + 8ull * p->ngapsh + 8ull * p->ntouchgrp +
                          12ull * p->ntrussgrp;
    if (need > r.remaining()) return false;
    bool ok = do_K_ALLOC(&p->rubbflag, 1, ns) == K_SUCCESS;
    for (auto& a : p->sodat) ok = ok && alloc_f(&a, ns);
    ok = ok && do_K_ALLOC(&p->soyieldfunc, 4, ns) == K_SUCCESS;
    for (auto& a : p->sooptparam) ok = ok && alloc_f(&a, ns);
    if (nsh >= 1) {
        for (auto& a : p->shdat) ok = ok && alloc_f(&a, nsh);
        ok = ok && do_K_ALLOC(&p->shyieldfunc, 4, nsh) == K_SUCCESS;
        for (auto& a : p->shoptparam) ok = ok && alloc_f(&a, nsh);
    }
    if (p->ngap >= 1) {
        // The second gap array has three values per gap, so the count is tested before it is
        // multiplied.
        ok = ok && alloc_f(&p->gadat[0], p->ngap) && p->ngap <= INT32_MAX / 3 && alloc_f(&p->gadat[1], 3 * p->ngap) &&
             alloc_f(&p->gadat[2], p->ngap);
    }
    if (p->ngapsh >= 1) ok = ok && alloc_f(&p->gashdat[0], p->ngapsh) && alloc_f(&p->gashdat[1], p->ngapsh);
    if (p->ntouchgrp >= 1) ok = ok && alloc_f(&p->touchdat[0], p->ntouchgrp) && alloc_f(&p->touchdat[1], p->ntouchgrp);
    if (!ok) return false;
    r.bytes(p->rubbflag, static_cast<size_t>(ns));
    for (auto& a : p->sodat) r.f32s(a, ns);
    if (nsh >= 1)
        for (auto& a : p->shdat) r.f32s(a, nsh);
    if (p->ngap >= 1) {
        r.f32s(p->gadat[0], p->ngap);
        r.f32s(p->gadat[1], 3ull * p->ngap);
        r.f32s(p->gadat[2], p->ngap);
    }
    if (p->ngapsh >= 1) {
        r.f32s(p->gashdat[0], p->ngapsh);
        r.f32s(p->gashdat[1], p->ngapsh);
    }
    if (p->ntouchgrp >= 1) {
        r.f32s(p->touchdat[0], p->ntouchgrp);
        r.f32s(p->touchdat[1], p->ntouchgrp);
    }
    // The reads above ignore their results, so the stream is tested before truss lengths are taken
    // from it.
    if (!r.ok() || read_trusses(r, p->ntrussgrp, &p->trusses, truss_mag) != K_SUCCESS) return false;
    r.i32s(p->soyieldfunc, ns);
    for (auto& a : p->sooptparam) r.f32s(a, ns);
    if (nsh >= 1) {
        r.i32s(p->shyieldfunc, nsh);
        for (auto& a : p->shoptparam) r.f32s(a, nsh);
    }
    return r.ok();
}

// Rows 1-11 from the record. Missing arrays are written as zeros so the layout stays intact.
bool write_prop_rows(BinWriter& w, const PRJform_prop* p) {
    auto f32s = [&w](const float* a, int64_t n) {
        if (n <= 0) return;
        if (a)
            w.f32s(a, static_cast<size_t>(n));
        else
            w.zeros(static_cast<size_t>(n) * 4);
    };
    // Row sizes come straight from the counts, so invalid ones are refused before the first byte.
    if (!counts_valid(p)) return false;
    write_magic(w, "PRP130");
    w.i32(p->nsolid);
    w.i32(p->nrubb);
    w.i32(p->nshell);
    w.i32(p->ngap);
    w.i32(p->ngapsh);
    w.i32(p->ntouchgrp);
    w.i32(p->ntrussgrp);
    if (p->rubbflag)
        w.bytes(p->rubbflag, static_cast<size_t>(p->nsolid));
    else
        w.zeros(static_cast<size_t>(p->nsolid));
    for (auto a : p->sodat) f32s(a, p->nsolid);
    if (p->nshell >= 1)
        for (auto a : p->shdat) f32s(a, p->nshell);
    if (p->ngap >= 1) {
        f32s(p->gadat[0], p->ngap);
        f32s(p->gadat[1], 3ll * p->ngap);
        f32s(p->gadat[2], p->ngap);
    }
    if (p->ngapsh >= 1) {
        f32s(p->gashdat[0], p->ngapsh);
        f32s(p->gashdat[1], p->ngapsh);
    }
    if (p->ntouchgrp >= 1) {
        f32s(p->touchdat[0], p->ntouchgrp);
        f32s(p->touchdat[1], p->ntouchgrp);
    }
    // Zeros do not stand in for trusses: a positive count with a null array makes the whole write
    // fail.
    if (!write_trusses(w, p->ntrussgrp, p->trusses)) return false;
    if (p->soyieldfunc)
        w.i32s(p->soyieldfunc, static_cast<size_t>(p->nsolid));
    else
        w.zeros(4ull * p->nsolid);
    for (auto a : p->sooptparam) f32s(a, p->nsolid);
    if (p->nshell >= 1) {
        if (p->shyieldfunc)
            w.i32s(p->shyieldfunc, static_cast<size_t>(p->nshell));
        else
            w.zeros(4ull * p->nshell);
        for (auto a : p->shoptparam) f32s(a, p->nshell);
    }
    return w.ok();
}

}  // namespace

// For callers that have filled the counts themselves. The pointers in p must be null on entry, and
// after a failure the caller frees p.
bool read_prop_element_part(BinReader& r, PRJform_prop* p, bool truss_mag) {
    return counts_valid(p) && read_prop_rows(r, p, truss_mag);
}

}  // namespace kz

// Loads the header and element rows but not the settings part behind them. The record is reset
// before the path is looked at, so it can be freed after any result; arrays it owned before must
// be released first.
int KZforms_read_prop(const char* path, PRJform_prop* p) {
    if (!p) return -1;
    KZforms_init_prop(p);
    p->ntrussgrp = 0;
    if (!path) return 0;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!kz::read_prop_header(r, p) || !kz::counts_valid(p)) {
        p->ntrussgrp = 0;
        return -1;
    }
    if (!kz::read_prop_rows(r, p)) {
        KZforms_free_prop(p);
        return -1;
    }
    return K_SUCCESS;
}

namespace {
// Arrays read as raw bytes, turned into the machine's order.
void swap_f32s(std::vector<float>& a) {
    if constexpr (std::endian::native == std::endian::big)
        for (float& v : a) {
            // The bytes are swapped as an integer, since the swapped pattern is not yet a
            // meaningful float.
            uint32_t u;
            std::memcpy(&u, &v, 4);
            u = __builtin_bswap32(u);
            std::memcpy(&v, &u, 4);
        }
    else
        (void)a;
}
}  // namespace

// Loads only the critical and yield arrays by seeking to them, yet checks the rest of the rows for
// size. Returns 1 on success, 0 when the file cannot be opened and -1 for bad content; out is
// filled only on success.
int kz::read_prop_strengths(const char* path, PropStrengths& out) {
    out = PropStrengths{};
    if (!path) return 0;
    BinReader r;
    if (!r.open(path)) return 0;
    PRJform_prop p;
    KZforms_init_prop(&p);
    // Only the counts are read into p, so it owns no arrays and needs no free.
    if (!read_prop_header(r, &p) || !counts_valid(&p)) return -1;
    const uint64_t ns = static_cast<uint64_t>(p.nsolid), nsh = static_cast<uint64_t>(p.nshell);
    const uint64_t need = 49 * ns + 52 * nsh + 20ull * p.ngap + 8ull * p.ngapsh + 8ull * p.ntouchgrp + 12ull * p.ntrussgrp;
    if (need > r.remaining()) return -1;
    // rows: solid flags (1 byte), six solid arrays, seven shell arrays, gaps, contacts, trusses, yield functions
    // and options
    const uint64_t rows = r.tell() + ns, shells = rows + 24 * ns;
    auto array = [&](std::vector<float>& a, uint64_t at, uint64_t n) {
        a.resize(static_cast<size_t>(n));
        return r.read_at(at, a.data(), 4 * n);
    };
    // Skips two float arrays, 8 bytes per solid, to the third and fourth. With 100 solids the
    // arrays start at rows + 800 and rows + 1200, and the shell arrays begin at rows + 2400.
    bool ok = array(out.so_critical, rows + 8 * ns, ns) && array(out.so_yield, rows + 12 * ns, ns);
    if (nsh >= 1) ok = ok && array(out.sh_critical, shells + 8 * nsh, nsh) && array(out.sh_yield, shells + 12 * nsh, nsh);
    // The target is absolute, so the position after the read_at calls does not matter; it is the
    // first truss record, behind seven shell arrays and the gap and contact rows.
    ok = ok && r.seek(shells + (nsh >= 1 ? 28 * nsh : 0) + 20ull * p.ngap + 8ull * p.ngapsh + 8ull * p.ntouchgrp);
    PRJform_prop_truss* trusses = nullptr;
    // The records are parsed only to find where they end and to check them, then released.
    ok = ok && read_trusses(r, p.ntrussgrp, &trusses, true) == K_SUCCESS;
    if (trusses) free_prop_trusses(p.ntrussgrp, &trusses);
    // The yield functions and options must still fit, 24 bytes per solid and shell; the int64
    // operand keeps the sum from overflowing.
    ok = ok && r.fits(p.nsolid + (p.nshell >= 1 ? static_cast<int64_t>(p.nshell) : 0), 24);
    if (!ok) {
        out = PropStrengths{};
        return -1;
    }
    swap_f32s(out.so_critical);
    swap_f32s(out.so_yield);
    swap_f32s(out.sh_critical);
    swap_f32s(out.sh_yield);
    out.nsolid = p.nsolid;
    out.nshell = p.nshell;
    return 1;
}

int KZforms_write_prop(const char* path, PRJform_prop* p, const PRJform_proplimit* lim) {
    if (!path || !p || !lim) return -1;
    kz::AtomicFile f;
    if (!f.open(path)) return 0;
    kz::BinWriter w(f.handle());
    // Sets the magic in the caller's record, which is why p is not const; the file gets its own
    // from write_prop_rows.
    std::memcpy(p->magic, "PRP130\0\0", 8);
    if (!kz::write_prop_rows(w, p) || !kz::write_proplimit_part(w, lim) || !f.commit()) return -1;
    return K_SUCCESS;
}

// Writes the rows from p together with the settings part of the old file. The old counts serve
// only to find that part, so p may have different ones. Returns 0 when either file cannot be
// opened.
int KZforms_rewrite_prop(const char* oldpath, const char* newpath, PRJform_prop* p) {
    if (!oldpath || !newpath || !p) return -1;
    kz::BinReader r;
    if (!r.open(oldpath)) return 0;
    // The old settings part is read completely before the new file replaces anything, so the
    // old and new path may name the same file.
    PRJform_proplimit lim;
    KZforms_init_proplimit(&lim);
    int32_t counts[7];
    char magic[9];
    bool ok = kz::read_magic(r, "PRP130", 6, magic) && r.i32s(counts, 7) && kz::skip_prop_rows(r, counts) &&
              kz::read_proplimit_part(r, &lim);
    // Closed before the new file is opened, as both paths may lead to the same file.
    r.close();
    if (!ok) {
        KZforms_free_proplimit(&lim);
        return -1;
    }
    kz::AtomicFile f;
    if (!f.open(newpath)) {
        KZforms_free_proplimit(&lim);
        return 0;
    }
    kz::BinWriter w(f.handle());
    std::memcpy(p->magic, "PRP130\0\0", 8);
    ok = kz::write_prop_rows(w, p) && kz::write_proplimit_part(w, &lim) && f.commit();
    KZforms_free_proplimit(&lim);
    return ok ? K_SUCCESS : -1;
}

// ---------------- property limits ----------------

int KZforms_init_proplimit(PRJform_proplimit* lim) {
    if (!lim) return -1;
    PRJform_proplimit_bones& b = lim->bones;
    for (int g = 0; g < 10; ++g) {
        b.f_young_pnt[g] = b.f_poisson_pnt[g] = b.f_stress_pnt[g] = b.f_yield_pnt[g] = b.f_relax_pnt[g] = nullptr;
        b.f_young_n[g] = b.f_poisson_n[g] = b.f_stress_n[g] = b.f_yield_n[g] = b.f_relax_n[g] = 0;
    }
    lim->gaps.gaps = nullptr;
    lim->gaps.gap_ngrp = 0;
    return K_SUCCESS;
}

// Walks all ten groups whether or not they were read, so lim must have been initialised before it
// was filled.
void KZforms_free_proplimit(PRJform_proplimit* lim) {
    if (!lim) return;
    PRJform_proplimit_bones& b = lim->bones;
    for (int g = 0; g < 10; ++g) {
        Kfree(&b.f_young_pnt[g]);
        Kfree(&b.f_poisson_pnt[g]);
        Kfree(&b.f_stress_pnt[g]);
        Kfree(&b.f_yield_pnt[g]);
        Kfree(&b.f_relax_pnt[g]);
    }
    Kfree(&lim->gaps.gaps);
}

// Loads only the settings part, stepping over the element rows. Tables already held by lim are
// forgotten by the reset, so they must be freed first.
int KZforms_read_proplimit(const char* path, PRJform_proplimit* lim) {
    if (!lim) return -1;
    KZforms_init_proplimit(lim);
    if (!path) return 0;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    int32_t counts[7];
    // Nothing has been allocated at this point, so this return needs no free.
    if (!kz::read_magic(r, "PRP130", 6, nullptr) || !r.i32s(counts, 7) || counts[0] < 1) return -1;
    if (!kz::skip_prop_rows(r, counts) || !kz::read_proplimit_part(r, lim)) {
        KZforms_free_proplimit(lim);
        return -1;
    }
    return K_SUCCESS;
}
