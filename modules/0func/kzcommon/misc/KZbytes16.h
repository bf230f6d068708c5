// Sixteen bytes as one vector, and as two little-endian words (lane t in bits 8t..8t+7 of word t / 8): the shape
// the byte-volume passes test sixteen voxels or pixels at once in.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kz::bytes16 {

using Vec16 = unsigned char __attribute__((vector_size(16)));
using Words2 = uint64_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "the lanes are read as little-endian words");

inline Vec16 load16(const unsigned char* p) {
    Vec16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store16(unsigned char* p, Vec16 v) { std::memcpy(p, &v, sizeof v); }
inline bool any16(Vec16 v) {
    const Words2 w = reinterpret_cast<Words2>(v);
    return (w[0] | w[1]) != 0;
}

}  // namespace kz::bytes16
