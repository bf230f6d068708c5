// Resampling of ROI bit-volume records: refinement along z with an optional empty margin, subsampling,
// and smoothing into a float volume; and the signed distance map of one plane.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imgs/KZimgs.h"
#include "threads/threads.h"
#include "KZvols.h"
#include "vols_internal.h"

namespace {

// Every record built here starts as "ROI120" with no voxels and no arrays.
template <class Record>
void start_record(Record* r) {
    // All 8 bytes are cleared first so that the six characters are followed by zeros. The pointers
    // below are overwritten without being freed, so the record must not own arrays on entry.
    std::memset(r->magic, 0, 8);
    std::memcpy(r->magic, "ROI120", 6);
    r->dims[0] = r->dims[1] = r->dims[2] = 0;
    r->rowbytes = r->nrow = r->nslice = 0;
    r->x = r->y = r->z = nullptr;
    r->mask = 0;
}

void start_roibit(PRJform_roibit* r) {
    start_record(r);
    r->bits = nullptr;
}

// The public functions treat an empty source as success and return an empty record, so this test
// has to come before source_ok.
bool source_empty(const PRJform_roibit* s) {
    return s->dims[0] <= 0 || s->dims[1] <= 0 || s->dims[2] <= 0;
}

// The record's layout is the one this library packs and its arrays are present.
bool source_ok(const PRJform_roibit* s) {
    // Rows may be wider than the voxels need, therefore code here steps through the source by its
    // rowbytes; row and plane counts must match the dims exactly.
    return s->rowbytes >= kz::vols::row_bytes(s->dims[0]) && s->nrow == s->dims[1] && s->nslice == s->dims[2] &&
           s->x && s->y && s->z && s->bits;
}

// First and last spacing of an axis; an axis of one entry has the spacing 1.
void spacings(const double* c, int32_t n, double* d0, double* dl) {
    if (n < 2) {
        *d0 = *dl = 1.0;
        return;
    }
    *d0 = c[1] - c[0];
    *dl = c[n - 1] - c[n - 2];
}

// Coordinates with `before` and `after` margin steps of size step × first/last spacing.
void margin_axis(const double* src, int32_t n, int before, int after, double step, double* out) {
    // For 10, 12, 15 with two steps before, one after and step 1, the result is 6, 8, 10, 12, 15,
    // 18. out needs room for before + n + after values; without margins this is a plain copy.
    double d0, dl;
    spacings(src, n, &d0, &dl);
    for (int i = 0; i < before; ++i) out[i] = src[0] - (before - i) * step * d0;
    std::memcpy(out + before, src, static_cast<std::size_t>(n) * sizeof(double));
    for (int i = 1; i <= after; ++i) out[before + n - 1 + i] = src[n - 1] + i * step * dl;
}

int fail_roibit(PRJform_roibit* out) {
    KZforms_free_roibit(out);
    return -1;
}

// Zero-filled memory matters to the callers: margin voxels are never written and bits are only
// ORed in. At least one element is requested, so a null result means that memory ran out and not
// that n was 0.
template <class T>
T* alloc_array(int64_t n) {
    return static_cast<T*>(std::calloc(static_cast<std::size_t>(n > 0 ? n : 1), sizeof(T)));
}

// Builds the record in three steps: coordinates, source planes copied to every f-th plane, then
// the planes between them from interpolated distance maps. On failure after allocation the arrays
// are released through fail_roibit.
int upsize(const PRJform_roibit* src, int method, int margin, PRJform_roibit* out) {
    if (!src || !out) return -1;
    start_roibit(out);
    if (source_empty(src)) return 1;
    if (!source_ok(src)) return -1;
    const int m = margin ? 1 : 0;
    // Methods 0, 1 and 2 give 1, 2 and 3 output steps per source step along z.
    const int f = method + 1;
    const int32_t nx = src->dims[0], ny = src->dims[1], nz = src->dims[2], bnx = src->rowbytes;
    // New planes go between source planes, not after the last: 10 planes with f = 3 become 3 * 9 +
    // 1 = 28, or 36 with the margin. The count is formed in 64 bits and checked before it is
    // narrowed.
    const int64_t nz_ref = int64_t{f} * (nz - 1) + 1;
    if (nz_ref + 8 > INT32_MAX) return -1;
    // The margin is 8 voxels on each side in x but 4 in y and z. Eight voxels are one whole byte,
    // so source rows can be copied without shifting bits.
    out->dims[0] = nx + 16 * m;
    out->dims[1] = ny + 8 * m;
    out->dims[2] = static_cast<int32_t>(nz_ref + 8 * m);
    out->rowbytes = bnx + 2 * m;
    out->nrow = out->dims[1];
    out->nslice = out->dims[2];
    out->mask = src->mask;
    const int64_t bplane = int64_t{out->rowbytes} * out->nrow;
    out->x = alloc_array<double>(out->dims[0]);
    out->y = alloc_array<double>(out->dims[1]);
    out->z = alloc_array<double>(out->dims[2]);
    out->bits = alloc_array<unsigned char>(bplane * out->nslice);
    if (!out->x || !out->y || !out->z || !out->bits) return fail_roibit(out);

    margin_axis(src->x, nx, 8 * m, 8 * m, 1.0, out->x);
    margin_axis(src->y, ny, 4 * m, 4 * m, 1.0, out->y);
    if (f == 1) {
        margin_axis(src->z, nz, 4 * m, 4 * m, 1.0, out->z);
    } else {
        std::vector<double> refined(static_cast<std::size_t>(nz_ref));
        for (int32_t k = 0; k < nz; ++k) {
            refined[static_cast<std::size_t>(int64_t{f} * k)] = src->z[k];
            if (k == 0) continue;
            // Evenly spaced values between two source planes: for z of 0 and 3 with f = 3, these
            // are 1 and 2.
            for (int j = 1; j < f; ++j)
                refined[static_cast<std::size_t>(int64_t{f} * (k - 1) + j)] =
                    src->z[k - 1] + (src->z[k] - src->z[k - 1]) * j / f;
        }
        double d0, dl;
        spacings(src->z, nz, &d0, &dl);
        double* z = out->z;
        for (int i = 0; i < 4 * m; ++i) z[i] = src->z[0] - (4 - i) * 0.5 * d0;
        std::memcpy(z + 4 * m, refined.data(), refined.size() * sizeof(double));
        for (int i = 1; i <= 4 * m; ++i) z[4 * m + nz_ref - 1 + i] = src->z[nz - 1] + i * 0.5 * dl;
    }

    // Source rows into their new places.
    const int64_t sbplane = int64_t{bnx} * ny;
    // Takes plane and row numbers without the margin and adds it: with a margin, plane 0, row 0
    // begins at plane 4, row 4, byte 1.
    auto dst_row = [&](int64_t plane, int32_t row) {
        return out->bits + (plane + 4 * m) * bplane + int64_t{row + 4 * m} * out->rowbytes + m;
    };
    for (int32_t k = 0; k < nz; ++k)
        for (int32_t j = 0; j < ny; ++j)
            std::memcpy(dst_row(int64_t{f} * k, j), src->bits + k * sbplane + int64_t{j} * bnx,
                        static_cast<std::size_t>(bnx));
    // With f = 1 every plane has its source row data by now and nothing lies between them.
    if (f == 1) return 1;

    const int64_t plane = int64_t{nx} * ny;
    std::vector<float> d0, d1;
    std::vector<unsigned char> row_bytes, row_bits;
    try {
        d0.resize(static_cast<std::size_t>(plane));
        d1.resize(static_cast<std::size_t>(plane));
        row_bytes.resize(static_cast<std::size_t>(nx));
        row_bits.resize(static_cast<std::size_t>(bnx));
    } catch (const std::bad_alloc&) {
        return fail_roibit(out);
    }
    // Each return from here on has to pop this range, or the caller's progress nesting is left
    // unbalanced.
    kz::vols::push_status(0, 100);
    kz::vols::status(0);
    if (KZvols_roibits_plane_distance(src, 0, d0.data()) != 1) {
        kz::vols::pop_status();
        return fail_roibit(out);
    }
    // A row is packed as a volume of nx x 1 x 1, which lets every row start on its own byte.
    const int32_t row_dims[3] = {nx, 1, 1};
    const unsigned char one = 1;
    // d0 holds the distance map of plane k - 1 and d1 that of plane k, so each source plane is
    // measured once.
    for (int32_t k = 1; k < nz; ++k) {
        if (KZvols_roibits_plane_distance(src, k, d1.data()) != 1) {
            kz::vols::pop_status();
            return fail_roibit(out);
        }
        for (int j = 1; j < f; ++j) {
            const float s = static_cast<float>(j) / static_cast<float>(f);
            for (int32_t y = 0; y < ny; ++y) {
                const float* a = d0.data() + int64_t{y} * nx;
                const float* b = d1.data() + int64_t{y} * nx;
                // The two distances are blended linearly and the voxel is set from 0.5 upwards.
                // Halfway between 2 and -1 the value is 0.5, so it is set; halfway between 1 and
                // -1 it is 0, so it stays clear.
                for (int32_t x = 0; x < nx; ++x) row_bytes[x] = (a[x] + (b[x] - a[x]) * s >= 0.5f) ? 1 : 0;
                KZvols_roibit_pack(row_bytes.data(), 1, row_dims, &one, row_bits.data());
                std::memcpy(dst_row(int64_t{f} * (k - 1) + j, y), row_bits.data(), static_cast<std::size_t>(bnx));
            }
        }
        // Plane k becomes the lower plane of the next pair; the old buffer is reused for the next
        // map.
        d0.swap(d1);
        if (k % 5 == 0) kz::vols::status(static_cast<int>(int64_t{k} * 100 / nz));
    }
    kz::vols::status(100);
    kz::vols::pop_status();
    return 1;
}

}  // namespace

