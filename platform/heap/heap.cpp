#include "heap/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>

void kz::tune_heap() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void kz::advise_huge_pages(void* p, std::size_t bytes) {
    constexpr std::size_t kLarge = std::size_t(2) << 20, kPage = 4096;
    if (!p || bytes < kLarge) return;
    const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const std::uintptr_t hi = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~std::uintptr_t(kPage - 1);
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);  // failure is harmless
}

namespace {
constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kKeepAtMost = std::size_t(256) << 20;

struct Kept {
    void* block;
    std::size_t bytes;  // what the block holds (malloc_usable_size)
};

struct Store {
    std::mutex mu;
    std::deque<Kept> blocks;  // oldest first
    std::size_t bytes = 0;
};

Store& store() {
    static Store* s = new Store;  // outlives every static that frees arrays at exit
    return *s;
}
}  // namespace

void kz::hand_back(void* p) {
    if (!p) return;
    const std::size_t bytes = malloc_usable_size(p);
    if (bytes < kHuge || bytes > kKeepAtMost || reinterpret_cast<std::uintptr_t>(p) % kHuge != 0) {
        std::free(p);
        return;
    }
    Store& s = store();
    std::deque<Kept> old;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.blocks.push_back({p, bytes});
        s.bytes += bytes;
        while (s.bytes > kKeepAtMost) {
            old.push_back(s.blocks.front());
            s.bytes -= s.blocks.front().bytes;
            s.blocks.pop_front();
        }
    }
    for (const Kept& k : old) std::free(k.block);
}

void* kz::take_back(std::size_t bytes) {
    if (bytes < kHuge) return nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mu);
    // the newest block that holds bytes with at most an eighth to spare
    for (auto it = s.blocks.rbegin(); it != s.blocks.rend(); ++it) {
        if (it->bytes < bytes || it->bytes - bytes > bytes / 8 + kHuge) continue;
        void* p = it->block;
        s.bytes -= it->bytes;
        s.blocks.erase(std::next(it).base());
        return p;
    }
    return nullptr;
}

void* kz::large_block(std::size_t bytes) {
    if (bytes < kHuge) return std::aligned_alloc(64, bytes ? (bytes + 63) / 64 * 64 : 64);
    if (bytes > SIZE_MAX - kHuge) return nullptr;
    const std::size_t whole = (bytes + kHuge - 1) / kHuge * kHuge;
    if (void* kept = take_back(whole)) return kept;
    void* p = nullptr;
    if (posix_memalign(&p, kHuge, whole) != 0) return nullptr;
    // huge pages for the 2 MB pages the bytes fill; the last one's part in 4 KB pages, of which only those the
    // bytes reach are ever touched (a huge page there would be resident whole, up to 2 MB a block)
    advise_huge_pages(p, bytes / kHuge * kHuge);
    return p;
}

void kz::drop_kept() {
    Store& s = store();
    std::deque<Kept> old;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        old.swap(s.blocks);
        s.bytes = 0;
    }
    for (const Kept& k : old) std::free(k.block);
}

std::size_t kz::kept_bytes() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.bytes;
}
