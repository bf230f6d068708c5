// Helpers shared by the volume sources: progress through the kit's status ranges and 64-bit sizes.
#pragma once

#include <cstdint>

namespace kz::vols {

// Nested progress ranges of the kit. A stop request is never consulted: volume operations run to their end.
void push_status(int from, int to);
void pop_status();
void status(int percent);

// Voxels of a volume (0 for any negative dim), bytes per bit row, and a dims check.
inline int64_t voxels(const int32_t* d) {
    if (!d || d[0] < 0 || d[1] < 0 || d[2] < 0) return 0;
    return int64_t{d[0]} * d[1] * d[2];
}
inline int32_t row_bytes(int32_t nx) { return nx / 8 + (nx % 8 ? 1 : 0); }
inline bool dims_ok(const int32_t* d) { return d && d[0] > 0 && d[1] > 0 && d[2] > 0; }

// Index arithmetic of a volume: element (x, y, z) and the step of an offset.
struct Geo {
    int32_t nx, ny, nz;
    int64_t sy, sz;
    explicit Geo(const int32_t* d) : nx(d[0]), ny(d[1]), nz(d[2]), sy(d[0]), sz(int64_t{d[0]} * d[1]) {}
    int64_t at(int32_t x, int32_t y, int32_t z) const { return x + sy * y + sz * z; }
    int64_t off(int dx, int dy, int dz) const { return dx + sy * dy + sz * dz; }
    int64_t count() const { return sz * nz; }
};

}  // namespace kz::vols
