/*
 * Loads an analysis record from a binary file or an open stream, section by section in file order,
 * and releases it. Counts at the start of the file size the geometry and most property arrays,
 * while later sections carry their own counts. The record must be all zero before reading, because
 * the release relies on null pointers to tell which arrays were never reached. A separate entry
 * point loads five project files into their own records and checks that geometry and properties
 * agree.
 */
#include <cstring>

#include "KZforms_exbin.h"

namespace kz {
namespace {

// The allocator gets a 32-bit count, while callers pass 64-bit products: 800,000,000 nodes give 3
// * nn = 2,400,000,000, above INT32_MAX, and the call fails instead of wrapping.
template <class T>
bool alloc(T** p, int64_t n) {
    if (n < 0 || n > INT32_MAX) return false;
    return do_K_ALLOC(p, static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(n)) == K_SUCCESS;
}

// Allocates and reads n items when they fit into what remains of the file.
bool take_i32(BinReader& r, int32_t** p, int64_t n) {
    // Zero succeeds and leaves the pointer as it was, null in a fresh record; a negative count
    // fails.
    if (n <= 0) return n == 0;
    // If the read fails after the allocation, *p keeps the block, and read_exbin releases it with
    // the rest of the record.
    return r.fits(n, 4) && alloc(p, n) && r.i32s(*p, static_cast<size_t>(n));
}
bool take_f32(BinReader& r, float** p, int64_t n) {
    if (n <= 0) return n == 0;
    return r.fits(n, 4) && alloc(p, n) && r.f32s(*p, static_cast<size_t>(n));
}
bool take_f64(BinReader& r, double** p, int64_t n) {
    if (n <= 0) return n == 0;
    return r.fits(n, 8) && alloc(p, n) && r.f64s(*p, static_cast<size_t>(n));
}

bool read_geometry(BinReader& r, PRJform_exbin* x) {
    const int64_t nn = x->nnodes, ns = x->nsolid, nsh = x->nshell, ng = x->ngapnodes, ngs = x->ngapshells,
                  nt = x->ntrussmem;
    // the geometry block alone must fit before anything is allocated
    const uint64_t need = 12ull * nn + 24ull * ns + 24ull * nsh + 24ull * ng + 32ull * ngs + 12ull * nt;
    // The factors add up the arrays below: a solid takes two words and four solist words, 24
    // bytes; a gap shell takes six words and two floats, 32. With only 100 nodes and 50 solids,
    // need is 1200 + 1200 = 2400.
    if (need > r.remaining()) return false;
    // Arrays are stored one after another, not element by element: all of so_matno comes before
    // the first so_isbone.
    if (!take_f32(r, &x->coords, 3 * nn) || !take_i32(r, &x->so_matno, ns) || !take_i32(r, &x->so_isbone, ns) ||
        !take_i32(r, &x->solist, 4 * ns))
        return false;
    if (nsh >= 1 && (!take_i32(r, &x->sh_matno, nsh) || !take_i32(r, &x->sh_isbone, nsh) ||
                     !take_i32(r, &x->shlist, 3 * nsh) || !take_f32(r, &x->shdat6, nsh)))
        return false;
    if (ng >= 1 &&
        (!take_i32(r, &x->gandlist, 2 * ng) || !take_f32(r, &x->gadat0, ng) || !take_f32(r, &x->ganorm, 3 * ng)))
        return false;
    if (ngs >= 1 && (!take_i32(r, &x->gashlist, 6 * ngs) || !take_f32(r, &x->gashdat[0], ngs) ||
                     !take_f32(r, &x->gashdat[1], ngs)))
        return false;
    if (nt >= 1 && (!take_i32(r, &x->truss_group, nt) || !take_i32(r, &x->trusslist, 2 * nt))) return false;
    return true;
}

// The reads are not tested singly; r.ok() at the end decides. The order and width of these calls
// are the file layout, so a field added or moved here shifts all that follows.
bool read_settings(BinReader& r, PRJform_exbin* x) {
    r.i32(x->solver1);
    r.i32s(x->solver2, 3);
    r.i32(x->solvloop);
    r.f64(x->thres_range);
    r.i32(x->analstep);
    r.i32(x->elemnum);
    r.i32(x->interval_type);
    r.i32(x->outputstep);
    r.f64(x->outputtime);
    r.i32(x->asciiout);
    r.i32(x->printout);
    r.i32(x->solv_kind);
    r.i32(x->solv_gpu);
    r.i32(x->solv_corenum);
    r.i32(x->preprocess);
    r.i32(x->solv_mem);
    r.f64(x->break_strain);
    r.i32(x->allowinvert);
    // The word has to be read to keep the position, but its value is dropped: the record holds 0
    // whatever the file says.
    x->allowinvert = 0;
    r.f32(x->coeff_dec);
    r.f32(x->solalpha);
    r.f32(x->arc_length);
    r.i32(x->arc_step);
    r.i32(x->brkloop);
    r.i32(x->tochloop);
    r.i32(x->substep);
    r.i32(x->loop_method);
    r.i32s(x->lim_bshell, 3);
    r.i32s(x->lim_bsolid, 3);
    r.i32(x->out_after_break);
    r.i32s(x->out_nditem, 4);
    r.i32s(x->out_clitem, 9);
    r.i32(x->out_restart);
    r.i32(x->use_restart);
    return r.ok();
}

bool read_properties(BinReader& r, PRJform_exbin* x) {
    const int64_t ns = x->nsolid, nsh = x->nshell, ng = x->ngapnodes;
    for (auto& a : x->sodat)
        if (!take_f32(r, &a, ns)) return false;
    if (!take_i32(r, &x->soyieldfunc, ns)) return false;
    for (auto& a : x->sooptparam)
        if (!take_f32(r, &a, ns)) return false;
    if (nsh >= 1) {
        for (auto& a : x->shdat)
            if (!take_f32(r, &a, nsh)) return false;
        if (!take_i32(r, &x->shyieldfunc, nsh)) return false;
        for (auto& a : x->shoptparam)
            if (!take_f32(r, &a, nsh)) return false;
    }
    if (ng >= 1 && (!take_f32(r, &x->gadat1, 3 * ng) || !take_f32(r, &x->gadat2, ng))) return false;
    // The writer stores a table for every truss record, with or without truss members, so the
    // tables are read whenever there are records.
    int32_t ntg = 0;
    if (!r.i32(ntg) || !r.fits(ntg, 4)) return false;
    x->ntrussgrp = ntg;
    if (ntg >= 1) {
        if (!alloc(&x->truss_nrows, ntg) || !alloc(&x->truss_rows, ntg)) return false;
        for (int32_t t = 0; t < ntg; ++t) {
            int32_t len = 0;
            // A row is two doubles, 16 bytes: len 3 means 6 values and 48 bytes.
            if (!r.i32(len) || !r.fits(len, 16)) return false;
            x->truss_nrows[t] = len;
            if (!take_f64(r, &x->truss_rows[t], 2ll * len)) return false;
        }
    }
    return true;
}

bool read_time(BinReader& r, PRJform_exbin* x) {
    int32_t kukan = 0;
    // The same limit as in the .cond file, tested before kukan sets how many entries go into times
    // and divide.
    if (!r.f64(x->endtime) || !r.i32(kukan) || kukan < 0 || kukan > KZ_COND_MAXKUKAN) return false;
    x->kukan = kukan;
    return r.f64s(x->times, kukan) && r.i32s(x->divide, kukan);
}

bool read_loads(BinReader& r, PRJform_exbin* x) {
    int32_t n = 0;
    // The smallest load is kind, ntimes and nnodes, 12 bytes. The init call sets nload before any
    // entry is filled, so a failure further down still releases every load.
    if (!r.i32(n) || !r.fits(n, 12) || KZforms_init_exbin_force(x, n) != K_SUCCESS) return false;
    for (int32_t i = 0; i < n; ++i) {
        PRJform_exbin_force& e = x->load[i];
        if (!r.i32(e.kind) || e.kind < 0 || e.kind > 3 || !r.i32(e.ntimes) || e.ntimes < 0) return false;
        if (!take_f64(r, &e.time_table, e.ntimes) || !take_f64(r, &e.values, e.ntimes)) return false;
        if (!r.i32(e.nnodes) || e.nnodes < 0) return false;
        if (e.kind == 3 && !r.i32s(e.nodenum, 2)) return false;
        if (!r.fits(e.nnodes, 4) || !take_i32(r, &e.nlists, e.nnodes)) return false;
        // Every column gets nnodes zeroed entries whatever the kind; kinds 2 and 3 then fill only
        // cols[0] and the others stay zero.
        if (e.nnodes >= 1)
            for (auto& c : e.cols)
                if (!alloc(&c, e.nnodes)) return false;
        if (e.kind <= 1) {
            for (auto& c : e.cols)
                if (!r.f32s(c, static_cast<size_t>(e.nnodes))) return false;
        } else if (e.kind == 2) {
            // Kind 2 stores one float for the whole load: with nnodes 5, cols[0] becomes v, 0, 0,
            // 0, 0. With nnodes 0 no column exists yet, so a single entry is allocated to hold it.
            float v = 0.0f;
            if (!r.f32(v)) return false;
            if (!e.cols[0] && !alloc(&e.cols[0], 1)) return false;
            e.cols[0][0] = v;
        } else if (!r.f32s(e.cols[0], static_cast<size_t>(e.nnodes))) {
            return false;
        }
    }
    return true;
}

bool read_constraints_velocities(BinReader& r, PRJform_exbin* x) {
    int32_t n = 0;
    // The 28 bytes are the node count and six codes, a constraint with an empty list.
    if (!r.i32(n) || !r.fits(n, 28) || KZforms_init_exbin_const(x, n) != K_SUCCESS) return false;
    for (int32_t i = 0; i < n; ++i) {
        PRJform_exbin_const& c = x->constr[i];
        if (!r.i32(c.nnodes) || c.nnodes < 0 || !take_i32(r, &c.nlists, c.nnodes) || !r.i32s(c.codes, 6))
            return false;
    }
    if (!r.i32(n) || !r.fits(n, 24) || KZforms_init_exbin_veloc(x, n) != K_SUCCESS) return false;
    for (int32_t i = 0; i < n; ++i) {
        PRJform_exbin_veloc& v = x->veloc[i];
        r.i32(v.seq);
        r.i32(v.nsolid);
        r.i32(v.nshell);
        if (!r.f32s(v.vel, 3) || v.nsolid < 0 || v.nshell < 0) return false;
        if (!take_i32(r, &v.solidno, v.nsolid) || !take_i32(r, &v.shellno, v.nshell)) return false;
    }
    return true;
}

bool read_contact(BinReader& r, PRJform_exbin* x) {
    if (!r.i32(x->contact)) return false;
    // With contact 0 the section ends here, and the pair, body and group fields stay zero from the
    // initialisation.
    if (x->contact == 0) return true;
    if (!r.i32(x->ntouchpairs) || x->ntouchpairs < 0 || !take_i32(r, &x->touchpairs, 2ll * x->ntouchpairs))
        return false;
    int32_t nb = 0;
    if (!r.i32(nb) || !r.fits(nb, 8)) return false;
    if (nb >= 1 && (!alloc(&x->body_id, nb) || !alloc(&x->body_nfaces, nb) || !alloc(&x->body_faces, nb)))
        return false;
    x->nbody = nb;
    for (int32_t b = 0; b < nb; ++b) {
        if (!r.i32(x->body_id[b]) || !r.i32(x->body_nfaces[b])) return false;
        // Three words per face, so 12 faces take 36 words; a body without faces keeps a null list.
        if (x->body_nfaces[b] > 0 && !take_i32(r, &x->body_faces[b], 3ll * x->body_nfaces[b])) return false;
    }
    int32_t ng = 0;
    if (!r.i32(ng) || !r.fits(ng, 16)) return false;
    x->ntouchgrp = ng;
    return take_i32(r, &x->body_pair, 2ll * ng) && take_f32(r, &x->touchdat[0], ng) &&
           take_f32(r, &x->touchdat[1], ng);
}

}  // namespace
}  // namespace kz