// Coordinates outside the box are clamped, so they read the nearest edge voxel instead of 0. An
// empty or missing volume gives 0.
int KZvols_roibit_get(const PRJform_roibit* roi, int32_t x, int32_t y, int32_t z) {
    if (!roi || !roi->bits || roi->dims[0] <= 0 || roi->dims[1] <= 0 || roi->dims[2] <= 0) return 0;
    x = x < 0 ? 0 : (x >= roi->dims[0] ? roi->dims[0] - 1 : x);
    y = y < 0 ? 0 : (y >= roi->dims[1] ? roi->dims[1] - 1 : y);
    z = z < 0 ? 0 : (z >= roi->dims[2] ? roi->dims[2] - 1 : z);
    // The leftmost voxel of a byte is its highest bit: x = 10 lies in byte 1 under the mask 0x80
    // >> 2 = 0x20.
    const int64_t byte = x / 8 + int64_t{roi->rowbytes} * (y + int64_t{roi->nrow} * z);
    return (roi->bits[byte] & (0x80u >> (x % 8))) ? 1 : 0;
}

// Clamps like the reading function, so a coordinate outside the box changes the nearest edge voxel
// rather than being ignored.
void KZvols_roibit_set(PRJform_roibit* roi, int32_t x, int32_t y, int32_t z, int on) {
    if (!roi || !roi->bits || roi->dims[0] <= 0 || roi->dims[1] <= 0 || roi->dims[2] <= 0) return;
    x = x < 0 ? 0 : (x >= roi->dims[0] ? roi->dims[0] - 1 : x);
    y = y < 0 ? 0 : (y >= roi->dims[1] ? roi->dims[1] - 1 : y);
    z = z < 0 ? 0 : (z >= roi->dims[2] ? roi->dims[2] - 1 : z);
    const int64_t byte = x / 8 + int64_t{roi->rowbytes} * (y + int64_t{roi->nrow} * z);
    const unsigned char m = static_cast<unsigned char>(0x80u >> (x % 8));
    if (on)
        roi->bits[byte] |= m;
    else
        roi->bits[byte] &= static_cast<unsigned char>(~m);
}

