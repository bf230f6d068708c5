// Settings file ".set".
#include <cstring>

#include "forms/KZforms_set.h"
#include "fuzz_common.h"

// Saves an all-zero settings record and one with seven fields set as seeds, then reads each input
// into a static record.
void kz_fuzz::write_seeds(const std::string& dir) {
    static PRJform_set set;
    std::memset(&set, 0, sizeof set);
    KZforms_write_set(in(dir, "zero.set").c_str(), &set);
    set.meshertype = 2;
    set.so_criterion = 0.25;
    set.b_poissonval = 0.3;
    set.b_youngflg = 1;
    set.out_after_break = 4;
    // Small enough that six fixed decimals would print it as zero.
    set.limden_val2[1] = 1e-7;
    set.interupted = 1;
    KZforms_write_set(in(dir, "values.set").c_str(), &set);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PRJform_set set;
    KZforms_read_set(kz_fuzz::as_file(data, size), &set);
    return 0;
}
