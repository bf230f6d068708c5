// Mask access of the painted-mask steps: the input check with the dims, a private copy of the mask image and
// write access to the ROI bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"

using namespace kz::roi2d;

// Returns 1 with three volume dims and two mask dims, 0 without a report when an input is not
// usable, -1 after a report. The mask dims are stored before the CT is looked at, so they may be
// set even when the result is not 1.
int KZfunc_roi_2d_control_checks(OMobj_id ct, OMobj_id mask, int* vdims, int* mdims) {
    xp_long nn = 0;
    if (FLDget_nnodes_n(mask, &nn) != 1) return 0;
    int ncomp = 0;
    if (FLDget_node_data_ncomp(mask, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (nn < 1 || ncomp < 1) return 0;
    {
        xp_long* d = nullptr;
        int nd = 0;
        if (FLDget_dims_n(mask, &d, &nd) != 1 || !d) return 0;
        KitArray hold(d);
        // The dims are handed out as int, so a larger one is refused before the narrowing casts.
        if (nd < 2 || d[0] < 1 || d[1] < 1 || d[0] > INT32_MAX || d[1] > INT32_MAX) return 0;
        mdims[0] = static_cast<int>(d[0]);
        mdims[1] = static_cast<int>(d[1]);
    }
    if (FLDget_nnodes_n(ct, &nn) != 1 || nn < 1) return 0;
    if (FLDget_node_data_ncomp(ct, &ncomp) != 1 || ncomp < 1) return 0;
    int ndim = 0;
    if (FLDget_ndim(ct, &ndim) != 1) return report("FLDget_ndim"), -1;
    if (ndim != 3) return 0;
    Vol vol;
    if (read_dims(ct, &vol) != 1) return report("FLDget_dims"), -1;
    for (int i = 0; i < 3; ++i) {
        if (vol.n[i] > INT32_MAX) return report("FLDget_dims"), -1;
        vdims[i] = static_cast<int>(vol.n[i]);
    }
    return 1;
}

// On success the caller owns *out and releases it with free(), not with ARRfree_f. On any failure
// it stays null.
int KZfunc_roi_2d_control_getroi(OMobj_id mask, unsigned char** out) {
    *out = nullptr;
    xp_long size = 0;
    {
        xp_long* d = nullptr;
        int nd = 0;
        if (FLDget_dims_n(mask, &d, &nd) != 1 || !d) return report("FLDget_dims"), -1;
        KitArray hold(d);
        if (nd < 2 || d[0] < 0 || d[1] < 0) return report("FLDget_dims"), -1;
        // Only the first two dims count: a 4 x 3 x 2 mask gives size 12, and the first 12 of its
        // 24 bytes are copied.
        size = d[0] * d[1];
    }
    if (check_scalar_bytes(mask, 0) != 1) return -1;
    // An empty mask still allocates one byte, so a null pointer can only mean a failed allocation.
    auto* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size > 0 ? size : 1)));
    if (!buf) return report("memory allocation failure!"), -1;
    char* data = nullptr;
    int type = DTYPE_BYTE;
    xp_long count = 0;
    // The mask must hold a byte for every pixel of its dims.
    if (FLDget_node_data_n(mask, 0, &type, &data, &count, OM_GET_ARRAY_RD) != 1 || count < size) {
        // The fetch may have succeeded with too few bytes, in which case the kit array must be
        // released here.
        if (data) ARRfree_f(data, __FILE__, __LINE__);
        std::free(buf);
        return report("FLDget_node_data"), -1;
    }
    std::memcpy(buf, data, static_cast<size_t>(size));
    ARRfree_f(data, __FILE__, __LINE__);
    *out = buf;
    return 1;
}

// Hands out the stored bytes of component 0 for writing; the caller releases them with ARRfree_f.
// With 100 nodes but 80 bytes, *nnodes becomes 80. After a failed check both outputs stay zero and
// null.
int KZfunc_roi_2d_control_getoutp(OMobj_id roi, xp_long* nnodes, unsigned char** bytes) {
    *nnodes = 0;
    *bytes = nullptr;
    xp_long nn = 0;
    if (FLDget_nnodes_n(roi, &nn) != 1) return report("FLDget_nnodes"), -1;
    int ncomp = 0;
    if (FLDget_node_data_ncomp(roi, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (ncomp < 1) return report("node_data_ncomp is under 1."), -1;
    // The type is checked before the write fetch, so a field of another type gets its own report.
    if (check_scalar_bytes(roi, 0) != 1) return -1;
    xp_long count = 0;
    if (open_bytes(roi, bytes, &count) != 1) return report("FLDget_node_data"), -1;
    // The length of the bytes handed out bounds the node count the caller relies on.
    *nnodes = std::min(nn, count);
    return 1;
}