void KZforms_init_exbin(PRJform_exbin* x) {
    if (!x) return;
    // Existing arrays are forgotten, not released, so free a record in use before this call.
    std::memset(x, 0, sizeof(*x));
}

// The count is raised only after the array exists, so a release never walks past it. An n of 0
// succeeds with a null array. An array already in the record is not released.
int KZforms_init_exbin_force(PRJform_exbin* x, int32_t n) {
    if (!x || n < 0) return -1;
    x->load = nullptr;
    x->nload = 0;
    if (n > 0 && !kz::alloc(&x->load, n)) return -1;  // zeroed: every reference cleared
    x->nload = n;
    return K_SUCCESS;
}

int KZforms_init_exbin_const(PRJform_exbin* x, int32_t n) {
    if (!x || n < 0) return -1;
    x->constr = nullptr;
    x->nconst = 0;
    if (n > 0 && !kz::alloc(&x->constr, n)) return -1;
    x->nconst = n;
    return K_SUCCESS;
}

int KZforms_init_exbin_veloc(PRJform_exbin* x, int32_t n) {
    if (!x || n < 0) return -1;
    x->veloc = nullptr;
    x->nvelocity = 0;
    if (n > 0 && !kz::alloc(&x->veloc, n)) return -1;
    x->nvelocity = n;
    return K_SUCCESS;
}

