// CT volume file into a rectilinear field of 16-bit values and its header into the CT information group; the
// header's pixel sizes, slice positions and crop box rewritten.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "KZfiles.h"
#include "forms/KZforms_ctm.h"
#include "imgs/KZimgs.h"
#include "arr.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::files {

namespace {

struct CtmHead {
    PRJform_ctm rec{};
    int32_t head_len = 0;
    ~CtmHead() { KZforms_free_ctm(&rec); }
};

// 1 read, 0 the header cannot be read.
int read_head(const char* path, CtmHead& h) {
    if (!path) return 0;
    return KZforms_read_ctm_head(path, &h.rec, &h.head_len) == 1 ? 1 : 0;
}

int set_group(const PRJform_ctm& c, OMobj_id ctminf) {
    if (KZvacs_set_ctminf_dims(ctminf, c.dims) != 1) return -1;
    if (c.dims[2] < 1) return 1;
    return KZvacs_set_ctminf_dijk(ctminf, c.dims, c.dij, c.dk) == 1 && KZvacs_set_ctminf_origin(ctminf, c.origin) == 1 &&
                   KZvacs_set_ctminf_minmax(ctminf, c.iminmax, c.jminmax, c.kminmax) == 1 &&
                   KZvacs_set_ctminf_mmxval(ctminf, c.signed_, c.mmxval) == 1
               ? 1
               : -1;
}

bool range_ok(const int32_t* r, int32_t n) { return r[0] >= 0 && r[0] <= r[1] && r[1] < n; }

// Every coded slice of planes lo..hi fits the slice buffer (3 bytes a pixel at most) and lies inside the file.
bool slices_fit(const char* path, const PRJform_ctm& c, int32_t head_len, int32_t lo, int32_t hi) {
    const int64_t file = kz::file_size64(path), cap = 3 * int64_t{c.dims[0]} * c.dims[1];
    if (file < 0 || !c.sizes || !c.offsets) return false;
    for (int32_t k = lo; k <= hi; ++k)
        if (c.sizes[k] <= 0 || c.sizes[k] > cap || c.offsets[k] < 0 ||
            int64_t{head_len} + c.offsets[k] + c.sizes[k] > file)
            return false;
    return true;
}

// Points of a rectilinear field over the box: one per x index, one per y index, one per slice.
bool set_points(OMobj_id field, const PRJform_ctm& c, const int32_t* lo, const int64_t* ext) {
    float* pts = nullptr;
    xp_long size = 0;
    if (FLDget_points_n(field, &pts, &size, OM_GET_ARRAY_WR) != 1 || !pts) return false;
    const bool ok = size >= 3 * (ext[0] + ext[1] + ext[2]);
    if (ok) {
        const double x0 = c.origin[0] + c.dij[0] * lo[0], y0 = c.origin[1] + c.dij[1] * lo[1], z0 = c.dk[lo[2]];
        float* p = pts;
        for (int64_t i = 0; i < ext[0]; ++i, p += 3)
            p[0] = float(c.origin[0] + c.dij[0] * (lo[0] + i)), p[1] = float(y0), p[2] = float(z0);
        for (int64_t j = 0; j < ext[1]; ++j, p += 3)
            p[0] = float(x0), p[1] = float(c.origin[1] + c.dij[1] * (lo[1] + j)), p[2] = float(z0);
        for (int64_t k = 0; k < ext[2]; ++k, p += 3) p[0] = float(x0), p[1] = float(y0), p[2] = float(c.dk[lo[2] + k]);
    }
    ARRfree(pts);
    return ok;
}

// Reads the slices of the box, one at a time, with positioned reads from their offsets.
bool read_slices(const char* path, const PRJform_ctm& c, int32_t head_len, const int32_t* lo, const int32_t* hi,
                 int16_t* out) {
    const int64_t nx = c.dims[0], ny = c.dims[1];
    const int64_t ex = hi[0] - lo[0] + 1, ey = hi[1] - lo[1] + 1;
    const bool whole = ex == nx && ey == ny;
    std::vector<unsigned char> coded;
    std::vector<int16_t> slice;
    try {
        coded.resize(static_cast<size_t>(3 * nx * ny));
        if (!whole) slice.resize(static_cast<size_t>(nx * ny));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const KimgDims sd{c.dims[0], c.dims[1], 1};
    bool ok = true;
    for (int32_t k = lo[2]; ok && k <= hi[2]; ++k) {
        const int64_t len = c.sizes[k], at = int64_t{head_len} + c.offsets[k];
        ok = len > 0 && len <= static_cast<int64_t>(coded.size()) && c.offsets[k] >= 0 &&
             ::pread(fd, coded.data(), static_cast<size_t>(len), at) == len;
        int16_t* dst = whole ? out + (k - lo[2]) * nx * ny : slice.data();
        ok = ok && KZimgs_image_uncompress(sd, c.signed_, coded.data(), len, dst) >= 0;
        if (ok && !whole) {
            int16_t* o = out + (k - lo[2]) * ex * ey;
            for (int64_t j = lo[1]; j <= hi[1]; ++j, o += ex) std::memcpy(o, slice.data() + j * nx + lo[0], 2 * ex);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_ctm(const char* path, int mode, OMobj_id field, OMobj_id ctminf) {
    CtmHead h;
    if (read_head(path, h) != 1) return 0;
    const PRJform_ctm& c = h.rec;
    int32_t lo[3], hi[3];
    const int32_t* box[3] = {c.iminmax, c.jminmax, c.kminmax};
    for (int a = 0; a < 3; ++a) {
        lo[a] = mode == 1 ? 0 : box[a][0];
        hi[a] = mode == 1 ? c.dims[a] - 1 : box[a][1];
    }
    // an unknown mode, a box outside the volume or a slice that cannot be read never reaches the field
    if (mode != 0 && mode != 1) return -1;
    for (int a = 0; a < 3; ++a) {
        const int32_t r[2] = {lo[a], hi[a]};
        if (!range_ok(r, c.dims[a])) return -1;
    }
    if (!slices_fit(path, c, h.head_len, lo[2], hi[2])) return -1;
    const int64_t ext[3] = {hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1};
    const xp_long dims[3] = {ext[0], ext[1], ext[2]};
    // the component is set up before the dimensions size its values, so they are allocated once, as 16-bit
    if (FLDset_node_data_ncomp(field, 1) != 1 || FLDset_node_data_comp(field, 0, 1, "", c.signed_ ? "signed" : "unsigned") != 1)
        return -1;
    int type = -1;
    if (FLDget_node_data_type(field, 0, &type) != 1 || type != DTYPE_SHORT) return -1;
    if (FLDset_dims_n(field, dims) != 1 || !set_points(field, c, lo, ext)) return -1;
    char* data = nullptr;
    xp_long size = 0;
    type = DTYPE_SHORT;
    if (FLDget_node_data_n(field, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data) return -1;
    const bool ok = size >= ext[0] * ext[1] * ext[2] && read_slices(path, c, h.head_len, lo, hi, reinterpret_cast<int16_t*>(data));
    ARRfree(data);
    if (!ok) return -1;
    return set_group(c, ctminf);
}

int KZfiles_read_ctm_param(const char* path, OMobj_id ctminf) {
    CtmHead h;
    if (read_head(path, h) != 1) return 0;
    return set_group(h.rec, ctminf);
}

int KZfiles_rewrite_ctm_param(const char* path, const double* dij, const double* dk, const int* iminmax,
                              const int* jminmax, const int* kminmax) {
    CtmHead h;
    if (!dij || !iminmax || !jminmax || !kminmax || read_head(path, h) != 1) return -1;
    PRJform_ctm& c = h.rec;
    if (c.dims[2] > 0 && !dk) return -1;
    const int* given[3] = {iminmax, jminmax, kminmax};
    int32_t* box[3] = {c.iminmax, c.jminmax, c.kminmax};
    for (int a = 0; a < 3; ++a) {
        int32_t r0 = std::min(given[a][0], given[a][1]), r1 = std::max(given[a][0], given[a][1]);
        if (r0 == r1) {
            if (r0 == 0)
                r1 = 1;
            else
                r0 = r1 - 1;
        }
        box[a][0] = r0, box[a][1] = r1;
    }
    std::memcpy(c.dij, dij, sizeof c.dij);
    if (c.dims[2] > 0) std::memcpy(c.dk, dk, sizeof(double) * static_cast<size_t>(c.dims[2]));
    // the header is rewritten in a copy that then takes the file's place: a failed write leaves the file whole
    std::FILE* in = std::fopen(path, "rb");
    if (!in) return -1;
    kz::AtomicFile out;
    bool ok = out.open(path) && copy_range(in, out.handle(), 0, static_cast<uint64_t>(kz::file_size64(path))) &&
              std::fflush(out.handle()) == 0;
    std::fclose(in);
    ok = ok && KZforms_rewrite_ctm_head(out.temp_path().c_str(), &c) == 1;
    return ok && out.commit() ? 1 : -1;
}