// The plane count stays the same; apart from the optional margin the result is a copy.
int KZvols_roibits_upsize_0(const PRJform_roibit* src, int margin, PRJform_roibit* out) {
    return upsize(src, 0, margin, out);
}
// Adds one plane between neighbouring source planes: 10 become 19 before the margin.
int KZvols_roibits_upsize_1(const PRJform_roibit* src, int margin, PRJform_roibit* out) {
    return upsize(src, 1, margin, out);
}
// Adds two planes between neighbouring source planes: 10 become 28 before the margin.
int KZvols_roibits_upsize_2(const PRJform_roibit* src, int margin, PRJform_roibit* out) {
    return upsize(src, 2, margin, out);
}

// Unpacks plane k to bytes, takes one distance map for each of the two voxel values and stores
// their difference. upsize blends these maps to find the outline between two planes.
int KZvols_roibits_plane_distance(const PRJform_roibit* src, int32_t k, float* plane) {
    if (!src || !plane || src->dims[0] <= 0 || src->dims[1] <= 0) return -1;
    const int32_t nx = src->dims[0], ny = src->dims[1];
    const int64_t n = int64_t{nx} * ny;
    // Cleared before the remaining checks, so a plane number out of range or a failed allocation
    // leaves zeros in the output.
    std::memset(plane, 0, static_cast<std::size_t>(n) * sizeof(float));
    if (k < 0 || k >= src->dims[2] || !src->bits || src->rowbytes < kz::vols::row_bytes(nx) || src->nrow != ny)
        return -1;
    std::vector<unsigned char> bytes;
    std::vector<int32_t> inside, outside;
    try {
        bytes.resize(static_cast<std::size_t>(n));
        inside.resize(static_cast<std::size_t>(n));
        outside.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const unsigned char* bits = src->bits + int64_t{src->rowbytes} * ny * k;
    const int32_t row_dims[3] = {nx, 1, 1};
    // Row by row, because the source's rowbytes may exceed the packed width of nx voxels.
    for (int32_t y = 0; y < ny; ++y)
        KZvols_roibit_unpack(bits + int64_t{y} * src->rowbytes, 1, row_dims, bytes.data() + int64_t{y} * nx);
    const KimgDims d{nx, ny, 1};
    // The second call is given whatever the first one left in method, which ties the two maps
    // together before they are subtracted.
    int method = 0;
    if (KZimgs_morph_length_image(d, bytes.data(), 0, 0, inside.data(), &method) != 1 ||
        KZimgs_morph_length_image(d, bytes.data(), 1, method, outside.data(), &method) != 1)
        return -1;
    for (int64_t i = 0; i < n; ++i)
        plane[i] = static_cast<float>(inside[static_cast<std::size_t>(i)] - outside[static_cast<std::size_t>(i)]);
    return 1;
}

// Picks voxels, without averaging. Kinds 1 and 2 step by 2 or 3 along every axis, kinds 3 and 4 by
// 2 or 3 in x and y only, and any other kind keeps each voxel.
int KZvols_roibits_downsize(const PRJform_roibit* src, int kind, PRJform_roibit* out) {
    if (!src || !out) return -1;
    start_roibit(out);
    if (source_empty(src)) return 1;
    if (!source_ok(src)) return -1;
    int f = 1, g = 1;
    switch (kind) {
        case 1: f = g = 2; break;
        case 2: f = g = 3; break;
        case 3: f = 2; break;
        case 4: f = 3; break;
        default: break;
    }
    const int32_t step[3] = {f, f, g};
    const double* coord[3] = {src->x, src->y, src->z};
    double** ocoord[3] = {&out->x, &out->y, &out->z};
    std::vector<int32_t> pick[3];
    for (int a = 0; a < 3; ++a) {
        int32_t n = src->dims[a] / step[a];
        // An axis never gets fewer than 2 entries. Length 7 with step 3 gives entries 0 and 3;
        // length 1 gives entry 0 twice.
        if (n < 2) n = 2;
        out->dims[a] = n;
        *ocoord[a] = alloc_array<double>(n);
        if (!*ocoord[a]) return fail_roibit(out);
        pick[a].resize(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const int64_t p = int64_t{i} * step[a];
            // The forced second entry can lie past the end and is clamped to the last one: length
            // 2 with step 3 picks 0 and 1.
            pick[a][i] = p > src->dims[a] - 1 ? src->dims[a] - 1 : static_cast<int32_t>(p);
            (*ocoord[a])[i] = coord[a][pick[a][i]];
        }
    }
    out->rowbytes = kz::vols::row_bytes(out->dims[0]);
    out->nrow = out->dims[1];
    out->nslice = out->dims[2];
    out->mask = src->mask;
    out->bits = alloc_array<unsigned char>(int64_t{out->rowbytes} * out->nrow * out->nslice);
    if (!out->bits) return fail_roibit(out);
    // The length tests are needed because an axis of one entry was widened to two above, and its
    // rows can't be copied one to one.
    if (f == 1 && g == 1 && src->dims[0] >= 2 && src->dims[1] >= 2 && src->dims[2] >= 2) {
        // every voxel picked where it stands: the rows as they are, without the bits past the row end
        const int32_t full = out->dims[0] / 8, rest = out->dims[0] % 8;
        // Keeps the top rest bits: for rest = 3, 0xff00 >> 3 is 0x1fe0, whose low byte is 0xe0.
        const unsigned char last = static_cast<unsigned char>(0xff00u >> rest);
        // One row number serves both records since they agree in rows per plane, while each uses
        // its own row width.
        for (int64_t r = 0, n = int64_t{out->nrow} * out->nslice; r < n; ++r) {
            const unsigned char* from = src->bits + int64_t{src->rowbytes} * r;
            unsigned char* row = out->bits + int64_t{out->rowbytes} * r;
            std::memcpy(row, from, static_cast<std::size_t>(full));
            // With rest = 0 the byte at full would belong to the next row or lie past the end, so
            // it must not be touched.
            if (rest) row[full] = static_cast<unsigned char>(from[full] & last);
        }
        return 1;
    }
    for (int32_t k = 0; k < out->dims[2]; ++k)
        for (int32_t j = 0; j < out->dims[1]; ++j) {
            // The row starts out as zeros, so only set voxels need writing.
            unsigned char* row = out->bits + int64_t{out->rowbytes} * (j + int64_t{out->nrow} * k);
            for (int32_t i = 0; i < out->dims[0]; ++i)
                if (KZvols_roibit_get(src, pick[0][i], pick[1][j], pick[2][k]))
                    row[i / 8] |= static_cast<unsigned char>(0x80u >> (i % 8));
        }
    return 1;
}

// Every output value is a share between 0 and 1; the coordinates are copied unchanged.
int KZvols_roibits_smooth_2roifloats(const PRJform_roibit* src, int kind, PRJform_roifloat* out) {
    if (!src || !out) return -1;
    start_record(out);
    out->values = nullptr;
    if (source_empty(src)) return 1;
    if (!source_ok(src)) return -1;
    const int32_t nx = src->dims[0], ny = src->dims[1], nz = src->dims[2];
    for (int a = 0; a < 3; ++a) out->dims[a] = src->dims[a];
    // In this record the field holds the number of values in a row, not a byte count.
    out->rowbytes = nx;
    out->nrow = ny;
    out->nslice = nz;
    out->mask = src->mask;
    const kz::vols::Geo g(src->dims);
    out->x = alloc_array<double>(nx);
    out->y = alloc_array<double>(ny);
    out->z = alloc_array<double>(nz);
    out->values = alloc_array<float>(g.count());
    if (!out->x || !out->y || !out->z || !out->values) {
        KZforms_free_roifloat(out);
        return -1;
    }
    std::memcpy(out->x, src->x, static_cast<std::size_t>(nx) * sizeof(double));
    std::memcpy(out->y, src->y, static_cast<std::size_t>(ny) * sizeof(double));
    std::memcpy(out->z, src->z, static_cast<std::size_t>(nz) * sizeof(double));
    // slabs of planes on the common threads, each with its own window of unpacked planes
    std::atomic<bool> failed{false};
    // Each part writes its own range of planes in out->values, so the parts need no lock. Within a
    // part z rises by one, which lets the window unpack a single new plane per step.
    kz::run_parts(kz::parts_for(nz, 4), nz, [&](int64_t z0, int64_t z1, int) {
        KvolsSmoothPlanes planes;
        // A failing part only raises the flag and leaves; the arrays are released after run_parts
        // has returned, when no part writes to them any more.
        if (planes.start(src, kind) != 1) {
            failed = true;
            return;
        }
        for (int64_t z = z0; z < z1; ++z) planes.plane(static_cast<int32_t>(z), out->values + g.sz * z);
    });
    if (failed) {
        KZforms_free_roifloat(out);
        return -1;
    }
    return 1;
}

namespace {

// The neighbours a smoothing kind counts, as (dz, dy, dx): faces (1), then edges (2), then corners (3), in
// z, y, x order.
struct SmoothOffsets {
    // Ends at 6, 18 or 26 for kinds 1, 2 and 3, and stays 0 for other kinds. Entries of d from
    // count on are not initialised.
    int count = 0;
    int d[26][3];
    explicit SmoothOffsets(int kind) {
        if (kind < 1 || kind > 3) return;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // The number of axes that move: 1 for a face, 2 for an edge, 3 for a corner.
                    // The voxel itself has 0 and is left out.
                    const int n = (dx != 0) + (dy != 0) + (dz != 0);
                    if (n < 1 || n > kind) continue;
                    d[count][0] = dz, d[count][1] = dy, d[count][2] = dx;
                    ++count;
                }
    }
};

}  // namespace

