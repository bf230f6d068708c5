// Module image_crop: columns x_min .. x_max and rows y_min .. y_max of a colour image (4 bytes per pixel), with
// the corner points of the rectangle.
#include <algorithm>
#include <utility>

#include "arr.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

// Cuts a rectangle out of a 2D image with four bytes per pixel and computes the matching corner
// coordinates. KZimage_crop_update reads the four bounds and passes them to KZfunc_image_crop,
// which first turns out into an empty image, then checks the input, brings the bounds into range
// with normalise, and only then sizes and fills out. An input without nodes therefore succeeds
// with an empty image, while an unsuitable one is reported as an error.
int KZfunc_image_crop(OMobj_id in, int x_min, int x_max, int y_min, int y_max, OMobj_id out);

namespace {

constexpr const char* kName = "image_crop";
constexpr int kImageId = 669;

using kz::cellcopy::KitArray;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

// Expects four floats in the order x, y of the first corner, then x, y of the opposite one. The
// array of out must hold at least four values or the call fails.
int put_corners(OMobj_id out, const float* c) {
    KitArray<float> pts;
    if (FLDget_points_n(out, &pts.p, &pts.n, OM_GET_ARRAY_WR) != 1 || !pts.p || pts.n < 4)
        return fail("FLDget_points");
    for (int k = 0; k < 4; ++k) pts.p[k] = c[k];
    return 1;
}

// Orders a pair of bounds, clamps both to 0 .. n - 1 and widens an empty pair to two entries. The order comes
// first: a reversed pair such as 12 .. 3 of ten rows is rows 3 .. 9, never a range reaching past the image.
void normalise(int n, int& lo, int& hi) {
    if (lo > hi) std::swap(lo, hi);
    lo = std::clamp(lo, 0, n - 1);
    hi = std::clamp(hi, 0, n - 1);
    if (lo == hi) {
        // Widens downwards unless that would reach index 0: 5 .. 5 becomes 4 .. 5, but 1 .. 1
        // becomes 1 .. 2 and 0 .. 0 becomes 0 .. 1. The upward step from 1 needs an index 2, hence
        // the minimum of three entries that the caller checks first.
        if (lo - 1 > 0)
            --lo;
        else
            ++hi;
    }
}

}  // namespace

int KZfunc_image_crop(OMobj_id in, int x_min, int x_max, int y_min, int y_max, OMobj_id out) {
    const int zero[2] = {0, 0};
    if (FLDset_dims(out, zero) != 1) return fail("FLDset_dims");
    const float unit[4] = {0, 0, 1, 1};
    if (put_corners(out, unit) != 1) return -1;
    if (FLDset_node_data_ncomp(out, 0) != 1) return fail("FLDset_node_data_ncomp");

    int nn = 0, ndim = 0, nspace = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_ndim(in, &ndim) != 1) return fail("FLDget_ndim");
    if (ndim != 2) return fail("ndim is not 2.");
    int* dp = nullptr;
    int nd = 0;
    if (FLDget_dims(in, &dp, &nd) != 1 || !dp || nd < 2) {
        ARRfree(dp);
        return fail("FLDget_dims");
    }
    const int nx = dp[0], ny = dp[1];
    ARRfree(dp);
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 2) return fail("nspace is not 2.");
    // the widening of equal bounds needs three columns and rows, the corners two
    if (nx < 3 || ny < 3) return fail("image is smaller than 3 x 3 pixels.");
    // Must follow the size check, because clamping to 0 .. n - 1 and the widening both rely on it.
    // From here on x_min < x_max and y_min < y_max hold, inside the image.
    normalise(nx, x_min, x_max);
    normalise(ny, y_min, y_max);

    float c[4];
    {
        KitArray<float> ip;
        if (FLDget_points_n(in, &ip.p, &ip.n, OM_GET_ARRAY_RD) != 1 || !ip.p || ip.n < 4)
            return fail("FLDget_points");
        std::copy(ip.p, ip.p + 4, c);
    }
    int ncomp = 0, v = 0, id = 0, type = 0;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (FLDget_node_data_veclen(in, 0, &v) != 1) return fail("FLDget_node_data_veclen");
    if (FLDget_node_data_id(in, 0, &id) != 1) return fail("FLDget_node_data_id");
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    // the pixels are read straight into 4-byte output pixels
    if (v != 4) return fail("veclen is not 4.");

    // Both bounds are inclusive, so columns 3 .. 9 make a width of 7.
    const int dims[2] = {x_max - x_min + 1, y_max - y_min + 1};
    if (FLDset_dims(out, dims) != 1) return fail("FLDset_dims");
    // Linear position of pixel i between the corners a and b: i = 0 gives a and i = n - 1 gives b.
    // With a = 0, b = 18 and n = 10, pixel 3 lies at 18 * 3 / 9 = 6. The divisor is at least 2
    // after the size check.
    auto at = [](float a, float b, int i, int n) {
        return static_cast<float>(a + static_cast<float>((b - a) * static_cast<float>(i)) / static_cast<double>(n - 1));
    };
    const float oc[4] = {at(c[0], c[2], x_min, nx), at(c[1], c[3], y_min, ny), at(c[0], c[2], x_max, nx),
                         at(c[1], c[3], y_max, ny)};
    if (put_corners(out, oc) != 1) return -1;
    if (FLDset_node_data_ncomp(out, 1) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_node_data_comp(out, 0, 4, "", "") != 1) return fail("FLDset_node_data_comp");
    if (FLDset_node_data_id(out, 0, kImageId) != 1) return fail("FLDset_node_data_id");
    if (FLDset_node_data_type(out, 0, DTYPE_BYTE) != 1) return fail("FLDset_node_data_type");
    KitArray<char> ov;
    type = DTYPE_BYTE;
    // The product is formed in xp_long, so the byte count of a large image does not overflow an
    // int in this comparison.
    if (FLDget_node_data_n(out, 0, &type, &ov.p, &ov.n, OM_GET_ARRAY_WR) != 1 || !ov.p ||
        ov.n < 4 * xp_long{dims[0]} * dims[1])
        return fail("FLDget_node_data");
    // The image is addressed as a 3D byte block with the four pixel bytes as the fastest
    // dimension. lo is inclusive and hi exclusive, hence the + 1: columns 3 .. 9 are passed as 3
    // and 10. The block then has exactly the size of the output array.
    int sd[3] = {v, nx, ny}, lo[3] = {0, x_min, y_min}, hi[3] = {v, x_max + 1, y_max + 1};
    // Set again because the previous call received type by address and may have changed it.
    type = DTYPE_BYTE;
    if (FLDget_sub_node_data(in, 0, &type, 3, sd, lo, hi, ov.p) != 1) return fail("FLDget_sub_node_data");
    return 1;
}

int KZimage_crop_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!M.get("x_min", x0) || !M.get("x_max", x1) || !M.get("y_min", y0) || !M.get("y_max", y1)) return 0;
    if (KZfunc_image_crop(M.sub("in"), x0, x1, y0, y1, M.sub("out")) != 1) return M.fail("KZfunc_image_crop");
    return 1;
}
