// Module read_roiempt: the frame of the working project's ROI volume, without its voxels, as an empty grid with
// the volume's grid size and physical size.
#include "futil/KZfutil.h"
#include "inout/common/rd_roiframe.h"
#include "inout/common/rw_common.h"

namespace {
constexpr const char* kName = "read_roiempt";
}

int KZfunc_read_roiempt(const char* filename, OMobj_id empt_out, OMobj_id info) {
    if (!kz::roiframe::clear(kName, empt_out)) return -1;
    char path[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".roi", path) != 1) return 1;
    PRJform_roi r{};
    if (!kz::roiframe::read_head(kName, path, &r)) return -1;
    float c[6] = {};
    const bool framed = r.dims[2] >= 1;
    const bool ok = kz::roiframe::write(kName, empt_out, r, r.ctm_i[0] + r.dims[0] - 1, r.ctm_j[0] + r.dims[1] - 1, c);
    const int dims[3] = {r.dims[0], r.dims[1], r.dims[2]};
    KZforms_free_roi(&r);
    if (!ok) return -1;
    if (!framed) return 1;
    const float dsize[3] = {c[3] - c[0], c[4] - c[1], c[5] - c[2]};
    if (OMset_name_array(info, OMstr_to_name("dims"), OM_TYPE_INT, const_cast<int*>(dims), 3, OM_SET_ARRAY_COPY) != 1) {
        KZmodule_error_set(kName, "dims");
        return -1;
    }
    if (OMset_name_array(info, OMstr_to_name("dsize"), OM_TYPE_FLOAT, const_cast<float*>(dsize), 3,
                         OM_SET_ARRAY_COPY) != 1) {
        KZmodule_error_set(kName, "dsize");
        return -1;
    }
    return 1;
}

int KZread_roiempt_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    char filename[KZ_PATH_LEN];
    if (!kz::rw::filename(kName, obj, filename)) return 0;
    if (KZfunc_read_roiempt(filename, kz::rw::sub(obj, "empt_out"), kz::rw::sub(obj, "info")) != 1) {
        KZmodule_error(kName, "KZfunc_read_roiempt");
        return 0;
    }
    return 1;
}
