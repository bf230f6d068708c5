// The region steps of "roi_effect": the preview collects the part of the extraction result connected to the
// stored point into "img_xyz"; the apply writes that region into one group of the ROI volume, taking only the
// grid slices that lie on CT slices.
#include <cmath>
#include <cstdlib>

#include "arr.h"
#include "fld.h"
#include "geom/KZgeom.h"
#include "roi_effect.h"
#include "vols/KZvols.h"

using namespace kz::roieff;

namespace {

// Index of the grid position nearest to v; the first one wins a tie.
int32_t nearest(const double* pos, int32_t n, float v) {
    int32_t best = 0;
    float bd = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float d = static_cast<float>(std::fabs(pos[i] - static_cast<double>(v)));
        if (i == 0 || d < bd) best = i, bd = d;
    }
    return best;
}

}  // namespace

int KZfunc_roi_effect_preview(OMobj_id in_filter, int dispmode, const char* tmpdir, OMobj_id out2, OMobj_id out3,
                              OMobj_id stock) {
    int set = 0, linkmode = 0;
    if (!get_int(stock, "pick_set", &set)) return -1;
    if (set == 0) return 1;
    float pt[3];
    if (!get_floats(stock, "pick_val", pt, 3)) return KZmodule_error_get(kModule, "pick_val"), -1;
    if (!get_int(in_filter, "p5_linkmode", &linkmode)) return -1;
    KZgeom_init_output(out2);
    KZgeom_init_output(out3);
    if (!set_int(stock, "stk_img", 0)) return -1;
    char org_path[1024], img_path[1024];
    if (!tmp_path(tmpdir, "org_xyz", org_path) || !tmp_path(tmpdir, "img_xyz", img_path)) return -1;
    BitFile org;
    if (!org.read(org_path)) return -1;
    if (static_cast<int64_t>(org.dims[0]) * org.dims[1] * org.dims[2] < 1) return 1;
    const int32_t ix = nearest(org.x, org.dims[0], pt[0]);
    const int32_t iy = nearest(org.y, org.dims[1], pt[1]);
    const int32_t iz = nearest(org.z, org.dims[2], pt[2]);
    const int rc = KZvols_paint_roibit_write(org.bits, org.dims, org.bdims, org.k, org.x, org.y, org.z, linkmode, ix,
                                             iy, iz, img_path);
    org.clear();
    if (rc == -1) return report("KZvols_paint_roibit_write"), -1;
    if (rc == 0) return set_int(stock, "pick_set", 0) ? 1 : -1;
    BitFile img;
    if (!img.read(img_path)) return -1;
    img.draw(dispmode, out2);
    img.clear();
    if (!set_int(stock, "pick_set", 0) || !set_int(stock, "stk_img", 1)) return -1;
    return 1;
}

