// How the process's heap keeps freed memory.
#pragma once

#include <cstddef>

namespace kz {
// Keeps freed blocks below 32 MB in the heap (up to 128 MB of them) instead of handing them back to the system
// at once, so that the arrays of the next step or update reuse pages already mapped: a fresh page costs a fault,
// which on some virtual machines takes longer than filling the page. Blocks of 32 MB and more (volumes) are
// still mapped and returned one by one. Programs call it once at start (the object manager does when it starts).
void tune_heap();
// Asks for huge pages for the whole 4 KB pages of a block of 2 MB and more, before its first touch: one page fault
// per 2 MB instead of per 4 KB where the system offers them on request. Advice only; nothing for smaller blocks.
void advise_huge_pages(void* p, std::size_t bytes);
}  // namespace kz
