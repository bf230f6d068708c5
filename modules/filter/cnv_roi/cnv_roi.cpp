// Module conv_roimesh: a 2D mesh in the pixel units of a ROI image, the image's extent mapped onto 0 .. nx and
// 0 .. ny. A conversion runs when the mesh coordinates differ from those last converted, or the image or the
// rounding changed.
#include <cmath>

#include "filter/common/cell_copy.h"
#include "filter/common/roi_image.h"
#include "fields/KZfields.h"
#include "fld.h"
#include "misc/KZmodule.h"

int KZconv_roimesh_update(OMobj_id obj, unsigned /*event_mask*/, int seq) {
    const KZmodule_params M(obj, "conv_roimesh");
    const OMobj_id in = M.sub("in"), crd = M.sub("crd_in"), out = M.sub("out"), stock = M.sub("stock");
    int round = 1;
    if (OMget_name_int_val(obj, OMstr_to_name("round"), &round) != OM_STAT_SUCCESS) round = 1;
    int n = 0, nspace = 0, nsets = 0;
    if (FLDget_nnodes(in, &n) != 1 || n <= 0) return 1;
    if (FLDget_nspace(in, &nspace) != 1 || nspace != 2) return 1;
    if (FLDget_ncell_sets(in, &nsets) != 1 || nsets <= 0) return 1;
    kz::cellcopy::KitArray<float> xy;
    if (FLDget_coord_n(in, &xy.p, &xy.n, OM_GET_ARRAY_RD) != 1 || !xy.p || xy.n < 2 * xp_long{n}) return 0;
    if (kz::roiimage::same_as_stock(stock, n, xy.p) && !M.changed("crd_in", seq) && !M.changed("round", seq))
        return 1;
    kz::roiimage::Image img;
    if (!kz::roiimage::read_image(crd, img)) return 1;

    if (FLDset_nnodes(out, n) != 1 || FLDset_nspace(out, nspace) != 1) return 0;
    kz::cellcopy::KitArray<float> oc;
    if (FLDget_coord_n(out, &oc.p, &oc.n, OM_GET_ARRAY_WR) != 1 || !oc.p || oc.n < 2 * xp_long{n}) return 0;
    const float sx = static_cast<float>(img.nx) / (img.x1 - img.x0);
    const float sy = static_cast<float>(img.ny) / (img.y1 - img.y0);
    for (int i = 0; i < n; ++i) {
        const float px = (xy.p[2 * i] - img.x0) * sx;
        const float py = (xy.p[2 * i + 1] - img.y0) * sy;
        oc.p[2 * i] = static_cast<float>(round != 0 ? std::trunc(px + 0.5) : std::floor(px));
        oc.p[2 * i + 1] = static_cast<float>(round != 0 ? std::trunc(py + 0.5) : std::floor(py));
    }
    oc.reset();
    if (KZfields_allcopy_cellgeom(in, out) != 1) return 0;
    return kz::roiimage::keep_in_stock(stock, n, xy.p) ? 1 : 0;
}
