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
// A step change frees a result's arrays and at once allocates the next step's, of the same sizes: blocks mapped
// afresh every time cost a page fault and a cleared page each, as long as the read itself. hand_back releases a
// malloc() block: one of 2 MB and more that starts on a 2 MB boundary (a block of large_block) is kept instead,
// up to 256 MB of them together, the oldest freed first; every other block is freed at once.
void hand_back(void* p);
// Memory for an array that is made again at every update or step (a reader's result, a module's output): at
// least bytes, not zeroed, on a 64-byte line. From 2 MB on it spans whole 2 MB pages from a 2 MB boundary: a
// kept block that holds it (take_back; its pages mapped already), else a new one advised to huge pages before
// its first touch. Every block that hand_back keeps comes from here, so that whoever makes them takes them back:
// made elsewhere, kept blocks would only pile up while their owner's next arrays are mapped afresh. Released with
// hand_back (the kit does for the arrays it takes over) or free(); null when memory is short.
void* large_block(std::size_t bytes);
// A kept block that holds bytes (at most an eighth more, 2 MB aside), the newest first, or null: its pages are
// mapped already, its contents are the last owner's. Released with free() or hand_back.
void* take_back(std::size_t bytes);
// Frees every kept block; kept_bytes: what they hold together.
void drop_kept();
std::size_t kept_bytes();
}  // namespace kz
