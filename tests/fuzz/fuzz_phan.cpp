// Phantom file ".phan" and its check.
#include "forms/KZforms_phan.h"
#include "fuzz_common.h"

// Writes a phantom without slices or rods and one with two of each, then runs each input through
// the full reader and, from the same path, through the check. The record is freed whatever the
// reader returned.
void kz_fuzz::write_seeds(const std::string& dir) {
    PRJform_phan p{};
    p.setting[0] = p.setting[1] = p.setting[2] = 1;
    KZforms_write_phan(in(dir, "empty.phan").c_str(), &p);
    int32_t slices[2] = {3, 9}, setrod[4] = {1, 1, 0, 1}, coord[8] = {1, 2, 3, 4, 5, 6, 7, 8}, pixel[4] = {9, 9, 9, 9},
            gused[4] = {1, 0, 1, 1};
    // Four averages match 2 slices x 2 rods, as in setrod, pixel and gused; coord has two numbers
    // for each.
    double rods[2] = {0.0, 0.5}, average[4] = {-10.0, 250.0, -12.0, 260.0};
    p.nslice = 2, p.slicearr = slices, p.nrod = 2, p.rodarr = rods;
    p.setrod = setrod, p.coord = coord, p.pixel = pixel, p.average = average, p.gused = gused;
    p.a = 0.8, p.b = 10.0, p.ct_range[1] = 3000;
    KZforms_write_phan(in(dir, "cases.phan").c_str(), &p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    PRJform_phan p{};
    KZforms_read_phan(path, &p);
    KZforms_free_phan(&p);
    int32_t usable = 0;
    KZforms_read_phan_check(path, &usable);
    return 0;
}
