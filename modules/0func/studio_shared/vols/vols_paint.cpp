// Region fills: the scan-line plane fill, the 3D fill by passes up and down the volume, the same fill over
// a byte working file, and the morphological opening of that file.
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "futil/KZfutil.h"
#include "misc/KZbytes16.h"
#include "KZvols.h"
#include "vols_internal.h"

namespace {

using kz::vols::pop_status;
using kz::vols::push_status;
using kz::vols::status;

struct Span {
    int32_t x, y;
};

// Scan-line fill of the 4-connected old-valued pixels of one plane. -1 when memory runs out.
int fill_plane(int32_t nx, int32_t ny, int32_t x, int32_t y, unsigned char nv, unsigned char* plane,
               int64_t* count) {
    *count = 0;
    const unsigned char old = plane[int64_t{y} * nx + x];
    if (old == nv) return 1;
    try {
        std::vector<Span> stack;
        stack.reserve(50);
        stack.push_back({x, y});
        while (!stack.empty()) {
            const Span s = stack.back();
            stack.pop_back();
            unsigned char* row = plane + int64_t{s.y} * nx;
            if (row[s.x] != old) continue;
            int32_t l = s.x, r = s.x;
            while (l > 0 && row[l - 1] == old) --l;
            while (r < nx - 1 && row[r + 1] == old) ++r;
            std::memset(row + l, nv, static_cast<std::size_t>(r - l + 1));
            *count += r - l + 1;
            for (int dy = -1; dy <= 1; dy += 2) {
                const int32_t yy = s.y + dy;
                if (yy < 0 || yy >= ny) continue;
                const unsigned char* nrow = plane + int64_t{yy} * nx;
                bool in_run = false;
                for (int32_t i = l; i <= r; ++i) {
                    if (nrow[i] == old) {
                        if (!in_run) {
                            if (stack.size() == stack.capacity()) stack.reserve(stack.size() + 50);
                            stack.push_back({i, yy});
                        }
                        in_run = true;
                    } else {
                        in_run = false;
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

using kz::bytes16::load16;
using kz::bytes16::Vec16;
using kz::bytes16::Words2;

// The first pixel from p on where the reference plane holds nv and the current plane old (n when none); reached set
// when a pixel looked at holds nv in the reference plane. Sixteen pixels are looked at together.
int64_t next_seed(const unsigned char* ref, const unsigned char* cur, int64_t p, int64_t n, unsigned char old,
                  unsigned char nv, bool* reached) {
    const Vec16 nv16 = Vec16{} + nv, old16 = Vec16{} + old;
    for (; p + 16 <= n; p += 16) {
        const Vec16 is_ref = reinterpret_cast<Vec16>(load16(ref + p) == nv16);
        const Words2 r = reinterpret_cast<Words2>(is_ref);
        if (!(r[0] | r[1])) continue;
        *reached = true;
        const Words2 hit = reinterpret_cast<Words2>(is_ref & reinterpret_cast<Vec16>(load16(cur + p) == old16));
        if (hit[0]) return p + (std::countr_zero(static_cast<uint64_t>(hit[0])) >> 3);
        if (hit[1]) return p + 8 + (std::countr_zero(static_cast<uint64_t>(hit[1])) >> 3);
    }
    for (; p < n; ++p) {
        if (ref[p] != nv) continue;
        *reached = true;
        if (cur[p] == old) return p;
    }
    return n;
}

// One plane of a pass: wherever the reference plane holds nv and the current plane holds old, fill the
// current plane from there, pixel by pixel in order (a fill changes the current plane from its seed on). reached:
// the reference plane held nv somewhere. -1 when a fill fails.
int pass_plane(int32_t nx, int32_t ny, const unsigned char* ref, unsigned char* cur, unsigned char old,
               unsigned char nv, bool* reached, int64_t* changed) {
    *reached = false;
    *changed = 0;
    const int64_t n = int64_t{nx} * ny;
    for (int64_t p = next_seed(ref, cur, 0, n, old, nv, reached); p < n;
         p = next_seed(ref, cur, p + 1, n, old, nv, reached)) {
        int64_t c = 0;
        if (fill_plane(nx, ny, static_cast<int32_t>(p % nx), static_cast<int32_t>(p / nx), nv, cur, &c) != 1)
            return -1;
        *changed += c;
    }
    return 1;
}

// Access to the planes of a volume, in memory or through a working file. A plane step gets the reference
// plane and the current plane and writes the current plane back when it changed.
class PlaneAccess {
public:
    virtual ~PlaneAccess() = default;
    // Runs the pass step for plane cur with reference plane ref. -1 on failure.
    virtual int step(int32_t ref, int32_t cur, unsigned char old, unsigned char nv, bool* reached,
                     int64_t* changed) = 0;
};

class MemoryPlanes : public PlaneAccess {
public:
    MemoryPlanes(const int32_t* dims, unsigned char* vol) : nx_(dims[0]), ny_(dims[1]), vol_(vol) {}
    int step(int32_t ref, int32_t cur, unsigned char old, unsigned char nv, bool* reached,
             int64_t* changed) override {
        const int64_t plane = int64_t{nx_} * ny_;
        return pass_plane(nx_, ny_, vol_ + plane * ref, vol_ + plane * cur, old, nv, reached, changed);
    }

private:
    int32_t nx_, ny_;
    unsigned char* vol_;
};

// Keeps two planes in memory: the plane of the previous step becomes the reference of the next one.
class FilePlanes : public PlaneAccess {
public:
    FilePlanes(const char* path, const int32_t* dims) : path_(path), dims_{dims[0], dims[1], dims[2]} {
        const std::size_t plane = static_cast<std::size_t>(int64_t{dims[0]} * dims[1]);
        a_.resize(plane);
        b_.resize(plane);
    }
    int step(int32_t ref, int32_t cur, unsigned char old, unsigned char nv, bool* reached,
             int64_t* changed) override {
        if (ref_plane_ != ref) {
            if (cur_plane_ == ref) {
                a_.swap(b_);
            } else if (KZvols_files_bytes_read_planes(path_, dims_, ref, ref, a_.data()) != 1) {
                return -1;
            }
        }
        ref_plane_ = ref;
        cur_plane_ = -1;
        if (KZvols_files_bytes_read_planes(path_, dims_, cur, cur, b_.data()) != 1) return -1;
        if (pass_plane(dims_[0], dims_[1], a_.data(), b_.data(), old, nv, reached, changed) != 1) return -1;
        if (*changed > 0 && KZvols_files_bytes_write_planes(path_, dims_, cur, cur, b_.data()) != 1) return -1;
        cur_plane_ = cur;
        if (++handled_ % 10 == 0) {
            const int64_t pct = handled_ * 100 / (int64_t{dims_[2]} * 10);
            status(pct >= 100 ? 95 : static_cast<int>(pct));
        }
        return 1;
    }

private:
    const char* path_;
    int32_t dims_[3];
    std::vector<unsigned char> a_, b_;
    int32_t ref_plane_ = -1, cur_plane_ = -1;
    int64_t handled_ = 0;
};

// The cycles of the 3D fill after the seed plane was filled (n voxels) in plane a.
int fill_cycles(PlaneAccess& planes, int32_t nz, int32_t a, int64_t n, unsigned char old, unsigned char nv) {
    while (n > 0) {
        n = 0;
        bool ended = false, top_changed = false;
        const int32_t first_up = a + 1 < 1 ? 1 : a + 1;
        for (int32_t i = first_up; i < nz; ++i) {
            bool reached = false;
            int64_t c = 0;
            if (planes.step(i - 1, i, old, nv, &reached, &c) != 1) return -1;
            if (!reached) {
                a = i - 2;
                ended = true;
                break;
            }
            n += c;
            if (i == nz - 1 && c > 0) top_changed = true;
        }
        // A pass with no plane to visit leaves a where it is, so that a seed in the top plane reaches down.
        if (!ended && first_up < nz) a = nz - 2 + (top_changed ? 1 : 0);
        if (a > nz - 1) a = nz - 1;
        ended = false;
        bool bottom_changed = false;
        for (int32_t j = a - 1 > nz - 2 ? nz - 2 : a - 1; j >= 0; --j) {
            bool reached = false;
            int64_t c = 0;
            if (planes.step(j + 1, j, old, nv, &reached, &c) != 1) return -1;
            if (!reached) {
                a = j + 2;
                ended = true;
                break;
            }
            n += c;
            if (j == 0 && c > 0) bottom_changed = true;
        }
        if (!ended) a = bottom_changed ? 0 : 1;
    }
    return 1;
}

bool seed_in(const int32_t* dims, int32_t x, int32_t y, int32_t z) {
    return kz::vols::dims_ok(dims) && x >= 0 && x < dims[0] && y >= 0 && y < dims[1] && z >= 0 && z < dims[2];
}

// Removes the working file when the extraction leaves, whatever the path.
struct WorkFile {
    std::string path;
    ~WorkFile() {
        if (!path.empty()) KZfutil_delete_file(path.c_str());
    }
};

}  // namespace

int KZvols_paint_plane(const int32_t* dims, int32_t x, int32_t y, int32_t z, const unsigned char* value,
                       unsigned char* vol, int64_t* count) {
    if (count) *count = 0;
    if (!vol || !value || !count || !seed_in(dims, x, y, z)) return -1;
    const int64_t plane = int64_t{dims[0]} * dims[1];
    return fill_plane(dims[0], dims[1], x, y, *value, vol + plane * z, count);
}

int KZvols_paint_roi(const int32_t* dims, int32_t x, int32_t y, int32_t z, const unsigned char* value,
                     unsigned char* vol) {
    if (!vol || !value || !kz::vols::dims_ok(dims)) return -1;
    if (z < 0 || z >= dims[2]) return 1;
    if (!seed_in(dims, x, y, z)) return -1;
    const int64_t plane = int64_t{dims[0]} * dims[1];
    const unsigned char old = vol[plane * z + int64_t{y} * dims[0] + x];
    if (old == *value) return 1;
    int64_t n = 0;
    if (KZvols_paint_plane(dims, x, y, z, value, vol, &n) != 1) return -1;
    MemoryPlanes planes(dims, vol);
    return fill_cycles(planes, dims[2], z, n, old, *value);
}

int KZvols_files_morph_opening(const char* path, const int32_t* dims) {
    if (!path || !kz::vols::dims_ok(dims)) return -1;
    const int32_t nx = dims[0], ny = dims[1], nz = dims[2];
    if (nz < 3) return 1;
    const int64_t plane = int64_t{nx} * ny;
    std::vector<unsigned char> slab;
    try {
        slab.resize(static_cast<std::size_t>(plane * 3));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int pass = 1; pass <= 4; ++pass) {
        const bool marking = pass == 1 || pass == 3;
        // Pass 1 marks set voxels next to a clear one; pass 3 clear voxels next to a set one.
        const unsigned char want = pass == 1 ? 1 : 0;
        for (int32_t i = 1; i <= nz - 2; ++i) {
            unsigned char* mid = slab.data() + plane;
            if (marking) {
                if (KZvols_files_bytes_read_planes(path, dims, i - 1, i + 1, slab.data()) != 1) return -1;
                const unsigned char* below = slab.data();
                const unsigned char* above = slab.data() + 2 * plane;
                for (int32_t y = 1; y < ny - 1; ++y) {
                    for (int32_t x = 1; x < nx - 1; ++x) {
                        const int64_t p = int64_t{y} * nx + x;
                        if ((mid[p] & 1) != want) continue;
                        const unsigned char other = want ^ 1;
                        if ((mid[p - 1] & 1) == other || (mid[p + 1] & 1) == other || (mid[p - nx] & 1) == other ||
                            (mid[p + nx] & 1) == other || (below[p] & 1) == other || (above[p] & 1) == other)
                            mid[p] |= 0x80;
                    }
                }
            } else {
                if (KZvols_files_bytes_read_planes(path, dims, i, i, mid) != 1) return -1;
                const unsigned char to = pass == 2 ? 0 : 1;
                for (int64_t p = 0; p < plane; ++p)
                    if (mid[p] & 0x80) mid[p] = to;
            }
            if (KZvols_files_bytes_write_planes(path, dims, i, i, mid) != 1) return -1;
            if (i % 5 == 0) status(static_cast<int>(int64_t{i} * 25 / (nz - 1)) + 25 * (pass - 1));
        }
    }
    return 1;
}

int KZvols_paint_roibit_write(const unsigned char* bits, const int32_t* dims, const int32_t* bdims, int32_t nsub,
                              const double* x, const double* y, const double* z, int opening, int32_t sx,
                              int32_t sy, int32_t sz, const char* out_path) {
    if (!bits || !bdims || !x || !y || !z || !out_path || !kz::vols::dims_ok(dims)) return -1;
    if (bdims[0] != kz::vols::row_bytes(dims[0]) || bdims[1] != dims[1] || bdims[2] != dims[2]) return -1;
    if (!seed_in(dims, sx, sy, sz)) return 0;
    const int32_t nx = dims[0], ny = dims[1], nz = dims[2];
    const int64_t seed_byte = sx / 8 + int64_t{bdims[0]} * (sy + int64_t{ny} * sz);
    if (!(bits[seed_byte] & (0x80u >> (sx % 8)))) return 0;

    char work_name[KZ_PATH_LEN];
    if (KZfutil_get_filname(out_path, ".tmp", work_name) != 1) return -1;
    if (std::string(work_name) == out_path) return -1;  // the output itself would be the working file
    WorkFile work;
    const unsigned char one = 1;
    if (KZvols_files_roibit2bytes(dims, bdims, bits, &one, work_name) != 1) {
        work.path = work_name;
        return -1;
    }
    work.path = work_name;

    push_status(0, 50);
    const int opened = opening ? KZvols_files_morph_opening(work_name, dims) : 1;
    status(100);
    pop_status();
    if (opened != 1) return -1;

    const int64_t plane = int64_t{nx} * ny;
    std::vector<unsigned char> cur;
    try {
        cur.resize(static_cast<std::size_t>(plane));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (KZvols_files_bytes_read_planes(work_name, dims, sz, sz, cur.data()) != 1) return -1;
    // The opening may have cut the seed voxel away: then there is no part to extract.
    if (cur[static_cast<std::size_t>(int64_t{sy} * nx + sx)] != 1) return 0;
    const unsigned char mark = 128;
    int64_t n = 0;
    if (fill_plane(nx, ny, sx, sy, mark, cur.data(), &n) != 1) return -1;
    if (n > 0 && KZvols_files_bytes_write_planes(work_name, dims, sz, sz, cur.data()) != 1) return -1;
    cur.clear();
    cur.shrink_to_fit();

    push_status(50, 100);
    int rc = -1;
    try {
        FilePlanes planes(work_name, dims);
        rc = fill_cycles(planes, nz, sz, n, 1, mark);
    } catch (const std::bad_alloc&) {
        rc = -1;
    }
    status(100);
    pop_status();
    if (rc != 1) return -1;
    return KZvols_files_bytes2roibit(work_name, dims, bdims, nsub, x, y, z, &mark, out_path) == 1 ? 1 : -1;
}
