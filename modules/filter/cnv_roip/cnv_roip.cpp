// Module conv_roipnt: 2D points as pixel indices of a ROI image, the image's extent mapped onto the indices
// 0 .. nx - 1 and 0 .. ny - 1, clamped to the image. A conversion runs when the points differ from those last
// converted, or the image changed.
#include <cmath>

#include "filter/common/cell_copy.h"
#include "filter/common/roi_image.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

int pixel(float v, float origin, float scale, int n) {
    const float d = (v - origin) * scale;
    const int p = static_cast<int>(std::trunc(d + 0.5));
    return p < 0 ? 0 : p >= n ? n - 1 : p;
}

}  // namespace

int KZconv_roipnt_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, "conv_roipnt");
    const OMobj_id in = M.sub("in"), crd = M.sub("crd_in"), out = M.sub("out"), stock = M.sub("stock");
    int n = 0, nspace = 0;
    if (FLDget_nnodes(in, &n) != 1 || n <= 0) return 1;
    if (FLDget_nspace(in, &nspace) != 1 || nspace != 2) return 1;
    kz::cellcopy::KitArray<float> xy;
    if (FLDget_coord_n(in, &xy.p, &xy.n, OM_GET_ARRAY_RD) != 1 || !xy.p || xy.n < 2 * xp_long{n}) return 0;
    if (kz::roiimage::same_as_stock(stock, n, xy.p) && !M.changed("crd_in", seq)) return 1;
    kz::roiimage::Image img;
    if (!kz::roiimage::read_image(crd, img)) return 1;

    if (OMset_name_int_val(out, OMstr_to_name("nnodes"), n) != OM_STAT_SUCCESS) return 0;
    kz::cellcopy::KitArray<int> ic;
    int type = OM_TYPE_INT;
    if (OMget_array_sz_n(OMfind_subobj(out, OMstr_to_name("img_coord"), OM_OBJ_RW), &type,
                         reinterpret_cast<void**>(&ic.p), &ic.n, OM_GET_ARRAY_WR) != 1 ||
        !ic.p || ic.n < 2 * xp_long{n})
        return 0;
    const float sx = static_cast<float>(img.nx - 1) / (img.x1 - img.x0);
    const float sy = static_cast<float>(img.ny - 1) / (img.y1 - img.y0);
    for (int i = 0; i < n; ++i) {
        ic.p[2 * i] = pixel(xy.p[2 * i], img.x0, sx, img.nx);
        ic.p[2 * i + 1] = pixel(xy.p[2 * i + 1], img.y0, sy, img.ny);
    }
    ic.reset();
    return kz::roiimage::keep_in_stock(stock, n, xy.p) ? 1 : 0;
}
