// Module copy_face: the surface of the mesh for display, as its last cell set of fewer than three dimensions
// or, when it has none, as the outer triangles of its first cell set.
#include "fields/KZfields.h"
#include "filter/common/face_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"

namespace {

constexpr const char* kName = "copy_face";

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

int KZfunc_copy_face(OMobj_id in, int through, OMobj_id out) {
    using namespace kz::facecopy;
    if (clear(kName, out, true, false) != 1) return -1;
    int nn = 0, nsets = 0;
    if (through == 0 || FLDget_nnodes(in, &nn) != 1 || nn < 1) return 1;
    if (FLDget_ncell_sets(in, &nsets) != 1 || nsets < 1) return 1;
    if (KZfields_copy_coords(in, out) != 1) return fail("KZfields_copy_coords");
    int pick = 0, ndim = 0;
    for (int i = 0; i < nsets; ++i) {
        OMobj_id cs;
        if (FLDget_cell_set(in, i, &cs) != 1 || FLDget_cell_ndim(cs, &ndim) != 1) return fail("FLDget_cell_ndim");
        if (ndim < 3) pick = i;
    }
    OMobj_id src, dst;
    if (FLDget_cell_set(in, pick, &src) != 1 || FLDget_cell_ndim(src, &ndim) != 1) return fail("FLDget_cell_set");
    if (ndim >= 3) {
        Conn c;
        if (cells(kName, src, 4, c) != 1) return -1;
        return add_outer_faces(kName, nn, c.data(), c.n, out, true);
    }
    if (FLDset_ncell_sets(out, 1) != 1 || FLDget_cell_set(out, 0, &dst) != 1) return fail("FLDset_ncell_sets");
    if (KZfields_copy_shell(src, dst) != 1) return fail("KZfields_copy_shell");
    return 1;
}

int KZcopy_face_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    int through = 0;
    if (!M.get("through", through)) return 0;
    if (KZfunc_copy_face(M.sub("in"), through, M.sub("out")) != 1) return M.fail("KZfunc_copy_face");
    return 1;
}
