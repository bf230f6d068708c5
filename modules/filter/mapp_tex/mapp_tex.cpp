// Module mapp_texture: the quad of an image texture, scaled to the image's aspect ratio inside -1 .. 1.
#include "arr.h"
#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

// Resets the output to an empty quad of full extent, then, once image and parameter sizes are all
// at least 1, gives it 2 x 2 nodes and corners that keep the proportions.
constexpr const char* kName = "mapp_texture";

// Writes two opposite corners as x, y pairs, so the points array must hold at least four floats.
int put_corners(OMobj_id out, float x0, float y0, float x1, float y1) {
    kz::cellcopy::KitArray<float> pts;
    if (FLDget_points_n(out, &pts.p, &pts.n, OM_GET_ARRAY_WR) != 1 || !pts.p || pts.n < 4) {
        KZmodule_error(kName, "FLDget_points");
        return 0;
    }
    pts.p[0] = x0;
    pts.p[1] = y0;
    pts.p[2] = x1;
    pts.p[3] = y1;
    return 1;
}

}  // namespace

int KZmapp_texture_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    const OMobj_id in = M.sub("in");
    int width = 0, height = 0;
    if (!M.get("width", width) || !M.get("height", height)) return 0;
    const OMobj_id out = M.sub("out");
    const int zero[2] = {0, 0};
    // Emptied first, so that an input without nodes ends in success with no quad left from an
    // earlier run.
    if (FLDset_dims(out, zero) != 1) return M.fail("FLDset_dims");
    if (put_corners(out, -1, -1, 1, 1) != 1) return 0;

    int nn = 0;
    if (FLDget_nnodes(in, &nn) != 1 || nn <= 0) return 1;
    int* dims = nullptr;
    int nd = 0;
    if (FLDget_dims(in, &dims, &nd) != 1 || !dims) return M.fail("FLDget_dims");
    const int w = nd >= 1 ? dims[0] : 0, h = nd >= 2 ? dims[1] : 0;
    ARRfree(dims);
    if (width < 1 || height < 1 || w < 1 || h < 1) return 1;

    const double rx = static_cast<double>(w) / width, ry = static_cast<double>(h) / height;
    double x = 1, y = 1;
    // The axis with the larger ratio keeps the full extent: w 200, h 100 with width and height 100
    // give rx 2, ry 1 and y = 100 / (100 * 2) = 0.5.
    if (rx > ry)
        y = h / (height * rx);
    else
        x = w / (width * ry);
    const int two[2] = {2, 2};
    if (FLDset_dims(out, two) != 1) return M.fail("FLDset_dims");
    return put_corners(out, static_cast<float>(-x), static_cast<float>(-y), static_cast<float>(x),
                       static_cast<float>(y));
}
