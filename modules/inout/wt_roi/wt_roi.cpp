// Module write_roi: the region volume of the working project written to its ROI file, after the group flags
// of the region group were recomputed from the regions the voxels actually use.
#include "arr.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "inout/common/rw_common.h"
#include "vacs/KZvacs.h"
#include "inout/common/write_refusal.h"

namespace {

constexpr const char* kName = "write_roi";

int fail(const char* text) { return kz::rw::fail(kName, text); }

}  // namespace

// A voxel byte is read as a set of region bits, so the group flags come from OR-ing the whole
// volume together. Every check runs before roi_in is touched, so a rejected field leaves its flags
// as they were.
int KZfunc_write_roi_refresh(OMobj_id in, OMobj_id roi_in) {
    int nnodes = 0, ncomp = 0, ndim = 0, veclen = 0, type = 0;
    int* dims = nullptr;
    if (FLDget_nnodes(in, &nnodes) != 1) return fail("FLDget_nnodes");
    if (FLDget_node_data_ncomp(in, &ncomp) != 1) return fail("FLDget_node_data_ncomp");
    if (nnodes <= 0 || ncomp != 1) return fail("data unknown");
    if (FLDget_dims(in, &dims, &ndim) != 1 || !dims) return fail("FLDget_dims");
    int64_t nvox = 1;
    // A dimension of zero or less makes the product 0, so no voxel is scanned and all seven flags
    // end up 0.
    for (int k = 0; k < ndim; ++k) nvox *= dims[k] > 0 ? dims[k] : 0;
    ARRfree(dims);
    if (FLDget_node_data_veclen(in, 0, &veclen) != 1) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("node_data is not scalar.");
    if (FLDget_node_data_type(in, 0, &type) != 1) return fail("FLDget_node_data_type");
    if (type != DTYPE_BYTE) return fail("node_data_type is not BYTE.");
    char* data = nullptr;
    xp_long size = 0;
    if (FLDget_node_data_n(in, 0, &type, &data, &size, OM_GET_ARRAY_RD) != 1 || !data) return fail("FLDget_node_data");
    int flags[7] = {};
    // every voxel the field holds, never beyond its data
    const int64_t n = nvox < size ? nvox : size;
    unsigned char seen = 0;
    // Voxels 1, 4 and 4 give seen = 5, so flags become 1,0,1,0,0,0,0.
    for (int64_t v = 0; v < n; ++v) seen |= static_cast<unsigned char>(data[v]);
    ARRfree(data);
    // Only bits 0 to 6 become flags; a voxel with just bit 7 set marks no region.
    for (int k = 0; k < 7; ++k) flags[k] = (seen >> k) & 1;
    if (KZvacs_set_roinf_group(roi_in, flags) != 1) return fail("KZvacs_set_roinf_group");
    return 1;
}

int KZfunc_write_roi(OMobj_id in, OMobj_id roi_in, const char* filename) {
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".roi", path) != 1) return fail("get ROI-data name.");
    // Must precede the write, which is handed the same roi_in. If the write then fails, the
    // recomputed flags stay in the group.
    if (KZfunc_write_roi_refresh(in, roi_in) != 1) return fail("KZfunc_write_roi_refresh");
    if (kz::inout::write_reporting_refusal(kName, path, [&] { return KZfiles_write_roi(path, in, roi_in); }) != 1)
        return fail("KZfiles_write_roi");
    return 1;
}

int KZwrite_roi_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    const OMobj_id in = kz::rw::sub(obj, "in"), roi_in = kz::rw::sub(obj, "roi_in");
    char filename[KZ_PATH_LEN];
    bool go = false;
    // The file name is fetched before the trigger, so failing to get it returns 0 even when no
    // write was requested.
    if (!kz::rw::filename(kName, obj, filename, "get parameter(flename)") ||
        !kz::rw::trigger(kName, obj, "go_write", seq_num, &go))
        return 0;
    // Without a trigger this is a success, and "end" is left alone.
    if (!go) return 1;
    if (KZfunc_write_roi(in, roi_in, filename) != 1) {
        KZmodule_error(kName, "KZfunc_write_roi");
        return 0;
    }
    // Reached only after a successful write, so "end" is not set on failure.
    return KZmodule_set_int(kName, obj, "end", 1) ? 1 : 0;
}
