// Stress results ".Bstr": layout probe, step count and list, and single steps read against the
// strengths of a project of 3 solids and 2 shells.
#include <cstring>

#include "results_fixture.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_set.h"
#include "fuzz_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    // Codes alternate by element number: even gives 0, odd gives 1.
    auto code = [](int32_t e) { return e % 2; };
    kz_test::write_bstr2(in(dir, "two-steps.Bstr"), {{2, 2, 1, 1}, {2, 3, 0, 0}}, code);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings file is written once per process. as_file keeps one path per suffix, so inputs
    // stored under another suffix do not overwrite it.
    static std::string setpath;
    if (setpath.empty()) {
        static PRJform_set set;
        std::memset(&set, 0, sizeof set);
        // The empty write only reserves a path that is removed at exit; KZforms_write_set then
        // fills it.
        setpath = kz_fuzz::as_file(nullptr, 0, ".set");
        KZforms_write_set(setpath.c_str(), &set);
    }
    const char* path = kz_fuzz::as_file(data, size);
    int32_t v = 0, n = 0;
    KZforms_version_bstr(path, &v);
    KZforms_search_bstr(path, &n);
    int32_t info[4], nsolid, nrubb, nshell, nsteps;
    static int32_t w0[KZ_BSTR_MAXSTEPS], w1[KZ_BSTR_MAXSTEPS];
    KZforms_count_bstr(path, setpath.c_str(), info, &nsolid, &nrubb, &nshell, &nsteps, w0, w1);
    const float sh_crit[2] = {0.0f, 200.0f}, sh_yield[2] = {100.0f, 400.0f};
    const float so_crit[3] = {50.0f, 0.0f, 70.0f}, so_yield[3] = {1000.0f, 900.0f, 0.0f};
    // Shells come before solids, and the array lengths must match the counts 3 and 2 passed to the
    // readers.
    const float* const strengths[4] = {sh_crit, sh_yield, so_crit, so_yield};
    for (const int32_t step : {0, 1}) {
        // Opened anew for each step, because reading the magic moves the position and the step
        // readers continue from there.
        kz::BinReader r;
        char magic[9] = {};
        if (!r.open(path) || !kz::read_magic(r, "", 0, magic)) break;
        PRJform_bstr rec{};
        PRJform_bstropt opt{};
        // "BSO6.2" selects the v1 reader; whatever else read_magic lets through goes to v2.
        const int rc = std::memcmp(magic, "BSO6.2", 6) == 0
                           ? KZforms_read_step_bstr_v1(r, step, strengths, 3, 2, &rec, &opt)
                           : KZforms_read_step_bstr_v2(r, step, strengths, 3, 2, &rec, &opt);
        if (rc == 1) {
            KZforms_free_bstr(&rec);
            KZforms_free_bstropt(&opt);
        }
    }
    return 0;
}
