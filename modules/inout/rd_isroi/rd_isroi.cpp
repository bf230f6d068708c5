// Module read_isoroi: the project's ROI groups as display surfaces. Each group's bit volume is reduced,
// smoothed, iso-surfaced at "level", brought into the reconstructed model's frame (the rotation stored in the
// geometry file) and through the registration transform, and stored as a triangle mesh in the group's ROI slot
// of the mesh blocks.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "calc/KZcalc_mat.h"
#include "calc/KZcalc_rot.h"
#include "futil/KZfutil.h"
#include "arr.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "forms/KZforms_bdsp.h"
#include "heap/heap.h"
#include "inout/common/inout_text.h"
#include "ixport/KZixport.h"
#include "kit.h"
#include "misc/KZmodule.h"
#include "rd_isroi.h"
#include "threads/threads.h"
#include "util_map.h"
#include "utilmap/KZutilmap.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kModule = "read_isoroi";

int fail(const char* text) {
    KZmodule_error(kModule, text);
    return -1;
}

// Owner of a kit array.
template <class T>
struct KitArray {
    T* p = nullptr;
    ~KitArray() {
        if (p) ARRfree(p);
    }
};

// The group range of "grpno": 0 all seven groups, 1-7 that group.
void group_range(int grpno, int& first, int& last) {
    first = grpno == 0 ? 0 : grpno - 1;
    last = grpno == 0 ? 6 : grpno - 1;
}

int set_group_flags(OMobj_id out, int g, int value) {
    int roigrp[7], impgrp[7], mstype[7];
    double capa_org[7], capa_cal[7];
    if (KZvacs_get_mblock_group(out, roigrp, impgrp, mstype, capa_org, capa_cal) != 1)
        return fail("KZvacs_get_mblock_group");
    roigrp[g] = mstype[g] = value;
    if (KZvacs_set_mblock_group(out, roigrp, impgrp, mstype, capa_org, capa_cal) != 1)
        return fail("KZvacs_set_mblock_group");
    return 1;
}

// n floats from a buffer into place, stored past the caches where the target lies on a 16-byte boundary (the
// first few before it as usual); store_fence makes them visible before the values are handed on.
void store_row(const float* from, float* to, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    for (; i < n && (reinterpret_cast<std::uintptr_t>(to + i) & 15) != 0; ++i) to[i] = from[i];
    for (; i + 4 <= n; i += 4) _mm_stream_ps(to + i, _mm_loadu_ps(from + i));
#endif
    for (; i < n; ++i) to[i] = from[i];
}

void store_fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The values block of the last group, kept for the next group's or update's values: a volume of values above
// what the heap keeps between updates (kz::hand_back, 256 MB) would be mapped afresh for every group, and its fresh
// pages cost about as long as the pass that fills them. One block, until the module resets or the next values need
// another size.
struct KeptValues {
    std::mutex mu;
    void* block = nullptr;
    size_t bytes = 0;
};

KeptValues& kept_values() {
    static KeptValues* k = new KeptValues;  // outlives every static that frees arrays at exit
    return *k;
}

// A block for n values: the kept one where it holds them with at most an eighth to spare (2 MB aside), its pages
// mapped already; else a new one (kz::large_block), the kept one handed back to the heap.
float* values_block(int64_t n) {
    constexpr size_t kHuge = size_t(2) << 20;
    if (n < 1 || static_cast<uint64_t>(n) > (SIZE_MAX - kHuge) / sizeof(float)) return nullptr;
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    void* old = nullptr;
    {
        KeptValues& k = kept_values();
        std::lock_guard<std::mutex> lock(k.mu);
        std::swap(old, k.block);
        if (old && k.bytes >= bytes && k.bytes - bytes <= bytes / 8 + kHuge) return static_cast<float*>(old);
    }
    kz::hand_back(old);
    return static_cast<float*>(kz::large_block(bytes));
}

// Keeps a block of values_block for the next values (the one kept before handed back to the heap).
void keep_values(float* v) {
    if (!v) return;
    void* old = v;
    {
        KeptValues& k = kept_values();
        std::lock_guard<std::mutex> lock(k.mu);
        std::swap(old, k.block);
        k.bytes = malloc_usable_size(v);
    }
    kz::hand_back(old);
}

// The kept block back to the heap.
void drop_values() {
    void* old = nullptr;
    {
        KeptValues& k = kept_values();
        std::lock_guard<std::mutex> lock(k.mu);
        std::swap(old, k.block);
    }
    kz::hand_back(old);
}

// The iso-surface flags' buffer of the last update, kept for the next one's (its pages mapped already; every word
// is written again), until the module resets.
struct KeptFlags {
    std::mutex mu;
    std::vector<uint64_t> words;
};

