// Work split over threads: every item is handed out once, in the parts that part_begin gives, also when parts
// start more parts, when several threads split work at once and when calls come after pauses; the processors the
// threads are counted on are those the affinity mask and the CPU quotas leave the process.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"
#include "threads/threads.h"

namespace {

// Counts per item how often it was handed out, and checks each part's bounds.
void expect_each_item_once(int parts, int64_t n) {
    std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
    std::atomic<int> bad_bounds{0};
    kz::run_parts(parts, n, [&](int64_t begin, int64_t end, int p) {
        if (begin != kz::part_begin(n, parts, p) || end != kz::part_begin(n, parts, p + 1)) ++bad_bounds;
        for (int64_t i = begin; i < end; ++i) ++seen[static_cast<size_t>(i)];
    });
    EXPECT_EQ(bad_bounds, 0);
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << "item " << i;
}

}  // namespace

TEST(Threads, EveryItemOnceInItsPart) {
    for (int parts : {1, 2, 3, 8, 13})
        for (int64_t n : {int64_t(1), int64_t(5), int64_t(1000), int64_t(100003)}) {
            SCOPED_TRACE(::testing::Message() << parts << " parts, " << n << " items");
            expect_each_item_once(parts, n);
        }
    int calls = 0;
    kz::run_parts(4, 0, [&](int64_t, int64_t, int) { ++calls; });
    kz::run_parts(0, 10, [&](int64_t, int64_t, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(Threads, PartsThatSplitAgainAndCallersOnSeveralThreads) {
    // every part of an outer split splits its range again: more parts than threads wait at once
    std::vector<std::atomic<int>> seen(64 * 64);
    kz::run_parts(64, 64, [&](int64_t b, int64_t e, int) {
        for (int64_t i = b; i < e; ++i)
            kz::run_parts(8, 64, [&](int64_t b2, int64_t e2, int) {
                for (int64_t j = b2; j < e2; ++j) ++seen[static_cast<size_t>(i * 64 + j)];
            });
    });
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << "item " << i;

    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([t] {
            for (int rep = 0; rep < 50; ++rep) expect_each_item_once(3 + t, 1000 + rep);
        });
    for (auto& c : callers) c.join();
}

TEST(Threads, CallsAfterPausesOfEveryLength) {
    // the threads watch for work for a while and then sleep; a caller watches for its parts and then sleeps:
    // calls after pauses around those whiles, with parts of uneven length, all finish with every item once
    for (int rep = 0; rep < 300; ++rep) {
        std::this_thread::sleep_for(std::chrono::microseconds((rep * 37) % 400));
        const int parts = 2 + rep % 11;
        const int64_t n = 64 + rep;
        std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
        kz::run_parts(parts, n, [&](int64_t b, int64_t e, int p) {
            if (p % 3 == 1) std::this_thread::sleep_for(std::chrono::microseconds(50 * (rep % 5)));
            for (int64_t i = b; i < e; ++i) ++seen[static_cast<size_t>(i)];
        });
        for (int64_t i = 0; i < n; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], 1) << "call " << rep << " item " << i;
    }
}

TEST(Threads, ProcessorsAllowedByTheMaskAndTheQuotas) {
    struct Case {
        int mask;
        std::vector<std::string> quotas;
        int fallback, want;
    } cases[] = {
        {8, {}, 1, 8},
        {8, {"max 100000\n"}, 1, 8},           // no quota
        {8, {"150000 100000\n"}, 1, 2},        // one and a half processors: rounded up
        {8, {"50000 100000\n"}, 1, 1},         // half a processor: at least one
        {8, {"400000 100000"}, 1, 4},
        {2, {"400000 100000"}, 1, 2},           // the mask is the smaller
        {8, {"200000"}, 1, 2},                  // the period left out: 100000
        {8, {"-1 100000"}, 1, 8},               // v1's "no quota"
        {8, {"300000 50000\n"}, 1, 6},
        {8, {"max 100000", "250000 100000", "700000 100000"}, 1, 3},  // the cgroup above the process's sets less
        {8, {"", "abc 100000", "100000 0", "100000 x"}, 1, 8},         // unreadable texts limit nothing
        {0, {}, 6, 6},                          // the mask unknown: the fallback
        {0, {"150000 100000"}, 6, 2},
        {0, {}, 0, 1},
        {1, {"1 1000000"}, 1, 1},
    };
    for (const Case& c : cases) {
        std::string q;
        for (const std::string& t : c.quotas) q += "[" + t + "]";
        EXPECT_EQ(kz::processors_allowed(c.mask, c.quotas, c.fallback), c.want) << c.mask << " " << q << " " << c.fallback;
    }
}

// The quotas that hold for a process: its own cgroup's and every one above it up to the root its mount shows, in
// cgroup v2 and in v1's cpu controller: a Slurm job's quota on the job's cgroup above its step's, a container's
// on the cgroup its mount shows as the root. A cgroup beside the process's holds nothing for it.
TEST(Threads, CgroupQuotasOfTheCgroupsAboveTheProcessHold) {
    kz_test::TempDir dir;
    auto put = [&](const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(file)).parent_path());
        kz_test::write_text(dir.file(file), text);
    };
    // v2: a job's cgroup with 2 processors, its step's with none; a sibling with one
    put("v2/cpu.max", "max 100000\n");
    put("v2/job_7/cpu.max", "200000 100000\n");
    put("v2/job_7/step_0/cpu.max", "max 100000\n");
    put("v2/job_8/cpu.max", "100000 100000\n");
    // v1: the job's quota of 3 processors; the step's none
    put("v1/slurm/job_5/cpu.cfs_quota_us", "300000\n");
    put("v1/slurm/job_5/cpu.cfs_period_us", "100000\n");
    put("v1/slurm/job_5/step_0/cpu.cfs_quota_us", "-1\n");
    put("v1/slurm/job_5/step_0/cpu.cfs_period_us", "100000\n");
    // a container's mount shows its cgroup /docker/c1 as the root: its quota of 4 holds for the cgroup under it
    put("ct/cpu.max", "400000 100000\n");
    put("ct/app/cpu.max", "max 100000\n");
    const std::string v2 = "36 27 0:32 / " + dir.file("v2") + " rw,relatime - cgroup2 cgroup2 rw\n";
    const std::string v1 = "37 27 0:33 / " + dir.file("v1") + " rw,relatime - cgroup cgroup rw,cpu,cpuacct\n";
    const std::string ct = "38 27 0:34 /docker/c1 " + dir.file("ct") + " rw,relatime - cgroup2 cgroup2 rw\n";
    const struct {
        const char* what;
        std::string cgroup, mountinfo;
        int want;
    } cases[] = {
        {"v2 step under its job", "0::/job_7/step_0\n", v2, 2},
        {"v2 job itself", "0::/job_7\n", v2, 2},
        {"v2 sibling", "0::/job_8\n", v2, 1},
        {"v2 outside every quota", "0::/\n", v2, 16},
        {"v1 step under its job", "4:memory:/x\n3:cpu,cpuacct:/slurm/job_5/step_0\n", v1, 3},
        {"container", "0::/docker/c1/app\n", ct, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kz::processors_allowed(16, kz::cgroup_quotas(c.cgroup, c.mountinfo)), c.want);
    }
}

// The count follows the affinity mask it is asked under (that of the calling thread, as a child started from it
// inherits it): one processor, then two.
TEST(Threads, UsableProcessorsFollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    ASSERT_FALSE(cpus.empty());
    EXPECT_GE(kz::usable_processors(), 1);
    EXPECT_LE(kz::usable_processors(), static_cast<int>(cpus.size()));
    std::vector<int> seen;
    std::thread narrowed([&] {
        for (size_t n = 1; n <= std::min<size_t>(2, cpus.size()); ++n) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (size_t k = 0; k < n; ++k) CPU_SET(cpus[k], &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) return;
            seen.push_back(kz::usable_processors());
        }
    });
    narrowed.join();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], 1);
    if (seen.size() > 1) {
        EXPECT_EQ(seen[1], 2);
    }
}
