/*
 * Reads and writes the patient file as a run of head fields, two arrays of nslice doubles and a
 * run of tail fields. Both directions pass through the same two field templates, so the field
 * order is stated only once. Reading allocates the arrays and KZforms_free_pai releases them.
 * Reader and writer return 1 on success, 0 when the file cannot be opened and -1 on other
 * failures.
 */
#include "KZforms_pai.h"

#include <cstring>

namespace {

const char k_pai_magic[] = "PAI5.2";

// The fields before the arrays; the same order for reading and writing.
template <class IO, class Rec>
bool head_fields(IO& io, Rec& p) {
    io.i32(p.intype);
    io.i32(p.filtflags);
    io.text(p.sopuid, 64);
    // Sizes the two arrays behind the head, so it has to be checked before they are allocated.
    io.i32(p.nslice);
    io.text(p.dicomname, 64);
    io.text(p.ptname, 64);
    io.text(p.ptid, 64);
    io.i32(p.ptage);
    io.i32(p.ptsex);
    io.f32(p.ptheight);
    io.f32(p.ptweight);
    io.text(p.ptbirthd, 16);
    io.text(p.stdate, 16);
    io.text(p.sthost, 64);
    io.i32(p.strl);
    io.i32(p.stlocate);
    io.text(p.st, 16);
    io.text(p.stname, 64);
    io.text(p.maker, 64);
    io.text(p.mseries, 64);
    io.f64(p.radvoltage);
    io.f64(p.radtime);
    io.f64(p.radampere);
    io.f64(p.radamount);
    io.f64(p.radpower);
    io.f64(p.tiltdeg);
    io.f64(p.pixelx);
    io.f64(p.pixely);
    return io.ok();
}

template <class IO, class Rec>
bool tail_fields(IO& io, Rec& p) {
    io.i32(p.imrow);
    io.i32(p.imclm);
    io.i32(p.imbitalc);
    io.i32(p.imbitstr);
    io.i32(p.imhibit);
    io.f64(p.imrsclin);
    io.f64(p.imrsclsl);
    io.i32(p.pix_repre);
    return io.ok();
}

// Writer side: fixed text fields keep their bytes as they are.
struct PaiWriter {
    // Borrowed writer; the wrapper gives it the method names that head_fields and tail_fields also
    // call on the reader.
    kz::BinWriter& w;
    bool ok() const { return w.ok(); }
    void i32(int32_t v) { w.i32(v); }
    void f32(float v) { w.f32(v); }
    void f64(double v) { w.f64(v); }
    void text(const char* s, std::size_t n) { w.bytes(s, n); }
};

}  // namespace

int KZforms_read_pai(const char* path, PRJform_pai* pai) {
    if (!path || !pai) return -1;
    // Cleared before any read can fail, so KZforms_free_pai can run when only one array was
    // allocated.
    pai->thick = nullptr;
    pai->position = nullptr;
    kz::BinReader r;
    if (!r.open(path)) return 0;
    char magic[9];
    if (!kz::read_magic(r, k_pai_magic, 6, magic)) return -1;
    std::memcpy(pai->magic, magic, 8);
    if (!head_fields(r, *pai)) return -1;
    // Both arrays and the 36 bytes after them must be in the file before anything is allocated.
    if (pai->nslice < 0 || !r.fits(pai->nslice, 16) || r.remaining() - 16ull * pai->nslice < 36) return -1;
    if (do_K_ALLOC(&pai->thick, 8, pai->nslice) != K_SUCCESS ||
        do_K_ALLOC(&pai->position, 8, pai->nslice) != K_SUCCESS) {
        KZforms_free_pai(pai);
        return -1;
    }
    const auto n = static_cast<std::size_t>(pai->nslice);
    if (!r.f64s(pai->thick, n) || !r.f64s(pai->position, n) || !tail_fields(r, *pai)) {
        KZforms_free_pai(pai);
        return -1;
    }
    return 1;
}

int KZforms_write_pai(const char* path, const PRJform_pai* pai) {
    if (!path || !pai) return -1;
    // An empty series may have null arrays; with slices both are required, and this is tested
    // before the file is opened.
    if (pai->nslice < 0 || (pai->nslice > 0 && (!pai->thick || !pai->position))) return -1;
    kz::AtomicFile f(path);
    if (!f.is_open()) return 0;
    kz::BinWriter w(f.handle());
    PaiWriter io{w};
    kz::write_magic(w, k_pai_magic);
    head_fields(io, *pai);
    const auto n = static_cast<std::size_t>(pai->nslice);
    w.f64s(pai->thick, n);
    w.f64s(pai->position, n);
    tail_fields(io, *pai);
    // The results of the calls above are dropped, so this one test decides for the whole run
    // whether commit happens.
    if (!w.ok()) return -1;
    return f.commit() ? 1 : -1;
}

void KZforms_free_pai(PRJform_pai* pai) {
    if (!pai) return;
    Kfree(&pai->thick);
    Kfree(&pai->position);
}
