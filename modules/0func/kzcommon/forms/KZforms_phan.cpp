/*
 * Loads, checks and stores the phantom calibration file. The slice and rod counts come first, each
 * followed by its own array, and their product gives the number of case records. The file
 * interleaves the fields of a case, while memory keeps one array per field, so cases are copied
 * one at a time. Reading allocates up to seven arrays and releases them all on failure; after
 * success the caller frees them with KZforms_free_phan.
 */
#include "KZforms_phan.h"

#include <cstring>
#include <limits>

namespace {

const char k_phan_magic[] = "PHN6.2";

// Number of cases: nslice x nrod when both are positive; -1 when the product does not fit.
int64_t case_count(int32_t nslice, int32_t nrod) {
    if (nslice <= 0 || nrod <= 0) return 0;
    // Multiplied in 64 bits so the range test sees the true product: 50000 x 50000 = 2500000000
    // exceeds the int32 limit and gives -1, while 3 x 5 gives 15.
    const int64_t n = static_cast<int64_t>(nslice) * nrod;
    return n > std::numeric_limits<int32_t>::max() ? -1 : n;
}

bool read_head(kz::BinReader& r, PRJform_phan& p) {
    char magic[9];
    if (!kz::read_magic(r, k_phan_magic, 6, magic)) return false;
    std::memcpy(p.magic, magic, 8);
    return r.i32(p.phantype) && r.i32s(p.setting, 3);
}

}  // namespace

int KZforms_read_phan(const char* path, PRJform_phan* phan) {
    if (!path || !phan) return -1;
    PRJform_phan& p = *phan;
    // All seven pointers are null before the first read, so the common failure path can free
    // whatever subset was allocated.
    p.slicearr = p.setrod = p.coord = p.pixel = p.gused = nullptr;
    p.rodarr = p.average = nullptr;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    if (!read_head(r, p) || !r.i32(p.nslice)) return -1;
    bool ok = true;
    if (p.nslice > 0) {
        ok = r.fits(p.nslice, 4) && do_K_ALLOC(&p.slicearr, 4, p.nslice) == K_SUCCESS &&
             r.i32s(p.slicearr, static_cast<std::size_t>(p.nslice));
    }
    ok = ok && r.i32(p.nrod);
    if (ok && p.nrod > 0) {
        ok = r.fits(p.nrod, 8) && do_K_ALLOC(&p.rodarr, 8, p.nrod) == K_SUCCESS &&
             r.f64s(p.rodarr, static_cast<std::size_t>(p.nrod));
    }
    // When ok is already false nrod may not have been read, so the product is not formed from it.
    const int64_t ncase = ok ? case_count(p.nslice, p.nrod) : 0;
    if (ok && ncase < 0) ok = false;
    if (ok && ncase > 0) {
        const auto n = static_cast<int32_t>(ncase);
        // One case takes 4 + 8 + 4 + 8 + 4 = 28 bytes in the file; coord has 8 bytes per case
        // because it holds a pair of int32 values.
        ok = r.fits(ncase, 28) && do_K_ALLOC(&p.setrod, 4, n) == K_SUCCESS &&
             do_K_ALLOC(&p.coord, 8, n) == K_SUCCESS && do_K_ALLOC(&p.pixel, 4, n) == K_SUCCESS &&
             do_K_ALLOC(&p.average, 8, n) == K_SUCCESS && do_K_ALLOC(&p.gused, 4, n) == K_SUCCESS;
        for (int32_t i = 0; ok && i < n; ++i) {
            ok = r.i32(p.setrod[i]) && r.i32s(p.coord + 2 * i, 2) && r.i32(p.pixel[i]) && r.f64(p.average[i]) &&
                 r.i32(p.gused[i]);
        }
    }
    ok = ok && r.f64s(p.xsize, 2) && r.f64s(p.ysize, 2) && r.f64(p.a) && r.f64(p.b) && r.i32s(p.ct_range, 2) &&
         r.i32(p.zero_dens);
    if (!ok) {
        KZforms_free_phan(phan);
        return -1;
    }
    return 1;
}

// Reads only the head, so a result of 1 tells nothing about the slices, rods or cases behind it.
// The result stays 0 if the path is null, the file does not open or the head is not accepted.
void KZforms_read_phan_check(const char* path, int32_t* result) {
    if (!result) return;
    *result = 0;
    if (!path) return;
    kz::BinReader r;
    PRJform_phan p {};
    if (!r.open(path) || !read_head(r, p)) return;
    *result = (p.setting[0] != 0 && p.setting[1] != 0 && p.setting[2] != 0) ? 1 : 0;
}

int KZforms_write_phan(const char* path, const PRJform_phan* phan) {
    if (!path || !phan) return -1;
    const PRJform_phan& p = *phan;
    const int64_t ncase = case_count(p.nslice, p.nrod);
    // Counts without their arrays, or too many cases, are refused before anything is written.
    if (ncase < 0 || (p.nslice > 0 && !p.slicearr) || (p.nrod > 0 && !p.rodarr) ||
        (ncase > 0 && (!p.setrod || !p.coord || !p.pixel || !p.average || !p.gused)))
        return -1;
    kz::AtomicFile f(path);
    if (!f.is_open()) return 0;
    kz::BinWriter w(f.handle());
    kz::write_magic(w, k_phan_magic);
    w.i32(p.phantype);
    w.i32s(p.setting, 3);
    // A count of zero or less is written as it stands with no array after it, which is how the
    // reader takes it.
    w.i32(p.nslice);
    if (p.nslice > 0) w.i32s(p.slicearr, static_cast<std::size_t>(p.nslice));
    w.i32(p.nrod);
    if (p.nrod > 0) w.f64s(p.rodarr, static_cast<std::size_t>(p.nrod));
    for (int64_t i = 0; i < ncase && w.ok(); ++i) {
        w.i32(p.setrod[i]);
        w.i32s(p.coord + 2 * i, 2);
        w.i32(p.pixel[i]);
        w.f64(p.average[i]);
        w.i32(p.gused[i]);
    }
    w.f64s(p.xsize, 2);
    w.f64s(p.ysize, 2);
    w.f64(p.a);
    w.f64(p.b);
    w.i32s(p.ct_range, 2);
    w.i32(p.zero_dens);
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

void KZforms_free_phan(PRJform_phan* phan) {
    if (!phan) return;
    Kfree(&phan->slicearr);
    Kfree(&phan->rodarr);
    Kfree(&phan->setrod);
    Kfree(&phan->coord);
    Kfree(&phan->pixel);
    Kfree(&phan->average);
    Kfree(&phan->gused);
}
