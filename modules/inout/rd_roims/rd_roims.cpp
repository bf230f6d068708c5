// Module read_roimesh: the frame of the working project's ROI volume as an empty grid, its surface meshes and
// bone axes, and on request its ROI voxels (all seven groups for the Alder and Dogwood editions, group 1 only
// for the others), with the node and triangle counts of the meshes.
#include "futil/KZfutil.h"
#include "files/KZfiles.h"
#include "fld.h"
#include "inout/common/rd_roiframe.h"
#include "inout/common/rw_common.h"
#include "vacs/KZvacs.h"

namespace {

constexpr const char* kName = "read_roimesh";

int fail(const char* text) { return kz::rw::fail(kName, text); }

}  // namespace

int KZfunc_read_roimesh_init(OMobj_id empt_out, OMobj_id mesh_out, OMobj_id baxis_out) {
    if (!kz::roiframe::clear(kName, empt_out)) return -1;
    if (KZvacs_set_mblock_initialize(mesh_out, 1, 1) != 1) return fail("KZvacs_set_mblock_initialize");
    if (KZvacs_set_baxis_init(baxis_out) != 1) return fail("KZvacs_set_baxis_init");
    return 1;
}

int KZfunc_read_roimesh_setinfo(const KmeshSummary counts, OMobj_id info) {
    return KZmodule_set_int(kName, info, "nnodes", counts[0]) && KZmodule_set_int(kName, info, "nshell", counts[1])
               ? 1
               : -1;
}

int KZfunc_read_roimesh(int edition, int roi_read, const char* filename, OMobj_id empt_out, OMobj_id mesh_out,
                        OMobj_id baxis_out, OMobj_id roi_out, OMobj_id roiform_out, OMobj_id info) {
    if (KZfunc_read_roimesh_init(empt_out, mesh_out, baxis_out) != 1) return fail("KZfunc_read_roimesh_init");
    const int zero[3] = {0, 0, 0};
    if (FLDset_nspace(roi_out, 3) != 1) return fail("FLDset_nspace");
    if (FLDset_ndim(roi_out, 3) != 1) return fail("FLDset_ndim");
    if (FLDset_node_data_ncomp(roi_out, 0) != 1) return fail("FLDset_node_data_ncomp");
    if (FLDset_dims(roi_out, zero) != 1) return fail("FLDset_dims");
    if (KZvacs_set_roinf_dims(roiform_out, zero) != 1) return fail("KZvacs_set_roinf_dims");
    char roi[KZ_PATH_LEN], mesh[KZ_PATH_LEN];
    if (KZfutil_get_filname(filename, ".roi", roi) != 1) return 1;
    PRJform_roi r{};
    if (!kz::roiframe::read_head(kName, roi, &r)) return -1;
    float c[6] = {};
    const bool framed = kz::roiframe::write(kName, empt_out, r, r.ctm_i[1], r.ctm_j[1], c);
    KZforms_free_roi(&r);
    if (!framed) return -1;
    KmeshSummary counts = {};
    if (KZfutil_get_filname(filename, ".mesh", mesh) == 1 && KZfutil_exist_file(mesh) == 1 &&
        KZfiles_read_mesh(mesh, mesh_out, baxis_out, counts) != 1)
        return fail(KZmodule_file_fault("KZfiles_read_mesh", mesh).c_str());
    if (roi_read) {
        if (KZfutil_exist_file(roi) != 1) return fail("KZfutil_exist_file(ROI)");
        const int all_groups = edition == 1 || edition == 3 ? 1 : 0;
        if (KZfiles_read_roi(roi, all_groups, roi_out, roiform_out) != 1)
            return fail(KZmodule_file_fault("KZfiles_read_roi", roi).c_str());
    }
    if (KZfunc_read_roimesh_setinfo(counts, info) != 1) return fail("KZfunc_read_roimesh_setinfo");
    return 1;
}

int KZread_roimesh_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    char filename[KZ_PATH_LEN];
    char* p = filename;
    if (OMget_name_str_val(obj, OMstr_to_name("filename"), &p, KZ_PATH_LEN) != 1) return 1;
    int edition = 0, roi_read = 0;
    if (!KZmodule_get_int(kName, obj, "edition", edition) || !KZmodule_get_int(kName, obj, "roi_read", roi_read))
        return 0;
    using kz::rw::sub;
    if (KZfunc_read_roimesh(edition, roi_read, filename, sub(obj, "empt_out"), sub(obj, "mesh_out"),
                            sub(obj, "baxis_out"), sub(obj, "roi_out"), sub(obj, "roiform_out"),
                            sub(obj, "info")) != 1) {
        KZmodule_error(kName, "KZfunc_read_roimesh");
        return 0;
    }
    return 1;
}