int KZfunc_roi_effect_execute(OMobj_id in_filter, const char* tmpdir, int grp, OMobj_id roi_data, OMobj_id out2,
                              OMobj_id out3, OMobj_id stock) {
    // Nothing to apply to a group outside 1..7. Whatever region "img_xyz" holds is applied, "stk_img" or not: the
    // last preview's region until init deletes the file (a second apply, or one after a new extraction, applies it
    // again; with no file the read fails and says so).
    if (grp < 1 || grp > 7) return 1;
    char org_path[1024], img_path[1024];
    if (!tmp_path(tmpdir, "org_xyz", org_path) || !tmp_path(tmpdir, "img_xyz", img_path)) return -1;
    int setmode = 0;
    if (!get_int(in_filter, "p6_setmode", &setmode)) return -1;
    BitFile region;
    if (!region.read(img_path)) return -1;
    const int32_t k = region.k < 1 ? 1 : region.k;
    int32_t rd[3] = {0, 0, 0};
    unsigned char* roi = nullptr;
    if (KZfunc_roi_effect_getroi(roi_data, rd, &roi) != 1) return report("KZfunc_roi_effect_getroi"), -1;
    KitArray hold(roi);
    if (rd[0] != region.dims[0] || rd[1] != region.dims[1] || rd[2] < 1 ||
        static_cast<int64_t>(rd[2] - 1) * k + 1 != region.dims[2])
        return report("un'match size ROI & calc-ROI"), -1;
    const int64_t nx = rd[0], ny = rd[1], nz = rd[2], rb = region.bdims[0];
    const unsigned char m = static_cast<unsigned char>(1u << (grp - 1));
    if (setmode >= 0 && setmode <= 2) {
        for (int64_t zr = 0; zr < nz; ++zr)
            for (int64_t y = 0; y < ny; ++y) {
                const unsigned char* row = region.bits + (zr * k * ny + y) * rb;
                unsigned char* dst = roi + (zr * ny + y) * nx;
                for (int64_t x = 0; x < nx; ++x) {
                    const bool in = (row[x >> 3] & (0x80u >> (x & 7))) != 0;
                    if (setmode == 0) dst[x] = in ? (dst[x] | m) : (dst[x] & ~m);
                    else if (in) dst[x] = setmode == 1 ? (dst[x] | m) : (dst[x] & ~m);
                }
            }
    }
    region.clear();
    hold.reset();
    KZgeom_init_output(out2);
    KZgeom_init_output(out3);
    if (!set_int(stock, "pick_set", 0) || !set_int(stock, "stk_img", 0)) return -1;
    return 1;
}

int KZfunc_roi_effect_getroi(OMobj_id roi_data, int32_t* dims, unsigned char** data) {
    dims[0] = dims[1] = dims[2] = 0;
    *data = nullptr;
    xp_long nnodes = 0;
    int ndim = 0, nspace = 0;
    if (FLDget_nnodes_n(roi_data, &nnodes) != 1 || nnodes <= 0) return 1;
    if (FLDget_ndim(roi_data, &ndim) != 1) return 1;
    if (ndim != 3) return report("Invalid ndim in the input field, must be 3"), -1;
    if (FLDget_nspace(roi_data, &nspace) != 1) return report("FLDget_nspace"), -1;
    if (nspace != 3) return report("Invalid nspace in the input field, must be 3"), -1;
    xp_long* d = nullptr;
    int nd = 0;
    if (FLDget_dims_n(roi_data, &d, &nd) != 1 || !d) return 1;
    {
        KitArray hold(d);
        if (nd < 3) return 1;
        for (int i = 0; i < 3; ++i) dims[i] = static_cast<int32_t>(d[i]);
    }
    int ncomp = 0, veclen = 0, type = 0;
    if (FLDget_node_data_ncomp(roi_data, &ncomp) != 1 || ncomp < 1) return 0;
    if (FLDget_node_data_veclen(roi_data, 0, &veclen) != 1) return report("FLDget_node_data_veclen"), -1;
    if (veclen != 1) return report("node_data is not scalar."), -1;
    if (FLDget_node_data_type(roi_data, 0, &type) != 1) return report("FLDget_node_data_type"), -1;
    if (type != DTYPE_BYTE) return report("node_data_type is not BYTE."), -1;
    char* p = nullptr;
    xp_long n = 0;
    type = DTYPE_BYTE;
    if (FLDget_node_data_n(roi_data, 0, &type, &p, &n, OM_GET_ARRAY_RW) != 1 || !p) {
        if (p) ARRfree_f(p, __FILE__, __LINE__);
        return report("FLDget_node_data"), -1;
    }
    // The edit walks dims[0] * dims[1] * dims[2] bytes: fewer values is a field the apply cannot edit.
    if (dims[0] < 0 || dims[1] < 0 || dims[2] < 0 || n < static_cast<xp_long>(dims[0]) * dims[1] * dims[2]) {
        ARRfree_f(p, __FILE__, __LINE__);
        return report("FLDget_node_data"), -1;
    }
    *data = reinterpret_cast<unsigned char*>(p);
    return 1;
}
