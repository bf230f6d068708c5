// Work split over the machine's cores: the thread count follows the machine, or the KZ_THREADS setting
// (environment) when it is given; 1 runs everything on the calling thread. Callers split work so that the
// result does not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>

namespace kz {

// Threads to use: KZ_THREADS when it holds a number of 1 or more, else the machine's hardware threads.
int thread_count();

// Parts for n items with at least min_per_part items each, at most one per thread (1 for small n).
int parts_for(int64_t n, int64_t min_per_part);

// Bounds of part p of [0, n) split into parts nearly equal parts: items [part_begin(p), part_begin(p + 1)).
inline int64_t part_begin(int64_t n, int parts, int p) {
    return n / parts * p + (p < n % parts ? p : n % parts);
}

// Runs fn(begin, end, p) for every part p of [0, n): part 0 on the calling thread, the others in order on
// threads kept for the purpose (started on first need and reused, at most thread_count() - 1 of them at work
// for one call) or, when none is free, on the calling thread as well; returns when all are done. Parts may
// call run_parts themselves.
void run_parts(int parts, int64_t n, const std::function<void(int64_t, int64_t, int)>& fn);

}  // namespace kz
