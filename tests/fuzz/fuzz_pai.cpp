// Patient file ".pai".
#include <cstring>

#include "forms/KZforms_pai.h"
#include "fuzz_common.h"

// Makes two seeds, an all-zero record and a patient with three slices, then reads each input into
// a cleared record and frees it only when the reader returned 1.
void kz_fuzz::write_seeds(const std::string& dir) {
    static PRJform_pai pai;
    std::memset(&pai, 0, sizeof pai);
    KZforms_write_pai(in(dir, "zero.pai").c_str(), &pai);
    double thick[3] = {1.0, 1.0, 1.25}, position[3] = {-10.0, -9.0, -7.75};
    pai.nslice = 3;
    // The record only borrows these local arrays, so it is not passed to KZforms_free_pai.
    pai.thick = thick;
    pai.position = position;
    std::strcpy(pai.ptname, "TEST^PATIENT");
    pai.ptage = 61;
    pai.pixelx = pai.pixely = 0.5;
    KZforms_write_pai(in(dir, "patient.pai").c_str(), &pai);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PRJform_pai pai;
    std::memset(&pai, 0, sizeof pai);
    if (KZforms_read_pai(kz_fuzz::as_file(data, size), &pai) == 1) KZforms_free_pai(&pai);
    return 0;
}
