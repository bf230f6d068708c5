// FE model file ".geom": every coordinate set, and the header only.
#include "forms/KZforms_geom.h"
#include "fuzz_common.h"
#include "fuzz_project.h"

// The same file is read three times, with selectors 0 and 2 and then as header only. Each read
// gets its own zeroed record, freed before the next read starts.
void kz_fuzz::write_seeds(const std::string& dir) { project_seed(GEOM_NM, dir); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    for (const int32_t which : {0, 2}) {
        PRJform_geom g;
        std::memset(&g, 0, sizeof g);
        KZforms_read_geom(path, which, &g);
        KZforms_free_geom(&g);
    }
    PRJform_geom g;
    std::memset(&g, 0, sizeof g);
    KZforms_read_geom_head(path, &g);
    KZforms_free_geom(&g);
    return 0;
}
