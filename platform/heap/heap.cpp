#include "heap/heap.h"

#include <malloc.h>

void kz::tune_heap() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}
