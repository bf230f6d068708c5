// The frame of a ROI volume as an empty rectilinear grid.
#include "rd_roiframe.h"

#include "futil/KZfutil.h"
#include "arr.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace kz::roiframe {

namespace {
bool step(const char* module, int r, const char* text) {
    if (r == 1) return true;
    KZmodule_error(module, text);
    return false;
}
}  // namespace

bool clear(const char* module, OMobj_id field) {
    const int zero[3] = {0, 0, 0};
    return step(module, FLDset_nspace(field, 3), "FLDset_nspace") && step(module, FLDset_ndim(field, 3), "FLDset_ndim") &&
           step(module, FLDset_dims(field, zero), "FLDset_dims");
}

bool read_head(const char* module, const char* path, PRJform_roi* roi) {
    if (!step(module, KZfutil_exist_file(path), "KZfutil_exist_file(ROI)")) return false;
    int32_t len = 0;
    if (KZforms_read_roi_head(path, roi, &len) == 1) return true;
    KZforms_free_roi(roi);
    return step(module, -1, "KZforms_read_roi_head");
}

bool write(const char* module, OMobj_id field, const PRJform_roi& r, int far_i, int far_j, float c[6]) {
    const int nz = r.dims[2];
    if (nz < 1 || !r.dk) return true;
    c[0] = static_cast<float>(r.origin[0] + r.dij[0] * static_cast<double>(r.ctm_i[0]));
    c[1] = static_cast<float>(r.origin[1] + r.dij[1] * static_cast<double>(r.ctm_j[0]));
    c[2] = static_cast<float>(r.dk[0]);
    c[3] = static_cast<float>(r.origin[0] + r.dij[0] * static_cast<double>(far_i));
    c[4] = static_cast<float>(r.origin[1] + r.dij[1] * static_cast<double>(far_j));
    c[5] = static_cast<float>(r.dk[nz - 1]);
    const int two[3] = {2, 2, 2};
    if (!step(module, FLDset_dims(field, two), "FLDset_dims")) return false;
    float* pts = nullptr;
    xp_long size = 0;
    if (FLDget_points_n(field, &pts, &size, OM_GET_ARRAY_WR) != 1 || !pts || size < 18) {
        ARRfree(pts);
        return step(module, -1, "FLDget_points");
    }
    const float p[18] = {c[0], c[1], c[2], c[3], c[1], c[2], c[0], c[1], c[2],
                         c[0], c[4], c[2], c[0], c[1], c[2], c[0], c[1], c[5]};
    for (int k = 0; k < 18; ++k) pts[k] = p[k];
    ARRfree(pts);
    return true;
}

}  // namespace kz::roiframe
