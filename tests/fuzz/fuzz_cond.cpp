// Time-condition file ".cond".
#include "forms/KZforms_cond.h"
#include "fuzz_common.h"
#include "fuzz_project.h"

// The seed is a project's time-condition file; each input is read into a zeroed record, freed
// whatever the read returned.
void kz_fuzz::write_seeds(const std::string& dir) { project_seed(".cond", dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PRJform_cond c;
    std::memset(&c, 0, sizeof c);
    KZforms_read_cond(kz_fuzz::as_file(data, size), &c);
    KZforms_free_cond(&c);
    return 0;
}