KeptFlags& kept_flags() {
    static KeptFlags* k = new KeptFlags;  // outlives every static that frees arrays at exit
    return *k;
}

std::vector<uint64_t> take_flags() {
    KeptFlags& k = kept_flags();
    std::lock_guard<std::mutex> lock(k.mu);
    return std::move(k.words);
}

void keep_flags(std::vector<uint64_t> words) {
    KeptFlags& k = kept_flags();
    std::lock_guard<std::mutex> lock(k.mu);
    k.words = std::move(words);
}

// The tile summary of the ROI bytes (which bits are all set, all clear in each tile) for the groups' samplings after
// the first: kept with the ROI's block, dims and change stamp (the field's, which any change to its members moves
// on), and made anew when any of them differs; the first sampling of a volume sums its tiles up as it reads them.
// Each group, reduction and smoothing reads the same summary.
struct KeptSummary {
    std::mutex mu;
    std::shared_ptr<const kz::util::BitSummary> summary;
    int stamp = 0;
};

KeptSummary& kept_summary() {
    static KeptSummary* k = new KeptSummary;  // outlives every static that frees arrays at exit
    return *k;
}

// make: whether to make one where none is kept for the ROI as it is now (else null then). Made, it costs a pass
// over the ROI as the first sampling reads it, which only the samplings after it win back.
std::shared_ptr<const kz::util::BitSummary> roi_summary(OMobj_id roi, const int64_t* dims, const uint8_t* bytes,
                                                        bool make) {
    const int stamp = OMget_obj_seq(roi, 3);
    KeptSummary& k = kept_summary();
    std::lock_guard<std::mutex> lock(k.mu);
    if (!k.summary || k.stamp != stamp || !k.summary->covers(dims, bytes)) {
        if (!make) return nullptr;
        k.summary = std::make_shared<const kz::util::BitSummary>(dims, bytes);
        k.stamp = stamp;
    }
    return k.summary;
}

void drop_summary() {
    std::shared_ptr<const kz::util::BitSummary> old;
    KeptSummary& k = kept_summary();
    std::lock_guard<std::mutex> lock(k.mu);
    std::swap(old, k.summary);
}

// The neighbours that smooth s (1-3) takes: faces (1), then edges (2), then corners (3), as steps along x, y, z;
// none for any other s.
struct Neighbours {
    int n = 0;
    int dx[26], dy[26], dz[26];
};

Neighbours neighbours_for(int smooth) {
    Neighbours nb;
    if (smooth < 1 || smooth > 3) return nb;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int k = (dx != 0) + (dy != 0) + (dz != 0);
                if (k < 1 || k > smooth) continue;
                nb.dx[nb.n] = dx, nb.dy[nb.n] = dy, nb.dz[nb.n] = dz;
                ++nb.n;
            }
    return nb;
}

// The mean over the N neighbours (rows c, each at its neighbour's step) of the inner voxels [1, nx - 1) of a row,
// their sum taken in one pass.
template <int N>
void mean_row(const unsigned char* const* rows, int64_t nx, float inv, float* __restrict out) {
    const unsigned char* c[N];
    for (int q = 0; q < N; ++q) c[q] = rows[q];
    const int64_t end = nx - 1;
    const float f = inv;
    for (int64_t i = 1; i < end; ++i) {
        unsigned sum = 0;
        for (int q = 0; q < N; ++q) sum += c[q][i];
        out[i] = static_cast<float>(sum) * f;
    }
}

// Whether the rows of byte planes at (at[dz + 1], rows j + dy) that the neighbours nb of row j take, and row j
// itself, are all 0: whole rows, compared eight bytes at a time.
bool all_clear(const unsigned char* const at[3], int64_t nx, int64_t j, const Neighbours& nb) {
    const unsigned char* rows[27];
    int n = 0;
    rows[n++] = at[1] + nx * j;
    for (int q = 0; q < nb.n; ++q)
        if (nb.dx[q] == 0) rows[n++] = at[nb.dz[q] + 1] + nx * (j + nb.dy[q]);
    uint64_t any = 0;
    const int64_t whole = nx / 8 * 8;
    for (int r = 0; r < n; ++r) {
        for (int64_t i = 0; i < whole; i += 8) {
            uint64_t w;
            std::memcpy(&w, rows[r] + i, 8);
            any |= w;
        }
        for (int64_t i = whole; i < nx; ++i) any |= rows[r][i];
        if (any) return false;
    }
    return true;
}

