// The image and stock handling of the conversions into ROI image pixels.
#include "filter/common/roi_image.h"

#include <algorithm>

#include "arr.h"
#include "fld.h"

namespace kz::roiimage {

namespace {

OMobj_id member(OMobj_id parent, const char* name) { return OMfind_subobj(parent, OMstr_to_name(name), OM_OBJ_RW); }

}  // namespace

// Fills img step by step, so its contents count only when the result is true.
bool read_image(OMobj_id crd, Image& img) {
    int nn = 0, ndim = 0, nd = 0;
    if (FLDget_nnodes(crd, &nn) != 1 || nn <= 0) return false;
    if (FLDget_ndim(crd, &ndim) != 1 || ndim != 2) return false;
    int* dims = nullptr;
    if (FLDget_dims(crd, &dims, &nd) != 1 || !dims) return false;
    // An image with fewer than two dimensions gets size 0 here and is refused by the test below.
    img.nx = nd >= 1 ? dims[0] : 0;
    img.ny = nd >= 2 ? dims[1] : 0;
    ARRfree(dims);
    if (img.nx < 2 || img.ny < 2) return false;
    float* pts = nullptr;
    xp_long n = 0;
    if (FLDget_points_n(crd, &pts, &n, OM_GET_ARRAY_RD) != 1 || !pts) return false;
    // Two corners of x and y take four floats; with fewer, nothing is read from the array.
    const bool ok = n >= 4;
    if (ok) {
        img.x0 = pts[0];
        img.y0 = pts[1];
        img.x1 = pts[2];
        img.y1 = pts[3];
    }
    // Released before the result is decided, so both outcomes free it.
    ARRfree(pts);
    // equal corners leave no scale
    return ok && img.x1 != img.x0 && img.y1 != img.y0;
}

bool same_as_stock(OMobj_id stock, int n, const float* xy) {
    int kept = 0;
    if (OMget_name_int_val(stock, OMstr_to_name("nnodes"), &kept) != OM_STAT_SUCCESS || kept <= 0 || kept != n)
        return false;
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(member(stock, "coord"), &type, &p, &count, OM_GET_ARRAY_RD) != 1 || !p) return false;
    const float* c = static_cast<const float*>(p);
    // The length is tested first, so a short stock is not read past its end. The comparison is
    // exact, without tolerance, and a NaN coordinate never equals itself, so such input always
    // counts as changed.
    const bool same = count >= 2 * xp_long{n} && std::equal(xy, xy + 2 * static_cast<size_t>(n), c);
    ARRfree(p);
    return same;
}

bool keep_in_stock(OMobj_id stock, int n, const float* xy) {
    if (OMset_name_int_val(stock, OMstr_to_name("nnodes"), n) != OM_STAT_SUCCESS) return false;
    int type = OM_TYPE_FLOAT;
    void* p = nullptr;
    xp_long count = 0;
    if (OMget_array_sz_n(member(stock, "coord"), &type, &p, &count, OM_GET_ARRAY_WR) != 1 || !p) return false;
    const bool room = count >= 2 * xp_long{n};
    // Copies only when all 2 n floats fit: three points need six entries, and a shorter array
    // stays untouched and gives false. Entries beyond that keep old values, which same_as_stock
    // does not compare.
    if (room) std::copy(xy, xy + 2 * static_cast<size_t>(n), static_cast<float*>(p));
    ARRfree(p);
    return room;
}

}  // namespace kz::roiimage
