// The undo stock of the slice editor: a field whose node count is the size of one slice plane and whose node-data
// components are the stocked planes, oldest first, at most 10. A level records the plane's bytes before a
// single-slice edit; undo writes the newest level back into the current slice and removes it.
#include <algorithm>
#include <cstring>

#include "fld.h"
#include "roi_2d.h"
#include "roi_2d_plane.h"

using namespace kz::roi2d;

namespace {

constexpr int kLevels = 10;

// Component c of the stock as a scalar byte array of the node count.
int set_level_comp(OMobj_id stk, int c) {
    if (FLDset_node_data_veclen(stk, c, 1) != 1) return report("FLDset_node_data_veclen"), -1;
    if (FLDset_node_data_type(stk, c, DTYPE_BYTE) != 1) return report("FLDset_node_data_type"), -1;
    return 1;
}

// Gives up the newest of n levels again (a level whose plane could not be copied).
void drop_newest(OMobj_id stk, int n) {
    if (n <= 1)
        KZfunc_roi_2d_control_sclear(stk);
    else
        FLDset_node_data_ncomp(stk, n - 1);
}

}  // namespace

int KZfunc_roi_2d_control_sclear(OMobj_id stk) {
    if (FLDset_nnodes(stk, 0) != 1) return report("FLDset_nnodes"), -1;
    if (FLDset_node_data_ncomp(stk, 1) != 1) return report("FLDset_node_data_ncomp"), -1;
    return set_level_comp(stk, 0);
}

