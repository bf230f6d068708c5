// Load file ".forc".
#include "forms/KZforms_forc.h"
#include "fuzz_common.h"
#include "fuzz_project.h"

// Seeds are a project's load file and one written from a freshly initialised record; inputs are
// freed only if the reader returns something other than 0.
void kz_fuzz::write_seeds(const std::string& dir) {
    project_seed(".forc", dir);
    PRJform_forc f;
    if (KZforms_init_forc(&f) == 1) KZforms_write_forc(in(dir, "empty.forc").c_str(), &f);
    KZforms_free_forc(&f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PRJform_forc f;
    if (KZforms_read_forc(kz_fuzz::as_file(data, size), &f) != 0) KZforms_free_forc(&f);
    return 0;
}