void KZforms_free_exbin(PRJform_exbin* x) {
    if (!x) return;
    Kfree(&x->coords);
    Kfree(&x->so_matno);
    Kfree(&x->so_isbone);
    Kfree(&x->solist);
    Kfree(&x->sh_matno);
    Kfree(&x->sh_isbone);
    Kfree(&x->shlist);
    Kfree(&x->shdat6);
    Kfree(&x->gandlist);
    Kfree(&x->gadat0);
    Kfree(&x->ganorm);
    Kfree(&x->gashlist);
    Kfree(&x->gashdat[0]);
    Kfree(&x->gashdat[1]);
    Kfree(&x->truss_group);
    Kfree(&x->trusslist);
    for (auto& a : x->sodat) Kfree(&a);
    Kfree(&x->soyieldfunc);
    for (auto& a : x->sooptparam) Kfree(&a);
    for (auto& a : x->shdat) Kfree(&a);
    Kfree(&x->shyieldfunc);
    for (auto& a : x->shoptparam) Kfree(&a);
    Kfree(&x->gadat1);
    Kfree(&x->gadat2);
    // The inner arrays go first, while the table of pointers and its count are still there to
    // reach them.
    if (x->truss_rows)
        for (int32_t t = 0; t < x->ntrussgrp; ++t) Kfree(&x->truss_rows[t]);
    Kfree(&x->truss_rows);
    Kfree(&x->truss_nrows);
    x->ntrussgrp = 0;
    if (x->load) {
        for (int32_t i = 0; i < x->nload; ++i) {
            PRJform_exbin_force& e = x->load[i];
            Kfree(&e.time_table);
            Kfree(&e.values);
            Kfree(&e.nlists);
            for (auto& c : e.cols) Kfree(&c);
        }
        Kfree(&x->load);
    }
    if (x->constr) {
        for (int32_t i = 0; i < x->nconst; ++i) Kfree(&x->constr[i].nlists);
        Kfree(&x->constr);
    }
    if (x->veloc) {
        for (int32_t i = 0; i < x->nvelocity; ++i) {
            Kfree(&x->veloc[i].solidno);
            Kfree(&x->veloc[i].shellno);
        }
        Kfree(&x->veloc);
    }
    x->nload = x->nconst = x->nvelocity = 0;
    Kfree(&x->touchpairs);
    if (x->body_faces)
        for (int32_t b = 0; b < x->nbody; ++b) Kfree(&x->body_faces[b]);
    Kfree(&x->body_faces);
    Kfree(&x->body_id);
    Kfree(&x->body_nfaces);
    x->nbody = 0;
    Kfree(&x->body_pair);
    Kfree(&x->touchdat[0]);
    Kfree(&x->touchdat[1]);
}

