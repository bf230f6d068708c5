// Restart file layout probe and the title card probe of the solver's deck.
#include <cstdio>

#include "forms/KZforms_after.h"
#include "futil/KZbinio.h"
#include "fuzz_common.h"

// Writes short restart files and title cards under two version marks each, then hands each input
// to both probes, whichever kind it resembles.
void kz_fuzz::write_seeds(const std::string& dir) {
    for (const char* magic : {"R1S6.2", "R2S6.2"}) {
        kz::AtomicFile f(in(dir, std::string(magic) + ".rst"));
        kz::BinWriter w(f.handle());
        w.i32(8);
        kz::write_magic(w, magic);
        w.zeros(16);
        // Each file is committed inside its own pass, before the next one is opened.
        f.commit();
    }
    for (const char* title : {"TITLE VXv1.0\n", "TITLE VXv2.0\r\n*END\n"}) {
        // Character 9 is the digit after "VXv", so it picks the file name.
        kz::AtomicFile f(in(dir, title[9] == '1' ? "v1.INP" : "v2.INP"), true);
        std::fputs(title, f.handle());
        f.commit();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    int32_t v = 0;
    KZforms_version_rst(path, &v);
    KZforms_version_exinp(path, &v);
    return 0;
}
