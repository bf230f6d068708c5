// How the process's heap keeps freed memory.
#pragma once

namespace kz {
// Keeps freed blocks below 32 MB in the heap (up to 128 MB of them) instead of handing them back to the system
// at once, so that the arrays of the next step or update reuse pages already mapped: a fresh page costs a fault,
// which on some virtual machines takes longer than filling the page. Blocks of 32 MB and more (volumes) are
// still mapped and returned one by one. Programs call it once at start (the object manager does when it starts).
void tune_heap();
}  // namespace kz
