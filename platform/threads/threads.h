// Work split over the processors the process may use: the thread count follows them, or the KZ_THREADS setting
// (environment) when it is given; 1 runs everything on the calling thread. Callers split work so that the
// result does not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kz {

// The processors this process may run on: those of its affinity mask, no more than its cgroups' CPU quotas allow
// (cgroup v2's cpu.max, v1's cpu.cfs_quota_us over cpu.cfs_period_us, of its own cgroup and those above it),
// at least 1. Read anew on every call: a job's CPU set and quota are those its runner gave it.
int usable_processors();

// The numbers of the processors of this process's affinity mask (as /proc/stat numbers them, "cpu3"), ascending;
// empty when the mask cannot be read.
std::vector<int> affinity_processor_ids();

// The combination usable_processors() makes: mask_cpus processors of the affinity mask (0 or less: unknown, then
// `fallback`), each quota as cpu.max writes it ("<quota> <period>" in microseconds, "max" or a negative quota for
// none, the period 100000 when left out); a quota allows its share of processors rounded up. The smallest, at
// least 1. A quota text that cannot be read limits nothing.
int processors_allowed(int mask_cpus, const std::vector<std::string>& quotas, int fallback = 1);

// The CPU quotas of a process's cgroups, each as "<quota> <period>" (cgroup v2's cpu.max, v1's cpu.cfs_quota_us and
// cpu.cfs_period_us): its own cgroup's and those of the cgroups above it up to the root its mount shows (a
// parent's quota holds for its children), found through its /proc/<pid>/cgroup and /proc/<pid>/mountinfo texts.
std::vector<std::string> cgroup_quotas(const std::string& proc_cgroup, const std::string& mountinfo);

// Threads to use: KZ_THREADS when it holds a number of 1 or more, else usable_processors() (asked once).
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
