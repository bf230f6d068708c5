// Module copy_facecolors: a triangle surface with one byte per node turned into the same surface with an RGB
// colour per node for display (white where the byte is 0, cyan elsewhere).
#include <memory>
#include <vector>

#include "arr.h"
#include "fields/KZfields.h"
#include "filter/common/face_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kName = "copy_facecolors";
constexpr int kColourId = 667;

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

int KZfunc_copy_facecolors(OMobj_id in, int through, OMobj_id out) {
    using kz::facecopy::ArrFree;
    if (kz::facecopy::clear(kName, out, true, false) != 1) return -1;
    int nn = 0, nsets = 0, ndim = 0, per = 0;
    if (through == 0 || FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_ncell_sets(in, &nsets) != 1 || nsets != 1) return 1;
    OMobj_id src, dst;
    if (FLDget_cell_set(in, 0, &src) != 1 || FLDget_cell_ndim(src, &ndim) != 1) return fail("FLDget_cell_set");
    // a surface of other cells than triangles cannot be copied as triangles
    if (ndim != 2 || FLDget_cell_set_nnodes(src, &per) != 1 || per != 3) return fail("data isnot TRI");
    // the bytes are checked before the surface is copied: a refused input leaves the output empty
    int ncomp = 0, type = 0, veclen = 1;
    if (FLDget_node_data_ncomp(in, &ncomp) != 1 || ncomp != 1) return fail("in_ncomp isnot 1.");
    if (FLDget_node_data_type(in, 0, &type) != 1 || type != DTYPE_BYTE) return fail("in_type is not BYTE");
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1 || veclen < 1) veclen = 1;
    char* bytes = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(in, 0, &type, &bytes, &size, OM_GET_ARRAY_RD) != 1 || !bytes)
        return fail("FLDget_node_data");
    std::unique_ptr<char, ArrFree> hold(bytes);
    if (size < static_cast<xp_long>(nn) * veclen) return fail("FLDget_node_data");
    if (KZfields_copy_coords(in, out) != 1) return fail("KZfields_copy_coords");
    if (FLDset_ncell_sets(out, 1) != 1 || FLDget_cell_set(out, 0, &dst) != 1) return fail("FLDset_ncell_sets");
    if (KZfields_copy_shell(src, dst) != 1) return fail("KZfields_copy_shell");
    std::vector<float> rgb(3 * static_cast<size_t>(nn), 1.0f);
    for (int i = 0; i < nn; ++i)
        if (bytes[static_cast<size_t>(i) * veclen] != 0) rgb[3 * static_cast<size_t>(i)] = 0.0f;  // first byte
    if (FLDset_node_data_ncomp(out, 1) != 1 || FLDset_node_data_comp(out, 0, 3, "colors", "") != 1 ||
        FLDset_node_data_id(out, 0, kColourId) != 1)
        return fail("FLDset_node_data_comp");
    if (FLDset_node_data(out, 0, reinterpret_cast<char*>(rgb.data()), DTYPE_FLOAT, 3 * static_cast<xp_long>(nn),
                         OM_SET_ARRAY_COPY) != 1)
        return fail("FLDset_node_data");
    return 1;
}

int KZcopy_facecolors_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    int through = 0;
    if (!M.get("through", through)) return 0;
    if (KZfunc_copy_facecolors(M.sub("in"), through, M.sub("out")) != 1) return M.fail("KZfunc_copy_facecolors");
    return 1;
}