namespace kz {
namespace {

int read_exbin(BinReader& r, PRJform_exbin* x) {
    char magic[9];
    if (!kz::read_magic(r, "EXE130", 6, magic)) return -1;
    std::memcpy(x->magic, magic, 8);
    r.i32(x->solver_type);
    r.i32(x->nnodes);
    r.i32(x->nsolid);
    r.i32(x->nrubb);
    r.i32(x->nshell);
    r.i32(x->ngapnodes);
    r.i32(x->ngapshells);
    if (!r.i32(x->ntrussmem)) return -1;
    // Nothing is allocated up to here, so -1 needs no release. Negative counts must be refused now
    // because read_geometry converts them to unsigned for its size sum.
    if (x->nnodes < 0 || x->nsolid < 0 || x->nrubb < 0 || x->nshell < 0 || x->ngapnodes < 0 || x->ngapshells < 0 ||
        x->ntrussmem < 0)
        return -1;
    const bool ok = kz::read_geometry(r, x) && kz::read_settings(r, x) && kz::read_properties(r, x) &&
                    kz::read_time(r, x) && kz::read_loads(r, x) && kz::read_constraints_velocities(r, x) &&
                    kz::read_contact(r, x);
    if (!ok) {
        KZforms_free_exbin(x);
        return -1;
    }
    return K_SUCCESS;
}

}  // namespace
}  // namespace kz

