// The check of the solver's result files before a run's results are taken.
#include "KZforms_results.h"

#include <cstdint>

#include "KZforms_bdsp.h"
#include "KZforms_bstr.h"
#include "futil/KZbinio.h"

namespace {

// Whole steps of a result file, and whether any bytes follow its last whole step.
struct StepCount {
    int rc = 0;  // 1 read, 0 missing, -1 no result file
    int32_t steps = 0;
    bool tail = false;
};

StepCount count_bdsp(const char* path) {
    StepCount c;
    int32_t layout = 0;
    c.rc = KZforms_version_bdsp(path, &layout);
    if (c.rc != 1) return c;
    kz::BinReader r;
    if (!r.open(path) || !r.skip(8)) {
        c.rc = -1;
        return c;
    }
    c.rc = layout == 1 ? KZforms_search_bdsp_v1(r, &c.steps) : KZforms_search_bdsp_v2(r, &c.steps);
    c.tail = r.remaining() > 0;
    return c;
}

StepCount count_bstr(const char* path) {
    StepCount c;
    int32_t layout = 0;
    kz::BinReader r;
    c.rc = KZforms_open_bstr(r, path, &layout);
    if (c.rc != 1) return c;
    c.rc = layout == 1 ? KZforms_search_bstr_v1(r, &c.steps) : KZforms_search_bstr_v2(r, &c.steps);
    c.tail = r.remaining() > 0;
    return c;
}

}  // namespace

const char* KZforms_short_result(const char* bdsp, const char* str, bool stopped) {
    const StepCount d = count_bdsp(bdsp), s = count_bstr(str);
    if (d.rc != 1 || d.steps <= 0 || (!stopped && d.tail)) return bdsp;
    if (s.rc != 1 || s.steps <= 0 || (!stopped && s.tail)) return str;
    if (!stopped && d.steps != s.steps) return d.steps < s.steps ? bdsp : str;
    return nullptr;
}
