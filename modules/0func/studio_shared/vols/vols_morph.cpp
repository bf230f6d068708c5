// Closing and majority smoothing of 0/1 region volumes, and label propagation from plane to plane.
#include <cstring>
#include <new>
#include <vector>

#include "KZvols.h"
#include "vols_internal.h"

namespace {

using kz::vols::Geo;

// Calls f with the index of each voxel that has all 26 neighbours inside the volume, so f may read
// any of them without a range check. With an axis shorter than 3 it is never called; a 4 x 4 x 4
// volume gives 8 calls.
template <class F>
void each_inner(const Geo& g, F&& f) {
    for (int32_t z = 1; z < g.nz - 1; ++z)
        for (int32_t y = 1; y < g.ny - 1; ++y)
            for (int32_t x = 1; x < g.nx - 1; ++x) f(g.at(x, y, z));
}

// Marks with bit 7 every inner voxel whose bit 0 equals want and that has a face neighbour with the other bit 0.
void mark_faces(const Geo& g, unsigned char* v, unsigned char want) {
    const unsigned char other = want ^ 1;
    // Bit 0 stays as it was during the scan and the mark goes into bit 7, so the order of visits
    // cannot influence the result. This is why each comparison masks with 1.
    each_inner(g, [&](int64_t c) {
        if ((v[c] & 1) != want) return;
        if ((v[c - 1] & 1) == other || (v[c + 1] & 1) == other || (v[c - g.sy] & 1) == other ||
            (v[c + g.sy] & 1) == other || (v[c - g.sz] & 1) == other || (v[c + g.sz] & 1) == other)
            v[c] |= 0x80;
    });
}

// Second half of a mark_faces step: the whole byte is replaced, which also removes the mark. Any
// byte with bit 7 set is taken, so the volume must not use that bit for anything else.
void apply_marks(const Geo& g, unsigned char* v, unsigned char to) {
    const int64_t n = g.sz * g.nz;
    for (int64_t i = 0; i < n; ++i)
        if (v[i] & 0x80) v[i] = to;
}

// Bit 7 is not a region bit, so a plane byte can belong to up to seven regions at once.
const unsigned char kRegionBits[7] = {1, 2, 4, 8, 16, 32, 64};

// Area and overlap of each region bit in a plane against a mask.
struct RegionCounts {
    int64_t area[7] = {};
    int64_t overlap[7] = {};
};

// A voxel with several region bits counts once for each of them, and bits that are part of nv are
// left out. With nv = 4, a byte of 5 adds to the area of bit 1 only.
RegionCounts count_regions(const unsigned char* plane, const unsigned char* mask, int64_t n, unsigned char nv) {
    RegionCounts rc;
    for (int64_t p = 0; p < n; ++p) {
        const unsigned char b = plane[p];
        if (!(b & 0x7f)) continue;
        for (int q = 0; q < 7; ++q) {
            if ((kRegionBits[q] & nv) || !(b & kRegionBits[q])) continue;
            ++rc.area[q];
            if (mask[p]) ++rc.overlap[q];
        }
    }
    return rc;
}

// Mask of the voxels of a plane that carry a bit of the new value; returns their count.
int64_t mask_of_value(const unsigned char* plane, int64_t n, unsigned char nv, unsigned char* mask) {
    int64_t c = 0;
    for (int64_t p = 0; p < n; ++p) {
        mask[p] = (plane[p] & nv) ? 1 : 0;
        c += mask[p];
    }
    return c;
}

// Every voxel of the plane that carries one of the bits becomes the new value.
void relabel(unsigned char* plane, int64_t n, unsigned char bits, unsigned char nv) {
    for (int64_t p = 0; p < n; ++p)
        if (plane[p] & bits) plane[p] = nv;
}

}  // namespace

// Dilation over the six face neighbours, then erosion over the same neighbours. A single clear
// voxel inside a solid block is set by the first step and, having no clear neighbour left,
// survives the second. The outer layer of the volume is read as neighbours but never changed.
void KZvols_morph_closing(const int32_t* dims, unsigned char* vol) {
    if (!vol || !kz::vols::dims_ok(dims)) return;
    const Geo g(dims);
    mark_faces(g, vol, 0);
    apply_marks(g, vol, 1);
    mark_faces(g, vol, 1);
    apply_marks(g, vol, 0);
}

void KZvols_filter_majority(const int32_t* dims, int mode, unsigned char* vol) {
    if (!vol || !kz::vols::dims_ok(dims)) return;
    const Geo g(dims);
    const int64_t n = g.sz * g.nz;
    // Mode 0 does no filtering; it reduces each byte to its bit 0.
    if (mode == 0) {
        for (int64_t i = 0; i < n; ++i) {
            vol[i] &= 1;
            if (i % 100 == 0) kz::vols::status(static_cast<int>(i * 100 / n));
        }
        return;
    }
    if (mode < 1 || mode > 3) return;
    std::vector<int64_t> offs;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The number of axes an offset moves along decides membership: mode 1 takes the
                // voxel and its 6 face neighbours (7), mode 2 leaves out the 8 corners (19), mode
                // 3 takes the full block (27).
                const int ax = dx != 0, ay = dy != 0, az = dz != 0;
                bool take = false;
                if (mode == 1) take = ax + ay + az <= 1;
                if (mode == 2) take = az == 0 || (ax + ay <= 1);
                if (mode == 3) take = true;
                if (take) offs.push_back(dx + g.sy * dy + g.sz * dz);
            }
    // More than half is required: at least 4 of 7, 10 of 19 or 14 of 27, the voxel itself
    // included.
    const int threshold = mode == 1 ? 3 : (mode == 2 ? 9 : 13);
    for (int32_t z = 1; z < g.nz - 1; ++z) {
        for (int32_t y = 1; y < g.ny - 1; ++y)
            for (int32_t x = 1; x < g.nx - 1; ++x) {
                const int64_t c = g.at(x, y, z);
                int count = 0;
                for (int64_t o : offs) count += vol[c + o] & 1;
                if (count > threshold) vol[c] = 3;
            }
        if (z % 5 == 0) kz::vols::status(static_cast<int>(int64_t{z} * 100 / g.nz));
    }
    // The value 3 stands for a reached majority and becomes 1; everything else becomes 0. That
    // includes voxels of the outer layer holding 1, since the loop above never visits them.
    for (int64_t i = 0; i < n; ++i) vol[i] = vol[i] == 3 ? 1 : 0;
}