// win holds planes z - 1, z and z + 1 as one byte of 0 or 1 per voxel. An inner voxel becomes the
// share of its neighbours that are set, without counting itself: 3 of 6 gives 0.5, and a lone set
// voxel gives 0.
void KZvols_roibits_smooth_plane(const int32_t* dims, int kind, int32_t z, const unsigned char* const* win,
                                 float* out) {
    const int32_t nx = dims[0], ny = dims[1], nz = dims[2];
    const unsigned char* at = win[1];
    // The first and last planes leave here, so win[0] and win[2] are not read where a neighbouring
    // plane does not exist.
    if (kind == 0 || z == 0 || z == nz - 1 || nx < 3 || ny < 3) {
        // every voxel on a face of the box, or no smoothing: the voxel's own bit
        for (int64_t i = 0, n = int64_t{nx} * ny; i < n; ++i) out[i] = at[i];
        return;
    }
    const SmoothOffsets offs(kind);
    const float count = static_cast<float>(offs.count);
    // A byte per voxel is enough, because at most 26 neighbours of value 0 or 1 are added.
    std::vector<unsigned char> sum(static_cast<std::size_t>(nx));
    unsigned char* s = sum.data();
    for (int32_t y = 0; y < ny; ++y) {
        const int64_t row = int64_t{y} * nx;
        float* o = out + row;
        const unsigned char* own = at + row;
        if (y == 0 || y == ny - 1) {
            for (int32_t x = 0; x < nx; ++x) o[x] = own[x];
            continue;
        }
        if (offs.count == 0) {
            // a kind without neighbours leaves the inner voxels at 0
            for (int32_t x = 1; x < nx - 1; ++x) o[x] = 0.0f;
        } else {
            // the neighbour counts of the row's inner voxels, one neighbour at a time over the whole row
            std::memset(s, 0, static_cast<std::size_t>(nx));
            for (int n = 0; n < offs.count; ++n) {
                // p is the current row moved by the neighbour's offset. As x runs from 1 to nx - 2
                // and y is an inner row, p[x] stays inside its plane.
                const unsigned char* p = win[1 + offs.d[n][0]] + row + int64_t{offs.d[n][1]} * nx + offs.d[n][2];
                for (int32_t x = 1; x < nx - 1; ++x) s[x] = static_cast<unsigned char>(s[x] + p[x]);
            }
            for (int32_t x = 1; x < nx - 1; ++x) o[x] = static_cast<float>(s[x]) / count;
        }
        // The row's ends lie on faces of the box and keep their own bit, like the first and last
        // rows.
        o[0] = own[0];
        o[nx - 1] = own[nx - 1];
    }
}

