// Module volume_info: the grid of the CT volume's chosen index range, x and y from origin and pixel spacing, z
// from the individual slice positions.
#include <memory>
#include <new>

#include "arr.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Turns the chosen index range of a CT volume into a grid given by the points along its three
// axes. KZvolume_info_update passes the input field, the form and the output to
// KZfunc_volume_info, which first empties the output, then reads the volume's data from the form,
// checks it against the field and writes the axis points.
int KZfunc_volume_info(OMobj_id in, OMobj_id form, OMobj_id out);

namespace {

constexpr const char* kName = "volume_info";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

// The output becomes an empty 3D grid before any check, so an early return, with or without an
// error, does not leave the previous grid standing.
int KZfunc_volume_info(OMobj_id in, OMobj_id form, OMobj_id out) {
    const int zero[3] = {0, 0, 0};
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_dims(out, zero) != 1) return fail("FLDset_dims");
    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    int cdims[3] = {0, 0, 0}, dpixel = 0;
    if (KZvacs_get_ctminf_dims(form, cdims, &dpixel) != 1) return fail("KZvacs_get_ctminf_dims");
    if (dpixel < 1) return 1;
    const int nx = cdims[0], ny = cdims[1], nz = cdims[2];
    if (nx < 1 || ny < 1 || nz < 1) return 1;
    // One position per slice of the whole volume, not just of the chosen range. The non-throwing
    // new turns a lack of memory into a reported error.
    std::unique_ptr<double[]> dk(new (std::nothrow) double[static_cast<size_t>(nz)]);
    if (!dk) return fail("memory allocation failure!");
    double dij[2] = {0, 0}, origin[2] = {0, 0};
    int im[2] = {0, 0}, jm[2] = {0, 0}, km[2] = {0, 0};
    if (KZvacs_get_ctminf_dijk(form, cdims, dij, dk.get()) != 1) return fail("KZvacs_get_ctminf_dijk");
    if (KZvacs_get_ctminf_origin(form, origin) != 1) return fail("KZvacs_get_ctminf_origin");
    if (KZvacs_get_ctminf_minmax(form, im, jm, km) != 1) return fail("KZvacs_get_ctminf_minmax");

    int ndim = 0, nspace = 0;
    if (FLDget_ndim(in, &ndim) != 1) return 1;
    if (ndim != 3) return fail("Invalid ndim in the input field, must be 3");
    if (FLDget_nspace(in, &nspace) != 1) return fail("FLDget_nspace");
    if (nspace != 3) return fail("nspace is not 3.");
    int* dims = nullptr;
    int nd = 0;
    if (FLDget_dims(in, &dims, &nd) != 1 || !dims) return 1;
    // 64 bits, because the product of three dimensions can exceed an int.
    int64_t count = 1;
    for (int k = 0; k < nd; ++k) count *= dims[k];
    ARRfree(dims);
    // The form and the field must describe the same volume, or the index ranges would refer to
    // another grid.
    if (count != dpixel) return fail("not match, ctm_dpixel & in_dpixel.");
    // the index ranges index dk and the grid: a range outside the volume is refused
    if (im[0] < 0 || im[0] > im[1] || im[1] >= nx || jm[0] < 0 || jm[0] > jm[1] || jm[1] >= ny || km[0] < 0 ||
        km[0] > km[1] || km[1] >= nz)
        return fail("index range outside the CT volume.");

    // Both ends of a range belong to it, hence the + 1: indices 10 to 19 give 10 points.
    const int odims[3] = {im[1] - im[0] + 1, jm[1] - jm[0] + 1, km[1] - km[0] + 1};
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_dims(out, odims) != 1) return fail("FLDset_dims");
    kz::cellcopy::KitArray<float> pts;
    // The grid stores points per axis, not per node, so the sizes are added: 100, 50 and 20 points
    // need 3 * 170 = 510 floats.
    if (FLDget_points_n(out, &pts.p, &pts.n, OM_GET_ARRAY_WR) != 1 || !pts.p ||
        pts.n < 3 * (xp_long{odims[0]} + odims[1] + odims[2]))
        return fail("FLDget_points");
    const double x0 = origin[0], y0 = origin[1], di = dij[0], dj = dij[1];
    float* p = pts.p;
    auto put = [&p](double x, double y, double z) {
        *p++ = static_cast<float>(x);
        *p++ = static_cast<float>(y);
        *p++ = static_cast<float>(z);
    };
    // The three runs must follow each other as x, y, z, since put only moves forward through the
    // array. Each run varies one coordinate and holds the other two at the start of their ranges.
    // x and y are computed from the index, so rounding does not build up; z is looked up by slice,
    // so uneven spacing is kept.
    for (int i = im[0]; i <= im[1]; ++i) put(x0 + di * i, y0 + dj * jm[0], dk[km[0]]);
    for (int j = jm[0]; j <= jm[1]; ++j) put(x0 + di * im[0], y0 + dj * j, dk[km[0]]);
    for (int k = km[0]; k <= km[1]; ++k) put(x0 + di * im[0], y0 + dj * jm[0], dk[k]);
    return 1;
}

int KZvolume_info_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    if (KZfunc_volume_info(M.sub("in"), M.sub("form_in"), M.sub("out")) != 1) return M.fail("KZfunc_volume_info");
    return 1;
}
