// Blocks handed back for the next step's arrays: which are kept, which one a request gets, and how much is held.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "heap/heap.h"

namespace {

constexpr std::size_t kMB = std::size_t(1) << 20;

void* aligned_block(std::size_t bytes) {
    void* p = nullptr;
    return posix_memalign(&p, 2 * kMB, bytes) == 0 ? p : nullptr;
}

struct HeapKept : ::testing::Test {
    void SetUp() override { kz::drop_kept(); }
    void TearDown() override { kz::drop_kept(); }
};

TEST_F(HeapKept, AReaderBlockIsKeptForARequestItHolds) {
    void* block = aligned_block(8 * kMB);
    ASSERT_NE(block, nullptr);
    kz::hand_back(block);
    EXPECT_GE(kz::kept_bytes(), 8 * kMB);
    // too large for it, or so much smaller that it would waste most of it: nothing
    EXPECT_EQ(kz::take_back(10 * kMB), nullptr);
    EXPECT_EQ(kz::take_back(4 * kMB), nullptr);
    EXPECT_EQ(kz::take_back(8 * kMB), block);
    EXPECT_EQ(kz::kept_bytes(), 0u);
    EXPECT_EQ(kz::take_back(8 * kMB), nullptr);  // handed out once only
    std::free(block);
}

TEST_F(HeapKept, ALargeBlockIsTakenBackByTheNextOfItsSize) {
    // what a module's output makes again at every update: the block the last one handed back, pages and all
    void* first = kz::large_block(5 * kMB + 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % (2 * kMB), 0u);
    kz::hand_back(first);
    EXPECT_GE(kz::kept_bytes(), 6 * kMB);
    void* again = kz::large_block(5 * kMB);
    EXPECT_EQ(again, first);
    EXPECT_EQ(kz::kept_bytes(), 0u);
    // below 2 MB: a plain block on a 64-byte line, freed at once when handed back
    void* small = kz::large_block(1000);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 64, 0u);
    kz::hand_back(small);
    EXPECT_EQ(kz::kept_bytes(), 0u);
    kz::hand_back(again);
}

TEST_F(HeapKept, SmallBlocksAreFreedAndTheKeptStayBounded) {
    kz::hand_back(std::malloc(64 * 1024));
    kz::hand_back(aligned_block(kMB));
    EXPECT_EQ(kz::kept_bytes(), 0u);
    // five blocks of 64 MB: the oldest are freed as the kept pass 256 MB
    for (int i = 0; i < 5; ++i) kz::hand_back(aligned_block(64 * kMB));
    EXPECT_LE(kz::kept_bytes(), 256 * kMB);
    EXPECT_GE(kz::kept_bytes(), 192 * kMB);
}

}  // namespace
