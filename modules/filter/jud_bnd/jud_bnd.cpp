// Module judge_bounds: the bounding box of the mesh blocks, the work field or the volume as a grid of 2 x 2 x 2.
#include <algorithm>

#include "filter/common/cell_copy.h"
#include "fld.h"
#include "misc/KZmodule.h"
#include "vacs/KZvacs.h"

// Picks one bounding box and writes it to out as a grid with two nodes along each axis.
// KZfunc_judge_bounds gathers a box from the volume, one from the mesh blocks and one from the
// work field, using extent to measure a field and Box::widen to merge extents. The boxes are not
// combined with each other: one source wins by rank. If none has an extent, out stays an empty
// grid and the call still succeeds.
int KZfunc_judge_bounds(OMobj_id vol, OMobj_id prim, OMobj_id work, OMobj_id out);

namespace {

constexpr const char* kName = "judge_bounds";

struct Box {
    bool set = false;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // The first call copies the extent instead of comparing, so the initial zeros do not pull the
    // origin into the box: a first range 5 .. 8 stays 5 .. 8, and adding 2 .. 6 gives 2 .. 8.
    void widen(const float* a, const float* b) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = set ? std::min(lo[k], a[k]) : a[k];
            hi[k] = set ? std::max(hi[k], b[k]) : b[k];
        }
        set = true;
    }
};

// The coordinate extent of a field with nodes (and, when `space3`, a space dimension of 3).
bool extent(OMobj_id f, bool space3, float* lo, float* hi) {
    int nn = 0, nspace = 0;
    if (FLDget_nnodes(f, &nn) != 1 || nn < 1) return false;
    if (space3 && (FLDget_nspace(f, &nspace) != 1 || nspace != 3)) return false;
    // Callers reuse lo and hi for several fields; clearing them keeps values of the previous field
    // out of coordinates that the extent call might not write.
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = 0;
    return FLDget_coord_extent(f, lo, hi) == 1;
}

int fail(const char* text) {
    KZmodule_error(kName, text);
    return -1;
}

}  // namespace

int KZfunc_judge_bounds(OMobj_id vol, OMobj_id prim, OMobj_id work, OMobj_id out) {
    const int zero[3] = {0, 0, 0};
    FLDset_nspace(out, 3);
    FLDset_ndim(out, 3);
    FLDset_dims(out, zero);
    float lo[3], hi[3];
    Box vbox, bbox, wbox;
    if (extent(vol, true, lo, hi)) vbox.widen(lo, hi);
    int roigrp[7] = {}, impgrp[7] = {}, mstype[7] = {};
    double capa_org[7] = {}, capa_cal[7] = {};
    if (KZvacs_get_mblock_group(prim, roigrp, impgrp, mstype, capa_org, capa_cal) == 1) {
        // Slots 0 .. 6 follow roigrp and 7 .. 13 follow impgrp, so slot 9 tests impgrp[2]. A zero
        // entry, or a slot whose field cannot be had, is skipped without an error.
        for (int slot = 0; slot < 14; ++slot) {
            if ((slot < 7 ? roigrp[slot] : impgrp[slot - 7]) == 0) continue;
            OMobj_id f = OMnull_obj;
            if (KZvacs_get_mblock_field(prim, slot, &f) != 1 || OMis_null_obj(f)) continue;
            if (extent(f, false, lo, hi)) bbox.widen(lo, hi);
        }
    }
    if (extent(work, true, lo, hi)) wbox.widen(lo, hi);
    // Mesh blocks come first, then the work field, then the volume.
    const Box* box = bbox.set ? &bbox : wbox.set ? &wbox : vbox.set ? &vbox : nullptr;
    const int two[3] = {2, 2, 2};
    if (FLDset_nspace(out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_dims(out, box ? two : zero) != 1) return fail("FLDset_dims");
    if (!box) return 1;
    kz::cellcopy::KitArray<float> pts;
    if (FLDget_points_n(out, &pts.p, &pts.n, OM_GET_ARRAY_WR) != 1 || !pts.p || pts.n < 18)
        return fail("FLDget_points");
    const float* l = box->lo;
    const float* h = box->hi;
    // Six points, a pair per axis: the first of each pair is the low corner, the second differs
    // from it only in x, y or z, where it takes the high bound.
    const float six[18] = {l[0], l[1], l[2], h[0], l[1], l[2], l[0], l[1], l[2],
                           l[0], h[1], l[2], l[0], l[1], l[2], l[0], l[1], h[2]};
    std::copy(six, six + 18, pts.p);
    return 1;
}

int KZjudge_bounds_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq*/) {
    const KZmodule_params M(obj, kName);
    if (KZfunc_judge_bounds(M.sub("in_vol"), M.sub("in_prim"), M.sub("in_work"), M.sub("out")) != 1)
        return M.fail("KZfunc_judge_bounds");
    return 1;
}