int KZforms_read_exbin(const char* path, PRJform_exbin* x) {
    if (!x) return -1;
    KZforms_init_exbin(x);
    // A null path or a file that cannot be opened gives 0 with the record cleared; contents that
    // cannot be read give -1.
    if (!path) return 0;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    return kz::read_exbin(r, x);
}

int KZforms_read_exbin_stream(std::FILE* fp, PRJform_exbin* x) {
    if (!x) return -1;
    KZforms_init_exbin(x);
    kz::BinReader r;
    if (!fp || !r.attach(fp)) return -1;
    return kz::read_exbin(r, x);
}

int KZforms_read_exbinproj(const char* base, PRJform_set* set, PRJform_geom* geom, PRJform_prop* prop,
                           PRJform_forc* forc, PRJform_cond* cond) {
    if (!base || !set || !geom || !prop || !forc || !cond) return -1;
    char name[KZ_PATH_LEN];
    // Each call reuses the one name buffer, so a name must be used before the next is built.
    auto path = [&](const char* ext) { return KZfutil_get_filname(base, ext, name) == 1; };
    if (!path(".set") || KZforms_read_set(name, set) != K_SUCCESS) return -1;
    if (!path(GEOM_NM) || KZforms_read_geom(name, 2, geom) != K_SUCCESS) return -1;
    // From here on each failure releases the records loaded before it; set is not released on any
    // path here.
    if (!path(PROP_NM) || KZforms_read_prop(name, prop) != K_SUCCESS) {
        KZforms_free_geom(geom);
        return -1;
    }
    if (!path(".forc") || KZforms_read_forc(name, forc) != K_SUCCESS) {
        KZforms_free_geom(geom);
        KZforms_free_prop(prop);
        return -1;
    }
    if (!path(".cond") || KZforms_read_cond(name, cond) != K_SUCCESS) {
        KZforms_free_geom(geom);
        KZforms_free_prop(prop);
        KZforms_free_forc(forc);
        return -1;
    }
    // Geometry and properties come from separate files, so their element counts are compared: a
    // geometry of 1000 solids with properties for 900 is refused, as is one without nodes.
    if (geom->nnodes <= 0 || geom->nsolid != prop->nsolid || geom->nshell != prop->nshell) {
        KZforms_free_geom(geom);
        KZforms_free_prop(prop);
        KZforms_free_forc(forc);
        KZforms_free_cond(cond);
        return -1;
    }
    return K_SUCCESS;
}
