// Displacement results ".Bdsp": layout probe, step count and single steps.
#include "results_fixture.h"
#include "forms/KZforms_bdsp.h"
#include "fuzz_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    // This seed holds two steps and the next only one, so step 1 below finds a record in the first
    // and runs past the end of the second.
    kz_test::write_bdsp(in(dir, "layout1.Bdsp"), 1, {1, 1, 0, 1}, {{{0, 0}, 3, {2, 0, 1, 0}}, {{1, 5}, 3, {1, 0, 2, 0}}});
    kz_test::write_bdsp(in(dir, "layout2.Bdsp"), 2, {1, 0, 1, 1, 1}, {{{0, 0}, 4, {1, 2, 1, 3}}});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    int32_t v = 0, n = 0;
    KZforms_version_bdsp(path, &v);
    KZforms_search_bdsp(path, &n);
    for (const int32_t step : {0, 1}) {
        PRJform_bdsp rec;
        // rec starts uninitialised, so it may be freed only after a read that returned 1.
        if (KZforms_read_step_bdsp(path, step, &rec) == 1) KZforms_free_bdsp(&rec);
    }
    return 0;
}
