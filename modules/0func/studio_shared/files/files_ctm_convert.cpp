// Upgrade in place of CT volume files of the layouts CTM2.0, CTM3.4, CTM6.1 and CTM6.2 to CTM120: the old file
// is read whole into a volume record, the fields the old layout lacks are given their values (crop box, value
// range, projections) and the record is written anew under the temporary name that then replaces the file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "KZfiles.h"
#include "forms/KZforms_ctm.h"
#include "imgs/KZimgs.h"
#include "files_upgrade.h"
#include "vols/KZvols.h"

namespace kz::files {
namespace {

enum class CtmOld { v20, v34, v61, v62 };

struct CtmRecord {
    PRJform_ctm c{};
    ~CtmRecord() { KZforms_free_ctm(&c); }
};

template <class T>
T* alloc_values(int64_t n) {
    return n < 1 ? nullptr : static_cast<T*>(std::calloc(static_cast<size_t>(n), sizeof(T)));
}

inline bool range_ok(const int32_t* r, int32_t n) { return r[0] >= 0 && r[0] <= r[1] && r[1] < n; }

// A coded image of n values takes at least one and at most three bytes a value.
inline bool coded_size_ok(int64_t size, int64_t values) { return size >= 1 && size <= 3 * values; }

inline int64_t voxel_total(const int32_t* d) {
    int64_t n = 0;
    if (d[0] < 1 || d[1] < 1 || d[2] < 1 || __builtin_mul_overflow(int64_t{d[0]}, int64_t{d[1]}, &n) ||
        __builtin_mul_overflow(n, int64_t{d[2]}, &n))
        return -1;
    return n;
}

// The header of an old layout, in the order of its fields; the crop box is checked against the volume.
bool read_header(BinReader& r, CtmOld v, PRJform_ctm& c) {
    char magic[8];
    if (!r.bytes(magic, 8) || !r.i32s(c.dims, 3) || !r.f64s(c.dij, 2)) return false;
    const int32_t nx = c.dims[0], ny = c.dims[1], nz = c.dims[2];
    const int64_t total = voxel_total(c.dims);
    if (total < 0 || !r.fits(nz, 8) || !memory_can_hold(2 * static_cast<uint64_t>(total))) return false;
    c.dk = alloc_values<double>(nz);
    if (!c.dk || !r.f64s(c.dk, static_cast<size_t>(nz))) return false;
    if (v == CtmOld::v20) {
        c.iminmax[0] = 0, c.iminmax[1] = nx - 1;
        c.jminmax[0] = 0, c.jminmax[1] = ny - 1;
        if (!r.i32s(c.kminmax, 2) || !r.i32(c.signed_)) return false;
    } else if (!r.i32s(c.iminmax, 2) || !r.i32s(c.jminmax, 2) || !r.i32s(c.kminmax, 2) || !r.i32(c.signed_) ||
               !r.i32s(c.mmxval, 2)) {
        return false;
    }
    if (v == CtmOld::v61 || v == CtmOld::v62) {
        if (!r.fits(nz, 8)) return false;
        c.sizes = alloc_values<int32_t>(nz);
        c.offsets = alloc_values<int32_t>(nz);
        if (!c.sizes || !c.offsets || !r.i32s(c.sizes, static_cast<size_t>(nz)) ||
            !r.i32s(c.offsets, static_cast<size_t>(nz)))
            return false;
    }
    if (v == CtmOld::v62) {
        if (!r.i32s(c.mipdims, 6) || !r.i32s(c.mipsizes, 3) || !r.i32s(c.mipoffsets, 3)) return false;
        const int32_t want[6] = {ny, nz, nx, nz, nx, ny};
        if (!std::equal(want, want + 6, c.mipdims)) return false;
    }
    return range_ok(c.iminmax, nx) && range_ok(c.jminmax, ny) && range_ok(c.kminmax, nz);
}

// Reads one coded image of size bytes and decodes w x h values from it.
bool read_coded(BinReader& r, int64_t size, int32_t w, int32_t h, int32_t sign, std::vector<unsigned char>& buf,
                int16_t* out) {
    if (!coded_size_ok(size, int64_t{w} * h) || !r.fits(size, 1)) return false;
    if (buf.size() < static_cast<size_t>(size)) buf.resize(static_cast<size_t>(size));
    return r.bytes(buf.data(), static_cast<size_t>(size)) &&
           KZimgs_image_uncompress(KimgDims{w, h, 1}, sign, buf.data(), size, out) >= 0;
}

// The slices (and for CTM6.2 the projections), read one after another from the end of the header.
bool read_images(BinReader& r, CtmOld v, PRJform_ctm& c) {
    const int32_t nx = c.dims[0], ny = c.dims[1], nz = c.dims[2];
    const int64_t px = int64_t{nx} * ny;
    if (c.sizes) {
        // every coded image the header lists must be in the file before the volume is allocated
        int64_t coded = 0;
        for (int32_t k = 0; k < nz; ++k) coded += c.sizes[k] > 0 ? c.sizes[k] : 0;
        if (v == CtmOld::v62)
            for (int32_t s : c.mipsizes) coded += s > 0 ? s : 0;
        if (!r.fits(coded, 1)) return false;
    }
    c.volume = alloc_values<int16_t>(px * nz);
    if (!c.volume) return false;
    if (v == CtmOld::v20 || v == CtmOld::v34) {
        if (!r.fits(px * nz, 2)) return false;
        for (int32_t k = 0; k < nz; ++k)
            if (!r.i16s(c.volume + k * px, static_cast<size_t>(px))) return false;
        return true;
    }
    std::vector<unsigned char> buf;
    for (int32_t k = 0; k < nz; ++k)
        if (!read_coded(r, c.sizes[k], nx, ny, c.signed_, buf, c.volume + k * px)) return false;
    if (v != CtmOld::v62) return true;
    int16_t** mips[3] = {&c.mipx, &c.mipy, &c.mipz};
    for (int p = 0; p < 3; ++p) {
        const int32_t w = c.mipdims[2 * p], h = c.mipdims[2 * p + 1];
        *mips[p] = alloc_values<int16_t>(int64_t{w} * h);
        if (!*mips[p] || !read_coded(r, c.mipsizes[p], w, h, c.signed_, buf, *mips[p])) return false;
    }
    return true;
}

// Smallest and largest value of the whole volume, signed or unsigned by the header; the scan starts from
// 33000 and -33000.
void value_range(PRJform_ctm& c) {
    int32_t lo = 33000, hi = -33000;
    const int64_t n = voxel_total(c.dims);
    for (int64_t i = 0; i < n; ++i) {
        const int32_t v = c.signed_ ? int32_t{c.volume[i]} : int32_t{static_cast<uint16_t>(c.volume[i])};
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    c.mmxval[0] = lo, c.mmxval[1] = hi;
}

// The three maximum-intensity projections over the whole volume: along x (ny x nz), y (nx x nz), z (nx x ny).
bool projections(PRJform_ctm& c) {
    const int32_t nx = c.dims[0], ny = c.dims[1], nz = c.dims[2];
    const int32_t xr[2] = {0, nx - 1}, yr[2] = {0, ny - 1}, zr[2] = {0, nz - 1};
    int16_t** mips[3] = {&c.mipx, &c.mipy, &c.mipz};
    for (int axis = 0; axis < 3; ++axis) {
        int32_t odims[2] = {};
        if (KZvols_slice_short_mip(nx, ny, nz, c.volume, c.signed_, xr, yr, zr, axis, 0, c.dims[axis] - 1, odims,
                                   mips[axis]) != 1 ||
            !*mips[axis])
            return false;
    }
    return true;
}

int convert(const char* name, CtmOld v) {
    std::string path, temp;
    if (!upgrade_paths(name, ".ctm", path, temp)) return -1;
    CtmRecord rec;
    PRJform_ctm& c = rec.c;
    {
        BinReader r;
        if (!r.open(path)) return 0;
        try {
            if (!read_header(r, v, c) || !read_images(r, v, c)) return -1;
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    std::memset(c.magic, 0, sizeof c.magic);
    std::memcpy(c.magic, "CTM120", 6);
    c.origin[0] = c.origin[1] = 0.0;
    if (v == CtmOld::v20) value_range(c);
    if (v != CtmOld::v62 && !projections(c)) return -1;
    if (KZforms_write_ctm(temp.c_str(), &c) != 1) return -1;
    return upgrade_replace(temp, path) ? 1 : -1;
}

}  // namespace
}  // namespace kz::files

int KZfiles_convert_ctm(const char* name) {
    std::string path, temp;
    if (!kz::files::upgrade_paths(name, ".ctm", path, temp)) return -1;
    char magic[8];
    {
        std::FILE* fp = std::fopen(path.c_str(), "rb");
        if (!fp) return 0;
        const bool got = std::fread(magic, 1, 8, fp) == 8;
        std::fclose(fp);
        if (!got) return -1;
    }
    struct Version {
        const char* magic;
        int (*convert)(const char*);
    };
    static const Version versions[] = {{"CTM2.0", KZfiles_convert_ctm_v20},
                                       {"CTM3.4", KZfiles_convert_ctm_v34},
                                       {"CTM6.1", KZfiles_convert_ctm_v61},
                                       {"CTM6.2", KZfiles_convert_ctm_v62}};
    if (std::memcmp(magic, "CTM120", 6) == 0) return 1;
    for (const Version& v : versions)
        if (std::memcmp(magic, v.magic, 6) == 0) return v.convert(name) == 1 ? 1 : -1;
    return -1;
}

int KZfiles_convert_ctm_v20(const char* name) { return kz::files::convert(name, kz::files::CtmOld::v20); }
int KZfiles_convert_ctm_v34(const char* name) { return kz::files::convert(name, kz::files::CtmOld::v34); }
int KZfiles_convert_ctm_v61(const char* name) { return kz::files::convert(name, kz::files::CtmOld::v61); }
int KZfiles_convert_ctm_v62(const char* name) { return kz::files::convert(name, kz::files::CtmOld::v62); }