// n zeros into place, past the caches as store_row stores.
void store_zeros(float* to, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    for (; i < n && (reinterpret_cast<std::uintptr_t>(to + i) & 15) != 0; ++i) to[i] = 0.0f;
    for (; i + 4 <= n; i += 4) _mm_stream_ps(to + i, _mm_setzero_ps());
#endif
    for (; i < n; ++i) to[i] = 0.0f;
}

// Whether the inner voxels of an nx x ny x nz volume take the mean of the neighbours nb.
bool smooths(const Neighbours& nb, int64_t nx, int64_t ny, int64_t nz) {
    return nb.n > 0 && nx >= 3 && ny >= 3 && nz >= 3;
}

// The values of plane k of an nx x ny x nz volume of 0/1 bytes into to (nx * ny floats): the bytes themselves on
// the faces of the box and without smoothing, else the mean of the neighbours nb; at[dz + 1] is the byte plane
// k + dz (only at[1] read where plane k is on a face or nb has none). made: nx floats of scratch, where a row is
// made in the first-level cache before it is stored past the caches, as the values are far more than the caches
// hold and the stores need not read the old contents in first.
// above: where given, the plane's rows of iso-surface flags at level (kz::util::iso_above_row of each row of values,
// as it is made), zero_row those of a row of zeros.
struct AboveRows {
    uint64_t* plane = nullptr;
    const uint64_t* zero_row = nullptr;
    int64_t words = 0;
    double level = 0;
};

void values_plane(const unsigned char* const at[3], int64_t nx, int64_t ny, int64_t nz, int64_t k,
                  const Neighbours& nb, float* made, float* to, const AboveRows& above = {}) {
    const bool smoothing = smooths(nb, nx, ny, nz);
    const float inv = smoothing ? 1.0f / static_cast<float>(nb.n) : 0.0f;
    float* const out = made;
    const unsigned char* rows[26];
    for (int64_t j = 0; j < ny; ++j) {
        const unsigned char* own = at[1] + nx * j;
        if (!smoothing || k == 0 || k == nz - 1 || j == 0 || j == ny - 1) {
            float* __restrict o = out;
            for (int64_t i = 0, n = nx; i < n; ++i) o[i] = own[i];
        } else if (all_clear(at, nx, j, nb)) {
            // every neighbour of the row clear: its values all 0
            store_zeros(to + nx * j, nx);
            if (above.plane)
                std::copy(above.zero_row, above.zero_row + above.words, above.plane + above.words * j);
            continue;
        } else {
            for (int q = 0; q < nb.n; ++q) rows[q] = at[nb.dz[q] + 1] + nx * (j + nb.dy[q]) + nb.dx[q];
            out[0] = own[0];
            if (nb.n == 6) mean_row<6>(rows, nx, inv, out);
            else if (nb.n == 18) mean_row<18>(rows, nx, inv, out);
            else mean_row<26>(rows, nx, inv, out);
            out[nx - 1] = own[nx - 1];
        }
        store_row(out, to + nx * j, nx);
        if (above.plane) kz::util::iso_above_row(out, nx, above.level, above.plane + above.words * j);
    }
}

}  // namespace

int KZfunc_read_isoroi_init(OMobj_id field) {
    const int dims[3] = {0, 0, 0};
    if (FLDset_nspace(field, 3) != 1 || FLDset_ndim(field, 3) != 1 || FLDset_dims(field, dims) != 1 ||
        FLDset_node_data_ncomp(field, 0) != 1)
        return -1;
    return 1;
}

