// Analysis-step file into the time group. The whole file is read and checked before anything is stored: the
// group holds at most 11 interval entries, and every case's time history is empty or as long as the interval
// table.
#include <vector>

#include "KZfiles.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"
#include "vacs/KZvacs_io.h"

namespace kz::files {

namespace {

constexpr int32_t kMaxKukan = 11;

struct StepCase {
    int32_t used[4] = {};
    int32_t ntimes = 0;
    std::vector<int32_t> loadno;
    std::vector<double> tables[5];  // time table (not stored), base, rotation, displacement, pressure factors
};

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_cond(const char* path, OMobj_id times) {
    kz::BinReader r;
    if (!path || !r.open(path)) return 0;
    double send = 0, dend = 0;
    int32_t kukan = 0, ncase = 0;
    double t[kMaxKukan] = {};
    int32_t divide[kMaxKukan] = {};
    if (!kz::read_magic(r, "CND110", 6) || !r.f64(send) || !r.f64(dend) || !r.i32(kukan)) return -1;
    if (kukan < 0 || kukan > kMaxKukan) return -1;
    if (kukan > 0 && (!r.f64s(t, kukan) || !r.i32s(divide, kukan))) return -1;
    if (!r.i32(ncase) || !r.fits(ncase, 20) || ncase > kz::vacs::item_size(times, "case")) return -1;
    std::vector<StepCase> cases(static_cast<size_t>(ncase));
    for (StepCase& c : cases) {
        if (!r.i32s(c.used, 4) || !r.i32(c.ntimes)) return -1;
        if (c.ntimes != 0 && c.ntimes != kukan) return -1;
        if (c.ntimes > 0) {
            c.loadno.resize(static_cast<size_t>(c.ntimes));
            if (!r.i32s(c.loadno.data(), c.loadno.size())) return -1;
            for (auto& tb : c.tables) {
                tb.resize(static_cast<size_t>(c.ntimes));
                if (!r.f64s(tb.data(), tb.size())) return -1;
            }
        }
    }
    const double start = 0.0;
    if (KZvacs_set_times_time(times, &start, &send, &dend) != 1 || KZvacs_set_times_kukan(times, kukan, t, divide) != 1 ||
        KZvacs_set_times_ncase(times, ncase) != 1)
        return -1;
    const std::vector<double> zeros(kMaxKukan, 0.0);
    const std::vector<int32_t> izeros(kMaxKukan, 0);
    for (int32_t i = 0; i < ncase; ++i) {
        const StepCase& c = cases[static_cast<size_t>(i)];
        if (KZvacs_set_times_used(times, i, c.used[0], c.used[1], c.used[2], c.used[3]) != 1) return -1;
        const bool has = c.ntimes > 0;
        if (KZvacs_set_times_magnify(times, i, has ? c.loadno.data() : izeros.data(),
                                     has ? c.tables[1].data() : zeros.data(), has ? c.tables[2].data() : zeros.data(),
                                     has ? c.tables[3].data() : zeros.data(),
                                     has ? c.tables[4].data() : zeros.data()) != 1)
            return -1;
    }
    return 1;
}
