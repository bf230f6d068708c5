// Module read_before_geom: the model geometry before material assignment, optionally with its bone axes (from
// the geometry file once the model is reconstructed, else from the surface-mesh file) and the ROI volume.
#include <cstring>

#include "forms/KZforms.h"
#include "fld.h"
#include "inout/common/rd_common.h"
#include "vacs/KZvacs.h"

namespace {

// The outputs emptied, in the order the counts, the field, the group, the axes and the ROI volume come.
bool reset(const kz::readers::Module& m, OMobj_id out, OMobj_id out2, OMobj_id out3, OMobj_id info,
           OMobj_id roi_out, OMobj_id roiform) {
    const int dims[3] = {0, 0, 0};
    return m.zero_counts(info, {"nnodes", "nshell", "nsolid", "nkind"}) &&
           m.step(FLDset_ncell_sets(out, 0), "FLDset_ncell_sets") && m.step(FLDset_nnodes(out, 0), "FLDset_nnodes") &&
           m.step(KZvacs_set_geom_before_param(out2, 0, 0, 0, 0, 0, 0, 0), "KZvacs_set_geom_before_param") &&
           m.step(KZvacs_set_baxis_init(out3), "KZvacs_set_baxis_init") &&
           m.step(FLDset_nspace(roi_out, 3), "FLDset_nspace") && m.step(FLDset_ndim(roi_out, 3), "FLDset_ndim") &&
           m.step(FLDset_node_data_ncomp(roi_out, 0), "FLDset_node_data_ncomp") &&
           m.step(FLDset_dims(roi_out, dims), "FLDset_dims") &&
           m.step(KZvacs_set_roinf_dims(roiform, dims), "KZvacs_set_roinf_dims");
}

}  // namespace

int KZread_before_geom_update(OMobj_id obj, unsigned /*event_mask*/, int /*seq_num*/) {
    const kz::readers::Module m{"read_before_geom", obj};
    char filename[KZ_PATH_LEN];
    if (!m.filename(filename)) return 1;
    int with_baxis = 0, roi_read = 0;
    if (!m.get_int("with_baxis", &with_baxis) || !m.get_int("roi_read", &roi_read)) return 0;
    OMobj_id out = m.sub("out"), out2 = m.sub("out2"), out3 = m.sub("out3"), info = m.sub("out_info");
    OMobj_id roi_out = m.sub("roi_out"), roiform = m.sub("roiform_out");
    if (!reset(m, out, out2, out3, info, roi_out, roiform)) return 0;
    if (std::strlen(filename) < 2) return 1;
    char geom[KZ_PATH_LEN], mesh[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".geom", geom) || !kz::readers::project_file(filename, ".mesh", mesh))
        return 1;
    if (!m.file_step(KZfiles_read_geom_before(geom, out, out2), "KZfiles_read_geom_before", geom)) return 0;
    if (with_baxis) {
        int32_t reconst = 0;
        if (!m.file_step(KZforms_read_geom_reconst(geom, &reconst), "KZforms_read_geom_reconst", geom)) return 0;
        if (reconst ? !m.file_step(KZfiles_read_geom_after_baxis(geom, 0, out3), "KZfiles_read_geom_after_baxis", geom)
                    : !m.file_step(KZfiles_read_mesh_baxis(mesh, out3), "KZfiles_read_mesh_baxis", mesh))
            return 0;
    }
    int nnodes = 0, nsolid = 0, nshell = 0, nkind = 0, nneighb = 0, nshkey = 0, nspeckey = 0;
    if (!m.step(KZvacs_get_geom_before_param(out2, &nnodes, &nsolid, &nshell, &nkind, &nneighb, &nshkey, &nspeckey),
                "KZvacs_get_geom_before_param"))
        return 0;
    if (!m.set_int(info, "nnodes", nnodes) || !m.set_int(info, "nkind", nkind) || !m.set_int(info, "nshell", nshell) ||
        !m.set_int(info, "nsolid", nsolid))
        return 0;
    if (!roi_read) return 1;
    char roi[KZ_PATH_LEN];
    if (!kz::readers::project_file(filename, ".roi", roi) || KZfutil_exist_file(roi) != 1) {
        m.report("KZfutil_exist_file(ROI)");
        return 0;
    }
    return m.file_step(KZfiles_read_roi(roi, 1, roi_out, roiform), "KZfiles_read_roi", roi) ? 1 : 0;
}