int KZfunc_roi_2d_control_sdrop(OMobj_id stk) {
    xp_long nn = 0;
    if (FLDget_nnodes_n(stk, &nn) != 1) return report("FLDget_nnodes"), -1;
    if (nn < 1) return 1;
    int m = 0;
    if (FLDget_node_data_ncomp(stk, &m) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (m < 1) return report("ncomp is different size"), -1;
    if (check_scalar_bytes(stk, 0) != 1) return -1;
    if (m == 1) return KZfunc_roi_2d_control_sclear(stk);
    for (int i = 1; i < m; ++i) {
        char* src = nullptr;
        char* dst = nullptr;
        int type = DTYPE_BYTE;
        xp_long ns = 0, nd = 0;
        if (FLDget_node_data_n(stk, i, &type, &src, &ns, OM_GET_ARRAY_RD) != 1) return report("FLDget_node_data"), -1;
        KitArray hs(src);
        type = DTYPE_BYTE;
        if (FLDget_node_data_n(stk, i - 1, &type, &dst, &nd, OM_GET_ARRAY_RW) != 1)
            return report("FLDget_node_data"), -1;
        KitArray hd(dst);
        std::memcpy(dst, src, static_cast<size_t>(std::min(ns, nd)));
    }
    if (FLDset_node_data_ncomp(stk, m - 1) != 1) return report("FLDset_node_data_ncomp"), -1;
    return 1;
}

int KZfunc_roi_2d_control_stock(int axis, int slice, OMobj_id stk, OMobj_id roi) {
    int ndim = 0;
    if (FLDget_ndim(roi, &ndim) != 1) return report("FLDget_ndim"), -1;
    if (ndim != 3) return report("ndim is not 3.(in)"), -1;
    Vol vol;
    if (read_dims(roi, &vol) != 1) return report("FLDget_dims"), -1;
    if (vol.n[0] < 1 || vol.n[1] < 1 || vol.n[2] < 1) return report("dims size is unknown.(in)"), -1;
    xp_long nn = 0;
    if (FLDget_nnodes_n(roi, &nn) != 1) return report("FLDget_nnodes"), -1;
    int ncomp = 0;
    if (FLDget_node_data_ncomp(roi, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (nn < 1 || ncomp < 1) return report("nnodes or ncomp is different size"), -1;
    if (check_scalar_bytes(roi, 0) != 1) return -1;

    xp_long w = 0, h = 0;
    if (!vol.plane(axis, &w, &h)) return report("unknown axis."), -1;
    const xp_long size = w * h;

    // New level count. Levels of another plane size (never left by the editor's clearing rules) are not kept.
    int m = 0, n = 1;
    xp_long snodes = 0;
    const bool have_m = FLDget_node_data_ncomp(stk, &m) == 1 && m >= 1;
    const bool have_nodes = FLDget_nnodes_n(stk, &snodes) == 1 && snodes > 0;
    if (have_m && have_nodes && snodes != size) {
        if (KZfunc_roi_2d_control_sclear(stk) != 1) return -1;
    } else if (have_m && m >= kLevels) {
        KZfunc_roi_2d_control_sdrop(stk);
        n = kLevels;
    } else if (have_m && have_nodes) {
        n = m + 1;
    }

    if (FLDset_nnodes(stk, size) != 1) return report("FLDset_nnodes"), -1;
    if (FLDset_node_data_ncomp(stk, n) != 1) return report("FLDset_node_data_ncomp"), -1;
    if (set_level_comp(stk, n - 1) != 1) return -1;

    char* level = nullptr;
    int type = DTYPE_BYTE;
    xp_long count = 0;
    if (FLDget_node_data_n(stk, n - 1, &type, &level, &count, OM_GET_ARRAY_WR) != 1 || !level) {
        drop_newest(stk, n);
        return report("FLDget_node_data"), -1;
    }
    KitArray hold(level);
    if (count != size || read_plane(roi, vol, axis, slice, reinterpret_cast<unsigned char*>(level)) != 1) {
        hold.reset();
        drop_newest(stk, n);
        return report("FLDget_sub_node_data"), -1;
    }
    return 1;
}

int KZfunc_roi_2d_control_undo(OMobj_id ct, int axis, int slice, OMobj_id stk, OMobj_id roi) {
    if (!has_nodes(ct)) return 1;
    Vol vol;
    if (read_dims(ct, &vol) != 1) return report("FLDget_dims"), -1;

    xp_long snodes = 0;
    if (FLDget_nnodes_n(stk, &snodes) != 1) return report("FLDget_nnodes"), -1;
    if (snodes == 0) return 1;
    int m = 0;
    if (FLDget_node_data_ncomp(stk, &m) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (m < 1) return report("ncomp is different size"), -1;
    if (check_scalar_bytes(stk, m - 1) != 1) return -1;

    xp_long nn = 0;
    int ncomp = 0;
    if (FLDget_nnodes_n(roi, &nn) != 1) return report("FLDget_nnodes"), -1;
    if (FLDget_node_data_ncomp(roi, &ncomp) != 1) return report("FLDget_node_data_ncomp"), -1;
    if (nn < 1 || ncomp < 1) return report("nnodes or ncomp is different size"), -1;
    if (check_scalar_bytes(roi, 0) != 1) return -1;

    xp_long w = 0, h = 0;
    if (!vol.plane(axis, &w, &h)) return report("unknown axis."), -1;
    // A level of another plane size, or a slice outside the volume, has no place to go.
    if (snodes != w * h || !vol.inside(axis, slice) || vol.voxels() != nn) return 0;

    char* level = nullptr;
    unsigned char* bytes = nullptr;
    int type = DTYPE_BYTE;
    xp_long lcount = 0, rcount = 0;
    if (FLDget_node_data_n(stk, m - 1, &type, &level, &lcount, OM_GET_ARRAY_RD) != 1)
        return report("FLDget_node_data"), -1;
    KitArray hl(level);
    if (open_bytes(roi, &bytes, &rcount) != 1) return report("FLDget_node_data"), -1;
    KitArray hr(bytes);
    if (lcount != snodes || rcount != nn) return 0;
    walk_plane(bytes, vol, axis, slice, reinterpret_cast<unsigned char*>(level),
               [](unsigned char& voxel, unsigned char pixel) { voxel = pixel; });
    hl.reset();
    hr.reset();
    if (m == 1) {
        KZfunc_roi_2d_control_sclear(stk);
    } else if (FLDset_node_data_ncomp(stk, m - 1) != 1) {
        return report("FLDset_node_data_ncomp"), -1;
    }
    return 1;
}
