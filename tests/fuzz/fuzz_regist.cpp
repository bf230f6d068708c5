// Registration transform file ("# DAvezide-xform_V100").
#include "fuzz_common.h"
#include "ixport/KZixport.h"

// Saves an initialised transform and a changed one as seeds, then reads each input into a record
// of its own.
void kz_fuzz::write_seeds(const std::string& dir) {
    KregistXform xf;
    KZixport_init_regist(&xf);
    KZixport_write_regist(in(dir, "identity.xform").c_str(), &xf);
    // These five values are exact in binary, so a float holds them without rounding.
    xf.center[1] = -12.5f;
    xf.scale = 1.25f;
    xf.xlate[2] = 3.0f;
    xf.matrix[1] = 0.5f;
    xf.matrix[13] = 100.0f;
    KZixport_write_regist(in(dir, "moved.xform").c_str(), &xf);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KregistXform xf;
    KZixport_read_regist(kz_fuzz::as_file(data, size, ".xform"), &xf);
    return 0;
}