// Returns -1 for bad arguments or lack of memory, before vol is touched, and 1 otherwise, also
// when there was nothing to follow.
int KZvols_follow_roi_byregion(const int32_t* dims, int32_t x, int32_t y, int32_t z, const float* ratios,
                               const unsigned char* value, unsigned char* vol) {
    if (!vol || !value || !ratios || !kz::vols::dims_ok(dims)) return -1;
    const Geo g(dims);
    if (z < 0 || z >= g.nz || x < 0 || x >= g.nx || y < 0 || y >= g.ny) return 1;
    const unsigned char nv = *value;
    const unsigned char seed = vol[g.at(x, y, z)];
    if (seed == nv) return 1;
    // When the seed voxel carries several region bits, the lowest one is followed.
    unsigned char label = 0;
    for (unsigned char b : kRegionBits)
        if (seed & b) {
            label = b;
            break;
        }
    if (label == 0 || (label & nv)) return 1;
    const int64_t n = g.sz;
    std::vector<unsigned char> mask;
    try {
        mask.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    unsigned char* plane = vol + n * z;
    int64_t count = 0;
    // The starting mask holds just the voxels of the followed label; voxels of this plane that had
    // the new value before are not part of it.
    for (int64_t p = 0; p < n; ++p) {
        mask[p] = (plane[p] & label) ? 1 : 0;
        if (mask[p]) {
            plane[p] = nv;
            ++count;
        }
    }
    // s, count and mask describe the same plane, the last one relabelled, and must change
    // together. They live outside the lambda because they carry over from sweep to sweep.
    int32_t s = z;
    // One sweep from plane s in direction dir; true when any plane was relabelled.
    auto sweep = [&](int dir) {
        bool any = false;
        while (dir > 0 ? s < g.nz - 1 : s > 0) {
            unsigned char* next = vol + n * (s + dir);
            // Limits are relative to the voxel count of the current plane. With count 100 and
            // ratios 0.5, 2 and 0.25, a region is taken when its area is 50 to 200 and it overlaps
            // the mask in at least 25 voxels.
            const double amin = count * ratios[0], amax = count * ratios[1], omin = count * ratios[2];
            const RegionCounts rc = count_regions(next, mask.data(), n, nv);
            unsigned char take = 0;
            for (int q = 0; q < 7; ++q)
                if (rc.area[q] > 0 && rc.overlap[q] >= omin && rc.area[q] >= amin && rc.area[q] <= amax)
                    take |= kRegionBits[q];
            if (!take) break;
            relabel(next, n, take, nv);
            count = mask_of_value(next, n, nv, mask.data());
            s += dir;
            any = true;
        }
        return any;
    };
    bool changed = true;
    // The loop ends because each successful step removes at least one region bit from a plane, and
    // relabelling writes nothing but nv, whose bits are never taken. Seven bits per plane bound
    // the number of steps.
    while (changed) {
        const bool up = sweep(1);
        const bool down = sweep(-1);
        changed = up || down;
    }
    return 1;
}

// Starts from voxels of plane z that already carry the new value; plane z itself is not modified.
// The area limits apply to the sum of the accepted regions rather than to each region.
int KZvols_follow_roi_bytotal(const int32_t* dims, int32_t z, const float* ratios, const unsigned char* value,
                              unsigned char* vol) {
    if (!vol || !value || !ratios || !kz::vols::dims_ok(dims)) return -1;
    const Geo g(dims);
    if (z < 0 || z >= g.nz) return 1;
    const unsigned char nv = *value;
    const int64_t n = g.sz;
    std::vector<unsigned char> start, mask;
    try {
        start.resize(static_cast<std::size_t>(n));
        mask.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int64_t count0 = mask_of_value(vol + n * z, n, nv, start.data());
    if (count0 == 0) return 1;
    for (int dir = 1; dir >= -1; dir -= 2) {
        // Both directions start again from plane z. The buffers have equal size, so this copy
        // needs no new memory.
        mask = start;
        int64_t count = count0;
        for (int32_t s = z; dir > 0 ? s < g.nz - 1 : s > 0; s += dir) {
            unsigned char* next = vol + n * (s + dir);
            const double tmin = count * ratios[0], tmax = count * ratios[1];
            const RegionCounts rc = count_regions(next, mask.data(), n, nv);
            unsigned char take = 0;
            int64_t total = 0;
            // Here the overlap is measured against the region's own area: 30 overlapping voxels of
            // 40 give 0.75. Testing the area first keeps the division away from zero.
            for (int q = 0; q < 7; ++q)
                if (rc.area[q] > 0 && static_cast<double>(rc.overlap[q]) / static_cast<double>(rc.area[q]) >= ratios[2]) {
                    take |= kRegionBits[q];
                    total += rc.area[q];
                }
            // Stopping here leaves the next plane untouched. The limits move with count, so a
            // region may grow or shrink gradually over many planes.
            if (!take || total < tmin || total > tmax) break;
            relabel(next, n, take, nv);
            count = mask_of_value(next, n, nv, mask.data());
        }
    }
    return 1;
}
