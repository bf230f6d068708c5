// System file ".sys" and the model's reconstruction flag.
#include <cstring>

#include "forms/KZforms.h"
#include "fuzz_common.h"

// Saves a system file with only its magic set and one with flags and an extra value, then passes
// each input to the system reader and the reconstruction flag reader.
void kz_fuzz::write_seeds(const std::string& dir) {
    PRJform_sys sys{};
    std::memcpy(sys.magic, "SYS130", 6);
    KZforms_write_system(in(dir, "empty.sys").c_str(), &sys);
    for (int k = 0; k < KZ_SYS_NFLAG; ++k) sys.flags[k] = k % 3 == 0;
    // Set after the loop, which would otherwise overwrite it with 0 or 1.
    sys.flags[fs_geom_idx] = 2;
    sys.extra[1] = 7;
    KZforms_write_system(in(dir, "flags.sys").c_str(), &sys);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    PRJform_sys sys{};
    KZforms_read_system(path, &sys);
    int32_t reconst = 0;
    KZforms_read_geom_reconst(path, &reconst);
    return 0;
}