namespace {

// Steps 2-7 of stock_data on an emptied work volume: the ROI volume's dims and points checked, the work volume's
// grid (the reduced dims and the points resampled onto them) set, the ROI's node data checked (one byte
// component, vector length veclen). nnodes: the ROI's nodes, 0 when it has none (then nothing else is done). 1 or
// -1 (reported).
int work_grid(OMobj_id roi, int downsize, OMobj_id stock, xp_long& nnodes, int in_dims[3], int out_dims[3],
              int& veclen) {
    nnodes = 0;
    if (FLDget_nnodes_n(roi, &nnodes) != 1 || nnodes < 1) return nnodes = 0, 1;
    int ndim = 0, nspace = 0;
    if (FLDget_ndim(roi, &ndim) != 1) return fail("FLDget_ndim");
    if (ndim != 3) return fail("Invalid ndim in the input field, must be 3");
    if (FLDget_nspace(roi, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("Invalid nspace in the input field, must be 3");
    KitArray<int> din;
    int nd = 0;
    if (FLDget_dims(roi, &din.p, &nd) != 1 || !din.p || nd != 3) return fail("FLDget_dims");
    for (int a = 0; a < 3; ++a) {
        in_dims[a] = din.p[a];
        out_dims[a] = std::max(2, in_dims[a] / (downsize + 1));
    }
    KitArray<float> pin;
    xp_long npin = 0;
    if (FLDget_points_n(roi, &pin.p, &npin, OM_GET_ARRAY_RD) != 1 || !pin.p ||
        npin < 3LL * (in_dims[0] + in_dims[1] + in_dims[2]))
        return fail("FLDget_points");
    if (FLDset_ndim(stock, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_dims(stock, out_dims) != 1) return fail("FLDset_dims");
    if (FLDset_nspace(stock, 3) != 1) return fail("FLDset_nspace");
    {
        KitArray<float> pout;
        xp_long npout = 0;
        if (FLDget_points_n(stock, &pout.p, &npout, OM_GET_ARRAY_WR) != 1 || !pout.p) return fail("FLDget_points");
        const float* src = pin.p;
        float* dst = pout.p;
        for (int a = 0; a < 3; ++a) {
            if (KZutilmap_resample(1, &in_dims[a], &out_dims[a], 3, DTYPE_FLOAT, src, dst) != 1)
                return fail("KZutilmap_resample");
            src += 3 * in_dims[a];
            dst += 3 * out_dims[a];
        }
    }
    int ncomp = 0, type = 0;
    veclen = 0;
    if (FLDget_node_data_ncomp(roi, &ncomp) != 1 || ncomp != 1) return fail("ncomp is not 1.");
    if (FLDget_node_data_veclen(roi, 0, &veclen) != 1 || veclen != 1) return fail("node_data is not scalar.");
    if (FLDget_node_data_type(roi, 0, &type) != 1 || type != DTYPE_BYTE) return fail("node_data_type is not BYTE.");
    return 1;
}

}  // namespace

int KZfunc_read_isoroi_stock_data(OMobj_id roi, int g, int downsize, OMobj_id stock) {
    if (KZfunc_read_isoroi_init(stock) != 1) return fail("KZfunc_read_isoroi_init");
    xp_long nnodes = 0;
    int in_dims[3], out_dims[3], veclen = 0;
    if (work_grid(roi, downsize, stock, nnodes, in_dims, out_dims, veclen) != 1) return -1;
    if (nnodes < 1) return 1;
    if (FLDset_node_data_ncomp(stock, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_comp(stock, 0, veclen, "", "") != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_data_type(stock, 0, DTYPE_BYTE) != 1) return fail("FLDset_node_data_type");

    // the group's bit as 0/1 resampled straight from the ROI bytes onto the target dims, into the work volume
    const unsigned char bit = static_cast<unsigned char>(1u << g);
    KitArray<char> data;
    int t = 0;
    xp_long size = 0;
    if (FLDget_node_data_n(roi, 0, &t, &data.p, &size, OM_GET_ARRAY_RD) != 1 || !data.p || size < nnodes)
        return fail("FLDget_node_data");
    KitArray<char> out;
    if (FLDget_node_data_n(stock, 0, &t, &out.p, &size, OM_GET_ARRAY_WR) != 1 || !out.p ||
        size < static_cast<xp_long>(out_dims[0]) * out_dims[1] * out_dims[2])
        return fail("FLDget_node_data");
    const int64_t from[3] = {in_dims[0], in_dims[1], in_dims[2]}, to[3] = {out_dims[0], out_dims[1], out_dims[2]};
    if (!kz::util::resample_bit(from, to, reinterpret_cast<const uint8_t*>(data.p), bit,
                                reinterpret_cast<uint8_t*>(out.p)))
        return fail("KZutilmap_resample");
    return 1;
}

int KZfunc_read_isoroi_get_data(OMobj_id stock, int smooth, int* nnodes, float** values, void** mesh) {
    *nnodes = 0;
    *values = nullptr;
    *mesh = nullptr;
    xp_long n = 0;
    if (FLDget_nnodes_n(stock, &n) != 1 || n < 1) return 1;
    int ndim = 0, nspace = 0, nd = 0, ncomp = 0, veclen = 0, type = 0;
    if (FLDget_ndim(stock, &ndim) != 1) return fail("FLDget_ndim");
    if (ndim != 3) return fail("Invalid ndim in the input field, must be 3");
    if (FLDget_nspace(stock, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("Invalid nspace in the input field, must be 3");
    KitArray<int> d;
    if (FLDget_dims(stock, &d.p, &nd) != 1 || !d.p || nd != 3) return fail("FLDget_dims");
    const int64_t nx = d.p[0], ny = d.p[1], nz = d.p[2];
    if (FLDget_node_data_ncomp(stock, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (ncomp != 1) return fail("ncomp is not 1.");
    if (FLDget_node_data_veclen(stock, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("node_data is not scalar.");
    if (FLDget_node_data_type(stock, 0, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_BYTE) return fail("node_data_type is not BYTE.");
    // a block handed back by the last group or update where one fits: its pages are mapped already, and every
    // value is written below
    float* v = nullptr;
    if (!kz::alloc_for_placing(&v, n) || !v) return fail("memory allocation failure!");
    KitArray<char> data;
    int t = 0;
    xp_long size = 0;
    if (FLDget_node_data_n(stock, 0, &t, &data.p, &size, OM_GET_ARRAY_RD) != 1 || !data.p || size < n) {
        std::free(v);
        return fail("FLDget_node_data");
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(data.p);
    const Neighbours nb = neighbours_for(smooth);
    const int64_t plane = nx * ny;
    // planes on the common threads, every voxel written once
    kz::run_parts(kz::parts_for(nz, 4), nz, [&](int64_t k0, int64_t k1, int) {
        std::vector<float> made(static_cast<size_t>(nx));
        for (int64_t k = k0; k < k1; ++k) {
            const unsigned char* own = b + plane * k;
            const unsigned char* at[3] = {k > 0 ? own - plane : own, own, k + 1 < nz ? own + plane : own};
            values_plane(at, nx, ny, nz, k, nb, made.data(), v + plane * k);
        }
        store_fence();
    });
    if (FLDget_mesh_info(stock, mesh) != 1 || !*mesh) {
        std::free(v);
        return fail("FLDget_mesh_info");
    }
    *nnodes = static_cast<int>(n);
    *values = v;
    return 1;
}

namespace {

// The parts of nz planes: three a thread, of four planes at least; where there are fewer planes, as many a thread as
// they allow, so that no thread is left with one part more than the others.
int parts_of_planes(int64_t nz) {
    const int64_t threads = kz::parts_for(nz, 4), most = std::max<int64_t>(1, nz / 4);
    if (3 * threads <= most) return static_cast<int>(3 * threads);
    return static_cast<int>(most >= threads ? most / threads * threads : most);
}

}  // namespace

int KZfunc_read_isoroi_values(OMobj_id roi, int g, int downsize, int smooth, OMobj_id stock, int* nnodes,
                              float** values, void** mesh, double level, std::vector<uint64_t>* above,
                              bool more_groups) {
    *nnodes = 0;
    *values = nullptr;
    *mesh = nullptr;
    if (KZfunc_read_isoroi_init(stock) != 1) return fail("KZfunc_read_isoroi_init");
    xp_long nin = 0;
    int in_dims[3], out_dims[3], veclen = 0;
    if (work_grid(roi, downsize, stock, nin, in_dims, out_dims, veclen) != 1) return -1;
    if (nin < 1) {
        if (above) above->clear();
        return 1;
    }
    KitArray<char> data;
    int t = 0;
    xp_long size = 0;
    const int64_t from[3] = {in_dims[0], in_dims[1], in_dims[2]}, to[3] = {out_dims[0], out_dims[1], out_dims[2]};
    if (FLDget_node_data_n(roi, 0, &t, &data.p, &size, OM_GET_ARRAY_RD) != 1 || !data.p || size < nin ||
        size < from[0] * from[1] * from[2])
        return fail("FLDget_node_data");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.p);
    const std::shared_ptr<const kz::util::BitSummary> tiles = roi_summary(roi, from, bytes, more_groups);
    kz::util::BitSampler sampler;
    if (!sampler.init(from, to, bytes, static_cast<uint8_t>(1u << g), tiles.get()))
        return fail("KZutilmap_resample");
    const int64_t nx = to[0], ny = to[1], nz = to[2], plane = nx * ny, n = plane * nz;
    float* v = values_block(n);
    if (!v) {
        fail("memory allocation failure!");
        return -2;
    }
    const Neighbours nb = neighbours_for(smooth);
    const bool smoothing = smooths(nb, nx, ny, nz);
    AboveRows flags;
    std::vector<uint64_t> zero_row;
    if (above) {
        flags.words = kz::util::iso_row_words(nx);
        flags.level = level;
        // every word is written with the values below: a buffer kept from the last update is not cleared first
        above->resize(static_cast<size_t>(flags.words * ny * nz));
        const std::vector<float> zeros(static_cast<size_t>(nx), 0.0f);
        zero_row.resize(static_cast<size_t>(flags.words));
        kz::util::iso_above_row(zeros.data(), nx, level, zero_row.data());
        flags.zero_row = zero_row.data();
    }
    // planes on the common threads, each part with the group's bit of the three planes around its current one, so
    // that the bits are never written as a whole volume: they stay in the caches between being made and being
    // smoothed. Smoothing, a part also reads the plane before and the one after its range: the first and the last
    // plane of every part are made first, once, into edge planes that the parts share (a part never waits for
    // another, which may run after it on the same thread). A few parts a thread (of four planes at least), so that
    // threads done early take more and a thread held up by another program holds up only a small part: as the
    // edge planes are made once, more parts read no more.
    const int parts = parts_of_planes(nz);
    const bool edges = smoothing && parts > 1;
    const std::unique_ptr<uint8_t[]> edge(edges ? new uint8_t[static_cast<size_t>(2 * parts * plane)] : nullptr);
    auto edge_plane = [&](int p, int last) { return edge.get() + plane * (2 * p + last); };
    if (edges)
        kz::run_parts(parts, nz, [&](int64_t k0, int64_t k1, int p) {
            sampler.plane(k0, edge_plane(p, 0));
            if (k1 - 1 > k0) sampler.plane(k1 - 1, edge_plane(p, 1));
        });
    kz::run_parts(parts, nz, [&](int64_t k0, int64_t k1, int p) {
        const std::unique_ptr<uint8_t[]> ring(new uint8_t[static_cast<size_t>(3 * plane)]);
        int64_t held[3] = {-1, -1, -1};
        const int64_t before = k0 - 1, after = k1;  // the last plane of part p - 1, the first of part p + 1
        auto bits = [&](int64_t z) -> const uint8_t* {
            if (edges) {
                if (z == k0) return edge_plane(p, 0);
                if (z == k1 - 1) return edge_plane(p, k1 - 1 > k0 ? 1 : 0);
                if (z == before) return edge_plane(p - 1, k0 - 1 > kz::part_begin(nz, parts, p - 1) ? 1 : 0);
                if (z == after) return edge_plane(p + 1, 0);
            }
            uint8_t* q = ring.get() + plane * (z % 3);
            if (held[z % 3] != z) sampler.plane(z, q), held[z % 3] = z;
            return q;
        };
        std::vector<float> made(static_cast<size_t>(nx));
        for (int64_t k = k0; k < k1; ++k) {
            const unsigned char* at[3];
            at[0] = at[1] = at[2] = bits(k);
            if (smoothing && k > 0 && k + 1 < nz) at[0] = bits(k - 1), at[2] = bits(k + 1);
            AboveRows rows = flags;
            if (above) rows.plane = above->data() + flags.words * ny * k;
            values_plane(at, nx, ny, nz, k, nb, made.data(), v + plane * k, rows);
        }
        store_fence();
    });
    if (FLDget_mesh_info(stock, mesh) != 1 || !*mesh) {
        std::free(v);
        fail("FLDget_mesh_info");
        return -2;
    }
    *nnodes = static_cast<int>(n);
    *values = v;
    return 1;
}

void KZfunc_read_isoroi_keep(float* values) { keep_values(values); }

int KZfunc_read_isoroi_main(const double* centre, const double* rotation, const float* reg_center,
                            const float* reg_xlate, const float* reg_matrix, int nnodes, void* mesh,
                            const float* values, double level, OMobj_id slot, OMobj_id nparam,
                            const uint64_t* above) {
    if (FLDset_long(nparam, "nnodes", 0) != 1) return fail("Error setting out nnodes");
    if (FLDset_array_long(nparam, "min_node", 0, nullptr, OM_SET_ARRAY_FREE) != 1) return fail("Error setting min_node_list");
    if (FLDset_array_long(nparam, "max_node", 0, nullptr, OM_SET_ARRAY_FREE) != 1) return fail("Error setting max_node_list");
    if (FLDset_array_float(nparam, "tpar", 0, nullptr, OM_SET_ARRAY_FREE) != 1) return fail("Error setting tpar");
    if (nnodes < 1) return 1;
    int nv = 0, nl = 0, nt = 0;
    float* coords = nullptr;
    xp_long *lines = nullptr, *tris = nullptr;
    OMpush_status_range(0, 100);
    const int iso = KZutilmap_isosurface(mesh, values, DTYPE_FLOAT, &level, &nv, &coords, &nl, &lines, &nt, &tris,
                                         nullptr, nullptr, nparam, above);
    OMpop_status_range();
    if (lines) ARRfree(lines);
    if (iso != 1) {
        if (coords) ARRfree(coords);
        if (tris) ARRfree(tris);
        return fail("no isosurface created");
    }
    KitArray<float> c{coords};
    auto drop_tris = [&] {
        if (tris) ARRfree(tris);
        tris = nullptr;
    };
    // the coordinates and the triangles handed to the slot at their final sizes: never cleared first
    kz::kit::ResizeHold hold;
    if (FLDset_nnodes(slot, nv) != 1) return drop_tris(), fail("FLDset_nnodes");
    if (FLDset_nspace(slot, 3) != 1) return drop_tris(), fail("FLDset_nspace");
    if (nv > 0) {
        const float g[3] = {static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])};
        KmatD rot;
        std::memcpy(rot, rotation, sizeof rot);
        KmatF reg;
        std::memcpy(reg, reg_matrix, sizeof reg);
        // every node on its own: the model frame's rotation, then the registration, a block of nodes at a time
        // on the common threads, in place
        constexpr int kBlock = 4096;
        kz::run_parts(kz::parts_for(nv, 2 * kBlock), nv, [&](int64_t begin, int64_t end, int) {
            float turned[3 * kBlock];
            for (int64_t i = begin; i < end; i += kBlock) {
                const int n = static_cast<int>(std::min<int64_t>(kBlock, end - i));
                KZcalc_rot_rot_base(rot, n, coords + 3 * i, g, turned);
                KZcalc_rot_rotrans_node(n, turned, reg, reg_xlate, reg_center, coords + 3 * i);
            }
        });
        c.p = nullptr;  // the slot's now, whatever FLDset_coord returns
        if (FLDset_coord(slot, coords, 3LL * nv, OM_SET_ARRAY_FREE) != 1) return drop_tris(), fail("FLDset_coord");
    }
    if (nt < 1) return drop_tris(), 1;
    OMobj_id cs;
    if (FLDadd_cell_set(slot, "Tri") != 1) return drop_tris(), fail("FLDadd_cell_set");
    if (FLDget_cell_set(slot, 0, &cs) != 1) return drop_tris(), fail("FLDget_cell_set");
    if (FLDset_ncells(cs, nt) != 1) return drop_tris(), fail("FLDset_ncells");
    if (FLDset_node_connect_w(cs, tris, 3LL * nt, OM_SET_ARRAY_FREE) != 1) return fail("FLDset_node_connect_w");
    return 1;
}

int KZfunc_read_isoroi_clear(OMobj_id roiform, int grpno, OMobj_id out) {
    int first = 0, last = 0, flags[7];
    group_range(grpno, first, last);
    if (KZvacs_get_roinf_group(roiform, flags) != 1) return fail("KZvacs_get_roinf_group");
    for (int g = first; g <= last; ++g) {
        if (!flags[g]) continue;
        if (KZvacs_set_mblock_init_seqno(out, g) != 1) return fail("KZvacs_set_mblock_init_seqno");
        if (set_group_flags(out, g, 0) != 1) return -1;
    }
    if (KZvacs_set_mblock_reset_info(out) != 1) return fail("KZvacs_set_mblock_reset_info");
    return 1;
}

int KZfunc_read_isoroi_calc(const char* filename, const char* mtxname, int edition, int grpno, int downsize,
                            int smooth, double level, OMobj_id roi, OMobj_id roiform, OMobj_id stock, OMobj_id out,
                            OMobj_id nparam) {
    if (!filename || std::strlen(filename) < 3) return 1;
    char roi_path[KZ_PATH_LEN], geom_path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".roi", roi_path) != 1) return fail("KZfutil_get_filname(ROI)");
    if (KZfutil_get_filname(filename, ".geom", geom_path) != 1) return fail("KZfutil_get_filname(GEOM)");
    if (KZfutil_exist_file(roi_path) != 1 || KZfutil_exist_file(geom_path) != 1) return 1;
    if (KZfiles_read_roi(roi_path, edition == 3 ? 1 : 0, roi, roiform) != 1)
        return fail(KZmodule_file_fault("KZfiles_read_roi", roi_path).c_str());
    int first = 0, last = 0, flags[7];
    group_range(grpno, first, last);
    if (KZvacs_get_roinf_group(roiform, flags) != 1) return fail("KZvacs_get_roinf_group");
    KregistXform xf;
    KZixport_init_regist(&xf);
    if (mtxname && std::strlen(mtxname) >= 3 && KZixport_read_regist(mtxname, &xf) != 1)
        return fail("KZixport_read_regist");
    double centre[3], rotation[16];
    if (KZfiles_read_geom_after_rotparam(geom_path, centre, rotation) != 1)
        return fail("KZfiles_read_geom_after_rotparam");
    // the iso-surface's flags of each group's values, made with them
    struct Flags {
        std::vector<uint64_t> words = take_flags();
        ~Flags() { keep_flags(std::move(words)); }
    } flags_of;
    std::vector<uint64_t>& above = flags_of.words;
    int left = 0;  // the groups still to read
    for (int g = first; g <= last; ++g) left += flags[g] ? 1 : 0;
    for (int g = first; g <= last; ++g) {
        if (!flags[g]) continue;
        --left;
        OMobj_id slot;
        if (KZvacs_set_mblock_init_seqno(out, g) != 1) return fail("KZvacs_set_mblock_init_seqno");
        if (KZvacs_set_mblock_field(out, g, &slot) != 1) return fail("KZvacs_set_mblock_field");
        int n = 0;
        float* values = nullptr;
        void* mesh = nullptr;
        const int made =
            KZfunc_read_isoroi_values(roi, g, downsize, smooth, stock, &n, &values, &mesh, level, &above, left > 0);
        if (made == -1) return fail("KZfunc_read_isoroi_stock_data");
        if (made != 1) return fail("KZfunc_read_isoroi_get_data");
        const int main = KZfunc_read_isoroi_main(centre, rotation, xf.center, xf.xlate, xf.matrix, n, mesh, values,
                                                 level, slot, nparam, above.empty() ? nullptr : above.data());
        KZfunc_read_isoroi_keep(values);
        if (mesh) FLDfree_mesh_info(mesh);
        if (main != 1) return fail("KZfunc_read_isoroi_main");
        if (KZfunc_read_isoroi_init(stock) != 1) return fail("KZfunc_read_isoroi_init");
        if (set_group_flags(out, g, 1) != 1) return -1;
    }
    if (KZvacs_set_mblock_reset_info(out) != 1) return fail("KZvacs_set_mblock_reset_info");
    return 1;
}

int KZread_isoroi_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    std::string filename, mtxname;
    kz::inout::get_name_str(obj, "filename", filename, KZ_PATH_LEN);
    kz::inout::get_name_str(obj, "mtxname", mtxname, KZ_PATH_LEN);
    auto sub = [&](const char* n) { return OMfind_subobj(obj, OMstr_to_name(n), OM_OBJ_RW); };
    const OMobj_id roi = sub("roi_stock"), roiform = sub("roiform_stock"), stock = sub("stock"), out = sub("out"),
                   nparam = sub("nparam");
    int go_read = 0, go_clear = 0, grpno = 0, downsize = 0, smooth = 0, edition = 0;
    double level = 0;
    const KZmodule_params p(obj, kModule);
    if (!p.get("go_read", go_read) || !p.get("go_clear", go_clear) || !p.get("grpno", grpno) ||
        !p.get("downsize", downsize) || !p.get("smooth", smooth) || !p.get("level", level) ||
        !p.get("edition", edition))
        return 0;
    auto changed = [&](const char* n) { return OMchanged(OMfind_subobj(obj, OMstr_to_name(n), OM_OBJ_RD), seq_num); };
    auto report = [&](const char* text) {
        KZmodule_error(kModule, text);
        return 0;
    };
    if (changed("filename") || changed("mtxname")) {
        const int zero[3] = {0, 0, 0};
        if (KZvacs_set_mblock_initialize(out, 1, 1) != 1) return report("KZvacs_set_mblock_initialize");
        if (KZfunc_read_isoroi_init(roi) != 1) return report("KZfunc_read_isoroi_init");
        if (KZvacs_set_roinf_dims(roiform, zero) != 1) return report("KZvacs_set_roinf_dims");
        if (KZfunc_read_isoroi_init(stock) != 1) return report("KZfunc_read_isoroi_init");
        drop_values();
        drop_summary();
        keep_flags({});
        return 1;
    }
    // groups 1-7 and a reduction factor of at least 1 are all the module knows; others are reported as unreadable
    const bool bad_range = grpno < 0 || grpno > 7, bad_down = downsize < 0;
    if (KZmodule_triggered(OMfind_subobj(obj, OMstr_to_name("go_read"), OM_OBJ_RD), seq_num, go_read)) {
        if (bad_range) return p.fail_get("grpno");
        if (bad_down) return p.fail_get("downsize");
        if (KZvacs_set_mblock_initialize(out, 1, 1) != 1) return report("KZvacs_set_mblock_initialize");
        if (KZfunc_read_isoroi_calc(filename.c_str(), mtxname.c_str(), edition, grpno, downsize, smooth, level, roi,
                                    roiform, stock, out, nparam) != 1)
            return report("KZfunc_read_isoroi_calc");
    } else if (KZmodule_triggered(OMfind_subobj(obj, OMstr_to_name("go_clear"), OM_OBJ_RD), seq_num, go_clear)) {
        if (bad_range) return p.fail_get("grpno");
        if (KZfunc_read_isoroi_clear(roiform, grpno, out) != 1) return report("KZfunc_read_isoroi_clear");
    }
    return 1;
}
