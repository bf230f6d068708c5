// Analysis-step file written from the time group.
#include "KZfiles.h"
#include "files_internal.h"
#include "vacs/KZvacs.h"

namespace {

// Interval entries the time group holds and the step file can be read back with (entry 0 is the start point).
constexpr int kMaxKukan = 11;

// One case's record; false when its values cannot be read or it has more time points than the intervals.
bool write_case(kz::BinWriter& w, OMobj_id times, int i, int kukan) {
    int used[4], ntimes = 0, loadno[kMaxKukan];
    double table[kMaxKukan], base[kMaxKukan], rot[kMaxKukan], disp[kMaxKukan], pres[kMaxKukan];
    if (KZvacs_get_times_used(times, i, &used[0], &used[1], &used[2], &used[3]) != 1 ||
        KZvacs_get_times_magnify(times, i, &ntimes, loadno, table, base, rot, disp, pres) != 1)
        return false;
    if (ntimes > kukan) return false;
    if (ntimes < 0) ntimes = 0;
    const size_t n = static_cast<size_t>(ntimes);
    w.i32s(used, 4);
    w.i32(ntimes);
    w.i32s(loadno, n);
    w.f64s(table, n);
    w.f64s(base, n);
    w.f64s(rot, n);
    w.f64s(disp, n);
    w.f64s(pres, n);
    return w.ok();
}

}  // namespace

int KZfiles_write_cond(const char* path, OMobj_id times) {
    double start = 0, send = 0, dend = 0, t[kMaxKukan];
    int kukan = 0, divide[kMaxKukan], ncase = 0;
    if (!path || KZvacs_get_times_time(times, &start, &send, &dend) != 1 ||
        KZvacs_get_times_kukan(times, &kukan, t, divide) != 1 || KZvacs_get_times_ncase(times, &ncase) != 1)
        return -1;
    if (kukan < 2 || kukan > kMaxKukan || ncase < 0) return -1;
    kz::AtomicFile f;
    if (!f.open(path)) return 0;
    kz::BinWriter w(f.handle());
    // "start_time" is not filed: the step file starts at 0
    kz::write_magic(w, "CND110");
    w.f64(send);
    w.f64(dend);
    w.i32(kukan);
    w.f64s(t, static_cast<size_t>(kukan));
    w.i32s(divide, static_cast<size_t>(kukan));
    w.i32(ncase);
    if (!w.ok()) return -1;
    for (int i = 0; i < ncase; ++i)
        if (!write_case(w, times, i, kukan)) return -1;
    return f.commit() ? 1 : -1;
}
