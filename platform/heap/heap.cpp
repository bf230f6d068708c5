#include "heap/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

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
