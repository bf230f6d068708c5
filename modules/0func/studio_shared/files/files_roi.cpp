// ROI file into a rectilinear field of region bytes and its header into the ROI group; the field and the group
// written as a ROI file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "KZfiles.h"
#include "forms/KZforms_roi.h"
#include "arr.h"
#include "files_internal.h"
#include "fld.h"
#include "vacs/KZvacs.h"

namespace kz::files {

namespace {

struct RoiHead {
    PRJform_roi rec{};
    int32_t head_len = 0;
    ~RoiHead() { KZforms_free_roi(&rec); }
};

int read_head(const char* path, RoiHead& h) {
    if (!path) return 0;
    return KZforms_read_roi_head(path, &h.rec, &h.head_len) == 1 ? 1 : 0;
}

int set_group(const PRJform_roi& r, OMobj_id roinf) {
    if (KZvacs_set_roinf_dims(roinf, r.dims) != 1) return -1;
    if (r.dims[2] < 1) return 1;
    return KZvacs_set_roinf_dijk(roinf, r.dims, r.dij, r.dk) == 1 && KZvacs_set_roinf_origin(roinf, r.origin) == 1 &&
                   KZvacs_set_roinf_range(roinf, r.ctm_i, r.ctm_j, r.ctm_k) == 1 &&
                   KZvacs_set_roinf_thval(roinf, r.thres, r.all_thval) == 1 && KZvacs_set_roinf_group(roinf, r.grpflag) == 1
               ? 1
               : -1;
}

// The region grid's points: on the CT grid, shifted by the CT indices where it starts in x and y.
bool set_points(OMobj_id field, const PRJform_roi& r) {
    float* pts = nullptr;
    xp_long size = 0;
    if (FLDget_points_n(field, &pts, &size, OM_GET_ARRAY_WR) != 1 || !pts) return false;
    const int64_t nx = r.dims[0], ny = r.dims[1], nz = r.dims[2];
    const bool ok = size >= 3 * (nx + ny + nz);
    if (ok) {
        const double x0 = r.origin[0] + r.dij[0] * r.ctm_i[0], y0 = r.origin[1] + r.dij[1] * r.ctm_j[0];
        const double z0 = nz > 0 ? r.dk[0] : 0.0;
        float* p = pts;
        for (int64_t i = 0; i < nx; ++i, p += 3)
            p[0] = float(r.origin[0] + r.dij[0] * (r.ctm_i[0] + i)), p[1] = float(y0), p[2] = float(z0);
        for (int64_t j = 0; j < ny; ++j, p += 3)
            p[0] = float(x0), p[1] = float(r.origin[1] + r.dij[1] * (r.ctm_j[0] + j)), p[2] = float(z0);
        for (int64_t k = 0; k < nz; ++k, p += 3) p[0] = float(x0), p[1] = float(y0), p[2] = float(r.dk[k]);
    }
    ARRfree(pts);
    return ok;
}

// Runs of (value, count) until n voxels are covered; a count below 1 or runs that end early fail.
bool decode_runs(BinReader& r, unsigned char* out, int64_t n, bool region1) {
    for (int64_t at = 0; at < n;) {
        uint8_t v = 0;
        int32_t count = 0;
        if (!r.u8(v) || !r.i32(count) || count < 1) return false;
        const int64_t m = std::min<int64_t>(count, n - at);
        std::memset(out + at, region1 ? (v & 1) : v, static_cast<size_t>(m));
        at += m;
    }
    return true;
}

}  // namespace

}  // namespace kz::files

using namespace kz::files;

int KZfiles_read_roi(const char* path, int mode, OMobj_id field, OMobj_id roinf) {
    RoiHead h;
    if (read_head(path, h) != 1) return 0;
    PRJform_roi& r = h.rec;
    if (r.dims[0] < 0 || r.dims[1] < 0 || r.dims[2] < 0) return -1;
    const xp_long dims[3] = {r.dims[0], r.dims[1], r.dims[2]};
    const int64_t n = dims[0] * dims[1] * dims[2];
    // the claimed grid is taken only as its project's CT grid holds it, and as memory can: nothing is allocated
    // for a size the file merely claims
    if (KZforms_roi_fits_ct(path, r.dims) != 1 || !kz::memory_can_hold(static_cast<uint64_t>(n))) return -1;
    if (FLDset_dims_n(field, dims) != 1 || !set_points(field, r)) return -1;
    if (FLDset_node_data_ncomp(field, 1) != 1 || FLDset_node_data_veclen(field, 0, 1) != 1) return -1;
    int type = -1;
    if (FLDget_node_data_type(field, 0, &type) != 1 || type != DTYPE_BYTE) return -1;
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(field, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data) return -1;
    kz::BinReader in;
    const bool ok = size >= n && in.open(path) && in.seek(static_cast<uint64_t>(h.head_len)) &&
                    decode_runs(in, reinterpret_cast<unsigned char*>(data), n, mode == 0);
    ARRfree(data);
    if (!ok) return -1;
    if (mode == 0) std::fill(r.grpflag + 1, r.grpflag + 7, 0);
    return set_group(r, roinf);
}

int KZfiles_read_roi_param(const char* path, OMobj_id roinf) {
    RoiHead h;
    if (read_head(path, h) != 1) return 0;
    return set_group(h.rec, roinf);
}

int KZfiles_write_roi(const char* path, OMobj_id field, OMobj_id roinf) {
    if (!path) return -1;
    PRJform_roi r{};
    std::memcpy(r.magic, "ROI120\0\0", 8);
    if (KZvacs_get_roinf_dims(roinf, r.dims) != 1 || r.dims[0] < 0 || r.dims[1] < 0 || r.dims[2] < 0) return -1;
    std::vector<double> dk(static_cast<size_t>(r.dims[2]));
    r.dk = dk.data();
    if (KZvacs_get_roinf_dijk(roinf, r.dims, r.dij, r.dk) != 1 || KZvacs_get_roinf_origin(roinf, r.origin) != 1 ||
        KZvacs_get_roinf_range(roinf, r.ctm_i, r.ctm_j, r.ctm_k) != 1 ||
        KZvacs_get_roinf_thval(roinf, r.thres, r.all_thval) != 1 || KZvacs_get_roinf_group(roinf, r.grpflag) != 1)
        return -1;
    int ncomp = 0, type = -1;
    if (FLDget_node_data_ncomp(field, &ncomp) != 1 || ncomp != 1 || FLDget_node_data_type(field, 0, &type) != 1 ||
        type != DTYPE_BYTE)
        return -1;
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(field, 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data) return -1;
    // node data shorter than the grid are refused, never read past
    const int64_t n = int64_t{r.dims[0]} * r.dims[1] * r.dims[2];
    int rc = -1;
    if (size >= n) {
        r.volume = reinterpret_cast<unsigned char*>(data);
        rc = KZforms_write_roi(path, &r) == 1 ? 1 : -1;
    }
    ARRfree(data);
    return rc;
}
