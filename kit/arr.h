// Kit arrays: allocation with a registry of live kit arrays, release (which also commits arrays handed out for
// writing), and the sizes of the data type codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "om.h"

// A new zero-filled kit array of count elements of a type code, or NULL. The first and fourth arguments are unused.
void* ARRalloc_f(void* unused, int type, xp_long count, int flags, const char* file, int line);
#define ARRalloc(p, type, count, flags) ARRalloc_f((p), (type), (count), (flags), __FILE__, __LINE__)
// Releases any array the kit handed out (array fetches, field arrays, ARRalloc_f, mapping results). A pointer from
// a write or read-write fetch is committed first. NULL is a no-op; a pointer the kit does not know is logged and
// left alone.
void ARRfree_f(void* ptr, const char* file, int line);
void ARRfree(void* ptr);
// Non-zero only for a live kit array (allocated or handed out and not yet released).
int ARRvalid(void* ptr);
// Bytes of one element of a type code (0 for an unknown code).
int DTYPEtype_size(int type);

namespace kz::kit {
// Number of live kit arrays (allocations and outstanding fetches); tests check that every path releases.
size_t live_arrays();
// Takes ownership of a registered ARRalloc_f block (unregisters it); the caller frees it with free().
// Plain malloc blocks pass through unchanged.
void* adopt_array(void* ptr);
// Blocks of 2 MB and more are backed by huge pages where the system offers them on request: the first touch
// of a volume-sized array then takes one page fault per 2 MB instead of one per 4 KB, which otherwise dominates
// the time of a pass over the array. advise_large marks the whole pages inside [p, p + bytes); the allocators
// below are malloc/calloc followed by that advice.
void advise_large(void* p, size_t bytes);
// Whether the machine's memory could hold a block of this many bytes (KZ_MEMORY_LIMIT_MB megabytes where that is
// set lower); arrays whose declared size it cannot are refused before anything is allocated.
bool memory_can_hold(uint64_t bytes);
void* large_malloc(size_t bytes);
void* large_calloc(size_t count, size_t size);
// Room for n elements in a vector, advised as above before anything is written to it.
template <class T>
void reserve_large(std::vector<T>& v, size_t n) {
    if (n <= v.capacity()) return;
    v.reserve(n);
    advise_large(v.data(), n * sizeof(T));
}
// While one lives, the arrays whose size follows a changed dimension (the coordinates after a new node count,
// say) are not sized at once: blocks then handed over at their final size are adopted as they are instead of
// replacing a cleared block of that size. The arrays left are sized when the last hold ends.
class ResizeHold {
public:
    ResizeHold();
    ~ResizeHold();
    ResizeHold(const ResizeHold&) = delete;
    ResizeHold& operator=(const ResizeHold&) = delete;
};
// `to` (a value array) takes the values of `from` without a copy: both hold one block, and whichever of them first
// changes its values takes a copy of its own before it does (a fetch for writing, a store of single values), so
// a change through one never shows in the other; the block is freed once, when its last holder lets it go. `to`
// gets the type, the count and the kept range of `from`, and is stamped as changed. 1 when shared; 1 as well
// when `from` is being written, its values then copied; 0 (nothing changed) when either is no value array, or
// when `to` is sized by dimensions that do not give the count of `from`.
int share_array(OMobj_id to, OMobj_id from);
// What a caller that keeps something made from a value array's values compares to know them unchanged: the array,
// its change stamp, block, count and type. Two keys of an array are equal only while its values stay the same.
struct ArrayKey {
    OMobj_id obj = OMnull_obj;
    int64_t stamp = -1;
    const void* data = nullptr;
    xp_long count = 0;
    int type = -1;
    bool operator==(const ArrayKey& o) const {
        return obj == o.obj && stamp == o.stamp && data == o.data && count == o.count && type == o.type;
    }
};
// The key of value array `arr` (a link followed) as it is now; false (and an empty key) when it is no value array,
// or while anyone holds its block for writing: its values may then change before it is stamped anew.
bool array_key(OMobj_id arr, ArrayKey& key);
// The reverse of adopt_array: registers a malloc() block of count elements of a type code as a kit array (ARRfree releases it).
void* register_array(void* block, int type, xp_long count);
}  // namespace kz::kit
