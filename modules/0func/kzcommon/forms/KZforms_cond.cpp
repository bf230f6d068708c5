/*
 * Loads a time-condition record from its binary file, releases it, and writes it back in the same
 * field order. The reader allocates one case array and up to six arrays per case, which the record
 * owns until KZforms_free_cond. Each case's pointers are cleared before the first case is read, so
 * a load that stops midway can be undone by that same release. The writer checks the record first
 * and replaces the target through an atomic file.
 */
#include "KZforms_cond.h"

#include <cstring>

#include "futil/KZbinio.h"
#include "misc/KZmisc.h"

namespace {

void clear_case(PRJform_cond_case* c) {
    c->time_loadno = nullptr;
    c->time_table = c->base_magnify = c->rot_magnify = c->disp_magnify = c->pres_magnify = nullptr;
}

bool read_case(kz::BinReader& r, PRJform_cond_case* c) {
    r.i32(c->base_used);
    r.i32(c->rot_used);
    r.i32(c->disp_used);
    r.i32(c->pres_used);
    if (!r.i32(c->ntimes) || c->ntimes < 0) return false;
    const int32_t n = c->ntimes;
    if (n == 0) return true;
    // One time entry takes a 4-byte load number and five doubles, 44 bytes, so 3 entries need 132
    // bytes left in the file before anything is allocated.
    if (!r.fits(n, 44)) return false;
    // The file stores whole arrays one after another in this order, which must stay the one
    // KZforms_write_cond uses.
    double** arrays[5] = {&c->time_table, &c->base_magnify, &c->rot_magnify, &c->disp_magnify, &c->pres_magnify};
    if (do_K_ALLOC(&c->time_loadno, 4, n) != K_SUCCESS) return false;
    for (int i = 0; i < 5; ++i)
        if (do_K_ALLOC(arrays[i], 8, n) != K_SUCCESS) return false;
    r.i32s(c->time_loadno, n);
    for (int i = 0; i < 5; ++i) r.f64s(*arrays[i], n);
    return r.ok();
}

}  // namespace

void KZforms_free_cond(PRJform_cond* cond) {
    if (!cond) return;
    if (cond->cases) {
        for (int32_t i = 0; i < cond->ncase; ++i) {
            PRJform_cond_case* c = &cond->cases[i];
            Kfree(&c->time_loadno);
            Kfree(&c->time_table);
            Kfree(&c->base_magnify);
            Kfree(&c->rot_magnify);
            Kfree(&c->disp_magnify);
            Kfree(&c->pres_magnify);
        }
        Kfree(&cond->cases);
    }
}

int KZforms_read_cond(const char* path, PRJform_cond* cond) {
    if (!cond) return -1;
    // The old pointer is dropped, not released, so a record that still owns cases must be freed
    // before it is read into again.
    cond->ncase = 0;
    cond->cases = nullptr;
    if (!path) return 0;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    char magic[9];
    if (!kz::read_magic(r, "CND110", 6, magic)) return -1;
    std::memcpy(cond->magic, magic, 8);
    r.f64(cond->send_time);
    r.f64(cond->dend_time);
    int32_t kukan = 0;
    if (!r.i32(kukan) || kukan < 0 || kukan > KZ_COND_MAXKUKAN) return -1;
    cond->kukan = kukan;
    if (kukan >= 1 && (!r.f64s(cond->times, kukan) || !r.i32s(cond->divide, kukan))) return -1;
    int32_t ncase = 0;
    // Five 32-bit words, 20 bytes, are the least a case takes: its size when ntimes is 0.
    if (!r.i32(ncase) || !r.fits(ncase, 20)) return -1;
    if (ncase == 0) return K_SUCCESS;
    if (do_K_ALLOC(&cond->cases, static_cast<int32_t>(sizeof(PRJform_cond_case)), ncase) != K_SUCCESS) return -1;
    // Set only once the array exists, because KZforms_free_cond walks ncase entries of it.
    cond->ncase = ncase;
    for (int32_t i = 0; i < ncase; ++i) clear_case(&cond->cases[i]);
    for (int32_t i = 0; i < ncase; ++i) {
        if (!read_case(r, &cond->cases[i])) {
            KZforms_free_cond(cond);
            return -1;
        }
    }
    return K_SUCCESS;
}

int KZforms_write_cond(const char* path, const PRJform_cond* cond) {
    if (!path || !cond) return -1;
    if (cond->kukan < 0 || cond->kukan > KZ_COND_MAXKUKAN || cond->ncase < 0 || (cond->ncase > 0 && !cond->cases))
        return -1;
    // Checked before the file is opened, so an incomplete record never touches the target.
    for (int32_t i = 0; i < cond->ncase; ++i) {
        const PRJform_cond_case& c = cond->cases[i];
        if (c.ntimes < 0 || (c.ntimes > 0 && (!c.time_loadno || !c.time_table || !c.base_magnify || !c.rot_magnify ||
                                              !c.disp_magnify || !c.pres_magnify)))
            return -1;
    }
    kz::AtomicFile f;
    if (!f.open(path)) return 0;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, "CND110");
    w.f64(cond->send_time);
    w.f64(cond->dend_time);
    w.i32(cond->kukan);
    w.f64s(cond->times, cond->kukan);
    w.i32s(cond->divide, cond->kukan);
    w.i32(cond->ncase);
    for (int32_t i = 0; i < cond->ncase; ++i) {
        const PRJform_cond_case& c = cond->cases[i];
        w.i32(c.base_used);
        w.i32(c.rot_used);
        w.i32(c.disp_used);
        w.i32(c.pres_used);
        w.i32(c.ntimes);
        if (c.ntimes > 0) {
            w.i32s(c.time_loadno, c.ntimes);
            w.f64s(c.time_table, c.ntimes);
            w.f64s(c.base_magnify, c.ntimes);
            w.f64s(c.rot_magnify, c.ntimes);
            w.f64s(c.disp_magnify, c.ntimes);
            w.f64s(c.pres_magnify, c.ntimes);
        }
    }
    // The commit is reached only when the writes succeeded.
    return w.ok() && f.commit() ? K_SUCCESS : -1;
}
