// Material-property file ".prop": element values, truss groups and the settings part.
#include "forms/KZforms_prop.h"
#include "fuzz_common.h"
#include "fuzz_project.h"

// Takes its seed from the shared small project and reads each input twice, for the element
// properties and for the limits, since one file holds both; each record is initialised first and
// freed after.
void kz_fuzz::write_seeds(const std::string& dir) { project_seed(PROP_NM, dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    PRJform_prop p;
    KZforms_init_prop(&p);
    KZforms_read_prop(path, &p);
    KZforms_free_prop(&p);
    PRJform_proplimit lim;
    KZforms_init_proplimit(&lim);
    KZforms_read_proplimit(path, &lim);
    KZforms_free_proplimit(&lim);
    return 0;
}