int KvolsSmoothPlanes::start(const PRJform_roibit* src, int kind) {
    // Reset first, so that after a failure or with an empty source plane() returns without
    // writing. On success the pointer is kept, and the record must outlive this object's use of
    // it.
    src_ = nullptr;
    if (!src) return -1;
    if (source_empty(src)) return 1;
    if (!source_ok(src)) return -1;
    const std::size_t plane = static_cast<std::size_t>(int64_t{src->dims[0]} * src->dims[1]);
    try {
        for (auto& w : win_) w.assign(plane, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    src_ = src;
    kind_ = kind;
    // No plane is in the window yet. With -1 here, a first call for plane 0 would pass for a step
    // forward and use windows that were never unpacked.
    middle_ = -2;
    return 1;
}

// z must be a plane of the volume; plane() checks this for the neighbours it asks for.
void KvolsSmoothPlanes::unpack(int32_t z, unsigned char* dst) const {
    const int32_t nx = src_->dims[0], ny = src_->dims[1];
    const int32_t row_dims[3] = {nx, 1, 1};
    for (int32_t y = 0; y < ny; ++y)
        KZvols_roibit_unpack(src_->bits + int64_t{src_->rowbytes} * (y + int64_t{ny} * z), 1, row_dims,
                             dst + int64_t{y} * nx);
}

// Planes may be asked for in any order, but rising order is cheapest: a jump unpacks up to three
// planes, a step by one unpacks one, and a repeat of the same plane none.
void KvolsSmoothPlanes::plane(int32_t z, float* out) {
    if (!src_) return;
    const int32_t nz = src_->dims[2];
    // planes z - 1, z, z + 1 (those outside the volume are never read); one more unpacked when z moves by one
    if (z == middle_ + 1) {
        // The two swaps turn the buffers A, B, C into B, C, A without copying voxels: the plane
        // above becomes the middle one, and the oldest buffer is free for z + 1.
        std::swap(win_[0], win_[1]);
        std::swap(win_[1], win_[2]);
        if (z + 1 < nz) unpack(z + 1, win_[2].data());
    } else if (z != middle_) {
        // At either end of the volume the missing neighbour's buffer keeps old content, which is
        // harmless because those planes are copied from win[1] alone.
        if (z > 0) unpack(z - 1, win_[0].data());
        unpack(z, win_[1].data());
        if (z + 1 < nz) unpack(z + 1, win_[2].data());
    }
    middle_ = z;
    const unsigned char* const win[3] = {win_[0].data(), win_[1].data(), win_[2].data()};
    KZvols_roibits_smooth_plane(src_->dims, kind_, z, win, out);
}
