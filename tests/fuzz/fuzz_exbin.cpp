// Binary analysis input "EXEC.BINP".
#include "forms/KZforms_exbin.h"
#include "fuzz_common.h"
#include "fuzz_project.h"

// A project written in a temporary folder is converted to one binary seed, if writing it
// succeeded; inputs are read into an initialised record and then freed.
void kz_fuzz::write_seeds(const std::string& dir) {
    kz_test::TempDir tmp;
    const std::string base = tmp.file("seed");
    if (write_project(base)) KZforms_rewrite_exbinproj(base.c_str(), in(dir, "project.BINP").c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PRJform_exbin x;
    KZforms_init_exbin(&x);
    KZforms_read_exbin(kz_fuzz::as_file(data, size), &x);
    KZforms_free_exbin(&x);
    return 0;
}
