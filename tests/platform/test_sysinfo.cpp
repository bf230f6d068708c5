// Whether a block can be held: the machine's physical memory bounds it on every call (its figures are asked for
// once), and KZ_MEMORY_LIMIT_MB bounds it as it stands at each call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "sysinfo/sysinfo.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(MemoryCanHold, PhysicalMemoryAndTheLimitBoundABlockAtEveryCall) {
    unsetenv("KZ_MEMORY_LIMIT_MB");
    std::uint64_t total_mb = 0, available_mb = 0;
    ASSERT_TRUE(kz::pf::memory_mb(&total_mb, &available_mb));
    ASSERT_GT(total_mb, 64u);
    struct Case {
        const char* limit;  // KZ_MEMORY_LIMIT_MB, or null for none
        std::uint64_t bytes;
        bool held;
    };
    const Case cases[] = {
        {nullptr, 1, true},
        {nullptr, 4 * kMiB, true},
        {nullptr, (total_mb + 1024) * kMiB, false},  // beyond the machine
        {nullptr, 4 * kMiB, true},                   // asked again after a refusal: the same answers
        {nullptr, (total_mb + 1024) * kMiB, false},
        {"64", 63 * kMiB, true},
        {"64", 64 * kMiB, false},
        {"64", 512 * 1024, true},  // below a MB nothing refuses
        {nullptr, 64 * kMiB, true},  // the limit taken away again
    };
    for (const Case& c : cases) {
        if (c.limit)
            setenv("KZ_MEMORY_LIMIT_MB", c.limit, 1);
        else
            unsetenv("KZ_MEMORY_LIMIT_MB");
        EXPECT_EQ(kz::pf::memory_can_hold(c.bytes), c.held)
            << (c.limit ? c.limit : "no limit") << ", " << c.bytes << " bytes";
    }
    unsetenv("KZ_MEMORY_LIMIT_MB");
}

}  // namespace
